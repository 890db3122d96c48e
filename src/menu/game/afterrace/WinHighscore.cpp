// The highscore screen (see WinHighscore.h).
#include "menu/game/afterrace/WinHighscore.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppGameData.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"

namespace {

// Text of the hint for the back key, the only hint this window gives.
constexpr std::int32_t kHighscoreTextBack = 1004;
// The reverse direction of a track has its id + 20.
constexpr std::int32_t kHighscoreReverseOffset = 20;

// Reads the requested item, the value last asked for. A missing carousel counts as standing on its
// first item, so the table can still be filled without it.
std::int32_t HighscoreItem(const CVoskMenuControlField& field)
{
    const CVoskMenuPropertyInt* item = AppCarouselItem(field);
    return item ? item->GetRequested() : 0;
}

} // namespace

CWinHighscore::CWinHighscore(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinHighscore"), VoskString("ScrHighscore.nif")),
      m_kType(VoskString("CrsType")), m_kTrack(VoskString("CrsTrack")),
      m_kDirection(VoskString("CrsDirection"))
{
    SetDress(MenuDress(NoHint(), Hint(kHighscoreTextBack)));
    for (std::uint32_t i = 0; i < kRows; ++i) {
        // The scene's labels count from 1: row 0 uses LblHighscore1 for the name and
        // LblHighscore1Value for the time.
        m_akNames[i].SetName(VoskString::Format("LblHighscore%u", i + 1));
        m_akTimes[i].SetName(VoskString::Format("LblHighscore%uValue", i + 1));
    }
}

CWinHighscore::~CWinHighscore() = default;

void CWinHighscore::BindControls()
{
    for (std::uint32_t i = 0; i < kRows; ++i) {
        BindControl(m_akNames[i]);
        BindControl(m_akTimes[i]);
    }
    BindControl(m_kType);
    BindControl(m_kTrack);
    BindControl(m_kDirection);

    // Emptied first, so that binding the controls again does not list each track twice.
    m_kForward.clear();
    m_kReverse.clear();
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr;
    // Without the application or its settings the list is empty: the track carousel gets no items
    // and the table stays blank.
    const CVoskValueList tracks(settings ? settings->GetString("order", "tracks", "") : VoskString());
    for (int i = 0; i < tracks.GetCount(); ++i) {
        const std::int32_t id = tracks.GetInt(i);
        // Both lists grow together, so one carousel position is valid in either. A track id of 3
        // is stored as 3 here and as 23 in the reverse list.
        m_kForward.push_back(id);
        m_kReverse.push_back(id + kHighscoreReverseOffset);
    }
}

void CWinHighscore::RegisterEvents()
{
    for (CVoskMenuControlField* field : {&m_kType, &m_kTrack, &m_kDirection}) {
        CVoskMenuPropertyInt* item = AppCarouselItem(*field);
        auto* carousel = dynamic_cast<CVoskMenuControlInteractive*>(field->GetControl());
        if (!item || !carousel)
            continue;
        // The table is refilled once the item has changed, while the selection sound belongs to
        // the start of the change.
        item->AddChangedEvent(CVoskMenuEvent::Bind(this, &CWinHighscore::Activate));
        item->AddChangingEvent(
            CVoskMenuEvent::Bind<CAppStateWindow>(this, &CAppStateWindow::PlaySelectionSoundEvent));
        carousel->GetFocussed().AddLeavingTrue(
            CVoskMenuEvent::Bind<CAppStateWindow>(this, &CAppStateWindow::PlayFocusSoundEvent));
    }
}

void CWinHighscore::OnShowBegin()
{
    // The carousel never offers a position past the lists.
    if (CVoskMenuPropertyInt* count = AppCarouselItemCount(m_kTrack))
        count->Set(static_cast<std::int32_t>(m_kForward.size()));
    for (CVoskMenuControlField* field : {&m_kType, &m_kTrack, &m_kDirection})
        if (CVoskMenuPropertyInt* item = AppCarouselItem(*field))
            item->Set(0);
    // The type carousel is hidden, but its item was set to 0 above and OnActivate still reads it:
    // any other type would leave the table blank.
    if (CVoskMenuControl* type = m_kType.GetControl())
        type->SetVisible(false);
}

void CWinHighscore::OnShowEnd()
{
    // Puts the focus back on the track carousel, wherever the player left it.
    CAppMenuWindow* window = GetMenuWindow();
    if (auto* track = dynamic_cast<CVoskMenuControlInteractive*>(m_kTrack.GetControl()); window && track)
        window->SetFocus(track);
}

void CWinHighscore::OnActivate()
{
    // Item 1 of the direction carousel is the reverse direction; any other value reads the forward
    // list.
    const std::vector<std::int32_t>& ids = HighscoreItem(m_kDirection) == 1 ? m_kReverse : m_kForward;
    const std::int32_t position = HighscoreItem(m_kTrack);
    const CAppGameDataTrackHighscores* list = nullptr;
    CAppDataManager* data = AppMenuDataManager();
    // The position must lie inside the list: with four tracks 0 to 3 are accepted. Otherwise the
    // list pointer stays null and the rows below are blanked.
    if (data && HighscoreItem(m_kType) == 0 && position >= 0 &&
        static_cast<std::size_t>(position) < ids.size())
        list =
            data->GetGameData().GetHighscores().GetTrackHighscores(ids[static_cast<std::size_t>(position)]);
    // All the rows are written each time, so nothing of the track shown before remains. With three
    // stored laps, rows 0 to 2 are filled and rows 3 and 4 get an empty name and a time of zero.
    for (std::uint32_t i = 0; i < kRows; ++i) {
        auto* name = m_akNames[i].GetControlAs<CVoskMenuControlLabel>();
        auto* time = m_akTimes[i].GetControlAs<CVoskMenuControlLabel>();
        if (list && i < list->GetCount()) {
            SetLabelText(name, list->GetAt(i).m_kName);
            SetLabelText(time, FormatRaceTime(list->GetAt(i).m_fTime));
        } else {
            SetLabelText(name, VoskString());
            SetLabelText(time, FormatRaceTime(0.0f));
        }
    }
}

bool CWinHighscore::OnActionReleased(std::int32_t action)
{
    // Other actions are reported as not taken.
    if (action != CVoskMenuControl::ACTION_BACK)
        return false;
    return BackAndClose();
}
