/*
 * Packs geometry, screen polygons and screen rectangles into device vertex buffers and keeps
 * reusable index lists. Each packing method derives or fixes a vertex format, obtains a buffer,
 * locks it, writes vertices by byte offset and stride, and unlocks it. Screen data goes into the
 * manager's own buffers from GetVertexBuffer, which the caller must not release; a buffer that
 * PackGeometry creates belongs to the caller. A null result means there was nothing to pack or a
 * device call failed.
 */
#include "engine/render/device/NiDX7VBManager.h"

#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/render/NiScreenPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Gives up the old contents, so it suits only fills that do not count on earlier vertex data.
constexpr std::uint32_t kDiscardLock = gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY | gfx::LOCK_DISCARDCONTENTS;

// Copies bytes instead of storing through a cast pointer, so p needs no particular alignment for
// T.
template <class T>
void Put(std::uint8_t* p, const T& v)
{
    std::memcpy(p, &v, sizeof(T));
}

} // namespace

std::uint32_t NiDX7VBManager::PackColor(const NiColorA& c)
{
    // For example r 1, g 0.5, b 0, a 1 packs to 0xFFFF8000: 0.5 becomes 127.5 + 0.5 = 128, which
    // is 0x80.
    auto channel = [](float v) {
        // NaN and out-of-range values stay inside their byte; halves round up.
        float clamped = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
        return std::uint32_t(clamped * 255.0f + 0.5f);
    };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Holds a reference on each interface until the destructor. Null is accepted here, but direct3D
// must be set before a buffer has to be created.
NiDX7VBManager::NiDX7VBManager(gfx::Direct3D* direct3D, gfx::Device* device, std::uint32_t caps)
    : m_pkDirect3D(direct3D), m_pkDevice(device), m_uiCaps(caps)
{
    if (m_pkDirect3D)
        m_pkDirect3D->AddRef();
    if (m_pkDevice)
        m_pkDevice->AddRef();
}

NiDX7VBManager::~NiDX7VBManager()
{
    if (m_pkDirect3D)
        m_pkDirect3D->Release();
    if (m_pkDevice)
        m_pkDevice->Release();
    NiTMapIterator pos = m_kItems.GetFirstPos();
    while (pos) {
        unsigned int fvf;
        ManagerItem* item;
        m_kItems.GetNext(pos, fvf, item);
        // Either pointer can be null: the second buffer is made only on a format's second request,
        // and a failed creation leaves none.
        for (gfx::VertexBuffer* b : item->m_apkBuffer)
            if (b)
                b->Release();
        delete item;
    }
    m_kItems.RemoveAll();
    delete[] m_pusLineIndices;
    delete[] m_pusQuadIndices;
}

// m_ucCurrent is the buffer to hand out next. Requests of one format for 100, 50 and 200 vertices
// get buffer 0, buffer 1, then buffer 0 again, which is released and remade because 100 is too
// few. A returned pointer may thus be gone two requests later unless the caller holds its own
// reference.
gfx::VertexBuffer* NiDX7VBManager::GetVertexBuffer(std::uint32_t fvf, std::uint32_t count)
{
    ManagerItem* item = nullptr;
    if (m_kItems.GetAt(fvf, item)) {
        gfx::VertexBufferDesc& d = item->m_akDesc[item->m_ucCurrent];
        // Capacity never shrinks while creation succeeds; a smaller request reuses the larger
        // buffer, so its size may exceed count.
        if (d.numVertices < count) {
            if (item->m_apkBuffer[item->m_ucCurrent]) {
                item->m_apkBuffer[item->m_ucCurrent]->Release();
                item->m_apkBuffer[item->m_ucCurrent] = nullptr;
            }
            d.numVertices = count;
        }
    } else {
        item = new ManagerItem{};
        item->m_akDesc[0].numVertices = count;
        item->m_akDesc[0].fvf = fvf;
        m_kItems.SetAt(fvf, item);
    }
    const std::uint8_t current = item->m_ucCurrent;
    gfx::VertexBufferDesc& d = item->m_akDesc[current];
    d.size = 16;
    d.caps = m_uiCaps;
    d.fvf = fvf;
    if (!item->m_apkBuffer[current]) {
        gfx::VertexBuffer* b = nullptr;
        if (gfx::Failed(m_pkDirect3D->CreateVertexBuffer(d, &b, 0)) || !b) {
            // Forgets the size that failed. Otherwise a later request for 10 vertices would try
            // again with the old, larger number. The turn does not pass on either, so the same
            // buffer is retried.
            d.numVertices = 0;
            return nullptr;
        }
        item->m_apkBuffer[current] = b;
    }
    // Switching after each success means two requests in a row never share a buffer, and the one
    // just handed out is not the next to be overwritten.
    item->m_ucCurrent = current ^ 1;
    return item->m_apkBuffer[current];
}

// A failed unlock gives null without a release, because the buffer still belongs to the manager's
// pair.
gfx::VertexBuffer* NiDX7VBManager::Finish(gfx::VertexBuffer* buffer)
{
    return gfx::Succeeded(buffer->Unlock()) ? buffer : nullptr;
}

gfx::VertexBuffer* NiDX7VBManager::PackGeometry(NiGeometryData* data, gfx::VertexBuffer* existing,
                                                NiSkinInstance* skin, bool refillAll)
{
    const std::uint32_t count = data->GetActiveVertexCount();
    if (count == 0)
        return nullptr;
    const bool normals = data->GetNormals() != nullptr;
    const bool colors = data->GetColors() != nullptr;
    // A vertex format can declare at most eight texture coordinate sets. Geometry without sets
    // still gets one pair in its layout. Normals, colours and two sets make a stride of 12 + 12 +
    // 4 + 16 = 44 bytes.
    const std::uint32_t sets = std::min<std::uint32_t>(data->GetTextureSets(), 8);
    const std::uint32_t declared = sets ? sets : 1;
    const std::uint32_t fvf = gfx::FVF_XYZ | (normals ? std::uint32_t(gfx::FVF_NORMAL) : 0u) |
                              (colors ? std::uint32_t(gfx::FVF_DIFFUSE) : 0u) | gfx::FvfTex(declared);
    const std::uint32_t stride = gfx::FvfStride(fvf);

    gfx::VertexBuffer* buffer = nullptr;
    if (existing) {
        gfx::VertexBufferDesc d;
        // The count must match exactly; a larger buffer is not reused. An existing buffer that
        // does not fit is left alone, and releasing it remains the caller's job.
        if (gfx::Succeeded(existing->GetVertexBufferDesc(d)) && d.fvf == fvf && d.numVertices == count)
            buffer = existing;
    }
    if (!buffer) {
        gfx::VertexBufferDesc d;
        d.caps = m_uiCaps;
        d.fvf = fvf;
        d.numVertices = count;
        if (gfx::Failed(m_pkDirect3D->CreateVertexBuffer(d, &buffer, 0)) || !buffer)
            return nullptr;
        // A new buffer holds no colours or texture coordinates yet, so the shorter skin update
        // below must not be taken.
        refillAll = true;
    }
    // A buffer made here is the caller's; one that fails to fill is not kept.
    auto fail = [&]() -> gfx::VertexBuffer* {
        if (buffer != existing)
            buffer->Release();
        return nullptr;
    };

    void* memory = nullptr;
    const std::uint32_t lock =
        skin && !refillAll ? std::uint32_t(gfx::LOCK_WAIT | gfx::LOCK_WRITEONLY) : kDiscardLock;
    // The skin update locks without discarding, because the colours and texture coordinates from
    // the earlier full fill have to survive.
    if (skin && !refillAll) {
        if (gfx::Failed(buffer->Lock(lock, &memory, nullptr)) || !memory)
            return fail();
    } else if (gfx::Failed(buffer->Lock(kDiscardLock, &memory, nullptr)) || !memory) {
        return fail();
    }
    auto* base = static_cast<std::uint8_t*>(memory);
    const NiPoint3* positions = data->GetVertices();
    const NiPoint3* normalArray = data->GetNormals();
    if (skin) {
        // Deforms straight into the locked memory, with positions at byte 0 and normals at byte 12
        // of each vertex, one stride apart.
        skin->Deform(positions, normals ? normalArray : nullptr, count, reinterpret_cast<NiPoint3*>(base),
                     normals ? reinterpret_cast<NiPoint3*>(base + 12) : nullptr, stride);
        if (!refillAll) {
            if (gfx::Failed(buffer->Unlock()))
                return buffer == existing ? nullptr : fail();
            return buffer;
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* v = base + std::size_t(i) * stride;
            if (positions)
                std::memcpy(v, &positions[i], 12);
            if (normals)
                std::memcpy(v + 12, &normalArray[i], 12);
        }
    }
    // Colours follow the position and the optional normal; the format fixes this order, so the
    // offsets must change together with fvf.
    std::uint32_t offset = normals ? 24 : 12;
    if (colors) {
        const NiColorA* c = data->GetColors();
        for (std::uint32_t i = 0; i < count; ++i)
            Put(base + std::size_t(i) * stride + offset, PackColor(c[i]));
        offset += 4;
    }
    // Each set has a fixed place, so a null set leaves a gap instead of moving later ones. With
    // normals and colours, set 1 starts at 24 + 4 + 8 = 36.
    for (std::uint32_t s = 0; s < sets; ++s) {
        const NiPoint2* uv = data->GetTextureSet(std::uint16_t(s));
        if (!uv)
            continue;
        for (std::uint32_t i = 0; i < count; ++i)
            std::memcpy(base + std::size_t(i) * stride + offset + 8 * s, &uv[i], 8);
    }
    // Failure returns null in both branches, but only a buffer created in this call is released;
    // the caller keeps the one it passed in.
    if (gfx::Failed(buffer->Unlock()))
        return buffer == existing ? nullptr : fail();
    return buffer;
}

gfx::VertexBuffer* NiDX7VBManager::PackScreenPolygons(NiScreenPolygon* const* polygons, std::uint32_t count,
                                                      std::uint32_t vertexCount, float nearPlane,
                                                      float depthRange)
{
    if (count == 0 || vertexCount == 0)
        return nullptr;
    // The first polygon alone decides the layout for the whole buffer, so polygons[0] must be
    // valid whenever both counts are nonzero.
    const bool texCoords = polygons[0]->GetTextures() != nullptr;
    const bool colors = polygons[0]->GetColors() != nullptr;
    const std::uint32_t fvf = gfx::FVF_XYZ | (colors ? std::uint32_t(gfx::FVF_DIFFUSE) : 0u) |
                              (texCoords ? std::uint32_t(gfx::FVF_TEX1) : 0u);
    const std::uint32_t stride = gfx::FvfStride(fvf);
    gfx::VertexBuffer* buffer = GetVertexBuffer(fvf, vertexCount);
    if (!buffer)
        return nullptr;
    void* memory = nullptr;
    if (gfx::Failed(buffer->Lock(kDiscardLock, &memory, nullptr)) || !memory)
        return nullptr;
    auto* v = static_cast<std::uint8_t*>(memory);
    std::uint32_t written = 0;
    for (std::uint32_t k = 0; k < count && written < vertexCount; ++k) {
        const NiScreenPolygon& polygon = *polygons[k];
        const NiPoint3* positions = polygon.GetVertices();
        const NiPoint2* uvs = polygon.GetTextures();
        const NiColorA* rgba = polygon.GetColors();
        // Cuts the last polygon to the room left: with vertexCount 10, two polygons of 6 vertices
        // write 6 and 4.
        const std::uint32_t n = std::min(polygon.GetVertexCount(), vertexCount - written);
        for (std::uint32_t i = 0; i < n; ++i, v += stride) {
            const NiPoint3& p = positions[i];
            // x and y are scaled by the distance so that a later perspective divide restores them.
            // With near plane 1, range 99 and z 0.5, s is 50.5; x 0.2 is stored as 10.1, and 10.1
            // / 50.5 is 0.2 again.
            const float s = depthRange * p.z + nearPlane;
            const float xyz[3] = {s * p.x, s * p.y, s};
            std::memcpy(v, xyz, 12);
            std::uint32_t offset = 12;
            if (colors) {
                // A polygon lacking an array the layout includes gets opaque white or coordinates
                // 0,0, which keeps the stride uniform.
                Put(v + offset, rgba ? PackColor(rgba[i]) : 0xFFFFFFFFu);
                offset += 4;
            }
            if (texCoords) {
                const NiPoint2 uv = uvs ? uvs[i] : NiPoint2(0.0f, 0.0f);
                std::memcpy(v + offset, &uv, 8);
            }
        }
        written += n;
    }
    return Finish(buffer);
}

gfx::VertexBuffer* NiDX7VBManager::PackScreenTexture(const ScreenRect* rects, std::uint32_t rectCount,
                                                     std::uint32_t first, std::uint32_t textureWidth,
                                                     std::uint32_t textureHeight, std::uint32_t viewportWidth,
                                                     std::uint32_t viewportHeight, std::uint32_t& packed)
{
    // Cleared first so that the early returns report no progress; a caller looping on first +
    // packed must stop on null.
    packed = 0;
    if (first >= rectCount || textureWidth == 0 || textureHeight == 0)
        return nullptr;
    // The limit keeps vertex numbers within 16 bits: 4 * 16383 = 65532. Of 20000 rectangles, the
    // first call packs 16383 and the next, from 16383, the other 3617.
    const std::uint32_t n = std::min(rectCount - first, MAX_SCREEN_RECTS);
    gfx::VertexBuffer* buffer = GetVertexBuffer(SCREEN_TEXTURE_FVF, 4 * n);
    if (!buffer)
        return nullptr;
    void* memory = nullptr;
    if (gfx::Failed(buffer->Lock(kDiscardLock, &memory, nullptr)) || !memory)
        return nullptr;
    auto* v = static_cast<std::uint8_t*>(memory);
    const float tw = float(textureWidth), th = float(textureHeight);
    for (std::uint32_t r = 0; r < n; ++r) {
        const ScreenRect& rect = rects[first + r];
        std::int32_t left = rect.m_sPixLeft, top = rect.m_sPixTop;
        // Wrapped into the viewport, as a sprite that leaves one side enters the other.
        if (viewportWidth) {
            // The remainder keeps the sign of left, hence the correction: in a 640-pixel viewport
            // -10 becomes 630 and 650 becomes 10. The cast keeps the arithmetic signed. Only the
            // top-left corner is wrapped, so a rectangle can still extend past the right or bottom
            // edge.
            left %= std::int32_t(viewportWidth);
            if (left < 0)
                left += std::int32_t(viewportWidth);
        }
        if (viewportHeight) {
            top %= std::int32_t(viewportHeight);
            if (top < 0)
                top += std::int32_t(viewportHeight);
        }
        // Direct3D of this generation puts pixel centres at whole coordinates, so the half-pixel
        // shift lines texels up with pixels.
        const float xL = float(left) - 0.5f, yT = float(top) - 0.5f;
        const float xR = xL + float(rect.m_usPixWidth), yB = yT + float(rect.m_usPixHeight);
        // The pixel size also serves as the texel size, so the image is not scaled. Width 64 from
        // texel 32 of a 256-wide texture spans u 0.125 to 0.375.
        const float uL = float(rect.m_usTexLeft) / tw, uR = uL + float(rect.m_usPixWidth) / tw;
        const float vT = float(rect.m_usTexTop) / th, vB = vT + float(rect.m_usPixHeight) / th;
        const std::uint32_t color = PackColor(rect.m_kColor);
        // Bit 1 of k selects the right side and bit 0 the bottom, giving top-left, bottom-left,
        // top-right, bottom-right. The step of 28 is 16 bytes of position, 4 of colour and 8 of
        // texture coordinates, and must agree with SCREEN_TEXTURE_FVF.
        for (int k = 0; k < 4; ++k, v += 28) {
            const float f[4] = {k < 2 ? xL : xR, (k & 1) ? yB : yT, 0.0f, 1.0f};
            std::memcpy(v, f, 16);
            Put(v + 16, color);
            const float uv[2] = {k < 2 ? uL : uR, (k & 1) ? vB : vT};
            std::memcpy(v + 20, uv, 8);
        }
    }
    packed = n;
    return Finish(buffer);
}

const std::uint16_t* NiDX7VBManager::GetQuadIndices(std::uint32_t quads)
{
    // Capacity counts indices, and an exact fit is rebuilt too: with 60 held, 9 quads reuse the
    // list and 10 rebuild it. A rebuild deletes the old array, so earlier pointers must not be
    // kept.
    if (m_uiQuadCapacity <= 6 * quads) {
        delete[] m_pusQuadIndices;
        // Zero quads still allocate one element. If allocation fails, the result is null and the
        // capacity 0, so the next call tries again.
        m_pusQuadIndices = new (std::nothrow) std::uint16_t[std::size_t(6) * quads + (quads ? 0 : 1)];
        m_uiQuadCapacity = m_pusQuadIndices ? 6 * quads : 0;
        for (std::uint32_t q = 0; m_pusQuadIndices && q < quads; ++q) {
            std::uint16_t* i = m_pusQuadIndices + 6 * q;
            // Quad 1 yields 4, 5, 6, 4, 6, 7. Vertex numbers are 16-bit, so q = 16383, with
            // vertices 65532 to 65535, is the last quad before they wrap.
            const std::uint16_t b = std::uint16_t(4 * q);
            i[0] = b;
            i[1] = std::uint16_t(b + 1);
            i[2] = std::uint16_t(b + 2);
            i[3] = b;
            i[4] = std::uint16_t(b + 2);
            i[5] = std::uint16_t(b + 3);
        }
    }
    return m_pusQuadIndices;
}

// Only provides room: the entries are not initialised and growth does not carry old ones over, so
// the caller writes its indices after each call.
std::uint16_t* NiDX7VBManager::GetLineIndices(std::uint32_t vertices)
{
    if (m_uiLineCapacity <= 2 * vertices) {
        delete[] m_pusLineIndices;
        m_pusLineIndices = new (std::nothrow) std::uint16_t[std::size_t(2) * vertices + 1];
        m_uiLineCapacity = m_pusLineIndices ? 2 * vertices : 0;
    }
    return m_pusLineIndices;
}
