// The media viewer (see WinMediaView.h).
#include "menu/game/frontend/WinMediaView.h"

#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppMenuData.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/frontend/FrontEndNodes.h"

// Shows one picture entry either as pictures or as the pages of text of the current picture.
// Refresh reads the entry and the starting mode from the menu data, and has to run before
// OnShowBegin, which relies on both to set the title, the carousels and what is visible. From then
// on the carousels' change events swap the picture or the page, select flips the mode through
// SetTextMode, and DoUpdate loads further pictures step by step. The picture records and the
// loaded pictures share one index, the item carousel's position.
CWinMediaView::CWinMediaView(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinMediaView"), VoskString("ScrMediaView.nif")),
      m_kItemCarousel(VoskString("CrsSelectItem")), m_kPageCarousel(VoskString("CrsSelectPage")),
      m_kPictureFrame(VoskString("FrmBackground")), m_kTextPanel(VoskString("FrmTransparent")),
      m_kInfoLabel(VoskString("LblInfo")), m_kTitle(VoskString("LblMediaViewTitle"))
{
    // 3111 is also the accept hint SetTextMode puts back when it returns to the picture, so the
    // two places have to agree.
    SetDress(SDress{{false, true, false, false, false}, Hint(3111), Hint(1004)});
}

CWinMediaView::~CWinMediaView() = default;

void CWinMediaView::OnStop()
{
    CAppStateWindow::OnStop();
    // Back has already released the pictures in OnActionReleased; this covers a window that is
    // stopped in another way.
    m_kPictures.Release();
}

void CWinMediaView::BindControls()
{
    BindControl(m_kItemCarousel);
    BindControl(m_kPageCarousel);
    BindControl(m_kPictureFrame);
    BindControl(m_kTextPanel);
    BindControl(m_kInfoLabel);
    BindControl(m_kTitle);
}

void CWinMediaView::RegisterEvents()
{
    // Both handlers ignore the node they are given and read the carousel's position back through
    // AppCarouselTarget.
    AppRegisterCarousel(this, m_kItemCarousel, CVoskMenuEvent::Bind(this, &CWinMediaView::OnItemChanged),
                        FOCUS_SOUND_ON_ENTER);
    AppRegisterCarousel(this, m_kPageCarousel, CVoskMenuEvent::Bind(this, &CWinMediaView::OnPageChanged),
                        FOCUS_SOUND_ON_ENTER);
}

bool CWinMediaView::IsSeries() const
{
    CAppDataManager* data = AppMenuDataManager();
    return data && data->GetMenuData().m_ucSeries != 0;
}

// Falls back to 0 for an item outside the list: with 3 pictures, both -1 and 3 give 0. An entry
// without pictures also gives 0, which is then no valid index, so code that indexes m_aPictures
// compares with GetPictureCount first.
std::int32_t CWinMediaView::CurrentPicture() const
{
    const std::int32_t item = AppCarouselTarget(m_kItemCarousel);
    return item >= 0 && item < GetPictureCount() ? item : 0;
}

void CWinMediaView::Refresh()
{
    CAppStateWindow::Refresh();
    m_iResult = RESULT_NONE;
    // A series starts in text mode and stays there, because OnActionReleased ignores select for
    // it; its accept hint is therefore blanked.
    m_bTextMode = IsSeries();
    if (m_bTextMode)
        SetNavigationHintText(HINT_ACCEPT, false, VoskString());
    // The list has to be filled before ShowPicture, which checks the carousel's item against its
    // size.
    LoadEntry();
    ShowPicture();
}

void CWinMediaView::LoadEntry()
{
    CAppDataManager* data = AppMenuDataManager();
    m_iEntryId = data ? data->GetMenuData().m_iThumbnailPictureId : 0;
    const auto* entry = data ? static_cast<CThumbnailPicture*>(AppMediaRecordById(
                                   data->GetDatabase().GetThumbnailPictureTable(), m_iEntryId))
                             : nullptr;
    const CFixedPropFKList* list = entry ? entry->GetPictureListIds() : nullptr;
    m_aPictures.clear();
    std::vector<VoskString> names;
    std::vector<VoskString> texts;
    // A missing data manager, entry or list all end as a count of 0, which empties the carousel
    // and the picture list.
    const std::int32_t count = list ? static_cast<std::int32_t>(list->GetCount()) : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        auto* picture = static_cast<CFDPicture*>(AppMediaKeyRecord(list, static_cast<std::uint32_t>(i)));
        // A null record is stored too and gets a name built from an empty string, so that item,
        // record and picture keep the same index.
        m_aPictures.emplace_back(picture);
        names.push_back(CAppMediaPictures::PictureFileName(picture ? picture->GetNIFName() : VoskString()));
        // The items count from 1: the first of three pictures reads "1/3".
        texts.push_back(VoskString::Format("%d/%d", i + 1, count));
    }
    m_kPictures.Reset(std::move(names), "Pictures", 0, count - 1);
    // The first picture is asked for here, because Refresh shows it right after; the others are
    // left to the steps in DoUpdate.
    m_kPictures.Load(0);
    if (auto* carousel = m_kItemCarousel.GetControlAs<CVoskMenuControlCarouselText>()) {
        carousel->SetItems(texts, std::vector<std::int32_t>(texts.size(), -1));
        carousel->SetCurrentItem(0);
    }
}

void CWinMediaView::ShowPicture()
{
    NiTexturingProperty* picture = m_kPictures.Load(CurrentPicture());
    if (CVoskMenuControl* frame = m_kPictureFrame.GetControl()) {
        // A picture that did not load hides the frame, so the one before it does not stay on the
        // screen.
        frame->SetVisible(picture != nullptr);
        AppSetNodePicture(frame->GetSceneNode(), picture);
    }
}

void CWinMediaView::OnShowBegin()
{
    CAppDataManager* data = AppMenuDataManager();
    // The record is looked up again by the id LoadEntry kept, so no pointer to it has to be held
    // between the two calls.
    const auto* entry = data ? static_cast<CThumbnailPicture*>(AppMediaRecordById(
                                   data->GetDatabase().GetThumbnailPictureTable(), m_iEntryId))
                             : nullptr;
    if (auto* title = m_kTitle.GetControlAs<CVoskMenuControlLabel>()) {
        if (entry)
            SetLabelTextId(title, entry->GetTitleID());
        else
            SetLabelText(title, VoskString());
    }
    // Both carousels go back to their first item before SetTextMode, which takes the text from the
    // current picture.
    AppShowCarouselItem(m_kItemCarousel, 0);
    AppShowCarouselItem(m_kPageCarousel, 0);
    SetTextMode(m_bTextMode);
}

// Does nothing when the window or the control is missing, so callers need not check either.
void CWinMediaView::Focus(CVoskMenuControlField& field)
{
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* control = field.GetControlAs<CVoskMenuControlInteractive>(); window && control)
        window->SetFocus(control);
}

void CWinMediaView::OnShowEnd() { Focus(m_bTextMode ? m_kPageCarousel : m_kItemCarousel); }

// Sets everything that depends on the mode: page count, label, carousels, panel, focus and accept
// hint. It recounts the pages on each switch to text, since another picture may have been chosen
// meanwhile.
void CWinMediaView::SetTextMode(bool on)
{
    AppShowField(m_kInfoLabel, on);
    // Stays 0 in picture mode, so GetPageCount tells of pages only while text is shown.
    m_iPageCount = 0;
    if (on) {
        const std::int32_t current = CurrentPicture();
        const CFDPicture* picture =
            current < GetPictureCount() ? m_aPictures[static_cast<std::size_t>(current)].Get() : nullptr;
        // The list holds text ids. The count becomes the last page with text plus one, so an empty
        // page in between is kept: text, empty, text, empty gives 3.
        const CFixedPropIntList* pages = picture ? picture->GetInformationList() : nullptr;
        // Trailing pages without text are left out.
        for (std::uint32_t k = 0; pages && k < pages->GetCount(); ++k)
            if (!CVoskLanguage::GetInstance().GetText(pages->GetAt(k)).IsEmpty())
                m_iPageCount = static_cast<std::int32_t>(k) + 1;
        std::vector<VoskString> texts(static_cast<std::size_t>(m_iPageCount));
        // A single page keeps an empty item text instead of "1/1".
        if (m_iPageCount > 1)
            for (std::int32_t k = 0; k < m_iPageCount; ++k)
                texts[static_cast<std::size_t>(k)] = VoskString::Format("%2d/%d", k + 1, m_iPageCount);
        if (auto* carousel = m_kPageCarousel.GetControlAs<CVoskMenuControlCarouselText>()) {
            carousel->SetItems(texts, std::vector<std::int32_t>(texts.size(), -1));
            carousel->SetCurrentItem(0);
        }
        auto* info = m_kInfoLabel.GetControlAs<CVoskMenuControlLabel>();
        if (pages && pages->GetCount() > 0)
            SetLabelTextId(info, pages->GetAt(0));
        else
            SetLabelText(info, VoskString());
    }
    // A carousel appears only with at least two items to choose from, and the mode lets at most
    // one of the two appear.
    const bool items = !on && GetPictureCount() >= 2;
    const bool paging = on && m_iPageCount >= 2;
    AppShowField(m_kItemCarousel, items);
    AppShowField(m_kPageCarousel, paging);
    AppShowField(m_kTextPanel, on);
    if (items)
        Focus(m_kItemCarousel);
    if (paging)
        Focus(m_kPageCarousel);
    // A series keeps the blank hint Refresh gave it, as select has nothing to switch there.
    if (!IsSeries())
        SetNavigationHint(HINT_ACCEPT, true, on ? 3114 : 3111);
}

// Only the picture needs changing: the item carousel is hidden in text mode, and SetTextMode reads
// the new picture's pages at the next switch.
void CWinMediaView::OnItemChanged(CVoskMenuNode*) { ShowPicture(); }

void CWinMediaView::OnPageChanged(CVoskMenuNode*)
{
    // In picture mode a change of page is ignored, because ShowPage would move the focus to the
    // hidden page carousel.
    if (m_bTextMode)
        ShowPage(AppCarouselTarget(m_kPageCarousel));
}

void CWinMediaView::ShowPage(std::int32_t page)
{
    const std::int32_t current = CurrentPicture();
    const CFDPicture* picture =
        current < GetPictureCount() ? m_aPictures[static_cast<std::size_t>(current)].Get() : nullptr;
    const CFixedPropIntList* pages = picture ? picture->GetInformationList() : nullptr;
    // The page counts from 0; one outside the list leaves the label's text as it was.
    if (pages && page >= 0 && static_cast<std::uint32_t>(page) < pages->GetCount())
        SetLabelTextId(m_kInfoLabel.GetControlAs<CVoskMenuControlLabel>(),
                       pages->GetAt(static_cast<std::uint32_t>(page)));
    Focus(m_kPageCarousel);
}

void CWinMediaView::DoUpdate()
{
    m_kPictures.Step();
    CAppStateWindow::DoUpdate();
}

bool CWinMediaView::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        // Not taken: the focussed control sees it too.
        if (!IsSeries()) {
            m_bTextMode = !m_bTextMode;
            SetTextMode(m_bTextMode);
        }
        return false;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        // The result is kept twice: m_iResult answers GetResult, and SetResult hands it to the
        // window.
        m_iResult = RESULT_BACK;
        SetResult(static_cast<std::uint32_t>(m_iResult));
        PlayCancelSound();
        Close();
        m_kPictures.Release();
        return true;
    }
    return false;
}
