// The texture manager on the fake display: binding 60 resident 256x256
// mipmapped textures per frame, beside a plain hash-map lookup of texture to
// surface (the least any cache must do); and a thrash frame that binds twice
// the textures video memory holds, reporting uploads and releases per frame.
#include "../../tests/support/StubRenderer.h"
#include "../BenchMain.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/texture/NiSourceTexture.h"
#include "platform/gfx/fake/GfxFake.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 256;
// Bytes of one 256x256 565 texture with its mipmap chain.
constexpr std::uint64_t kTextureBytes = (kSide * kSide * 2 * 4 + 2) / 3 + 64;

// A renderer identity for the records; draws nothing.
class BenchRenderer : public StubRenderer {
public:
    bool CreateSourceTextureData(NiSourceTexture*) override { return true; }
};

// A fake machine with room for the given number of textures and that many
// textures times the factor, all with records.
struct Scene {
    Scene(std::uint32_t resident, std::uint32_t factor)
        : system(std::make_unique<gfx::FakeSystem>(
              gfx::FakeProfile::SingleCard().TinyVideoMemory(kTextureBytes * resident)))
    {
        gfx::SetSystem(system.get());
        system->CreateDisplay(nullptr, &display);
        display->QueryDirect3D(&d3d);
        gfx::SurfaceDesc desc;
        desc.flags = gfx::SD_CAPS | gfx::SD_WIDTH | gfx::SD_HEIGHT;
        desc.caps = gfx::SCAPS_3DDEVICE | gfx::SCAPS_SYSTEMMEMORY;
        desc.width = desc.height = 8;
        display->CreateSurface(desc, &target);
        d3d->CreateDevice(gfx::DEVICE_HAL, target, &device);
        gfx::DeviceDesc caps;
        device->GetCaps(caps);
        table.FindDeviceFormats(device);
        NiPixelFormat rgb565 = table.Get(NiDX7TextureFormatTable::RGB565)->m_kFormat;
        NiPointer<NiPixelData> fallback = new NiPixelData(4, 4, rgb565, 1);
        renderer = new BenchRenderer;
        manager = NiDX7TextureManager::Create(true, display, caps, renderer, &table, false, fallback, rgb565);
        for (std::uint32_t i = 0; i < resident * factor; ++i) {
            NiPointer<NiPixelData> pixels = new NiPixelData(kSide, kSide, rgb565, 0);
            std::memset(pixels->GetPixels(0), int(i), pixels->GetTotalSizeInBytes());
            NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(pixels);
            new NiDX7SourceTextureData(texture, manager);
            textures.push_back(texture);
        }
    }
    ~Scene()
    {
        for (NiSourceTexture* t : textures)
            delete t->FindRendererData(renderer);
        textures.clear();
        cached = nullptr;
        manager->Release();
        renderer = nullptr;
        device->Release();
        target->Release();
        d3d->Release();
        display->Release();
        table.Clear();
        gfx::SetSystem(nullptr);
    }

    // One frame binding every texture once.
    void Frame()
    {
        manager->StartFrame();
        bool changed = false, mipmapped = false;
        for (NiSourceTexture* t : textures)
            benchmark::DoNotOptimize(manager->GetSurface(0, t, cached, changed, mipmapped));
    }

    std::unique_ptr<gfx::FakeSystem> system;
    gfx::Display* display = nullptr;
    gfx::Direct3D* d3d = nullptr;
    gfx::Surface* target = nullptr;
    gfx::Device* device = nullptr;
    NiDX7TextureFormatTable table;
    NiPointer<BenchRenderer> renderer;
    NiDX7TextureManager* manager = nullptr;
    std::vector<NiPointer<NiSourceTexture>> textures;
    NiPointer<NiTexture> cached;
};

void BM_BindResident(benchmark::State& state)
{
    Scene scene(60, 1);
    scene.Frame(); // places and uploads every texture once
    for (auto _ : state)
        scene.Frame();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 60);
}
BENCHMARK(BM_BindResident);

// The reference: one hash lookup per bind, nothing else.
void BM_BindHashMapReference(benchmark::State& state)
{
    Scene scene(60, 1);
    std::unordered_map<NiTexture*, void*> surfaces;
    for (NiSourceTexture* t : scene.textures)
        surfaces[t] = t;
    for (auto _ : state)
        for (NiSourceTexture* t : scene.textures)
            benchmark::DoNotOptimize(surfaces.find(t)->second);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 60);
}
BENCHMARK(BM_BindHashMapReference);

// Twice the textures memory holds: every bind of a frame places a texture.
void BM_Thrash(benchmark::State& state)
{
    const std::uint32_t resident = 16;
    Scene scene(resident, 2);
    double loads = 0, releases = 0, frames = 0;
    std::uint64_t creates = 0;
    for (auto _ : state) {
        std::size_t before = scene.system->log.size();
        scene.Frame();
        const NiDX7TextureManager::Pool& pool = scene.manager->GetPool(0);
        loads += pool.m_uiLoadsThisFrame;
        releases += pool.m_uiReleasesThisFrame;
        for (std::size_t i = before; i < scene.system->log.size(); ++i)
            creates += scene.system->log[i].rfind("CreateSurface", 0) == 0;
        scene.system->log.clear();
        ++frames;
    }
    state.counters["binds/frame"] = resident * 2;
    state.counters["uploads/frame"] = loads / frames;
    state.counters["releases/frame"] = releases / frames;
    state.counters["creates/frame"] = double(creates) / frames;
}
BENCHMARK(BM_Thrash);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Texture manager on the fake display (256x256 565 textures with mipmaps).\n"
        "BM_BindResident: 60 resident textures bound per frame; reference BM_BindHashMapReference,\n"
        "one hash lookup per bind. BM_Thrash: 32 textures bound per frame with room for 16;\n"
        "uploads/frame is bounded by binds/frame, and equal-key surfaces are taken over\n"
        "rather than created (creates/frame counts every creation tried, failed ones included).\n");
}
