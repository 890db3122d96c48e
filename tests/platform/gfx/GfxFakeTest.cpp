// The fake display system: capability profiles, injected failures, lost
// surfaces and the video-memory account that both back ends keep.
#include "platform/gfx/fake/GfxFake.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gfx;

namespace {

// Drives a fake display system through surface, texture and device calls, and checks the result
// codes and what the fake recorded. Fixture turns a capability profile into a system and a
// display, and its Texture helper makes video-memory textures with or without a mipmap chain.
// Tests release the surfaces, buffers and devices they create before the fixture's destructor
// releases the display. The profile test needs no display and reads the device lists directly.
struct Fixture {
    explicit Fixture(FakeProfile profile) : system(std::move(profile))
    {
        EXPECT_EQ(system.CreateDisplay(nullptr, &display), OK);
    }
    ~Fixture() { display->Release(); }
    Surface* Texture(std::uint32_t size, std::uint32_t levels = 1)
    {
        SurfaceDesc d;
        // The mipmap flags are set only for two or more levels, so a one-level texture is asked
        // for as a plain surface.
        d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT | (levels > 1 ? SD_MIPMAPCOUNT : 0u);
        d.caps = SCAPS_TEXTURE | SCAPS_VIDEOMEMORY | (levels > 1 ? SCAPS_MIPMAP | SCAPS_COMPLEX : 0u);
        d.width = d.height = size;
        d.mipMapCount = levels;
        d.pixelFormat = FormatARGB8888();
        Surface* s = nullptr;
        // A refused surface comes back as null, which lets a test check for full memory without
        // seeing the result code.
        return Succeeded(display->CreateSurface(d, &s)) ? s : nullptr;
    }
    // The destructor body releases display while system still exists, since members are destroyed
    // after it.
    FakeSystem system;
    Display* display = nullptr;
};

TEST(GfxFakeTest, VideoMemoryIsChargedForWholeChainsAndRefunded)
{
    // 16384 + 4096 + 1024 = 21504 bytes, exactly the three levels of a 64-texel chain at four
    // bytes a texel.
    Fixture f(FakeProfile::SingleCard().TinyVideoMemory(64 * 64 * 4 + 32 * 32 * 4 + 16 * 16 * 4));
    std::uint32_t total = 0, free = 0;
    Surface* chain = f.Texture(64, 3);
    ASSERT_NE(chain, nullptr);
    f.display->GetAvailableVidMem(MEMQUERY_TEXTURE, &total, &free);
    EXPECT_EQ(free, 0u);
    EXPECT_EQ(f.Texture(1), nullptr); // full: nothing more fits
    Surface* level = nullptr;
    // The attached surface is the next level down, 32 wide, and the reference it comes with needs
    // its own Release.
    ASSERT_EQ(chain->GetAttachedSurface(SCAPS_TEXTURE | SCAPS_MIPMAP, &level), OK);
    SurfaceDesc d;
    level->GetSurfaceDesc(d);
    EXPECT_EQ(d.width, 32u);
    level->Release();
    chain->Release();
    f.display->GetAvailableVidMem(MEMQUERY_TEXTURE, &total, &free);
    EXPECT_EQ(free, total);
}

TEST(GfxFakeTest, LostSurfacesRefuseWorkUntilRestored)
{
    Fixture f(FakeProfile::SingleCard());
    Surface* tex = f.Texture(8, 2);
    SurfaceDesc sd;
    sd.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    sd.caps = SCAPS_TEXTURE | SCAPS_SYSTEMMEMORY;
    sd.width = sd.height = 8;
    sd.pixelFormat = FormatARGB8888();
    Surface* staging = nullptr;
    ASSERT_EQ(f.display->CreateSurface(sd, &staging), OK);
    f.system.LoseSurfaces();
    EXPECT_EQ(tex->IsLost(), ERR_SURFACELOST);
    EXPECT_EQ(staging->IsLost(), OK); // system memory is never lost
    EXPECT_EQ(tex->Blt(nullptr, staging, nullptr, 0, nullptr), ERR_SURFACELOST);
    SurfaceDesc ld;
    EXPECT_EQ(tex->Lock(nullptr, ld, 0), ERR_SURFACELOST);
    // Only the top level is restored here; the check on the attached level below shows that the
    // rest of the chain follows.
    EXPECT_EQ(tex->Restore(), OK);
    EXPECT_EQ(tex->IsLost(), OK);
    Surface* level = nullptr;
    ASSERT_EQ(tex->GetAttachedSurface(SCAPS_MIPMAP, &level), OK);
    EXPECT_EQ(level->IsLost(), OK); // restored with its chain
    level->Release();
    // The same copy that was refused while the texture was lost now succeeds.
    EXPECT_EQ(tex->Blt(nullptr, staging, nullptr, 0, nullptr), OK);
    staging->Release();
    tex->Release();
}

TEST(GfxFakeTest, ProfilesNarrowEveryDevice)
{
    FakeProfile p = FakeProfile::SingleCard()
                        .SquareOnlyTextures()
                        .NoCompressedTextures()
                        .OneBlendStage()
                        .SeparateTextureMemories()
                        .NoStencil();
    for (const FakeDeviceProfile& d : p.drivers[0].devices) {
        EXPECT_TRUE(d.desc.triCaps.textureCaps & TEXCAPS_SQUAREONLY);
        EXPECT_EQ(d.desc.maxTextureBlendStages, 1u);
        EXPECT_TRUE(d.desc.devCaps & DEVCAPS_SEPARATETEXTUREMEMORIES);
        for (const PixelFormat& f : d.textureFormats)
            EXPECT_FALSE(f.flags & PF_FOURCC);
        for (const PixelFormat& f : d.zBufferFormats)
            EXPECT_FALSE(f.flags & PF_STENCILBUFFER);
        // The loops above would also pass on empty lists, so the counts make sure the profile left
        // the other formats in place.
        EXPECT_EQ(d.textureFormats.size(), 7u);
        EXPECT_EQ(d.zBufferFormats.size(), 2u);
    }
}

TEST(GfxFakeTest, DeviceRecordsDrawsAndRejectsBadBuffers)
{
    Fixture f(FakeProfile::SingleCard());
    Direct3D* d3d = nullptr;
    ASSERT_EQ(f.display->QueryDirect3D(&d3d), OK);
    SurfaceDesc d;
    d.flags = SD_CAPS | SD_WIDTH | SD_HEIGHT;
    d.caps = SCAPS_3DDEVICE;
    d.width = 4;
    d.height = 4;
    Surface* target = nullptr;
    ASSERT_EQ(f.display->CreateSurface(d, &target), OK);
    Device* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(DEVICE_HAL, target, &device), OK);
    VertexBufferDesc vd;
    vd.fvf = FVF_XYZ;
    vd.numVertices = 3;
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(d3d->CreateVertexBuffer(vd, &vb, 0), OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(LOCK_WRITEONLY, &data, nullptr), OK);
    const float xyz[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memcpy(data, xyz, sizeof(xyz));
    EXPECT_NE(device->DrawPrimitiveVB(PT_TRIANGLELIST, vb, 0, 3, 0), OK); // still locked
    vb->Unlock();
    // Starting at vertex 1, three vertices would need a fourth, but the buffer holds three.
    EXPECT_NE(device->DrawPrimitiveVB(PT_TRIANGLELIST, vb, 1, 3, 0), OK); // past the end
    ASSERT_EQ(device->DrawPrimitiveVB(PT_TRIANGLELIST, vb, 0, 3, 0), OK);
    auto* fake = static_cast<FakeDevice*>(device);
    // The two refused draws left no record, so the one entry is the valid draw, with its 9 floats
    // or 36 bytes of vertex data.
    ASSERT_EQ(fake->draws.size(), 1u);
    EXPECT_EQ(fake->draws[0].vertices.size(), sizeof(xyz));
    EXPECT_EQ(std::memcmp(fake->draws[0].vertices.data(), xyz, sizeof(xyz)), 0);
    // Released in the reverse of the order of creation, so the device goes before the target it
    // was created on.
    vb->Release();
    device->Release();
    target->Release();
    d3d->Release();
}

} // namespace
