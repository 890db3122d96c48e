// The level a race runs in: the game level with physics, a traffic generator
// updated after each frame's objects, the track's time of day and a texture
// cache; the time-of-day record (night or day, and the "NightTime"/"DayTime"
// variables of the scene's node texts), the fog record applied to the scene
// root, and the entity bases of the race's own object kinds.
#pragma once

#include "engine/core/NiColor.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectEntity.h"

#include <cstdint>

class CVoskIniFile;
class CVoskIniSection;
class CVoskIniVariableDefinition;
class CVoskNiTextureCache;
class NiAVObject;
class NiNode;

// What the race level needs of its traffic: an update after the level's own
// frame. The AI library's generator derives from it; the level owns it.
class CVoskTrafficGeneratorBase {
public:
    virtual ~CVoskTrafficGeneratorBase() = default;
    // Once, before the race's objects are made: the track's traffic settings.
    virtual void Initialize(CVoskIniFile* trackIni, const CVoskGameFrameContext& context)
    {
        (void)trackIni;
        (void)context;
    }
    virtual void Update(const CVoskGameFrameContext& context) = 0;
};

class CTimeOfDaySettings : public CVoskRC {
public:
    // "NightTime" (added when missing, default the current value) and
    // "NightTimeForVehicleLighting" (default the night time just read).
    void Read(CVoskIniSection* section);
    // "NightTime" as "1"/"0" and "DayTime" as its negation.
    void AddSceneVariables(CVoskIniVariableDefinition* variables) const;
    // Expands the variables in the node texts of the root (and, when
    // recursive, every node below); returns the number of nodes changed.
    std::int32_t ApplyToScene(NiNode* root, bool recursive) const;

    bool IsNightTime() const { return m_ucNightTime != 0; }
    bool IsNightTimeForVehicleLighting() const { return m_ucNightTimeForVehicleLighting != 0; }

    std::uint8_t m_ucNightTime = 0;
    std::uint8_t m_ucNightTimeForVehicleLighting = 0;
};

struct FogSettings {
    std::uint8_t m_ucEnabled = 0;
    NiColor m_kColor = NiColor(1.0f, 1.0f, 1.0f);
    float m_fIntensity = 1.0f;

    // Fog is on only when the main settings file's [General]
    // "GlobalFogEnabledFlag" is on too.
    void Read(const CVoskIniSection* section);
    // Attaches a fog property to the node and updates its property state.
    void ApplyToNode(NiAVObject* node) const;
};

class CRaceGameLevel : public CVoskGameLevel {
public:
    // The level owns the traffic generator (may be null); the word is unused.
    CRaceGameLevel(CVoskTrafficGeneratorBase* traffic, std::uint32_t word);
    ~CRaceGameLevel() override;

    const CRaceGameLevel* AsRaceLevel() const override { return this; }
    CRaceGameLevel* AsRaceLevel() override { return this; }
    void Update(const CVoskGameFrameContext& context) override;
    void UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass) override;
    virtual void* QueryExtension() { return nullptr; }

    CVoskTrafficGeneratorBase* GetTrafficGenerator() const { return m_pkTraffic; }
    CTimeOfDaySettings* GetTimeOfDay() const { return m_spTimeOfDay.Get(); }
    CVoskNiTextureCache* GetTextureCache() const { return m_spTextureCache.Get(); }
    // The time of day the race loader chose, 0 to 3 (its sections carry no
    // suffix for 0 and "2" to "4" for 1 to 3).
    std::int32_t GetTimeOfDayIndex() const { return m_iTimeOfDayIndex; }
    void SetTimeOfDayIndex(std::int32_t index) { m_iTimeOfDayIndex = index >= 0 && index <= 3 ? index : 0; }
    // The race's phase as the drivers see it: 0 before play, 1 racing, 2 over.
    std::int32_t GetRaceRunning() const { return m_iRaceRunning; }
    void SetRaceRunning(std::int32_t value) { m_iRaceRunning = value; }

    // The racers' drivers in entry order, the human players' among them, and
    // the cops' apart (a cop is no racer). The drivers enter and leave
    // themselves; a dead driver's entry reads null.
    void AddDriver(CVoskGameObject* driver, bool human, bool cop = false);
    void RemoveDriver(CVoskGameObject* driver);
    // The replacement takes the old driver's entries in the racers' and the
    // human players' lists, in place (its own entries elsewhere go); false
    // when the old driver is not a listed racer.
    bool ReplaceDriver(CVoskGameObject* old, CVoskGameObject* replacement);
    std::uint32_t GetDriverCount() const { return m_aDrivers.GetSize(); }
    CVoskGameObject* GetDriver(std::uint32_t i) const { return m_aDrivers[i].Get(); }
    std::uint32_t GetHumanDriverCount() const { return m_aHumanDrivers.GetSize(); }
    CVoskGameObject* GetHumanDriver(std::uint32_t i) const { return m_aHumanDrivers[i].Get(); }
    std::uint32_t GetCopDriverCount() const { return m_aCopDrivers.GetSize(); }
    CVoskGameObject* GetCopDriver(std::uint32_t i) const { return m_aCopDrivers[i].Get(); }
    // Changes with every change of the lists (a driver that dies reads null
    // in its entry without one) and is never the same in two levels, so
    // readers can keep what they gathered from them.
    std::uint32_t GetDriverListRevision() const { return m_uiDriverListRevision; }

    // The race chunk the race starts at; a plain race level starts at 0, the
    // race's own level finds it from its start line.
    virtual std::int32_t GetStartChunkIndex() { return 0; }

private:
    CVoskTrafficGeneratorBase* m_pkTraffic;
    CVoskRCPtr<CTimeOfDaySettings> m_spTimeOfDay;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
    CVoskArray<CVoskGameObjectWeak> m_aDrivers;
    CVoskArray<CVoskGameObjectWeak> m_aHumanDrivers;
    CVoskArray<CVoskGameObjectWeak> m_aCopDrivers;
    std::int32_t m_iTimeOfDayIndex = 0;
    std::int32_t m_iRaceRunning = 0;
    std::uint32_t m_uiDriverListRevision = 0;
};

// The bases of every entity kind of a race level (vehicles, bonus spawn
// points, dedicated objects).
class CRaceGameObjectEntityType : public CVoskGameObjectEntityType {
public:
    explicit CRaceGameObjectEntityType(const VoskString& name) : CVoskGameObjectEntityType(name) {}
    ~CRaceGameObjectEntityType() override = default;
    const char* GetClassName() const override { return "CRaceGameObjectEntityType"; }
};

class CRaceGameObjectEntity : public CVoskGameObjectEntity {
public:
    CRaceGameObjectEntity(const VoskString& name, CVoskGameObjectType* type)
        : CVoskGameObjectEntity(name, type)
    {
    }
    ~CRaceGameObjectEntity() override;

    std::uint32_t m_uiRaceWord = 0;
};
