// The scriptable fake graphics system: drivers, devices, modes and formats come
// from a capability profile; chosen operations can be made to fail; the device
// records what it was told (states, draws with their vertex bytes) for checks.
// Install it with gfx::SetSystem for tests of renderer logic without a GPU.
#pragma once

#include "platform/gfx/GfxBasic.h"

#include <functional>
#include <string>
#include <vector>

namespace gfx {

class FakeDevice;

struct FakeMode {
    std::uint32_t width, height, bits;
    // Not one of the display's own modes: shown scaled in a larger one (as
    // the GL back end offers the standard sizes).
    bool scaled = false;
};

struct FakeDeviceProfile {
    std::string name;
    std::string description;
    DeviceDesc desc;
    std::vector<PixelFormat> textureFormats;
    std::vector<PixelFormat> zBufferFormats;
    // The driver's names GetDriverIdentity gives (empty: none).
    std::string driverIdentity;
    // Passes ValidateDevice reports; 0 fails validation.
    std::uint32_t validatePasses = 1;
    // When set, answers ValidateDevice instead, from the device's current
    // stage states and bound textures.
    std::function<Result(const FakeDevice& device, std::uint32_t& passes)> validator;
};

struct FakeDriverProfile {
    bool primary = true;
    Guid guid{};
    std::string description = "Fake display driver";
    std::string name = "display";
    DisplayCaps hardware;
    DisplayCaps emulation;
    bool hasDirect3D = true;
    bool createFails = false;
    std::vector<FakeMode> modes;
    std::vector<FakeDeviceProfile> devices;
};

// Operations the fake can be told to fail, with the result they give.
struct FakeFailures {
    Result cooperativeLevel = OK; // the next cooperativeLevelFailCount SetCooperativeLevel calls
    std::uint32_t cooperativeLevelFailCount = 1;
    Result displayMode = OK;           // SetDisplayMode
    Result getDisplayMode = OK;        // GetDisplayMode
    std::uint32_t surfaceCapsMask = 0; // CreateSurface fails for caps containing all these bits
    Result surface = ERR_OUTOFVIDEOMEMORY;
    std::uint32_t maxBackBuffers = 2; // flipping chains asking for more fail
    Result createDevice = OK;
    std::string createDeviceText; // the back end's reason given with a failed CreateDevice
    Result createVertexBuffer = OK;
    Result lockVertexBuffer = OK;
    Result flip = OK;
    Result clipper = OK;
    Result palette = OK;
};

struct FakeProfile {
    std::vector<FakeDriverProfile> drivers;
    SurfaceDesc desktop; // width, height and pixel format of the desktop mode
    std::uint64_t videoMemory = 64u << 20;
    FakeFailures failures;

    // A machine with one hardware card as primary driver: a hardware device,
    // a transform-and-lighting device enumerated after it, and a software
    // device; all ten texture formats; z-buffers 16, 24, 24+8.
    static FakeProfile SingleCard();
    // A primary driver without 3D hardware (software device only) and a
    // secondary add-on 3D card.
    static FakeProfile SecondaryCard();

    // Narrower machines, applied to every device of the profile.
    FakeProfile& SquareOnlyTextures();
    FakeProfile& NoCompressedTextures();
    FakeProfile& OneBlendStage();
    FakeProfile& SeparateTextureMemories();
    FakeProfile& NoStencil();
    FakeProfile& TinyVideoMemory(std::uint64_t bytes = 256u << 10);
};

// Standard pixel formats as a device reports them.
PixelFormat FormatRGB555();
PixelFormat FormatRGB565();
PixelFormat FormatXRGB8888();
PixelFormat FormatARGB1555();
PixelFormat FormatARGB4444();
PixelFormat FormatARGB8888();
PixelFormat FormatPal8();
PixelFormat FormatFourCC(std::uint32_t fourCC);
PixelFormat FormatZ(std::uint32_t depthBits, std::uint32_t stencilBits);

// One recorded draw.
struct FakeDraw {
    std::uint32_t type;
    std::uint32_t fvf;
    std::uint32_t vertexCount;
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    VertexBuffer* buffer; // null for draws from user memory (not referenced)
    // The first three texture stages, their bound textures (not referenced)
    // and the frame-buffer blend at the time of the draw.
    std::uint32_t stageStates[3][TSS_COUNT];
    Surface* textures[3];
    std::uint32_t alphaBlend, srcBlend, destBlend;
};

class FakeDevice;

class FakeSystem : public System {
public:
    explicit FakeSystem(FakeProfile profile);
    ~FakeSystem() override;

    Result EnumerateDrivers(DriverCallback callback, void* context, std::uint32_t flags) override;
    Result CreateDisplay(const Guid* guid, Display** out) override;
    bool GetClientRect(Window window, Rect& rect) override;
    bool ClientToScreen(Window window, std::int32_t& x, std::int32_t& y) override;

    FakeProfile& Profile() { return m_kProfile; }
    // Fake windows: a client area at a screen position.
    Window CreateWindow(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height);
    void MoveWindow(Window window, std::int32_t x, std::int32_t y);
    void ResizeWindow(Window window, std::uint32_t width, std::uint32_t height);

    // Every call of interest, in order, as text (e.g. "SetCooperativeLevel 0x8").
    std::vector<std::string> log;
    // The last device created (not referenced), for inspection.
    FakeDevice* lastDevice = nullptr;
    // Video memory shared by the displays of this system.
    std::shared_ptr<VideoMemory> videoMemory;
    // Number of displays alive.
    std::uint32_t liveDisplays = 0;
    // Loses every surface in video memory, as when another program takes the screen.
    void LoseSurfaces() { ++videoMemory->losses; }

private:
    struct FakeWindow {
        std::int32_t x, y;
        std::uint32_t width, height;
    };
    FakeProfile m_kProfile;
    std::vector<FakeWindow*> m_kWindows;
};

class FakeDevice : public Device {
public:
    FakeDevice(FakeSystem& system, const FakeDeviceProfile& profile, Surface* target);
    ~FakeDevice() override;

    Result GetCaps(DeviceDesc& desc) override;
    Result EnumTextureFormats(TextureFormatCallback callback, void* context) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil) override;
    Result SetRenderState(std::uint32_t state, std::uint32_t value) override;
    Result GetRenderState(std::uint32_t state, std::uint32_t& value) override;
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override;
    Result GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t& value) override;
    Result SetTexture(std::uint32_t stage, Surface* texture) override;
    Result SetTransform(std::uint32_t type, const Matrix& matrix) override;
    Result GetTransform(std::uint32_t type, Matrix& matrix) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport& viewport) override;
    Result SetMaterial(const Material& material) override;
    Result SetLight(std::uint32_t index, const Light& light) override;
    Result LightEnable(std::uint32_t index, bool enable) override;
    Result SetRenderTarget(Surface* target, std::uint32_t flags) override;
    Result GetRenderTarget(Surface** out) override;
    Result DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t count,
                         std::uint32_t flags) override;
    Result DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                std::uint32_t vertexCount, const std::uint16_t* indices,
                                std::uint32_t indexCount, std::uint32_t flags) override;
    Result DrawPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start, std::uint32_t count,
                           std::uint32_t flags) override;
    Result DrawIndexedPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                  std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                                  std::uint32_t flags) override;
    Result ValidateDevice(std::uint32_t& passes) override;
    const char* GetDriverIdentity() const override { return m_kProfile.driverIdentity.c_str(); }

    std::vector<FakeDraw> draws;
    std::uint32_t renderStates[RS_COUNT] = {};
    std::uint32_t stageStates[8][TSS_COUNT] = {};
    Surface* textures[8] = {};
    Matrix transforms[24] = {};
    Viewport viewport{0, 0, 0, 0, 0.0f, 1.0f};
    Material material{};
    std::vector<Light> lights;
    std::vector<bool> lightsEnabled;
    bool inScene = false;
    std::uint32_t renderStateSets = 0;
    std::uint32_t stageStateSets = 0;
    std::uint32_t validateCalls = 0;

private:
    void Snapshot(FakeDraw& draw) const;

    FakeSystem& m_kSystem;
    FakeDeviceProfile m_kProfile;
    Surface* m_pkTarget;
};

} // namespace gfx
