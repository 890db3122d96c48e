// The "ParticleSystem" game-object type: reads particle settings from node
// texts or a named settings file and turns a node into a chain of layered
// systems; keeps what all its systems share: the texture cache, the render
// properties of the particle shapes, and the pools of particle records and of
// triangle shapes (shapes given back during a frame are reused the next).
#pragma once

#include "effects/ParticleSystem.h"
#include "engine/core/NiRefObject.h"
#include "engine/core/NiTMap.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskNiSceneColorMorpher.h"

#include <cstdint>

class CNiDirectedTriangles;
class CVoskNiTextureCache;
class NiAlphaProperty;
class NiFadeProperty;
class NiTexture;
class NiTexturingProperty;
class NiVertexColorProperty;
class NiZBufferProperty;

class CParticleSystemType : public CVoskGameObjectType {
public:
    // The most particles one shape holds: 6 vertices each, 16-bit counts in
    // steps of 16 (65520 vertices).
    static constexpr std::int32_t kMaxParticles = 10920;
    static constexpr std::int32_t kMaxLayers = 16;

    explicit CParticleSystemType(CVoskNiTextureCache* textureCache = nullptr);
    ~CParticleSystemType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    void Update(const CVoskGameFrameContext& context) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CParticleSystemType"; }

    // The track's colour morph ([MorphColor], read without saving) and
    // [ParticleSystem] "UseColorMorphByDefault".
    void ReadTrackSettings(CVoskIniFile* trackIni);
    // The morph the systems' colours pass through while it is in use.
    VoskNiSceneColorMorpher& GetColorMorph() { return m_kColorMorph; }
    bool GetUseColorMorphByDefault() const { return m_ucUseColorMorph != 0; }
    void SetDefaultMaxVisibleRange(float range) { m_fDefaultMaxVisibleRange = range; }
    void SetDefaultMinCameraLODAdjust(float adjust) { m_fDefaultMinCameraLODAdjust = adjust; }
    float GetDefaultMinCameraLODAdjust() const { return m_fDefaultMinCameraLODAdjust; }

    // --- Pools.
    CParticleRecord* AllocParticle();
    void FreeParticle(CParticleRecord* record) { m_aFreeRecords.Add(record); }
    std::uint32_t GetFreeParticleCount() const { return m_aFreeRecords.GetSize(); }
    CNiDirectedTriangles* AcquireShape(std::int32_t vertexCount);
    void ReturnShape(CNiDirectedTriangles* shape) { m_aReturnedShapes.Add(shape); }
    std::uint32_t GetShapeCount() const { return m_aAllShapes.GetSize(); }
    std::uint32_t GetFreeShapeCount() const { return m_aFreeShapes.GetSize(); }
    std::uint32_t GetReturnedShapeCount() const { return m_aReturnedShapes.GetSize(); }

    // --- Shared render properties, each made on first use.
    NiAlphaProperty* GetAlphaProperty(std::int32_t blendMode);
    NiTexturingProperty* GetTexturingProperty(NiTexture* texture);
    NiZBufferProperty* GetZBufferProperty();
    NiVertexColorProperty* GetVertexColorProperty();
    NiFadeProperty* GetFadeProperty();
    CVoskNiTextureCache* GetTextureCache() const { return m_spTextureCache.Get(); }

    // A data-root-relative file name: no "..", no absolute path, no drive or
    // "file:" prefix. Settings that name files outside the data are refused.
    static bool IsSafeDataName(const VoskString& name);
    // Four comma-separated numbers; when any is above 1.001 all four are
    // divided by 255. Items that are missing or no finite number read as 0.
    static NiColorA ParseColor(const char* text);

private:
    CParticleSystem* CreateLayer(std::int32_t layer, NiAVObject* node, CVoskIniFile* settings,
                                 CVoskGameLevel* level, CParticleSystem* previous);
    void ReadSystemSection(CParticleSystem* system, const CVoskIniSection* section);
    void ReadParticleSection(CParticleSystem* system, const CVoskIniSection* section);

    VoskNiSceneColorMorpher m_kColorMorph;
    std::uint8_t m_ucUseColorMorph = 1;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
    NiPointer<NiZBufferProperty> m_spZBuffer;
    NiPointer<NiVertexColorProperty> m_spVertexColor;
    NiPointer<NiAlphaProperty> m_aspAlpha[4];
    NiPointer<NiFadeProperty> m_spFade;
    NiTMap<std::uintptr_t, NiPointer<NiTexturingProperty>> m_kTexturing;
    CVoskArray<CParticleRecord*, std::int32_t> m_aFreeRecords;
    CVoskArray<CNiDirectedTriangles*, std::int32_t> m_aFreeShapes;
    CVoskArray<CNiDirectedTriangles*, std::int32_t> m_aReturnedShapes;
    CVoskArray<NiPointer<CNiDirectedTriangles>, std::int32_t> m_aAllShapes;
    float m_fDefaultMaxVisibleRange = -1.0f;
    float m_fDefaultMinCameraLODAdjust = -1.0f;
};
