/*
 * Builds the cameras of one car's view and keeps the sound listener on that car. Setup opens the
 * camera settings, makes one shared set of camera properties, then walks a table of modes and
 * gives each mode a controller holding shared properties and those made for it alone. Because
 * properties are shared, a change made for one mode shows in the others that hold the same object.
 * The run settings, the track's settings and the time of day are read during Setup, so they must
 * be in place before it. UpdateListener needs only the car, the camera and the scene.
 */
#include "race/cameras/AppCinematicDirector.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/frame/VoskGameClock.h"
#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputProperty.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "app/sound/SndEngine.h"
#include "effects/EffectAnimationController.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "engine/core/NiFile.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "physics/PhysicalObject.h"
#include "race/cameras/AppCameraControllers.h"
#include "race/cameras/AppCameraProperties.h"
#include "race/cameras/AppCameraPropertyAnimation.h"
#include "race/cameras/AppCameraPropertyCrashCam.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "race/cameras/AppCameraPropertyMarkers.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "race/cameras/AppReplayCameraController.h"
#include "race/cameras/CameraStaticProperties.h"
#include "trackside/RaceGameObjectAnimation.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cmath>
#include <cstring>
#include <strings.h>

// Modes are found by these strings: Setup selects the race mode by name and BuildModes tests for
// it, so the spelling must be the same wherever a mode is asked for.
const char* const kCameraModeIntro = "Intro";
const char* const kCameraModeLineUp = "Line up";
const char* const kCameraModeCountdown = "Countdown";
const char* const kCameraModeRace = "Race";
const char* const kCameraModeFinish = "Finish";
const char* const kCameraModeTotalLoss = "TotalLoss";
const char* const kCameraModeBumper = "Bumber cam";

CAppCinematicDirector::CAppCinematicDirector(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObjectCinematicDirector(name, type)
{
}

CAppCinematicDirector::~CAppCinematicDirector()
{
    // A destructor gets no frame, so one is filled by hand for the controllers. They are released
    // first, while the property set and the vehicle reference they were built from still exist.
    CVoskGameFrameContext frame;
    frame.m_pkApplication = dynamic_cast<CApplication*>(GetApplication());
    frame.m_pkLevel = GetLevel();
    ReleaseControllers(frame);
    m_pkCameraSet.reset();
    m_kVehicle.Reset();
}

CVehicle* CAppCinematicDirector::GetVehicle() const { return dynamic_cast<CVehicle*>(m_kVehicle.Get()); }

CAppPlayerVehicle* CAppCinematicDirector::GetPlayerVehicle() const
{
    return dynamic_cast<CAppPlayerVehicle*>(m_kVehicle.Get());
}

// A valid file given before Setup is used as it is; otherwise Setup opens one named by
// GetIniFileName.
void CAppCinematicDirector::SetIniFile(CVoskIniFile* ini) { m_spIni = ini; }

CGameRunSettings* CAppCinematicDirector::GetRunSettings() const
{
    // Settings set on the director win over the data manager's. The result is null when the
    // application or its data manager is missing or of another type, so callers must test it.
    if (m_pkRunSettings)
        return m_pkRunSettings;
    if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
        if (auto* manager = dynamic_cast<CAppDataManager*>(app->GetDataManager()))
            return manager->GetGameRunSettings();
    return nullptr;
}

bool CAppCinematicDirector::IsMuteEffects() const
{
    CGameRunSettings* settings = GetRunSettings();
    return settings && settings->m_ucMuteEffects != 0;
}

// The colour comes from the track's sky section, then from its fog section, then from a fixed pale
// blue. Time of day 2 looks for SkyColorRGB in "SkyBox3", then for FogColorRGB in "Fog3"; a value
// outside 0 to 3 uses the sections without a number. A null track file goes straight to the fixed
// colour.
NiColor CAppCinematicDirector::ReadSkyColor(const CVoskIniFile* trackIni, std::int32_t timeOfDay)
{
    static const char* const kSuffixes[4] = {"", "2", "3", "4"};
    const char* suffix = kSuffixes[timeOfDay >= 0 && timeOfDay <= 3 ? timeOfDay : 0];
    const CVoskIniEntry* entry = nullptr;
    if (trackIni) {
        if (const CVoskIniSection* sky = trackIni->FindSection((VoskString("SkyBox") + suffix).GetChars()))
            entry = sky->FindEntry((VoskString("SkyColorRGB")).GetChars());
        if (!entry)
            if (const CVoskIniSection* fog = trackIni->FindSection((VoskString("Fog") + suffix).GetChars()))
                entry = fog->FindEntry("FogColorRGB");
    }
    if (!entry)
        return NiColor(0.8f, 0.8f, 0.9f);
    // Scales channels of 0 to 255 to 0 to 1, so 51 becomes 0.2.
    const float scale = 1.0f / 255.0f;
    return NiColor(entry->GetListFloat(0) * scale, entry->GetListFloat(1) * scale,
                   entry->GetListFloat(2) * scale);
}

// The order matters: the shared properties need the settings file, the modes need the shared
// properties, and the race mode can be selected only after it has been registered. The vehicle may
// be null; then no parent is set here and the builders get a null car.
void CAppCinematicDirector::Setup(CVehicle* vehicle, std::int32_t viewportLayout, CVoskNiCamera* camera,
                                  std::weak_ptr<CVoskGameClock> clock, CVoskNiTextureCache* textureCache,
                                  bool singleView)
{
    m_kVehicle = vehicle;
    if (vehicle)
        SetParent(vehicle);
    m_iViewportLayout = viewportLayout;
    if (camera) {
        camera->SetViewportPreset(viewportLayout);
        camera->ScaleFrustumForHalfScreen(viewportLayout);
    }
    SetCamera(camera);
    if (!m_spIni.IsValid()) {
        VoskString path;
        if (auto* app = dynamic_cast<CApplication*>(GetApplication()))
            app->GetDataPath(path, VoskString(GetIniFileName()), "ini");
        else
            path = VoskString("data/ini/") + GetIniFileName();
        // When the file cannot be opened, a file object for the same path stands in, so the
        // builders below still have one to work with.
        m_spIni = CVoskIniFileSystem::OpenEx(path.GetChars(), true);
        if (!m_spIni.IsValid())
            m_spIni = new CVoskIniFile(path);
    }
    m_pkCameraSet = std::make_unique<CameraSet>();
    m_pkCameraSet->m_spIni = m_spIni;
    BuildSharedProperties(vehicle, clock, singleView, textureCache);
    BuildModes(vehicle);
    SelectControllerByName(kCameraModeRace);
    // The set needs the file only while building. The director's own reference remains, and the
    // purge runs after the set's is gone.
    m_pkCameraSet->m_spIni.Release();
    CVoskIniFileSystem::PurgeUnused();
}

// Makes one of each property in the camera set, so every mode that lists one gets the same object.
// The sky box and the sun corona also work on one common sky object.
void CAppCinematicDirector::BuildSharedProperties(CVehicle* car, const std::weak_ptr<CVoskGameClock>& clock,
                                                  bool singleView, CVoskNiTextureCache* textures)
{
    CameraSet& set = *m_pkCameraSet;
    CVoskIniFile* ini = set.m_spIni.Get();
    CVoskGameObjectSkyBox* sky = CreateSkyBox();
    set.m_spSkyBox = new CVoskCameraPropertyStaticSkyBox;
    set.m_spSkyBox->SetSkyBox(sky);
    set.m_spSunCorona = new CVoskCameraPropertyStaticSunCorona;
    set.m_spSunCorona->SetSkyBox(sky);
    set.m_spVisibility = new CVoskCameraPropertyStaticVisibilityManager;
    set.m_spFollow = new CAppCameraPropertyFollowVehicle(car);
    set.m_spOverlay = new CAppCameraPropertyOverlay(car);
    // Must come before the overlay's Load below, which takes the player mode and play mode from
    // these settings. When they are null, the overlay asks the data manager itself.
    set.m_spOverlay->SetRunSettings(m_pkRunSettings);
    set.m_spBumper = new CAppCameraPropertyBumperCam(car);
    set.m_spCrash = new CAppCameraPropertyCrashCam(car, clock, singleView);
    set.m_spMarkers = new CAppCameraPropertyMarkers(car);
    set.m_spPostEffect = new CAppCameraPropertyStaticPostRenderEffect;
    set.m_kVehicle = car;
    set.m_sCarName = car ? car->GetCarName() : VoskString();
    set.m_spSunCorona->Load(ini);
    set.m_spSkyBox->Load(ini);
    set.m_spVisibility->Load(ini);
    set.m_spOverlay->Load(ini);
    set.m_spPostEffect->Load(ini);
    set.m_spMarkers->Preload();
    // The rear-view mirror looks back from the car; its frame images come
    // into the cache now so that drawing only finds them, and only for a
    // view that can show a mirror (one view on the screen, mirror allowed).
    set.m_spVisibility->SetMirrorVehicle(car);
    if (textures && singleView && CVoskCameraPropertyStaticVisibilityManager::IsRearViewMirrorAllowed()) {
        // An image is loaded only when NiFileExists gives 0 for its path; otherwise it is passed
        // over without an error.
        for (const char* image : {"ImgMirrorBorder.Nif", "ImgMirrorShine.nif"}) {
            VoskString path;
            AppGetDataPath(path, VoskString(image), "bitmaps");
            // Only what the data set has: a missing image would stand in white.
            if (NiFileExists(path.GetChars()) == 0)
                textures->Load(path.GetChars());
        }
        set.m_spVisibility->SetMirrorTextureCache(textures);
    }
    set.m_spMarkers->SetPreloadedOnly(true);
    // The camera values are reached in two steps. The section with the car's name holds the name
    // of another section, and that one holds the values: a StandardCam of "camA" makes the follow
    // camera read section "camA". Without an entry the name is "camDefault" for both cameras, and
    // without a car section neither camera reads anything here.
    CVoskIniSection* carSection = ini ? ini->GetSection(set.m_sCarName.GetChars()) : nullptr;
    if (carSection) {
        const VoskString standard = carSection->GetOrAddString("StandardCam", "camDefault");
        const VoskString bumper = carSection->GetOrAddString("BumberCam", "camDefault");
        set.m_spFollow->ReadSection(ini->GetSection(standard.GetChars()));
        set.m_spBumper->ReadSection(ini->GetSection(bumper.GetChars()));
    }
    set.m_spCrash->Load(ini);
    // Kept for the total loss mode, whose rotating camera looks up its section name here later.
    set.m_pkCarSection = carSection;
}

// Expects a controller whose properties have all been added, since FinishSetup runs here. The file
// is written only when the mode asks for it and write-back is on, and it then holds what has been
// added up to this mode. A failed write is only logged; the controller stays registered.
void CAppCinematicDirector::Register(CVoskCameraController* controller, bool selectable, bool save)
{
    controller->SetSelectable(selectable);
    controller->FinishSetup();
    AddController(controller);
    if (save && m_bWriteBack && m_pkCameraSet->m_spIni.IsValid() && !m_pkCameraSet->m_spIni->Save())
        VoskLevelLog("Camera settings %s could not be written back",
                     m_pkCameraSet->m_spIni->GetName().GetChars());
}

namespace {

// How a mode's camera moves.
enum class ModeView {
    Intro,
    LineUp,
    Countdown,
    Vehicle,
    Replay
};

// The properties a mode can hold: the camera set's shared ones, the mode's
// own moving property (Own), and those made for the mode alone.
enum class ModeProperty {
    SkyBox,
    Visibility,
    Own,
    Follow,
    Bumper,
    SunCorona,
    Crash,
    Overlay,
    PostEffect,
    Markers,
    CamEffect,
    RenderVehicle,
    End
};

// One entry of a mode's list: the property and the two priorities passed to AddProperty, one for
// update and one for render. In the race mode the follow property has 1 for update and 0 for
// render.
struct SModeProperty {
    ModeProperty m_eProperty;
    std::int32_t m_iUpdate;
    std::int32_t m_iRender;
};

// One camera mode: its name, its camera, whether the player may pick it,
// whether its registration writes the settings back, whether muted effects
// leave out its markers, crash effects and overlay, and its properties in
// the order they are added (equal priorities run in that order).
struct SModeRow {
    const char* m_pcName;
    ModeView m_eView;
    bool m_bSelectable;
    bool m_bSave;
    bool m_bMutable;
    // Every list needs an explicit End entry, because the loops stop only there and slots left out
    // are zero, which is SkyBox and not End. End counts among the ten: the bumper mode has nine
    // properties plus End, so a tenth property needs a larger array.
    SModeProperty m_akProperties[10];
};

using P = ModeProperty;
// The modes are registered in this order. A row with the save flag writes the file as it stands at
// that point, so total loss comes last to catch the entries of the rows before it.
const SModeRow kModes[] = {
    // The track's intro flight.
    {kCameraModeIntro,
     ModeView::Intro,
     false,
     false,
     false,
     {{P::SkyBox, 2, 0},
      {P::Visibility, 0, 1},
      {P::Own, 1, 2},
      {P::SunCorona, 3, 3},
      {P::PostEffect, 8, 8},
      {P::End, 0, 0}}},
    // Around the car on the start.
    {kCameraModeLineUp,
     ModeView::LineUp,
     false,
     false,
     false,
     {{P::SkyBox, 2, 0},
      {P::Visibility, 0, 1},
      {P::Own, 1, 2},
      {P::SunCorona, 3, 3},
      {P::PostEffect, 8, 8},
      {P::End, 0, 0}}},
    {kCameraModeCountdown,
     ModeView::Countdown,
     false,
     true,
     false,
     {{P::SkyBox, 3, 1},
      {P::Visibility, 0, 2},
      {P::Follow, 1, 0},
      {P::SunCorona, 4, 3},
      {P::Crash, 2, 4},
      {P::Overlay, 9, 9},
      {P::PostEffect, 8, 8},
      {P::End, 0, 0}}},
    {kCameraModeRace,
     ModeView::Vehicle,
     true,
     true,
     true,
     {{P::SkyBox, 3, 1},
      {P::Visibility, 0, 2},
      {P::Follow, 1, 0},
      {P::SunCorona, 4, 3},
      {P::PostEffect, 8, 8},
      {P::Markers, 5, 4},
      {P::Crash, 2, 5},
      {P::Overlay, 9, 9},
      {P::End, 0, 0}}},
    {kCameraModeFinish,
     ModeView::Replay,
     false,
     false,
     false,
     {{P::SkyBox, 3, 1},
      {P::Visibility, 0, 2},
      {P::Follow, 1, 0},
      {P::SunCorona, 4, 3},
      {P::PostEffect, 8, 8},
      {P::CamEffect, 5, 4},
      {P::End, 0, 0}}},
    {kCameraModeBumper,
     ModeView::Vehicle,
     true,
     false,
     false,
     {{P::SkyBox, 3, 1},
      {P::Visibility, 0, 2},
      {P::Bumper, 1, 0},
      {P::SunCorona, 4, 3},
      {P::Crash, 2, 4},
      {P::RenderVehicle, 7, 7},
      {P::PostEffect, 8, 8},
      {P::Overlay, 9, 9},
      {P::Markers, 5, 4},
      {P::End, 0, 0}}},
    // Circling the wreck; the last save: "RotationCam" and its section reach
    // the file.
    {kCameraModeTotalLoss,
     ModeView::Vehicle,
     false,
     true,
     false,
     {{P::SkyBox, 3, 0},
      {P::Visibility, 0, 1},
      {P::Own, 1, 2},
      {P::SunCorona, 4, 3},
      {P::PostEffect, 8, 8},
      {P::End, 0, 0}}},
};

// The moving property of a mode that has its own (the intro flight, the
// line-up, circling the wreck), with its settings read.
CVoskCameraProperty* MakeOwnProperty(ModeView view, const CAppCinematicDirector::CameraSet& set,
                                     CVehicle* car)
{
    // Intro and line-up have their own classes; every other view gets the rotating one, so a new
    // mode that lists Own with another view would rotate too. The caller takes the new object into
    // a counted pointer.
    CVoskIniFile* ini = set.m_spIni.Get();
    if (view == ModeView::Intro) {
        auto* animation = new CAppCameraPropertyAnimation;
        animation->Load(ini);
        return animation;
    }
    if (view == ModeView::LineUp) {
        auto* lineUp = new CAppCameraPropertyLineUpAnimation;
        lineUp->Load(ini);
        return lineUp;
    }
    // RotationCam in the car's section names the section to read, "camRotationDefault" when it is
    // not set. Without a car section or a settings file the property keeps the values it was
    // constructed with.
    auto* rotate = new CAppCameraPropertyFollowRotate(car);
    if (set.m_pkCarSection && ini) {
        const VoskString name = set.m_pkCarSection->GetOrAddString("RotationCam", "camRotationDefault");
        rotate->ReadSection(ini->GetSection(name.GetChars()));
    }
    return rotate;
}

// The camera controller of a mode's kind of view: the car's views follow the
// run's settings, the finish replays through the director's and the track's
// settings.
CVoskCameraController* MakeModeController(ModeView view, const char* mode, CVehicle* car,
                                          CVoskGameLevel* level, CGameRunSettings* run, CVoskIniFile* ini,
                                          const CVoskIniFile* trackIni)
{
    switch (view) {
    case ModeView::Intro: {
        // Collects every intro flight in the level, not just the first. The name test ignores
        // case, objects of another type fail the cast, and without a level the list stays empty.
        CVoskArray<CEffectAnimationController*> intros;
        for (std::uint32_t i = 0; level && i < level->GetObjectSlotCount(); ++i)
            if (auto* effect = dynamic_cast<CEffectAnimationController*>(level->GetObjectAt(i)))
                if (strcasecmp(effect->GetEffectName().GetChars(), "IntroCamera") == 0)
                    intros.Add(effect);
        return new CAppIntroCameraController(VoskString(mode), intros);
    }
    case ModeView::LineUp: {
        // Takes the first matching object and stops there; the controller gets null when the level
        // has none.
        CVoskGameObjectIntroCameraAnimation* object = nullptr;
        for (std::uint32_t i = 0; level && !object && i < level->GetObjectSlotCount(); ++i)
            object = dynamic_cast<CVoskGameObjectIntroCameraAnimation*>(level->GetObjectAt(i));
        return new CAppLineUpCameraController(VoskString(mode), object, car);
    }
    case ModeView::Countdown:
        return new CAppCountdownCameraController(VoskString(mode), car);
    case ModeView::Replay: {
        auto* replay = new CAppReplayCameraController(VoskString(mode), car);
        replay->SetSettingsFiles(ini, trackIni);
        return replay;
    }
    case ModeView::Vehicle:
        break;
    }
    auto* vehicle = new CAppVehicleCameraController(VoskString(mode), car);
    vehicle->SetRunSettings(run);
    return vehicle;
}

} // namespace

void CAppCinematicDirector::BuildModes(CVehicle* car)
{
    CameraSet& set = *m_pkCameraSet;
    // Without a car, the director's own level is searched for the intro and line-up objects.
    CVoskGameLevel* level = car ? car->GetLevel() : GetLevel();
    auto* player = dynamic_cast<CAppPlayerVehicle*>(car);
    // No car, or one that is not a player vehicle, counts as a racer and so gets markers with
    // position colours.
    const std::int32_t role = player ? player->GetRaceInfo().m_iRole : CAppPlayerVehicleInfo::ROLE_RACER;
    const bool muted = IsMuteEffects();
    for (const SModeRow& row : kModes) {
        // The mode's own property is made (and reads its settings) before
        // its camera, as the settings file's order of keys shows.
        CVoskRCPtr<CVoskCameraProperty> own;
        for (const SModeProperty* p = row.m_akProperties; p->m_eProperty != P::End; ++p)
            if (p->m_eProperty == P::Own)
                own = MakeOwnProperty(row.m_eView, set, car);
        // The mirror clears to the same sky: left black it would take the
        // fog's colour, which is no sky colour at dusk or dawn (the view
        // draws the sky box over its clear colour, the mirror does not).
        if (std::strcmp(row.m_pcName, kCameraModeRace) == 0) {
            // The visibility property is shared by all the modes, so this clear colour is not
            // limited to the race.
            set.m_spVisibility->SetClearColor(ReadSkyColor(m_pkTrackIni, m_iTimeOfDay));
            set.m_spVisibility->SetMirrorClearColor(ReadSkyColor(m_pkTrackIni, m_iTimeOfDay));
        }
        CVoskRCPtr<CVoskCameraController> mode = MakeModeController(
            row.m_eView, row.m_pcName, car, level, GetRunSettings(), set.m_spIni.Get(), m_pkTrackIni);
        // With muted effects the race mode leaves out its markers, crash effects and overlay. The
        // countdown and bumper modes still hold the same overlay object, so hiding it stops its
        // drawing there too, while its Update goes on stepping the countdown.
        if (row.m_bMutable && muted)
            set.m_spOverlay->SetVisible(false);
        for (const SModeProperty* p = row.m_akProperties; p->m_eProperty != P::End; ++p) {
            const bool effect =
                p->m_eProperty == P::Markers || p->m_eProperty == P::Crash || p->m_eProperty == P::Overlay;
            if (row.m_bMutable && muted && effect)
                continue;
            CVoskCameraProperty* property = nullptr;
            switch (p->m_eProperty) {
            case P::SkyBox:
                property = set.m_spSkyBox.Get();
                break;
            case P::Visibility:
                property = set.m_spVisibility.Get();
                break;
            case P::Own:
                property = own.Get();
                break;
            case P::Follow:
                property = set.m_spFollow.Get();
                break;
            case P::Bumper:
                property = set.m_spBumper.Get();
                break;
            case P::SunCorona:
                property = set.m_spSunCorona.Get();
                break;
            case P::Crash:
                property = set.m_spCrash.Get();
                break;
            case P::Overlay:
                property = set.m_spOverlay.Get();
                break;
            case P::PostEffect:
                property = set.m_spPostEffect.Get();
                break;
            // The continue below skips AddProperty as well, so a fugitive's modes hold no markers
            // and the mirror is given none.
            case P::Markers:
                // A cop sees the others' health, a racer their places; a
                // fugitive no markers.
                if (role == CAppPlayerVehicleInfo::ROLE_FUGITIVE)
                    continue;
                // The race and bumper modes share this object; the role is the same for both, so
                // the second call repeats the first.
                set.m_spMarkers->SetDisplay(role == CAppPlayerVehicleInfo::ROLE_COP
                                                ? CAppCameraPropertyMarkers::DISPLAY_HEALTH_BAR
                                                : CAppCameraPropertyMarkers::DISPLAY_POSITION_COLOURS);
                property = set.m_spMarkers.Get();
                // The mirror shows the markers the race view shows (none
                // with the effects muted).
                if (std::strcmp(row.m_pcName, kCameraModeRace) == 0)
                    set.m_spVisibility->SetMirrorExtraProperty(property);
                break;
            case P::CamEffect:
                property = new CAppCamEffectProperty;
                break;
            case P::RenderVehicle:
                property = new CAppCameraPropertyRenderVehicle(car);
                break;
            case P::End:
                break;
            }
            mode->AddProperty(property, p->m_iUpdate, p->m_iRender);
        }
        // Comes last, because Register finishes the controller's setup and the properties must be
        // in place by then.
        Register(mode.Get(), row.m_bSelectable, row.m_bSave);
    }
}

// Places this view's listener at the car, turned as the camera is turned. A missing car node,
// sound engine or scene scale leaves the listener as it was.
void CAppCinematicDirector::UpdateListener(const CVoskGameFrameContext& frame)
{
    // A view with no listener, or a frame in which no time passed (a paused
    // or halted race), leaves the listener where it is.
    if (GetListenerIndex() < 0 || frame.m_fDelta == 0.0f)
        return;
    CVehicle* car = GetVehicle();
    NiAVObject* node = car ? car->GetNode() : nullptr;
    NiCamera* camera = GetEngineCamera();
    CSndEngine* sound = CSndEngine::GetInstance();
    // A node implies a car, so the code below uses the car without testing it again.
    if (!node || !sound)
        return;
    // The sound world is the scene's scale smaller; without a scene or with
    // no usable scale there is nothing to place the listener by, and it stays.
    CVoskGameLevel* level = car->GetLevel();
    CVoskNiScene* scene = level ? level->GetScene() : nullptr;
    if (!scene || scene->m_fOptionValue == 0.0f || !std::isfinite(scene->m_fOptionValue))
        return;
    // With a scene scale of 10, s is 0.1, and a car at x = 50 puts the listener at x = 5.
    const float s = 1.0f / scene->m_fOptionValue;
    const NiPoint3 position = node->GetWorldTranslate() * s;
    NiPoint3 velocity(0, 0, 0);
    // The transform is refreshed before the velocity is read. A car without a physical vehicle
    // gives a velocity of zero.
    if (CPhysicalVehicle* physics = car->GetPhysicalVehicle()) {
        physics->RefreshTransform();
        velocity = physics->GetVelocity() * s;
    }
    // Position and velocity come from the car but the rotation from the camera, so left and right
    // in the sound follow the picture. Without a camera the listener is not rotated.
    const NiMatrix3 turn = camera ? camera->GetWorldRotate() : NiMatrix3::IDENTITY;
    float orientation[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            orientation[r][c] = turn.GetEntry(static_cast<unsigned>(r), static_cast<unsigned>(c));
    const float p[3] = {position.x, position.y, position.z};
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    sound->SetListener(GetListenerIndex(), orientation, p, v);
}
