// The race car's update state: by detail level it switches the car's
// environment maps, shadow (fading it across its last band), car light,
// skid marks, light states, wheels, driver figure and surface detection, and
// runs the per-draw work once per car update however many cameras draw it
// (the hull effect too, whose turn goes by the frame's delta).
#pragma once

#include "vehicle/graphics/VehicleUpdateStateBase.h"

class CVehicle;
class CVoskGameObjectGraphicalVehicle;

class CVehicleUpdateState : public CVehicleUpdateStateBase {
public:
    // The night flag of the car's level at this moment keeps the head and
    // rear lights shown at every distance.
    CVehicleUpdateState(CVehicle* vehicle, const CVoskGameFrameContext& context);
    ~CVehicleUpdateState() override;

    bool UpdateVisible(NiAVObject* node, NiCamera* camera) final;
    bool UpdateFrame(const CVoskGameFrameContext& context) final;
    void ApplyLevel() final;
    void ApplyFraction() final;

    // The base's callbacks with this state's steps called directly (the car
    // calls them for itself every frame and on every draw).
    bool OnVisible(NiAVObject* node, NiCamera* camera) { return OnVisibleOf(*this, node, camera); }
    bool Update(const CVoskGameFrameContext& context)
    {
        SetFrame(context.m_fTime, context.m_fDelta);
        return UpdateFrame(context);
    }

    void ApplyShadowLevel(std::int32_t level, float fraction);
    // The first node named "shadowquad" under the node becomes the shadow
    // quad, shown or hidden with the shadows from then on.
    void FindShadowQuad(NiNode* node);
    // The shadow strength last handed to the car's shadows.
    float GetShadowStrength() const { return m_fShadowStrength; }
    NiAVObject* GetShadowQuad() const { return m_spShadowQuad; }
    // Whether the car's scene update waits for the draw: no shadow caster is
    // active and the graphical vehicle defers.
    bool DefersSceneUpdate(CVoskGameObjectGraphicalVehicle* graphics) const;

    std::int32_t m_iEffectsOn = -1;
    std::int32_t m_iShadowsOn = -1;
    float m_fLastShadowUpdate = -1.0f;
    std::int32_t m_iNewSkidMarksOn = -1;
    float m_fLastSkidMarkUpdate = -1.0f;
    std::int32_t m_iActiveSkidMarks = 0;
    std::int32_t m_iLightStatesOn = -1;
    float m_fLastLightStateUpdate = -1.0f;
    std::int32_t m_iLightingOn = -1;
    float m_fLastLightingUpdate = -1.0f;
    float m_fLastWheelUpdate = -1.0f;
    float m_fLastHullUpdate = -1.0f;

private:
    CVoskGameObjectGraphicalVehicle* GetGraphics() const;
    void ApplyShadowLevelTo(CVoskGameObjectGraphicalVehicle* graphics, std::int32_t level, float fraction);
    void UpdateShadowsNow(CVoskGameObjectGraphicalVehicle* graphics, const CVoskGameFrameContext& context);
    void DetectSurfaces(CVoskGameObjectGraphicalVehicle* graphics);

    CVehicle* m_pkRaceVehicle;
    NiPointer<NiAVObject> m_spShadowQuad;
    bool m_bShadowQuadSearched = false;
    float m_fShadowStrength = 1.0f;
};
