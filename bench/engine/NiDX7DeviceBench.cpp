// The device layer over OpenGL: texture uploads of 256x256 and 1024x1024
// images in each of the ten device formats (staging surface blitted into a
// texture, as the texture manager uploads), and the packing of a skinned
// 20,000-triangle shape into a vertex buffer; each beside direct GL calls
// doing the same work in the same run (glTexSubImage2D, glBufferSubData).
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/device/NiDX7VBManager.h"
#include "engine/scene/NiNode.h"
#include "platform/gfx/fake/GfxFake.h"
#include "platform/gfx/gl/GfxGL.h"

// Measures texture uploads and skinned vertex packing through the device layer, and the same jobs
// written as direct GL calls. main opens the display and its 3D interface first, because the
// direct versions create no GL context and rely on the current one. Resources are made before each
// timing loop and released after it, and each timed pass ends in glFinish so that queued GL work
// is counted. The define has to precede the GL headers, since glext.h declares its function
// prototypes only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Both are set by main before any benchmark runs and released after the last one; the benchmarks
// borrow them.
gfx::Display* s_pkDisplay = nullptr;
gfx::Direct3D* s_pkD3D = nullptr;

// Ties a device format to the GL upload that matches it. A glFormat of 0 marks a block-compressed
// format, which has no pixel format or type and takes the glCompressed calls.
struct FormatInfo {
    const char* name;
    gfx::PixelFormat format;
    GLenum internal, glFormat, type; // the direct call's equivalent
};

// Benchmarks pick a row by index, so UploadArgs must cover exactly these ten rows.
const FormatInfo kFormats[] = {
    {"555", gfx::FormatRGB555(), GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {"565", gfx::FormatRGB565(), GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {"x888", gfx::FormatXRGB8888(), GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {"1555", gfx::FormatARGB1555(), GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {"4444", gfx::FormatARGB4444(), GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {"8888", gfx::FormatARGB8888(), GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {"pal8", gfx::FormatPal8(), GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {"dxt1", gfx::FormatFourCC(gfx::FOURCC_DXT1), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
    {"dxt3", gfx::FormatFourCC(gfx::FOURCC_DXT3), GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {"dxt5", gfx::FormatFourCC(gfx::FOURCC_DXT5), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
};

// Bytes of one square image in the device format. Compressed formats store 4x4 blocks of 8 or 16
// bytes: at 256, DXT1 takes 64 * 64 * 8 = 32,768 bytes and DXT5 twice that. 565 takes 256 * 256 *
// 2 = 131,072. The compressed sizes rely on a side divisible by 4.
std::uint64_t LevelBytes(const gfx::PixelFormat& f, std::uint32_t size)
{
    if (f.flags & gfx::PF_FOURCC)
        return std::uint64_t(size / 4) * (size / 4) * (f.fourCC == gfx::FOURCC_DXT1 ? 8 : 16);
    return std::uint64_t(size) * size * (f.flags & gfx::PF_PALETTEINDEXED8 ? 1 : f.bitCount / 8);
}

// Fills the system-memory staging surface once, then times only the blit into the video-memory
// texture.
void BM_LayerUpload(benchmark::State& state)
{
    const FormatInfo& f = kFormats[state.range(0)];
    const std::uint32_t size = std::uint32_t(state.range(1));
    state.SetLabel(f.name);
    gfx::SurfaceDesc d;
    d.flags = gfx::SD_CAPS | gfx::SD_WIDTH | gfx::SD_HEIGHT | gfx::SD_PIXELFORMAT;
    d.caps = gfx::SCAPS_TEXTURE | gfx::SCAPS_SYSTEMMEMORY;
    d.width = d.height = size;
    d.pixelFormat = f.format;
    gfx::Surface *staging = nullptr, *texture = nullptr;
    s_pkDisplay->CreateSurface(d, &staging);
    // The same description is reused with only the caps changed, so the two surfaces agree in size
    // and format.
    d.caps = gfx::SCAPS_TEXTURE | gfx::SCAPS_VIDEOMEMORY;
    s_pkDisplay->CreateSurface(d, &texture);
    gfx::SurfaceDesc ld;
    staging->Lock(nullptr, ld, gfx::LOCK_WRITEONLY);
    // With a pitch, the locked image spans pitch times rows, which may exceed width times pixel
    // size; without one, linearSize gives the whole size.
    std::memset(ld.surface, 0x5A, (ld.flags & gfx::SD_PITCH) ? std::size_t(ld.pitch) * size : ld.linearSize);
    staging->Unlock(nullptr);
    gfx::Palette* palette = nullptr;
    // Only the paletted format needs a palette, and it is attached before the first blit.
    if (f.format.flags & gfx::PF_PALETTEINDEXED8) {
        gfx::PaletteEntry entries[256] = {};
        s_pkDisplay->CreatePalette(gfx::PCAPS_8BIT, entries, &palette);
        texture->SetPalette(palette);
    }
    for (auto _ : state) {
        texture->Blt(nullptr, staging, nullptr, 0, nullptr);
        // Waits until GL has completed the upload; otherwise the loop could time only the queuing
        // of commands.
        glFinish();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(LevelBytes(f.format, size)));
    if (palette)
        palette->Release();
    texture->Release();
    staging->Release();
}

void BM_DirectUpload(benchmark::State& state)
{
    const FormatInfo& f = kFormats[state.range(0)];
    const std::uint32_t size = std::uint32_t(state.range(1));
    state.SetLabel(f.name);
    const bool paletted = f.format.flags & gfx::PF_PALETTEINDEXED8;
    // Paletted images reach GL expanded: the direct reference expands through
    // a 256-entry table and uploads the result, as a program of its own would.
    std::vector<std::uint8_t> pixels(paletted ? std::size_t(size) * size * 4 : LevelBytes(f.format, size),
                                     0x5A);
    std::vector<std::uint8_t> indices(paletted ? std::size_t(size) * size : 0, 0x5A);
    std::uint32_t table[256] = {};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Storage is allocated here, outside the loop, so the timed calls only replace the contents of
    // an existing texture.
    if (f.glFormat)
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), GLsizei(size), GLsizei(size), 0, f.glFormat, f.type,
                     nullptr);
    else
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, f.internal, GLsizei(size), GLsizei(size), 0,
                               GLsizei(pixels.size()), pixels.data());
    for (auto _ : state) {
        // The expansion is repeated in each iteration because it is part of the cost of uploading
        // a paletted image.
        if (paletted) {
            auto* out = reinterpret_cast<std::uint32_t*>(pixels.data());
            for (std::size_t i = 0; i < indices.size(); ++i)
                out[i] = table[indices[i]];
        }
        if (f.glFormat)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(size), GLsizei(size), f.glFormat, f.type,
                            pixels.data());
        else
            glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(size), GLsizei(size), f.internal,
                                      GLsizei(pixels.size()), pixels.data());
        glFinish();
    }
    // Counts bytes in the device format, so a paletted image counts one byte per pixel here
    // although four reach GL. That keeps the rate comparable with BM_LayerUpload.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(LevelBytes(f.format, size)));
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &tex);
}

// Registers 20 pairs of format index and size, all ten formats at 256 before those at 1024.
void UploadArgs(benchmark::internal::Benchmark* b)
{
    for (int size : {256, 1024})
        for (int f = 0; f < 10; ++f)
            b->Args({f, size});
}
BENCHMARK(BM_LayerUpload)->Apply(UploadArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectUpload)->Apply(UploadArgs)->Unit(benchmark::kMicrosecond);

// A 101 x 101 vertex grid (20,000 triangles) on 24 bones, four per vertex,
// with normals, colours and one texture-coordinate set.
struct SkinnedShape {
    static constexpr unsigned int kSide = 101, kBones = 24;
    SkinnedShape()
    {
        root = new NiNode;
        for (unsigned int b = 0; b < kBones; ++b) {
            NiNode* bone = new NiNode;
            // Spreads the bones over a 6 by 4 grid with rising height, so no two share a position:
            // bone 13 sits at (1, 2, 3.25).
            bone->SetTranslate(NiPoint3(float(b % 6), float(b / 6), 0.25f * float(b)));
            root->AttachChild(bone);
            bones.push_back(bone);
        }
        // Runs once all bones are attached, so the update reaches the whole tree before the skin
        // is built on it.
        root->Update(0.0f);
        // 101 * 101 = 10,201 vertices, which fits the 16-bit vertex numbers used below.
        const unsigned int n = kSide * kSide;
        auto* p = new NiPoint3[n];
        auto* nn = new NiPoint3[n];
        auto* c = new NiColorA[n];
        auto* t = new NiPoint2[n];
        for (unsigned int v = 0; v < n; ++v) {
            p[v] = NiPoint3(float(v % kSide), float(v / kSide), std::sin(float(v)));
            // Already of unit length: 0.36 + 0.64 = 1.
            nn[v] = NiPoint3(0.0f, 0.6f, 0.8f);
            c[v] = NiColorA(0.5f, 0.25f, 1.0f, 1.0f);
            t[v] = NiPoint2(float(v % kSide) / kSide, float(v / kSide) / kSide);
        }
        data = new NiTriShapeData(std::uint16_t(n), p, nn, c, t, 0, nullptr);
        NiTransform identity;
        identity.MakeIdentity();
        NiPointer<NiSkinData> skinData = new NiSkinData(kBones, identity);
        std::vector<std::vector<NiSkinWeight>> weights(kBones);
        // The four shares add up to 1, so each vertex is fully weighted.
        const float share[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        // Runs of 50 vertices share their bones. The offsets 0, 5, 10 and 15 stay below 24, so a
        // vertex never gets the same bone twice: vertex 10,200 has 10,200 / 50 = 204 and uses
        // bones 12, 17, 22 and 3.
        for (unsigned int v = 0; v < n; ++v)
            for (unsigned int k = 0; k < 4; ++k)
                weights[(v / 50 + k * 5) % kBones].push_back({std::uint16_t(v), share[k]});
        for (unsigned int b = 0; b < kBones; ++b)
            skinData->SetBoneWeights(b, std::uint16_t(weights[b].size()), weights[b].data());
        skin = new NiSkinInstance(skinData, root, bones.data());
    }
    NiPointer<NiNode> root;
    // Plain pointers that own nothing; the nodes hang under root, which has to outlive their use.
    std::vector<NiAVObject*> bones;
    NiPointer<NiGeometryData> data;
    NiPointer<NiSkinInstance> skin;
};

void BM_LayerPackSkinned(benchmark::State& state)
{
    SkinnedShape shape;
    NiDX7VBManager manager(s_pkD3D, nullptr, gfx::VBCAPS_WRITEONLY);
    // The untimed first call passes no buffer and receives one; the timed calls hand it back to be
    // refilled, so its creation is not measured.
    gfx::VertexBuffer* vb = manager.PackGeometry(shape.data, nullptr, shape.skin, true);
    for (auto _ : state) {
        manager.PackGeometry(shape.data, vb, shape.skin, true);
        glFinish();
    }
    // The grid has 100 * 100 quads of two triangles each, hence 20,000 per pass.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 20000);
    vb->Release();
}

void BM_DirectPackSkinned(benchmark::State& state)
{
    SkinnedShape shape;
    const unsigned int n = shape.data->GetVertexCount();
    // Interleaved layout: Deform gets sizeof(Vertex) as its stride to step from one position or
    // normal to the next, and the loop after it fills the remaining fields.
    struct Vertex {
        NiPoint3 position, normal;
        std::uint32_t color;
        float u, v;
    };
    std::vector<Vertex> vertices(n);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    for (auto _ : state) {
        // Reads the shape's own arrays and writes to the separate vertex array, so each iteration
        // starts from the same undeformed pose.
        shape.skin->Deform(shape.data->GetVertices(), shape.data->GetNormals(), n, &vertices[0].position,
                           &vertices[0].normal, sizeof(Vertex));
        const NiColorA* c = shape.data->GetColors();
        const NiPoint2* t = shape.data->GetTextureSet(0);
        for (unsigned int i = 0; i < n; ++i) {
            // Packs alpha, red, green and blue from the high byte down, rounding to nearest. The
            // shape's colour (0.5, 0.25, 1, 1) becomes 0xFF8040FF, as 127.5 rounds to 128 and
            // 63.75 to 64.
            vertices[i].color = std::uint32_t(std::lround(c[i].a * 255)) << 24 |
                                std::uint32_t(std::lround(c[i].r * 255)) << 16 |
                                std::uint32_t(std::lround(c[i].g * 255)) << 8 |
                                std::uint32_t(std::lround(c[i].b * 255));
            vertices[i].u = t[i].x;
            vertices[i].v = t[i].y;
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * sizeof(Vertex)), vertices.data());
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 20000);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}
BENCHMARK(BM_LayerPackSkinned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectPackSkinned)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::printf("Device layer over OpenGL (offscreen, Mesa where there is no GPU). Uploads: 256x256 and\n"
                "1024x1024 textures in ten device formats, a staging surface blitted into a texture\n"
                "(BM_LayerUpload) beside glTexSubImage2D of the same bytes (BM_DirectUpload; paletted\n"
                "images as their 32-bit expansion). Packing: a skinned 20,000-triangle shape into a\n"
                "vertex buffer (BM_LayerPackSkinned) beside skinning into an array and glBufferSubData\n"
                "(BM_DirectPackSkinned). Goal: the layer within 1.2x of the direct calls.\n");
    // Has to happen before the display is created, and leaves a driver chosen in the environment
    // alone.
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (gfx::Failed(gfx::GetGLSystem()->CreateDisplay(nullptr, &s_pkDisplay)) ||
        gfx::Failed(s_pkDisplay->QueryDirect3D(&s_pkD3D))) {
        std::printf("no OpenGL context\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released only after the benchmarks are done with them, the 3D interface before the display
    // it was queried from.
    s_pkD3D->Release();
    s_pkDisplay->Release();
    return 0;
}
