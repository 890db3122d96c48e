// The track screen (see WinSelectTrack.h).
#include "menu/game/frontend/WinSelectTrack.h"

#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/frontend/FrontEndNodes.h"

#include <vector>

namespace {

// The Track record of the id, or null: the table answers an unknown id with
// its first record.
const CTrack* SelectableTrackRecord(std::int32_t id)
{
    CAppDataManager* data = AppMenuDataManager();
    if (!data || !data->GetDatabase().GetTrackTable())
        return nullptr;
    const CTrack* track = data->GetDatabase().FindTrack(id);
    return track && track->GetId() == id ? track : nullptr;
}

} // namespace

// OnShowBegin turns the settings list into m_aTrackIds and restores the last quick race choice to
// the three carousels. Carousel events then refresh the lock and picture, and select writes the
// choice back in the same encoding that OnShowBegin reads.
CWinSelectTrack::CWinSelectTrack(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSelectTrack"), VoskString("ScrSelectTrack.nif")),
      m_kTrack(VoskString("CrsSelectTrack")), m_kTime(VoskString("CrsSelectTime")),
      m_kDirection(VoskString("CrsSelectDirection")), m_kPicture(VoskString("FrmSelectTrack")),
      m_kLocked(VoskString("LblLocked"))
{
    SetDress(MenuDress(Hint(1001), Hint(1004)));
}

CWinSelectTrack::~CWinSelectTrack() = default;

void CWinSelectTrack::BindControls()
{
    for (CVoskMenuControlField* field : {&m_kTrack, &m_kTime, &m_kDirection, &m_kPicture, &m_kLocked})
        BindControl(*field);
}

void CWinSelectTrack::RegisterEvents()
{
    AppRegisterCarousel(this, m_kTrack, CVoskMenuEvent::Bind(this, &CWinSelectTrack::OnTrackChanged));
    AppRegisterCarousel(this, m_kDirection, CVoskMenuEvent::Bind(this, &CWinSelectTrack::OnDirectionChanged));
    // Time of day affects neither lock nor picture, so this carousel has no change handler; its
    // value is read when select is pressed.
    AppRegisterCarousel(this, m_kTime, nullptr);
}

void CWinSelectTrack::OnShowBegin()
{
    SetResult(RESULT_NONE);
    // The menu data keeps pictures for ids 1..19 only (a larger id would show
    // another track's picture): such ids are left out.
    m_aTrackIds.RemoveAll();
    // Because ids can be left out, a carousel item is an index into the filtered list, not an id.
    // With 5, 30, 7 listed, item 1 is track 7.
    const CVoskArray<std::int32_t> listed = AppMainSettingsIds("order", "tracks");
    for (std::uint32_t i = 0; i < listed.GetSize(); ++i) {
        if (listed[i] < 1 || listed[i] > kMaxTrackId) {
            VoskLevelLog("Track screen: track id %d of [order] \"tracks\" is outside 1..%d; left out",
                         listed[i], kMaxTrackId);
            continue;
        }
        m_aTrackIds.Add(listed[i]);
    }
    if (m_aTrackIds.GetSize() == 0)
        VoskLevelLog("Track screen: [order] \"tracks\" names no track; only back is possible");

    std::vector<std::int32_t> names;
    for (std::uint32_t i = 0; i < m_aTrackIds.GetSize(); ++i) {
        const CTrack* track = SelectableTrackRecord(m_aTrackIds[i] % 20);
        // A track without a record still gets an entry, with text id -1, so names and ids stay in
        // step.
        names.push_back(track ? track->GetTextIdName() : -1);
    }
    // A text carousel takes its item count from the names; another kind of carousel only gets the
    // number of tracks.
    if (auto* text = m_kTrack.GetControlAs<CVoskMenuControlCarouselText>())
        text->SetItems(std::vector<VoskString>(names.size()), names);
    else if (CVoskMenuPropertyInt* count = AppCarouselItemCount(m_kTrack))
        count->Set(static_cast<std::int32_t>(m_aTrackIds.GetSize()));

    CAppDataManager* data = AppMenuDataManager();
    const CAppGameData* game = data ? &data->GetGameData() : nullptr;
    // The stored index counts from 0 and adds 20 for the reverse direction. Index 24 becomes 25,
    // which is above 20, so it means track 5 in reverse; index 4 is track 5 forward. Without game
    // data the screen starts on track 1, forward.
    std::int32_t track = game ? static_cast<std::int32_t>(game->GetQuickRace().m_uiTrackIndex) + 1 : 1;
    bool reverse = false;
    if (track > 20) {
        reverse = true;
        track -= 20;
    }
    // Position 0 stands when the stored track is not in the filtered list.
    std::int32_t position = 0;
    for (std::uint32_t i = 0; i < m_aTrackIds.GetSize(); ++i)
        if (m_aTrackIds[i] == track) {
            position = static_cast<std::int32_t>(i);
            break;
        }
    AppShowCarouselItem(m_kTrack, position);
    if (game)
        AppShowCarouselItem(m_kTime, static_cast<std::int32_t>(game->GetQuickRace().m_uiTimeOfDay));
    AppShowCarouselItem(m_kDirection, reverse ? 1 : 0);
    const bool reverseLocked = game && game->GetReverseLock() != 0;
    // While reverse is locked, a stored reverse choice is put back to forward and the direction
    // field is hidden, so the player cannot be left on a direction they have no way to change.
    if (reverseLocked)
        AppShowCarouselItem(m_kDirection, 0);
    AppShowField(m_kDirection, !reverseLocked);
    // The lock depends on both the track and direction carousels, so it is worked out only after
    // they have their positions.
    UpdateLock();
    UpdatePicture();
}

void CWinSelectTrack::OnShowEnd()
{
    auto* track = m_kTrack.GetControlAs<CVoskMenuControlInteractive>();
    if (CAppMenuWindow* window = GetMenuWindow(); window && track)
        window->SetFocus(track);
}

std::int32_t CWinSelectTrack::GetCurrentTrackId() const
{
    const std::int32_t item = AppCarouselTarget(m_kTrack);
    // Returns 0 for no track, which cannot clash with a listed id because these start at 1.
    if (item < 0 || static_cast<std::uint32_t>(item) >= m_aTrackIds.GetSize())
        return 0;
    return m_aTrackIds[static_cast<std::uint32_t>(item)];
}

bool CWinSelectTrack::IsLocked() const
{
    const std::int32_t id = GetCurrentTrackId();
    CAppDataManager* data = AppMenuDataManager();
    // Whatever cannot be resolved counts as locked, so select refuses an id that has no Track
    // record.
    if (id == 0 || !data || !SelectableTrackRecord(id))
        return true;
    const CAppGameData& game = data->GetGameData();
    // Locks count from 0, so track 5 is lock 4. Forward needs only the track to be open; the other
    // direction also needs the general reverse lock to be off.
    const bool locked = game.GetTrackLocked(static_cast<std::uint32_t>(id - 1)) != 0;
    if (AppCarouselTarget(m_kDirection) == 0)
        return locked;
    return locked || game.GetReverseLock() != 0;
}

void CWinSelectTrack::UpdateLock()
{
    // The scope object has to be created before the two field changes and lasts until the function
    // returns.
    CAppMenuImmediateScope immediate(GetMenuLevel(), true);
    const bool locked = IsLocked();
    AppShowField(m_kLocked, locked);
    // Label and picture exclude each other: exactly one of them is asked to show.
    AppShowField(m_kPicture, !locked);
}

void CWinSelectTrack::UpdatePicture()
{
    CVoskMenuControl* frame = m_kPicture.GetControl();
    NiAVObject* node = frame ? frame->GetSceneNode() : nullptr;
    CAppDataManager* data = AppMenuDataManager();
    const std::int32_t id = GetCurrentTrackId();
    // Id 0 must be caught before the subtraction, which would otherwise wrap to a huge unsigned
    // index. The picture is set even for a locked track, since UpdateLock decides whether its
    // field is visible.
    NiTexturingProperty* picture =
        data && id > 0
            ? data->GetMenuData().GetTrackEntry(static_cast<std::uint32_t>(id - 1)).m_spPicture.Get()
            : nullptr;
    AppSetNodePicture(node, picture);
}

void CWinSelectTrack::OnTrackChanged(CVoskMenuNode*)
{
    UpdateLock();
    UpdatePicture();
}

// Both directions of a track share one picture, so only the lock needs refreshing.
void CWinSelectTrack::OnDirectionChanged(CVoskMenuNode*) { UpdateLock(); }

bool CWinSelectTrack::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        // An empty list offers nothing to choose.
        if (m_aTrackIds.GetSize() == 0)
            return true;
        // The lock is worked out afresh from the carousels instead of being read from the label. A
        // refusal still returns true, as the action has been dealt with.
        if (IsLocked()) {
            PlayDeniedSound();
            return true;
        }
        PlayConfirmSound();
        if (CAppDataManager* data = AppMenuDataManager()) {
            CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
            // Track 5 in reverse is stored as 5 - 1 + 20 = 24, the form OnShowBegin takes apart
            // again. A change to the 20 has to be made in both places.
            quick.m_uiTrackIndex = static_cast<std::uint32_t>(
                GetCurrentTrackId() - 1 + 20 * (AppCarouselTarget(m_kDirection) != 0 ? 1 : 0));
            // A negative carousel answer is raised to 0 first, as the unsigned cast would make it
            // a huge value.
            quick.m_uiTimeOfDay = static_cast<std::uint32_t>(std::max(0, AppCarouselTarget(m_kTime)));
        }
        SetResult(RESULT_CHOSEN);
        Close();
        return true;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        // Back leaves the quick race's track and time as they were, because only select writes
        // them.
        SetResult(RESULT_BACK);
        return BackAndClose();
    }
    return false;
}
