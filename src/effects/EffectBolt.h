// The bolt effect: a flickering ray (an electric arc, a laser) between a source
// and a target node, a chain of points whose inner points jitter across and
// along it, drawn as a camera-facing ribbon of triangle strips; further skins
// repeat the previous skin's shape after a delay for an afterglow. The ray is
// rebuilt at most once per frame and camera, while the source is drawn, and
// hidden when the viewer is too far away. Each skin's geometry is made once
// and rewritten in place.
#pragma once

#include "effects/Effect.h"
#include "engine/core/NiPoint3.h"
#include "engine/geometry/NiTriStrips.h"
#include "level/VoskRandom.h"

#include <cstdint>

class CEffectBolt : public CEffect {
public:
    // Bounds of data-given counts: a skin's strip stays within 16-bit vertex
    // indices (4 x (points - 1) vertices) and the skins within a small number.
    static constexpr std::int32_t kMinPoints = 2;
    static constexpr std::int32_t kMaxPoints = 4096;
    static constexpr std::int32_t kMaxSkins = 8;
    // The least radius of a skin's model bound.
    static constexpr float kMinBoundRadius = 50.0f;

    enum AmplitudeSpace : std::int32_t {
        SPACE_BOLT = 0,
        SPACE_OBJECT = 1,
        SPACE_WORLD = 2,
        SPACE_CAMERA = 3,
    };

    struct SSettings {
        float m_fAmplitude1 = 1.0f;
        float m_fAmplitude2 = 0.5f;
        float m_fWidth = 1.0f;
        float m_fFrequency = 20.0f;
        std::int32_t m_iNrPoints = 10;
        std::uint8_t m_ucAdjustJointLength = 1;
        std::uint8_t m_ucSingleStrip = 0;
        std::uint8_t m_ucSmoothMovement = 0;
        std::int32_t m_iNrSkins = 1;
        std::int32_t m_iAmplitudeSpace = SPACE_BOLT;
        NiPoint3 m_kAmplitudeVector = NiPoint3(0.0f, 0.0f, 1.0f);
        float m_fCullDistance = 500.0f; // scene units
    };

    struct SPoint {
        float m_fSideways = 0.0f; // in units of Amplitude1's scale
        float m_fAlong = 0.0f;    // in segments
        std::uint8_t m_ucUp = 1;  // walking towards +Amplitude1
    };

    struct SSkin {
        NiPointer<NiAVObject> m_spMaterial;
        NiPointer<NiTriStrips> m_spGeometry;
        std::uint8_t m_ucShown = 0;
        float m_fCopyTimer = 0.0f;
        VoskString m_sMaterialName;
        float m_fFrequency = 20.0f;
    };

    CEffectBolt(const VoskString& name, CVoskGameObjectType* type);
    ~CEffectBolt() override;

    // Does the work of the effect while the source node is drawn.
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;

    // The type's steps: settings, target, source and skins.
    void Setup(NiAVObject* node, CVoskIniFile* ini);
    // Reads [BOLT] (without inserting) over the current settings.
    void ReadSettings(const CVoskIniSection* section);

    const SSettings& GetSettings() const { return m_kSettings; }
    NiAVObject* GetTarget() const { return m_spTarget; }
    NiAVObject* GetSource() const { return m_spSource; }
    std::uint32_t GetSkinCount() const { return m_aSkins.GetSize(); }
    const SSkin& GetSkin(std::uint32_t i) const { return m_aSkins[i]; }
    std::uint32_t GetPointCount() const { return m_aPositions.GetSize(); }
    const NiPoint3& GetPosition(std::uint32_t i) const { return m_aPositions[i]; }
    const SPoint& GetTargetPoint(std::uint32_t i) const { return m_aTargets[i]; }
    // The vertex count of one skin's strips.
    std::uint32_t GetSkinVertexCount() const;
    // Writes a skin's ribbon for the view direction (source space).
    void BuildRibbon(const NiPoint3& view, NiPoint3* out) const;

private:
    void HideSkins();
    void UpdatePoints(float dt, const NiPoint3& axis, const NiPoint3& along);
    void UpdateSkins(float dt, const NiPoint3& view);
    void BuildSkinGeometry(SSkin& skin, std::uint32_t index, const NiPoint3& view);
    float Uniform() { return static_cast<float>(m_kRandom.Next() % 10000) * 0.0001f; }

    NiPointer<NiAVObject> m_spTarget;
    NiPointer<NiAVObject> m_spSource;
    float m_fJitterTimer = 0.0f;
    float m_fLastFrameTime = -1.0f;
    const NiCamera* m_pkLastCamera = nullptr; // compared only, never used
    CVoskArray<SSkin> m_aSkins;
    CVoskArray<SPoint> m_aCurrent;
    CVoskArray<SPoint> m_aTargets;
    CVoskArray<NiPoint3> m_aPositions;
    SSettings m_kSettings;
    CVoskRandom m_kRandom;
    // The ray's bound when the source last passed bounds up to the root.
    NiBound m_kPassedBound;
    std::uint8_t m_ucBoundPassed = 0;
};

class CEffectBoltType : public CEffectType {
public:
    CEffectBoltType() : CEffectType("EffectBolt", "EffectBolt%d", true) {}
    CVoskGameObject* NewObject(const VoskString& name) override;
    void DescribeSettings(CVoskIniFile* templateFile) override;
    const char* GetClassName() const override { return "CEffectBoltType"; }

protected:
    bool CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                        CApplication* application) override;
};
