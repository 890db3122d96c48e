/*
 * Runs the heads-up display of one car's view as a level of its own. Load picks the HUD scene and
 * the indicator groups from the settings file and the run's modes, and keeps the finished HUD
 * level in m_spLevel. Update steps the countdown and then the HUD level; PostRender draws that
 * level in the camera's viewport. Both hand on a copy of the frame that names the HUD level as its
 * level. OnActivate starts the countdown once RequestCountdown has been called, and it runs on
 * frame time even without a HUD level.
 */
#include "race/cameras/AppCameraPropertyOverlay.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "app/sound/SndEngine.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/RaceGameLevel.h"
#include "race/cameras/AppOverlayLevelBase.h"
#include "vehicle/player/AppPlayerVehicle.h"

namespace AppDataType {

namespace {

// The id of a name is its place in the array, so reordering the names changes which mode or role
// an id means.
void AddOverlayPairs(CVoskIntPairList& list, const char* const* names, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        list.Add(new CVoskIntPair(VoskString(names[i]), i));
}

// The name of the id in the list; false when the id is not there.
bool OverlayPairName(const CVoskIntPairList& list, std::int32_t id, VoskString& name)
{
    const std::int32_t at = list.FindIndexById(id);
    if (at < 0)
        return false;
    name = list.GetAt(static_cast<std::uint32_t>(at))->GetName();
    return true;
}

} // namespace

CPlayerModePairList::CPlayerModePairList() : CVoskIntPairList(VoskString("Player mode"))
{
    static const char* const kNames[] = {"Single player", "Two player"};
    AddOverlayPairs(*this, kNames, 2);
}

CPlayModePairList::CPlayModePairList() : CVoskIntPairList(VoskString("Play Mode"))
{
    static const char* const kNames[] = {"Race", "TimeTrial", "Duel", "VersusCop"};
    AddOverlayPairs(*this, kNames, 4);
}

CPlayerRolePairList::CPlayerRolePairList() : CVoskIntPairList(VoskString("Player Role"))
{
    // Load completes the section name with the role's name, so role 3 reads "Indicators Cop".
    static const char* const kNames[] = {"Racer",    "TimeTrial",  "Duel",     "Cop",
                                         "Fugitive", "Checkpoint", "Endurance"};
    AddOverlayPairs(*this, kNames, 7);
}

} // namespace AppDataType

CAppCameraPropertyOverlay::CAppCameraPropertyOverlay(CVoskGameObject* car)
    : CVoskCameraPropertyStatic(VoskString("Overlay")), m_kCar(car)
{
}

CAppCameraPropertyOverlay::~CAppCameraPropertyOverlay() = default;

void CAppCameraPropertyOverlay::Load(CVoskIniFile* ini)
{
    CVoskCameraPropertyStatic::Load(ini);
    // The old HUD and scene name go first, so the early returns below, up to the point where the
    // new HUD is stored, leave none.
    m_spLevel.Release();
    m_sSceneFile = VoskString();
    auto* car = dynamic_cast<CAppPlayerVehicle*>(m_kCar.Get());
    auto* level = car ? dynamic_cast<CRaceGameLevel*>(car->GetLevel()) : nullptr;
    if (!ini || !car || !level)
        return;
    // Settings given through SetRunSettings win over the data manager's; with neither, both modes
    // are 0, which selects "Single player" and "Race".
    CGameRunSettings* settings = m_pkRunSettings;
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (!settings)
        if (auto* manager = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr))
            settings = manager->GetGameRunSettings();
    const std::int32_t playerMode = settings ? static_cast<std::int32_t>(settings->m_uiPlayerMode) : 0;
    const std::int32_t playMode = settings ? settings->GetPlayMode() : 0;
    const AppDataType::CPlayerModePairList playerModes;
    const AppDataType::CPlayModePairList playModes;
    const AppDataType::CPlayerRolePairList roles;
    VoskString playerModeName, playModeName, roleName;
    if (!AppDataType::OverlayPairName(playerModes, playerMode, playerModeName) ||
        !AppDataType::OverlayPairName(playModes, playMode, playModeName) ||
        !AppDataType::OverlayPairName(roles, car->GetRaceInfo().m_iRole, roleName))
        return;
    // With player mode 1, play mode 2, two human drivers and player number 2, the section is
    // "Overlay Two player" and the key "Duel2"; with one human driver the key stays "Duel".
    CVoskIniSection* overlay = ini->GetSection((VoskString("Overlay ") + playerModeName).GetChars());
    VoskString key = playModeName;
    if (level->GetHumanDriverCount() >= 2 && car->GetRaceInfo().m_iPlayerNumber == 2)
        key = key + "2";
    const VoskString fileName =
        overlay ? overlay->GetOrAddString(key.GetChars(), "Overlay.nif") : VoskString("Overlay.nif");
    m_sSceneFile = fileName;
    CVoskRCPtr<CAppOverlayLevelBase> hud = CAppOverlayLevelBase::Make();
    if (hud.IsNull())
        return;
    CVoskGameFrameContext frame;
    frame.m_pkApplication = app;
    frame.m_pkLevel = hud.Get();
    // The indicators are created before the scene is loaded, and m_spLevel takes the HUD level
    // only after Finalize, so GetOverlayLevel gives no half-built one.
    hud->CreateIndicators(ini, car);
    hud->Initialize(frame);
    hud->LoadOverlay(fileName);
    hud->Finalize(frame, false);
    m_spLevel = hud;
    // Without this section the groups keep the state the HUD level gave them; with it, a missing
    // key counts as false and hides its group.
    CVoskIniSection* section = ini->GetSection((VoskString("Indicators ") + roleName).GetChars());
    if (!section)
        return;
    using Group = CAppOverlayLevelBase::Group;
    const struct {
        const char* key;
        Group group;
    } groups[] = {{"Lap", Group::GROUP_LAP},       {"Position", Group::GROUP_POSITION},
                  {"Money", Group::GROUP_MONEY},   {"Countdown", Group::GROUP_COUNTDOWN},
                  {"Damage", Group::GROUP_DAMAGE}, {"Nitro", Group::GROUP_NITRO}};
    for (const auto& g : groups)
        hud->ShowGroup(g.group, section->GetOrAddBool(g.key, false));
    // "Time" shows the race times; without it the current time may count
    // down instead ("TimeLeft", not read when "Time" is set).
    if (section->GetOrAddBool("Time", false)) {
        hud->ShowGroup(Group::GROUP_TIME, true);
    } else {
        hud->ShowGroup(Group::GROUP_TIME, false);
        hud->ShowGroup(Group::GROUP_TIME_LEFT, section->GetOrAddBool("TimeLeft", false));
    }
}

void CAppCameraPropertyOverlay::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    if (!m_bCountdownRequested)
        return;
    // The end time is set to -1, meaning not yet fixed; the first StepCountdown sets it from its
    // own frame time. Activating again while the request still stands starts the count over.
    m_iCountdownState = COUNTDOWN_COUNTING;
    m_iStepsDone = 0;
    m_fStepLength = 1.0f;
    m_fStepEndTime = -1.0f;
    m_fFractionLeft = 1.0f;
    m_bStepRunning = true;
    if (m_spLevel.IsValid())
        m_spLevel->ShowGroup(CAppOverlayLevelBase::GROUP_COUNTDOWN, true);
}

// Each step lasts one unit of frame time, and four steps move the countdown position from 0 to 1.
// Started at time 10, the first call sets the end to 11 and the position to 0; at 10.5 half the
// step is left, giving (0 + 1 - 0.5) * 0.25 = 0.125. Past 11 the step is counted, and the next
// call fixes a new end from its own time. The final step runs from 0.75 to 1 and then hides the
// group.
void CAppCameraPropertyOverlay::StepCountdown(const CVoskGameFrameContext& frame)
{
    if (m_iCountdownState == COUNTDOWN_IDLE)
        return;
    // Counting needs a standing request. The final step does not, since the third step has cleared
    // the request by then.
    if (m_iCountdownState == COUNTDOWN_COUNTING && !m_bCountdownRequested) {
        m_iCountdownState = COUNTDOWN_IDLE;
        return;
    }
    const float t = frame.m_fTime;
    bool running = true;
    // A step length of -1, the value before the first activation, means a step without an end: it
    // keeps running and its fraction is not touched.
    if (m_fStepLength == -1.0f) {
        running = true;
    } else if (m_fStepEndTime == -1.0f) {
        m_fStepEndTime = t + m_fStepLength;
        m_fFractionLeft = 1.0f;
    } else if (t > m_fStepEndTime) {
        m_fFractionLeft = 0.0f;
        running = false;
    } else {
        m_fFractionLeft = m_fStepLength > 0.0f ? (m_fStepEndTime - t) / m_fStepLength : 0.0f;
    }
    m_bStepRunning = running;
    CAppOverlayLevelBase* hud = m_spLevel.Get();
    if (running) {
        if (hud)
            hud->SetCountDownPosition((static_cast<float>(m_iStepsDone) + 1.0f - m_fFractionLeft) * 0.25f);
        return;
    }
    if (m_iCountdownState == COUNTDOWN_COUNTING) {
        ++m_iStepsDone;
        m_fStepLength = 1.0f;
        m_fFractionLeft = 1.0f;
        m_fStepEndTime = -1.0f;
        m_bStepRunning = true;
        CSndEngine* sound = GetSoundEngine();
        if (m_iStepsDone < 3) {
            if (sound)
                sound->PlayOneShot("CountDownShort");
        } else {
            // Cleared here so that another activation during the final step does not restart the
            // count.
            m_bCountdownRequested = false;
            if (sound)
                sound->PlayOneShot("CountDownLong");
            m_iCountdownState = COUNTDOWN_FINAL;
        }
        return;
    }
    if (hud)
        hud->ShowGroup(CAppOverlayLevelBase::GROUP_COUNTDOWN, false);
    SetCountdownState(COUNTDOWN_IDLE);
}

void CAppCameraPropertyOverlay::Update(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
    // Stepped first, so that the HUD level's update already works with this frame's countdown
    // position.
    StepCountdown(frame);
    if (!m_spLevel.IsValid())
        return;
    CVoskGameFrameContext own = frame;
    own.m_pkLevel = m_spLevel.Get();
    m_spLevel->Update(own);
}

void CAppCameraPropertyOverlay::PostRender(const CVoskGameFrameContext& frame, std::int32_t pass,
                                           CVoskNiCamera* camera)
{
    if (!m_bVisible || !m_spLevel.IsValid())
        return;
    CVoskGameFrameContext own = frame;
    own.m_pkLevel = m_spLevel.Get();
    // The overlay covers its own view: the whole screen alone, its half of a
    // split screen.
    if (NiCamera* view = camera ? camera->GetCamera() : nullptr)
        m_spLevel->SetViewport(view->GetViewPort());
    m_spLevel->UpdatePasses(own, pass);
}
