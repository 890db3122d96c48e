// The engine's abstract renderer: the process-wide list of live renderers, the
// draw state that geometry sets before each draw (property state, effect state
// and the accumulator that may defer it), the render-target stack, and the
// operations through which cameras, geometry, overlays, images and textures
// reach a device. A device implementation fills in the pure operations.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiObject.h"
#include "engine/image/NiPalette.h"
#include "engine/render/NiFrustum.h"
#include "engine/render/NiRect.h"
#include "engine/texture/NiTexture.h"

#include <cstdint>
#include <type_traits>

class NiAccumulator;
class NiAVObject;
class NiBltSource;
class NiBound;
class NiCamera;
class NiDynamicEffect;
class NiDynamicEffectState;
class NiGeometry;
class NiGeometryData;
class NiLinesData;
class NiMaterialProperty;
class NiParticlesData;
class NiPixelData;
class NiPixelFormat;
class NiPoint3;
class NiPropertyState;
class NiRenderedTexture;
class NiRenderer;
class NiScreenPolygon;
class NiScreenTexture;
class NiSkinInstance;
class NiSkinPartition;
class NiSourceTexture;
class NiTransform;
class NiTrianglesData;
class NiTriShapeData;
class NiTriStripData;
class NiTriStripsData;

// One node of the renderer list.
struct NiRendererListNode {
    NiRenderer* m_pkRenderer;
    NiRendererListNode* m_pkNext;
};

class NiRenderer : public NiObject {
public:
    NiDeclareTypeRecord

        // Buffers named by ClearBuffers.
        enum ClearFlags : std::uint32_t {
        CLEAR_BACKBUFFER = 0x1,
        CLEAR_STENCIL = 0x2,
        CLEAR_ZBUFFER = 0x4,
        CLEAR_ALL = 0x7,
    };

    // What GetUnsupportedFeatures answers when a device says nothing.
    static constexpr std::uint32_t DEFAULT_UNSUPPORTED_FEATURES = 0x800000;
    // Most targets the render-target stack holds.
    static constexpr unsigned int MAX_RENDER_TARGETS = 65535;

    ~NiRenderer() override;

    // Renderers are not copied: a copy operation shares the renderer.
    NiObject* CreateCopy() override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // --- Device description and frame buffers.
    virtual const char* GetDeviceName() const = 0;
    // Capability bits of the device.
    virtual std::uint32_t GetFlags() const = 0;
    // The pixel format a texture with these preferences gets on the device.
    virtual const NiPixelFormat* FindTextureFormat(const NiTexture::FormatPreferences& preferences) = 0;
    // Features the device cannot draw for the state pair.
    virtual std::uint32_t GetUnsupportedFeatures(NiPropertyState* properties, NiDynamicEffectState* effects);
    // Draws into the texture from now on; null selects the back buffer.
    virtual bool SetRenderTarget(NiRenderedTexture* target) = 0;
    // Shows the finished frame; true when it was shown.
    virtual bool PresentFrame() = 0;
    // Clears the buffers named by the flags inside the port (fractions of the
    // target, vertical axis upwards); a null port clears the whole target.
    virtual bool ClearBuffers(const NiRect<float>* port, std::uint32_t flags) = 0;
    virtual bool GetMirrorMode() const;
    virtual bool SetMirrorMode(bool mirror);
    // True when the request was honoured; the interface has no w-buffer, so
    // only switching it off succeeds.
    virtual bool SetUseWBuffer(bool use);
    virtual unsigned int GetScreenWidth() const = 0;
    virtual unsigned int GetScreenHeight() const = 0;
    virtual unsigned int GetColorDepth() const = 0;
    // A new pixel-data copy of the pixels (null rectangle: the whole target),
    // returned uncounted; null on failure.
    virtual NiPixelData* CaptureScreenRect(const NiRect<int>* rect) = 0;
    virtual void DrawBlitSource(NiBltSource* source, const NiRect<int>* sourceRect, unsigned int x,
                                unsigned int y) = 0;
    virtual void SetClearDepth(float depth);
    virtual bool SetClearColor(const NiColor& color) = 0;
    virtual void SetClearStencil(unsigned int stencil);
    virtual float GetFogMaximum() const;
    virtual void SetFogMaximum(float maximum);

    // --- Textures.
    // True when the texture is resident on the device afterwards.
    virtual bool PrecacheTexture(NiTexture* texture, bool flag, bool lock) = 0;
    virtual void PurgeAllTextures(std::uint32_t flags) = 0;
    virtual void PurgeTexture(NiTexture* texture) = 0;
    // Texture memory in bytes; false (outputs untouched) when unknown.
    virtual bool GetTextureMemory(std::uint32_t& total, std::uint32_t& available) const;
    virtual bool GetTextureStatistics(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                      std::uint32_t& e, std::uint32_t& f);
    virtual std::uint32_t GetTextureFrameMarker() const;
    virtual bool SetTextureManagerMode(std::uint32_t mode) = 0;
    virtual std::uint32_t GetTextureManagerMode() const = 0;

    // --- Geometry handed to the device.
    // Marks the geometry's data as kept by the renderer: its positions are
    // withheld from the CPU side from now on. False.
    virtual bool MarkGeometryChanged(NiGeometry* geometry, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                     std::uint32_t d);
    // Stores the renderer's record for the key through out (null here).
    virtual void** LookupRendererData(std::uint32_t key, void** out);
    // Replaces the draw state for a batch of draws.
    virtual void SetBatchStates(NiPropertyState* properties, NiDynamicEffectState* effects);
    virtual void FlushBatch();
    virtual void BatchTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                               const NiBound& worldBound);
    virtual void BatchTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                                const NiBound& worldBound);

    // --- One camera draw: view, frame bracket and draws.
    // True when the frame was opened; the interface opens none.
    virtual bool StartFrame();
    virtual void FinishFrame();
    virtual void SetCameraView(const NiPoint3& location, const NiPoint3& direction, const NiPoint3& up,
                               const NiPoint3& right, const NiFrustum& frustum,
                               const NiRect<float>& port) = 0;
    // Draw the data with the current property and effect states.
    virtual void DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                              const NiBound& worldBound) = 0;
    virtual void DrawTriangles(NiTrianglesData* data, const NiTransform& world,
                               const NiBound& worldBound) = 0;
    virtual void DrawTriStrip(NiTriStripData* data, const NiTransform& world, const NiBound& worldBound) = 0;
    virtual void DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                               const NiBound& worldBound) = 0;
    virtual void DrawParticles(NiParticlesData* data, const NiTransform& world,
                               const NiBound& worldBound) = 0;
    virtual void DrawLines(NiLinesData* data, const NiTransform& world, const NiBound& worldBound) = 0;
    // Overlays, drawn after the scene of a camera.
    virtual void DrawScreenPolygon(NiScreenPolygon* polygon) = 0;
    // Polygons whose property states hold the same properties, drawn in
    // order after the first one's state was made current; renderers that
    // can draw them together do. By default one by one, each with its own
    // state.
    virtual void DrawScreenPolygons(NiScreenPolygon* const* polygons, unsigned int count);
    virtual void DrawScreenTexture(NiScreenTexture* texture) = 0;
    // The frustum planes the next draw may cross (six-bit mask); the engine
    // passes 0 for the first three words.
    virtual bool SetClipPlaneHint(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                  std::uint32_t planeMask) = 0;
    virtual bool ReservedA(std::uint32_t word);

    // --- Purge notices: the object is being destroyed and the renderer drops
    // whatever it keeps for it. Objects it never saw are tolerated.
    virtual void PurgeGeometryData(NiGeometryData* data);
    virtual void PurgeMaterial(NiMaterialProperty* material);
    virtual void PurgeLight(NiDynamicEffect* effect);
    virtual void PurgeScreenTexture(NiScreenTexture* texture);
    virtual void PurgeSkinPartition(NiSkinPartition* partition);
    virtual void ReservedB(std::uint32_t word);
    virtual void PurgeScreenPolygon(NiScreenPolygon* polygon);

    // --- Renderer-side records of textures, palettes and blit sources; true
    // when the record exists afterwards.
    virtual bool CreateSourceTextureData(NiSourceTexture* texture) = 0;
    virtual bool CreateRenderedTextureData(NiRenderedTexture* texture) = 0;
    virtual bool ReservedC(std::uint32_t word);
    virtual bool ReservedD(std::uint32_t word);
    // The palette's record for this renderer (made when missing).
    virtual NiPalette::RendererData* CreatePaletteData(NiPalette* palette) = 0;
    virtual bool CreateBltSourceData(NiBltSource* source);
    // Bytes the device keeps for the data; 0 when it keeps none.
    virtual unsigned int GetCachedGeometrySize(NiGeometryData* data) = 0;
    virtual std::uint32_t ReservedE(std::uint32_t word) = 0;

    // Draws one object now, outside any accumulator, with its own property
    // and effect states; the renderer's draw state is put back afterwards.
    void DrawImmediately(NiCamera* camera, NiAVObject* object);

    // Render-target stack. The renderer holds a reference to every pushed
    // target. A push makes the target current and returns what
    // SetRenderTarget answered; a full stack refuses (false, no call).
    bool PushRenderTarget(NiRenderedTexture* target);
    // Removes the top target and makes the one below current (the back
    // buffer when none is left); null without any call when empty.
    NiPointer<NiRenderedTexture> PopRenderTarget();
    NiRenderedTexture* GetCurrentRenderTarget() const;
    unsigned int GetRenderTargetCount() const { return m_usTargetCount; }

    // Draw state, set by geometry before each draw. A null accumulator means
    // that geometry draws at once.
    NiPropertyState* GetPropertyState() const { return m_spPropertyState; }
    void SetPropertyState(NiPropertyState* state);
    NiDynamicEffectState* GetEffectState() const { return m_spEffectState; }
    void SetEffectState(NiDynamicEffectState* state);
    NiAccumulator* GetAccumulator() const { return m_spAccumulator; }
    void SetAccumulator(NiAccumulator* accumulator);

    // Head of the list of live renderers, oldest first; walks stop at the end
    // or at a node without a renderer.
    static NiRendererListNode* GetListHead() { return ms_pkListHead; }
    // Calls visit(renderer) on every live renderer, oldest first. A visit that
    // answers bool stops the walk with false; true when the walk reached the end.
    template <class Visit>
    static bool ForEachRenderer(Visit&& visit)
    {
        for (NiRendererListNode* node = ms_pkListHead; node && node->m_pkRenderer; node = node->m_pkNext) {
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, NiRenderer*>, bool>) {
                if (!visit(node->m_pkRenderer))
                    return false;
            } else {
                visit(node->m_pkRenderer);
            }
        }
        return true;
    }

protected:
    // A renderer joins the list when it is constructed.
    NiRenderer();

private:
    NiPointer<NiAccumulator> m_spAccumulator;
    NiPointer<NiPropertyState> m_spPropertyState;
    NiPointer<NiDynamicEffectState> m_spEffectState;

    // Pushed targets, each holding a reference; the last is current.
    NiRenderedTexture** m_ppkTargets = nullptr;
    std::uint16_t m_usTargetCount = 0;
    std::uint16_t m_usTargetCapacity = 0;

    static NiRendererListNode* ms_pkListHead;
};
