// OpenGL back end: the fixed-function 3D device; its frame, targets and
// capabilities. Row-vector, left-handed
// transforms with depth 0..1 are handed to GL unchanged (GL reads them
// transposed, which is what its column vectors need); clip control gives
// depth 0..1 and top-left rows; a half-pixel shift puts pixel centres where
// the device's callers expect them (on integer coordinates).
#include "platform/gfx/gl/GfxGLDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gfx::gl {

namespace {

const std::uint32_t kFormats[] = {0};

// Value initialisation zeroes all sixteen elements, so only the diagonal is left to fill.
Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

} // namespace

// Fills the shadow copies of the device state without calling GL for them. The dirty mask starts
// with all bits set, so the first draw treats these defaults as changed. Render states not named
// here keep the zero from their member initialiser.
DeviceGL::DeviceGL(bool hardware, TargetSurface* target) : m_bHardware(hardware), m_pkTarget(target)
{
    // The device holds one reference on its current target, given back by SetRenderTarget or the
    // destructor.
    m_pkTarget->AddRef();
    for (Matrix& t : m_akTransforms)
        t = Identity();
    m_kViewport = {0, 0, target->Desc().width, target->Desc().height, 0.0f, 1.0f};
    // Device defaults.
    m_auiRS[RS_ZENABLE] = ZB_TRUE;
    m_auiRS[RS_FILLMODE] = FILL_SOLID;
    m_auiRS[RS_SHADEMODE] = SHADE_GOURAUD;
    m_auiRS[RS_ZWRITEENABLE] = 1;
    m_auiRS[RS_SRCBLEND] = BLEND_ONE;
    m_auiRS[RS_DESTBLEND] = BLEND_ZERO;
    m_auiRS[RS_CULLMODE] = CULL_CCW;
    m_auiRS[RS_ZFUNC] = CMP_LESSEQUAL;
    m_auiRS[RS_ALPHAFUNC] = CMP_ALWAYS;
    m_auiRS[RS_DITHERENABLE] = 0;
    // Render states are 32-bit words, so float values are stored as their bits: 0x3F800000 is
    // 1.0f.
    m_auiRS[RS_FOGEND] = 0x3F800000;
    m_auiRS[RS_FOGDENSITY] = 0x3F800000;
    m_auiRS[RS_STENCILFAIL] = m_auiRS[RS_STENCILZFAIL] = m_auiRS[RS_STENCILPASS] = STENCILOP_KEEP;
    m_auiRS[RS_STENCILFUNC] = CMP_ALWAYS;
    m_auiRS[RS_STENCILMASK] = m_auiRS[RS_STENCILWRITEMASK] = 0xFFFFFFFF;
    m_auiRS[RS_TEXTUREFACTOR] = 0xFFFFFFFF;
    m_auiRS[RS_CLIPPING] = 1;
    m_auiRS[RS_LIGHTING] = 1;
    m_auiRS[RS_COLORVERTEX] = 1;
    m_auiRS[RS_DIFFUSEMATERIALSOURCE] = MCS_COLOR1;
    m_auiRS[RS_SPECULARMATERIALSOURCE] = MCS_COLOR2;
    m_auiRS[RS_AMBIENTMATERIALSOURCE] = MCS_MATERIAL;
    m_auiRS[RS_EMISSIVEMATERIALSOURCE] = MCS_MATERIAL;
    for (std::uint32_t s = 0; s < 8; ++s) {
        std::uint32_t* t = m_aauiTSS[s];
        // Only stage 0 starts active, multiplying its texture with the incoming colour; the other
        // stages are disabled until a caller sets them.
        t[TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
        t[TSS_COLORARG1] = TA_TEXTURE;
        t[TSS_COLORARG2] = TA_CURRENT;
        t[TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        t[TSS_ALPHAARG1] = TA_TEXTURE;
        t[TSS_ALPHAARG2] = TA_CURRENT;
        // Each stage starts out reading the texture coordinate set of its own number.
        t[TSS_TEXCOORDINDEX] = s;
        t[TSS_ADDRESS] = t[TSS_ADDRESSU] = t[TSS_ADDRESSV] = TADDRESS_WRAP;
        t[TSS_MAGFILTER] = TFG_POINT;
        t[TSS_MINFILTER] = TFN_POINT;
        t[TSS_MIPFILTER] = TFP_NONE;
    }
    std::memset(&m_kMaterial, 0, sizeof(m_kMaterial));
    m_iUnits = Context::Get()->m_iMaxUnits;
}

DeviceGL::~DeviceGL()
{
    // The context knows its state owner by bare address. Left in place, that address could later
    // belong to a new device, which would then pass for the owner of GL state it never set.
    if (Context* ctx = Context::Get(); ctx && ctx->m_pkStateOwner == this)
        ctx->m_pkStateOwner = nullptr;
    for (Surface*& t : m_apkTextures)
        if (t)
            t->Release();
    m_pkTarget->Release();
}

Result DeviceGL::GetCaps(DeviceDesc& desc)
{
    desc = DescribeDevice(m_bHardware);
    return OK;
}

Result DeviceGL::EnumTextureFormats(TextureFormatCallback callback, void* context)
{
    return EnumTextureFormatsGL(callback, context);
}

Result DeviceGL::BeginScene()
{
    // Scenes do not nest: a second begin fails and leaves the open scene as it was.
    if (m_bInScene)
        return ERR_GENERIC;
    m_bInScene = true;
    return OK;
}

Result DeviceGL::EndScene()
{
    if (!m_bInScene)
        return ERR_GENERIC;
    m_bInScene = false;
    Context* ctx = Context::Get();
    ctx->UnbindBuffers();
    // The flush that ends the scene also passes the stream ring's fence.
    ctx->m_kStream.Fence();
    // glFlush submits the queued commands without waiting for the GPU to finish them.
    glFlush();
    return OK;
}

// Clears the given rectangles, or the whole viewport when count is 0. Rectangles are cut to the
// viewport first, so nothing outside it is touched.
Result DeviceGL::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                       float z, std::uint32_t stencil)
{
    BeginGL();
    GLbitfield mask = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        Color4(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // glClear obeys the depth write mask, so writes are switched on first. That bypasses the
    // device's own render states, hence the dirty bit that has the depth group applied again.
    if (flags & CLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        m_uiDirty |= DIRTY_DEPTH;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // A stencil clear on a target without a stencil buffer is dropped silently; the other buffers
    // are still cleared.
    if ((flags & CLEAR_STENCIL) && m_pkTarget->HasStencil()) {
        glClearStencil(GLint(stencil));
        glStencilMask(0xFFFFFFFF);
        m_uiDirty |= DIRTY_STENCIL;
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    Rect vp{std::int32_t(m_kViewport.x), std::int32_t(m_kViewport.y),
            std::int32_t(m_kViewport.x + m_kViewport.width),
            std::int32_t(m_kViewport.y + m_kViewport.height)};
    const SurfaceDesc& d = m_pkTarget->Desc();
    bool whole = false;
    // glClear ignores the GL viewport but respects the scissor box, so the box is what confines
    // each clear.
    glEnable(GL_SCISSOR_TEST);
    for (std::uint32_t i = 0; i < (count ? count : 1); ++i) {
        Rect r = count ? rects[i] : vp;
        r.left = std::max(r.left, vp.left);
        r.top = std::max(r.top, vp.top);
        r.right = std::min(r.right, vp.right);
        r.bottom = std::min(r.bottom, vp.bottom);
        // An empty intersection must not reach glScissor: a negative size is a GL error that keeps
        // the previous box, and glClear would then clear that one again. With a 640x480 viewport,
        // (600, 400, 700, 500) becomes a 40x80 box, while a rectangle starting at x 700 is
        // skipped.
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
        // One rectangle alone has to cover the target. Two 320x480 halves of a 640x480 target
        // leave this false, and so does any viewport smaller than the target.
        whole = whole || (r.left <= 0 && r.top <= 0 && r.right >= std::int32_t(d.width) &&
                          r.bottom >= std::int32_t(d.height));
    }
    // Left enabled, the last box would go on clipping later drawing.
    glDisable(GL_SCISSOR_TEST);
    if (flags & CLEAR_TARGET) {
        if (whole)
            m_pkTarget->NoteWholeClear(color);
        else
            m_pkTarget->MarkChanged();
    }
    return OK;
}

Result DeviceGL::SetRenderTarget(Surface* target, std::uint32_t)
{
    // Null or a surface of another class gives null here, and the call fails with the old target
    // still in place.
    auto* t = dynamic_cast<TargetSurface*>(target);
    if (!t)
        return ERR_INVALIDPARAMS;
    // The new reference is taken before the old one is released, so setting the current target
    // again cannot destroy it in between.
    t->AddRef();
    m_pkTarget->Release();
    m_pkTarget = t;
    const SurfaceDesc& d = t->Desc();
    // A new target resets the viewport to its full size and depth range 0..1; callers wanting
    // another one set it afterwards.
    m_kViewport = {0, 0, d.width, d.height, 0.0f, 1.0f};
    // Everything goes to GL again for the new target.
    ForgetGL();
    return OK;
}

Result DeviceGL::GetRenderTarget(Surface** out)
{
    // The caller receives a reference of its own and has to release it.
    m_pkTarget->AddRef();
    *out = m_pkTarget;
    return OK;
}

DeviceDesc DescribeDevice(bool hardware)
{
    Context* ctx = Context::Get();
    // Without a context the description falls back to 4 texture units and 2048 texels, so it can
    // be asked for before GL is up.
    const std::uint16_t units = ctx ? std::uint16_t(ctx->m_iMaxUnits) : 4;
    const std::uint32_t size = ctx ? std::uint32_t(ctx->m_iMaxTextureSize) : 2048;
    // The hardware device transforms and lights in GL, as the hardware one does.
    DeviceDesc d = StandardDeviceDesc(hardware, hardware, units, size);
    d.deviceType = hardware ? DEVICE_TNLHAL : DEVICE_RGB;
    return d;
}

Result EnumTextureFormatsGL(TextureFormatCallback callback, void* context)
{
    (void)kFormats;
    // The last four values are the red, green, blue and alpha masks, with the bit count before
    // them: 0xF800, 0x7E0 and 0x1F take 5, 6 and 5 of 16 bits.
    const PixelFormat formats[] = {
        {32, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
        {32, PF_RGB | PF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0},
        {32, PF_RGB, 0, 16, 0x7C00, 0x3E0, 0x1F, 0},
        {32, PF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
        {32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
        {32, PF_RGB | PF_ALPHAPIXELS, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
        {32, PF_RGB | PF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {32, PF_FOURCC, FOURCC_DXT1, 0, 0, 0, 0, 0},
        {32, PF_FOURCC, FOURCC_DXT3, 0, 0, 0, 0, 0},
        {32, PF_FOURCC, FOURCC_DXT5, 0, 0, 0, 0, 0},
    };
    // The callback ends the enumeration by returning false, which still counts as success.
    for (const PixelFormat& f : formats)
        if (!callback(f, context))
            break;
    return OK;
}

// Every failure leaves the output null. Both hardware types create the same kind of device; only
// DEVICE_RGB clears its hardware flag.
Result CreateDevice(const Guid& type, Surface* target, Device** out)
{
    *out = nullptr;
    auto* t = dynamic_cast<TargetSurface*>(target);
    if (!t || !(type == DEVICE_TNLHAL || type == DEVICE_HAL || type == DEVICE_RGB))
        return ERR_INVALIDPARAMS;
    Context* ctx = Context::Get();
    // The device relies on clip control for depth 0..1 and top-left rows, so creation is refused
    // without it and the reason names the renderer.
    if (!ctx->m_bClipControl) {
        char text[400];
        std::snprintf(
            text, sizeof(text),
            "the OpenGL driver (%s) lacks clip control: OpenGL 4.5 or GL_ARB_clip_control is needed",
            ctx->m_acRenderer);
        SetFailureText(text);
        return ERR_UNSUPPORTED;
    }
    *out = new DeviceGL(!(type == DEVICE_RGB), t);
    return OK;
}

} // namespace gfx::gl
