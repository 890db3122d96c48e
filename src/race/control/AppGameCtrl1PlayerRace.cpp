// The race controller of every race (see AppGameCtrl1PlayerRace.h).
#include "race/control/AppGameCtrl1PlayerRace.h"

#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "app/sound/AppSoundManager.h"
#include "engine/core/NiExtraData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameObjectPhysics.h"
#include "physics/PhysicalWorldManager.h"
#include "race/control/AppLevel.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/player/AppGhostVehicle.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/VehicleMotionRecorder.h"

#include <algorithm>
#include <cmath>

namespace {

// Drops the ini texts of the scene's objects (read when they were made) and
// lowers every texture filter above bilinear, once the race is set up.
void RaceSceneCleanUp(NiAVObject* object)
{
    // Child slots of a node can be empty, and the recursion passes them on unchecked, so null is
    // an ordinary input here, as is a level without a scene root.
    if (!object)
        return;
    for (NiExtraData* data = object->GetExtraData(); data;) {
        // The successor is read before the removal, because removing the entry unlinks it and may
        // free it.
        NiExtraData* next = data->GetNext();
        if (dynamic_cast<NiStringExtraData*>(data))
            object->RemoveExtraData(data);
        data = next;
    }
    // The walk covers the whole tree, but only objects that carry a texturing property of their
    // own are changed. Empty map slots are skipped, and filters at or below bilinear keep their
    // mode.
    if (auto* texturing = static_cast<NiTexturingProperty*>(object->GetProperty(NiProperty::TEXTURING)))
        for (unsigned int i = 0; i < texturing->GetMaps().GetSize(); ++i)
            if (NiTexturingProperty::Map* map = texturing->GetMap(i))
                if (map->GetFilterMode() > NiTexturingProperty::FILTER_BILERP)
                    map->SetFilterMode(NiTexturingProperty::FILTER_BILERP);
    if (auto* node = dynamic_cast<NiNode*>(object))
        for (unsigned int i = 0; i < node->GetChildCount(); ++i)
            RaceSceneCleanUp(node->GetAt(i));
}

} // namespace

VoskString CAppGameCtrl1PlayerRace::TimeOfDaySection(const char* name, std::int32_t timeOfDay)
{
    // The number in the name is one more than the index: "Camera" with 2 gives "Camera3", while 0,
    // 4 or -1 give plain "Camera".
    if (timeOfDay >= 1 && timeOfDay <= 3)
        return VoskString::Format("%s%d", name, timeOfDay + 1);
    return VoskString(name);
}

const char* CAppGameCtrl1PlayerRace::PlayModeName(std::int32_t playMode)
{
    static const char* const kNames[4] = {"Race", "TimeTrial", "Duel", "VersusCop"};
    // The range is tested before the table is indexed, so -1 or 4 gives an empty name instead of a
    // read outside the table. The order of the names must follow the play mode numbers.
    return playMode >= 0 && playMode < 4 ? kNames[playMode] : "";
}

// Static, with the run passed in, because the constructor calls it to build the base class, when
// m_spRun does not exist yet. It starts from a copy of the fallback, so a field not set below
// keeps the fallback's value.
CRaceTrackController::SSettings CAppGameCtrl1PlayerRace::TrackSettingsOf(const CGameRunSettings& run,
                                                                         const SSettings& fallback,
                                                                         bool trackOfRun)
{
    SSettings settings = fallback;
    const VoskString scene = trackOfRun ? run.GetTrackNifName() : VoskString();
    const VoskString ini = trackOfRun ? run.GetTrackIniPath() : VoskString();
    // Scene and ini are taken as a pair. If the run gives only one of them, both stay those of the
    // fallback, so the scene of one track is not joined to the ini of another.
    if (!scene.IsEmpty() && !ini.IsEmpty()) {
        AppGetDataPath(settings.m_kSceneFile, scene, "Tracks");
        settings.m_kTrackIniFile = ini;
    }
    // From here on the fields are set whichever track was chosen, so a car model or test driver
    // asked for in the fallback is dropped.
    settings.m_kCarModelFile = VoskString();
    settings.m_bTestDriver = false;
    settings.m_iTimeOfDay = static_cast<std::int32_t>(run.m_uiTimeOfDay);
    settings.m_kPlayMode = VoskString(PlayModeName(run.GetPlayMode()));
    settings.m_pfnPlayerTypes = &RegisterRaceCarTypes;
    return settings;
}

// The base class is built first and therefore works from the run pointer itself. A null run hands
// the given track settings on unchanged.
CAppGameCtrl1PlayerRace::CAppGameCtrl1PlayerRace(CGameRunSettings* run, const SSettings& track,
                                                 CApplication* application, bool trackOfRun)
    : CRaceTrackController(run ? TrackSettingsOf(*run, track, trackOfRun) : track, application), m_spRun(run)
{
    // A null run is replaced by default settings, so the other methods can read m_spRun without
    // testing it.
    if (!m_spRun.IsValid())
        m_spRun = new CGameRunSettings;
}

CAppGameCtrl1PlayerRace::~CAppGameCtrl1PlayerRace() = default;

void CAppGameCtrl1PlayerRace::CreateLevel(CVoskRCPtr<CVoskGameLevel>& level)
{
    // With traffic switched off the level gets a null generator, which InitializeTraffic takes as
    // the sign that there is nothing to set up.
    CVoskTrafficGeneratorBase* traffic = m_spRun->m_ucTraffic ? new CAITrafficGenerator : nullptr;
    level = new CAppLevel(traffic, 0);
    // Alpha-sorted geometry of a race is sorted with a finer depth step.
    NiClusterAccumulator::SetDepthDivisor(6.0f);
    // The collision bits start over with each new level. RegisterObjectTypes draws the traffic
    // cars' bit afterwards, so a reset after that point could hand the same bit out twice.
    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
}

void CAppGameCtrl1PlayerRace::RegisterObjectTypes()
{
    // The track's types with its grid, cop places and lines (for the run's
    // play mode), then the race cars on the race's physics geometry cache and
    // the ghost's recorder.
    CRaceTrackController::RegisterObjectTypes();
    // The base class may already have registered some of these types, so each one is added only if
    // the level has none of that name.
    CVoskGameLevel* level = GetLevel();
    if (!level->FindType(VoskString("PlayerVehicle")))
        level->RegisterGameObjectType(new CAppPlayerVehicleType);
    // The type is looked up again because it may be one that was registered earlier, not the one
    // made above. The cache is set in both cases.
    if (auto* cars = dynamic_cast<CVehicleType*>(level->FindType(VoskString("PlayerVehicle"))))
        cars->SetGeometryCache(GetPhysicsGeometryCache());
    // The traffic cars share one collision bit of the second allocator.
    if (!level->FindType(VoskString("CheapTrafficVehicle")))
        RegisterCheapTrafficVehicleType(level, VoskNextFlagBitB(), GetPhysicsGeometryCache());
    if (!level->FindType(VoskString("GhostCar")))
        level->RegisterGameObjectType(new CAppGhostVehicleType);
    if (!level->FindType(VoskString("VehicleRecorder")))
        level->RegisterGameObjectType(new CVehicleMotionRecorderType);
}

void CAppGameCtrl1PlayerRace::LoadSounds()
{
    // Cleared first, so loading the sounds a second time does not list the files twice.
    m_aSoundFiles.clear();
    if (m_spRun->m_ucMuteEffects)
        m_aSoundFiles.push_back(VoskString("SoundEffectsMute.ini"));
    else {
        m_aSoundFiles.push_back(VoskString("SoundMenu.ini"));
        m_aSoundFiles.push_back(VoskString("SoundEffects.ini"));
    }
    // Without an application nothing is loaded, but the names are already in m_aSoundFiles and
    // GetSoundFiles still reports them.
    CApplication* app = GetApplication();
    if (!app)
        return;
    std::vector<CVoskRCPtr<CVoskIniFile>> files;
    for (const VoskString& name : m_aSoundFiles) {
        CVoskRCPtr<CVoskIniFile> file;
        OpenIniFile(file, name, "Sound");
        files.push_back(file);
    }
    // The track's own ini goes in last, after the general sound files.
    CVoskRCPtr<CVoskIniFile> track;
    CVoskIniFileSystem::OpenRef(track, GetSettings().m_kTrackIniFile.GetChars());
    files.push_back(track);
    // The loader gets plain pointers, while the references in files keep the inis alive during the
    // call. No count is passed: the null at the end closes the list, so a file that did not open
    // has to be left out, or it would cut the list short.
    std::vector<CVoskIniFile*> list;
    for (const auto& file : files)
        if (file.IsValid())
            list.push_back(file.Get());
    list.push_back(nullptr);
    app->GetSoundManager().LoadSoundTypes(list.data(), "Sound");
}

void CAppGameCtrl1PlayerRace::LoadEnvironment()
{
    if (CApplication* app = GetApplication())
        if (NiRenderer* renderer = app->GetRenderer())
            renderer->PurgeAllTextures(1);
    // The key the vehicles' lights read is made to exist before the time of
    // day is read: night for time of day 3.
    const std::int32_t time = GetSettings().m_iTimeOfDay;
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, GetSettings().m_kTrackIniFile.GetChars());
    // The default counts only where the key is missing; a value the track's ini already has is
    // kept. For time 3 the section is "TimeOfDaySettings4" and the default is true, for time 1 it
    // is "TimeOfDaySettings2" and false.
    if (ini.IsValid())
        if (CVoskIniSection* section =
                ini->GetSection(TimeOfDaySection("TimeOfDaySettings", time).GetChars()))
            section->GetOrAddBool("NightTimeForVehicleLighting", time == 3);
    CRaceTrackController::LoadEnvironment();
    if (HasLoadFailed() || !ini.IsValid())
        return;
    CVoskIniSection* ai = ini->GetSection("AI");
    if (!ai)
        return;
    // The current values serve as the defaults, so a key missing from the "AI" section leaves that
    // setting as it was. Without the section, all three stay untouched.
    m_kCatchUp.m_bEnabled = ai->GetOrAddBool("EnableCatchup", m_kCatchUp.m_bEnabled);
    m_kCatchUp.m_iDistance = ai->GetOrAddInt("CatchupDistance", m_kCatchUp.m_iDistance);
    m_kCatchUp.m_fMinimumRatio = ai->GetOrAddFloat("CatchUpMinimumRatio", m_kCatchUp.m_fMinimumRatio);
}

void CAppGameCtrl1PlayerRace::InitializeTraffic()
{
    // The generator is missing when the run has traffic switched off, and the method then does
    // nothing.
    CRaceGameLevel* level = GetRaceLevel();
    if (!level || !level->GetTrafficGenerator())
        return;
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, GetSettings().m_kTrackIniFile.GetChars());
    level->GetTrafficGenerator()->Initialize(ini.Get(), MakeRaceFrame());
}

void CAppGameCtrl1PlayerRace::CreatePlayers()
{
    // The sky, the chunk visibility and the shadow skin of the track first.
    CRaceTrackController::CreatePlayers();
    if (HasLoadFailed())
        return;
    // The track's set-up has failed the load without a race level already.
    CRaceGameLevel* level = GetRaceLevel();
    if (!level) {
        FailLoad(VoskString("no race level for the participants"));
        return;
    }
    VoskString error;
    // On failure Create puts the reason into error, which becomes the reason for the failed load.
    // The steps below are then skipped.
    if (!m_kParticipants.Create(*this, *level, error)) {
        FailLoad(error);
        return;
    }
    // No wheel collides with a car body.
    if (CPhysicalWorldManager* world = level->GetPhysicsWorld())
        world->SetWheelFlags(CGOPhysicalVehicle::GetVehicleGroupMask());
    // The first human player's car becomes the tracked one. A race without player cars leaves the
    // tracked car as it was.
    if (m_kParticipants.GetPlayerVehicleCount() > 0)
        SetTrackedCar(m_kParticipants.GetPlayerVehicle(0));
}

std::int32_t CAppGameCtrl1PlayerRace::GetViewCount() const
{
    // A race without human players still has one view: 0 cars give 1, 2 cars give 2.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(m_kParticipants.GetPlayerVehicleCount()));
}

std::uint32_t CAppGameCtrl1PlayerRace::GetPlacedCarCount() const
{
    std::uint32_t placed = 0;
    // A negative position means that the car has no place yet, so it is not counted.
    for (const SRaceCheckRacer& racer : Racers())
        placed += racer.m_pkCar && racer.m_pkCar->GetRaceInfo().m_iPosition >= 0 ? 1u : 0u;
    return placed;
}

void CAppGameCtrl1PlayerRace::CreateCameras()
{
    // Player 1's view (the track race's), then one more per human player,
    // each on its part of the screen.
    CRaceTrackController::CreateCameras();
    // Collects player 1's camera and the ones made below, so that the far plane is set on each of
    // them in one loop at the end.
    std::vector<NiCamera*> cameras;
    if (GetCamera())
        cameras.push_back(GetCamera());
    const std::int32_t views = GetViewCount();
    m_aViewCameras.clear();
    // Starts at 1 because the base class has made view 0. A player without a car is skipped, but
    // the others keep their own index and with it their part of the screen.
    for (std::int32_t i = 1; i < views; ++i) {
        CVehicle* car = GetPlayerVehicle(static_cast<std::uint32_t>(i));
        if (!car || !GetLevel())
            continue;
        NiPointer<NiCamera> camera = NewViewCamera();
        AddPlayerView(car, camera, i, views);
        // The member list holds the reference. The local list has only plain pointers and relies
        // on it.
        m_aViewCameras.push_back(camera);
        cameras.push_back(camera);
    }
    // The far plane of the time of day's camera section.
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, GetSettings().m_kTrackIniFile.GetChars());
    CVoskIniSection* section =
        ini.IsValid() ? ini->GetSection(TimeOfDaySection("Camera", GetSettings().m_iTimeOfDay).GetChars())
                      : nullptr;
    if (!section)
        return;
    for (NiCamera* camera : cameras) {
        NiFrustum frustum = camera->GetFrustum();
        const float farPlane = section->GetOrAddFloat("Farplane", frustum.m_fFar);
        // A far plane that is not finite or not beyond the near plane is ignored, since it would
        // give an unusable frustum. With a near plane of 1, a value of 0.5 leaves the camera as it
        // was.
        if (std::isfinite(farPlane) && farPlane > frustum.m_fNear) {
            frustum.m_fFar = farPlane;
            camera->SetFrustum(frustum);
        }
    }
}

void CAppGameCtrl1PlayerRace::ApplyFadeableObjects()
{
    auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication());
    CVoskRCPtr<CVoskIniFile> main;
    if (app)
        app->GetRootIni(main);
    CVoskIniSection* options = main.IsValid() ? main->FindSection("RenderOptionsPC") : nullptr;
    // Off unless the main ini switches it on; the fade settings then keep the values they have.
    if (!CVoskIniSection::QueryBool(options, "EnableFadeableObjects", false))
        return;
    CVoskRCPtr<CVoskIniFile> fade;
    OpenIniFile(fade, VoskString("FadeProperties.ini"), "Ini");
    CVoskIniSection* section = fade.IsValid() ? fade->GetSection("ObjectVisibilityPC") : nullptr;
    if (!section)
        return;
    const float minimum = section->GetOrAddFloat("MinimumDistanceFactor", 7.0f);
    const float maximum = section->GetOrAddFloat("MaximumDistanceFactor", 10.0f);
    const float radius = section->GetOrAddFloat("MinimumRadius", 100.0f);
    // These are static settings that apply to fade properties in general, not just to this scene.
    // They are set before the scene root's update below, so that it runs with the new values in
    // place.
    NiFadeProperty::SetDistanceFactors(minimum, maximum);
    NiFadeProperty::SetMinimumRadius(radius);
    if (GetLevel() && GetLevel()->GetSceneRoot())
        GetLevel()->GetSceneRoot()->UpdatePropertyState();
}

void CAppGameCtrl1PlayerRace::StartMusic()
{
    ApplyFadeableObjects();
    CApplication* app = GetApplication();
    if (app) {
        CAppSoundManager& sound = app->GetSoundManager();
        sound.GetMusic().SetTrack("RADIO");
        sound.SetGroupVolume(1, m_spRun->m_fMusicVolume);
        sound.SetGroupVolume(0, m_spRun->m_fEffectsVolume);
    }
    // By now the loading steps have let go of their local references, so inis that nobody holds
    // can be dropped.
    CVoskIniFileSystem::PurgeUnused();
    // This has to stay behind the steps that make objects from the scene: afterwards the nodes
    // have no string extra data left to read.
    if (GetLevel())
        RaceSceneCleanUp(GetLevel()->GetSceneRoot());
}

void CAppGameCtrl1PlayerRace::Finalize()
{
    // The end of the race is announced before the music is released.
    SayRaceEnded();
    ReleaseMusic();
}

void CAppGameCtrl1PlayerRace::ReleaseMusic()
{
    if (CApplication* app = GetApplication())
        app->GetSoundManager().GetMusic().Release();
}

namespace {

// Whether a slot still holds what it held: the same live object, or nothing
// as before.
bool RacerSourceSame(const CVoskGameObjectWeak& weak, const CVoskGameObject* seen, const CVoskGameObject* now)
{
    // A weak handle alone cannot tell a slot that was empty from one whose object has died, as
    // both give null. The remembered pointer settles it: null now counts as unchanged only if null
    // was seen then.
    return now ? weak.Get() == now : seen == nullptr;
}

} // namespace

// Compares the level with what was noted at the last collection and rebuilds the list only on a
// difference. The returned reference points at the kept list, which a later call may refill, so
// callers that write to the racers or keep them take a copy.
const std::vector<SRaceCheckRacer>& CAppGameCtrl1PlayerRace::Racers() const
{
    const CRaceGameLevel* level = GetRaceLevel();
    const std::uint32_t count = level ? level->GetDriverCount() : 0;
    bool same = level == m_pkRacersLevel && count == m_aRacerSources.size();
    for (std::uint32_t i = 0; same && i < count; ++i) {
        const SRacerSource& source = m_aRacerSources[i];
        if (!RacerSourceSame(source.m_kSlot, source.m_pkSlotSeen, level->GetDriver(i))) {
            same = false;
            break;
        }
        // The plain driver pointer may be followed only because the slot check above has just
        // shown that the same object is alive. For an empty slot it is null.
        CVehicleController* controller = source.m_pkDriver ? source.m_pkDriver->GetController() : nullptr;
        const CVoskGameObject* vehicle = controller ? controller->GetVehicle() : nullptr;
        same = controller == source.m_pkController &&
               RacerSourceSame(source.m_kVehicle, source.m_pkVehicleSeen, vehicle);
    }
    if (same)
        return m_aRacers;

    m_pkRacersLevel = level;
    m_aRacerSources.clear();
    m_aRacers.clear();
    // A source is noted for each slot, even an empty one, so that the indices match the level's
    // list. Only slots that lead to a player vehicle become racers: of four slots, one empty and
    // one with a driver without a car, four sources and two racers remain.
    for (std::uint32_t i = 0; i < count; ++i) {
        CVoskGameObject* slot = level->GetDriver(i);
        auto* driver = dynamic_cast<CVehicleDriver*>(slot);
        CVehicleController* controller = driver ? driver->GetController() : nullptr;
        CVehicle* vehicle = controller ? controller->GetVehicle() : nullptr;
        SRacerSource& source = m_aRacerSources.emplace_back();
        source.m_kSlot = slot;
        source.m_pkSlotSeen = slot;
        source.m_pkDriver = driver;
        source.m_pkController = controller;
        source.m_kVehicle = vehicle;
        source.m_pkVehicleSeen = vehicle;
        if (auto* car = dynamic_cast<CAppPlayerVehicle*>(vehicle))
            m_aRacers.push_back(SRaceCheckRacer{car, controller, 0.0f});
    }
    return m_aRacers;
}

std::vector<SRaceCheckRacer> CAppGameCtrl1PlayerRace::CollectRacers() const { return Racers(); }

void CAppGameCtrl1PlayerRace::UpdatePositions()
{
    m_aRacerWork = Racers();
    CRaceChecks::UpdatePositions(m_aRacerWork, m_spRun->GetPlayMode());
}

void CAppGameCtrl1PlayerRace::UpdateCatchUp()
{
    m_aRacerWork = Racers();
    CRaceChecks::UpdateCatchUp(m_aRacerWork, m_kCatchUp, m_spRun->m_uiPlayerMode, m_spRun->m_uiValueC);
}

void CAppGameCtrl1PlayerRace::CheckRaceEnd()
{
    // The flag is only set here, not cleared, so a race that is over stays over in later frames.
    if (CRaceChecks::CheckRaceEnd(Racers()))
        m_bRaceOver = true;
}

// Acts only when the tracked car's lap count differs from the mark, so once per change. The mark
// starts at -1, so a count of 0 already starts the first recording.
void CAppGameCtrl1PlayerRace::UpdateGhostLaps()
{
    CVehicleMotionRecorder* recorder = GetMotionRecorder();
    CAppPlayerVehicle* car = GetTrackedVehicle();
    if (!recorder || !car || car->GetRaceInfo().m_iLapsDone == m_iGhostLapMark)
        return;
    // One frame context serves both starts below, so the ghost's playback and the new recording
    // begin at the same time.
    const CVoskGameFrameContext frame = MakeRaceFrame();
    const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
    if (recorder->IsRecording()) {
        recorder->SetRecording(false);
        recorder->StopPlayback();
        if (!info.m_bFinished) {
            // The mark still holds the old count, which is the index from zero of the lap just
            // driven. When the count goes from 2 to 3, the mark is 2: if m_iBestLap is also 2,
            // NewLap is called, otherwise the recording is reset.
            if (m_iGhostLapMark == info.m_iBestLap)
                recorder->NewLap();
            else
                recorder->ResetRecording();
            recorder->StartPlayback(frame.m_fTime);
            recorder->StartRecording(frame.m_fTime);
        } else
            recorder->StartPlayback(frame.m_fTime);
    } else
        recorder->StartRecording(frame.m_fTime);
    // Has to come last, since the comparison with the best lap needs the old mark.
    m_iGhostLapMark = info.m_iLapsDone;
}

void CAppGameCtrl1PlayerRace::PostUpdate()
{
    CRaceTrackController::PostUpdate();
    // The checks share one copy, so what the place check writes into the racers is there for
    // catch-up and the race end. The base class goes first, so they work on this frame's track
    // checks.
    m_aRacerWork = Racers();
    CRaceChecks::UpdatePositions(m_aRacerWork, m_spRun->GetPlayMode());
    CRaceChecks::UpdateCatchUp(m_aRacerWork, m_kCatchUp, m_spRun->m_uiPlayerMode, m_spRun->m_uiValueC);
    if (CRaceChecks::CheckRaceEnd(m_aRacerWork))
        m_bRaceOver = true;
    UpdateGhostLaps();
}
