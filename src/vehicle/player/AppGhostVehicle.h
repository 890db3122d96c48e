// The time trial's ghost: a drawn copy of the player's car without physics,
// translucent, that the motion recorder moves along the best lap; its wheels
// turn as it goes.
#pragma once

#include "vehicle/graphics/GraphicalVehicle.h"

class CAppGhostVehicle : public CVoskGameObjectGraphicalVehicle {
public:
    // A turn the wheels make every frame on top of the way driven (rad).
    static constexpr float kWheelSpinPerFrame = 0.45f;
    // Scene units per physics unit (the scene holder's default scale).
    static constexpr float kSceneScale = 10.0f;

    CAppGhostVehicle(const VoskString& name, CVoskGameObjectType* type);
    ~CAppGhostVehicle() override;

    // Turns the wheels, moves the node and tells the visibility manager.
    void Update(const CVoskGameFrameContext& context) override;
    // Every part of the model see-through: materials at three quarters of
    // their alpha, blending on, vertex colours as emissive and lit; then a
    // blending alpha property (flags 0x2201) and a fade property on the node.
    static void MakeTranslucent(NiNode* node);

private:
    NiPoint3 m_kPreviousPosition = NiPoint3(0, 0, 0);
};

class CAppGhostVehicleType : public CVoskGameObjectGraphicalVehicleType {
public:
    static constexpr std::uint16_t kGhostAlphaFlags = 0x2201;

    CAppGhostVehicleType();
    ~CAppGhostVehicleType() override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CAppGhostVehicleType"; }

    // The ghost of a car built from these arguments, attached to their
    // parent node, translucent and hidden; null when it cannot be built.
    CAppGhostVehicle* CreateGhost(CArgs& args, const CVoskGameFrameContext& context);
};
