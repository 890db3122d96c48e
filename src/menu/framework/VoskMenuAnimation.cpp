// Menu animations, requests and the queue (see VoskMenuAnimation.h).
#include "menu/framework/VoskMenuAnimation.h"

#include "engine/scene/NiAVObject.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControl.h"

#include <cmath>
#include <cstdlib>

// Plays named time ranges of a scene node's animation, either directly through Play and
// AdvancePlayed or from a queue of requests. Update drives the queue once a frame: it advances the
// current request's animation, and StartNext stops that request and starts the next when it has
// finished or gives way. Both ways end in ApplyTime, which during an Update holds the time back
// until the outermost SUpdating ends. Request handlers may clear, queue or start on the manager,
// so the code holds its own references across those calls and checks the state again afterwards.
VoskMenuImplementTypeRecord(CVoskMenuAnimation, CVoskMenuObject);
VoskMenuImplementTypeRecord(CVoskMenuAnimationRef, CVoskMenuObject);
VoskMenuImplementTypeRecord(CVoskMenuAnimationManager, CVoskMenuObject);

// --- Animation.

CVoskMenuAnimation::CVoskMenuAnimation(const VoskString& name, std::int32_t startFrame, std::int32_t endFrame,
                                       float duration)
    : m_sName(name), m_ucForward(startFrame <= endFrame ? 1 : 0), m_iStartFrame(startFrame),
      m_iEndFrame(endFrame), m_fStartTime(static_cast<float>(startFrame / 30.0)),
      m_fEndTime(static_cast<float>(endFrame / 30.0))
{
    // Frames 0 to 30 in 2 s give 30 / (2 * 30) = 0.5, half speed. The speed has no sign, as
    // m_ucForward holds the direction. The difference is taken in double because two distant frame
    // numbers could overflow an int.
    if (duration > 0.0f && startFrame != endFrame) {
        const double frames = std::fabs(static_cast<double>(startFrame) - static_cast<double>(endFrame));
        m_fSpeed = static_cast<float>(frames / (static_cast<double>(duration) * 30.0));
    }
}

CVoskMenuAnimation::~CVoskMenuAnimation() = default;

// Needed before the first Advance: the constructor leaves the current time at 0, whatever the
// start frame is. Play and StartNext both call it.
void CVoskMenuAnimation::Restart()
{
    m_ucFinished = 0;
    m_fCurrentTime = m_fStartTime;
}

float CVoskMenuAnimation::Advance(const CVoskGameFrameContext& context, bool loop, bool doubleSpeed)
{
    float step = context.m_fDelta * m_fSpeed;
    if (doubleSpeed)
        step *= 2.0f;
    float current = m_ucForward ? m_fCurrentTime + step : m_fCurrentTime - step;
    if (std::isnan(current)) {
        // A delta that is not a number: start over rather than hand it on.
        m_ucFinished = 0;
        m_fCurrentTime = m_fStartTime;
        return m_fCurrentTime;
    }
    const bool finished = m_ucForward ? current > m_fEndTime : current < m_fEndTime;
    m_ucFinished = finished ? 1 : 0;
    if (finished && !loop) {
        current = m_fEndTime;
    } else if (finished) {
        // A range of no length would make the remainder below divide by 0, and an infinite time
        // has no remainder.
        if (m_iStartFrame == m_iEndFrame || !std::isfinite(current)) {
            current = m_fStartTime;
        } else {
            // The remainder of the overshoot by the range's length: the same
            // place repeated subtraction reaches, in one step however far the
            // time ran past (a stall, a huge speed).
            const double length = std::fabs(static_cast<double>(m_fEndTime) - m_fStartTime);
            const double over = std::fabs(static_cast<double>(current) - m_fEndTime);
            // For a forward range of 0 to 1 s, a time of 2.25 is 1.25 over, the rest is 0.25 and
            // the animation goes on at 0.25. A time of 3.0 leaves no rest and lands on the end.
            const double rest = std::fmod(over, length);
            if (rest == 0.0)
                current = m_fEndTime;
            else
                current = static_cast<float>(m_ucForward ? m_fStartTime + rest : m_fStartTime - rest);
        }
    }
    m_fCurrentTime = current;
    return current;
}

CVoskMenuAnimation* VoskParseMenuAnimation(const CVoskIniEntry& entry)
{
    const char* value = entry.GetValueChars();
    const int items = VoskListItemCount(value);
    // "10,40,50" gives frames 10 to 40 in 0.5 s, which the constructor turns into speed 2.
    const std::int32_t start = VoskListItemInt(value, 0);
    const std::int32_t end = items > 1 ? VoskListItemInt(value, 1) : start;
    const float duration = items > 2 ? static_cast<float>(VoskListItemInt(value, 2)) * 0.01f : 0.0f;
    return new CVoskMenuAnimation(entry.GetKey(), start, end, duration);
}

// --- Requests.

CVoskMenuAnimationRef::CVoskMenuAnimationRef(bool loop, bool yield, bool hurry)
    : m_ucLoop(loop ? 1 : 0), m_ucYield(yield ? 1 : 0), m_ucHurry(hurry ? 1 : 0)
{
}

CVoskMenuAnimationRef::~CVoskMenuAnimationRef() = default;

CVoskMenuAnimationNameRef::CVoskMenuAnimationNameRef(const VoskString& name, bool loop, bool yield,
                                                     bool hurry)
    : CVoskMenuAnimationRef(loop, yield, hurry), m_sName(name)
{
}

CVoskMenuAnimation* CVoskMenuAnimationNameRef::GetAnimation()
{
    CVoskMenuAnimationManager* manager = GetManager();
    return manager ? manager->FindAnimation(m_sName.GetChars()) : nullptr;
}

CVoskMenuAnimationControlRef::CVoskMenuAnimationControlRef(CVoskMenuControl* control, bool loop, bool yield,
                                                           bool hurry)
    : CVoskMenuAnimationRef(loop, yield, hurry), m_kControl(control)
{
}

CVoskMenuAnimation* CVoskMenuAnimationControlRef::GetAnimation()
{
    auto* control = static_cast<CVoskMenuControl*>(m_kControl.Get());
    CVoskMenuAnimationManager* manager = GetManager();
    if (!control || !manager)
        return nullptr;
    // The state is read at the moment of the lookup, not when the request was queued, so the idle
    // fits whatever the transitions before it have led to.
    VoskString name;
    control->GetCurrentStateName(name);
    return manager->FindAnimation(name.GetChars());
}

// --- Manager.

CVoskMenuAnimationManager::CVoskMenuAnimationManager() = default;

CVoskMenuAnimationManager::~CVoskMenuAnimationManager() { Clear(); }

void CVoskMenuAnimationManager::Clear()
{
    // Emptying m_spCurrent is also how StartNext notices that a start step has cleared the
    // manager.
    m_spPlayed.Release();
    m_aAnimations.RemoveAll(true);
    // A request taken out for its stop step (StartNext) is no longer here: it
    // is dropped once by the step that took it.
    CVoskRCPtr<CVoskMenuAnimationRef> current(std::move(m_spCurrent));
    m_aQueue.RemoveAll(true);
    m_spCurrentAnimation.Release();
}

void CVoskMenuAnimationManager::SetNode(NiAVObject* node) { m_spNode = node; }

bool CVoskMenuAnimationManager::AddAnimation(CVoskMenuAnimation* animation)
{
    // Keeps the animation alive until the return, so its name can still be logged when the list
    // refuses it; after that a refused animation goes unless someone else holds it.
    CVoskRCPtr<CVoskMenuAnimation> hold(animation);
    if (!animation || m_aAnimations.Add(hold))
        return true;
    VoskLevelLog("Menu animation list is full (%u entries): '%s' is left out", m_aAnimations.GetSize(),
                 animation->GetName().GetChars());
    return false;
}

CVoskMenuAnimation* CVoskMenuAnimationManager::FindAnimation(const char* name) const
{
    for (const CVoskRCPtr<CVoskMenuAnimation>& animation : m_aAnimations)
        if (animation.IsValid() && VoskMenuNamesEqual(animation->GetName().GetChars(), name))
            return animation.Get();
    return nullptr;
}

void CVoskMenuAnimationManager::ApplyTime(float time)
{
    // Inside the queue's update only the last time of the frame reaches the
    // node: a request that starts and advances in one frame updates the
    // scene once.
    if (m_uiUpdating) {
        m_fPendingTime = time;
        m_ucTimePending = 1;
        return;
    }
    if (m_spNode)
        m_spNode->Update(time, true);
}

CVoskMenuAnimationManager::SUpdating::~SUpdating()
{
    // The count rather than a flag lets updates nest: an inner one leaves its time pending for the
    // outermost.
    if (--manager.m_uiUpdating != 0 || !manager.m_ucTimePending)
        return;
    manager.m_ucTimePending = 0;
    if (manager.m_spNode)
        manager.m_spNode->Update(manager.m_fPendingTime, true);
}

float CVoskMenuAnimationManager::Play(const char* name, const CVoskGameFrameContext&)
{
    // An unknown name also ends the previous direct play, and the node is set to time 0.
    m_spPlayed = FindAnimation(name);
    float time = 0.0f;
    if (m_spPlayed.IsValid()) {
        m_spPlayed->Restart();
        time = m_spPlayed->GetStartTime();
    }
    ApplyTime(time);
    return time;
}

float CVoskMenuAnimationManager::AdvancePlayed(const CVoskGameFrameContext& context, bool loop)
{
    const float time = m_spPlayed.IsValid() ? m_spPlayed->Advance(context, loop, false) : 0.0f;
    ApplyTime(time);
    return time;
}

VoskString CVoskMenuAnimationManager::GetPlayedName() const
{
    return m_spPlayed.IsValid() ? m_spPlayed->GetName() : VoskString();
}

bool CVoskMenuAnimationManager::Queue(CVoskMenuAnimationRef* reference)
{
    if (!reference)
        return true;
    // Takes a reference before the queue does, so a request refused by a full queue is released on
    // return.
    CVoskRCPtr<CVoskMenuAnimationRef> hold(reference);
    reference->SetManager(this);
    if (m_aQueue.Add(hold)) {
        m_bFullReported = false;
        return true;
    }
    if (!m_bFullReported)
        VoskLevelLog("Menu animation queue is full (%u requests): requests are dropped", m_aQueue.GetSize());
    m_bFullReported = true;
    return false;
}

// Takes the current request out of the fields before its stop step, so a
// handler that clears or queues on this manager meets a consistent state,
// then drops it once.
void CVoskMenuAnimationManager::StopCurrent()
{
    CVoskRCPtr<CVoskMenuAnimationRef> stopping(std::move(m_spCurrent));
    m_spCurrentAnimation.Release();
    if (stopping.IsValid())
        stopping->OnStop();
}

void CVoskMenuAnimationManager::StartNext(const CVoskGameFrameContext&)
{
    // A handler may drop the last outside reference to the manager; this one keeps it alive until
    // the return.
    CVoskRCPtr<CVoskMenuAnimationManager> self(this);
    // Counted even when nothing gets started, so that each pass through here brings Update nearer
    // its limit.
    ++m_uiStartsThisUpdate;
    m_fCurrentTime = 0.0f;
    StopCurrent();
    if (m_aQueue.IsEmpty() || m_spCurrent.IsValid()) // a stop step may have started one
        return;
    m_spCurrent = m_aQueue[0];
    // Taken off the queue before OnStart, so a handler that calls StartNext does not start the
    // same request twice.
    m_aQueue.RemoveAt(0);
    CVoskRCPtr<CVoskMenuAnimationRef> starting(m_spCurrent);
    starting->OnStart();
    if (m_spCurrent != starting)
        return; // the start step cleared or restarted the manager
    // Looked up only now, so that a state change made by OnStart decides which animation a
    // control's request finds.
    m_spCurrentAnimation = starting->GetAnimation();
    if (m_spCurrentAnimation.IsValid()) {
        m_spCurrentAnimation->Restart();
        m_fCurrentTime = m_spCurrentAnimation->GetStartTime();
        ApplyTime(m_fCurrentTime);
    }
}

void CVoskMenuAnimationManager::Update(const CVoskGameFrameContext& context)
{
    // Declared before the SUpdating object and so destroyed after it: the manager still exists
    // when that destructor passes the time to the node.
    CVoskRCPtr<CVoskMenuAnimationManager> self(this);
    SUpdating updating(*this);
    m_fCurrentTime = 0.0f;
    m_uiStartsThisUpdate = 0;
    while (m_uiStartsThisUpdate < kMaxStartsPerUpdate) {
        if (m_spCurrent.IsNull()) {
            if (m_aQueue.IsEmpty())
                return;
            StartNext(context);
            continue;
        }
        if (m_aQueue.IsEmpty()) {
            // The last request: loops stay, others end after their animation.
            CVoskRCPtr<CVoskMenuAnimation> animation(m_spCurrentAnimation);
            const bool loop = m_spCurrent->Loops();
            if (animation.IsValid()) {
                m_fCurrentTime = animation->Advance(context, loop, false);
                ApplyTime(m_fCurrentTime);
                // A loop stays current even in the frame it wraps. A request without an animation
                // skips this and is stopped, loop or not.
                if (!animation->IsFinished() || loop)
                    return;
            }
            StopCurrent();
            return;
        }
        // A yielding request is cut off without another advance, and one without an animation has
        // nothing to wait for.
        if (m_spCurrent->Yields() || m_spCurrentAnimation.IsNull()) {
            StartNext(context);
            continue;
        }
        // The current request is not in the queue, so this takes at least four others waiting.
        const bool doubleSpeed = m_spCurrent->Hurries() && m_aQueue.GetSize() > 3;
        CVoskRCPtr<CVoskMenuAnimation> animation(m_spCurrentAnimation);
        // Never loops here, even for a looping request, as otherwise the waiting ones might never
        // get their turn.
        m_fCurrentTime = animation->Advance(context, false, doubleSpeed);
        ApplyTime(m_fCurrentTime);
        if (!animation->IsFinished())
            return;
        // The next request starts in the same frame and the loop then advances it by the full
        // delta; the overshoot of the finished one is not carried over.
        StartNext(context);
    }
}
