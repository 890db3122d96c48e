// The role screen (see WinSelectRole.h).
#include "menu/game/frontend/WinSelectRole.h"

#include "app/frame/AppDataPath.h"
#include "engine/scene/NiTexturingProperty.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppMenuData.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/frontend/FrontEndNodes.h"

// Lets the player choose between two roles and stores the choice in the quick race data. The
// controls are bound first, then RegisterEvents hooks up the carousel and loads the pictures,
// since their number depends on the bound carousel. Picture n belongs to carousel item n, and
// UpdatePicture follows the carousel on each change. Select and back both set the result and close
// the window.
CWinSelectRole::CWinSelectRole(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSelectRole"), VoskString("ScrSelectRole.nif")),
      m_kRole(VoskString("CrsSelectRole")), m_kPicture(VoskString("FrmSelectRole"))
{
    SetDress(MenuDress(Hint(1001), Hint(1004)));
}

CWinSelectRole::~CWinSelectRole() = default;

void CWinSelectRole::BindControls()
{
    BindControl(m_kRole);
    BindControl(m_kPicture);
}

void CWinSelectRole::RegisterEvents()
{
    AppRegisterCarousel(this, m_kRole, CVoskMenuEvent::Bind(this, &CWinSelectRole::OnRoleChanged));
    LoadPictures();
}

void CWinSelectRole::LoadPictures()
{
    m_aPictures.clear();
    VoskString path;
    AppGetDataPath(path, VoskString("ScrSelectRole.ini"), "MenuIni");
    CVoskRCPtr<CVoskIniFile> ini;
    ini = CVoskIniFileSystem::OpenEx(path.GetChars(), false);
    // Without the ini file the picture list stays empty, and UpdatePicture then passes a null
    // picture for either role.
    if (ini.IsNull())
        return;
    std::int32_t count = ini->GetInt("Role nifs", "count", 0);
    // One picture per role the carousel offers: a larger count would only
    // load pictures nobody sees.
    const CVoskMenuPropertyInt* items = AppCarouselItemCount(m_kRole);
    // If the carousel has no item count the limit is 0 and no picture is loaded. With two roles, a
    // count of 5 is logged and cut to 2; a negative count simply skips the loop.
    const std::int32_t limit = items ? items->GetRequested() : 0;
    if (count > limit) {
        VoskLevelLog("ScrSelectRole.ini: %d role pictures named, the carousel has %d roles", count, limit);
        count = limit;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        // The key is the item number as text, so item 0 reads key "0". A missing key falls back to
        // "Img.nif".
        const VoskString name =
            ini->GetString("Role nifs", VoskString::Format("%d", i).GetChars(), "Img.nif");
        NiPointer<NiTexturingProperty> picture;
        if (AppIsSafeMenuFileName(name, "role picture"))
            picture = AppLoadMenuPicture(name, "MenuNif");
        // A refused name still adds a null entry; leaving it out would move the following pictures
        // to the wrong role.
        m_aPictures.push_back(picture);
    }
}

void CWinSelectRole::OnShowBegin()
{
    // The result of an earlier visit is cleared, and the screen opens on item 0 whatever role was
    // stored before. UpdatePicture comes last because it reads the carousel's item.
    SetResult(RESULT_NONE);
    AppShowCarouselItem(m_kRole, 0);
    UpdatePicture();
}

void CWinSelectRole::OnShowEnd()
{
    auto* role = m_kRole.GetControlAs<CVoskMenuControlInteractive>();
    if (CAppMenuWindow* window = GetMenuWindow(); window && role)
        window->SetFocus(role);
}

void CWinSelectRole::UpdatePicture()
{
    CVoskMenuControl* frame = m_kPicture.GetControl();
    const std::int32_t item = AppCarouselTarget(m_kRole);
    // The sign is tested before the cast, since a negative item would turn into a huge index. An
    // item without a picture passes null, so the previous role's picture does not stay.
    NiTexturingProperty* picture =
        item >= 0 && static_cast<std::size_t>(item) < m_aPictures.size() ? m_aPictures[item].Get() : nullptr;
    AppSetNodePicture(frame ? frame->GetSceneNode() : nullptr, picture);
}

bool CWinSelectRole::OnActionReleased(std::int32_t action)
{
    CAppDataManager* data = AppMenuDataManager();
    if (action == CVoskMenuControl::ACTION_SELECT) {
        PlayConfirmSound();
        const std::int32_t item = AppCarouselTarget(m_kRole);
        // Item 0 stores 3 and item 1 stores 4; for another item m_uiRole keeps its value.
        if (data && (item == 0 || item == 1))
            data->GetGameData().GetQuickRace().m_uiRole = item == 0 ? 3 : 4;
        SetResult(RESULT_CHOSEN);
        Close();
        return true;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        SetResult(RESULT_BACK);
        // Back drops a role stored by an earlier choice, so it does not carry over into the quick
        // race.
        if (data)
            data->GetGameData().GetQuickRace().m_uiRole = 0;
        return BackAndClose();
    }
    return false;
}
