// The language choice (see WinSelectLanguage.h).
#include "menu/game/WinSelectLanguage.h"

#include "gamedata/AppDataManager.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"

// Lets the player pick one of two languages and stores the pick in the data manager. Both buttons
// lead to Choose(), which differs only in its two arguments and ends by closing the window. No
// window result is set, so the choice is found in the data manager alone.
CWinSelectLanguage::CWinSelectLanguage(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSelectLanguage"), VoskString("ScrSelectLanguage.nif")),
      m_kEnglish(VoskString("BtnEnglish")), m_kGerman(VoskString("BtnDeutsch"))
{
    SetDress(MenuDress(TextHint("select"), NoHint()));
}

CWinSelectLanguage::~CWinSelectLanguage() = default;

void CWinSelectLanguage::BindControls()
{
    if (CAppDataManager* data = AppMenuDataManager()) {
        data->SetLanguage(CAppDataManager::LANGUAGE_GERMAN);
        data->LoadLanguage();
    }
    BindControl(m_kEnglish);
    BindControl(m_kGerman);
}

void CWinSelectLanguage::RegisterEvents()
{
    RegisterButton(m_kEnglish, CVoskMenuEvent::Bind(this, &CWinSelectLanguage::OnEnglish),
                   FOCUS_SOUND_ON_ENTER);
    RegisterButton(m_kGerman, CVoskMenuEvent::Bind(this, &CWinSelectLanguage::OnGerman),
                   FOCUS_SOUND_ON_ENTER);
}

void CWinSelectLanguage::OnShowEnd()
{
    CAppMenuWindow* window = GetMenuWindow();
    // The focus matches the language loaded in BindControls(); change one and the other has to
    // follow.
    if (auto* german = m_kGerman.GetControlAs<CVoskMenuControlButton>(); window && german)
        window->SetFocus(german);
}

void CWinSelectLanguage::Choose(std::uint32_t language, std::uint32_t miles)
{
    if (CAppDataManager* data = AppMenuDataManager()) {
        data->SetLanguage(language);
        data->SetMilesFlag(miles);
        // The texts are loaded after the language is set, because LoadLanguage() takes no argument
        // and has to find the new choice in place.
        data->LoadLanguage();
    }
    // The screen closes even without a data manager, so it cannot be left standing.
    PlayConfirmSound();
    Close();
}

void CWinSelectLanguage::OnEnglish(CVoskMenuNode*) { Choose(CAppDataManager::LANGUAGE_ENGLISH, 1); }

void CWinSelectLanguage::OnGerman(CVoskMenuNode*) { Choose(CAppDataManager::LANGUAGE_GERMAN, 0); }
