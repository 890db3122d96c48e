// Sound groups (named mixing buses with volume and pitch factors) and sound
// types (a sound file with its volume, playback kind, 3D range, priority and
// groups), both read from ini files and owned by the sound engine.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CSndEngine;
class CVoskIniSection;

// Pitch values of sources and groups stay inside this range (the vehicle
// sounds clamp theirs with it too).
struct SSndPitchRange {
    float fMin = 0.1f;
    float fMax = 4.0f;
    float Clamp(float pitch) const { return pitch < fMin ? fMin : (pitch > fMax ? fMax : pitch); }
};
const SSndPitchRange& SndGetPitchRange();

enum : std::int32_t {
    SND_PLAYBACK_NORMAL = 0,
    SND_PLAYBACK_STREAMED = 1,
    SND_PLAYBACK_FILTERED = 2,
};

class CSndGroup : public CVoskRC {
public:
    explicit CSndGroup(const VoskString& name) : m_name(name) {}

    VoskString m_name;
    float m_fPitch = 1.0f;
    float m_fVolume = 1.0f;
    std::int32_t m_iPriorityBonus = 0; // added to the priority of every type that joins
};

class CSndType : public CVoskRC {
public:
    explicit CSndType(CSndEngine* engine) : m_pEngine(engine) {}
    ~CSndType() override;

    // Reads the type's keys from its section (null reads as all defaults) and
    // joins the groups it names.
    virtual bool Load(const CVoskIniSection* section, const char* folder, std::int32_t mode);

    // Products of the factors of the type's groups (a group listed twice counts twice).
    float GetGroupVolume() const;
    float GetGroupPitch() const;

    const VoskString& GetName() const { return m_name; }
    std::uint32_t GetNameCrc() const { return m_uiNameCrc; }
    const VoskString& GetFileName() const { return m_fileName; }
    std::int32_t GetPlaybackType() const { return m_iPlaybackType; }
    CSndEngine* GetEngine() const { return m_pEngine; }
    // The engine went away before the type (sources may outlive it).
    void DetachEngine() { m_pEngine = nullptr; }

    std::uint8_t m_ucPreload = 0;
    std::uint8_t m_ucUnload = 0;
    VoskString m_groupList; // the raw "SndGroups" text
    float m_fVolume = 1.0f;
    std::uint8_t m_ucReverb = 0; // kept; no effect on this platform
    VoskString m_fileName;       // after loading, the full prefixed path of the sound file
    VoskString m_name;           // upper case
    std::uint32_t m_uiNameCrc = 0;
    std::int32_t m_iPriority = 0;
    std::int32_t m_iPlaybackType = SND_PLAYBACK_NORMAL;
    float m_fMinRange = 0.0f;
    float m_fMaxRange = 0.0f;
    float m_fMinRange2 = 0.0f;
    float m_fMaxRange2 = 0.0f;
    CVoskArray<CVoskRCPtr<CSndGroup>> m_groups;
    std::int32_t m_iVoicesPerSource = 1;

protected:
    CSndEngine* m_pEngine; // cleared by the engine's destruction
};
