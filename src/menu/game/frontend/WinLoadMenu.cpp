// The front end's loading screen (see WinLoadMenu.h).
#include "menu/game/frontend/WinLoadMenu.h"

#include "app/frame/AppPreload.h"
#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppMenuData.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/frontend/AppFrontEndBuilder.h"

namespace {

// Builds the front end in small pieces, so that the screen keeps updating while it loads. Each
// DoUpdate calls RunStage once, which does the work of m_iStage and either moves on through MoveTo
// or stays for another step of a stepped loader. The slider follows from the weights of the stages
// passed plus the share of the current one. The pointer below names the newest loading window
// without owning it; the constructor sets it and the destructor clears it.
CWinLoadMenu* g_pkCurrentLoadMenu = nullptr;

CApplication* LoadMenuApp() { return dynamic_cast<CApplication*>(GetApplication()); }

} // namespace

CWinLoadMenu::CWinLoadMenu(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinLoadMenu"), VoskString("ScrLoadMenu.nif")),
      m_kTitle(VoskString("LblLoadTitle")), m_kLoading(VoskString("LblLoading")),
      m_kInfo(VoskString("LblInfo")), m_kProgress(VoskString("SldProgress"))
{
    SetDress(BareDress(NoHint(), NoHint()));
    for (std::int32_t& weight : m_aiWeights)
        weight = 1;
    if (!AppIsPreloadDone())
        m_aiWeights[STAGE_PRELOAD] = 20;
    m_aiWeights[STAGE_TRACK_ENTRIES] = 5;
    m_aiWeights[STAGE_CAR_ENTRIES] = 20;
    // Stages without work count 1 as well. The total is 53 if the preload has already run (28
    // stages of 1, plus 5 and 20) and 72 if it has not.
    for (std::int32_t weight : m_aiWeights)
        m_iTotalWeight += weight;
    g_pkCurrentLoadMenu = this;
}

CWinLoadMenu::~CWinLoadMenu()
{
    // A newer loading window stays the current one.
    if (g_pkCurrentLoadMenu == this)
        g_pkCurrentLoadMenu = nullptr;
}

CWinLoadMenu* CWinLoadMenu::GetCurrent() { return g_pkCurrentLoadMenu; }

void CWinLoadMenu::BindControls()
{
    for (CVoskMenuControlField* field : {&m_kTitle, &m_kLoading, &m_kInfo, &m_kProgress})
        BindControl(*field);
}

void CWinLoadMenu::OnShowBegin()
{
    SetLabelText(m_kTitle.GetControlAs<CVoskMenuControlLabel>(), VoskString());
    SetLabelText(m_kInfo.GetControlAs<CVoskMenuControlLabel>(), VoskString());
    SetLabelTextId(m_kLoading.GetControlAs<CVoskMenuControlLabel>(), 2023);
    if (auto* slider = m_kProgress.GetControlAs<CVoskMenuControlSlider>())
        slider->GetPosition().Set(0);
}

void CWinLoadMenu::OnShowEnd() { ClearFocus(); }

void CWinLoadMenu::DoUpdate()
{
    // The closing stage may release the window, so a reference is held until the method returns.
    CVoskRCPtr<CWinLoadMenu> self(this);
    CAppStateWindow::DoUpdate();
    RunStage();
}

std::int32_t CWinLoadMenu::ProgressPosition(std::int32_t count) const
{
    // The slider is full from this stage on, whatever weights remain; this also keeps a total of 0
    // from being divided by.
    if (m_iStage >= STAGE_PROGRESS_FULL || m_iTotalWeight <= 0)
        return count;
    std::int64_t done = 0;
    for (std::int32_t stage = 0; stage < m_iStage; ++stage)
        done += m_aiWeights[stage];
    // Example with the preload already run: at stage 8, step 5 of 10, the stages before it give 12
    // and this one 5 * 20 / 10 = 10. For a count of 100 the slider stands at 100 * 22 / 53 = 41.
    if (m_iSubStepIndex >= 0 && m_iSubStepCount >= 1)
        done += static_cast<std::int64_t>(m_iSubStepIndex) * m_aiWeights[m_iStage] / m_iSubStepCount;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(count) * done / m_iTotalWeight);
}

void CWinLoadMenu::ShowProgress()
{
    if (auto* slider = m_kProgress.GetControlAs<CVoskMenuControlSlider>())
        slider->GetPosition().Set(ProgressPosition(slider->GetCount().GetRequested()));
}

void CWinLoadMenu::MoveTo(std::int32_t stage)
{
    m_iStage = stage;
    m_iSubStepCount = 1;
    m_iSubStepIndex = -1;
    // A cursor of -1 makes the next stepped loader begin with its counting call, so it must be
    // reset at every change of stage.
    m_iCursor = -1;
    ShowProgress();
}

void CWinLoadMenu::RunStage()
{
    CAppStateMenuBase* owner = GetOwner();
    auto* builder = dynamic_cast<CAppFrontEndBuilder*>(owner);
    auto* menu = dynamic_cast<CAppStateMenu*>(owner);
    CAppDataManager* data = AppMenuDataManager();
    // One step of a stepped loader: the first call counts the steps.
    auto step = [this](auto&& load, std::int32_t next) {
        const bool counting = m_iCursor < 0;
        const bool more = load(m_iCursor);
        if (counting) {
            // A counting call that returns true leaves the number of steps in the cursor. With 12
            // there, the count becomes 12 and the cursor 0, and the next frame makes the first
            // call with a real step. If it returns false, the stage ends at once.
            m_iSubStepCount = more ? m_iCursor : 1;
            m_iCursor = more ? 0 : -1;
        }
        if (!more) {
            MoveTo(next);
            return;
        }
        m_iSubStepIndex = m_iCursor;
        ShowProgress();
    };
    switch (m_iStage) {
    case STAGE_PRELOAD_CHECK: {
        // Skipping the preload does not upset the slider, since ProgressPosition adds the weight
        // of every stage below the current one, run or not.
        MoveTo(AppIsPreloadDone() ? STAGE_INFO_POPUP : STAGE_PRELOAD);
        break;
    }
    case STAGE_PRELOAD:
        step(
            [](std::int32_t& cursor) {
                CApplication* app = LoadMenuApp();
                int value = cursor;
                // Without an application this is false on the counting call, so the stage is
                // passed in a single frame. The track and car stages do the same without data.
                const bool more = app && app->Preload(value);
                cursor = value;
                return more;
            },
            STAGE_INFO_POPUP);
        break;
    case STAGE_INFO_POPUP:
        if (menu)
            menu->CreateInfoPopup();
        MoveTo(STAGE_YES_NO_POPUP);
        break;
    case STAGE_YES_NO_POPUP:
        if (menu)
            menu->CreateYesNoPopup();
        MoveTo(STAGE_TRACK_ENTRIES);
        break;
    case STAGE_TRACK_ENTRIES:
        step([data](std::int32_t& cursor) { return data && data->GetMenuData().LoadNextTrackEntry(cursor); },
             STAGE_CAR_ENTRIES);
        break;
    case STAGE_CAR_ENTRIES:
        step([data](std::int32_t& cursor) { return data && data->GetMenuData().LoadNextCarEntry(cursor); },
             STAGE_FIRST_WINDOW);
        break;
    case STAGE_MENU_SOUNDS:
        if (builder)
            builder->SetUpMenuSounds();
        MoveTo(STAGE_MENU_SOUNDS + 1);
        break;
    case STAGE_CLOSE:
        // Moved to the idle last stage before closing, so a later update cannot close the window
        // again.
        MoveTo(STAGE_DONE);
        Close();
        break;
    case STAGE_DONE:
        break;
    default:
        // Stages 9 to 24 build windows 0 to 15; the other stages that arrive here only move on by
        // one.
        if (m_iStage >= STAGE_FIRST_WINDOW && m_iStage <= STAGE_LAST_WINDOW && builder)
            builder->CreateFrontEndWindow(m_iStage - STAGE_FIRST_WINDOW);
        MoveTo(m_iStage + 1);
        break;
    }
}
