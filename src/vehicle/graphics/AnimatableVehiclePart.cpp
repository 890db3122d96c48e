// Animated parts of a car's model (see AnimatableVehiclePart.h).
#include "vehicle/graphics/AnimatableVehiclePart.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskUserDataParser.h"
#include "level/VoskLevelLog.h"

#include <cmath>

namespace {

// Keyframes are authored at this many frames per second.
constexpr float kPartFramesPerSecond = 30.0f;
// Scene nesting deeper than this is not walked (model files come from outside).
constexpr std::uint32_t kMaxPartScanDepth = 256;

// Values come back as text, so each caller converts and checks its own.
VoskString PartProperty(NiNode* node, const char* key, const char* defaultValue)
{
    return GetNodeProperty(node, "AnimVehiclePart", key, defaultValue);
}

} // namespace

// ------------------------------------------------------------------ part

void CAnimatableVehiclePart::Update(float dt)
{
    // A part that has run to its end becomes still, and from then on costs neither time nor a
    // pose.
    if (m_iAnimType == ANIM_STILL)
        return;
    m_fTime += m_iAnimType == ANIM_BACKWARDS ? -dt * m_fSpeed : dt * m_fSpeed;
    float t = m_fTime;
    // Only the posed time is cut to a frame: 0.05 s is frame 1.5, so frame 1 is shown, at 0.033 s.
    // m_fTime keeps the fraction, or steps shorter than a frame would never add up.
    if (m_ucForceWholeFrames)
        t = std::trunc(m_fTime * kPartFramesPerSecond) / kPartFramesPerSecond;
    switch (m_iAnimType) {
    case ANIM_NORMAL:
        // The stored time is set back along with the posed one, so the last pose is exactly the
        // end and not the overshoot.
        if (t >= m_fEnd) {
            m_iAnimType = ANIM_STILL;
            m_fTime = t = m_fEnd;
        }
        break;
    case ANIM_BACKWARDS:
        if (t < m_fStart) {
            m_iAnimType = ANIM_STILL;
            m_fTime = t = m_fStart;
        }
        break;
    case ANIM_LOOPED:
        if (t > m_fEnd) {
            // Wrapped into (start, end]; a range without length is held at
            // its end.
            const float length = m_fEnd - m_fStart;
            // With a range from 1 to 3, a time of 3.5 wraps to 1.5. A time of 5 leaves remainder 0
            // and gives the end, 3. The fmin keeps rounding from passing the end.
            if (length > 0.0f && std::isfinite(length)) {
                const float r = std::fmod(t - m_fStart, length);
                t = r > 0.0f ? std::fmin(m_fStart + r, m_fEnd) : m_fEnd;
            } else {
                t = m_fEnd;
            }
            m_fTime = t;
        }
        break;
    default:
        break;
    }
    // Also reached in the update that stops the part, so its final pose is shown.
    if (m_spNode)
        m_spNode->UpdateDownward(t, true);
}

// ------------------------------------------------------------------ manager

CAnimatableVehiclePartManager::CAnimatableVehiclePartManager(NiNode* root) : m_spRoot(root) { Scan(root, 0); }

CAnimatableVehiclePartManager::~CAnimatableVehiclePartManager() = default;

// m_fLastTime starts at 0, so the first call advances the parts by the whole time given unless the
// field was set before.
void CAnimatableVehiclePartManager::UpdateParts(float time)
{
    const float dt = time - m_fLastTime;
    m_fLastTime = time;
    for (const auto& part : m_aParts)
        part->Update(dt);
}

// Walks depth first and stops at a part, so nodes typed as parts below another part are not taken
// up.
void CAnimatableVehiclePartManager::Scan(NiNode* node, std::uint32_t depth)
{
    if (!node || depth > kMaxPartScanDepth)
        return;
    // Read in place, and only a text naming the type: most nodes carry no
    // text or another type.
    const char* text = GetNodeUserTextPtr(node);
    // The quick text search comes first and spares most nodes the parser, which then decides.
    if (CVoskUserDataParser::TextMayHold(text, "AnimVehiclePart") &&
        CVoskUserDataParser(text).ValueEquals("General", "Type", "AnimVehiclePart", 0)) {
        MakePart(node);
        return;
    }
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            Scan(child, depth + 1);
}

// Gives each group name a number in order of first use: "Default", "Doors", "Default" become 0, 1,
// 0.
std::int32_t CAnimatableVehiclePartManager::GroupIndex(const VoskString& name)
{
    for (std::uint32_t i = 0; i < m_aGroupNames.GetSize(); ++i)
        if (VoskCompareText(m_aGroupNames[i].GetChars(), name.GetChars(), 0) == 0)
            return static_cast<std::int32_t>(i);
    m_aGroupNames.Add(name);
    return static_cast<std::int32_t>(m_aGroupNames.GetSize()) - 1;
}

void CAnimatableVehiclePartManager::MakePart(NiNode* node)
{
    const char* name = node->GetName();
    // The settings come from the given node, but the node that moves is the one a search by name
    // from the root returns. An unnamed node therefore makes no part.
    NiNode* found = name ? NiDynamicCast<NiNode>(FindObjectByName(m_spRoot, name, 1)) : nullptr;
    if (!found)
        return;
    auto part = std::make_unique<CAnimatableVehiclePart>();
    part->m_spNode = found;
    float startFrame = PartProperty(node, "Start", "0").ToFloat();
    if (!std::isfinite(startFrame)) {
        VoskLevelLog("Animated part '%s': \"Start\" is not a frame; 0 is used", name);
        startFrame = 0.0f;
    }
    part->m_fStart = startFrame / kPartFramesPerSecond;
    float duration = PartProperty(node, "Duration", "-1").ToFloat();
    // -1 stands for "not given" and passes without a message. The negated test also catches a
    // value that is not a number, which a plain "<= 0" would let through.
    if (duration != -1.0f && !(duration > 0.0f && std::isfinite(duration))) {
        VoskLevelLog("Animated part '%s': \"Duration\" %g is not a length; \"End\" is used", name,
                     static_cast<double>(duration));
        duration = -1.0f;
    }
    // Still counted in frames: Start 30 and End 90 give 60, so the part runs from 1 s to 3 s.
    if (duration == -1.0f)
        duration = PartProperty(node, "End", "0").ToFloat() - startFrame;
    part->m_fEnd = part->m_fStart + duration / kPartFramesPerSecond;
    // The keyframes are never asked for a time that is not a number.
    if (!std::isfinite(part->m_fEnd)) {
        VoskLevelLog("Animated part '%s': its end is not a frame; it ends where it starts", name);
        part->m_fEnd = part->m_fStart;
    }
    float speed = PartProperty(node, "Speed", "1.0").ToFloat();
    // Zero and negative speeds are refused; the direction is chosen by AnimType alone.
    if (!(speed > 0.0f && std::isfinite(speed))) {
        VoskLevelLog("Animated part '%s': \"Speed\" %g is not a speed; 1.0 is used", name,
                     static_cast<double>(speed));
        speed = 1.0f;
    }
    part->m_fSpeed = speed;
    part->m_ucForceWholeFrames = PartProperty(node, "ForceWholeFrames", "0").ToBool() ? 1 : 0;
    const VoskString type = PartProperty(node, "AnimType", "Normal");
    // Any other text makes the part still, so Update never poses it.
    if (type == "Normal")
        part->m_iAnimType = CAnimatableVehiclePart::ANIM_NORMAL;
    else if (type == "Backwards")
        part->m_iAnimType = CAnimatableVehiclePart::ANIM_BACKWARDS;
    else if (type == "Looped")
        part->m_iAnimType = CAnimatableVehiclePart::ANIM_LOOPED;
    else
        part->m_iAnimType = CAnimatableVehiclePart::ANIM_STILL;
    part->m_iGroup = GroupIndex(PartProperty(node, "Group", "Default"));
    // A backward part starts at its end and runs down to its start.
    part->m_fTime =
        part->m_iAnimType == CAnimatableVehiclePart::ANIM_BACKWARDS ? part->m_fEnd : part->m_fStart;
    m_aParts.push_back(std::move(part));
}
