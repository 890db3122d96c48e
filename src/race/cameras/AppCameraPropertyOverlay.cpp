#include "race/cameras/AppCameraPropertyOverlay.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "app/sound/SndEngine.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/RaceGameLevel.h"
#include "race/cameras/AppOverlayLevel.h"
#include "vehicle/player/AppPlayerVehicle.h"

namespace AppDataType {

namespace {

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
    m_spLevel.Release();
    auto* car = dynamic_cast<CAppPlayerVehicle*>(m_kCar.Get());
    auto* level = car ? dynamic_cast<CRaceGameLevel*>(car->GetLevel()) : nullptr;
    if (!ini || !car || !level)
        return;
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
    CVoskIniSection* overlay = ini->GetSection((VoskString("Overlay ") + playerModeName).GetChars());
    VoskString key = playModeName;
    if (level->GetHumanDriverCount() >= 2 && car->GetRaceInfo().m_iPlayerNumber == 2)
        key = key + "2";
    const VoskString fileName =
        overlay ? overlay->GetOrAddString(key.GetChars(), "Overlay.nif") : VoskString("Overlay.nif");
    CVoskRCPtr<CAppOverlayLevel> hud = new CAppOverlayLevel;
    CVoskGameFrameContext frame;
    frame.m_pkApplication = app;
    frame.m_pkLevel = hud.Get();
    hud->CreateIndicators(ini, car);
    hud->Initialize(frame);
    hud->LoadOverlayScene(fileName, frame);
    hud->Finalize(frame, false);
    m_spLevel = hud;
    CVoskIniSection* section = ini->GetSection((VoskString("Indicators ") + roleName).GetChars());
    CAppOverlayControllerIndicators* indicators = hud->GetIndicators();
    if (!section || !indicators)
        return;
    indicators->ShowLap(section->GetOrAddBool("Lap", false));
    indicators->ShowPosition(section->GetOrAddBool("Position", false));
    indicators->ShowMoney(section->GetOrAddBool("Money", false));
    indicators->ShowCountdown(section->GetOrAddBool("Countdown", false));
    indicators->ShowDamage(section->GetOrAddBool("Damage", false));
    indicators->ShowTurbo(section->GetOrAddBool("Nitro", false));
    if (section->GetOrAddBool("Time", false)) {
        indicators->ShowTimes(true);
    } else {
        indicators->ShowTimes(false);
        indicators->ShowTimeLeft(section->GetOrAddBool("TimeLeft", false));
    }
}

void CAppCameraPropertyOverlay::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    if (!m_bCountdownRequested)
        return;
    m_iCountdownState = COUNTDOWN_COUNTING;
    m_iStepsDone = 0;
    m_fStepLength = 1.0f;
    m_fStepEndTime = -1.0f;
    m_fFractionLeft = 1.0f;
    m_bStepRunning = true;
    if (CAppOverlayControllerIndicators* indicators =
            m_spLevel.IsValid() ? m_spLevel->GetIndicators() : nullptr)
        indicators->ShowCountdown(true);
}

void CAppCameraPropertyOverlay::StepCountdown(const CVoskGameFrameContext& frame)
{
    if (m_iCountdownState == COUNTDOWN_IDLE)
        return;
    if (m_iCountdownState == COUNTDOWN_COUNTING && !m_bCountdownRequested) {
        m_iCountdownState = COUNTDOWN_IDLE;
        return;
    }
    const float t = frame.m_fTime;
    bool running = true;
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
    CAppOverlayControllerIndicators* indicators = m_spLevel.IsValid() ? m_spLevel->GetIndicators() : nullptr;
    if (running) {
        if (indicators)
            indicators->SetCountdownPosition((static_cast<float>(m_iStepsDone) + 1.0f - m_fFractionLeft) *
                                             0.25f);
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
            m_bCountdownRequested = false;
            if (sound)
                sound->PlayOneShot("CountDownLong");
            m_iCountdownState = COUNTDOWN_FINAL;
        }
        return;
    }
    if (indicators)
        indicators->ShowCountdown(false);
    SetCountdownState(COUNTDOWN_IDLE);
}

void CAppCameraPropertyOverlay::Update(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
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
    if (CAppOverlayControllerIndicators* indicators = m_spLevel->GetIndicators())
        if (NiCamera* view = camera ? camera->GetCamera() : nullptr)
            indicators->SetViewport(view->GetViewPort());
    m_spLevel->UpdatePasses(own, pass);
}
