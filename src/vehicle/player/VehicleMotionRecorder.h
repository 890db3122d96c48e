// The time trial's ghost: a recorder samples the pose of the player's car at
// a fixed interval while a lap is driven and plays the best lap back on the
// ghost, a drawn copy of the car without physics. Recordings live in memory
// for the race only.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAppPlayerVehicle;

// One sample: the car's world rotation and position.
struct CVehicleMotionRecordItem {
    NiMatrix3 m_kRotation = NiMatrix3::IDENTITY;
    NiPoint3 m_kPosition = NiPoint3(0, 0, 0);
};

// One recording: samples one interval apart.
class CVehicleMotionBuffer {
public:
    // The most samples a recording holds.
    static constexpr std::uint32_t kMaxSamples = 65535;

    explicit CVehicleMotionBuffer(float interval) : m_fInterval(interval) {}
    // False (nothing kept) once the buffer is full.
    bool Append(const CVehicleMotionRecordItem& item);
    const CVehicleMotionRecordItem& GetItem(std::uint32_t i) const { return m_aItems[i]; }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_aItems.size()); }
    float GetInterval() const { return m_fInterval; }
    void Clear() { m_aItems.clear(); }

private:
    std::vector<CVehicleMotionRecordItem> m_aItems;
    float m_fInterval;
};

// The rotation a fraction f (clamped to 0..1) of the way from a to b, along
// the shorter arc.
NiMatrix3 VehicleMotionInterpolate(const NiMatrix3& a, const NiMatrix3& b, float f);

class CVehicleMotionRecorder : public CVoskGameObject {
public:
    static constexpr float kSampleInterval = 0.2f;

    CVehicleMotionRecorder(const VoskString& name, CVoskGameObjectType* type);
    ~CVehicleMotionRecorder() override;

    // Records while recording, then plays while playing.
    void Update(const CVoskGameFrameContext& context) override;

    // The car recorded and the object whose node shows the ghost (either
    // may go away; the recorder then skips what it would do with it).
    void SetRecorded(CVoskGameObject* car) { m_kRecorded = car; }
    void SetGhost(CVoskGameObject* ghost);
    CVoskGameObject* GetRecorded() const { return m_kRecorded.Get(); }
    CVoskGameObject* GetGhost() const { return m_kGhost.Get(); }

    void StartRecording(float time);
    void ResetRecording();
    // The lap just recorded becomes the ghost's playback (unless it ran
    // over the buffer's limit; the old playback stays then).
    void NewLap();
    void StartPlayback(float time);
    void StopPlayback();
    void SetRecording(bool on) { m_bRecording = on; }
    bool IsRecording() const { return m_bRecording; }
    bool IsPlaying() const { return m_bPlaying; }
    const CVehicleMotionBuffer* GetRecordingBuffer() const { return m_pkRecording.get(); }
    const CVehicleMotionBuffer* GetPlaybackBuffer() const { return m_pkPlayback.get(); }
    bool HasOverflowed() const { return m_bOverflow; }

    // One frame of each at clock time t; the pose the ghost takes.
    void Record(float t);
    void Play(float t);
    const CVehicleMotionRecordItem& GetGhostPose() const { return m_kGhostPose; }

private:
    void Sample(const CVehicleMotionRecordItem& item);
    void ShowGhost(bool shown);
    void PoseGhost(const CVehicleMotionRecordItem& item);

    CVoskGameObjectWeak m_kRecorded;
    CVoskGameObjectWeak m_kGhost;
    bool m_bRecording = false;
    bool m_bPlaying = false;
    std::unique_ptr<CVehicleMotionBuffer> m_pkRecording;
    std::unique_ptr<CVehicleMotionBuffer> m_pkPlayback;
    float m_fPlayStart = 0.0f;
    float m_fLastSample = 0.0f;
    bool m_bFirstSamplePending = true;
    bool m_bRestartPlayback = true;
    bool m_bOverflow = false;
    CVehicleMotionRecordItem m_kGhostPose;
};

class CVehicleMotionRecorderType : public CVoskGameObjectType {
public:
    CVehicleMotionRecorderType();
    ~CVehicleMotionRecorderType() override;
    const char* GetClassName() const override { return "CVehicleMotionRecorderType"; }
    CVoskGameObject* NewObject(const VoskString& name) override;

    // A recorder of the car for the ghost (may be null: no playback is
    // shown), named "<type>_<n>", with an empty recording; the ghost is hidden.
    CVehicleMotionRecorder* CreateRecorder(CVoskGameObject* car, CVoskGameObject* ghost);
};
