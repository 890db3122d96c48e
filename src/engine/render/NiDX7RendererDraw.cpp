// Device renderer drawing: the model transform, the vertex-buffer cache of
// geometry data, the draw paths of triangle shapes, strips, lines, particles
// and screen overlays, batches of triangle geometry, and blit sources.
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStripData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/geometry/NiTrianglesData.h"
#include "engine/render/NiDX7LightState.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"
#include "engine/render/device/NiDX7BltData.h"
#include "engine/render/device/NiDX7VBManager.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiBltSource.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Model transform and draw state

void NiDX7Renderer::SetModelTransform(const NiTransform& world)
{
    const NiMatrix3& R = world.m_Rotate;
    const float s = world.m_fScale;
    // The loop below fills only the first three columns, so the fourth column of the upper rows
    // relies on this initialization to be zero.
    gfx::Matrix m{};
    // The device multiplies row vectors, with the translation in the fourth row, so the rotation
    // is written transposed and scaled. With no rotation, scale 2 and translation (5, 0, 0) the
    // rows are (2,0,0,0), (0,2,0,0), (0,0,2,0) and (5,0,0,1).
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            m.m[r][c] = R.GetEntry(c, r) * s;
    m.m[3][0] = world.m_Translate.x;
    m.m[3][1] = world.m_Translate.y;
    m.m[3][2] = world.m_Translate.z;
    m.m[3][3] = 1.0f;
    m_pkDevice->SetTransform(gfx::TS_WORLD, m);
    // The world matrix scales normals along with positions, and lighting needs unit normals.
    // Scales within one percent of 1 skip the extra work: 1.005 leaves normalizing off, 2 turns it
    // on.
    if (m_pkRenderState)
        m_pkRenderState->SetNormalizeNormals(s < 0.99f || s > 1.01f);
    // The camera vectors in model space without the scale: the world
    // transform scales what is built from them once, to the node's scale.
    m_kModelRight = m_kCameraRight * R;
    m_kModelUp = m_kCameraUp * R;
}

// Sets everything that stays the same for all passes of one draw. It has to run before the first
// ApplyNextPass, which steps through the stages that BuildStages prepares here.
void NiDX7Renderer::ApplyDrawStates(NiPropertyState* properties, NiDynamicEffectState* effects, bool normals,
                                    std::uint32_t textureSets, std::uint32_t vertexCount)
{
    // A draw without a property state gets one shared empty state, created on first use. The
    // substitution is needed because the light setup below reads properties without a null test.
    if (!properties) {
        if (!m_spDefaultProperties)
            m_spDefaultProperties = new NiPropertyState;
        properties = m_spDefaultProperties;
    }
    if (m_pkRenderState)
        m_pkRenderState->SetProperties(properties);
    if (m_pkTexturePipeline)
        m_pkTexturePipeline->BuildStages(properties, effects, normals, textureSets, vertexCount);
    // The static casts depend on each property being stored under its own type in the property
    // state. Either lookup may come back null, which is passed on as it is.
    if (m_pkLightState) {
        m_pkLightState->SetLights(
            effects, static_cast<NiTexturingProperty*>(properties->GetProperty(NiProperty::TEXTURING)),
            static_cast<NiVertexColorProperty*>(properties->GetProperty(NiProperty::VERTEX_COLOR)));
    }
}

// Without a pipeline this returns false. The draw loops test the result only after drawing, so
// they still draw exactly once.
bool NiDX7Renderer::ApplyNextPass() { return m_pkTexturePipeline && m_pkTexturePipeline->ApplyNextPass(); }

// ---------------------------------------------------------------------------
// Vertex-buffer cache

gfx::VertexBuffer* NiDX7Renderer::GetCachedGeometryBuffer(NiGeometryData* data, NiSkinInstance* skin)
{
    // The entry points into the table, so writing through it below replaces the cached buffer in
    // place without a second lookup.
    if (gfx::VertexBuffer** entry = m_kCachedGeometry.Find(data)) {
        const bool changed = data->GetChangeFlags() != 0;
        // Skinned data is packed again on every call, even with clear change flags, because its
        // vertices depend on the skin as well as on the data. Unskinned data is packed again only
        // after a change.
        if (changed || skin) {
            gfx::VertexBuffer* packed = m_pkVBManager->PackGeometry(data, *entry, skin, changed);
            ++m_uiPackCount;
            // Packing may refill the old buffer or hand back another one. Only in the second case
            // is the old reference released, since releasing a refilled buffer would drop the one
            // still in use.
            if (packed && packed != *entry) {
                if (*entry)
                    (*entry)->Release();
                *entry = packed;
            }
            data->SetChangeFlags(0);
            if (!packed)
                return nullptr;
        }
        return *entry;
    }
    // With no earlier buffer to refill, the change argument is forced to true so that everything
    // is packed whatever the flags say.
    gfx::VertexBuffer* buffer = m_pkVBManager->PackGeometry(data, nullptr, skin, true);
    ++m_uiPackCount;
    // Clearing the flags ahead of the failure test loses nothing here: a failed pack makes no
    // entry, so the next draw comes back to this path and packs in full.
    data->SetChangeFlags(0);
    if (!buffer)
        return nullptr;
    // From here the table holds the buffer's reference. It is given up in PurgeGeometryData or
    // when a later pack replaces the buffer, so callers must not release what they are given.
    m_kCachedGeometry.Insert(data, buffer);
    return buffer;
}

// Drops both things the renderer keeps for the data: its cached buffer and any queued batch
// records. The same data may be queued several times, and all of its records go.
void NiDX7Renderer::PurgeGeometryData(NiGeometryData* data)
{
    if (gfx::VertexBuffer* buffer = m_kCachedGeometry.Remove(data))
        buffer->Release();
    // A queued draw of purged data is dropped with its buffer.
    BatchRecord** link = &m_pkBatchHead;
    // The tail is rebuilt during the walk as the last record that survives. Purging A from the
    // queue A, B, A leaves B as both head and tail; purging the only data leaves both null, which
    // the batch functions read as an empty queue.
    m_pkBatchTail = nullptr;
    while (BatchRecord* record = *link) {
        if (record->m_spData == data) {
            *link = record->m_pkNext;
            delete record;
        } else {
            // Moving the link to this record's next field lets a later removal patch its
            // predecessor directly, with no special case for the head.
            m_pkBatchTail = record;
            link = &record->m_pkNext;
        }
    }
}

unsigned int NiDX7Renderer::GetCachedGeometrySize(NiGeometryData* data)
{
    // Data that has no cached buffer counts as zero, even if it holds vertices of its own.
    if (!data || !m_kCachedGeometry.Contains(data))
        return 0;
    // Data without a vertex array is counted at a flat 20 bytes for each vertex, so 100 vertices
    // give 2000.
    return data->GetVertices() ? data->GetDataSize() : 20u * data->GetVertexCount();
}

// ---------------------------------------------------------------------------
// Draw paths

void NiDX7Renderer::DrawGeometryList(std::uint32_t primitive, std::uint32_t vertexCount,
                                     const std::uint16_t* indices, std::uint32_t indexCount,
                                     NiGeometryData* data, NiSkinInstance* skin)
{
    if (vertexCount == 0)
        return;
    // The device accepts at most eight sets of texture coordinates in a vertex.
    const std::uint32_t sets = std::min<std::uint32_t>(data->GetTextureSets(), 8);
    const bool normals = data->GetNormals() != nullptr;
    ApplyDrawStates(GetPropertyState(), GetEffectState(), normals, sets, vertexCount);
    // The buffer is fetched once, ahead of the pass loop, so a draw with several passes packs its
    // geometry at most once, skinned or not.
    gfx::VertexBuffer* buffer = GetCachedGeometryBuffer(data, skin);
    if (!buffer)
        return;
    bool more;
    do {
        more = ApplyNextPass();
        // Null indices mean that the vertices are already in drawing order, as for DrawTriangles
        // and DrawTriStrip.
        if (indices)
            m_pkDevice->DrawIndexedPrimitiveVB(primitive, buffer, 0, vertexCount, indices, indexCount, 0);
        else
            m_pkDevice->DrawPrimitiveVB(primitive, buffer, 0, vertexCount, 0);
    } while (more);
}

// Draws from a buffer the caller has already filled, bypassing the geometry cache. With no
// geometry data to ask, the caller states the number of texture sets and whether there are
// normals.
void NiDX7Renderer::DrawBufferList(std::uint32_t primitive, gfx::VertexBuffer* buffer,
                                   std::uint32_t vertexCount, const std::uint16_t* indices,
                                   std::uint32_t indexCount, std::uint32_t textureSets, bool normals)
{
    if (vertexCount == 0 || !buffer)
        return;
    ApplyDrawStates(GetPropertyState(), GetEffectState(), normals, std::min<std::uint32_t>(textureSets, 8),
                    vertexCount);
    bool more;
    do {
        more = ApplyNextPass();
        if (indices)
            m_pkDevice->DrawIndexedPrimitiveVB(primitive, buffer, 0, vertexCount, indices, indexCount, 0);
        else
            m_pkDevice->DrawPrimitiveVB(primitive, buffer, 0, vertexCount, 0);
    } while (more);
}

// Draws many strips out of one vertex buffer. The states are set once and each pass goes through
// all the strips; the index array holds the strips end to end, with their sizes in lengths.
void NiDX7Renderer::DrawStripList(std::uint32_t primitive, std::uint32_t vertexCount, std::uint32_t strips,
                                  const std::uint16_t* indices, const std::uint16_t* lengths,
                                  NiGeometryData* data, NiSkinInstance* skin)
{
    if (vertexCount == 0)
        return;
    const std::uint32_t sets = std::min<std::uint32_t>(data->GetTextureSets(), 8);
    ApplyDrawStates(GetPropertyState(), GetEffectState(), data->GetNormals() != nullptr, sets, vertexCount);
    gfx::VertexBuffer* buffer = GetCachedGeometryBuffer(data, skin);
    if (!buffer)
        return;
    bool more;
    do {
        more = ApplyNextPass();
        // Each pass starts again at the first strip. With lengths 5 and 4, the first strip reads
        // indices 0 to 4 and the second starts at index 5.
        const std::uint16_t* strip = indices;
        for (std::uint32_t i = 0; i < strips; ++i) {
            m_pkDevice->DrawIndexedPrimitiveVB(primitive, buffer, 0, vertexCount, strip, lengths[i], 0);
            strip += lengths[i];
        }
    } while (more);
}

void NiDX7Renderer::DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                                 const NiBound& worldBound)
{
    // The active counts decide what is drawn, so a shape whose active triangle count is zero is
    // skipped before any device state changes.
    if (!m_bFrameOpen || !data || !data->GetTriList() || data->GetActiveTriangleCount() == 0)
        return;
    SetModelTransform(world);
    m_kModelBound = worldBound;
    DrawGeometryList(gfx::PT_TRIANGLELIST, data->GetActiveVertexCount(), data->GetTriList(),
                     3u * data->GetActiveTriangleCount(), data, skin);
}

void NiDX7Renderer::DrawTriangles(NiTrianglesData* data, const NiTransform& world, const NiBound& worldBound)
{
    if (!m_bFrameOpen || !data || data->GetActiveTriangleCount() == 0)
        return;
    SetModelTransform(world);
    m_kModelBound = worldBound;
    // There is no index list: every three consecutive vertices form a triangle, so 4 active
    // triangles draw 12 vertices.
    DrawGeometryList(gfx::PT_TRIANGLELIST, 3u * data->GetActiveTriangleCount(), nullptr, 0, data, nullptr);
}

void NiDX7Renderer::DrawTriStrip(NiTriStripData* data, const NiTransform& world, const NiBound& worldBound)
{
    if (!m_bFrameOpen || !data)
        return;
    SetModelTransform(world);
    m_kModelBound = worldBound;
    // The active vertices form a single strip, where n vertices give n - 2 triangles. An active
    // count of zero is caught inside DrawGeometryList.
    DrawGeometryList(gfx::PT_TRIANGLESTRIP, data->GetActiveVertexCount(), nullptr, 0, data, nullptr);
}

void NiDX7Renderer::DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                                  const NiBound& worldBound)
{
    if (!m_bFrameOpen || !data || !data->GetStripLists() || data->GetStripCount() == 0)
        return;
    SetModelTransform(world);
    m_kModelBound = worldBound;
    DrawStripList(gfx::PT_TRIANGLESTRIP, data->GetActiveVertexCount(), data->GetStripCount(),
                  data->GetStripLists(), data->GetStripLengths(), data, skin);
}

void NiDX7Renderer::DrawLines(NiLinesData* data, const NiTransform& world, const NiBound& worldBound)
{
    if (!m_bFrameOpen || !data)
        return;
    const std::uint32_t n = data->GetActiveVertexCount();
    if (n == 0)
        return;
    SetModelTransform(world);
    m_kModelBound = worldBound;
    // A set flag on vertex i draws a line from i to i + 1; on the last vertex it closes the loop
    // back to vertex 0. Flags 1, 0, 1, 1 on four vertices give the pairs 0-1, 2-3 and 3-0, six
    // indices in all.
    const std::uint8_t* flags = data->GetFlags();
    // Each vertex can start one line, so up to 2 * n indices are written here. The array belongs
    // to the buffer manager and is not freed.
    std::uint16_t* pairs = m_pkVBManager->GetLineIndices(n);
    if (!pairs)
        return;
    std::uint32_t count = 0;
    // Without flags the loop never runs, count stays zero and nothing is drawn. The bound i + 1 <
    // n keeps the end point of each pair inside the vertices.
    for (std::uint32_t i = 0; flags && i + 1 < n; ++i) {
        if (flags[i]) {
            pairs[count++] = std::uint16_t(i);
            pairs[count++] = std::uint16_t(i + 1);
        }
    }
    if (flags && flags[n - 1]) {
        pairs[count++] = std::uint16_t(n - 1);
        pairs[count++] = 0;
    }
    if (count == 0)
        return;
    DrawGeometryList(gfx::PT_LINELIST, n, pairs, count, data, nullptr);
}

void NiDX7Renderer::DrawParticles(NiParticlesData* data, const NiTransform& world, const NiBound& worldBound)
{
    if (!m_bFrameOpen || !data || !data->GetVertices())
        return;
    // Four vertices per particle must stay within 16-bit indices.
    const std::uint32_t n = std::min<std::uint32_t>(data->GetActiveVertexCount(), 16383);
    // At the limit of 16383 particles there are 65532 vertices and the highest index is 65531.
    // Particles beyond the limit are not drawn.
    if (n == 0)
        return;
    SetModelTransform(world);
    m_kModelBound = worldBound;
    const NiPoint3* normals = data->GetNormals();
    ApplyDrawStates(GetPropertyState(), GetEffectState(), normals != nullptr, 1, 4 * n);
    // Particles are drawn in the first pass only.
    ApplyNextPass();
    const std::uint16_t* quads = m_pkVBManager->GetQuadIndices(n);
    // A vertex is a position (12 bytes), an optional normal (12), a color (4) and one texture
    // coordinate pair (8), which makes 24 bytes, or 36 with normals. The copies below must keep
    // this order, which the device fixes for the format.
    const std::uint32_t fvf =
        gfx::FVF_XYZ | gfx::FVF_DIFFUSE | gfx::FVF_TEX1 | (normals ? std::uint32_t(gfx::FVF_NORMAL) : 0u);
    gfx::VertexBuffer* buffer = m_pkVBManager->GetVertexBuffer(fvf, 4 * n);
    void* memory = nullptr;
    // Discarding the old contents means the memory may hold anything, so the loop has to write
    // every field of all 4 * n vertices.
    if (!quads || !buffer ||
        gfx::Failed(buffer->Lock(gfx::LOCK_WAIT | gfx::LOCK_DISCARDCONTENTS | gfx::LOCK_WRITEONLY, &memory,
                                 nullptr)) ||
        !memory)
        return;
    const std::uint32_t stride = gfx::FvfStride(fvf);
    const NiPoint3* positions = data->GetVertices();
    const NiColorA* colors = data->GetColors();
    const float* sizes = data->GetSizes();
    const float radius = data->GetRadius();
    // The quad's diagonals, built from camera vectors in model space so that particles face the
    // camera whatever the node's rotation. With right (1,0,0), up (0,1,0) and extent 2 around the
    // origin, the corners are (-2,-2), (2,-2), (2,2) and (-2,2), in the same order as the texture
    // coordinates below.
    const NiPoint3 sum = m_kModelRight + m_kModelUp;
    const NiPoint3 difference = m_kModelUp - m_kModelRight;
    static const float uv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    auto* v = static_cast<std::uint8_t*>(memory);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The extent is half the side of the quad: radius 0.5 and size 3 give 1.5, a quad 3 units
        // wide before the node's scale. Without a size array each size counts as 1.
        const float extent = radius * (sizes ? sizes[i] : 1.0f);
        const NiPoint3 a = sum * extent, b = difference * extent;
        const NiPoint3& p = positions[i];
        const NiPoint3 corners[4] = {p - a, p - b, p + a, p + b};
        // Particles without colors are opaque white. The four corners share the particle's color
        // and normal.
        const std::uint32_t color = colors ? NiDX7VBManager::PackColor(colors[i]) : 0xFFFFFFFFu;
        // The write pointer moves on by one stride for each corner and carries over from particle
        // to particle, so no particle may be skipped inside this loop.
        for (int k = 0; k < 4; ++k, v += stride) {
            std::memcpy(v, &corners[k], 12);
            std::uint32_t offset = 12;
            if (normals) {
                std::memcpy(v + offset, &normals[i], 12);
                offset += 12;
            }
            std::memcpy(v + offset, &color, 4);
            std::memcpy(v + offset + 4, uv[k], 8);
        }
    }
    // The buffer must be unlocked before the device can draw from it.
    if (gfx::Failed(buffer->Unlock()))
        return;
    // Each particle is two triangles, hence six indices for its four vertices.
    m_pkDevice->DrawIndexedPrimitiveVB(gfx::PT_TRIANGLELIST, buffer, 0, 4 * n, quads, 6 * n, 0);
}

// ---------------------------------------------------------------------------
// Screen overlays

void NiDX7Renderer::BeginScreenSpace(gfx::Matrix& savedView, gfx::Matrix& savedProjection)
{
    m_kModelBound = m_kScreenBound;
    // The camera's view and projection are read back from the device, so EndScreenSpace can
    // restore them without the camera being set again.
    m_pkDevice->GetTransform(gfx::TS_VIEW, savedView);
    m_pkDevice->GetTransform(gfx::TS_PROJECTION, savedProjection);
    m_pkDevice->SetTransform(gfx::TS_VIEW, m_kScreenView);
    m_pkDevice->SetTransform(gfx::TS_PROJECTION, m_kScreenProjection);
    // The world transform is replaced without being saved, because each geometry draw sets its own
    // through SetModelTransform.
    m_pkDevice->SetTransform(gfx::TS_WORLD, m_kScreenWorld);
}

void NiDX7Renderer::EndScreenSpace(const gfx::Matrix& savedView, const gfx::Matrix& savedProjection)
{
    m_pkDevice->SetTransform(gfx::TS_VIEW, savedView);
    m_pkDevice->SetTransform(gfx::TS_PROJECTION, savedProjection);
}

void NiDX7Renderer::DrawScreenPolygon(NiScreenPolygon* polygon)
{
    if (!m_bFrameOpen || !polygon || polygon->GetVertexCount() == 0 || !polygon->GetVertices())
        return;
    gfx::Matrix view, projection;
    BeginScreenSpace(view, projection);
    const std::uint32_t count = polygon->GetVertexCount();
    gfx::VertexBuffer* buffer =
        m_pkVBManager->PackScreenPolygons(&polygon, 1, count, m_fNearPlane, m_fDepthRange);
    // The polygon's vertices are drawn as one fan around the first corner, so no indices are
    // needed. If packing fails only the draw is skipped, and the transforms are still put back.
    if (buffer)
        DrawBufferList(gfx::PT_TRIANGLEFAN, buffer, count, nullptr, 0, polygon->GetTextures() ? 1 : 0, false);
    EndScreenSpace(view, projection);
}

void NiDX7Renderer::DrawScreenPolygons(NiScreenPolygon* const* polygons, unsigned int count)
{
    if (!m_bFrameOpen || count == 0)
        return;
    gfx::Matrix view, projection;
    BeginScreenSpace(view, projection);
    // Each piece is one vertex fill and one indexed list: a polygon per draw
    // would cost the driver a state change and a buffer write each. Pieces
    // end where the vertex layout changes or 16-bit indices run out.
    auto layout = [](const NiScreenPolygon* p) {
        // The layout as two bits, 1 for texture coordinates and 2 for colors; a polygon with both
        // gives 3. Polygons can share a buffer only if these match.
        return (p->GetTextures() ? 1u : 0u) | (p->GetColors() ? 2u : 0u);
    };
    unsigned int first = 0;
    while (first < count) {
        // Entries that draw nothing are passed over here, so a piece starts with a polygon that is
        // not null and that layout can read.
        while (first < count &&
               (!polygons[first] || polygons[first]->GetVertexCount() < 3 || !polygons[first]->GetVertices()))
            ++first;
        if (first == count)
            break;
        const unsigned int kind = layout(polygons[first]);
        std::uint32_t vertices = 0;
        m_kScreenIndices.clear();
        unsigned int last = first;
        for (; last < count; ++last) {
            const NiScreenPolygon* p = polygons[last];
            // A null entry or one without vertices also ends the piece, because the packer is
            // handed an unbroken run of the array. The skip loop above then steps over it.
            if (!p || !p->GetVertices() || layout(p) != kind || vertices + p->GetVertexCount() > 0xFFFFu)
                break;
            const std::uint32_t n = p->GetVertexCount();
            // The polygon's fan as triangles; fewer than three corners draw nothing.
            for (std::uint32_t i = 1; i + 1 < n; ++i) {
                // Indices are offset by the vertices already in the piece. A four-cornered polygon
                // that follows another one has base 4 and gives the triangles 4, 5, 6 and 4, 6, 7.
                m_kScreenIndices.push_back(std::uint16_t(vertices));
                m_kScreenIndices.push_back(std::uint16_t(vertices + i));
                m_kScreenIndices.push_back(std::uint16_t(vertices + i + 1));
            }
            // The count grows even for a polygon with too few corners to make a triangle, since it
            // is still in the run given to the packer and later bases must allow for its vertices.
            vertices += n;
        }
        gfx::VertexBuffer* buffer = m_pkVBManager->PackScreenPolygons(polygons + first, last - first,
                                                                      vertices, m_fNearPlane, m_fDepthRange);
        if (buffer && !m_kScreenIndices.empty())
            DrawBufferList(gfx::PT_TRIANGLELIST, buffer, vertices, m_kScreenIndices.data(),
                           std::uint32_t(m_kScreenIndices.size()), (kind & 1u) ? 1 : 0, false);
        // The next piece begins at the polygon that ended this one. A piece whose packing failed
        // is dropped and the rest still draw.
        first = last;
    }
    EndScreenSpace(view, projection);
}

void NiDX7Renderer::DrawScreenTexture(NiScreenTexture* texture)
{
    if (!m_bFrameOpen || !texture || texture->GetNumScreenRects() == 0)
        return;
    // Counted references keep the caller's states alive while they are replaced, until they are
    // put back at the end.
    NiPointer<NiPropertyState> savedProperties = GetPropertyState();
    NiPointer<NiDynamicEffectState> savedEffects = GetEffectState();
    SetEffectState(nullptr);
    // The overlay's property set is built once and kept for later calls; only its texturing
    // property changes from one screen texture to the next.
    if (!m_spScreenTextureProperties) {
        m_spScreenTextureProperties = new NiPropertyState;
        auto* vertexColor = new NiVertexColorProperty;
        vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
        vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
        m_spScreenTextureProperties->SetProperty(vertexColor);
        auto* alpha = new NiAlphaProperty;
        // The overlay is mixed over the frame by its alpha: at alpha 0.25 a pixel is a quarter
        // overlay and three quarters what was there before.
        alpha->SetAlphaBlending(true);
        alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
        alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
        m_spScreenTextureProperties->SetProperty(alpha);
        auto* z = new NiZBufferProperty;
        // With neither depth test nor depth write, the overlay covers the scene whatever its depth
        // and leaves the depth buffer as it was for later draws.
        z->SetZBufferTest(false);
        z->SetZBufferWrite(false);
        m_spScreenTextureProperties->SetProperty(z);
    }
    m_spScreenTextureProperties->SetPropertyOfType(NiProperty::TEXTURING, texture->GetTexturingProperty());
    // DrawBufferList takes its properties from the renderer's current state, so the overlay's set
    // has to be made current before the loop below.
    SetPropertyState(m_spScreenTextureProperties);

    gfx::Matrix view, projection;
    BeginScreenSpace(view, projection);
    // Texture coordinates are measured against the base texture.
    std::uint32_t tw = 1, th = 1;
    if (NiTexturingProperty* texturing = texture->GetTexturingProperty()) {
        const NiTexturingProperty::Map* base = texturing->GetBaseMap();
        if (base && base->GetTexture()) {
            // Each dimension is kept at 1 or more, the same as the default for a screen texture
            // without a base map.
            tw = std::max(1u, base->GetTexture()->GetWidth());
            th = std::max(1u, base->GetTexture()->GetHeight());
        }
    }
    const std::uint32_t rects = texture->GetNumScreenRects();
    std::vector<std::uint16_t> indices;
    std::uint32_t first = 0;
    while (first < rects) {
        std::uint32_t packed = 0;
        // One call may pack only some of the rectangles. It reports how many through packed, and
        // the loop goes on from there until all are drawn.
        gfx::VertexBuffer* buffer = m_pkVBManager->PackScreenTexture(
            &texture->GetScreenRect(0), rects, first, tw, th, m_kViewport.width, m_kViewport.height, packed);
        // Stopping on zero matters as much as stopping on failure: first would no longer advance
        // and the loop would not end.
        if (!buffer || packed == 0)
            break;
        indices.resize(std::size_t(6) * packed);
        for (std::uint32_t q = 0; q < packed; ++q) {
            // Each rectangle owns four vertices, split into two triangles that share the edge
            // between the second and third. Rectangle 1 gives the indices 4, 5, 6 and 6, 5, 7.
            const std::uint16_t v = std::uint16_t(4 * q);
            std::uint16_t* i = &indices[std::size_t(6) * q];
            i[0] = v;
            i[1] = std::uint16_t(v + 1);
            i[2] = std::uint16_t(v + 2);
            i[3] = std::uint16_t(v + 2);
            i[4] = std::uint16_t(v + 1);
            i[5] = std::uint16_t(v + 3);
        }
        DrawBufferList(gfx::PT_TRIANGLELIST, buffer, 4 * packed, indices.data(), 6 * packed, 1, false);
        first += packed;
    }
    // Reached also when packing stops early, so the transforms and both saved states are restored
    // in either case.
    EndScreenSpace(view, projection);
    SetPropertyState(savedProperties);
    SetEffectState(savedEffects);
}

// ---------------------------------------------------------------------------
// Batches

void NiDX7Renderer::SetBatchStates(NiPropertyState* properties, NiDynamicEffectState* effects)
{
    // The states are held by counted reference until the flush. A null one makes FlushBatch use
    // the renderer's current state instead.
    m_spBatchProperties = properties;
    m_spBatchEffects = effects;
}

void NiDX7Renderer::BatchTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform& world,
                                  const NiBound&)
{
    if (!m_bFrameOpen || !data || !data->GetTriList() || data->GetActiveTriangleCount() == 0)
        return;
    // A shape is queued as one strip with no length array, which tells FlushBatch to take three
    // indices for each triangle. The counts and the index pointer are those of this moment, so the
    // data's arrays must not be replaced before the flush.
    auto* record = new BatchRecord{data,
                                   skin,
                                   world,
                                   data->GetActiveVertexCount(),
                                   gfx::PT_TRIANGLELIST,
                                   data->GetActiveTriangleCount(),
                                   1,
                                   nullptr,
                                   data->GetTriList(),
                                   nullptr};
    (m_pkBatchTail ? m_pkBatchTail->m_pkNext : m_pkBatchHead) = record;
    // A null tail means an empty queue, which is why the record was linked at the head in that
    // case. The tail must move with each append, or the next one would overwrite this link.
    m_pkBatchTail = record;
}

void NiDX7Renderer::BatchTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiTransform& world,
                                   const NiBound&)
{
    if (!m_bFrameOpen || !data || !data->GetStripLists() || data->GetActiveTriangleCount() == 0)
        return;
    // Here the length array gives the index count of each strip, and FlushBatch does not use the
    // stored triangle count.
    auto* record = new BatchRecord{data,
                                   skin,
                                   world,
                                   data->GetActiveVertexCount(),
                                   gfx::PT_TRIANGLESTRIP,
                                   data->GetActiveTriangleCount(),
                                   data->GetStripCount(),
                                   data->GetStripLengths(),
                                   data->GetStripLists(),
                                   nullptr};
    (m_pkBatchTail ? m_pkBatchTail->m_pkNext : m_pkBatchHead) = record;
    m_pkBatchTail = record;
}

void NiDX7Renderer::FreeBatch()
{
    while (BatchRecord* record = m_pkBatchHead) {
        // The head moves on first, because the link to the next record is lost with the delete.
        // Deleting a record also gives up its references to the data and skin.
        m_pkBatchHead = record->m_pkNext;
        delete record;
    }
    m_pkBatchTail = nullptr;
}

void NiDX7Renderer::FlushBatch()
{
    // An empty batch returns early and keeps the batch states, so they still apply to geometry
    // queued afterwards.
    if (!m_pkBatchHead)
        return;
    NiPropertyState* properties = m_spBatchProperties ? m_spBatchProperties.Get() : GetPropertyState();
    NiDynamicEffectState* effects = m_spBatchEffects ? m_spBatchEffects.Get() : GetEffectState();
    // The first record decides for the whole batch whether there are normals and how many texture
    // sets are used. Geometry queued together should therefore agree in both.
    NiGeometryData* first = m_pkBatchHead->m_spData;
    ApplyDrawStates(properties, effects, first->GetNormals() != nullptr,
                    std::min<std::uint32_t>(first->GetTextureSets(), 8), 0);
    bool more;
    // Passes are the outer loop and records the inner one, so texture stages change once for each
    // pass and not for each record.
    do {
        more = ApplyNextPass();
        for (BatchRecord* record = m_pkBatchHead; record; record = record->m_pkNext) {
            if (record->m_usVertices == 0)
                continue;
            // Each record has its own world transform, which has to be set again in every pass
            // because the previous record has replaced it.
            SetModelTransform(record->m_kWorld);
            // The lookup sits inside the pass loop, so a skinned record is packed again in each
            // pass, while an unskinned one is packed at most once and then reused.
            gfx::VertexBuffer* buffer = GetCachedGeometryBuffer(record->m_spData, record->m_spSkin);
            if (!buffer)
                continue;
            const std::uint16_t* indices = record->m_pusIndices;
            for (std::uint32_t s = 0; s < record->m_usStrips; ++s) {
                // A shape of 10 triangles draws 30 indices in its single round. Strips take their
                // own lengths, and the index pointer moves on by each.
                const std::uint32_t count =
                    record->m_pusStripLengths ? record->m_pusStripLengths[s] : 3u * record->m_usTriangles;
                m_pkDevice->DrawIndexedPrimitiveVB(record->m_uiPrimitive, buffer, 0, record->m_usVertices,
                                                   indices, count, 0);
                indices += count;
            }
        }
    } while (more);
    // The states apply to one batch only. The next batch needs SetBatchStates again, or it is
    // drawn with the current states.
    m_spBatchProperties = nullptr;
    m_spBatchEffects = nullptr;
    FreeBatch();
}

// ---------------------------------------------------------------------------
// Blit sources

void NiDX7Renderer::DrawBlitSource(NiBltSource* source, const NiRect<int>* sourceRect, unsigned int x,
                                   unsigned int y)
{
    // The target is the back buffer of the window, not of the current framebuffer, and no open
    // frame is required.
    if (!source || !m_pkWindowFramebuffer || !m_pkWindowFramebuffer->GetBackBuffer())
        return;
    auto* data = static_cast<NiDX7BltData*>(source->FindRendererData(this));
    // The surface is created on the first draw with this renderer. The lookup is repeated because
    // creation returns no pointer to the data, and a failed creation is caught by the test that
    // follows.
    if (!data) {
        CreateBltSourceData(source);
        data = static_cast<NiDX7BltData*>(source->FindRendererData(this));
    }
    if (!data || !data->GetSurface())
        return;
    // Sums are kept in 64 bits because x and y are unsigned and may be very large. In 32 bits a
    // position near the top of the range could wrap around and land on the screen.
    const std::int64_t width = data->GetWidth(), height = data->GetHeight();
    std::int64_t left = 0, top = 0, right = width, bottom = height;
    if (sourceRect) {
        // Limited to the source on every side.
        left = std::clamp<std::int64_t>(sourceRect->m_left, 0, width);
        right = std::clamp<std::int64_t>(sourceRect->m_right, 0, width);
        top = std::clamp<std::int64_t>(sourceRect->m_top, 0, height);
        bottom = std::clamp<std::int64_t>(sourceRect->m_bottom, 0, height);
    }
    const std::int64_t screenW = m_pkWindowFramebuffer->GetWidth(),
                       screenH = m_pkWindowFramebuffer->GetHeight();
    std::int64_t dstLeft = x, dstTop = y;
    std::int64_t dstRight = dstLeft + (right - left), dstBottom = dstTop + (bottom - top);
    // The source is cut by as much as the destination, so the copy is clipped and not stretched.
    // On a 640 wide screen, a 64 wide source at x 600 would end at 664; both lose 24, leaving 40
    // columns. The left and top need no such step, as x and y cannot be negative.
    if (dstRight > screenW) {
        right -= dstRight - screenW;
        dstRight = screenW;
    }
    if (dstBottom > screenH) {
        bottom -= dstBottom - screenH;
        dstBottom = screenH;
    }
    // Empty (or entirely off-screen) rectangles draw nothing.
    if (right <= left || bottom <= top || dstRight <= dstLeft || dstBottom <= dstTop)
        return;
    // Narrowing to 32 bits loses nothing here, since clipping has brought all edges within the
    // source or the screen.
    gfx::Rect src{std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)};
    gfx::Rect dst{std::int32_t(dstLeft), std::int32_t(dstTop), std::int32_t(dstRight),
                  std::int32_t(dstBottom)};
    // Both rectangles have the same size, so pixels are copied one to one. The wait flag makes the
    // call wait for a busy blitter instead of returning at once with an error.
    m_pkWindowFramebuffer->GetBackBuffer()->Blt(&dst, data->GetSurface(), &src, gfx::BLT_WAIT, &m_kBltFx);
}
