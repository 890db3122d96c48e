// The driver figure (see GraphicalDriver.h).
#include "vehicle/graphics/GraphicalDriver.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLog.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keyframes are authored at this many frames per second.
constexpr float kDriverFramesPerSecond = 30.0f;
// Scene nesting deeper than this is not walked (model files come from outside).
constexpr std::uint32_t kMaxDriverCullDepth = 256;

// One row of built-in settings. The key is looked up in [GlobalAnimatedDriver], and the frames and
// seconds serve both as the fallback range and as the text written for a missing key.
struct SDriverRangeDefault {
    const char* m_pKey;
    int m_iStartFrame;
    int m_iEndFrame;
    float m_fSeconds;
};
// Rows stand in the order of the Range enum, because ReadRanges uses the same index for this table
// and for m_akRanges. A new range needs its enum value and its row at the same place.
constexpr SDriverRangeDefault kDriverRangeDefaults[CGraphicalDriver::RANGE_COUNT] = {
    {"LOOK_FORWARD", 0, 30, 0.5f},
    {"LOOK_BACKWARD", 31, 60, 0.5f},
    {"TURN_BACKWARD", 61, 75, 0.5f},
};

// Turns frames into animation seconds and works out the play rate. Frames 0 to 30 in 0.5 seconds
// give start 0.0, end 1.0 and rate 30 / (0.5 * 30) = 2.0. The seconds must not be 0; ParseRange
// checks this before calling.
CGraphicalDriver::SRange DriverRangeOf(float startFrame, float endFrame, float seconds)
{
    CGraphicalDriver::SRange range;
    range.m_fRate = (endFrame - startFrame) / (seconds * kDriverFramesPerSecond);
    range.m_fStart = startFrame / kDriverFramesPerSecond;
    range.m_fEnd = endFrame / kDriverFramesPerSecond;
    return range;
}

// One number of a comma list: skips blanks, reads it and the comma after it.
bool ReadDriverNumber(const char*& p, bool integer, float& out)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    if (integer) {
        const long value = std::strtol(p, &end, 10);
        // The limits also catch text too long for a long, which strtol clamps to its extreme
        // values. Whole numbers up to 1000000 convert to float exactly.
        if (end == p || value < -1000000 || value > 1000000)
            return false;
        out = static_cast<float>(value);
    } else {
        out = std::strtof(p, &end);
        // strtof accepts words such as "inf" and "nan" and returns infinity on overflow, so a
        // successful read still has to be checked for a finite value.
        if (end == p || !std::isfinite(out))
            return false;
    }
    p = end;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The comma is optional: "0 30 0.5" reads the same as "0, 30, 0.5".
    if (*p == ',')
        ++p;
    return true;
}

// Takes the node out of its parent into a new holder; the parent is kept so
// that the holder can take its place when the node is posed.
void TakeIntoHolder(NiNode* node, NiPointer<NiNode>& parent, NiPointer<NiNode>& holder)
{
    // The parent must be read before the detach, which clears the node's link to it.
    parent = node->GetParent();
    // Holds a reference across the detach, since the parent's may be the last one and the node
    // would then be deleted before the holder takes it.
    NiPointer<NiNode> keep(node);
    if (parent)
        parent->DetachChild(node);
    holder = new NiNode;
    holder->AttachChild(node);
}

// The holder stands where the node's old parent is.
void FollowParent(NiNode* holder, NiNode* parent)
{
    if (!holder || !parent)
        return;
    // The holder has no parent of its own to derive a world transform from, so it is set directly.
    // The caller must then run UpdateDownward on the held node for the new place to reach it.
    holder->SetWorldTransform(parent->GetWorldTransform());
    holder->SetWorldBound(parent->GetWorldBound());
}

// Clears the cull flag on the object and everything below it. Empty child slots come in as null
// and end that branch.
void ClearDriverCulledTree(NiAVObject* object, std::uint32_t depth)
{
    if (!object || depth > kMaxDriverCullDepth)
        return;
    object->SetAppCulled(false);
    if (auto* node = NiDynamicCast<NiNode>(object))
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            ClearDriverCulledTree(node->GetAt(i), depth + 1);
}

} // namespace

CGraphicalDriver::CGraphicalDriver(CVoskIniFile* settings) { ReadRanges(settings); }

CGraphicalDriver::~CGraphicalDriver() = default;

bool CGraphicalDriver::ParseRange(const VoskString& text, SRange& range)
{
    const char* p = text.GetChars();
    float start = 0.0f, end = 0.0f, seconds = 0.0f;
    // The three reads share p and must run left to right, each starting where the one before
    // stopped. The first failure ends the chain.
    if (!ReadDriverNumber(p, true, start) || !ReadDriverNumber(p, true, end) ||
        !ReadDriverNumber(p, false, seconds))
        return false;
    // The rate divides by the seconds.
    if (!(seconds > 0.0f))
        return false;
    // A rate that overflows leaves the range as it was (its default).
    const SRange parsed = DriverRangeOf(start, end, seconds);
    // Tiny seconds can pass the check above and still overflow here: "0, 1000000, 1e-38" divides
    // 1000000 by about 3e-37, which is beyond a float.
    if (!std::isfinite(parsed.m_fRate))
        return false;
    range = parsed;
    return true;
}

void CGraphicalDriver::ReadRanges(CVoskIniFile* settings)
{
    CVoskIniSection* section = settings ? settings->GetSection("GlobalAnimatedDriver") : nullptr;
    bool added = false;
    for (std::int32_t i = 0; i < RANGE_COUNT; ++i) {
        const SDriverRangeDefault& d = kDriverRangeDefaults[i];
        // The default goes in first, so a missing section or a text that ParseRange refuses leaves
        // a usable range.
        m_akRanges[i] = DriverRangeOf(float(d.m_iStartFrame), float(d.m_iEndFrame), d.m_fSeconds);
        if (!section)
            continue;
        // Written in the form ParseRange reads, for example "0, 30, 0.500000".
        const VoskString defaultText = VoskString::Format("%d, %d, %f", d.m_iStartFrame, d.m_iEndFrame,
                                                          static_cast<double>(d.m_fSeconds));
        // Must come before GetEntry, which adds a missing key; asked afterwards, the key would be
        // found and the file would not be saved.
        added = added || !section->FindEntry(d.m_pKey);
        CVoskIniEntry* entry = section->GetEntry(d.m_pKey, defaultText.GetChars());
        if (entry && !ParseRange(entry->GetValue(), m_akRanges[i]))
            VoskLevelLog("GlobalAnimatedDriver: %s = '%s' is not \"start frame, end frame, seconds\" with "
                         "seconds above 0; %s is used",
                         d.m_pKey, entry->GetValue().GetChars(), defaultText.GetChars());
    }
    if (!added)
        return;
    // A main settings file that exists but could not be read stays as it is.
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (app && app->GetMainSettings() == settings && !app->IsRootIniWritable())
        return;
    // Settings cannot be null here, as added is only set when a section was found. A failed save
    // is just logged; the ranges in memory are already complete.
    if (!settings->Save())
        VoskLogError(
            VoskString::Format("GlobalAnimatedDriver: could not save '%s'", settings->GetName().GetChars())
                .GetChars());
}

NiGeometry* CGraphicalDriver::GetDriverGeometry() const
{
    // Attach stores only objects that passed this same cast, so null here means that no driver
    // geometry was found.
    return NiDynamicCast<NiGeometry>(m_spDriverGeometry);
}

void CGraphicalDriver::Attach(NiNode* root)
{
    if (m_ucAttached)
        return;
    // Set before the root is checked, so a call with a null root also uses up the single attempt.
    m_ucAttached = 1;
    if (!root)
        return;
    if (auto* figure = NiDynamicCast<NiNode>(FindObjectByName(root, m_sFigureName.GetChars(), 0))) {
        m_spFigure = figure;
        TakeIntoHolder(figure, m_spFigureParent, m_spFigureHolder);
        CVoskArray<NiPointer<NiObject>> named;
        CollectObjectsByName(figure, "driver", named, 0);
        // Takes the first object named "driver" that is geometry. Others of that name cast to null
        // and the search goes on.
        for (std::uint32_t i = 0; i < named.GetSize() && !m_spDriverGeometry; ++i)
            m_spDriverGeometry = NiDynamicCast<NiGeometry>(named[i].Get());
    }
    // Searched after the figure has been moved to its holder, so a node of this name inside a
    // figure taken from below the root is no longer found.
    if (auto* steering = NiDynamicCast<NiNode>(FindObjectByName(root, m_sSteeringName.GetChars(), 0))) {
        m_spSteering = steering;
        TakeIntoHolder(steering, m_spSteeringParent, m_spSteeringHolder);
    }
}

void CGraphicalDriver::Update(const CVoskGameFrameContext& context, CVehicle* vehicle)
{
    // Tested before attaching, so the model keeps its figure and wheel until the car has a driver.
    if (!vehicle || !vehicle->GetDriver())
        return;
    if (!m_ucAttached) {
        CVoskGameObjectGraphicalVehicle* graphics = vehicle->GetGraphicalVehicle();
        Attach(graphics ? graphics->GetRootNode() : nullptr);
    }
    if (!m_spFigure && !m_spSteering)
        return;
    const VehicleControlInput& controls = vehicle->GetControls();
    SInputs inputs;
    inputs.m_fSteering = controls.m_fSteering;
    inputs.m_fSpeed = vehicle->GetSpeed();
    inputs.m_fThrottle = controls.m_fThrottle;
    inputs.m_fBrake = controls.m_fBrake;
    Animate(context.m_fDelta, inputs);
}

// Works out two times from the inputs, one for the figure and one for the wheel, and poses each
// tree with its own. The wheel follows the steering in every state, while the figure's time also
// depends on the look state.
void CGraphicalDriver::Animate(float delta, const SInputs& inputs)
{
    const SRange& forward = m_akRanges[LOOK_FORWARD];
    const SRange& backward = m_akRanges[LOOK_BACKWARD];
    const SRange& turn = m_akRanges[TURN_BACKWARD];
    // 0 full right .. 1 full left.
    const float s = (1.0f - inputs.m_fSteering) * 0.5f;
    // Counted from 0, not from the start of the forward range. With the defaults, straight
    // steering gives s = 0.5 and a wheel time of 0.5 seconds.
    const float steeringTime = (forward.m_fEnd - forward.m_fStart) * s;

    const std::int32_t old = m_iState;
    // Starts as the current state, so inputs that meet neither test below change nothing. At speed
    // -0.1, for example, the car is too slow for looking back and not yet rolling forward, which
    // keeps the figure from flickering between the two.
    std::int32_t wanted = old;
    if (inputs.m_fSpeed < -0.25f && inputs.m_fThrottle > 0.0f && inputs.m_fBrake <= 0.0f)
        wanted = STATE_BACKWARD;
    else if (inputs.m_fSpeed >= 0.0f && inputs.m_fThrottle >= 0.0f)
        wanted = STATE_FORWARD;

    if (old == wanted) {
        // The forward and backward states share their numbers with their ranges. Looking back with
        // straight steering gives 1.033 + (2.0 - 1.033) * 0.5, about 1.517 seconds.
        const SRange& range = m_akRanges[old == STATE_TURNING ? TURN_BACKWARD : old];
        m_fTime = range.m_fStart + (range.m_fEnd - range.m_fStart) * s;
    } else if (old == STATE_FORWARD && wanted == STATE_BACKWARD) {
        m_iState = STATE_TURNING;
        m_fTime = turn.m_fStart;
    } else if (old == STATE_BACKWARD && wanted == STATE_FORWARD) {
        m_iState = STATE_TURNING;
        // Turning forward again plays the turn in reverse, so it begins at the end of the range.
        m_fTime = turn.m_fEnd;
    } else if (old == STATE_TURNING) {
        // The wanted state is worked out anew on each call, so a driver who changes direction in
        // mid-turn runs back from the present pose without a jump.
        m_fTime += wanted == STATE_BACKWARD ? delta * forward.m_fRate : -delta * forward.m_fRate;
        // Past either edge the turn is over, and the time moves straight into the range of the new
        // state at the place the steering gives.
        if (m_fTime > turn.m_fEnd) {
            m_iState = STATE_BACKWARD;
            m_fTime = backward.m_fStart + (backward.m_fEnd - backward.m_fStart) * s;
        } else if (m_fTime < turn.m_fStart) {
            m_iState = STATE_FORWARD;
            m_fTime = forward.m_fStart + (forward.m_fEnd - forward.m_fStart) * s;
        }
    }

    if (m_spFigure) {
        m_fLastFigureTime = m_fTime;
        // The holder must be moved first, because UpdateDownward builds the figure's world
        // transforms on it.
        FollowParent(m_spFigureHolder, m_spFigureParent);
        m_spFigure->UpdateDownward(m_fTime, true);
    }
    if (m_spSteering) {
        m_fLastSteeringTime = steeringTime;
        FollowParent(m_spSteeringHolder, m_spSteeringParent);
        m_spSteering->UpdateDownward(steeringTime, true);
    }
}

// Without a camera the placing and the cull flags are still handled, but nothing is drawn.
void CGraphicalDriver::Draw(const CVoskGameFrameContext&, CVehicle*, NiCamera* camera, bool follow)
{
    if (m_spSteering) {
        if (follow) {
            FollowParent(m_spSteeringHolder, m_spSteeringParent);
            m_spSteering->UpdateDownward(-1.0f, true);
        }
        // The whole wheel tree is made visible, whereas in the figure only the path up from the
        // driver's geometry is cleared and other culled nodes stay hidden.
        ClearDriverCulledTree(m_spSteering, 0);
        if (camera)
            m_spSteering->CullAndDraw(camera);
    }
    if (m_spFigure) {
        if (follow) {
            FollowParent(m_spFigureHolder, m_spFigureParent);
            m_spFigure->UpdateDownward(-1.0f, true);
        }
        // The driver's geometry and the nodes between it and the figure may
        // have been culled with the car's parts.
        for (NiAVObject* o = m_spDriverGeometry; o && o != m_spFigure; o = o->GetParent())
            o->SetAppCulled(false);
        if (camera)
            m_spFigure->CullAndDraw(camera);
    }
}
