// Animated objects (see RaceGameObjectAnimation.h).
#include "trackside/RaceGameObjectAnimation.h"

#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiPathController.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTimeController.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

bool EqualsNoCase(const VoskString& text, const char* word)
{
    return VoskCompareText(text.GetChars(), word, 0) == 0;
}

// Frames of the scene's animations.
constexpr float kFramesPerSecond = 30.0f;
// Longest animation range a node may ask for: a day at 30 frames a second.
constexpr std::int32_t kMaxDurationFrames = 30 * 60 * 60 * 24;

} // namespace

// Works on the direct children only; grandchildren keep their own properties. A material found on
// a child is changed in place, so other objects that share it take the alpha too, while a child
// without one gets its own.
void SetChildrenAlpha(NiNode* node, float alpha)
{
    if (!node)
        return;
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiAVObject* child = node->GetAt(i);
        if (!child)
            continue;
        auto* material = NiDynamicCast<NiMaterialProperty>(child->GetProperty(NiProperty::MATERIAL));
        if (!material) {
            NiPointer<NiMaterialProperty> made = new NiMaterialProperty;
            child->RemoveProperty(NiProperty::MATERIAL);
            child->AttachProperty(made);
            material = made;
        }
        material->SetAlpha(alpha);
        auto* blend = NiDynamicCast<NiAlphaProperty>(child->GetProperty(NiProperty::ALPHA));
        if (!blend) {
            NiPointer<NiAlphaProperty> made = new NiAlphaProperty;
            // Bits 0 to 8 become 0x0ED and the higher bits stay as they are. The other branch
            // reaches the same low bits another way: 0xFEED clears bits 1, 4 and 8 and the OR sets
            // the rest, so flags of 0x12FF become 0x12ED.
            made->SetFlags(static_cast<std::uint16_t>((made->GetFlags() & ~0x1FFu) | 0x00EDu));
            child->RemoveProperty(NiProperty::ALPHA);
            child->AttachProperty(made);
        } else {
            // The blending bit is set too: an alpha property that did not blend
            // would leave the child opaque.
            blend->SetFlags(static_cast<std::uint16_t>((blend->GetFlags() & 0xFEEDu) | 0x00EDu));
        }
        child->UpdatePropertyState();
    }
}

// Race animation -------------------------------------------------------------------------

CVoskRaceGameObjectAnimation::CVoskRaceGameObjectAnimation(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
    SetFlag(FLAG_RACE_MARK, true);
}

void CVoskRaceGameObjectAnimation::Update(const CVoskGameFrameContext& context)
{
    if (NiAVObject* node = GetNode())
        node->Update(context.m_fTime, true);
}

// Sender and text are not looked at. Controllers further along the list keep running, and no later
// event starts the stopped one again.
void CVoskRaceGameObjectAnimation::HandleEvent(CVoskGameObject*, const VoskString&)
{
    if (NiAVObject* node = GetNode())
        if (NiTimeController* first = node->GetControllers())
            first->Deactivate();
}

CVoskRaceGameObjectAnimationType::CVoskRaceGameObjectAnimationType()
    : CVoskGameObjectType(VoskString("Animation"))
{
}

CVoskRaceGameObjectAnimationType::CVoskRaceGameObjectAnimationType(const VoskString& name)
    : CVoskGameObjectType(name)
{
}

CVoskGameObject* CVoskRaceGameObjectAnimationType::NewObject(const VoskString& name)
{
    return new CVoskRaceGameObjectAnimation(name, this);
}

CVoskGameObject* CVoskRaceGameObjectAnimationType::CreateObject(NiAVObject* node, CVoskIniFile*,
                                                                CVoskGameLevel*, CApplication*)
{
    if (!node)
        return nullptr;
    NiPointer<NiAVObject> hold(node);
    CVoskGameObject* object = NewObject(VoskString::Format("Animation%u", GetInstanceCount()));
    if (!object)
        return nullptr;
    object->SetNode(node, 2);
    node->Update(0.0f, true);
    ActivateKeyframeControllers(node);
    return object;
}

// Intro camera ---------------------------------------------------------------------------

void CVoskGameObjectIntroCameraAnimation::Update(const CVoskGameFrameContext& context)
{
    NiAVObject* node = GetNode();
    // The end comes from the keyframe controller while the object still counts as not updated.
    // Without such a controller it stays 0, and since the clock also starts at 0 the test below
    // fails and the node is not moved, even after Play.
    if (HasFlag(FLAG_NOT_YET_UPDATED) && node)
        if (NiTimeController* keys = node->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord))
            m_fEndTime = keys->GetEndKeyTime();
    if (m_ucPlaying && m_fTime < m_fEndTime) {
        // The clock starts at 0 and moves only while playing, whatever the level time is. The last
        // step may pass the end: with an end of 5.0, a time of 4.99 and a delta of 0.03 the node
        // is updated at 5.02 and then left alone. Nothing resets m_ucPlaying, so IsPlaying stays
        // true afterwards.
        m_fTime += context.m_fDelta;
        if (node)
            node->Update(m_fTime, true);
    }
}

CVoskGameObjectIntroCameraAnimationType::CVoskGameObjectIntroCameraAnimationType()
    : CVoskRaceGameObjectAnimationType(VoskString("IntroCameraAnimation"))
{
}

CVoskGameObject* CVoskGameObjectIntroCameraAnimationType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectIntroCameraAnimation(name, this);
}

CVoskGameObject* CVoskGameObjectIntroCameraAnimationType::CreateObject(NiAVObject* node, CVoskIniFile*,
                                                                       CVoskGameLevel*, CApplication*)
{
    if (!node)
        return nullptr;
    NiPointer<NiAVObject> hold(node);
    SetChildrenAlpha(NiDynamicCast<NiNode>(node), 0.0f);
    const char* name = node->GetName() ? node->GetName() : "";
    CVoskGameObject* object = CreateInstance(VoskString::Format("%s_%u", name, GetInstanceCount()));
    if (!object)
        return nullptr;
    object->SetNode(node, 2);
    node->Update(0.0f, true);
    ActivateKeyframeControllers(node);
    // Done after the activation so that these bits have the last word: bits 0 and 1 are cleared,
    // bits 2 and 3 set and the others kept, so flags of 0x0B become 0x0C.
    if (NiTimeController* keys = node->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord))
        keys->SetFlags(static_cast<std::uint16_t>((keys->GetFlags() & ~0x3u) | 0xCu));
    return object;
}

// Time-controlled animation --------------------------------------------------------------

CGOTimeControllerAnimation::CGOTimeControllerAnimation(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
    m_kLifeTimer.Reset();
}

CGOTimeControllerAnimation::~CGOTimeControllerAnimation() { m_aControllers.RemoveAll(true); }

// SetUp gives every controller the same frequency, so the first can stand for all. Update divides
// by the result, which is why SetUp refuses values of 0.0001 and below.
float CGOTimeControllerAnimation::GetFrequency() const
{
    return m_aControllers.IsEmpty() ? 1.0f : m_aControllers[0]->GetFrequency();
}

// Collects the controllers first, then reads the settings and writes them to every controller
// found. Meant for one call per object: a second call would add the controllers again, as the list
// is not emptied.
void CGOTimeControllerAnimation::SetUp(NiAVObject* root, CVoskIniFile* nodeIni)
{
    // The controllers of the subtree, depth first: an object's own before
    // its properties', then its children in order. A path controller moves the
    // object itself: its keyframe controller would fight it and goes.
    CVoskArray<NiAVObject*> pending;
    if (root)
        pending.Add(root);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (object->FindControllerOfType(&NiPathController::ms_kTypeRecord))
            if (NiTimeController* keys = object->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord))
                object->RemoveController(keys);
        for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
            m_aControllers.Add(NiPointer<NiTimeController>(c));
        const NiAVObject::PropertyList& properties = object->GetPropertyList();
        for (NiTListIterator pos = properties.GetHeadPos(); pos;)
            if (NiProperty* property = properties.GetNext(pos))
                for (NiTimeController* c = property->GetControllers(); c; c = c->GetNext())
                    m_aControllers.Add(NiPointer<NiTimeController>(c));
        // Children are pushed last to first because the array is used as a stack: with children A,
        // B and C the top is A, which is handled next together with its whole subtree before B.
        if (NiNode* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    pending.Add(child);
    }

    // Section "Animation".
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("Animation") : nullptr;
    const char* nodeName = root && root->GetName() ? root->GetName() : "";
    m_ucEnabled = CVoskIniSection::QueryBool(section, "Enabled", true) ? 1 : 0;
    m_fLifeTime = CVoskIniSection::QueryFloat(section, "LifeTime", 0.0f);
    // A negative value must not get through: SFadeTimer reads a duration of -1 as unset and would
    // never run out.
    if (!std::isfinite(m_fLifeTime) || m_fLifeTime < 0.0f)
        m_fLifeTime = 0.0f;
    std::int32_t cycle = CVoskIniSection::QueryInt(section, "cycleType", 0);
    if (cycle < 0 || cycle > 2)
        cycle = 0;
    float frequency = CVoskIniSection::QueryFloat(section, "frequency", 1.0f);
    if (!std::isfinite(frequency) || frequency <= 0.0001f) {
        if (frequency != 1.0f)
            VoskLevelLog("Node '%s': [Animation] frequency %g is not above 0.0001; 1.0 is used", nodeName,
                         static_cast<double>(frequency));
        frequency = 1.0f;
    }
    m_ucUpdateAlways = CVoskIniSection::QueryBool(section, "UpdateAlways", false) ? 1 : 0;
    const bool gameTime = CVoskIniSection::QueryBool(section, "UseGameTime", true);
    if (gameTime) {
        m_iAnimType = ANIM_GAME_TIME;
    } else {
        const VoskString type = CVoskIniSection::QueryString(section, "AnimType", "NoType");
        m_iAnimType = EqualsNoCase(type, "Forwards")    ? ANIM_FORWARDS
                      : EqualsNoCase(type, "Backwards") ? ANIM_BACKWARDS
                      : EqualsNoCase(type, "Looped")    ? ANIM_LOOPED
                                                        : ANIM_STOPPED;
    }
    // Frames; a range needs two frames at least (an empty or reversed range
    // would keep a looped animation wrapping for ever).
    std::int32_t start = CVoskIniSection::QueryInt(section, "Start", 0);
    std::int32_t duration = CVoskIniSection::QueryInt(section, "Duration", 0);
    if (duration < 0 || duration > kMaxDurationFrames) {
        const std::int32_t used = std::clamp(duration, 0, kMaxDurationFrames);
        VoskLevelLog("Node '%s': [Animation] Duration %d is outside 0 .. %d frames; %d is used", nodeName,
                     duration, kMaxDurationFrames, used);
        duration = used;
    }
    if (duration < 2 && !gameTime && m_iAnimType == ANIM_LOOPED) {
        VoskLevelLog("Node '%s': [Animation] Duration %d of a looped animation is below 2 frames; 2 is used",
                     nodeName, duration);
        duration = 2;
    }
    // Start 30 and Duration 61 give 1.0 and 60 / 30 + 1.0 = 3.0 seconds. One frame is taken off
    // because the range counts both its first and its last frame, here 30 and 90.
    m_fStartTime = static_cast<float>(start) / kFramesPerSecond;
    m_fEndTime = static_cast<float>(duration - 1) / kFramesPerSecond + m_fStartTime;

    for (NiPointer<NiTimeController>& controller : m_aControllers) {
        controller->SetFrequency(frequency);
        controller->SetCycleType(static_cast<NiTimeController::CycleType>(cycle));
        controller->Activate(-FLT_MAX);
    }
    SetActive(true);
    // Start and end are key times, while the animation time is the one before the frequency is
    // applied, hence the division: a start of 1.0 at frequency 2 gives 0.5, and 2 * 0.5 is 1.0
    // again. Game time needs no first value, as Update overwrites it.
    if (!gameTime)
        m_fAnimationTime = (m_iAnimType == ANIM_BACKWARDS ? m_fEndTime : m_fStartTime) / frequency;
}

void CGOTimeControllerAnimation::Update(const CVoskGameFrameContext& context)
{
    // While disabled, neither the animation time nor the life timer moves. Once enabled again,
    // game time jumps to the level's time; the other types go on where they stopped.
    if (!m_ucEnabled)
        return;
    const float f = GetFrequency();
    switch (m_iAnimType) {
    case ANIM_GAME_TIME:
        m_fAnimationTime = context.m_fTime;
        break;
    case ANIM_FORWARDS:
        m_fAnimationTime += context.m_fDelta;
        // The time is set to exactly the end, so the last pose does not depend on the frame rate.
        // The type then stays ANIM_STOPPED: an "on" event enables the object but does not replay
        // it.
        if (f * m_fAnimationTime >= m_fEndTime) {
            m_iAnimType = ANIM_STOPPED;
            m_fAnimationTime = m_fEndTime / f;
        }
        break;
    case ANIM_BACKWARDS:
        m_fAnimationTime -= context.m_fDelta;
        if (f * m_fAnimationTime <= m_fStartTime) {
            m_iAnimType = ANIM_STOPPED;
            m_fAnimationTime = m_fStartTime / f;
        }
        break;
    case ANIM_LOOPED: {
        m_fAnimationTime += context.m_fDelta;
        // Wraps by whole ranges in one step: a long pause (or a range tiny
        // beside the time) never turns into a long or endless loop.
        const float range = (m_fEndTime - m_fStartTime) / f;
        // With start 1, end 3 and frequency 2 the range is 1.0. A time of 2.7 has gone 1.2 past
        // the end at 1.5, so floor(1.2) + 1 = 2 ranges come off and 0.7 is left, a key time of
        // 1.4. Landing exactly on the end takes off one range and gives the start.
        if (f * m_fAnimationTime >= m_fEndTime) {
            if (range > 0.0f) {
                const float over = m_fAnimationTime - m_fEndTime / f;
                m_fAnimationTime -= (std::floor(over / range) + 1.0f) * range;
            }
            // A range lost to float precision starts over.
            if (!(f * m_fAnimationTime < m_fEndTime) || !std::isfinite(m_fAnimationTime))
                m_fAnimationTime = m_fStartTime / f;
        }
        break;
    }
    default:
        break;
    }
    // Stepped after the clock has moved, as it counts in animation time. With a life time of 2 and
    // a first step at 10 the end is 12, and the first update past 12 disables the object. That
    // update still reaches the node below; the next one returns at the top.
    if (m_ucLifeTimeRunning && !m_kLifeTimer.Step(m_fAnimationTime)) {
        m_kLifeTimer.Reset();
        m_ucEnabled = 0;
        m_ucLifeTimeRunning = 0;
    }
    if (NiAVObject* node = GetNode())
        node->Update(m_fAnimationTime, true);
}

// The two branches exclude each other, so one "toggle" cannot switch on and off in the same call.
// An "off" does not disable at once but starts the life timer; another one restarts it, and an
// "on" during the countdown changes nothing.
void CGOTimeControllerAnimation::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    if (!m_ucEnabled) {
        if (EqualsNoCase(event, "on") || EqualsNoCase(event, "toggle"))
            m_ucEnabled = 1;
    } else if (EqualsNoCase(event, "off") || EqualsNoCase(event, "toggle")) {
        // The life time counts in animation time from the next update, which
        // steps the timer (an "off" before the first frame counts from that
        // frame, not from the level's time 0).
        m_kLifeTimer.Start(m_fLifeTime);
        m_ucLifeTimeRunning = 1;
    }
    CVoskGameObject::HandleEvent(sender, event);
}

CGOTimeControllerAnimationType::CGOTimeControllerAnimationType()
    : CVoskGameObjectType(VoskString("GOTimeControllerAnimation"))
{
}

CVoskGameObject* CGOTimeControllerAnimationType::NewObject(const VoskString& name)
{
    return new CGOTimeControllerAnimation(name, this);
}

CVoskGameObject* CGOTimeControllerAnimationType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                              CVoskGameLevel*, CApplication*)
{
    if (!node)
        return nullptr;
    NiPointer<NiAVObject> hold(node);
    CVoskGameObject* created =
        NewObject(VoskString::Format("%s_%u", GetName().GetChars(), GetInstanceCount()));
    auto* object = dynamic_cast<CGOTimeControllerAnimation*>(created);
    if (!object) {
        CVoskGameObjectHandle drop(created);
        return nullptr;
    }
    object->SetNode(node, 2);
    // SetUp activates the controllers itself after giving them frequency and cycle type, so
    // ActivateKeyframeControllers is not called as in the other types.
    object->SetUp(node, nodeIni);
    object->RegisterNode(node);
    return object;
}
