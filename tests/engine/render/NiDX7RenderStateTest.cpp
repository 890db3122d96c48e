// Render states, materials and lights of the device renderer against the fake
// device: what reaches the device, in which order, and what the caches skip.
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7LightState.h"
#include "engine/render/device/FakeDeviceScope.h"
#include "engine/scene/NiDitherProperty.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiShadeProperty.h"
#include "engine/scene/NiSpecularProperty.h"
#include "engine/scene/NiStencilProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiWireframeProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes every call to the fake device and writes the state-changing ones to
// a log ("RS 27 1", "Material", "SetLight 5", "LightEnable 5 1").
class RecordingDevice : public gfx::Device {
public:
    // The wrapper takes over the caller's reference to the inner device: the destructor releases
    // it, so whoever passes a device in must not release it as well.
    explicit RecordingDevice(gfx::Device* inner) : m_pkInner(inner) {}
    ~RecordingDevice() override { m_pkInner->Release(); }

    // Public so that a test can clear it between steps and then look only at the calls made since.
    // Calls that are merely forwarded, such as texture stages, transforms and draws, leave no
    // entry here.
    std::vector<std::string> log;

    gfx::Result GetCaps(gfx::DeviceDesc& d) override { return m_pkInner->GetCaps(d); }
    gfx::Result EnumTextureFormats(gfx::TextureFormatCallback cb, void* c) override
    {
        return m_pkInner->EnumTextureFormats(cb, c);
    }
    gfx::Result BeginScene() override { return m_pkInner->BeginScene(); }
    gfx::Result EndScene() override { return m_pkInner->EndScene(); }
    gfx::Result Clear(std::uint32_t n, const gfx::Rect* r, std::uint32_t f, std::uint32_t c, float z,
                      std::uint32_t s) override
    {
        return m_pkInner->Clear(n, r, f, c, z, s);
    }
    gfx::Result SetRenderState(std::uint32_t state, std::uint32_t value) override
    {
        // The entry is written before the call is forwarded and whatever its result, so the log
        // shows what was asked of the device. DeviceState() shows what the device then holds.
        log.push_back("RS " + std::to_string(state) + " " + std::to_string(value));
        return m_pkInner->SetRenderState(state, value);
    }
    gfx::Result GetRenderState(std::uint32_t state, std::uint32_t& value) override
    {
        return m_pkInner->GetRenderState(state, value);
    }
    gfx::Result SetTextureStageState(std::uint32_t s, std::uint32_t t, std::uint32_t v) override
    {
        return m_pkInner->SetTextureStageState(s, t, v);
    }
    gfx::Result GetTextureStageState(std::uint32_t s, std::uint32_t t, std::uint32_t& v) override
    {
        return m_pkInner->GetTextureStageState(s, t, v);
    }
    gfx::Result SetTexture(std::uint32_t s, gfx::Surface* t) override { return m_pkInner->SetTexture(s, t); }
    gfx::Result SetTransform(std::uint32_t t, const gfx::Matrix& m) override
    {
        return m_pkInner->SetTransform(t, m);
    }
    gfx::Result GetTransform(std::uint32_t t, gfx::Matrix& m) override
    {
        return m_pkInner->GetTransform(t, m);
    }
    gfx::Result SetViewport(const gfx::Viewport& v) override { return m_pkInner->SetViewport(v); }
    gfx::Result GetViewport(gfx::Viewport& v) override { return m_pkInner->GetViewport(v); }
    gfx::Result SetMaterial(const gfx::Material& m) override
    {
        log.push_back("Material");
        return m_pkInner->SetMaterial(m);
    }
    gfx::Result SetLight(std::uint32_t i, const gfx::Light& l) override
    {
        log.push_back("SetLight " + std::to_string(i));
        return m_pkInner->SetLight(i, l);
    }
    gfx::Result LightEnable(std::uint32_t i, bool e) override
    {
        // Enabling and disabling share one prefix and differ in the last digit, so a search for
        // "LightEnable " finds both kinds.
        log.push_back("LightEnable " + std::to_string(i) + (e ? " 1" : " 0"));
        return m_pkInner->LightEnable(i, e);
    }
    gfx::Result SetRenderTarget(gfx::Surface* t, std::uint32_t f) override
    {
        return m_pkInner->SetRenderTarget(t, f);
    }
    gfx::Result GetRenderTarget(gfx::Surface** o) override { return m_pkInner->GetRenderTarget(o); }
    gfx::Result DrawPrimitive(std::uint32_t t, std::uint32_t f, const void* v, std::uint32_t c,
                              std::uint32_t fl) override
    {
        return m_pkInner->DrawPrimitive(t, f, v, c, fl);
    }
    gfx::Result DrawIndexedPrimitive(std::uint32_t t, std::uint32_t f, const void* v, std::uint32_t vc,
                                     const std::uint16_t* i, std::uint32_t ic, std::uint32_t fl) override
    {
        return m_pkInner->DrawIndexedPrimitive(t, f, v, vc, i, ic, fl);
    }
    gfx::Result DrawPrimitiveVB(std::uint32_t t, gfx::VertexBuffer* b, std::uint32_t s, std::uint32_t c,
                                std::uint32_t f) override
    {
        return m_pkInner->DrawPrimitiveVB(t, b, s, c, f);
    }
    gfx::Result DrawIndexedPrimitiveVB(std::uint32_t t, gfx::VertexBuffer* b, std::uint32_t s,
                                       std::uint32_t c, const std::uint16_t* i, std::uint32_t ic,
                                       std::uint32_t f) override
    {
        return m_pkInner->DrawIndexedPrimitiveVB(t, b, s, c, i, ic, f);
    }
    gfx::Result ValidateDevice(std::uint32_t& p) override { return m_pkInner->ValidateDevice(p); }

private:
    // Owned reference, released in the destructor.
    gfx::Device* m_pkInner;
};

// Builds the same text that RecordingDevice::SetRenderState logs, so expected calls can be
// compared as strings. A change to the format in one place has to be made in the other too.
std::string RS(std::uint32_t state, std::uint32_t value)
{
    return "RS " + std::to_string(state) + " " + std::to_string(value);
}

// Changes the flags of a shared default property for one test.
struct DefaultFlags {
    // The old flags are read in the initializer list, before the body overwrites them. The default
    // property is shared beyond the test, so without the restore in the destructor one test's
    // flags would leak into the next. The pointer is not counted here; the property has to outlive
    // the guard.
    DefaultFlags(NiProperty* p, unsigned int flags) : property(p), saved(p->GetFlags())
    {
        // Flags are 16 bits wide, so bits above 15 in the argument are dropped.
        property->SetFlags(std::uint16_t(flags));
    }
    ~DefaultFlags() { property->SetFlags(saved); }
    NiProperty* property;
    std::uint16_t saved;
};

// Float states such as the fog start travel through SetRenderState as the raw bits of the float in
// a 32-bit integer. Copying the bytes turns them back without breaking the aliasing rules:
// 0x3F800000 becomes 1.0f.
float AsFloat(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

class NiDX7RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override { MakeDevice(gfx::FakeProfile::SingleCard()); }
    void TearDown() override { Release(); }

    // Builds the whole chain from display to recorded device. It releases the previous chain
    // first, so a test that needs another profile can simply call it again after SetUp. It returns
    // void because the ASSERT macros need that.
    void MakeDevice(gfx::FakeProfile profile)
    {
        Release();
        scope = std::make_unique<FakeDeviceScope>(std::move(profile));
        ASSERT_EQ(scope->system->CreateDisplay(nullptr, &display), gfx::OK);
        ASSERT_EQ(display->QueryDirect3D(&d3d), gfx::OK);
        gfx::SurfaceDesc desc;
        // The flags name the fields of the description that are filled in. Eight by eight pixels
        // are enough, since the tests look at states and not at pixels.
        desc.flags = gfx::SD_CAPS | gfx::SD_WIDTH | gfx::SD_HEIGHT;
        desc.caps = gfx::SCAPS_3DDEVICE;
        desc.width = 8;
        desc.height = 8;
        ASSERT_EQ(display->CreateSurface(desc, &target), gfx::OK);
        gfx::Device* inner = nullptr;
        ASSERT_EQ(d3d->CreateDevice(gfx::DEVICE_HAL, target, &inner), gfx::OK);
        // Taken right after CreateDevice, while the last device made is the one behind this
        // wrapper. The pointer is not counted; it serves to read the device's tables directly and
        // to write to it behind the recorder's back.
        fake = scope->system->lastDevice;
        // The reference to inner moves into the recorder, which is why inner is not released here.
        device = new RecordingDevice(inner);
        device->GetCaps(caps);
    }

    // The manager as the renderer makes it: probe, buffers, starting states.
    void MakeRenderState(bool stencil = true)
    {
        rs = NiDX7RenderState::Create(device, caps);
        rs->SetHardware(true);
        rs->ProbeCapabilities();
        rs->SetStencilBuffer(stencil);
        rs->SetZBuffer(true);
        rs->InitRenderStates();
        // Near 1 and far 101 give a range of exactly 100, so a fog depth of 0.5 covers 50 units
        // and the expected distances are easy to check by hand.
        rs->SetCameraNearFar(1.0f, 101.0f);
        // Drops the calls made during setup, so a test sees only what its own steps send.
        device->log.clear();
    }

    // Takes everything down in the reverse order of creation: the light state may use the render
    // state manager, both use the device, and the scope holds the system that made the display.
    // The null checks and the reset of the pointers allow a call before anything exists, as in the
    // first MakeDevice, and a second call later.
    void Release()
    {
        lights.reset();
        if (rs)
            rs->Release();
        rs = nullptr;
        if (device)
            device->Release();
        if (target)
            target->Release();
        if (d3d)
            d3d->Release();
        if (display)
            display->Release();
        device = nullptr;
        target = nullptr;
        d3d = nullptr;
        display = nullptr;
        scope.reset();
    }

    // Reads the fake's own table and not the manager's cache, so a write that the cache wrongly
    // skipped shows up as an old value.
    std::uint32_t DeviceState(std::uint32_t state) const { return fake->renderStates[state]; }

    // Gives the index of the first log entry that begins with the text, or npos if there is none.
    // rfind with position 0 can only match at the start of the string, which makes this a prefix
    // test.
    std::size_t Position(const std::string& entry) const
    {
        for (std::size_t i = 0; i < device->log.size(); ++i)
            if (device->log[i].rfind(entry, 0) == 0)
                return i;
        return std::string::npos;
    }

    std::unique_ptr<FakeDeviceScope> scope;
    gfx::Display* display = nullptr;
    gfx::Direct3D* d3d = nullptr;
    gfx::Surface* target = nullptr;
    // Not owned: it is the device that the recorder wraps, and it lives as long as the recorder
    // keeps its reference.
    gfx::FakeDevice* fake = nullptr;
    RecordingDevice* device = nullptr;
    gfx::DeviceDesc caps;
    NiDX7RenderState* rs = nullptr;
    std::unique_ptr<NiDX7LightState> lights;
};

// Builds the manager by hand, since MakeRenderState would clear the log that this test compares.
// The whole vector is compared, so a missing, extra or moved call fails the test.
TEST_F(NiDX7RenderStateTest, StartingStatesReachTheDeviceInOrderAndSeedTheCache)
{
    rs = NiDX7RenderState::Create(device, caps);
    rs->ProbeCapabilities();
    EXPECT_TRUE(rs->GetFlags() & NiDX7RenderState::TABLE_FOG);
    EXPECT_FALSE(rs->GetFlags() & NiDX7RenderState::W_BUFFER);
    // Cleared after probing, so that the log starts with the first call of InitRenderStates.
    device->log.clear();
    rs->InitRenderStates();
    const std::vector<std::string> expected = {
        RS(gfx::RS_CULLMODE, gfx::CULL_CW),
        RS(gfx::RS_MONOENABLE, 0),
        RS(gfx::RS_LASTPIXEL, 0),
        RS(gfx::RS_STIPPLEENABLE, 0),
        RS(gfx::RS_STIPPLEDALPHA, 0),
        RS(gfx::RS_ANTIALIAS, 0),
        RS(gfx::RS_FILLMODE, gfx::FILL_SOLID),
        RS(gfx::RS_TEXTUREPERSPECTIVE, 1),
        RS(gfx::RS_SHADEMODE, gfx::SHADE_GOURAUD),
        RS(gfx::RS_COLORKEYENABLE, 0),
        RS(gfx::RS_ALPHABLENDENABLE, 0),
        RS(gfx::RS_SRCBLEND, gfx::BLEND_SRCALPHA),
        RS(gfx::RS_DESTBLEND, gfx::BLEND_INVSRCALPHA),
        RS(gfx::RS_ALPHATESTENABLE, 0),
        RS(gfx::RS_ALPHAFUNC, gfx::CMP_ALWAYS),
        RS(gfx::RS_ALPHAREF, 0),
        RS(gfx::RS_ZFUNC, gfx::CMP_ALWAYS),
        RS(gfx::RS_ZWRITEENABLE, 0),
        RS(gfx::RS_DITHERENABLE, 0),
        RS(gfx::RS_SPECULARENABLE, 0),
        RS(gfx::RS_FOGENABLE, 0),
        RS(gfx::RS_FOGTABLEMODE, gfx::FOG_LINEAR),
        RS(gfx::RS_FOGVERTEXMODE, gfx::FOG_LINEAR),
        RS(gfx::RS_RANGEFOGENABLE, 0),
        RS(gfx::RS_FOGCOLOR, 0),
        RS(gfx::RS_NORMALIZENORMALS, 0),
        RS(gfx::RS_ZENABLE, gfx::ZB_TRUE),
    };
    EXPECT_EQ(device->log, expected);
    // Runs over the full state range, including states that the list above does not contain. For
    // those the cache has to agree with the device although InitRenderStates wrote nothing.
    for (std::uint32_t s = 0; s < gfx::RS_COUNT; ++s)
        ASSERT_EQ(rs->GetRenderState(s), DeviceState(s)) << "state " << s;
}

TEST_F(NiDX7RenderStateTest, CacheNeverSkipsAStateTheDeviceDoesNotHold)
{
    // A state outside the starting set, left on by an earlier user of the device.
    fake->SetRenderState(gfx::RS_STENCILENABLE, 1);
    // The manager is made after the direct write, so it has to learn that the stencil is already
    // on. If its cache assumed 0, switching the stencil off would look like no change and would
    // never reach the device.
    MakeRenderState();
    NiPointer<NiPropertyState> state = new NiPropertyState;
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILENABLE), 0u);

    // Depth test on with LESS, off, then on with LESS again: the device ends
    // with LESS, not with the function the switch-on would pick.
    NiPointer<NiZBufferProperty> less = new NiZBufferProperty;
    less->SetTestFunction(NiZBufferProperty::TEST_LESS);
    NiPointer<NiZBufferProperty> off = new NiZBufferProperty;
    off->SetZBufferTest(false);
    // The three steps reuse one state object and swap the property in its slot. Raw pointers are
    // fine in the list because less and off hold their references for the whole test.
    for (NiZBufferProperty* z : {less.Get(), off.Get(), less.Get()}) {
        state->SetProperty(z);
        rs->SetProperties(state);
    }
    EXPECT_EQ(DeviceState(gfx::RS_ZFUNC), gfx::CMP_LESS);
    // Switching the depth test off also moves the function to ALWAYS. That write is what could
    // leave a stale LESS in the cache if the two were not kept in step.
    state->SetProperty(off);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_ZFUNC), gfx::CMP_ALWAYS);
    for (std::uint32_t s = 0; s < gfx::RS_COUNT; ++s)
        ASSERT_EQ(rs->GetRenderState(s), DeviceState(s)) << "state " << s;
}

// Gives each property a value that differs from its starting state, because the cache would
// swallow an unchanged one and leave nothing in the log to place in the order.
TEST_F(NiDX7RenderStateTest, SetPropertiesAppliesPropertiesInItsOrder)
{
    MakeRenderState();
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiWireframeProperty> wire = new NiWireframeProperty;
    wire->SetFlags(1);
    NiPointer<NiShadeProperty> shade = new NiShadeProperty;
    shade->SetFlags(0);
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
    z->SetTestFunction(NiZBufferProperty::TEST_GREATER);
    NiPointer<NiFogProperty> fog = new NiFogProperty;
    fog->SetFog(true);
    // The colour is packed as red, green, blue with a zero top byte: 1.0 gives FF, 0.5 * 255 =
    // 127.5 rounds up to 80 hex, and 0.0 gives 00, hence 0xFF8000 below.
    fog->SetFogColor(NiColor(1.0f, 0.5f, 0.0f));
    // Dither and specular have no slot in a state: their defaults stand for all.
    DefaultFlags dither(NiDitherProperty::GetDefault(), 1);
    DefaultFlags specular(NiSpecularProperty::GetDefault(), 1);
    NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
    stencil->SetStencilOn(true);
    stencil->SetDrawMode(NiStencilProperty::DRAW_CW);
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    // The element type is spelled out because the pointers have different types, from which a
    // plain braced list could not deduce a common one.
    for (NiProperty* p : std::initializer_list<NiProperty*>{wire, shade, alpha, z, fog, stencil, material})
        state->SetProperty(p);

    rs->SetProperties(state);
    // One telling state for each property, in the order in which SetProperties has to apply them.
    // Other calls may stand between these entries; only their relative order is checked.
    const std::vector<std::string> order = {
        RS(gfx::RS_FILLMODE, gfx::FILL_WIREFRAME),
        RS(gfx::RS_SHADEMODE, gfx::SHADE_FLAT),
        RS(gfx::RS_ALPHABLENDENABLE, 1),
        RS(gfx::RS_ZFUNC, gfx::CMP_GREATER),
        RS(gfx::RS_FOGENABLE, 1),
        RS(gfx::RS_FOGCOLOR, 0xFF8000),
        RS(gfx::RS_DITHERENABLE, 1),
        RS(gfx::RS_SPECULARENABLE, 1),
        RS(gfx::RS_STENCILENABLE, 1),
        RS(gfx::RS_CULLMODE, gfx::CULL_CCW),
        "Material",
    };
    std::size_t last = 0;
    for (const std::string& entry : order) {
        std::size_t at = Position(entry);
        ASSERT_NE(at, std::string::npos) << entry;
        EXPECT_GE(at, last) << entry;
        last = at;
    }
    // The material has to be the very last call, which the relative check above would not prove.
    EXPECT_EQ(device->log.back(), "Material");
    EXPECT_EQ(fake->material.diffuse.r, material->GetDiffuseColor().r);

    // The same state again changes nothing on the device.
    device->log.clear();
    rs->SetProperties(state);
    EXPECT_TRUE(device->log.empty());
}

// The manager remembers the last alpha property by identity and not by content. That saves work
// within a frame, but an edit in place stays invisible until something makes the manager forget
// the property.
TEST_F(NiDX7RenderStateTest, SameAlphaPropertyIsSkippedUntilTheFrameStarts)
{
    MakeRenderState();
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_ONE);
    state->SetProperty(alpha);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_SRCBLEND), gfx::BLEND_ONE);

    // An edit of the property is not seen while it is the last one applied...
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_ZERO);
    alpha->SetAlphaTesting(true);
    alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
    alpha->SetTestRef(128);
    device->log.clear();
    rs->SetProperties(state);
    EXPECT_TRUE(device->log.empty());
    // The shortcut sits in ApplyAlphaProperty itself, so a direct call is skipped just as one
    // through SetProperties is.
    rs->ApplyAlphaProperty(alpha);
    EXPECT_TRUE(device->log.empty());

    // ...and is applied in full once the frame starts again.
    rs->ResetLastProperties();
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_DESTBLEND), gfx::BLEND_ZERO);
    EXPECT_EQ(DeviceState(gfx::RS_ALPHATESTENABLE), 1u);
    EXPECT_EQ(DeviceState(gfx::RS_ALPHAFUNC), gfx::CMP_GREATER);
    EXPECT_EQ(DeviceState(gfx::RS_ALPHAREF), 128u);

    // A faded object (the shared fade property carries the level) forgets the
    // last alpha property too.
    alpha->SetAlphaTesting(false);
    // The guard puts the flags of the shared fade property back when the test ends. The shift
    // binds tighter than the bitwise or, so only the level 100 is moved to its position.
    DefaultFlags fade(NiFadeProperty::GetDefault(), NiFadeProperty::CULL_MASK | NiFadeProperty::FADE_MASK |
                                                        100u << NiFadeProperty::LEVEL_POS);
    // Alpha testing was left at 1 by the step above and the property is the same object. The 0 can
    // only arrive if the fade made the manager drop its memory of that property.
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_ALPHATESTENABLE), 0u);
}

TEST_F(NiDX7RenderStateTest, FogRangeFollowsDepthCameraAndMaximum)
{
    MakeRenderState(); // near 1, far 101
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiFogProperty> fog = new NiFogProperty;
    fog->SetFog(true);
    state->SetProperty(fog);

    // The start is far - depth * (far - near), so 0.5 gives 101 - 50 = 51. The end is far + depth
    // * (far - near) * (1 / maximum - 1), so depth 0.5 with maximum 0.5 gives 101 + 50 * (2 - 1) =
    // 151. A maximum of 1 makes the last factor zero and leaves the end at far.
    struct Case {
        float depth, maximum;
        float start, end;
    } cases[] = {
        {0.0f, 1.0f, 101.0f, 101.0f}, // no depth: start and end at the far plane
        {0.5f, 1.0f, 51.0f, 101.0f},  // a maximum of 1 ends at the far plane
        {0.5f, 0.5f, 51.0f, 151.0f},  // half the maximum: the end moves past far
        {0.25f, 0.0f, 76.0f, 101.0f + 0.25f * 100.0f * (1.0f / 0.00001f - 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        fog->SetDepth(c.depth);
        rs->SetFogMaximum(c.maximum);
        // The same fog property is edited for each case, so the manager has to forget it first, or
        // the new depth could be skipped.
        rs->ResetLastProperties();
        rs->SetProperties(state);
        EXPECT_EQ(DeviceState(gfx::RS_FOGENABLE), 1u);
        EXPECT_FLOAT_EQ(AsFloat(DeviceState(gfx::RS_FOGSTART)), c.start);
        EXPECT_FLOAT_EQ(AsFloat(DeviceState(gfx::RS_FOGEND)), c.end);
    }
    // The last case asked for a maximum of 0. It is raised to a tiny positive value, which keeps 1
    // / maximum finite and explains the large end distance in that case.
    EXPECT_FLOAT_EQ(rs->GetFogMaximum(), 0.00001f);

    // A new camera range is picked up by the same fog property.
    rs->SetFogMaximum(1.0f);
    rs->SetCameraNearFar(10.0f, 20.0f);
    fog->SetDepth(1.0f);
    // There is no ResetLastProperties here on purpose: the changed camera range alone has to bring
    // the property through again. With depth 1 the start is 20 - 1 * (20 - 10) = 10, the near
    // plane.
    rs->SetProperties(state);
    EXPECT_FLOAT_EQ(AsFloat(DeviceState(gfx::RS_FOGSTART)), 10.0f);

    // Range fog switches table fog off and back; vertex-alpha fog draws no fog.
    NiPointer<NiFogProperty> range = new NiFogProperty;
    range->SetFog(true);
    // Range fog is worked out per vertex in Direct3D, so the table mode has to go to NONE while
    // the vertex mode becomes LINEAR. Plain fog on this device uses the table, and the two modes
    // swap back below.
    range->SetFogFunction(NiFogProperty::FOG_RANGE_SQ);
    state->SetProperty(range);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_RANGEFOGENABLE), 1u);
    EXPECT_EQ(DeviceState(gfx::RS_FOGTABLEMODE), gfx::FOG_NONE);
    EXPECT_EQ(DeviceState(gfx::RS_FOGVERTEXMODE), gfx::FOG_LINEAR);
    state->SetProperty(fog);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_RANGEFOGENABLE), 0u);
    EXPECT_EQ(DeviceState(gfx::RS_FOGTABLEMODE), gfx::FOG_LINEAR);
    EXPECT_EQ(DeviceState(gfx::RS_FOGVERTEXMODE), gfx::FOG_NONE);
    NiPointer<NiFogProperty> vertexAlpha = new NiFogProperty;
    vertexAlpha->SetFog(true);
    vertexAlpha->SetFogFunction(NiFogProperty::FOG_VERTEX_ALPHA);
    state->SetProperty(vertexAlpha);
    // The property itself has fog switched on, yet the device's fog has to stay off for this
    // function.
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_FOGENABLE), 0u);
}

// Checks the translation from property values to device values, first through a full property and
// then through the static lookup functions, and afterwards the ways in which the cull mode is
// chosen.
TEST_F(NiDX7RenderStateTest, StencilTablesCullTableMirrorAndOverride)
{
    MakeRenderState();
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
    stencil->SetStencilOn(true);
    stencil->SetStencilFunction(NiStencilProperty::TEST_GREATEREQUAL);
    stencil->SetStencilReference(3);
    stencil->SetStencilMask(0xF0);
    stencil->SetStencilFailAction(NiStencilProperty::ACTION_INVERT);
    stencil->SetStencilPassZFailAction(NiStencilProperty::ACTION_DECREMENT);
    stencil->SetStencilPassAction(NiStencilProperty::ACTION_INCREMENT);
    state->SetProperty(stencil);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILENABLE), 1u);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILFUNC), gfx::CMP_GREATEREQUAL);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILREF), 3u);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILMASK), 0xF0u);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILFAIL), gfx::STENCILOP_INVERT);
    // Increment and decrement map to the saturating operations, which stop at the ends of the
    // stencil range instead of wrapping round.
    EXPECT_EQ(DeviceState(gfx::RS_STENCILZFAIL), gfx::STENCILOP_DECRSAT);
    EXPECT_EQ(DeviceState(gfx::RS_STENCILPASS), gfx::STENCILOP_INCRSAT);

    const std::uint32_t stencilTests[8] = {gfx::CMP_NEVER,        gfx::CMP_LESS,    gfx::CMP_EQUAL,
                                           gfx::CMP_LESSEQUAL,    gfx::CMP_GREATER, gfx::CMP_NOTEQUAL,
                                           gfx::CMP_GREATEREQUAL, gfx::CMP_ALWAYS};
    for (unsigned int t = 0; t < 8; ++t)
        EXPECT_EQ(NiDX7RenderState::StencilTestValue(t), stencilTests[t]) << t;
    // The property's actions stand in the same order as the device's operations but count from 0,
    // while the device counts from 1; action 0 therefore gives operation 1.
    for (unsigned int a = 0; a < 6; ++a)
        EXPECT_EQ(NiDX7RenderState::StencilActionValue(a), a + 1) << a;
    // Values a file could carry beyond the tables stay inside them.
    EXPECT_EQ(NiDX7RenderState::StencilActionValue(77), gfx::STENCILOP_KEEP);
    EXPECT_EQ(NiDX7RenderState::BlendValue(15), gfx::BLEND_ONE);

    // Draw mode x mirror -> cull mode.
    const std::uint32_t cull[4][2] = {{gfx::CULL_CW, gfx::CULL_CCW},
                                      {gfx::CULL_CW, gfx::CULL_CCW},
                                      {gfx::CULL_CCW, gfx::CULL_CW},
                                      {gfx::CULL_NONE, gfx::CULL_NONE}};
    for (unsigned int mode = 0; mode < 4; ++mode) {
        for (bool mirror : {false, true}) {
            // Gives each combination its own number in a failure message, from 0 to 7: mode 2 with
            // mirror on shows as 5.
            SCOPED_TRACE(mode * 2 + mirror);
            stencil->SetStencilOn(mode % 2 == 0); // culling does not depend on the stencil switch
            stencil->SetDrawMode(mode);
            rs->SetMirrorMode(mirror);
            rs->SetProperties(state);
            EXPECT_EQ(DeviceState(gfx::RS_CULLMODE), cull[mode][mirror]);
        }
    }

    // While overridden, every stencil application culls with the override mode.
    rs->SetMirrorMode(false);
    stencil->SetDrawMode(0);
    // The override is static and so shared by all managers. A depth above 0 switches it on, and
    // the mode then replaces the result of the table above.
    NiDX7RenderState::SetCullOverrideDepth(1);
    NiDX7RenderState::SetCullOverrideMode(gfx::CULL_NONE);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_CULLMODE), gfx::CULL_NONE);
    // The depth has to return to 0 before the test ends, or the override would carry over into
    // later tests. The mode is set to CCW while the expected result is CW, which shows that at
    // depth 0 the override mode is ignored.
    NiDX7RenderState::SetCullOverrideDepth(0);
    NiDX7RenderState::SetCullOverrideMode(gfx::CULL_CCW);
    rs->SetProperties(state);
    EXPECT_EQ(DeviceState(gfx::RS_CULLMODE), gfx::CULL_CW);
}

// Takes single capabilities away from the profile and checks that each gap raises its own bit and
// no other, because the results are compared as whole values.
TEST_F(NiDX7RenderStateTest, UnsupportedFeaturesAreReported)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard().NoStencil();
    for (auto& driver : profile.drivers)
        for (auto& d : driver.devices) {
            d.desc.triCaps.srcBlendCaps &= ~gfx::BlendCap(gfx::BLEND_SRCALPHASAT);
            d.desc.triCaps.textureBlendCaps &= ~gfx::TBLENDCAPS_MODULATEALPHA;
        }
    // Replaces the device from SetUp. The capabilities have to be edited before this call, as the
    // device and the caps copy are made from the profile here.
    MakeDevice(profile);
    MakeRenderState(false);

    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    texturing->SetApplyMode(0);
    state->SetProperty(texturing);
    EXPECT_EQ(rs->GetUnsupportedFeatures(state), 0u);

    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHASAT);
    state->SetProperty(alpha);
    EXPECT_EQ(rs->GetUnsupportedFeatures(state), NiDX7RenderState::UNSUPPORTED_BLEND);
    alpha->SetAlphaBlending(false); // not blending: the functions do not matter
    EXPECT_EQ(rs->GetUnsupportedFeatures(state), 0u);

    // These three apply modes are reported because the profile lost the modulate-alpha blend; mode
    // 0 passed above on the same device.
    for (unsigned int apply : {2u, 3u, 4u}) {
        texturing->SetApplyMode(apply);
        EXPECT_EQ(rs->GetUnsupportedFeatures(state), NiDX7RenderState::UNSUPPORTED_APPLY_MODE) << apply;
    }
    // Mode 1 is supported here and blending is already off, so the stencil bit has to stand alone
    // in the last check.
    texturing->SetApplyMode(1);

    NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
    stencil->SetStencilOn(true);
    state->SetProperty(stencil);
    EXPECT_EQ(rs->GetUnsupportedFeatures(state), NiDX7RenderState::UNSUPPORTED_STENCIL);
}

TEST_F(NiDX7RenderStateTest, WBufferOnlyWhereTheDeviceHasOne)
{
    MakeRenderState();
    // Without the capability the request has no effect and the depth buffer stays an ordinary Z
    // buffer.
    rs->SetUseWBuffer(true);
    EXPECT_EQ(DeviceState(gfx::RS_ZENABLE), gfx::ZB_TRUE);

    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    for (auto& driver : profile.drivers)
        for (auto& d : driver.devices)
            d.desc.triCaps.rasterCaps |= gfx::RASTERCAPS_WBUFFER;
    MakeDevice(profile);
    MakeRenderState();
    // With the capability present the W buffer is chosen during setup, before anyone asks for it.
    EXPECT_EQ(DeviceState(gfx::RS_ZENABLE), gfx::ZB_USEW);
    rs->SetUseWBuffer(false);
    EXPECT_EQ(DeviceState(gfx::RS_ZENABLE), gfx::ZB_TRUE);
    rs->SetUseWBuffer(true);
    EXPECT_EQ(DeviceState(gfx::RS_ZENABLE), gfx::ZB_USEW);
}

// SetMaterial's result and the dirty flag answer different questions. The result tells whether the
// material's record was filled, because it is new or has changed; the flag tells whether the
// device still has to receive the current material.
TEST_F(NiDX7RenderStateTest, MaterialsAreRefilledOnRevisionAndPurged)
{
    MakeRenderState();
    NiDX7MaterialState& materials = rs->GetMaterialState();
    NiPointer<NiMaterialProperty> a = new NiMaterialProperty;
    NiPointer<NiMaterialProperty> b = new NiMaterialProperty;
    a->SetDiffuseColor(NiColor(1.0f, 0.0f, 0.0f));
    a->SetAlpha(0.5f);
    a->SetShineness(12.0f);

    EXPECT_TRUE(materials.SetMaterial(a));
    EXPECT_TRUE(materials.IsDirty());
    EXPECT_TRUE(materials.UpdateDevice(device));
    EXPECT_EQ(fake->material.diffuse.r, 1.0f);
    EXPECT_EQ(fake->material.diffuse.a, 0.5f);
    // The material's alpha is copied into the emissive colour as well as the diffuse one.
    EXPECT_EQ(fake->material.emissive.a, 0.5f);
    EXPECT_EQ(fake->material.power, 12.0f);

    EXPECT_FALSE(materials.SetMaterial(a)); // unchanged and current: nothing to do
    EXPECT_FALSE(materials.IsDirty());
    EXPECT_TRUE(materials.SetMaterial(b));
    EXPECT_FALSE(materials.SetMaterial(a)); // known, but no longer current
    EXPECT_TRUE(materials.IsDirty());
    materials.UpdateDevice(device);
    a->SetAlpha(1.0f);
    // The new alpha raised the revision, so the record is filled again in place; the count below
    // stays at 2.
    EXPECT_TRUE(materials.SetMaterial(a));
    EXPECT_EQ(materials.GetMaterialCount(), 2u);

    // Purging the current material forgets it: the next set reaches the device.
    materials.UpdateDevice(device);
    materials.PurgeMaterial(a);
    EXPECT_EQ(materials.GetCurrentMaterial(), nullptr);
    EXPECT_EQ(materials.GetMaterialCount(), 1u);
    // The record of b survived the purge of a, so nothing is filled. It still has to be dirty,
    // since the device last received a.
    EXPECT_FALSE(materials.SetMaterial(b));
    EXPECT_TRUE(materials.IsDirty());
}

// Builds the light state without a render state manager, so its writes go straight to the device.
// The inherited Release() drops the light state before the device it uses.
class NiDX7LightStateTest : public NiDX7RenderStateTest {
protected:
    void SetUp() override
    {
        NiDX7RenderStateTest::SetUp();
        lights = std::make_unique<NiDX7LightState>(device, caps);
        // Clears away the starting states that the constructor sends.
        device->log.clear();
    }

    // White and undimmed unless told otherwise, so the light counts as active. A very small dimmer
    // makes one that has to be ignored.
    NiPointer<NiDirectionalLight> Directional(float dimmer = 1.0f)
    {
        NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
        light->SetDimmer(dimmer);
        light->SetDiffuseColor(NiColor(1.0f, 1.0f, 1.0f));
        return light;
    }

    // Counts log entries by prefix. The trailing space in "SetLight " and "LightEnable " belongs
    // to the prefix, and the second counts enables and disables alike.
    std::size_t Count(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const std::string& e : device->log)
            n += e.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(NiDX7LightStateTest, StartsUnlitWithMaterialSources)
{
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 0u);
    EXPECT_EQ(DeviceState(gfx::RS_AMBIENT), 0u);
    EXPECT_EQ(DeviceState(gfx::RS_DIFFUSEMATERIALSOURCE), gfx::MCS_MATERIAL);
    EXPECT_EQ(lights->GetMaxActiveLights(), 8u);
}

TEST_F(NiDX7LightStateTest, EightOfNineLightsAreEnabledInListOrder)
{
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    std::vector<NiPointer<NiDirectionalLight>> all;
    for (int i = 0; i < 9; ++i) {
        all.push_back(Directional());
        effects->AddEffect(all.back());
    }
    // All nine lights get a record on the device, but only eight can be enabled at once, so the
    // ninth is filled and stays off.
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 1u);
    EXPECT_EQ(Count("SetLight "), 9u);
    EXPECT_EQ(Count("LightEnable "), 8u);
    ASSERT_EQ(lights->GetEnabledLights().size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(fake->lightsEnabled[all[i]->GetIndex()]) << i;
    EXPECT_FALSE(fake->lightsEnabled[all[8]->GetIndex()]);
    // Without ambient lights the sum is black, but the alpha byte is still full.
    EXPECT_EQ(DeviceState(gfx::RS_AMBIENT), 0xFF000000u);

    // The same effect state again: nothing reaches the device.
    device->log.clear();
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_TRUE(device->log.empty());

    // A new frame disables the lights and sets them again at the first draw,
    // without refilling unchanged lights.
    lights->StartFrame();
    EXPECT_EQ(Count("LightEnable "), 8u);
    EXPECT_FALSE(fake->lightsEnabled[all[0]->GetIndex()]);
    device->log.clear();
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_EQ(Count("SetLight "), 0u);
    EXPECT_EQ(Count("LightEnable "), 8u);

    // Purging an enabled light disables it and forgets its record.
    unsigned int first = all[0]->GetIndex();
    lights->PurgeLight(all[0]);
    EXPECT_FALSE(fake->lightsEnabled[first]);
    EXPECT_EQ(lights->GetEnabledLights().size(), 7u);
    EXPECT_EQ(lights->GetLightObjectCount(), 8u);
}

TEST_F(NiDX7LightStateTest, AmbientSumDimmerAndSwitchedOffLights)
{
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    NiPointer<NiAmbientLight> a = new NiAmbientLight;
    a->SetAmbientColor(NiColor(0.8f, 0.2f, 0.1f));
    NiPointer<NiAmbientLight> b = new NiAmbientLight;
    b->SetAmbientColor(NiColor(0.4f, 0.2f, 0.1f));
    // The dimmer scales a light's colour before it is added: b gives 0.4 * 0.5 = 0.2 in red, and
    // 0.1 and 0.05 in green and blue.
    b->SetDimmer(0.5f);
    NiPointer<NiAmbientLight> dim = new NiAmbientLight; // below the dimmer limit: ignored
    dim->SetAmbientColor(NiColor(1.0f, 1.0f, 1.0f));
    dim->SetDimmer(0.005f);
    NiPointer<NiDirectionalLight> faint = Directional(0.005f);
    NiPointer<NiDirectionalLight> off = Directional();
    off->SetSwitch(false);
    for (NiDynamicEffect* e : std::initializer_list<NiDynamicEffect*>{a, b, dim, faint, off})
        effects->AddEffect(e);
    lights->SetLights(effects, nullptr, nullptr);
    // Red 0.8 + 0.2 = 1.0 -> 255; green 0.3 -> 77 (rounded); blue 0.15 -> 38.
    EXPECT_EQ(DeviceState(gfx::RS_AMBIENT), 0xFF000000u | 255u << 16 | 77u << 8 | 38u);
    // Ambient lights go into the one ambient state, and the faint and switched-off lights are left
    // out, so none of the five takes a light record.
    EXPECT_EQ(Count("SetLight "), 0u);
    EXPECT_EQ(lights->GetLightObjectCount(), 0u);

    a->SetAmbientColor(NiColor(3.0f, 0.0f, 0.0f)); // sums above 1 saturate
    // The effect state is the same object as before, so without a new frame the second SetLights
    // could be skipped and the edited colour missed.
    lights->StartFrame();
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_EQ(DeviceState(gfx::RS_AMBIENT) & 0xFF0000u, 0xFF0000u);
}

TEST_F(NiDX7LightStateTest, LightRecordsFollowTheLight)
{
    NiPointer<NiSpotLight> spot = new NiSpotLight;
    spot->SetSpotAngle(45.0f);
    spot->SetSpotExponent(2.0f);
    spot->SetConstantAttenuation(1.0f);
    spot->SetQuadraticAttenuation(0.25f);
    spot->SetDimmer(0.5f);
    spot->SetDiffuseColor(NiColor(1.0f, 0.5f, 0.0f));
    spot->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    // Update carries the local translation into the world position, which is what the light record
    // is filled from.
    spot->Update(0.0f);
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    effects->AddEffect(spot);
    lights->SetLights(effects, nullptr, nullptr);
    const gfx::Light& l = fake->lights[spot->GetIndex()];
    EXPECT_EQ(l.type, gfx::LIGHT_SPOT);
    // The spot angle is measured from the axis to the edge, while theta is the full cone: 45
    // degrees becomes 90 degrees, or pi / 2. Inner and outer cones are equal, so no soft edge lies
    // between them.
    EXPECT_FLOAT_EQ(l.theta, 3.14159265f / 2.0f);
    EXPECT_EQ(l.phi, l.theta);
    EXPECT_EQ(l.falloff, 2.0f);
    EXPECT_EQ(l.attenuation0, 1.0f);
    EXPECT_EQ(l.attenuation2, 0.25f);
    // The light has no distance limit of its own and gets a huge range; the attenuation alone
    // makes it fade.
    EXPECT_GT(l.range, 1e19f);
    EXPECT_EQ(l.position.z, 3.0f);
    // The dimmer of 0.5 is multiplied into the colour: red 1.0 becomes 0.5 and green 0.5 becomes
    // 0.25.
    EXPECT_EQ(l.diffuse.r, 0.5f);
    EXPECT_EQ(l.diffuse.g, 0.25f);
    EXPECT_EQ(l.diffuse.a, 0.0f);
    EXPECT_EQ(l.direction.x, spot->GetWorldDirection().x);

    // A moved light has a new revision and is set again at the next update.
    spot->SetTranslate(NiPoint3(5.0f, 2.0f, 3.0f));
    spot->Update(0.0f);
    lights->StartFrame();
    device->log.clear();
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_EQ(Count("SetLight "), 1u);
    EXPECT_EQ(fake->lights[spot->GetIndex()].position.x, 5.0f);

    // So is a light whose values change where it stands.
    struct Change {
        const char* name;
        void (*set)(NiSpotLight*);
        float (*get)(const gfx::Light&);
        float expected;
    };
    // The rows work on the same light and their changes add up, so the order matters: the dimmer
    // goes to 1 first, and the later colour rows can expect their values undimmed.
    const Change changes[] = {
        {"dimmer", [](NiSpotLight* s) { s->SetDimmer(1.0f); },
         [](const gfx::Light& l) { return l.diffuse.r; }, 1.0f},
        {"diffuse", [](NiSpotLight* s) { s->SetDiffuseColor(NiColor(0.0f, 1.0f, 0.0f)); },
         [](const gfx::Light& l) { return l.diffuse.g; }, 1.0f},
        {"specular", [](NiSpotLight* s) { s->SetSpecularColor(NiColor(0.5f, 0.0f, 0.0f)); },
         [](const gfx::Light& l) { return l.specular.r; }, 0.5f},
        {"ambient", [](NiSpotLight* s) { s->SetAmbientColor(NiColor(0.0f, 0.0f, 0.25f)); },
         [](const gfx::Light& l) { return l.ambient.b; }, 0.25f},
        {"constant", [](NiSpotLight* s) { s->SetConstantAttenuation(2.0f); },
         [](const gfx::Light& l) { return l.attenuation0; }, 2.0f},
        {"linear", [](NiSpotLight* s) { s->SetLinearAttenuation(0.5f); },
         [](const gfx::Light& l) { return l.attenuation1; }, 0.5f},
        {"quadratic", [](NiSpotLight* s) { s->SetQuadraticAttenuation(0.125f); },
         [](const gfx::Light& l) { return l.attenuation2; }, 0.125f},
        {"exponent", [](NiSpotLight* s) { s->SetSpotExponent(4.0f); },
         [](const gfx::Light& l) { return l.falloff; }, 4.0f},
        {"angle", [](NiSpotLight* s) { s->SetSpotAngle(90.0f); }, [](const gfx::Light& l) { return l.theta; },
         3.14159265f},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.set(spot);
        // A new frame makes SetLights look at the unchanged effect list again and find the light's
        // new revision.
        lights->StartFrame();
        lights->SetLights(effects, nullptr, nullptr);
        EXPECT_FLOAT_EQ(c.get(fake->lights[spot->GetIndex()]), c.expected);
    }
}

TEST_F(NiDX7LightStateTest, TexturingAndVertexColoursChooseLightingAndSources)
{
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    NiPointer<NiDirectionalLight> light = Directional();
    effects->AddEffect(light);

    // A replaced base texture turns lighting off whatever the vertex colours say.
    NiPointer<NiTexturingProperty> replace = new NiTexturingProperty;
    replace->SetApplyMode(0);
    replace->SetBaseTexture(NiSourceTexture::Create("base.bmp"));
    NiPointer<NiVertexColorProperty> ambDiff = new NiVertexColorProperty;
    ambDiff->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    lights->SetLights(effects, nullptr, ambDiff);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 1u);
    EXPECT_EQ(DeviceState(gfx::RS_AMBIENTMATERIALSOURCE), gfx::MCS_COLOR1);
    EXPECT_EQ(DeviceState(gfx::RS_DIFFUSEMATERIALSOURCE), gfx::MCS_COLOR1);
    EXPECT_EQ(DeviceState(gfx::RS_EMISSIVEMATERIALSOURCE), gfx::MCS_MATERIAL);
    // Only the texturing argument differs from the call above. The same effects must not lead to a
    // skip when another property changes the outcome.
    lights->SetLights(effects, replace, ambDiff);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 0u);
    EXPECT_EQ(lights->GetApplyMode(), 0u);

    // Emissive from vertex colours with full lighting.
    NiPointer<NiVertexColorProperty> emissive = new NiVertexColorProperty;
    emissive->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    lights->SetLights(effects, nullptr, emissive);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 1u);
    EXPECT_EQ(DeviceState(gfx::RS_EMISSIVEMATERIALSOURCE), gfx::MCS_COLOR1);
    EXPECT_EQ(DeviceState(gfx::RS_DIFFUSEMATERIALSOURCE), gfx::MCS_MATERIAL);

    // Emissive-only lighting: vertex colours as emissive need no lighting...
    emissive->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    // The same property object as in the last call, edited in place and without a new frame: the
    // light state has to notice the changed lighting mode.
    lights->SetLights(effects, nullptr, emissive);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 0u);

    // ...and the material's emissive colour alone is lit without lights.
    NiPointer<NiVertexColorProperty> materialOnly = new NiVertexColorProperty;
    materialOnly->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    lights->SetLights(effects, nullptr, materialOnly);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 1u);
    EXPECT_EQ(DeviceState(gfx::RS_EMISSIVEMATERIALSOURCE), gfx::MCS_MATERIAL);
    // Lighting is on for the emissive colour only, so the light enabled by the earlier calls has
    // to be switched off on the device, or it would still add to the result.
    EXPECT_FALSE(lights->GetLightsWanted());
    EXPECT_TRUE(lights->GetEnabledLights().empty());
    EXPECT_FALSE(fake->lightsEnabled[light->GetIndex()]);
}

} // namespace

namespace {

// Here the light state gets the manager as a third argument and writes through its cache. With
// separate paths the cache would hold old lighting values and could skip a write that the device
// needs.
TEST_F(NiDX7RenderStateTest, LightStateSharesTheRenderStateCache)
{
    MakeRenderState();
    lights = std::make_unique<NiDX7LightState>(device, caps, rs);
    NiPointer<NiDynamicEffectState> effects = new NiDynamicEffectState;
    NiPointer<NiDirectionalLight> light = new NiDirectionalLight;
    effects->AddEffect(light);
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_EQ(rs->GetRenderState(gfx::RS_LIGHTING), 1u);
    EXPECT_EQ(rs->GetRenderState(gfx::RS_AMBIENT), 0xFF000000u);

    // Drawing code that switched lighting off through the cache is seen.
    rs->SetRenderState(gfx::RS_LIGHTING, 0);
    // GetLighting has to follow the shared cache; a private copy would still say that lighting is
    // on.
    EXPECT_FALSE(lights->GetLighting());
    // The effects are unchanged, which normally means no work, but lighting was switched off in
    // between and has to be turned on again.
    lights->SetLights(effects, nullptr, nullptr);
    EXPECT_EQ(DeviceState(gfx::RS_LIGHTING), 1u);
}

} // namespace
