// The quick-start initialise phase (see AppStateFakeGameInitialize.h).
#include "menu/flow/AppStateFakeGameInitialize.h"

#include "app/frame/AppDataManagerBase.h"
#include "app/frame/Application.h"
#include "menu/flow/AppGameFlowMenus.h"
#include "menu/flow/AppStateFakeMenu.h"

CAppStateFakeGameInitialize::CAppStateFakeGameInitialize(std::uint32_t id)
    : CAppState(VoskString("AppStateFakeGameInitialize"), id)
{
}

void CAppStateFakeGameInitialize::OnStart()
{
    if (auto* app = dynamic_cast<CApplication*>(GetApplication())) {
        // Init is called just when the data is not loaded yet, while the InitializeGameData call
        // below is made on each start.
        if (CAppDataManagerBase* data = app->GetDataManager(); data && !data->IsLoaded())
            data->Init();
        app->InitializeGameData();
    }
    m_message = VoskString();
    SetPhase(0);
}

void CAppStateFakeGameInitialize::SetPhase(std::uint32_t phase)
{
    if (phase == 0) {
        auto* menu = new CAppStateFakeMenu;
        // The note goes in before the menu becomes the sub-state, so it is there whenever the menu
        // starts.
        menu->SetNote(m_message);
        SetSubState(menu);
    } else if (phase == 1) {
        SetSubState(new CAppStateFakeMenuOptions);
    }
}

void CAppStateFakeGameInitialize::DoUpdate()
{
    CAppState::DoUpdate();
    CAppState* menu = GetSubState();
    if (!menu || !menu->IsFinished())
        return;
    // Id 0 is the quick-start menu and 1 the options menu, as their constructors set them. A
    // refusal text opens a new quick-start menu with that text as its note; an empty one goes on
    // to the options.
    if (menu->GetId() == 0) {
        auto* quick = dynamic_cast<CAppStateFakeMenu*>(menu);
        m_message = quick ? quick->GetRefusal() : VoskString();
        SetPhase(m_message.IsEmpty() ? 1 : 0);
    } else if (menu->GetResult() == 1) {
        // Result 1 is what the options menu presets in its OnStart.
        SetResult(1);
        SetFinished(true);
    } else {
        m_message = VoskString();
        SetPhase(0);
    }
}

void AppRegisterQuickStartMenus()
{
    CAppGameFlowMenus::SetQuickStartMaker(
        [](std::uint32_t id) -> CAppState* { return new CAppStateFakeGameInitialize(id); });
}
