// Animated water ("Water"): a triangle mesh whose vertex heights ripple with a
// product of two sine waves. The waves move only in frames in which the mesh
// is drawn.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "trackside/FadeTimer.h"

class NiTriShape;

class CVoskGameObjectWater : public CVoskGameObject {
public:
    CVoskGameObjectWater(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectWater() override;

    void Update(const CVoskGameFrameContext& context) override;
    void OnAddedToLevel() override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;

    // Section "Water" of the node text (added when missing).
    void ReadSettings(CVoskIniFile* nodeIni);

    NiTriShape* GetShape() const { return m_spShape; }
    std::uint32_t GetBaseVertexCount() const { return m_aBaseVertices.GetSize(); }
    float GetWaveTime() const { return m_fWaveTime; }
    float GetWaveAmplitude() const { return m_fWaveAmplitude; }

    // Entry i of the shared wave table: sin(i x 0.0055555557 x 3.14).
    static float GetWaveTableEntry(std::uint32_t index);

private:
    SFadeTimer m_kWaveTimer;
    CVoskArray<NiPoint3> m_aBaseVertices;
    NiPointer<NiTriShape> m_spShape;
    float m_fFrameTime = 0.0f;
    float m_fWaveTime = 5.0f;
    float m_fWaveAmplitude = 5.0f;
    float m_fWavePeriodX = 3.0f;
    float m_fWavePeriodY = 3.0f;
};

class CVoskGameObjectWaterType : public CVoskGameObjectType {
public:
    CVoskGameObjectWaterType();

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CVoskGameObjectWaterType"; }
};
