// The media choice (see WinSelectMedia.h).
#include "menu/game/frontend/WinSelectMedia.h"

#include "app/frame/AppDataPath.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppMenuData.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/frontend/FrontEndNodes.h"

namespace {

// The key list of the single Media record that a mode shows.
const CFixedPropFKList* ModeList(const CAppFixedDatabase& db, std::int32_t mode)
{
    // A missing record ends as a null list, which Refresh treats as empty, so the screen then
    // opens with no entries. The single record carries one key list per kind, and a mode outside
    // the three also gives null.
    const auto* media = static_cast<const CMedia*>(db.GetMediaTable()->GetRecordAt(0));
    if (!media)
        return nullptr;
    switch (mode) {
    case CWinSelectMedia::MODE_CAST:
        return media->GetCastIds();
    case CWinSelectMedia::MODE_SERIES:
        return media->GetSeriesIds();
    case CWinSelectMedia::MODE_FILMS:
        return media->GetMovieIds();
    default:
        return nullptr;
    }
}

} // namespace

// Refresh builds the records, carousel texts and thumbnails in one pass, so one item number
// addresses all three. Carousel changes lead to UpdatePicture, DoUpdate advances the thumbnail
// preload, and Choose copies the chosen entry into the menu data before closing.
CWinSelectMedia::CWinSelectMedia(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSelectMedia"), VoskString("ScrSelectMedia.nif")),
      m_kTitle(VoskString("LblSelectMediaTitle")), m_kCarousel(VoskString("CrsSelectMedia")),
      m_kPictureFrame(VoskString("FrmSelectMedia")), m_kLockedLabel(VoskString("LblLocked"))
{
    SetDress(MenuDress(Hint(1001), Hint(1004)));
}

CWinSelectMedia::~CWinSelectMedia() = default;

void CWinSelectMedia::OnStop()
{
    CAppStateWindow::OnStop();
    m_kThumbnails.Release();
}

void CWinSelectMedia::BindControls()
{
    BindControl(m_kTitle);
    BindControl(m_kCarousel);
    BindControl(m_kPictureFrame);
    BindControl(m_kLockedLabel);
}

void CWinSelectMedia::RegisterEvents()
{
    AppRegisterCarousel(this, m_kCarousel, CVoskMenuEvent::Bind(this, &CWinSelectMedia::OnItemChanged),
                        FOCUS_SOUND_ON_ENTER);
}

CFixedRecord* CWinSelectMedia::Record(std::int32_t item) const
{
    return item >= 0 && item < GetItemCount() ? m_aRecords[static_cast<std::size_t>(item)].Get() : nullptr;
}

std::int32_t CWinSelectMedia::GetCurrentItem() const
{
    // The carousel's answer is checked against the record list and falls back to 0. An empty list
    // gives 0 too, so the result alone does not prove that an item exists; Choose relies on Record
    // returning null there.
    const std::int32_t item = AppCarouselTarget(m_kCarousel);
    return item >= 0 && item < GetItemCount() ? item : 0;
}

bool CWinSelectMedia::IsLocked(std::int32_t item) const
{
    // Only films can be locked. The lock is looked up by carousel position, not by record id: the
    // third film asks for lock 2, so the order of the film list has to agree with the saved locks.
    if (m_iMode != MODE_FILMS || item < 0)
        return false;
    CAppDataManager* data = AppMenuDataManager();
    return data && data->GetGameData().GetMovieLocked(static_cast<std::uint32_t>(item)) != 0;
}

void CWinSelectMedia::Refresh()
{
    CAppStateWindow::Refresh();
    // The requested mode is taken over only here. A SetRequestedMode call while the screen is open
    // therefore cannot change what the listed items, locks or remembered position refer to.
    m_iMode = m_iRequestedMode;
    m_iResult = RESULT_NONE;
    m_aRecords.clear();
    std::vector<VoskString> texts;
    std::vector<std::int32_t> textIds;
    std::vector<VoskString> thumbnails;
    CAppDataManager* data = AppMenuDataManager();
    const CFixedPropFKList* list = data ? ModeList(data->GetDatabase(), m_iMode) : nullptr;
    for (std::uint32_t i = 0; list && i < list->GetCount(); ++i) {
        CFixedRecord* record = AppMediaKeyRecord(list, i);
        std::int32_t title = -1;
        VoskString picture;
        // An unresolved key is null and fails both casts, leaving title -1 and an empty picture
        // name.
        if (auto* movie = dynamic_cast<CThumbnailMovie*>(record)) {
            title = movie->GetTitleID();
            picture = movie->GetNIFName();
        } else if (auto* entry = dynamic_cast<CThumbnailPicture*>(record)) {
            title = entry->GetTitleID();
            picture = entry->GetNIFName();
        }
        // Every key adds one element to each of the four lists, even an unresolved one. Skipping
        // it would shift the later items against their titles, thumbnails and film locks.
        m_aRecords.emplace_back(record);
        texts.emplace_back();
        textIds.push_back(title);
        thumbnails.push_back(CAppMediaPictures::PictureFileName(picture));
    }
    const std::int32_t count = GetItemCount();
    std::int32_t position = data ? data->GetMenuData().GetMediaPosition(m_iMode) : 0;
    // The remembered position may no longer fit the list: position 7 with five entries becomes 0.
    // With no entries every position ends as 0.
    if (position < 0 || position >= count)
        position = 0;
    // The file names are moved away here, so the local list must not be read afterwards. The
    // opening entry is loaded at once instead of waiting for the preload steps in DoUpdate.
    m_kThumbnails.Reset(std::move(thumbnails), "Thumbnail", position, count);
    m_kThumbnails.Load(position);
    if (auto* carousel = m_kCarousel.GetControlAs<CVoskMenuControlCarouselText>()) {
        // Items go in before the position, which refers to them.
        carousel->SetItems(texts, textIds);
        carousel->SetCurrentItem(position);
    }
    UpdatePicture();
}

void CWinSelectMedia::OnShowBegin()
{
    const std::int32_t titles[] = {2034, 2035, 2036};
    // The range check guards the array index: MODE_SERIES is 2, so it takes element 1, text 2035.
    if (m_iMode >= MODE_CAST && m_iMode <= MODE_FILMS)
        SetLabelTextId(m_kTitle.GetControlAs<CVoskMenuControlLabel>(), titles[m_iMode - MODE_CAST]);
}

void CWinSelectMedia::OnShowEnd()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* carousel = m_kCarousel.GetControlAs<CVoskMenuControlInteractive>(); window && carousel)
        window->SetFocus(carousel);
}

void CWinSelectMedia::OnItemChanged(CVoskMenuNode*) { UpdatePicture(); }

void CWinSelectMedia::UpdatePicture()
{
    const std::int32_t item = GetCurrentItem();
    const bool locked = IsLocked(item);
    // For a locked film no thumbnail is requested here; the null picture hides the frame below
    // while the label appears.
    NiTexturingProperty* picture = locked ? nullptr : m_kThumbnails.Load(item);
    if (CVoskMenuControl* label = m_kLockedLabel.GetControl())
        label->SetVisible(locked);
    // A missing thumbnail shows nothing rather than the last one shown.
    if (CVoskMenuControl* frame = m_kPictureFrame.GetControl()) {
        frame->SetVisible(picture != nullptr);
        AppSetNodePicture(frame->GetSceneNode(), picture);
    }
}

void CWinSelectMedia::DoUpdate()
{
    m_kThumbnails.Step();
    CAppStateWindow::DoUpdate();
}

void CWinSelectMedia::Choose()
{
    const std::int32_t item = GetCurrentItem();
    CFixedRecord* record = Record(item);
    CAppDataManager* data = AppMenuDataManager();
    // This also covers an empty list, where the current item is 0 but has no record. Nothing has
    // been written yet, so a refused choice leaves the menu data as it was and the screen open.
    if (!record || !data || IsLocked(item)) {
        PlayDeniedSound();
        return;
    }
    CAppMenuData& menu = data->GetMenuData();
    if (m_iMode == MODE_FILMS) {
        const VoskString& film = static_cast<CThumbnailMovie*>(record)->GetMovieName();
        // The film name becomes part of a path, so an empty or refused name is turned down before
        // m_kFilmPath is touched.
        if (film.IsEmpty() || !AppIsSafeMenuFileName(film, "film")) {
            PlayDeniedSound();
            return;
        }
        AppGetDataPath(menu.m_kFilmPath, film, "Video");
    } else {
        // Cast and series share one id field, and m_ucSeries tells them apart: series stores 1,
        // cast 0. The record's own id is stored, not its carousel position.
        menu.m_ucSeries = m_iMode == MODE_SERIES ? 1 : 0;
        menu.m_iThumbnailPictureId = record->GetId();
    }
    PlayConfirmSound();
    m_iResult = RESULT_CHOSEN;
    SetResult(static_cast<std::uint32_t>(m_iResult));
    Leave();
    Close();
}

void CWinSelectMedia::Leave()
{
    // Both ways out come through here before Close. The position is kept under the current mode,
    // so each kind reopens at its own entry.
    if (CAppDataManager* data = AppMenuDataManager())
        data->GetMenuData().SetMediaPosition(m_iMode, GetCurrentItem());
}

void CWinSelectMedia::OnHideEnd()
{
    m_kThumbnails.Release();
    // The frame's node is cleared as well, or it would keep the last picture after the thumbnails
    // are released.
    if (CVoskMenuControl* frame = m_kPictureFrame.GetControl())
        AppSetNodePicture(frame->GetSceneNode(), nullptr);
}

bool CWinSelectMedia::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        Choose();
        return true;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        m_iResult = RESULT_BACK;
        SetResult(static_cast<std::uint32_t>(m_iResult));
        PlayCancelSound();
        Leave();
        Close();
        return true;
    }
    return false;
}
