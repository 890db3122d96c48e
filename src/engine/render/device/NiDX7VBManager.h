// Vertex buffers of the device renderer: two buffers per vertex format handed
// out in turn and grown as needed, the packing of geometry data, screen
// polygons and screen-texture rectangles into device vertex layouts, and the
// growing index lists for lines and quads.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiTMap.h"
#include "engine/render/NiScreenTexture.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>

class NiGeometryData;
class NiScreenPolygon;
class NiSkinInstance;

class NiDX7VBManager {
public:
    struct ManagerItem {
        gfx::VertexBuffer* m_apkBuffer[2];
        gfx::VertexBufferDesc m_akDesc[2];
        std::uint8_t m_ucCurrent;
    };

    // One screen-texture rectangle: pixels from the top-left corner.
    using ScreenRect = NiScreenTexture::ScreenRect;

    // Rectangles one screen-texture buffer holds (four vertices each, the
    // vertex count kept in 16 bits).
    static constexpr std::uint32_t MAX_SCREEN_RECTS = 16383;
    static constexpr std::uint32_t SCREEN_TEXTURE_FVF = gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE | gfx::FVF_TEX1;

    // Both interfaces are referenced; caps is given to every buffer made.
    NiDX7VBManager(gfx::Direct3D* direct3D, gfx::Device* device, std::uint32_t caps);
    ~NiDX7VBManager();
    NiDX7VBManager(const NiDX7VBManager&) = delete;
    NiDX7VBManager& operator=(const NiDX7VBManager&) = delete;

    // A buffer of the format holding at least count vertices, or null. The
    // format's two buffers alternate; each grows on its own turn.
    gfx::VertexBuffer* GetVertexBuffer(std::uint32_t fvf, std::uint32_t count);

    // Fills a buffer from geometry data: the existing one when its format and
    // size fit (with a skin and refillAll false, only positions and normals are
    // rewritten, without discarding), else a new one (the caller owns it).
    gfx::VertexBuffer* PackGeometry(NiGeometryData* data, gfx::VertexBuffer* existing, NiSkinInstance* skin,
                                    bool refillAll);

    // The vertices of screen polygons one after another, vertexCount in all,
    // laid out as the first polygon's arrays are (the others carry the same
    // ones); depth 0..1 turned into a distance between the near plane and
    // near + range.
    gfx::VertexBuffer* PackScreenPolygons(NiScreenPolygon* const* polygons, std::uint32_t count,
                                          std::uint32_t vertexCount, float nearPlane, float depthRange);

    // Four vertices per rectangle from rects[first], at most MAX_SCREEN_RECTS
    // of them; packed tells how many. The caller draws and calls again from
    // first + packed until all are drawn.
    gfx::VertexBuffer* PackScreenTexture(const ScreenRect* rects, std::uint32_t rectCount,
                                         std::uint32_t first, std::uint32_t textureWidth,
                                         std::uint32_t textureHeight, std::uint32_t viewportWidth,
                                         std::uint32_t viewportHeight, std::uint32_t& packed);

    // Six indices per quad (4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3), rebuilt for
    // exactly this many quads when the list holds no more than 6n.
    const std::uint16_t* GetQuadIndices(std::uint32_t quads);
    // Scratch index list of at least 2n entries for line pairs.
    std::uint16_t* GetLineIndices(std::uint32_t vertices);

    std::uint32_t GetQuadIndexCapacity() const { return m_uiQuadCapacity; }
    std::uint32_t GetCaps() const { return m_uiCaps; }

    // D3DCOLOR (0xAARRGGBB) of an engine colour, channels clamped to 0..1.
    static std::uint32_t PackColor(const NiColorA& color);

private:
    gfx::VertexBuffer* Finish(gfx::VertexBuffer* buffer);

    gfx::Direct3D* m_pkDirect3D;
    gfx::Device* m_pkDevice;
    std::uint32_t m_uiCaps;
    NiTMap<unsigned int, ManagerItem*> m_kItems;
    std::uint32_t m_uiLineCapacity = 0;
    std::uint16_t* m_pusLineIndices = nullptr;
    std::uint32_t m_uiQuadCapacity = 0;
    std::uint16_t* m_pusQuadIndices = nullptr;
};
