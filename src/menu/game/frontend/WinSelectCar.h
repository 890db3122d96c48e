// The car screen: a looping carousel of car pictures over 31 scene slots, a
// carousel of up to four colour swatches and a turning preview of the car
// in the chosen colour; cars not yet earned show their locked picture and
// label and cannot be chosen. The list comes from [order] of the main
// settings file by vehicle category (any, police, fugitive), or from the
// current league in league play. The colour last chosen for each car comes
// back when the carousel returns to it. Result 1 chosen, 2 back.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>

class CVoskMenuControlLabel;
class NiMaterialProperty;
class NiNode;

class CWinSelectCar : public CAppStateWindow {
public:
    enum Result : std::uint32_t {
        RESULT_NONE = 0,
        RESULT_CHOSEN = 1,
        RESULT_BACK = 2,
    };
    enum VehicleCategory : std::int32_t {
        CATEGORY_ANY = 0,
        CATEGORY_POLICE = 3,
        CATEGORY_FUGITIVE = 4,
    };
    // The scene's value slots: the looping carousel shows three cars before
    // the first and four after the last, around at most kMaxCars cars.
    static constexpr std::int32_t kSlotCount = 31;
    static constexpr std::int32_t kMaxCars = 24;
    static constexpr std::int32_t kSwatchCount = 4;
    // The preview model is shown this much larger than it was made.
    static constexpr float kPreviewScale = 8.0f;

    explicit CWinSelectCar(CAppStateMenuBase* owner);
    ~CWinSelectCar() override;

    // The window's start with the input handler of the chosen player.
    void OnStart() override;
    // The preview model leaves the scene.
    void OnStop() override;
    void BindControls() override;
    void OnSceneLoaded(CVoskNiScene& scene) override;
    void RegisterEvents() override;
    // Fills the car carousel and its slots from the list.
    void OnShowBegin() override;
    void OnShowEnd() override;
    void OnHideEnd() override;
    bool OnActionPressed(std::int32_t action) override;
    bool OnActionReleased(std::int32_t action) override;

    // Whose car is chosen (0 or 1) and from which list.
    void SetPlayer(std::int32_t player) { m_iPlayer = player == 1 ? 1 : 0; }
    void SetVehicleCategory(std::int32_t category) { m_iVehicleCategory = category; }
    std::int32_t GetPlayer() const { return m_iPlayer; }
    std::int32_t GetVehicleCategory() const { return m_iVehicleCategory; }
    // The title label, whose text the controller sets.
    CVoskMenuControlLabel* GetTitleLabel() const;

    // A car that cannot be chosen yet: locked in the saved game, outside
    // league play.
    static bool IsCarLocked(std::int32_t carId);
    // Brings locks, swatches, preview and its colour up to the carousels.
    void UpdateSelection();

    const CVoskArray<std::int32_t>& GetCarIds() const { return m_aCarIds; }
    std::int32_t GetCurrentCarId() const { return m_iCurrentCarId; }
    std::int32_t GetCurrentColor() const { return m_iCurrentColor; }
    NiNode* GetSlotNode(std::int32_t slot) const;
    NiNode* GetPreviewNode() const { return m_spPreviewNode; }
    NiMaterialProperty* GetSwatchMaterial(std::int32_t swatch) const;

private:
    void FillCarIds();
    void FillSlots();
    void ForwardToCarousels(std::int32_t action, bool pressed);
    void OnCarouselChanged(CVoskMenuNode*) { UpdateSelection(); }

    std::int32_t m_iPlayer = 0;
    std::int32_t m_iVehicleCategory = CATEGORY_ANY;
    CVoskArray<std::int32_t> m_aCarIds;
    NiPointer<NiNode> m_aspSlots[kSlotCount];
    NiPointer<NiMaterialProperty> m_aspSwatches[kSwatchCount];
    NiPointer<NiNode> m_spPreviewNode;
    CVoskMenuControlField m_kTitle;
    CVoskMenuControlField m_kCars;
    CVoskMenuControlField m_kColors;
    CVoskMenuControlField m_kLocked;
    std::int32_t m_iCurrentCarId = -1;
    std::int32_t m_iCurrentColor = -1;
};
