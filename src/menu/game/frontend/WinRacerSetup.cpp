// The racer set-up screen (see WinRacerSetup.h).
#include "menu/game/frontend/WinRacerSetup.h"

#include "app/scene/VoskNiScene.h"
#include "engine/scene/NiNode.h"
#include "gamedata/AppDataManager.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"

namespace {

// Lets the player adjust a quick race and writes the choices to the saved game's settings on
// accept. OnSceneLoaded measures where each row rests, OnShowBegin finds the table entry for the
// player and play mode, shows and fills its rows and closes them up, and OnActionReleased reads
// the carousels back. These names, the control fields, the rows and the saved values are all
// indexed by the Carousel enum, so a new carousel has to take the same place in each of them.
constexpr const char* kRacerSetupCarousels[CWinRacerSetup::CAROUSEL_COUNT] = {
    "CrsLaps", "CrsDifficulty", "CrsDamage", "CrsTraffic", "CrsPolice", "CrsGhostCar", "CrsCatchup"};

// Which carousels a set-up shows and which items come from the settings
// (the others show 0); the set-ups not listed change only the laps.
struct SRacerSetup {
    // This and uiPlayMode form the key, and each pair occurs once in the table, so OnShowBegin
    // finds one match at most.
    bool bTwoPlayers;
    std::uint32_t uiPlayMode;
    std::uint32_t uiShown;     // bits of Carousel
    // Independent of uiShown: a hidden carousel can still be loaded, so that accepting writes its
    // old value back. Difficulty is loaded by all the set-ups for this reason, even where its row
    // is hidden.
    std::uint32_t uiFromSaved; // bits of Carousel
};

// Traffic is carousel 3 and gives 8; laps, damage and traffic together give 1 + 4 + 8 = 13.
constexpr std::uint32_t RacerSetupBit(std::int32_t carousel) { return 1u << carousel; }

// Laps appear in no uiFromSaved mask because OnShowBegin sets them ahead of the search. Police
// appear in neither mask, so their row stays hidden and is stored as off.
constexpr SRacerSetup kRacerSetups[] = {
    {false, 0,
     RacerSetupBit(CWinRacerSetup::CAROUSEL_LAPS) | RacerSetupBit(CWinRacerSetup::CAROUSEL_TRAFFIC) |
         RacerSetupBit(CWinRacerSetup::CAROUSEL_DAMAGE),
     RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY) | RacerSetupBit(CWinRacerSetup::CAROUSEL_TRAFFIC) |
         RacerSetupBit(CWinRacerSetup::CAROUSEL_DAMAGE)},
    {false, 1,
     RacerSetupBit(CWinRacerSetup::CAROUSEL_LAPS) | RacerSetupBit(CWinRacerSetup::CAROUSEL_TRAFFIC) |
         RacerSetupBit(CWinRacerSetup::CAROUSEL_GHOST_CAR),
     RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY) | RacerSetupBit(CWinRacerSetup::CAROUSEL_TRAFFIC) |
         RacerSetupBit(CWinRacerSetup::CAROUSEL_GHOST_CAR)},
    {false, 3,
     RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY) | RacerSetupBit(CWinRacerSetup::CAROUSEL_TRAFFIC),
     RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY) | RacerSetupBit(CWinRacerSetup::CAROUSEL_CATCH_UP)},
    {true, 2,
     RacerSetupBit(CWinRacerSetup::CAROUSEL_LAPS) | RacerSetupBit(CWinRacerSetup::CAROUSEL_CATCH_UP) |
         RacerSetupBit(CWinRacerSetup::CAROUSEL_DAMAGE),
     RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY) | RacerSetupBit(CWinRacerSetup::CAROUSEL_CATCH_UP) |
         RacerSetupBit(CWinRacerSetup::CAROUSEL_DAMAGE)},
    {true, 3, RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY),
     RacerSetupBit(CWinRacerSetup::CAROUSEL_DIFFICULTY) | RacerSetupBit(CWinRacerSetup::CAROUSEL_CATCH_UP)},
};

} // namespace

CWinRacerSetup::CWinRacerSetup(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinRacerSetup"), VoskString("ScrRacerSetup.nif"))
{
    SetDress(MenuDress(Hint(1001), Hint(1004)));
    // The fields of the array are built without names, so they get them here, ahead of
    // BindControls.
    for (std::int32_t i = 0; i < CAROUSEL_COUNT; ++i)
        m_akCarousels[i].SetName(VoskString(kRacerSetupCarousels[i]));
}

CWinRacerSetup::~CWinRacerSetup() = default;

void CWinRacerSetup::BindControls()
{
    for (CVoskMenuControlField& field : m_akCarousels)
        BindControl(field);
}

void CWinRacerSetup::OnSceneLoaded(CVoskNiScene& scene)
{
    NiNode* root = scene.GetRoot();
    // Brings the world transforms and bounds up to date, as the measurements below are taken from
    // them.
    if (root)
        root->Update(-1.0f);
    for (std::int32_t i = 0; i < CAROUSEL_COUNT; ++i) {
        SRow& row = m_akRows[i];
        // Starts from an empty row, so loading the scene again does not add to the old list of
        // parts.
        row = SRow();
        m_aiRow[i] = -1;
        row.m_spNode = root ? NiDynamicCast<NiNode>(root->FindByName(kRacerSetupCarousels[i])) : nullptr;
        if (!row.m_spNode)
            continue;
        NiNode& node = *row.m_spNode;
        const float scale = node.GetWorldScale();
        // The centre is measured in world space and then turned back by the inverse rotation and
        // divided by the scale. At scale 2 without rotation, a centre 6 units from the node
        // becomes 3 in the node's own frame. A scale of 0 skips the division.
        const NiPoint3 offset = node.GetWorldBound().GetCenter() - node.GetWorldTranslate();
        row.m_kCentre = node.GetWorldRotate().Transposed() * offset * (scale != 0.0f ? 1.0f / scale : 1.0f);
        for (unsigned int k = 0; k < node.GetArrayCount(); ++k) {
            NiAVObject* part = node.GetAt(k);
            // An empty child place gets a zero entry, so that index k means the same child here
            // and in CloseUpRows.
            row.m_kParts.push_back(part ? part->GetTranslate() : NiPoint3(0.0f, 0.0f, 0.0f));
        }
        // Until CloseUpRows runs, a row the scene has counts as standing in its own place.
        m_aiRow[i] = i;
    }
}

void CWinRacerSetup::CloseUpRows()
{
    // The rows the scene has, top to bottom in carousel order.
    std::int32_t free = 0;
    for (std::int32_t i = 0; i < CAROUSEL_COUNT; ++i) {
        SRow& row = m_akRows[i];
        if (!row.m_spNode)
            continue;
        // Places whose node the scene lacks cannot take a row. As free moves on only past those
        // and past shown rows, it is no greater than i here, and rows move up but not down.
        while (free < CAROUSEL_COUNT && !m_akRows[free].m_spNode)
            ++free;
        // With laps (0), damage (2) and traffic (3) shown and all nodes present, they go to rows
        // 0, 1 and 2. A hidden carousel keeps its own row and uses up none.
        const std::int32_t target = m_abShown[i] ? free : i;
        if (m_abShown[i])
            ++free;
        m_aiRow[i] = target;
        // The difference of the two centres is applied as it is, so it fits only while the rows'
        // nodes share the same frame.
        const NiPoint3 shift = m_akRows[target].m_kCentre - row.m_kCentre;
        NiNode& node = *row.m_spNode;
        // The shift is added to the resting offsets, not to the present ones, so opening the
        // screen again does not add up shifts.
        for (unsigned int k = 0; k < node.GetArrayCount() && k < row.m_kParts.size(); ++k)
            if (NiAVObject* part = node.GetAt(k))
                part->SetTranslate(row.m_kParts[k] + shift);
        node.Update(-1.0f);
    }
}

void CWinRacerSetup::RegisterEvents()
{
    // No change handler is needed: the carousels do not affect each other, and they are read when
    // select is released.
    for (CVoskMenuControlField& field : m_akCarousels)
        AppRegisterCarousel(this, field, nullptr);
}

void CWinRacerSetup::ShowCarousel(std::int32_t which, bool shown)
{
    // Noted even without a control, because CloseUpRows and the storing of traffic and police go
    // by this flag.
    m_abShown[which] = shown;
    if (CVoskMenuControl* control = m_akCarousels[which].GetControl())
        control->SetVisible(shown);
}

std::int32_t CWinRacerSetup::Item(std::int32_t which) const
{
    return AppCarouselTarget(m_akCarousels[which]);
}

void CWinRacerSetup::OnShowBegin()
{
    SetResult(RESULT_NONE);
    CAppDataManager* data = AppMenuDataManager();
    if (!data)
        return;
    const CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
    // Laps are set for each play mode; without a matching table entry, the other carousels keep
    // their last items and visibility.
    AppShowCarouselItem(m_akCarousels[CAROUSEL_LAPS], static_cast<std::int32_t>(quick.m_uiLapChoice));
    const bool twoPlayers = quick.m_uiPlayerMode != 0;
    for (const SRacerSetup& setup : kRacerSetups) {
        if (setup.bTwoPlayers != twoPlayers || setup.uiPlayMode != quick.m_uiPlayMode)
            continue;
        // Listed in the order of the Carousel enum, as the loop indexes it with i; the
        // difficulty's value is m_uiCopTimeChoice.
        const std::int32_t saved[CAROUSEL_COUNT] = {static_cast<std::int32_t>(quick.m_uiLapChoice),
                                                    static_cast<std::int32_t>(quick.m_uiCopTimeChoice),
                                                    quick.m_ucDamage,
                                                    quick.m_ucTraffic,
                                                    quick.m_ucPolice,
                                                    quick.m_ucGhostCar,
                                                    quick.m_ucCatchUp};
        for (std::int32_t i = 0; i < CAROUSEL_COUNT; ++i) {
            ShowCarousel(i, (setup.uiShown & RacerSetupBit(i)) != 0);
            if (i != CAROUSEL_LAPS)
                AppShowCarouselItem(m_akCarousels[i], (setup.uiFromSaved & RacerSetupBit(i)) ? saved[i] : 0);
        }
    }
    // Has to follow the loop, since it places the rows by the visibility set there.
    CloseUpRows();
}

void CWinRacerSetup::OnShowEnd()
{
    CAppDataManager* data = AppMenuDataManager();
    // Both set-ups for play mode 3 hide the laps and show the difficulty, so the focus starts
    // there.
    const bool chase = data && data->GetGameData().GetQuickRace().m_uiPlayMode == 3;
    auto* focus = m_akCarousels[chase ? CAROUSEL_DIFFICULTY : CAROUSEL_LAPS]
                      .GetControlAs<CVoskMenuControlInteractive>();
    if (CAppMenuWindow* window = GetMenuWindow(); window && focus)
        window->SetFocus(focus);
}

bool CWinRacerSetup::OnActionReleased(std::int32_t action)
{
    if (action == CVoskMenuControl::ACTION_SELECT) {
        PlayConfirmSound();
        if (CAppDataManager* data = AppMenuDataManager()) {
            CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
            // Overwritten below for play mode 3: 4 with one player, 0 with two.
            quick.m_uiLapChoice = static_cast<std::uint32_t>(Item(CAROUSEL_LAPS));
            quick.m_uiSettingA = 1;
            // For the on/off settings, item 1 means on and anything else off.
            quick.m_ucDamage = Item(CAROUSEL_DAMAGE) == 1;
            // Traffic and police also need their row to be shown, so a leftover item of a hidden
            // carousel cannot switch them on.
            quick.m_ucTraffic = Item(CAROUSEL_TRAFFIC) == 1 && m_abShown[CAROUSEL_TRAFFIC];
            quick.m_ucPolice = Item(CAROUSEL_POLICE) == 1 && m_abShown[CAROUSEL_POLICE];
            quick.m_ucGhostCar = Item(CAROUSEL_GHOST_CAR) == 1;
            quick.m_ucCatchUp = Item(CAROUSEL_CATCH_UP) == 1;
            quick.m_uiCopTimeChoice = static_cast<std::uint32_t>(Item(CAROUSEL_DIFFICULTY));
            // A chase runs against the clock, not a number of laps.
            if (quick.m_uiPlayMode == 3)
                quick.m_uiLapChoice = quick.m_uiPlayerMode != 0 ? 0 : 4;
        }
        SetResult(RESULT_ACCEPTED);
        Close();
        return true;
    }
    if (action == CVoskMenuControl::ACTION_BACK) {
        // Leaves the quick-race settings as they were, since only select writes them.
        SetResult(RESULT_BACK);
        return BackAndClose();
    }
    return false;
}
