// Render batching at track scale: a ring track of 40 chunks in 10 groups, 160
// batch geometries (256 triangles each, pre-lit vertex colours, 8 textures of
// 64x64), drawn at 640x480 on the OpenGL back end through the chunk visibility
// manager and the renderer's batch interface (one flush per texture), beside a
// plain GL program drawing the same geometry merged per texture from buffer
// objects with one draw per texture.
#include "../BenchGL.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiPixelData.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/VoskGameLevel.h"
#include "level/VoskRaceChunkVizMgr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Measures what the engine's batching costs over bare GL by drawing one fixed set of geometry
// through both. Each path reads the same TrackData, built on first use and constant afterwards, so
// vertices, indices and texels are identical. The batched path copies it into a scene graph, lets
// the visibility manager build from that tree, then repeats clear, visibility update and batch
// draw. The direct path regroups it by texture into two buffer objects and walks a table of index
// ranges. Both run warm-up frames before the timed loop and end each frame with glFinish.
constexpr unsigned kChunks = 40, kCombine = 4, kGroups = kChunks / kCombine;
constexpr unsigned kPerGroup = 16, kGeometry = kGroups * kPerGroup, kTextures = 8, kTextureSize = 64;
constexpr unsigned kCols = 16, kRows = 8; // quads per geometry: 256 triangles
// A grid of 16 by 8 quads has one more line of vertices each way, so 17 * 9 = 153 vertices, which
// 16-bit indices can address.
constexpr unsigned kVerts = (kCols + 1) * (kRows + 1);
constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr unsigned kWarmFrames = 2;

struct TrackData {
    std::vector<NiPoint3> positions[kGeometry];
    std::vector<NiColorA> colours[kGeometry];
    std::vector<NiPoint2> uvs;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> texels[kTextures];
    unsigned texture[kGeometry];

    TrackData()
    {
        // The geometry of each group side by side in a wall facing the camera.
        const float w = 9.0f / 16.0f, h = 7.0f / 10.0f;
        for (unsigned g = 0; g < kGeometry; ++g) {
            // Sixteen tiles per row and ten rows fill y -3.5 to 3.5 and z -4.5 to 4.5. Geometry 17
            // is row 1, column 1: y0 = -2.8, z0 = -3.9375.
            const float y0 = -3.5f + h * float(g / 16), z0 = -4.5f + w * float(g % 16);
            // 5 and 8 share no factor, so the 16 geometries of a group use each texture exactly
            // twice, and g / kPerGroup shifts the start per group: geometry 0 gets texture 0,
            // geometry 1 gets 5, geometry 16 gets 81 % 8 = 1. Each texture therefore ends up with
            // 20 geometries spread over all ten groups.
            texture[g] = (g * 5 + g / kPerGroup) % kTextures;
            for (unsigned r = 0; r <= kRows; ++r)
                for (unsigned c = 0; c <= kCols; ++c) {
                    const float v = float(r) / kRows, u = float(c) / kCols;
                    // The sine ripples the tile by at most 0.05 around x = 10, and the factor 0.9
                    // leaves a gap to the next tile, so neighbours do not overlap.
                    positions[g].emplace_back(10.0f + 0.05f * std::sin(7.0f * u + float(g)),
                                              y0 + v * h * 0.9f, z0 + u * w * 0.9f);
                    const float shade = 0.5f + 0.5f * std::sin(float(g) + 3.0f * u + 2.0f * v);
                    colours[g].emplace_back(shade, 0.8f * shade, 0.6f + 0.4f * shade, 1.0f);
                }
        }
        for (unsigned r = 0; r <= kRows; ++r)
            for (unsigned c = 0; c <= kCols; ++c)
                uvs.emplace_back(float(c) / kCols, float(r) / kRows);
        for (unsigned r = 0; r < kRows; ++r)
            for (unsigned c = 0; c < kCols; ++c) {
                // Corners of one quad: a and b on row r, d and e straight above them on the next
                // row. The first quad has a = 0, b = 1, d = 17, e = 18.
                const std::uint16_t a = std::uint16_t(r * (kCols + 1) + c), b = std::uint16_t(a + 1),
                                    d = std::uint16_t(a + kCols + 1), e = std::uint16_t(d + 1);
                // Seen by a camera looking along +x with +z to the right, a, b, e and a, e, d both
                // run counter-clockwise. The direct path culls back faces, so reversing this order
                // would make the wall vanish there.
                indices.insert(indices.end(), {a, b, e, a, e, d});
            }
        for (unsigned t = 0; t < kTextures; ++t) {
            // Texels are packed as 32-bit words with 0xFF in the top byte. On a little-endian
            // machine the low byte comes first in memory, so an RGBA upload reads the x ^ y term
            // as red and the top byte as opaque alpha.
            texels[t].resize(kTextureSize * kTextureSize);
            for (unsigned y = 0; y < kTextureSize; ++y)
                for (unsigned x = 0; x < kTextureSize; ++x)
                    texels[t][y * kTextureSize + x] = 0xFF000000u | ((x * 7 + t * 13) & 0xFF) << 16 |
                                                      ((y * 5 + t * 29) & 0xFF) << 8 | (((x ^ y) + t) & 0xFF);
        }
    }
};

const TrackData& Data()
{
    // Built on the first call, which both benchmarks make during their setup, so generating the
    // data stays out of the timed loops.
    static TrackData data;
    return data;
}

// The scene as a track file gives it: chunk roots, the chunk list and the
// batch root with "BatchMgr%d" geometry.
NiPointer<NiNode> BuildTrack()
{
    const TrackData& d = Data();
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
    // The chunk nodes stay empty; what is drawn hangs under the batch root. The list entries lie
    // on a circle of radius 800, about 126 units apart, and carry no colour list.
    for (unsigned i = 0; i < kChunks; ++i) {
        auto* chunk = new NiNode;
        chunk->SetName(VoskString::Format("ChunkRoot[%02u]", i).GetChars());
        root->AttachChild(chunk);
        const float a = 6.2831853f * float(i) / float(kChunks);
        list->AddEntry(NiPoint3(800.0f * std::cos(a), 800.0f * std::sin(a), 0.0f), nullptr);
    }
    list->SetName("ChunkDefList");
    root->AttachChild(list);
    auto* batchRoot = new NiNode;
    batchRoot->SetName(":BatchRoot");
    // The 4 in this text has to agree with kCombine, which sets kGroups and through it the
    // BatchMgr numbers below; the string does not follow the constant.
    batchRoot->AddExtraData(new NiStringExtraData("[ChunkBatching]\r\nCombineChunks=4\r\n"));
    root->AttachChild(batchRoot);
    // One property per texture, shared by all shapes that use it, so equal textures are also the
    // same object when geometry is grouped for drawing.
    NiTexturingProperty* texturing[kTextures];
    const NiTexture::FormatPreferences prefs(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                             NiTexture::FormatPreferences::MIPMAP_NO, 0);
    for (unsigned t = 0; t < kTextures; ++t) {
        NiPointer<NiPixelData> pixels = new NiPixelData(kTextureSize, kTextureSize, NiPixelFormat::RGBA32, 1);
        // Copies 64 * 64 * 4 = 16,384 bytes into level 0, the one level the pixel data is created
        // with; the preferences above ask for no mipmaps to match.
        std::memcpy(pixels->GetPixels(0), d.texels[t].data(), d.texels[t].size() * 4);
        texturing[t] = new NiTexturingProperty;
        texturing[t]->SetBaseTexture(NiSourceTexture::CreateFromPixelData(pixels, prefs));
        texturing[t]->SetBaseFilterMode(NiTexturingProperty::FILTER_BILERP);
    }
    auto* vertexColours = new NiVertexColorProperty;
    // The vertex colours feed the emissive term and lighting uses that term alone, so the pre-lit
    // colours need no light in the scene. The direct path gets the same by turning GL lighting
    // off.
    vertexColours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    for (unsigned g = 0; g < kGeometry; ++g) {
        // Each shape receives its own heap arrays, handed to the constructor below and not freed
        // here. The shared TrackData must stay untouched, since the direct benchmark reads it as
        // well.
        auto* p = new NiPoint3[kVerts];
        auto* c = new NiColorA[kVerts];
        auto* uv = new NiPoint2[kVerts];
        auto* list16 = new std::uint16_t[d.indices.size()];
        std::copy(d.positions[g].begin(), d.positions[g].end(), p);
        std::copy(d.colours[g].begin(), d.colours[g].end(), c);
        std::copy(d.uvs.begin(), d.uvs.end(), uv);
        std::copy(d.indices.begin(), d.indices.end(), list16);
        auto* shape = new NiTriShape(kVerts, p, nullptr, c, uv, std::uint16_t(d.indices.size() / 3), list16);
        // Sixteen consecutive shapes share one name, whose number is the group: geometry 37
        // becomes BatchMgr2.
        shape->SetName(VoskString::Format("BatchMgr%u", g / kPerGroup).GetChars());
        shape->AttachProperty(texturing[d.texture[g]]);
        shape->AttachProperty(vertexColours);
        batchRoot->AttachChild(shape);
    }
    // The updates run once the whole tree is attached, so that bounds, properties and effects are
    // in place before the caller builds batches from it.
    root->Update(0.0f);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    return root;
}

// Sets up renderer, scene and manager, then times complete frames. Teardown order matters: the
// inner scope releases the scene, manager and camera while the renderer still exists, then the
// renderer is dropped, and the devices shut down last.
void BM_BatchedFrame(benchmark::State& state)
{
    NiPointer<NiDX7Renderer> renderer = bench_gl::CreateRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    {
        NiPointer<NiNode> track = BuildTrack();
        CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel(false);
        CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
        manager->Build(track, level.Get());
        NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, track);
        // Visibility is updated before drawing because the render call works on the chunks found
        // visible. glFinish waits for the GL to complete, so the time covers the drawing itself
        // and not just queuing the commands.
        auto frame = [&] {
            camera->ClearViewport(NiRenderer::CLEAR_ALL);
            manager->UpdateVisibility(camera, nullptr, 1.0f);
            manager->RenderVisibleChunks(camera, nullptr);
            glFinish();
        };
        // Two untimed frames take the first-use costs, such as uploads, out of the measurement.
        for (unsigned f = 0; f < kWarmFrames; ++f)
            frame();
        for (auto _ : state)
            frame();
        // This reference leads into the manager's chunk system, so the counters are copied out
        // before Shutdown. They are reported as they stand after the last frame, not divided by
        // the iteration count.
        const SBatchDrawCounters& counters = manager->GetChunkSystem()->GetBatchCounters();
        state.counters["flushes/frame"] = counters.m_iFlushes;
        state.counters["geometry/frame"] = counters.m_iGeometry;
        state.SetItemsProcessed(std::int64_t(state.iterations()) * kGeometry);
        manager->Shutdown();
    }
    renderer = nullptr;
    NiDX7Devices::Shutdown();
}

// The same frame with direct GL calls: per texture, its geometry merged into
// one vertex range (position, colour, texture coordinates) and one index
// range of a buffer object, uploaded once; one draw per texture.
void BM_DirectMergedFrame(benchmark::State& state)
{
    const TrackData& d = Data();
    const bench_gl::OffscreenFramebuffer target(kWidth, kHeight);

    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    // One entry more than there are textures, so first[t + 1] - first[t] is the index count of
    // texture t even for the last one. With 20 geometries of 768 indices each, first[1] is 15,360
    // and first[8] is 122,880.
    std::size_t first[kTextures + 1] = {};
    for (unsigned t = 0; t < kTextures; ++t) {
        first[t] = indices.size();
        for (unsigned g = 0; g < kGeometry; ++g) {
            if (d.texture[g] != t)
                continue;
            // Nine floats make a vertex, so this is the number of vertices already merged. The
            // second geometry gets base 153, and its local index 18 becomes 171.
            const std::uint32_t base = std::uint32_t(vertices.size() / 9);
            for (unsigned v = 0; v < kVerts; ++v) {
                const NiPoint3& p = d.positions[g][v];
                const NiColorA& c = d.colours[g][v];
                vertices.insert(vertices.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a, d.uvs[v].x, d.uvs[v].y});
            }
            for (std::uint16_t i : d.indices)
                indices.push_back(base + i);
        }
    }
    first[kTextures] = indices.size();
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    GLuint textures[kTextures];
    glGenTextures(GLsizei(kTextures), textures);
    // GL state outlives a benchmark, so arrays, texture units and capabilities that could alter
    // this picture or its cost are reset before the state needed here is set.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    bench_gl::ResetTextureUnits();
    for (GLenum cap : {GL_FOG, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_COLOR_SUM, GL_COLOR_MATERIAL,
                       GL_SCISSOR_TEST, GL_LIGHTING})
        glDisable(cap);
    for (unsigned t = 0; t < kTextures; ++t) {
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     d.texels[t].data());
        // Only level 0 is uploaded. GL's default minification filter expects mipmaps and would
        // leave the texture incomplete, so a filter without mipmaps is required.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthFunc(GL_LEQUAL);
    // glClear obeys the depth mask, so depth writes must be on for the clear in each frame to work
    // as well as for the draws.
    glDepthMask(GL_TRUE);
    glViewport(0, 0, kWidth, kHeight);
    glDepthRange(0.0, 1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 0.5 to 0.375 is the 4:3 of the 640x480 target. At depth 10 the view spans 5 units to each
    // side and 3.75 up and down, so the whole wall is in sight.
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1.0, 40.0);
    // The modelview stack has to stay selected, because the frame loads its view matrix without
    // choosing a stack.
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Vertices are 36 bytes apart: position at 0, colour at 12, texture coordinates at 28. The
    // calls record the array buffer bound at this moment, so the vertex buffer must still be bound
    // here.
    glVertexPointer(3, GL_FLOAT, 36, offset(0));
    glColorPointer(4, GL_FLOAT, 36, offset(12));
    glTexCoordPointer(2, GL_FLOAT, 36, offset(28));
    auto frame = [&] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Camera looking along +x with up +y and right +z.
        const GLfloat view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        // GL takes the matrix by columns, so a point (10, y, z) becomes (z, y, -10) in eye space,
        // in front of the camera.
        glLoadMatrixf(view);
        for (unsigned t = 0; t < kTextures; ++t) {
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            // With an index buffer bound, the last argument is a byte offset: texture 1 starts at
            // 15,360 * 4 = 61,440.
            glDrawElements(GL_TRIANGLES, GLsizei(first[t + 1] - first[t]), GL_UNSIGNED_INT,
                           offset(first[t] * 4));
        }
        glFinish();
    };
    for (unsigned f = 0; f < kWarmFrames; ++f)
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGeometry);
    // Bindings and client arrays are cleared before the objects are deleted, so no enabled array
    // still refers to a deleted buffer when other GL code runs.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(GLsizei(kTextures), textures);
    glDeleteBuffers(2, buffers);
}

BENCHMARK(BM_BatchedFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectMergedFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    NiVoskChunkListStreamable::RegisterStreamable();
    return bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "Render batching at track scale: 40 chunks in 10 groups, 160 batch geometries of 256 triangles\n"
        "with pre-lit vertex colours and 8 textures of 64x64, at 640x480 on the OpenGL back end.\n"
        "BM_BatchedFrame: clear, visibility update and the batches drawn through the renderer's batch\n"
        "interface, one flush per texture. BM_DirectMergedFrame: a plain GL program drawing the same\n"
        "geometry merged per texture from buffer objects, one draw per texture.\n"
        "Goal: BM_BatchedFrame at most 1.3x BM_DirectMergedFrame.\n");
}
