// The heads-up display's level: registers the overlay scene's node types,
// holds the indicators controller and draws the overlay in scene order
// through the scene's own camera after the depth buffer is cleared.
// AppRegisterOverlayLevel installs it as the overlay the race's cameras make.
#pragma once

#include "menu/hud/AppOverlayControllerIndicators.h"
#include "race/cameras/AppOverlayLevelBase.h"

class CAppOverlayLevel : public CAppOverlayLevelBase {
public:
    CAppOverlayLevel();
    ~CAppOverlayLevel() override;

    // The level's objects, then the controller.
    void Update(const CVoskGameFrameContext& context) override;
    // Without the renderer's accumulator: pass 0 draws the overlay first,
    // then the level's passes run.
    void UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass) override;

    void CreateIndicators(CVoskIniFile* settings, CVehicle* vehicle) override;
    // The controller's Load of the file in the "Nif" data folder; the camera
    // then covers the whole screen.
    bool LoadOverlay(const VoskString& fileName) override;
    void ShowGroup(Group group, bool shown) override;
    void SetCountDownPosition(float position) override;
    void SetViewport(const NiRect<float>& port) override;

    // The types the overlay scene's nodes may name.
    virtual void RegisterOverlayTypes();

    CAppOverlayControllerIndicators* GetIndicators() const { return m_spController.Get(); }

private:
    CVoskRCPtr<CAppOverlayControllerIndicators> m_spController;
};

// Installs the maker of this overlay for the race's overlay camera property.
void AppRegisterOverlayLevel();
