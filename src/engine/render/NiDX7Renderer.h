// The device renderer: the engine's renderer on the graphics device layer.
// Creation builds the device and its companions (framebuffers, render-state
// cache, light state, vertex buffers); each frame it clears, sets the camera,
// draws geometry, screen overlays and blit sources, and presents.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiTMap.h"
#include "engine/core/NiTransform.h"
#include "engine/render/NiGeometryBufferTable.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/device/NiDX7Framebuffer.h"
#include "engine/render/device/NiDX7TextureFormats.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class NiDX7DeviceDesc;
class NiDX7DirectDraw;
class NiDX7LightState;
class NiDX7RenderState;
class NiDX7TextureManager;
class NiDX7TexturePipeline;
class NiDX7VBManager;
class NiPixelData;

class NiDX7Renderer : public NiRenderer {
public:
    NiDeclareTypeRecord

        // Capability bits answered by GetFlags.
        enum : std::uint32_t {
        CAPS_INITIALIZED = 0x1,
        CAPS_SQUARE_TEXTURES = 0x2,
        CAPS_DEVICE_READY = 0x4,
        CAPS_HARDWARE = 0x8,
        CAPS_ALPHA_TEXTURES = 0x40,
        CAPS_STENCIL = 0x80,
        CAPS_WBUFFER = 0x100,
        CAPS_TRUE_COLOR = 0x200,
    };
    // Creation flags.
    enum : std::uint32_t {
        CREATE_ZBUFFER_16 = 0x1,
        CREATE_ZBUFFER_DEEP = 0x2,
        CREATE_ZBUFFER_STENCIL = 0x4,
        CREATE_FULLSCREEN_32BIT = 0x10,
        CREATE_TRIPLE_BUFFER = 0x20,
        CREATE_NO_MULTITEXTURE = 0x40,
        CREATE_PRESERVE_FPU = 0x80,
    };

    // A renderer for the window, on the record's device (null: the default
    // device for the mode). fullscreen is 1 for full screen; width and height
    // are the full-screen mode. Null on failure, with the reason as the last
    // renderer error.
    static NiPointer<NiDX7Renderer> Create(unsigned int fullscreen, unsigned int width, unsigned int height,
                                           std::uint32_t flags, gfx::Window deviceWindow,
                                           gfx::Window focusWindow, const NiDX7DeviceDesc* device);

    ~NiDX7Renderer() override;

    // --- Device description and frame buffers.
    const char* GetDeviceName() const override;
    std::uint32_t GetFlags() const override { return m_uiFlags; }
    const NiPixelFormat* FindTextureFormat(const NiTexture::FormatPreferences& preferences) override;
    std::uint32_t GetUnsupportedFeatures(NiPropertyState* properties, NiDynamicEffectState* effects) override;
    bool SetRenderTarget(NiRenderedTexture* target) override;
    bool PresentFrame() override;
    bool ClearBuffers(const NiRect<float>* port, std::uint32_t flags) override;
    bool GetMirrorMode() const override;
    bool SetMirrorMode(bool mirror) override;
    bool SetUseWBuffer(bool use) override;
    unsigned int GetScreenWidth() const override;
    unsigned int GetScreenHeight() const override;
    unsigned int GetColorDepth() const override;
    NiPixelData* CaptureScreenRect(const NiRect<int>* rect) override;
    void DrawBlitSource(NiBltSource* source, const NiRect<int>* sourceRect, unsigned int x,
                        unsigned int y) override;
    void SetClearDepth(float depth) override { m_fClearDepth = depth; }
    bool SetClearColor(const NiColor& color) override;
    void SetClearStencil(unsigned int stencil) override { m_uiClearStencil = stencil; }
    float GetFogMaximum() const override;
    void SetFogMaximum(float maximum) override;

    // --- Textures (the texture manager's; without one nothing is resident).
    bool PrecacheTexture(NiTexture* texture, bool flag, bool lock) override;
    void PurgeAllTextures(std::uint32_t flags) override;
    void PurgeTexture(NiTexture* texture) override;
    bool GetTextureMemory(std::uint32_t& total, std::uint32_t& available) const override;
    bool GetTextureStatistics(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                              std::uint32_t& e, std::uint32_t& f) override;
    std::uint32_t GetTextureFrameMarker() const override;
    bool SetTextureManagerMode(std::uint32_t mode) override;
    std::uint32_t GetTextureManagerMode() const override;

    // --- Batches of triangle geometry drawn with one state.
    void SetBatchStates(NiPropertyState* properties, NiDynamicEffectState* effects) override;
    void FlushBatch() override;
    void BatchTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                       const NiBound& worldBound) override;
    void BatchTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                        const NiBound& worldBound) override;

    // --- Frame cycle and camera.
    bool StartFrame() override;
    void FinishFrame() override;
    void SetCameraView(const NiPoint3& location, const NiPoint3& direction, const NiPoint3& up,
                       const NiPoint3& right, const NiFrustum& frustum, const NiRect<float>& port) override;

    // --- Geometry.
    void DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                      const NiBound& worldBound) override;
    void DrawTriangles(NiTrianglesData* data, const NiTransform& world, const NiBound& worldBound) override;
    void DrawTriStrip(NiTriStripData* data, const NiTransform& world, const NiBound& worldBound) override;
    void DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                       const NiBound& worldBound) override;
    void DrawParticles(NiParticlesData* data, const NiTransform& world, const NiBound& worldBound) override;
    void DrawLines(NiLinesData* data, const NiTransform& world, const NiBound& worldBound) override;
    void DrawScreenPolygon(NiScreenPolygon* polygon) override;
    void DrawScreenPolygons(NiScreenPolygon* const* polygons, unsigned int count) override;
    void DrawScreenTexture(NiScreenTexture* texture) override;
    bool SetClipPlaneHint(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                          std::uint32_t planeMask) override;

    // --- Purge notices and renderer records.
    void PurgeGeometryData(NiGeometryData* data) override;
    void PurgeMaterial(NiMaterialProperty* material) override;
    void PurgeLight(NiDynamicEffect* effect) override;
    bool CreateSourceTextureData(NiSourceTexture* texture) override;
    bool CreateRenderedTextureData(NiRenderedTexture* texture) override;
    NiPalette::RendererData* CreatePaletteData(NiPalette* palette) override;
    bool CreateBltSourceData(NiBltSource* source) override;
    unsigned int GetCachedGeometrySize(NiGeometryData* data) override;
    std::uint32_t ReservedE(std::uint32_t) override { return 0; }

    // True when the device offers a texture format with the same channel
    // sizes and shifts.
    bool HasTextureFormat(const NiPixelFormat& format) const;
    // Sphere maps reflect in world space (true) or in camera space.
    void SetWorldSpaceEnvMapping(bool worldSpace);

    // The display's device name, interfaces and buffers (the video player draws
    // into the back buffer).
    gfx::Display* GetDirectDraw() const;
    gfx::Surface* GetBackBuffer() const;
    gfx::Device* GetD3DDevice() const { return m_pkDevice; }
    NiDX7Framebuffer* GetWindowFramebuffer() const { return m_pkWindowFramebuffer; }
    NiDX7Framebuffer* GetCurrentFramebuffer() const { return m_pkCurrentFramebuffer; }
    NiDX7RenderState* GetRenderState() const { return m_pkRenderState; }
    NiDX7LightState* GetLightState() const { return m_pkLightState; }
    NiDX7VBManager* GetVBManager() const { return m_pkVBManager; }
    const NiDX7TextureFormatTable& GetTextureFormats() const { return m_kTextureFormats; }
    const gfx::PixelFormat& GetZBufferFormat() const { return m_kZBufferFormat; }
    const gfx::Viewport& GetViewport() const { return m_kViewport; }
    bool IsFrameOpen() const { return m_bFrameOpen; }
    bool GetClipPlaneHint() const { return m_bClipping; }
    std::uint32_t GetClearColor() const { return m_uiClearColor; }
    NiDX7TextureManager* GetTextureManager() const { return m_pkTextureManager; }
    NiDX7TexturePipeline* GetTexturePipeline() const { return m_pkTexturePipeline; }
    // Camera right and up taken into the space of the last model transform.
    const NiPoint3& GetModelRight() const { return m_kModelRight; }
    const NiPoint3& GetModelUp() const { return m_kModelUp; }
    // Number of geometry data objects with a cached vertex buffer.
    std::size_t GetCachedGeometryCount() const { return m_kCachedGeometry.Size(); }
    // Times cached buffers were packed (new or refreshed), for checks of the cache.
    std::uint32_t GetGeometryPackCount() const { return m_uiPackCount; }

    // Presents are spaced at least 1 / (cap + 1) seconds of real time apart; a
    // cap of 0 or less disables the wait.
    static void SetFrameRateCap(float cap) { ms_fFrameRateCap = cap; }
    static float GetFrameRateCap() { return ms_fFrameRateCap; }
    // The clock and sleep the present cap uses (seconds of real time);
    // null restores the steady system clock and a thread sleep. Tests install
    // their own clock. Also forgets the last present.
    using ClockFunction = double (*)();
    using SleepFunction = void (*)(double seconds);
    static void SetPresentClock(ClockFunction clock, SleepFunction sleep);

    // Brings back surfaces lost to another program; false while still lost.
    bool RecoverLostSurfaces();
    // Sets the world transform of the next draw and takes the camera vectors
    // into its space.
    void SetModelTransform(const NiTransform& world);

    // A queued draw of a batch. It holds its geometry data and skin counted:
    // the caller may release the geometry between queuing and the flush,
    // and the draw still finds both (the index arrays live in the data).
    struct BatchRecord {
        NiPointer<NiGeometryData> m_spData;
        NiPointer<NiSkinInstance> m_spSkin;
        NiTransform m_kWorld;
        std::uint16_t m_usVertices;
        std::uint32_t m_uiPrimitive;
        std::uint16_t m_usTriangles;
        std::uint16_t m_usStrips;
        const std::uint16_t* m_pusStripLengths;
        const std::uint16_t* m_pusIndices;
        BatchRecord* m_pkNext;
    };

private:
    NiDX7Renderer();

    bool InitializeDevice(NiDX7DirectDraw* display, bool fullscreen, std::uint32_t flags, std::uint32_t width,
                          std::uint32_t height, gfx::Window deviceWindow, gfx::Window focusWindow);
    void ReleaseCachedGeometry();
    void FreeBatch();

    // Drawing.
    gfx::VertexBuffer* GetCachedGeometryBuffer(NiGeometryData* data, NiSkinInstance* skin);
    void ApplyDrawStates(NiPropertyState* properties, NiDynamicEffectState* effects, bool normals,
                         std::uint32_t textureSets, std::uint32_t vertexCount);
    void DrawGeometryList(std::uint32_t primitive, std::uint32_t vertexCount, const std::uint16_t* indices,
                          std::uint32_t indexCount, NiGeometryData* data, NiSkinInstance* skin);
    void DrawBufferList(std::uint32_t primitive, gfx::VertexBuffer* buffer, std::uint32_t vertexCount,
                        const std::uint16_t* indices, std::uint32_t indexCount, std::uint32_t textureSets,
                        bool normals);
    void DrawStripList(std::uint32_t primitive, std::uint32_t vertexCount, std::uint32_t strips,
                       const std::uint16_t* indices, const std::uint16_t* lengths, NiGeometryData* data,
                       NiSkinInstance* skin);
    // Screen drawing: identity view and world, the screen projection; the
    // saved transforms are put back by EndScreenSpace.
    void BeginScreenSpace(gfx::Matrix& savedView, gfx::Matrix& savedProjection);
    void EndScreenSpace(const gfx::Matrix& savedView, const gfx::Matrix& savedProjection);
    // Sets up the next texture pass; whether another follows (one pass without a pipeline).
    bool ApplyNextPass();

    // Queued batch records, in arrival order.
    BatchRecord* m_pkBatchHead = nullptr;
    BatchRecord* m_pkBatchTail = nullptr;
    NiPointer<NiPropertyState> m_spBatchProperties;
    NiPointer<NiDynamicEffectState> m_spBatchEffects;

    gfx::Direct3D* m_pkDirect3D = nullptr;
    gfx::Device* m_pkDevice = nullptr;
    // Framebuffers by device window; each entry holds a reference.
    std::unordered_map<gfx::Window, NiDX7Framebuffer*> m_kFramebuffers;
    NiDX7Framebuffer* m_pkWindowFramebuffer = nullptr;
    NiDX7Framebuffer* m_pkCurrentFramebuffer = nullptr;
    gfx::PixelFormat m_akZCandidates[3];
    gfx::PixelFormat m_kZBufferFormat;
    NiDX7TextureFormatTable m_kTextureFormats;
    NiPointer<NiPixelData> m_spFallbackPixels;
    NiPixelFormat m_kFallbackFormat;
    NiDX7RenderState* m_pkRenderState = nullptr;
    NiDX7TexturePipeline* m_pkTexturePipeline = nullptr;
    NiDX7LightState* m_pkLightState = nullptr;
    NiDX7TextureManager* m_pkTextureManager = nullptr;
    NiDX7VBManager* m_pkVBManager = nullptr;
    // Vertex buffers of geometry data, keyed by the data object itself (its
    // purge notice removes the entry before the object dies, so a key never
    // outlives its object).
    NiGeometryBufferTable m_kCachedGeometry;
    std::uint32_t m_uiPackCount = 0;

    NiPoint3 m_kCameraRight{1.0f, 0.0f, 0.0f};
    NiPoint3 m_kCameraUp{0.0f, 1.0f, 0.0f};
    NiPoint3 m_kModelRight{1.0f, 0.0f, 0.0f};
    NiPoint3 m_kModelUp{0.0f, 1.0f, 0.0f};
    NiBound m_kModelBound;
    NiBound m_kScreenBound;
    float m_fClearDepth = 1.0f;
    float m_fNearPlane = 0.1f;
    float m_fDepthRange = 100.0f;
    gfx::Matrix m_kScreenView;
    gfx::Matrix m_kScreenProjection;
    gfx::Matrix m_kScreenWorld;
    gfx::Viewport m_kViewport{0, 0, 1, 1, 0.0f, 1.0f};
    bool m_bClipping = true;
    std::uint32_t m_uiClearColor = 0;
    std::uint32_t m_uiClearStencil = 0;
    bool m_bHardwareTnL = false;
    bool m_bHardwareDevice = false;
    std::uint32_t m_uiFlags = 0;
    bool m_bFrameOpen = false;
    NiPointer<NiPropertyState> m_spScreenTextureProperties;
    // The triangle list of the screen polygons drawn together; kept so its
    // storage (and the device's copy of an unchanged list) lasts.
    std::vector<std::uint16_t> m_kScreenIndices;
    // Used for draws made without a property state.
    NiPointer<NiPropertyState> m_spDefaultProperties;
    gfx::BltFx m_kBltFx;

    static float ms_fFrameRateCap;
    static bool ms_bFirstPresent;
    static double ms_dLastPresent;
    static ClockFunction ms_pfnClock;
    static SleepFunction ms_pfnSleep;
};

using NiDX7RendererPtr = NiPointer<NiDX7Renderer>;
