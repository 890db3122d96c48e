// Texture effects: dynamic effects that project a texture onto the geometry
// below their affected nodes, as a projected light or shadow, an environment
// map or a fog map. The projection and clipping plane are given in the
// effect's model space and brought to world space at every transform update.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPlane.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/texture/NiTexture.h"

#include <cstdint>

class NiTextureEffect : public NiDynamicEffect {
public:
    NiDeclareTypeRecord

        // How texture coordinates are generated.
        enum CoordGenType : unsigned int {
        WORLD_PARALLEL = 0,
        WORLD_PERSPECTIVE = 1,
        SPHERE_MAP = 2,
        SPECULAR_CUBE_MAP = 3,
        DIFFUSE_CUBE_MAP = 4,
        NUM_COORD_GEN = 5,
    };
    static constexpr unsigned int NUM_TEXTURE_MODES = 4;

    NiTextureEffect();
    // Every renderer drops what it keeps for the effect; the texture is
    // released; then the effect leaves its affected nodes.
    ~NiTextureEffect() override;

    static NiObject* CreateObject();

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    // The scene-object update, then the world projection.
    void UpdateWorldTransform() override;

    unsigned int GetTextureMode() const override { return m_eTextureMode; }
    void SetTextureMode(unsigned int mode) { m_eTextureMode = mode; }

    // Recomputes the world projection and plane from the model values and the
    // world transform; users that change the model values call it when they
    // do not wait for the next transform update.
    void UpdateProjection();

    const NiMatrix3& GetModelProjectionMatrix() const { return m_kModelProjMat; }
    void SetModelProjectionMatrix(const NiMatrix3& matrix) { m_kModelProjMat = matrix; }
    const NiPoint3& GetModelProjectionTranslation() const { return m_kModelProjTrans; }
    void SetModelProjectionTranslation(const NiPoint3& translation) { m_kModelProjTrans = translation; }
    const NiMatrix3& GetWorldProjectionMatrix() const { return m_kWorldProjMat; }
    const NiPoint3& GetWorldProjectionTranslation() const { return m_kWorldProjTrans; }

    NiTexture* GetEffectTexture() const { return m_spTexture; }
    void SetEffectTexture(NiTexture* texture) { m_spTexture = texture; }
    unsigned int GetTextureFilter() const { return m_eFilter; }
    void SetTextureFilter(unsigned int filter) { m_eFilter = filter; }
    unsigned int GetTextureClamp() const { return m_eClamp; }
    void SetTextureClamp(unsigned int clamp) { m_eClamp = clamp; }
    unsigned int GetTextureCoordGen() const { return m_eCoordMode; }
    void SetTextureCoordGen(unsigned int mode) { m_eCoordMode = mode; }

    bool GetClippingPlaneEnable() const { return m_bPlaneEnable; }
    void SetClippingPlaneEnable(bool enable) { m_bPlaneEnable = enable; }
    const NiPlane& GetModelClippingPlane() const { return m_kModelPlane; }
    void SetModelClippingPlane(const NiPlane& plane) { m_kModelPlane = plane; }
    const NiPlane& GetWorldClippingPlane() const { return m_kWorldPlane; }

    std::int16_t GetL() const { return m_sL; }
    void SetL(std::int16_t l) { m_sL = l; }
    std::int16_t GetK() const { return m_sK; }
    void SetK(std::int16_t k) { m_sK = k; }

    // Two values kept for the effect's users (128 and 2 at construction);
    // they are neither stored, copied nor compared.
    std::uint32_t GetUserValue(unsigned int index) const { return m_auiUserValues[index & 1]; }
    void SetUserValue(unsigned int index, std::uint32_t value) { m_auiUserValues[index & 1] = value; }

protected:
    NiMatrix3 m_kModelProjMat;
    NiPoint3 m_kModelProjTrans;
    NiMatrix3 m_kWorldProjMat;
    NiPoint3 m_kWorldProjTrans;
    NiPointer<NiTexture> m_spTexture;
    unsigned int m_eFilter;
    unsigned int m_eClamp;
    unsigned int m_eTextureMode;
    unsigned int m_eCoordMode;
    bool m_bPlaneEnable;
    NiPlane m_kModelPlane;
    NiPlane m_kWorldPlane;
    std::int16_t m_sL;
    std::int16_t m_sK;
    std::uint32_t m_auiUserValues[2];
};
