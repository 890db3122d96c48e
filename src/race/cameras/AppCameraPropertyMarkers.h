// The plates above the other players' cars: a numbered plate per race
// position (an arrow for the fugitive), coloured per position, with a bar of
// ten lights for the car's damage or health, sized by the distance to the
// camera (three times as large in split-screen views).
#pragma once

#include "engine/core/NiColor.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "foundation/VoskArray.h"
#include "race/cameras/CameraFramework.h"

class CVehicle;
class CVoskIniFile;

// Colours and scale bands of every marker ("marker.ini", read once).
struct SMarkerSettings {
    NiColorA m_kDamageColor = NiColorA(1, 1, 1, 1);
    NiColorA m_akMarkerColors[10];
    NiColorA m_akHealthColors[10];
    float m_fMinDist = 10.0f;
    float m_fMinScale = 0.05f;
    float m_fNoScale = 0.0f;
    float m_fNearDist = 100.0f;
    float m_fNearScale = 0.08f;
    float m_fFarDist = 1000.0f;
    float m_fFarScale = 0.5f;

    SMarkerSettings();
    // Missing keys take their defaults (and are added to the file).
    void Read(CVoskIniFile* ini);
    // The scale at a distance from the camera.
    float ScaleAt(float distance) const;
    // Value a at or below d0, b at or beyond d1, linear between (never
    // dividing by an empty band).
    static float Band(float d, float d0, float a, float d1, float b);
};

// One loaded marker scene with its ten status lights.
class CMarkerGeom : public CVoskRC {
public:
    struct SElement {
        NiPointer<NiAVObject> m_spNode;
        std::int16_t m_sIndex = -1;
        bool m_bVisible = false;
        NiColorA m_kColor = NiColorA(1, 1, 1, 1);
        NiPointer<NiMaterialProperty> m_spMaterial;
        NiPointer<NiVertexColorProperty> m_spVertexColor;
    };

    CMarkerGeom(NiNode* root, const NiColorA& color, const VoskString& fileName);

    // Shows or hides each element and colours its material.
    void ApplyElements();
    // The plate colour onto the scene's material when it differs.
    void SetColor(const NiColorA& color);

    NiNode* GetRoot() const { return m_spRoot; }
    NiAVObject* GetPivot() const { return m_spPivot; }
    const VoskString& GetFileName() const { return m_sFileName; }
    CVoskArray<SElement>& GetElements() { return m_aElements; }
    const NiColorA& GetColor() const { return m_kColor; }

private:
    void CollectElements(NiAVObject* node);

    NiPointer<NiNode> m_spRoot;
    NiPointer<NiAVObject> m_spPivot;
    CVoskArray<SElement> m_aElements;
    NiPointer<NiAVObject> m_spPosition;
    NiPointer<NiMaterialProperty> m_spMaterial;
    NiColorA m_kColor;
    VoskString m_sFileName;
};

class CMarkerGeomPool : public CVoskRC {
public:
    CMarkerGeom* Find(const char* fileName) const;
    // Loads the scene of the name from the folder of kind "Nif"; null when it
    // cannot be loaded.
    CMarkerGeom* Load(const char* fileName, const NiColorA& color);
    CMarkerGeom* FindOrLoad(const char* fileName);
    // A scene made elsewhere (tests, the content maker's checks).
    CMarkerGeom* Add(NiNode* root, const char* fileName);
    std::uint32_t GetCount() const { return m_aGeoms.GetSize(); }

private:
    CVoskArray<CVoskRCPtr<CMarkerGeom>> m_aGeoms;
};

class CMarker : public CVoskRC {
public:
    CMarker(CMarkerGeom* geom, NiAVObject* carNode) : m_spGeom(geom), m_spCarNode(carNode) {}
    CVoskRCPtr<CMarkerGeom> m_spGeom;
    NiPoint3 m_kOffset = NiPoint3(0, 0, 20);
    NiPointer<NiAVObject> m_spCarNode;
};

class CAppCameraPropertyMarkers : public CVoskCameraPropertyStatic {
public:
    enum : std::int32_t {
        DISPLAY_POSITION_COLOURS = 0,
        DISPLAY_DAMAGE_BAR = 1,
        DISPLAY_HEALTH_BAR = 2
    };

    explicit CAppCameraPropertyMarkers(CVehicle* ownVehicle);
    ~CAppCameraPropertyMarkers() override;

    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

    // Sets one display switch (the damage and health bars exclude each other).
    void SetDisplay(std::int32_t display);
    void ClearDisplay(std::int32_t display);
    // Loads the eleven marker scenes that exist into the pool.
    void Preload();
    void SetPreloadedOnly(bool on) { m_bPreloadedOnly = on; }
    CMarkerGeomPool* GetPool();

    // The settings every marker shares; read from "marker.ini" at the first
    // construction of a markers property unless given before.
    static SMarkerSettings& GetSettings();
    static void SetSettingsRead(bool read);

    std::uint32_t GetMarkerCount() const { return m_aMarkers.GetSize(); }
    CMarker* GetMarker(std::uint32_t i) const { return m_aMarkers[i].Get(); }
    CMarker* FindMarker(NiAVObject* carNode) const;
    bool IsShowingPositionColours() const { return m_bPositionColours; }
    bool IsShowingDamageBar() const { return m_bDamageBar; }
    bool IsShowingHealthBar() const { return m_bHealthBar; }
    // The last drawn marker's scale and the last size factor (tests).
    float GetLastScale() const { return m_fLastScale; }
    float GetLastSizeFactor() const { return m_fLastSizeFactor; }
    std::int32_t GetReassignCount() const { return m_iReassignCount; }
    std::uint32_t GetDrawnCount() const { return m_uiDrawn; }

    // Sets the status lights and the plate of a marker's scene for a car.
    void ApplyStatus(CMarkerGeom* geom, std::int32_t position, float damage) const;

private:
    void DrawMarker(CMarker* marker, NiCamera* camera, float sizeFactor, bool narrow);

    CVoskRCPtr<CMarkerGeomPool> m_spPool;
    CVoskArray<CVoskRCPtr<CMarker>> m_aMarkers;
    bool m_bPreloadedOnly = false;
    float m_fRefreshPeriod = 0.1f;
    float m_fRefreshTimer = 0.0f;
    std::int32_t m_iLastFrame = -1;
    CVoskGameObjectWeak m_kOwnVehicle;
    bool m_bPositionColours = false;
    bool m_bDamageBar = false;
    bool m_bHealthBar = false;
    bool m_bReassign = false;
    float m_fLastScale = 0.0f;
    float m_fLastSizeFactor = 1.0f;
    std::int32_t m_iReassignCount = 0;
    std::uint32_t m_uiDrawn = 0;
};
