// The car screen (see WinSelectCar.h).
#include "menu/game/frontend/WinSelectCar.h"

#include "app/scene/VoskNiVertexPaintIterator.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppMenuData.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuActionHandler.h"
#include "menu/game/AppMenuCarousel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/frontend/FrontEndNodes.h"

#include <vector>

namespace {

// The slot nodes in carousel order: the last three cars, the 24 places, then
// the first four again.
VoskString CarSlotName(std::int32_t slot)
{
    // Slots 0 to 2 give the dummies 22 to 24.
    if (slot < 3)
        return VoskString::Format("CrsSelectionCarValue%02ddummy", 22 + slot);
    // Slots 3 to 26 give the places 01 to 24; slot 27 then starts the second row of dummies at 01.
    if (slot < 27)
        return VoskString::Format("CrsSelectionCarValue%02d", slot - 2);
    return VoskString::Format("CrsSelectionCarValue%02ddummy", slot - 26);
}

// The first material property on the node or, depth first, below it.
NiMaterialProperty* FindSwatchMaterial(NiAVObject* root)
{
    // Walks the tree with its own stack instead of recursion. A node's own property is tested
    // before its children.
    std::vector<NiAVObject*> stack;
    if (root)
        stack.push_back(root);
    while (!stack.empty()) {
        NiAVObject* object = stack.back();
        stack.pop_back();
        if (auto* material = static_cast<NiMaterialProperty*>(object->GetProperty(NiProperty::MATERIAL)))
            return material;
        // Children are pushed last to first, so the first child is taken from the stack first and
        // the search keeps the scene's order.
        if (auto* node = NiDynamicCast<NiNode>(object))
            for (unsigned int i = node->GetArrayCount(); i-- > 0;)
                if (NiAVObject* child = node->GetAt(i))
                    stack.push_back(child);
    }
    return nullptr;
}

// The menu entry of a car id, or null outside the menu data's cars.
const CAppMenuDataVehicleColor* MenuCarEntry(std::int32_t carId)
{
    CAppDataManager* data = AppMenuDataManager();
    // Car ids start at 1 while the entries start at 0, so id 1 is entry 0 and id 0 has no entry.
    if (!data || carId < 1 || carId > static_cast<std::int32_t>(CAppMenuData::kCars))
        return nullptr;
    return &data->GetMenuData().GetCarEntry(static_cast<std::uint32_t>(carId - 1));
}

bool IsLeagueCarChoice()
{
    // Tells where the choice is read and stored: the menu data's championship car when true, a
    // player's quick-race car otherwise.
    CAppDataManager* data = AppMenuDataManager();
    return data && data->GetMenuData().m_uiChampionshipMode == 1;
}

} // namespace

CWinSelectCar::CWinSelectCar(CAppStateMenuBase* owner)
    : CAppStateWindow(owner, VoskString("WinSelectCar"), VoskString("ScrSelectCar.nif")),
      m_kTitle(VoskString("LblSelectCarTitle")), m_kCars(VoskString("CrsSelectionCar")),
      m_kColors(VoskString("CrsSelectionColor")), m_kLocked(VoskString("LblLocked"))
{
    SetDress(SDress{{true, true, false, true, false}, Hint(1001), Hint(1004)});
}

CWinSelectCar::~CWinSelectCar()
{
    // For a window destroyed without OnStop; after OnStop there is no child left to detach.
    if (m_spPreviewNode)
        m_spPreviewNode->DetachAllChildren();
}

void CWinSelectCar::OnStart()
{
    CAppStateWindow::OnStart();
    // The player counts from 0: 1 is the second player, whose car and paint are m_uiCarIndex2 and
    // m_uiPaint2. The handler is chosen once per start, so the player has to be set before that.
    if (m_iPlayer == 1)
        SetActionHandler(new CAppMenuActionHandlerCtrl2(this));
    else
        SetActionHandler(new CAppMenuActionHandlerCtrl1(this));
}

void CWinSelectCar::OnStop()
{
    CAppStateWindow::OnStop();
    // The preview belongs to the menu data: it leaves this scene with the
    // screen.
    if (m_spPreviewNode)
        m_spPreviewNode->DetachAllChildren();
    // With no current car or colour, the next UpdateSelection treats whatever it finds as new and
    // sets up everything again.
    m_iCurrentCarId = m_iCurrentColor = -1;
}

void CWinSelectCar::BindControls()
{
    for (CVoskMenuControlField* field : {&m_kTitle, &m_kCars, &m_kColors, &m_kLocked})
        BindControl(*field);
}

// Finds the scene's nodes once by name and keeps them. A node the scene lacks is kept as null, and
// the code that uses the slots, swatches and preview checks for that.
void CWinSelectCar::OnSceneLoaded(CVoskNiScene& scene)
{
    NiNode* root = scene.GetRoot();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        m_aspSlots[slot] =
            root ? NiDynamicCast<NiNode>(root->FindByName(CarSlotName(slot).GetChars())) : nullptr;
    m_spPreviewNode = root ? NiDynamicCast<NiNode>(root->FindByName("NulSelectedCar")) : nullptr;
    if (m_spPreviewNode)
        m_spPreviewNode->SetScale(kPreviewScale);
    for (std::int32_t k = 0; k < kSwatchCount; ++k) {
        // Swatch k belongs to the node numbered k + 1, so swatch 0 is "CrsSelectionColorValue01".
        const VoskString name = VoskString::Format("CrsSelectionColorValue%02d", k + 1);
        m_aspSwatches[k] = FindSwatchMaterial(root ? root->FindByName(name.GetChars()) : nullptr);
    }
}

void CWinSelectCar::RegisterEvents()
{
    // Both carousels share one handler. UpdateSelection works out which of them moved by comparing
    // with the car and colour it noted last.
    AppRegisterCarousel(this, m_kCars, CVoskMenuEvent::Bind(this, &CWinSelectCar::OnCarouselChanged));
    AppRegisterCarousel(this, m_kColors, CVoskMenuEvent::Bind(this, &CWinSelectCar::OnCarouselChanged));
}

CVoskMenuControlLabel* CWinSelectCar::GetTitleLabel() const
{
    return m_kTitle.GetControlAs<CVoskMenuControlLabel>();
}

// Gives null for a slot outside the array as well as for a missing node, so FillSlots needs a
// single check.
NiNode* CWinSelectCar::GetSlotNode(std::int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_aspSlots[slot].Get() : nullptr;
}

NiMaterialProperty* CWinSelectCar::GetSwatchMaterial(std::int32_t swatch) const
{
    return swatch >= 0 && swatch < kSwatchCount ? m_aspSwatches[swatch].Get() : nullptr;
}

bool CWinSelectCar::IsCarLocked(std::int32_t carId)
{
    CAppDataManager* data = AppMenuDataManager();
    // Locks count only outside a championship: with any championship mode but 0, each car is free
    // to choose.
    if (!data || carId < 1 || data->GetMenuData().m_uiChampionshipMode != 0)
        return false;
    return data->GetGameData().GetCarLocked(static_cast<std::uint32_t>(carId - 1)) != 0;
}

void CWinSelectCar::FillCarIds()
{
    // Cleared before the data is checked, so a missing data manager leaves an empty list instead
    // of an old one.
    m_aCarIds.RemoveAll();
    CAppDataManager* data = AppMenuDataManager();
    if (!data)
        return;
    CVoskArray<std::int32_t> listed;
    if (IsLeagueCarChoice()) {
        // The current league's cars; a championship or league index kept from
        // an older run that the tables no longer hold offers none.
        const CAppMenuData& menu = data->GetMenuData();
        const CAppMenuDataChampionship* championship = menu.FindCurrentChampionship();
        const std::uint32_t league = championship ? championship->m_uiValue : 0;
        // The limit of 4 guards the index into m_akLeagues. The 0 set for a missing championship
        // is not used, because the pointer is tested first.
        if (championship && league < 4)
            for (std::int32_t id : championship->m_akLeagues[league].m_kAvailableCarIds)
                listed.Add(id);
        else
            VoskLevelLog("Car screen: no current league (championship %u); no cars",
                         menu.m_uiCurrentChampionship);
    } else {
        // Any category other than police and fugitive uses the general list. The order of the ids
        // in the settings becomes the order in the carousel.
        const char* key = m_iVehicleCategory == CATEGORY_POLICE     ? "CopVehicles"
                          : m_iVehicleCategory == CATEGORY_FUGITIVE ? "FugitiveVehicles"
                                                                    : "vehicles";
        listed = AppMainSettingsIds("order", key);
    }
    // Only cars of the Cars table within the menu data's entries: another id
    // would show another car's picture, and storing it would leave a saved
    // game that no longer loads.
    for (std::uint32_t i = 0; i < listed.GetSize(); ++i) {
        const std::int32_t id = listed[i];
        const CCars* car = id >= 1 && id <= static_cast<std::int32_t>(CAppMenuData::kCars)
                               ? data->GetDatabase().FindCar(id)
                               : nullptr;
        // The record found must also carry the id asked for, so a lookup that returns some other
        // car is turned down as well.
        if (!car || car->GetId() != id) {
            VoskLevelLog("Car screen: car id %d is not among the cars; left out", id);
            continue;
        }
        // The scene has places for kMaxCars cars, and the slots wrap the list
        // around: more would index past them.
        if (m_aCarIds.GetSize() == static_cast<std::uint32_t>(kMaxCars)) {
            VoskLevelLog("Car screen: more than %d cars listed; the first %d are offered", kMaxCars,
                         kMaxCars);
            break;
        }
        m_aCarIds.Add(id);
    }
    if (m_aCarIds.GetSize() == 0)
        VoskLevelLog("Car screen: the car list is empty; only back is possible");
}

void CWinSelectCar::FillSlots()
{
    const std::int32_t n = static_cast<std::int32_t>(m_aCarIds.GetSize());
    // Without this, the remainder below would divide by zero.
    if (n == 0)
        return;
    // Fills three slots before the list and four after it with cars from the other end, so the
    // carousel seems to go round. Adding 3 * n keeps the dividend from going below zero at j = -3.
    // With 5 cars, j = -3 takes index 12 % 5 = 2, the third car from the end, and j = 5 takes
    // index 0 again.
    for (std::int32_t j = -3; j <= n + 3; ++j) {
        const std::int32_t id = m_aCarIds[static_cast<std::uint32_t>((3 * n + j) % n)];
        const CAppMenuDataVehicleColor* entry = MenuCarEntry(id);
        NiTexturingProperty* picture =
            entry ? (IsCarLocked(id) ? entry->GetLockedPicture() : entry->GetPicture()) : nullptr;
        if (NiNode* slot = GetSlotNode(j + 3)) {
            // The old picture goes first, so a slot whose car has none does not keep the one from
            // an earlier visit.
            slot->RemoveProperty(NiProperty::TEXTURING);
            if (picture)
                slot->AttachProperty(picture);
        }
    }
}

// Rebuilds the screen on each opening, as the category, the league or the locks may have changed.
// The list comes first, because the position, the item count and the slots all depend on it.
void CWinSelectCar::OnShowBegin()
{
    SetResult(RESULT_NONE);
    FillCarIds();
    CAppDataManager* data = AppMenuDataManager();
    std::int32_t wanted = 0;
    if (data) {
        const CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
        // The stored cars count from 0 and the ids from 1, so a stored 4 looks for id 5.
        wanted = IsLeagueCarChoice() ? static_cast<std::int32_t>(data->GetMenuData().m_uiChampionshipCar) + 1
                 : m_iPlayer == 1    ? static_cast<std::int32_t>(quick.m_uiCarIndex2) + 1
                                     : static_cast<std::int32_t>(quick.m_uiCarIndex1) + 1;
    }
    // A stored car that the list does not offer leaves the first one selected.
    std::int32_t position = 0;
    for (std::uint32_t i = 0; i < m_aCarIds.GetSize(); ++i)
        if (m_aCarIds[i] == wanted) {
            position = static_cast<std::int32_t>(i);
            break;
        }
    // The count is set before the item, and OnHideEnd resets them the other way round, so the item
    // does not point past the cars in between.
    if (CVoskMenuPropertyInt* count = AppCarouselItemCount(m_kCars))
        count->Set(static_cast<std::int32_t>(m_aCarIds.GetSize()));
    AppShowCarouselItem(m_kCars, position);
    FillSlots();
    if (CVoskMenuControl* cars = m_kCars.GetControl())
        AppUpdateNode(cars->GetSceneNode());
    // Forgets what change events may have noted while the carousel was being set, so the call
    // below does its full work for the first car.
    m_iCurrentCarId = m_iCurrentColor = -1;
    UpdateSelection();
}

// No carousel holds the focus here, because the window drives both at once through
// ForwardToCarousels.
void CWinSelectCar::OnShowEnd() { ClearFocus(); }

void CWinSelectCar::OnHideEnd()
{
    CAppMenuImmediateScope immediate(GetMenuLevel(), true);
    if (CVoskMenuPropertyInt* item = AppCarouselItem(m_kCars))
        item->Set(0);
    if (CVoskMenuPropertyInt* count = AppCarouselItemCount(m_kCars))
        count->Set(0);
}

// Brings colours, lock label and preview in line with the carousels. It can be called at any time:
// if neither car nor colour differs from the last call, only the label's and the colour carousel's
// visibility are set again.
void CWinSelectCar::UpdateSelection()
{
    CAppMenuImmediateScope immediate(GetMenuLevel(), true);
    CAppDataManager* data = AppMenuDataManager();
    const std::int32_t item = AppCarouselTarget(m_kCars);
    // The item is tested for being negative before the cast, and an empty list fails the
    // comparison for each item.
    if (!data || item < 0 || static_cast<std::uint32_t>(item) >= m_aCarIds.GetSize()) {
        // No car to show: nothing to choose, no colours, no preview.
        m_iCurrentCarId = m_iCurrentColor = -1;
        AppShowField(m_kLocked, false);
        AppShowField(m_kColors, false);
        if (m_spPreviewNode) {
            m_spPreviewNode->DetachAllChildren();
            AppUpdateNode(m_spPreviewNode);
        }
        return;
    }
    CAppMenuData& menu = data->GetMenuData();
    const std::int32_t id = m_aCarIds[static_cast<std::uint32_t>(item)];
    // Compared before m_iCurrentCarId is overwritten; the result decides below which way the
    // colour travels.
    const bool carChanged = id != m_iCurrentCarId;
    m_iCurrentCarId = id;
    const bool locked = IsCarLocked(id);
    AppShowField(m_kLocked, locked);
    AppShowField(m_kColors, !locked);
    const CAppMenuDataVehicleColor* entry = MenuCarEntry(id);
    const std::int32_t sets = entry ? static_cast<std::int32_t>(entry->GetColorSets().size()) : 0;
    NiNode* model = entry ? entry->GetPreviewModel() : nullptr;

    bool colorChanged = false;
    if (!carChanged) {
        // Same car: the carousel leads, and its colour is noted in the menu data under this car's
        // id.
        const std::int32_t color = AppCarouselTarget(m_kColors);
        if (color != m_iCurrentColor) {
            m_iCurrentColor = color;
            menu.SetCarColor(id, color);
            colorChanged = true;
        }
    } else {
        // New car: the menu data leads, and the colour last noted for this car moves the carousel.
        // The car and colour are both noted before that, so a change event raised by the move
        // finds nothing new.
        m_iCurrentColor = menu.GetCarColor(id);
        AppShowCarouselItem(m_kColors, m_iCurrentColor);
        colorChanged = true;
        // Stops at the smaller of the swatches and the car's colour sets; a swatch without a set
        // keeps its former colour.
        for (std::int32_t k = 0; k < kSwatchCount && k < sets; ++k) {
            const VoskColorSet& set = entry->GetColorSets()[static_cast<std::size_t>(k)];
            if (m_aspSwatches[k] && set.GetSize() > 0) {
                m_aspSwatches[k]->SetDiffuseColor(set[0]);
                // The emittance gets the same colour as the diffuse part, so the swatch shows it
                // without depending on the scene's lights.
                m_aspSwatches[k]->SetEmittance(set[0]);
            }
        }
        if (CVoskMenuControl* colors = m_kColors.GetControl())
            AppUpdateNode(colors->GetSceneNode());
        if (m_spPreviewNode) {
            // The former car goes before the next is attached, so there is one model at most; a
            // locked car leaves the preview empty.
            m_spPreviewNode->DetachAllChildren();
            if (!locked && model)
                m_spPreviewNode->AttachChild(model);
        }
    }
    // A change of car counts as a change of colour too, so a newly attached model is painted at
    // once. A colour outside the car's sets leaves the model as it is.
    if (colorChanged && !locked && model && m_iCurrentColor >= 0 && m_iCurrentColor < sets)
        menu.GetCarPreviewOptions().Apply(model,
                                          entry->GetColorSets()[static_cast<std::size_t>(m_iCurrentColor)]);
    // Has to come last, so that the update takes in the attached model and its paint.
    if ((carChanged || colorChanged) && m_spPreviewNode)
        AppUpdateNode(m_spPreviewNode);
}

// Lets one set of directions drive two carousels: left and right go to the cars, up and down to
// the colours. Presses and releases take the same path, so the carousel gets both halves.
void CWinSelectCar::ForwardToCarousels(std::int32_t action, bool pressed)
{
    CVoskMenuControl* target = nullptr;
    std::int32_t as = action;
    if (action == CVoskMenuControl::ACTION_LEFT || action == CVoskMenuControl::ACTION_RIGHT) {
        target = m_kCars.GetControl();
    } else if (action == CVoskMenuControl::ACTION_UP || action == CVoskMenuControl::ACTION_DOWN) {
        // The colours of a locked car are not offered.
        if (m_iCurrentCarId < 0 || IsCarLocked(m_iCurrentCarId))
            return;
        target = m_kColors.GetControl();
        as = action == CVoskMenuControl::ACTION_UP ? CVoskMenuControl::ACTION_LEFT
                                                   : CVoskMenuControl::ACTION_RIGHT;
    }
    // Select and back end here, because they have no target; OnActionReleased deals with them.
    if (!target)
        return;
    if (pressed)
        target->OnActionPressed(as, 0);
    else
        target->OnActionReleased(as, 0);
}

bool CWinSelectCar::OnActionPressed(std::int32_t action)
{
    ForwardToCarousels(action, true);
    // Each press counts as taken, including select and back, which act on release.
    return true;
}

bool CWinSelectCar::OnActionReleased(std::int32_t action)
{
    // Holds a reference to the window until the method returns, in case Close gives up the last
    // other one.
    CVoskRCPtr<CWinSelectCar> self(this);
    ForwardToCarousels(action, false);
    if (action == CVoskMenuControl::ACTION_SELECT) {
        // Select on a locked car, or with no car, is taken without a sound and leaves the screen
        // open.
        if (m_iCurrentCarId < 0 || IsCarLocked(m_iCurrentCarId))
            return true;
        PlayConfirmSound();
        // Keeps the stored paint within 0 to kMaxPaints - 1: an unset colour of -1 becomes 0, and
        // one above the range becomes the last.
        const std::uint32_t color = m_iCurrentColor < 0 ? 0u
                                                        : static_cast<std::uint32_t>(std::min<std::int32_t>(
                                                              m_iCurrentColor, CAppGameData::kMaxPaints - 1));
        if (CAppDataManager* data = AppMenuDataManager()) {
            // Turns the id back into the index counted from 0 that OnShowBegin reads at the next
            // visit.
            const auto car = static_cast<std::uint32_t>(m_iCurrentCarId - 1);
            if (IsLeagueCarChoice()) {
                data->GetMenuData().m_uiChampionshipCar = car;
                data->GetMenuData().m_uiChampionshipPaint = color;
            } else {
                CAppGameDataQuickRace& quick = data->GetGameData().GetQuickRace();
                (m_iPlayer == 1 ? quick.m_uiCarIndex2 : quick.m_uiCarIndex1) = car;
                (m_iPlayer == 1 ? quick.m_uiPaint2 : quick.m_uiPaint1) = color;
            }
        }
        SetResult(RESULT_CHOSEN);
        Close();
    } else if (action == CVoskMenuControl::ACTION_BACK) {
        // The car and paint settings stay untouched, but colours tried on the way remain noted in
        // the menu data, where UpdateSelection put them.
        SetResult(RESULT_BACK);
        PlayCancelSound();
        Close();
    }
    return true;
}
