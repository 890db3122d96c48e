// Graphical wheels (see GraphicalWheel.h).
#include "vehicle/graphics/GraphicalWheel.h"

#include "engine/core/NiSystem.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/Vehicle.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

NiMatrix3 GraphicalWheelRotationX(float angle)
{
    NiMatrix3 m;
    m.SetRotationX(angle);
    return m;
}

} // namespace

void SGraphicalWheelSettings::Read(const CVoskIniFile* ini)
{
    // Each field's present value serves as the default for its key, so a missing key, section or
    // file leaves it alone. Reading a second file over the first therefore replaces just the keys
    // it names.
    const CVoskIniSection* section = ini ? ini->FindSection("Wheels") : nullptr;
    if (!section)
        return;
    m_fFrontOffset = section->GetFloat("FrontOffset", m_fFrontOffset);
    m_fFrontUpDeviation = section->GetFloat("FrontUpDeviation", m_fFrontUpDeviation);
    m_fFrontDownDeviation = section->GetFloat("FrontDownDeviation", m_fFrontDownDeviation);
    m_fBackOffset = section->GetFloat("BackOffset", m_fBackOffset);
    m_fBackUpDeviation = section->GetFloat("BackUpDeviation", m_fBackUpDeviation);
    m_fBackDownDeviation = section->GetFloat("BackDownDeviation", m_fBackDownDeviation);
    m_fScale = section->GetFloat("Scale", m_fScale);
    m_fWheelSizeFactor = section->GetFloat("WheelSizeFactor", m_fWheelSizeFactor);
}

std::int32_t GraphicalWheel::IndexFromNodeName(const char* name)
{
    if (!name)
        return -1;
    // Only the start of the name has to match, in any case, so "Wheel Left Rear 01" gives 2. The
    // numbering is the one ParseWheelName and GetWheelName use: 0 and 1 in front, 2 and 3 at the
    // back, left before right.
    static const struct {
        const char* prefix;
        std::int32_t index;
    } kPrefixes[] = {
        {"wheel left front", 0}, {"wheel right rear", 3}, {"wheel left rear", 2}, {"wheel right front", 1}};
    for (const auto& p : kPrefixes)
        if (VoskStartsWithNoCase(name, p.prefix))
            return p.index;
    return -1;
}

void GraphicalWheel::Init(NiAVObject* node, const CVoskIniFile* nodeIni,
                          const SGraphicalWheelSettings& settings)
{
    m_kOffsetFromPhysics = NiPoint3(0, 0, 0);
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("wheel") : nullptr;
    if (const CVoskIniEntry* entry = section ? section->FindEntry("offsetfromphysics") : nullptr) {
        const float x = entry->GetListFloat(0), y = entry->GetListFloat(1), z = entry->GetListFloat(2);
        // Numbers that are not finite would carry into every placement.
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
            m_kOffsetFromPhysics = NiPoint3(x, y, z);
    }
    m_iWheelIndex = IndexFromNodeName(node ? node->GetName() : nullptr);
    // A node whose name is not recognised has index -1 and takes the front settings.
    const bool back = m_iWheelIndex == 2 || m_iWheelIndex == 3;
    // The node's present height is taken as its rest height. Update moves the node, so this must
    // be read before the first Update.
    const float restZ = node ? node->GetTranslate().z : 0.0f;
    m_fOffset = back ? settings.m_fBackOffset : settings.m_fFrontOffset;
    // With a rest height of 0.3, an offset of 0.05, 0.1 up and 0.2 down, the wheel may move
    // between 0.15 and 0.45.
    m_fMaxHeight = restZ + m_fOffset + (back ? settings.m_fBackUpDeviation : settings.m_fFrontUpDeviation);
    m_fMinHeight =
        restZ + m_fOffset - (back ? settings.m_fBackDownDeviation : settings.m_fFrontDownDeviation);
    if (node)
        node->SetScale(std::fabs(settings.m_fScale));
    // The spin rate is divided by the size factor: one that cannot divide
    // leaves the model wheel turning with the physics wheel.
    const float factor = settings.m_fWheelSizeFactor;
    // A factor of 2 gives a spin factor of 0.5, half the turning rate. Zero, negative, infinite
    // and NaN factors fail this test.
    if (factor > 0.0f && std::isfinite(factor)) {
        m_fSpinFactor = 1.0f / factor;
    } else {
        VoskLevelLog("Graphical wheel '%s': WheelSizeFactor %g cannot scale the spin; 1.0 is used",
                     node && node->GetName() ? node->GetName() : "", static_cast<double>(factor));
        m_fSpinFactor = 1.0f;
    }
    m_spNode = node;
}

void GraphicalWheel::Update(const NiPoint3& bodyPosition, const NiMatrix3& inverseBodyRotation,
                            const VehicleWheelState& wheel, NiNode* root,
                            const CVoskGameFrameContext& context)
{
    (void)root;
    if (!m_spNode)
        return;
    // Taking out the body's rotation gives the wheel's rotation relative to the body.
    NiMatrix3 m = inverseBodyRotation * wheel.m_kRotation;
    if (m_fSpinFactor != 1.0f) {
        // The physics wheel's own roll comes out and the scaled spin goes in.
        const float a = -std::atan2(m.GetEntry(1, 2), m.GetEntry(1, 1));
        m = m * GraphicalWheelRotationX(a);
        // A spin of 20 over 0.05 seconds with factor 0.5 adds 0.5 radians. The sum is kept within
        // one turn so that it does not lose precision over time, and a step that is not finite
        // leaves the angle as it was.
        const float step = wheel.m_fSpin * context.m_fDelta * m_fSpinFactor;
        if (std::isfinite(step))
            m_fSpin = std::fmod(m_fSpin + step, 6.2831853f);
        m = m * GraphicalWheelRotationX(-m_fSpin);
    }
    m_spNode->SetRotate(m);
    const NiPoint3 r = inverseBodyRotation * (wheel.m_kPosition - bodyPosition);
    // Just the height is limited; x and y follow the physics wheel. With limits 0.15 and 0.45, an
    // offset of 0.05 and r.z of 0.5, the sum 0.55 becomes 0.45.
    float z = m_fOffset + r.z;
    if (z > m_fMaxHeight)
        z = m_fMaxHeight;
    else if (z < m_fMinHeight)
        z = m_fMinHeight;
    // The model's own offset is added after the limits, so it can carry the wheel beyond them.
    m_spNode->SetTranslate(NiPoint3(r.x, r.y, z) + m_kOffsetFromPhysics);
}

std::int32_t ParseWheelName(const char* text)
{
    if (!text)
        return -1;
    VoskString name(text);
    name.TrimLeft();
    name.TrimRight();
    if (name.IsEmpty())
        return -1;
    // A number is taken as the index itself: "2" gives 2, while "4" and "-1" give -1.
    if (name.IsInt()) {
        const int value = name.ToInt();
        return value >= 0 && value <= 3 ? value : -1;
    }
    // Names are compared whole and without regard to case, so " fl " gives 0 once trimmed. Shorter
    // groups are filled up with null, which the loop skips.
    static const struct {
        std::int32_t index;
        const char* names[7];
    } kGroups[] = {
        {0, {"LEFT_FRONT", "LEFTFRONT", "FRONT_LEFT", "FRONTLEFT", "FL", "LF", nullptr}},
        {2, {"LEFT_REAR", "LEFTREAR", "REAR_LEFT", "REARLEFT", "RL", "LR", nullptr}},
        {1, {"RIGHT_FRONT", "RIGHTFRONT", "FRONT_RIGHT", "FRONTRIGHT", "FR", "RF", nullptr}},
        {3, {"RIGHT_REAR", "RIGHTREAR", "REAR_RIGHT", "REARRIGHT", "RR", nullptr, nullptr}},
    };
    for (const auto& group : kGroups)
        for (const char* candidate : group.names)
            if (candidate && NiStricmp(name.GetChars(), candidate) == 0)
                return group.index;
    return -1;
}

const char* GetWheelName(std::int32_t index)
{
    // ParseWheelName reads each of these names back to the same index, and "NO_WHEEL" back to -1.
    static const char* const kNames[4] = {"LEFT_FRONT", "RIGHT_FRONT", "LEFT_REAR", "RIGHT_REAR"};
    return index >= 0 && index < 4 ? kNames[index] : "NO_WHEEL";
}
