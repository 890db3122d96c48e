// Detail levels: the settings file and the evaluation shared by every car's
// update state (see VehicleUpdateStateBase.h).
#include "vehicle/graphics/VehicleUpdateStateBase.h"

#include "app/frame/AppDataPath.h"
#include "engine/core/NiSystem.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/Vehicle.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The slot is built on its first use, so it works whichever file's code asks first. Ensure, Get
// and Set all go through this one reference.
CVoskRCPtr<CVehicleUpdateStateSettings>& UpdateStateSettingsSlot()
{
    static CVoskRCPtr<CVehicleUpdateStateSettings> s_settings;
    return s_settings;
}

// The index is the level value, so the order must match VehicleDetailLevel. The word at 0 stands
// for every value outside 1 to 5.
const char* const kUpdateStateLevelWords[6] = {"unknown", "min", "low", "medium", "high", "max"};

// Scene nesting deeper than this is not searched (models come from outside).
constexpr std::uint32_t kMaxCullingDepth = 256;

} // namespace

// ------------------------------------------------------------------ settings

CVehicleUpdateStateSettings::CVehicleUpdateStateSettings() = default;

CVehicleUpdateStateSettings::CVehicleUpdateStateSettings(const CVoskGameFrameContext& context)
{
    (void)context;
    // A null file leaves the fields at the defaults their declarations give them.
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString("UpdateStateSettings.ini"), "vehicle");
    if (file.IsNull())
        return;
    // The game never writes its data set: a missing file or missing keys
    // give the defaults, kept in memory, and the file is named once.
    const bool exists = file->GetSectionCount() > 0;
    // Counted before Read, because Read adds each missing key to the file in memory and the count
    // would then no longer show what was there at the start.
    const std::uint32_t before = VoskCountIniEntries(file.Get());
    Read(file.Get());
    if (!exists)
        VoskReportDataFile(file->GetName().GetChars(), "missing", "using the built-in defaults");
    else
        VoskReportDefaultsUsed(file.Get(), before);
}

CVehicleUpdateStateSettings::~CVehicleUpdateStateSettings() = default;

// The search starts at 1, so "unknown" is not matched but still ends at 0 like any other unlisted
// word. "HIGH" matches index 4 and gives VDL_HIGH.
std::int32_t CVehicleUpdateStateSettings::ParseLevel(const char* word)
{
    if (!word)
        return VDL_ALWAYS;
    for (std::int32_t level = VDL_MIN; level <= VDL_MAX; ++level)
        if (NiStricmp(word, kUpdateStateLevelWords[level]) == 0)
            return level;
    return VDL_ALWAYS;
}

const char* CVehicleUpdateStateSettings::LevelWord(std::int32_t level)
{
    // Both ends are checked before the table is indexed. Level 0 gives "unknown", which ParseLevel
    // turns back into 0, so a default of 0 survives being stored as a word.
    return level >= VDL_MIN && level <= VDL_MAX ? kUpdateStateLevelWords[level] : kUpdateStateLevelWords[0];
}

void CVehicleUpdateStateSettings::Read(CVoskIniFile* file)
{
    if (!file)
        return;
    CVoskIniSection* distances = file->GetSection("distances");
    (void)distances->GetOrAddFloat("Min", 0.0f);
    // A distance that is no number keeps its default.
    auto distance = [distances](const char* key, float fallback) {
        const float value = distances->GetOrAddFloat(key, fallback);
        return std::isfinite(value) ? value : fallback;
    };
    // Each field's present value is its own fallback, so a key that is absent changes nothing.
    // ComputeLevel tests the four distances in this order, and a band is reached only if its
    // distance is greater than the ones before it.
    m_fLowDistance = distance("Low", m_fLowDistance);
    m_fMediumDistance = distance("Medium", m_fMediumDistance);
    m_fHighDistance = distance("High", m_fHighDistance);
    m_fMaxDistance = distance("Max", m_fMaxDistance);

    CVoskIniSection* switches = file->GetSection("switches");
    // The default travels as a word and is parsed back: an absent "Lighting" is added as "medium"
    // and read as 3. A word that is present but not recognised gives 0, not the fallback.
    auto level = [switches](const char* key, std::int32_t fallback) {
        return ParseLevel(switches->GetOrAddString(key, LevelWord(fallback)).GetChars());
    };
    m_iLightingLevel = level("Lighting", m_iLightingLevel);
    m_iNewSkidMarksLevel = level("SkidMarkNew", m_iNewSkidMarksLevel);
    m_iExistingSkidMarksLevel = level("SkidMarkExisting", m_iExistingSkidMarksLevel);
    m_iShadowLevel = level("Shadow", m_iShadowLevel);
    m_iEffectsLevel = level("Effects", m_iEffectsLevel);
    m_iDriverLevel = level("Driver", m_iDriverLevel);
    m_iLightStatesLevel = level("UpdateLights", m_iLightStatesLevel);
    m_iWheelUpdateLevel = level("UpdateWheels", m_iWheelUpdateLevel);
    m_iDriverAnimationLevel = level("UpdateDriver", m_iDriverAnimationLevel);
    // Here 0 does not mean always on: it leaves the level to the distance, while a word such as
    // "high" pins every evaluation to 4.
    m_iFixedDetail = level("FixedDetail", m_iFixedDetail);
}

// The context matters only to the call that fills the slot. The slot owns the result, so a caller
// that keeps it needs a counted reference of its own.
CVehicleUpdateStateSettings* CVehicleUpdateStateSettings::Ensure(const CVoskGameFrameContext& context)
{
    CVoskRCPtr<CVehicleUpdateStateSettings>& slot = UpdateStateSettingsSlot();
    if (slot.IsNull())
        slot = new CVehicleUpdateStateSettings(context);
    return slot.Get();
}

CVehicleUpdateStateSettings* CVehicleUpdateStateSettings::Get() { return UpdateStateSettingsSlot().Get(); }

void CVehicleUpdateStateSettings::Set(CVehicleUpdateStateSettings* settings)
{
    // States built earlier hold their own reference and go on with the old settings; only a later
    // Ensure or Get sees the new ones.
    UpdateStateSettingsSlot() = settings;
}

// ------------------------------------------------------------------ culling entries

CVehicleUpdateStateBase::CNodeCulling::CNodeCulling(const char* partName, std::int32_t minLevel)
    : m_iMinLevel(minLevel), m_sPartName(partName)
{
}

CVehicleUpdateStateBase::CNodeCulling::~CNodeCulling() { m_aNodes.RemoveAll(); }

// ------------------------------------------------------------------ base

CVehicleUpdateStateBase::CVehicleUpdateStateBase(CVehicleBase* vehicle, const CVoskGameFrameContext& context)
    : m_pkVehicle(vehicle), m_pkApplication(context.m_pkApplication)
{
    m_spSettings = CVehicleUpdateStateSettings::Ensure(context);
}

CVehicleUpdateStateBase::~CVehicleUpdateStateBase()
{
    // The flat list holds bare pointers to nodes these entries keep alive, so it must not be
    // walked after this.
    m_aCulling.RemoveAll();
    m_spCullingRoot = nullptr;
}

CVoskGameFrameContext CVehicleUpdateStateBase::MakeContext() const
{
    CVoskGameFrameContext context;
    context.m_fTime = m_fTime;
    context.m_fDelta = m_fDelta;
    context.m_pkApplication = m_pkApplication;
    context.m_pkLevel = m_pkVehicle ? m_pkVehicle->GetLevel() : nullptr;
    return context;
}

NiPoint3 CVehicleUpdateStateBase::GetVehiclePosition() const
{
    if (!m_pkVehicle)
        return NiPoint3(0, 0, 0);
    // The scene node's place is preferred, so the distance fits what is drawn; the car's own
    // position serves only while it has no node.
    if (NiAVObject* node = m_pkVehicle->GetNode())
        return node->GetWorldTranslate();
    return m_pkVehicle->GetPosition();
}

// With the default distances, a car 212.5 away lies between 125 and 300: the level is VDL_HIGH,
// the offset is 87.5 of a width of 175, and the fraction is 0.5.
std::int32_t CVehicleUpdateStateBase::ComputeLevel(NiCamera* camera, float& fraction)
{
    const CVehicleUpdateStateSettings& s = *m_spSettings;
    // The fraction is left as the caller set it, which is 1 from EvaluateOf, so a pinned level
    // brings no fading.
    if (s.m_iFixedDetail != VDL_ALWAYS)
        return s.m_iFixedDetail;
    fraction = 1.0f;
    // Without a camera the distance stays 0, which under the default distances means VDL_MAX with
    // a fraction of 1.
    float d = 0.0f;
    if (camera) {
        // The length written out: it runs for every car on every draw.
        d = std::sqrt((camera->GetWorldTranslate() - GetVehiclePosition()).SqrLength());
        // A zoomed camera sees far cars as near. A factor of 1 (any camera
        // but a zoomed one) would divide to the same distance: the division
        // is kept off the draw's longest chain then.
        const float k = camera->GetLODAdjust();
        // Factors outside this range are ignored, which also rules out a division by zero. With a
        // factor of 2, a car at 400 counts as 200 away and moves from VDL_MEDIUM to VDL_HIGH.
        if (k > 0.05f && k < 5.0f && k != 1.0f)
            d /= k;
    }
    float a = 0.0f, b = 0.0f;
    std::int32_t level;
    if (d < s.m_fLowDistance) {
        level = VDL_MAX;
        b = s.m_fLowDistance;
    } else if (d < s.m_fMediumDistance) {
        level = VDL_HIGH;
        a = s.m_fLowDistance;
        b = s.m_fMediumDistance;
    } else if (d < s.m_fHighDistance) {
        level = VDL_MEDIUM;
        a = s.m_fMediumDistance;
        b = s.m_fHighDistance;
    } else if (d < s.m_fMaxDistance) {
        level = VDL_LOW;
        a = s.m_fHighDistance;
        b = s.m_fMaxDistance;
    } else {
        // The last band has no far edge, so the fraction stays 1. A distance that is not a number
        // fails every comparison above and ends here too.
        return VDL_MIN;
    }
    // The two end cases come first, so the division runs only when the offset lies strictly inside
    // the band and the width is above zero.
    const float o = d - a;
    if (o <= 0.0f)
        fraction = 1.0f;
    else if (o >= b - a)
        fraction = 0.0f;
    else
        fraction = 1.0f - o / (b - a);
    return level;
}

bool CVehicleUpdateStateBase::Update(const CVoskGameFrameContext& context)
{
    // Stored before UpdateFrame so that MakeContext already gives this frame's values there. A new
    // time also makes EvaluateOf run again for an unchanged camera, and leaving -1 lets OnVisible
    // start drawing.
    m_fTime = context.m_fTime;
    m_fDelta = context.m_fDelta;
    return UpdateFrame(context);
}

// Entries must be added before the first ApplyCulling: the model is searched once, and a later
// entry would find no parts.
void CVehicleUpdateStateBase::AddCulling(CNodeCulling* entry)
{
    if (entry)
        m_aCulling.Add(CVoskRCPtr<CNodeCulling>(entry));
}

// Walks the model depth first and gives each node to the first entry whose name matches in any
// letter case. Nothing checks for nodes already listed, so a second walk over the same root would
// add them again.
void CVehicleUpdateStateBase::CollectCulledNodes(NiNode* root)
{
    if (!root)
        return;
    // An explicit stack: model nesting comes from outside.
    std::vector<std::pair<NiAVObject*, std::uint32_t>> stack;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        // Copied out, since the pop destroys the element and later pushes may move the stack's
        // storage.
        auto [object, depth] = stack.back();
        stack.pop_back();
        if (const char* name = object->GetName()) {
            for (std::uint32_t i = 0; i < m_aCulling.GetSize(); ++i) {
                CNodeCulling* entry = m_aCulling[i].Get();
                if (entry && NiStricmp(name, entry->m_sPartName.GetChars()) == 0) {
                    entry->m_aNodes.Add(NiPointer<NiAVObject>(object));
                    break;
                }
            }
        }
        auto* node = NiDynamicCast<NiNode>(object);
        // A node at depth 256 has still had its own name compared; only its children are left out.
        if (!node || depth >= kMaxCullingDepth)
            continue;
        // Children pushed last to first so that the walk keeps their order.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiAVObject* child = node->GetAt(i))
                stack.emplace_back(child, depth + 1);
    }
}

void CVehicleUpdateStateBase::ScanCulledNodes(NiNode* root)
{
    CollectCulledNodes(root);
    m_spCullingRoot = root;
    // Set even when the root is null or nothing matched, so the search is not repeated. The car's
    // model has to be in place before the first call.
    m_bCullingScanned = true;
    m_aCulledNodes.clear();
    for (std::uint32_t i = 0; i < m_aCulling.GetSize(); ++i)
        if (CNodeCulling* entry = m_aCulling[i].Get())
            for (std::uint32_t n = 0; n < entry->m_aNodes.GetSize(); ++n)
                if (NiAVObject* node = entry->m_aNodes[n])
                    m_aCulledNodes.push_back({node, entry->m_iMinLevel});
    // Highest minimum first: the parts hidden at a level are a front.
    std::stable_sort(
        m_aCulledNodes.begin(), m_aCulledNodes.end(),
        [](const SCulledNode& a, const SCulledNode& b) { return a.m_iMinLevel > b.m_iMinLevel; });
    // Entry l counts the parts at the front whose minimum is above l. Minimums of 4, 3, 3, 2 give
    // 4, 4, 3, 1, 0, 0 for levels 0 to 5.
    for (std::int32_t l = 0; l <= VDL_MAX; ++l) {
        m_auiCulledAbove[l] = 0;
        while (m_auiCulledAbove[l] < m_aCulledNodes.size() &&
               m_aCulledNodes[m_auiCulledAbove[l]].m_iMinLevel > l)
            ++m_auiCulledAbove[l];
    }
}

// The binary search relies on the descending order made by ScanCulledNodes and serves levels
// outside the table.
std::size_t CVehicleUpdateStateBase::CountCulledAboveSlow(std::int32_t level) const
{
    return static_cast<std::size_t>(
        std::partition_point(m_aCulledNodes.begin(), m_aCulledNodes.end(),
                             [level](const SCulledNode& culled) { return culled.m_iMinLevel > level; }) -
        m_aCulledNodes.begin());
}

inline void CVehicleUpdateStateBase::SetCulledFlags(std::int32_t level)
{
    // The stored level starts at 0, which ComputeLevel does not return, so the first computed
    // level gets past this test.
    if (level == m_iCullingLevel)
        return;
    // A part shown at both levels keeps its flag (nothing else hides car
    // parts): with a mirror camera the level changes twice a frame, and the
    // parts never hidden (the wheels and the body) need no write then.
    const std::size_t hidden = CountCulledAbove(level);
    // Must be worked out before the stored level is overwritten below. With minimums 4, 3, 3, 2,
    // going from level 2 to 3 gives 1 hidden and 3 written: the first part is hidden, the next two
    // are shown, and the last is not touched.
    const std::size_t written =
        m_bCullingApplied ? CountCulledAbove(std::min(level, m_iCullingLevel)) : m_aCulledNodes.size();
    m_bCullingApplied = true;
    m_iCullingLevel = level;
    const SCulledNode* culled = m_aCulledNodes.data();
    for (std::size_t i = 0; i < hidden; ++i)
        culled[i].m_pkNode->SetAppCulled(true);
    for (std::size_t i = hidden; i < written; ++i)
        culled[i].m_pkNode->SetAppCulled(false);
}

void CVehicleUpdateStateBase::ApplyCulling(std::int32_t level, NiNode* root)
{
    if (!m_bCullingScanned)
        ScanCulledNodes(root);
    SetCulledFlags(level);
}

void CVehicleUpdateStateBase::ApplyCulling(std::int32_t level)
{
    // The root is needed only by the first call, which finds the parts.
    if (!m_bCullingScanned)
        ScanCulledNodes(NiDynamicCast<NiNode>(m_pkVehicle ? m_pkVehicle->GetNode() : nullptr));
    SetCulledFlags(level);
}
