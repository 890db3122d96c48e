// Render states of the device renderer: the engine's render-state properties
// turned into device render states through a cache of every state the device
// holds (set only on change), the translation tables from engine enumerations
// to device values, fog range and maximum, mirror and cull mode, and the
// material state.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/render/NiDX7MaterialState.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>

class NiMaterialProperty;
class NiPropertyState;

class NiDX7RenderState {
public:
    // Capability flags.
    enum : std::uint32_t {
        TABLE_FOG = 0x1, // per-pixel (table) z fog
        HARDWARE = 0x2,
        STENCIL_BUFFER = 0x4,
        Z_BUFFER = 0x8,
        W_BUFFER = 0x10,
    };

    // Bits of GetUnsupportedFeatures.
    enum : std::uint32_t {
        UNSUPPORTED_BLEND = 0x2,
        UNSUPPORTED_APPLY_MODE = 0x4,
        UNSUPPORTED_STENCIL = 0x200000,
    };

    // Engine table sizes.
    static constexpr unsigned int BLEND_COUNT = 11;
    static constexpr unsigned int TEST_COUNT = 8;
    static constexpr unsigned int STENCIL_ACTION_COUNT = 6;
    static constexpr unsigned int DRAW_MODE_COUNT = 4;

    // Copies the capabilities and fills the tables; the device is referenced.
    // Its current render states seed the cache. Counted by hand: one
    // reference at construction, deleted by the last Release.
    NiDX7RenderState(gfx::Device* device, const gfx::DeviceDesc& caps);
    // The same; null without a device.
    static NiDX7RenderState* Create(gfx::Device* device, const gfx::DeviceDesc& caps);
    NiDX7RenderState(const NiDX7RenderState&) = delete;
    NiDX7RenderState& operator=(const NiDX7RenderState&) = delete;

    void AddRef() { ++m_uiRefCount; }
    void Release();
    std::uint32_t GetRefCount() const { return m_uiRefCount; }

    // Reads the fog, blend and w-buffer capabilities (flags 0x1 and 0x10, the
    // blend masks), reporting per-pixel fog as progress.
    void ProbeCapabilities();
    void SetHardware(bool hardware) { SetFlag(HARDWARE, hardware); }
    void SetStencilBuffer(bool present) { SetFlag(STENCIL_BUFFER, present); }
    void SetZBuffer(bool present) { SetFlag(Z_BUFFER, present); }
    std::uint32_t GetFlags() const { return m_uiFlags; }

    // Sets the starting render states on the device unconditionally.
    void InitRenderStates();

    // Applies every property of the state (the engine's default property of a
    // kind the state lacks) to the device.
    void SetProperties(NiPropertyState* state);
    // The alpha step of SetProperties alone: skipped when it is the last alpha
    // property applied.
    void ApplyAlphaProperty(NiAlphaProperty* alpha);
    // Frame start: the next alpha and fog properties are applied in full.
    void ResetLastProperties();
    void StartFrame() { ResetLastProperties(); }

    // The camera's depth range, for fog.
    void SetCameraNearFar(float nearPlane, float farPlane);
    float GetCameraNear() const { return m_fCameraNear; }
    float GetCameraFar() const { return m_fCameraFar; }
    float GetCameraDepthRange() const { return m_fCameraDepthRange; }

    // Fog reaches the maximum at the far plane; 0 or less becomes 0.00001.
    void SetFogMaximum(float maximum);
    float GetFogMaximum() const { return m_fFogMaximum; }

    // Mirror mode reverses the culling of the next stencil application.
    void SetMirrorMode(bool mirror) { m_bMirror = mirror; }
    bool GetMirrorMode() const { return m_bMirror; }
    std::uint32_t GetCullMode() const { return GetRenderState(gfx::RS_CULLMODE); }

    // Depth buffering with w when asked and the device can, else with z.
    void SetUseWBuffer(bool use);
    void SetNormalizeNormals(bool normalize)
    {
        SetRenderState(gfx::RS_NORMALIZENORMALS, normalize ? 1u : 0u);
    }

    // What the device cannot draw of the state (UNSUPPORTED_* bits).
    std::uint32_t GetUnsupportedFeatures(NiPropertyState* state) const;

    // A render state through the cache: set on the device only when it differs.
    void SetRenderState(std::uint32_t state, std::uint32_t value);
    // A render state set on the device whatever the cache holds.
    void ForceRenderState(std::uint32_t state, std::uint32_t value);
    std::uint32_t GetRenderState(std::uint32_t state) const
    {
        return state < gfx::RS_COUNT ? m_auiStates[state] : 0u;
    }

    NiDX7MaterialState& GetMaterialState() { return m_kMaterialState; }
    // The material is going away: its device record is dropped.
    void PurgeMaterial(const NiMaterialProperty* material) { m_kMaterialState.PurgeMaterial(material); }
    gfx::Device* GetDevice() const { return m_pkDevice; }
    const gfx::DeviceDesc& GetCaps() const { return m_kCaps; }
    std::uint32_t GetSrcBlendMask() const { return m_uiSrcBlendMask; }
    std::uint32_t GetDestBlendMask() const { return m_uiDestBlendMask; }

    // Engine value -> device value.
    static std::uint32_t BlendValue(unsigned int function);
    static std::uint32_t AlphaTestValue(unsigned int test);
    static std::uint32_t ZTestValue(unsigned int test);
    static std::uint32_t StencilTestValue(unsigned int test);
    static std::uint32_t StencilActionValue(unsigned int action);
    // The cull mode of a stencil draw mode, with mirror mode or not.
    static std::uint32_t CullValue(unsigned int drawMode, bool mirror);

    // Process-wide cull override: while the depth is positive, every stencil
    // application culls with the override mode instead of the table. Callers
    // raise the depth, set the mode, draw, and put both back.
    static int GetCullOverrideDepth() { return ms_iCullOverrideDepth; }
    static void SetCullOverrideDepth(int depth) { ms_iCullOverrideDepth = depth; }
    static std::uint32_t GetCullOverrideMode() { return ms_uiCullOverrideMode; }
    static void SetCullOverrideMode(std::uint32_t mode) { ms_uiCullOverrideMode = mode; }

private:
    ~NiDX7RenderState();
    void SetFlag(std::uint32_t flag, bool on) { m_uiFlags = on ? (m_uiFlags | flag) : (m_uiFlags & ~flag); }

    void ApplyFade(NiProperty* fade);
    void ApplyZBuffer(NiProperty* zbuffer);
    void ApplyFog(NiFogProperty* fog);
    void ApplyStencil(NiProperty* stencil);
    void ApplyMaterial(NiProperty* material);

    std::uint32_t m_uiRefCount = 1;
    gfx::Device* m_pkDevice;
    gfx::DeviceDesc m_kCaps;
    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiSrcBlendMask = 0;
    std::uint32_t m_uiDestBlendMask = 0;

    // Every render state as the device holds it.
    std::uint32_t m_auiStates[gfx::RS_COUNT] = {};

    // Held so that a new property cannot take the address of a released one
    // while they are compared by identity.
    NiPointer<NiAlphaProperty> m_spLastAlpha;
    NiPointer<NiFogProperty> m_spLastFog;

    float m_fCameraNear = 0.1f;
    float m_fCameraFar = 1.0f;
    float m_fCameraDepthRange = 0.9f;
    float m_fFogMaximum = 1.0f;
    float m_fFogMaximumFactor = 0.0f; // 1 / maximum - 1

    bool m_bMirror = false;
    NiDX7MaterialState m_kMaterialState;

    static int ms_iCullOverrideDepth;
    static std::uint32_t ms_uiCullOverrideMode;
};
