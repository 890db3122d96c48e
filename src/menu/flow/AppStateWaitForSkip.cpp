// The race's camera phases (see AppStateWaitForSkip.h).
#include "menu/flow/AppStateWaitForSkip.h"

#include "app/input/AppSkipActionHandler.h"
#include "race/cameras/CameraFramework.h"
#include "race/control/GameControllerBase.h"

CAppStateWaitForSkip::CAppStateWaitForSkip(std::uint32_t id, CGameControllerBase* controller)
    : CAppState(VoskString("AppStateWaitForSkip"), id), m_spController(controller)
{
}

CAppStateWaitForSkip::~CAppStateWaitForSkip() = default;

void CAppStateWaitForSkip::OnStart()
{
    if (GetId() == 2 || GetId() == 3)
        SetActionHandler(CVoskRCPtr<CAppSkipActionHandler>(new CAppSkipActionHandler).Get());
}

void CAppStateWaitForSkip::OnStop() { SetActionHandler(nullptr); }

void CAppStateWaitForSkip::RaceFrame(CGameControllerBase& controller)
{
    if (controller.m_bHalted)
        return;
    controller.RaceTick();
    // The frame's bookkeeping (upset cars, the state lines, a capture that
    // is due) runs in the camera phases too.
    controller.PostUpdate();
}

bool CAppStateWaitForSkip::AnyViewDone(const CGameControllerBase& controller)
{
    bool anyView = false;
    for (std::uint32_t i = 0; i < controller.GetCinematicDirectorCount(); ++i) {
        const CVoskGameObjectCinematicDirector* director = controller.GetCinematicDirector(i);
        if (!director)
            continue;
        anyView = true;
        const std::int32_t status = director->GetControllerStatus();
        if (status == 0 || status == 2)
            return true;
    }
    // Without a view nothing could ever end the phase (the countdown takes
    // no skip): it ends at once.
    return !anyView;
}

void CAppStateWaitForSkip::DoUpdate()
{
    if (!m_spController.IsValid()) {
        SetFinished(true);
        return;
    }
    CVoskRCPtr<CGameControllerBase> hold(m_spController);
    RaceFrame(*m_spController);
    auto* skip = dynamic_cast<CAppSkipActionHandler*>(GetActionHandler());
    if ((skip && skip->IsSkipped()) || AnyViewDone(*m_spController))
        SetFinished(true);
}

void CAppStateWaitForSkip::DoRender(std::uint32_t pass)
{
    if (m_spController.IsValid() && !m_spController->m_bHalted)
        m_spController->UpdateRenderPass(static_cast<std::int32_t>(pass));
}
