// The time trial's ghost recorder (see VehicleMotionRecorder.h).
#include "vehicle/player/VehicleMotionRecorder.h"

#include "engine/core/NiQuaternion.h"
#include "engine/scene/NiAVObject.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskLevelLog.h"

#include <algorithm>

bool CVehicleMotionBuffer::Append(const CVehicleMotionRecordItem& item)
{
    // A full buffer stays as it is; the caller learns from the result that this sample was
    // dropped.
    if (m_aItems.size() >= kMaxSamples)
        return false;
    m_aItems.push_back(item);
    return true;
}

NiMatrix3 VehicleMotionInterpolate(const NiMatrix3& a, const NiMatrix3& b, float f)
{
    // The relative turn from a to b, a share of it along the shorter arc.
    const NiMatrix3 relative = b * a.Transposed();
    NiQuaternion d;
    d.SetFromRotation(relative);
    // A quaternion and its negative are the same rotation; the one with a positive dot product
    // against the identity is the shorter way round.
    if (NiQuaternion::Dot(d, NiQuaternion::IDENTITY) < 0.0f)
        d = NiQuaternion(-d.w, -d.x, -d.y, -d.z);
    const NiQuaternion q = NiQuaternion::FastSlerp(std::clamp(f, 0.0f, 1.0f), NiQuaternion::IDENTITY, d);
    NiMatrix3 turn;
    q.ToRotation(turn);
    // The turn goes on the left because relative was built as b times a transposed: at f = 1 this
    // gives b, at f = 0 it gives a.
    return turn * a;
}

CVehicleMotionRecorder::CVehicleMotionRecorder(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type), m_pkRecording(std::make_unique<CVehicleMotionBuffer>(kSampleInterval))
{
}

CVehicleMotionRecorder::~CVehicleMotionRecorder() = default;

// The new ghost stays hidden until Play starts a lap on it; null is accepted and leaves nothing to
// draw.
void CVehicleMotionRecorder::SetGhost(CVoskGameObject* ghost)
{
    m_kGhost = ghost;
    ShowGhost(false);
}

void CVehicleMotionRecorder::ShowGhost(bool shown)
{
    CVoskGameObject* ghost = m_kGhost.Get();
    NiAVObject* node = ghost ? ghost->GetNode() : nullptr;
    if (!node)
        return;
    node->SetAppCulled(!shown);
    node->Update(0.0f, true);
}

void CVehicleMotionRecorder::PoseGhost(const CVehicleMotionRecordItem& item)
{
    // The pose is kept before the node is looked up, so GetGhostPose stays current even without a
    // ghost.
    m_kGhostPose = item;
    CVoskGameObject* ghost = m_kGhost.Get();
    NiAVObject* node = ghost ? ghost->GetNode() : nullptr;
    if (!node)
        return;
    // The samples are world poses but are set as the node's local transform, so they match only
    // while the ghost's parent adds no transform of its own.
    node->SetRotate(item.m_kRotation);
    node->SetTranslate(item.m_kPosition);
    node->Update(0.0f, true);
}

void CVehicleMotionRecorder::StartRecording(float time)
{
    (void)time;
    ResetRecording();
    m_bRecording = true;
}

// Starts an empty buffer and leaves m_bRecording alone. The restart flag also sends a playing
// ghost back to its first sample, so ghost and car begin the new lap together.
void CVehicleMotionRecorder::ResetRecording()
{
    m_pkRecording = std::make_unique<CVehicleMotionBuffer>(kSampleInterval);
    m_bFirstSamplePending = true;
    m_bRestartPlayback = true;
    m_bOverflow = false;
}

void CVehicleMotionRecorder::NewLap()
{
    // A lap that ran over the limit is incomplete and never becomes the ghost.
    if (m_bOverflow) {
        VoskLevelLog("ghost: the lap ran over %u samples and is not kept", CVehicleMotionBuffer::kMaxSamples);
        ResetRecording();
        return;
    }
    // The buffer changes owner without copying, which leaves m_pkRecording null until
    // ResetRecording makes the next one; the two lines belong together.
    m_pkPlayback = std::move(m_pkRecording);
    ResetRecording();
}

void CVehicleMotionRecorder::StartPlayback(float time)
{
    // Before a first lap has been handed over there is nothing to play, and the recorder stays in
    // its stopped state.
    if (!m_pkPlayback)
        return;
    m_bPlaying = true;
    m_bRestartPlayback = true;
    m_fPlayStart = time;
}

void CVehicleMotionRecorder::StopPlayback()
{
    m_bPlaying = false;
    ShowGhost(false);
}

void CVehicleMotionRecorder::Update(const CVoskGameFrameContext& context)
{
    if (m_bRecording)
        Record(context.m_fTime);
    if (m_bPlaying)
        Play(context.m_fTime);
}

void CVehicleMotionRecorder::Sample(const CVehicleMotionRecordItem& item)
{
    if (m_bOverflow)
        return;
    // The first refused sample marks the whole lap as overflowed, which NewLap checks, and ends
    // the loop in Record through m_bRecording.
    if (!m_pkRecording->Append(item)) {
        m_bOverflow = true;
        m_bRecording = false;
        VoskLevelLog("ghost: the recording is full (%u samples); it stops",
                     CVehicleMotionBuffer::kMaxSamples);
    }
}

void CVehicleMotionRecorder::Record(float t)
{
    CVoskGameObject* car = m_kRecorded.Get();
    NiAVObject* node = car ? car->GetNode() : nullptr;
    if (!node)
        return;
    CVehicleMotionRecordItem now;
    now.m_kRotation = node->GetWorldRotate();
    now.m_kPosition = node->GetWorldTranslate();
    // The first sample of a lap is the car's pose as it is and sets the time base for the later
    // ones.
    if (m_bFirstSamplePending) {
        Sample(now);
        m_bFirstSamplePending = false;
        m_fLastSample = t;
        return;
    }
    const float interval = m_pkRecording->GetInterval();
    // Fills in samples at exact intervals however long the frames are. With interval 0.2, last
    // sample at 1.0 and t = 1.65, it adds samples for 1.2 and 1.4, then stops because 0.25 - 0.2
    // is not above 0.2.
    while (m_bRecording && t - m_fLastSample - interval > interval) {
        const std::uint32_t count = m_pkRecording->GetCount();
        if (count == 0)
            break;
        const CVehicleMotionRecordItem last = m_pkRecording->GetItem(count - 1);
        // The share of the way from the last sample to the present pose that one interval covers:
        // 0.2 / 0.65, about 0.31, for the first sample of that example.
        const float f = interval / (t - m_fLastSample);
        CVehicleMotionRecordItem item;
        item.m_kPosition = last.m_kPosition + (now.m_kPosition - last.m_kPosition) * f;
        item.m_kRotation = VehicleMotionInterpolate(last.m_kRotation, now.m_kRotation, f);
        Sample(item);
        // Moves on by one interval and not to t, because Play finds samples by index and relies on
        // even spacing.
        m_fLastSample += interval;
    }
}

void CVehicleMotionRecorder::Play(float t)
{
    if (!m_pkPlayback || m_pkPlayback->GetCount() == 0)
        return;
    // The clock starts at the first frame played, not at StartPlayback, so the ghost begins
    // exactly on sample 0.
    if (m_bRestartPlayback) {
        ShowGhost(true);
        m_fPlayStart = t;
        m_bRestartPlayback = false;
        PoseGhost(m_pkPlayback->GetItem(0));
        return;
    }
    const float interval = m_pkPlayback->GetInterval();
    const float elapsed = t - m_fPlayStart;
    const float steps = elapsed / interval;
    const std::uint32_t count = m_pkPlayback->GetCount();
    // The negated test also catches a NaN. The upper bound keeps i + 1 below count, and a
    // recording of one sample ends here at once.
    if (!(steps >= 0.0f) || steps >= static_cast<float>(count - 1)) {
        // Run out: the lap ends on its last sample and starts again next frame.
        if (steps >= 0.0f)
            PoseGhost(m_pkPlayback->GetItem(count - 1));
        m_bRestartPlayback = true;
        return;
    }
    // With interval 0.2 and 0.5 elapsed, steps is 2.5, so i is 2 and f is 0.5: halfway between
    // samples 2 and 3.
    const std::uint32_t i = static_cast<std::uint32_t>(steps);
    const float f = (elapsed - interval * static_cast<float>(i)) / interval;
    const CVehicleMotionRecordItem& a = m_pkPlayback->GetItem(i);
    const CVehicleMotionRecordItem& b = m_pkPlayback->GetItem(i + 1);
    CVehicleMotionRecordItem pose;
    pose.m_kPosition = a.m_kPosition + (b.m_kPosition - a.m_kPosition) * f;
    pose.m_kRotation = VehicleMotionInterpolate(a.m_kRotation, b.m_kRotation, f);
    PoseGhost(pose);
}

CVehicleMotionRecorderType::CVehicleMotionRecorderType() : CVoskGameObjectType(VoskString("VehicleRecorder"))
{
}

CVehicleMotionRecorderType::~CVehicleMotionRecorderType() = default;

CVoskGameObject* CVehicleMotionRecorderType::NewObject(const VoskString& name)
{
    return new CVehicleMotionRecorder(name, this);
}

CVehicleMotionRecorder* CVehicleMotionRecorderType::CreateRecorder(CVoskGameObject* car,
                                                                   CVoskGameObject* ghost)
{
    auto* recorder = new CVehicleMotionRecorder(
        VoskString::Format("%s_%u", GetName().GetChars(), GetInstanceCount()), this);
    recorder->SetRecorded(car);
    recorder->SetGhost(ghost);
    return recorder;
}
