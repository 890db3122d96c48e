// Bonus spawn points ("SpawnPoint"): a marker node shows a hovering repair,
// money or nitro pick-up of the kinds the race allows. Every car within reach
// collects it in the same frame (a sound, a particle trail that follows the
// car, the bonus, a fade-out); repair and nitro come back after their respawn
// time, money never. "bonus.ini" tunes them per play mode.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/RaceGameLevel.h"
#include "trackside/FadeTimer.h"

#include <cstdint>

class CAppGOESpawnPointType;
class CRaceGameLevel;
class CSndSource;
class CVehicle;
class CVoskNiGeometryCache;
class NiNode;

class CAppGOESpawnPoint : public CRaceGameObjectEntity {
public:
    enum EState : std::int32_t {
        STATE_CREATED = 0,
        STATE_WAITING_TO_SPAWN = 1,
        STATE_ACTIVE = 2,
        STATE_FADING_IN = 3,
        STATE_FADING_OUT = 4,
        STATE_WAITING_TO_RESPAWN = 5,
    };

    CAppGOESpawnPoint(const VoskString& name, CVoskGameObjectType* type);
    ~CAppGOESpawnPoint() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;

    std::int32_t GetState() const { return m_iState; }
    std::int32_t GetKindBit() const { return m_iKindBit; }
    bool IsMoneyKind() const { return (m_iKindBit & 0x1C) != 0; }
    bool IsRepairKind() const { return (m_iKindBit & 0x03) != 0; }
    bool IsNitroKind() const { return (m_iKindBit & 0x60) != 0; }
    NiNode* GetModel() const { return m_spModel; }
    float GetBonusValue() const { return m_fBonusValue; }
    float GetCarThreshold() const { return m_fCarThreshold; }
    float GetAIThreshold() const { return m_fAIThreshold; }
    CVoskGameObject* GetParticles() const { return m_kParticles.Get(); }
    CVehicle* GetCollectingVehicle() const;
    // Pick-ups for which the sound was to be played.
    std::uint32_t GetPickupSoundCount() const { return m_uiPickupSounds; }

private:
    friend class CAppGOESpawnPointType;

    void Spawn(float time);
    void StepFadeIn(float time);
    void StepFadeOut(float time);
    void StepRespawn(float time);
    void CheckPickUps(const CVoskGameFrameContext& context);
    void GiveBonus(CVehicle* vehicle, bool playSound, const CVoskGameFrameContext& context);

    float m_fFrameTime = 0.0f;
    std::uint8_t m_ucHoverPending = 1;
    float m_fRespawnTime = 4.0f;
    VoskString m_sKindWord;
    float m_fCarThreshold = 0.0f;
    float m_fAIThreshold = 0.0f;
    std::int32_t m_iKindBit = -1;
    std::int32_t m_iState = STATE_CREATED;
    CVoskRCPtr<CSndSource> m_spSound;
    NiPointer<NiNode> m_spModel;
    float m_fBonusScale = 0.5f;
    SFadeTimer m_kFadeIn;
    SFadeTimer m_kFadeOut;
    SFadeTimer m_kRespawn;
    float m_fHoverSpeedX = 0.0f;
    float m_fHoverSpeedY = 0.0f;
    float m_fHoverRadius = 0.0f;
    float m_fFadeInTime = 2.0f;
    float m_fFadeOutTime = 0.5f;
    float m_fMaxDistMeters = 300.0f;
    float m_fBonusValue = 0.0f;
    CVoskGameObjectWeak m_kParticles;
    CVoskGameObjectWeak m_kCollectingVehicle;
    std::uint32_t m_uiPickupSounds = 0;
    // The type that made the object (valid while GetType() still returns it).
    CAppGOESpawnPointType* m_pkSpawnType = nullptr;
};

class CAppGOESpawnPointType : public CRaceGameObjectEntityType {
public:
    enum : std::uint32_t {
        KIND_REPAIR_SMALL = 0x01,
        KIND_REPAIR_BIG = 0x02,
        KIND_MONEY_SMALL = 0x04,
        KIND_MONEY_NORMAL = 0x08,
        KIND_MONEY_BIG = 0x10,
        KIND_NITRO_SMALL = 0x20,
        KIND_NITRO_BIG = 0x40,
    };
    static constexpr std::uint32_t kKindCount = 7;

    explicit CAppGOESpawnPointType(std::uint32_t kindMask);
    ~CAppGOESpawnPointType() override;

    // The kinds a race allows: only "NitroBig" in play mode 3, both repair and
    // both nitro kinds with the second option switch on, else both nitro kinds.
    static std::uint32_t KindMaskFor(std::int32_t playMode, std::uint32_t secondOptionSwitch);
    // The kind's index (0..6) of a kind word (case ignored), or -1.
    static std::int32_t FindKind(const VoskString& word);

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    void Finalize(const CVoskGameFrameContext& context) override;
    const char* GetClassName() const override { return "CAppGOESpawnPointType"; }

    void SetGeometryCache(CVoskNiGeometryCache* cache);
    // The cache, made on first need.
    CVoskNiGeometryCache* GetGeometryCache();
    std::uint32_t GetKindMask() const { return m_uiKindMask; }
    // The play mode whose "BonusProperties" section is read (the run
    // settings' when there is an application).
    void SetPlayMode(std::int32_t mode) { m_iPlayMode = mode; }

    // A driver's car as the pick-up checks see it.
    struct SPickupCar {
        NiPointer<NiAVObject> m_spNode;
        CVoskGameObjectWeak m_kVehicle;
        std::uint8_t m_ucHumanPlayer = 0;
        std::uint8_t m_ucHumanDriver = 0;
    };
    // The cars of the level's drivers (of its human drivers when asked), in
    // list order: resolved once per frame for every spawn point, the nodes
    // read live.
    // Empty outside a race level.
    const CVoskArray<SPickupCar>& GetPickupCars(CVoskGameLevel* level, bool humanDrivers);

private:
    void LoadSounds();
    void CollectCars(CRaceGameLevel* level, bool humanDrivers, CVoskArray<SPickupCar>& out);

    CVoskRCPtr<CVoskNiGeometryCache> m_spCache;
    CVoskRCPtr<CSndSource> m_aspSounds[kKindCount];
    std::uint8_t m_ucSoundsLoaded = 0;
    std::uint32_t m_uiKindMask;
    std::int32_t m_iPlayMode = 0;
    // The cars of the current frame: all drivers' and human drivers'.
    CVoskArray<SPickupCar> m_aCars[2];
    const CVoskGameLevel* m_apCarsLevel[2] = {nullptr, nullptr};
    // The same level as a race level, or null.
    const CRaceGameLevel* m_apCarsRace[2] = {nullptr, nullptr};
    std::int32_t m_aiCarsFrame[2] = {-1, -1};
    std::uint32_t m_auiCarsDrivers[2] = {0, 0};
};
