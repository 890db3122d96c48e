// Animation controller effect (see EffectAnimationController.h).
#include "effects/EffectAnimationController.h"

#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiPathController.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"

#include <cmath>
#include <cstring>

namespace {

// Drives the time controllers found below a node with a clock of its own. Setup collects the
// controllers and reads the settings, and only then is the effect ready. Changes of the enabled
// flag go through OnEnabledChanged, which moves a state machine between stopped, start delay,
// playing and stop delay. Advance, called from Update or from TestVisibility, steps the clock as
// the state allows and passes the time down the node's subtree. The timer is shared by both
// delays, so each change of state restarts or resets it.
bool SameNoCase(const VoskString& a, const char* b)
{
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b, static_cast<int>(std::strlen(b)), 0) == 0;
}

// A path controller and keyframe controllers on one object fight over its
// transform: the path wins.
void RemoveKeyframesBesidePath(NiObjectNET* object)
{
    // The whole list is searched first, because the path controller may stand behind the keyframe
    // controllers.
    bool hasPath = false;
    for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
        hasPath = hasPath || NiIsKindOf<NiPathController>(c);
    if (!hasPath)
        return;
    for (NiTimeController* c = object->GetControllers(); c;) {
        // Read before the removal, which takes c out of the list.
        NiTimeController* next = c->GetNext();
        if (NiIsKindOf<NiKeyframeController>(c))
            object->RemoveController(c);
        c = next;
    }
}

void AppendControllers(NiObjectNET* object, CVoskArray<NiPointer<NiTimeController>>& out)
{
    // Removal comes first, so a dropped keyframe controller never enters the collected list.
    RemoveKeyframesBesidePath(object);
    for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
        out.Add(NiPointer<NiTimeController>(c));
}

// The node's controllers, its properties', then its children's in order; a
// child node that belongs to another animation owner is left out with its
// subtree. An explicit stack: the depth is the scene file's to choose.
void CollectControllers(NiAVObject* start, CVoskGameLevel* level,
                        CVoskArray<NiPointer<NiTimeController>>& out)
{
    CVoskArray<NiAVObject*, std::int32_t> pending;
    if (start)
        pending.Add(start);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        // The start node is taken without the ownership test below, which applies to children
        // only.
        AppendControllers(object, out);
        NiAVObject::PropertyList& properties = object->GetPropertyList();
        for (NiTListIterator pos = properties.GetHeadPos(); pos;)
            if (NiProperty* property = properties.GetNext(pos))
                AppendControllers(property, out);
        NiNode* node = NiDynamicCast<NiNode>(object);
        if (!node)
            continue;
        // Pushed last to first, so that the stack yields the children in their own order.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;) {
            NiAVObject* child = node->GetAt(i);
            if (!child)
                continue;
            // Only child nodes are asked about an owner, and without a level nothing is left out.
            if (level && NiIsKindOf<NiNode>(child))
                if (CVoskGameObjectType* type = level->FindTypeForNode(child))
                    if (type->OwnsNodeAnimations(child))
                        continue;
            pending.Add(child);
        }
    }
}

} // namespace

CEffectAnimationController::~CEffectAnimationController() = default;

void CEffectAnimationController::Setup(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level)
{
    CollectControllers(node, level, m_aControllers);
    if (m_aControllers.IsEmpty())
        return; // never ready: nothing to play
    ReadAnimationSettings(ini);
    if (IsReady())
        RegisterNode(node);
}

// Sets the starting state, gives every controller the same frequency and cycle type, and works out
// the clock's range. A missing section gives the defaults: game time, no start delay, no time
// limit.
void CEffectAnimationController::ReadAnimationSettings(CVoskIniFile* ini)
{
    const CVoskIniSection* section = ini ? ini->GetSection("Animation") : nullptr;
    m_fStopDelay = CVoskIniSection::QueryFloat(section, "LifeTime", m_fStopDelay);
    // LifeTime serves as the default for StopDelay: LifeTime 3 alone gives 3, and with StopDelay 1
    // beside it the result is 1.
    m_fStopDelay = CVoskIniSection::QueryFloat(section, "StopDelay", m_fStopDelay);
    // Written as a negated test so that a NaN, which fails every comparison, also becomes 0.
    if (!(m_fStopDelay >= 0.0f))
        m_fStopDelay = 0.0f;
    m_fMaxAnimationTime = CVoskIniSection::QueryFloat(section, "MaxAnimationTime", -1.0f);
    m_ucStopDelayProgressive = CVoskIniSection::QueryBool(section, "StopDelayProgressive", true) ? 1 : 0;
    m_fStartDelay = CVoskIniSection::QueryFloat(section, "StartDelay", 0.0f);
    if (!(m_fStartDelay >= 0.0f))
        m_fStartDelay = 0.0f;
    m_ucStartDelayProgressive = CVoskIniSection::QueryBool(section, "StartDelayProgressive", true) ? 1 : 0;

    const bool enabled = CVoskIniSection::QueryBool(section, "Enabled", IsEnabled());
    if (!enabled) {
        m_iState = STATE_STOPPED;
    } else if (m_fStartDelay == 0.0f) {
        m_iState = STATE_PLAYING;
        m_fPlayTime = 0.0f;
    } else {
        m_iState = STATE_START_DELAY;
        m_kTimer.Start(m_fStartDelay);
    }
    // The effect is not ready yet, so OnEnabledChanged returns at once and the state and timer
    // chosen above stand.
    if (IsEnabled() != (m_iState != STATE_STOPPED)) {
        m_ucEnabled = m_iState != STATE_STOPPED ? 1 : 0;
        OnEnabledChanged();
    }

    std::int32_t cycle = CVoskIniSection::QueryInt(section, "CycleType", 0);
    if (cycle < 0 || cycle > 2)
        cycle = 0;
    // The frequency is a divisor for the clock here and in Advance, so zero, negative and tiny
    // values are replaced.
    float frequency = CVoskIniSection::QueryFloat(section, "Frequency", 1.0f);
    if (!(frequency > 0.0001f) || !std::isfinite(frequency))
        frequency = 1.0f; // also what a number that is none becomes
    for (const NiPointer<NiTimeController>& controller : m_aControllers) {
        controller->SetFrequency(frequency);
        controller->SetCycleType(static_cast<NiTimeController::CycleType>(cycle));
        controller->Activate(NiTimeController::NOT_RUN);
    }
    m_ucUpdateAlways = CVoskIniSection::QueryBool(section, "UpdateAlways", true) ? 1 : 0;
    // On game time the clock runs on without a range, and AnimType, Start and Duration are not
    // read.
    if (CVoskIniSection::QueryBool(section, "UseGameTime", true)) {
        m_iAnimType = ANIM_GAME_TIME;
        m_ucReady = 1;
        return;
    }
    const VoskString type = CVoskIniSection::QueryString(section, "AnimType", "NoType");
    if (SameNoCase(type, "Forwards"))
        m_iAnimType = ANIM_FORWARDS;
    else if (SameNoCase(type, "Backwards"))
        m_iAnimType = ANIM_BACKWARDS;
    else if (SameNoCase(type, "Looped"))
        m_iAnimType = ANIM_LOOPED;
    else
        m_iAnimType = ANIM_NONE;
    std::int32_t start = CVoskIniSection::QueryInt(section, "Start", 0);
    if (start < 0)
        start = 0;
    // Counted in frames with both ends included: Start 10 and Duration 21 run from frame 10 to
    // frame 30. The minimum of 2 keeps the span above zero, and the looped case divides by it.
    std::int32_t duration = CVoskIniSection::QueryInt(section, "Duration", 2);
    if (duration < 2)
        duration = 2;
    m_fRangeStart = static_cast<float>(start) / kFramesPerSecond;
    m_fRangeEnd = m_fRangeStart + static_cast<float>(duration - 1) / kFramesPerSecond;
    // The range is in key time, while the clock is multiplied by the frequency before it is
    // compared. At frequency 2 a range start of 1.0 therefore means a clock of 0.5. Backwards
    // begins at the end of the range.
    m_fAnimationTime = (m_iAnimType == ANIM_BACKWARDS ? m_fRangeEnd : m_fRangeStart) / frequency;
    m_ucReady = 1;
}

void CEffectAnimationController::OnEnabledChanged()
{
    if (!IsReady())
        return;
    if (!IsEnabled()) {
        // Already stopping or stopped: nothing to begin. Stop relies on this when it clears the
        // enabled flag.
        if (m_iState != STATE_START_DELAY && m_iState != STATE_PLAYING)
            return;
        float delay = m_fStopDelay;
        // A start that is cut short gets a shortened stop: with a timer fraction of 0.75, a stop
        // delay of 2 becomes 0.5.
        if (delay > 0.0f && m_iState == STATE_START_DELAY)
            delay *= 1.0f - m_kTimer.m_fFraction;
        if (delay > 0.0f) {
            m_iState = STATE_STOP_DELAY;
            m_kTimer.Start(delay);
        } else {
            m_iState = STATE_STOPPED;
            m_kTimer.Reset();
        }
        return;
    }
    if (m_iState != STATE_STOP_DELAY && m_iState != STATE_STOPPED)
        return;
    float delay = m_fStartDelay;
    if (delay > 0.0f && m_iState == STATE_STOP_DELAY)
        delay *= m_kTimer.m_fFraction;
    if (delay > 0.0f) {
        m_iState = STATE_START_DELAY;
        m_kTimer.Start(delay);
    } else {
        // The play time counted against MaxAnimationTime begins anew, but the animation clock is
        // kept, so play resumes where it stood.
        m_iState = STATE_PLAYING;
        m_fPlayTime = 0.0f;
        m_kTimer.Reset();
    }
}

void CEffectAnimationController::Stop()
{
    // The state is set before the flag is cleared. In the other order OnEnabledChanged would find
    // a running state and could begin a stop delay instead of stopping at once.
    m_iState = STATE_STOPPED;
    m_kTimer.Reset();
    if (IsEnabled()) {
        m_ucEnabled = 0;
        OnEnabledChanged();
    }
}

void CEffectAnimationController::UpdateSubtree(float time)
{
    if (NiAVObject* node = GetNode())
        node->UpdateDownward(time, true);
}

// Does not go through Advance, so the pose at time 0 also shows while the effect is stopped.
void CEffectAnimationController::ResetAnimation()
{
    m_fAnimationTime = 0.0f;
    UpdateSubtree(0.0f);
}

void CEffectAnimationController::Advance(const CVoskGameFrameContext& context)
{
    // Update and TestVisibility may both call in one frame; the remembered frame time lets only
    // the first of them move the clock.
    if (m_iState == STATE_STOPPED || !IsReady() || context.m_fTime == m_fLastFrameTime)
        return;
    m_fLastFrameTime = context.m_fTime;

    // The first controller can speak for all, as the settings gave each the same frequency.
    const float f = m_aControllers.IsEmpty() ? 1.0f : m_aControllers[0]->GetFrequency();
    float dt = 0.0f;
    switch (m_iState) {
    case STATE_PLAYING:
        dt = context.m_fDelta;
        break;
    case STATE_START_DELAY:
        // A progressive start runs at one minus the timer's fraction, a progressive stop at the
        // fraction itself. At 0.75 that is a quarter and three quarters of the frame's time.
        // Without the option the clock stands still during the delay.
        dt = m_ucStartDelayProgressive ? (1.0f - m_kTimer.m_fFraction) * context.m_fDelta : 0.0f;
        break;
    case STATE_STOP_DELAY:
        dt = m_ucStopDelayProgressive ? m_kTimer.m_fFraction * context.m_fDelta : 0.0f;
        break;
    default:
        break;
    }
    const bool advance = dt > 0.0f;
    if (advance) {
        switch (m_iAnimType) {
        case ANIM_GAME_TIME:
            m_fAnimationTime += dt;
            break;
        case ANIM_FORWARDS:
            m_fAnimationTime += dt;
            // At frequency 2 with a range end of 1.0, a clock of 0.53 stands for 1.06 and is set
            // back to 0.5. ANIM_NONE then holds it there while the state goes on playing.
            if (f * m_fAnimationTime >= m_fRangeEnd) {
                m_fAnimationTime = m_fRangeEnd / f;
                m_iAnimType = ANIM_NONE;
            }
            break;
        case ANIM_BACKWARDS:
            m_fAnimationTime -= dt;
            if (f * m_fAnimationTime <= m_fRangeStart) {
                m_fAnimationTime = m_fRangeStart / f;
                m_iAnimType = ANIM_NONE;
            }
            break;
        case ANIM_LOOPED: {
            m_fAnimationTime += dt;
            const float span = m_fRangeEnd - m_fRangeStart;
            // For a range of 1 to 3 at frequency 1, a clock of 7.5 is 4.5 beyond the end. That is
            // 2.25 spans, so three are taken off and the clock lands on 1.5. Reaching the end
            // exactly already wraps to the start.
            const float beyond = f * m_fAnimationTime - m_fRangeEnd;
            if (beyond >= 0.0f) {
                // As many whole spans back as bring the time below the end,
                // counted at once: a far overshoot would take a long loop,
                // and one that rounding cannot move would never end.
                const float spans = std::floor(beyond / span) + 1.0f;
                m_fAnimationTime -= spans * span / f;
                // If rounding or a value that is not finite leaves the time outside the range, the
                // loop restarts at its beginning. The negated tests catch NaN too.
                if (!(f * m_fAnimationTime < m_fRangeEnd) || !(f * m_fAnimationTime >= m_fRangeStart))
                    m_fAnimationTime = m_fRangeStart / f;
            }
            break;
        }
        default:
            break;
        }
    }

    if (m_iState == STATE_START_DELAY || m_iState == STATE_STOP_DELAY) {
        // Ticked after the clock has moved, so the frame that ends a delay still moves at the
        // delay's speed.
        if (!m_kTimer.Tick(context.m_fTime)) {
            if (m_iState == STATE_START_DELAY) {
                m_iState = STATE_PLAYING;
                m_fPlayTime = 0.0f;
                m_kTimer.Reset();
            } else {
                Stop();
            }
        }
    }
    // Tested again because Stop may just have run: the subtree then keeps the pose of the frame
    // before.
    if (advance && m_iState != STATE_STOPPED)
        UpdateSubtree(m_fAnimationTime);

    // A start delay that ended above comes through here in the same frame, so its play time begins
    // with this frame's delta.
    if (m_iState == STATE_PLAYING) {
        m_fPlayTime += context.m_fDelta;
        if (m_fMaxAnimationTime > 0.0f && m_fPlayTime > m_fMaxAnimationTime) {
            if (m_fStopDelay > 0.0f) {
                // The enabled flag stays set during this stop delay; Stop clears it when the timer
                // runs out.
                m_iState = STATE_STOP_DELAY;
                m_kTimer.Start(m_fStopDelay);
            } else {
                Stop();
            }
        }
    }
}

void CEffectAnimationController::Update(const CVoskGameFrameContext& context)
{
    // Without UpdateAlways the clock moves only when TestVisibility is called.
    if (m_ucUpdateAlways)
        Advance(context);
    CEffect::Update(context);
}

// Used as a hook to advance the animation; the answer is always true, so it never hides the node.
bool CEffectAnimationController::TestVisibility(NiAVObject*, NiCamera*)
{
    Advance(GetLevelFrame());
    return true;
}

void CEffectAnimationController::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    const VoskString translated = TranslateEvent(event);
    // An effect in its stop delay counts as off, so a toggling event can turn it on again before
    // it has stopped.
    const bool on = (m_iState == STATE_START_DELAY || m_iState == STATE_PLAYING) && IsEnabled();
    if (VoskEventTogglesState(on, translated)) {
        // The flag is written and reported only if it differs from the wanted value. It can
        // already match, as in a stop delay begun by the time limit.
        if (IsEnabled() != !on) {
            m_ucEnabled = on ? 0 : 1;
            OnEnabledChanged();
        }
    } else if (SameNoCase(translated, "RESET")) {
        ResetAnimation();
    }
    CVoskGameObject::HandleEvent(sender, translated);
}

bool CEffectAnimationController::NeedsUpdate() const
{
    if (CEffect::NeedsUpdate())
        return true;
    return IsReady() && m_ucUpdateAlways;
}

// --- Type.

CEffectAnimationControllerType::CEffectAnimationControllerType()
    : CEffectType("EffectAnimationController", "EffectAnimationController_%d", true)
{
}

CVoskGameObject* CEffectAnimationControllerType::NewObject(const VoskString& name)
{
    return new CEffectAnimationController(name, this);
}

bool CEffectAnimationControllerType::CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini,
                                                    CVoskGameLevel* level, CApplication*)
{
    static_cast<CEffectAnimationController*>(effect)->Setup(node, ini, level);
    return true;
}
