// The race flow's way to the application and its data (see RaceFlowData.h).
#include "menu/flow/RaceFlowData.h"

#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "race/control/GameControllerBase.h"

CApplication* RaceApplication(const CGameControllerBase* controller)
{
    if (CApplication* own = controller ? controller->GetApplication() : nullptr)
        return own;
    return dynamic_cast<CApplication*>(GetApplication());
}

CAppDataManager* RaceDataManager(const CGameControllerBase* controller)
{
    CApplication* app = RaceApplication(controller);
    return app ? dynamic_cast<CAppDataManager*>(app->GetDataManager()) : nullptr;
}
