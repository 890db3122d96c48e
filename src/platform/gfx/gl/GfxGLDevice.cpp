// OpenGL back end: the fixed-function 3D device. Row-vector, left-handed
// transforms with depth 0..1 are handed to GL unchanged (GL reads them
// transposed, which is what its column vectors need); clip control gives
// depth 0..1 and top-left rows; a half-pixel shift puts pixel centres where
// the device's callers expect them (on integer coordinates).
#include "platform/gfx/gl/GfxGLInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace gfx::gl {

namespace {

const std::uint32_t kFormats[] = {0};

GLenum CompareFunc(std::uint32_t v)
{
    switch (v) {
    case CMP_NEVER:
        return GL_NEVER;
    case CMP_LESS:
        return GL_LESS;
    case CMP_EQUAL:
        return GL_EQUAL;
    case CMP_LESSEQUAL:
        return GL_LEQUAL;
    case CMP_GREATER:
        return GL_GREATER;
    case CMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case CMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

GLenum BlendFactor(std::uint32_t v)
{
    switch (v) {
    case BLEND_ZERO:
        return GL_ZERO;
    case BLEND_ONE:
        return GL_ONE;
    case BLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

GLenum StencilOp(std::uint32_t v)
{
    switch (v) {
    case STENCILOP_ZERO:
        return GL_ZERO;
    case STENCILOP_REPLACE:
        return GL_REPLACE;
    case STENCILOP_INCRSAT:
        return GL_INCR;
    case STENCILOP_DECRSAT:
        return GL_DECR;
    case STENCILOP_INVERT:
        return GL_INVERT;
    default:
        return GL_KEEP;
    }
}

GLenum Wrap(std::uint32_t v)
{
    switch (v) {
    case TADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_REPEAT;
    }
}

float AsFloat(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void Color4(std::uint32_t argb, float out[4])
{
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Groups of device state that reach GL together; a group is applied again
// only after one of its values changed.
enum : std::uint32_t {
    DIRTY_DEPTH = 1u << 0,
    DIRTY_BLEND = 1u << 1,
    DIRTY_ALPHATEST = 1u << 2,
    DIRTY_RASTER = 1u << 3, // fill, shading, dithering
    DIRTY_STENCIL = 1u << 4,
    DIRTY_FOG = 1u << 5,
    DIRTY_LIGHTMODEL = 1u << 6,
    DIRTY_CULL = 1u << 7,
    DIRTY_RENDERSTATES = (1u << 8) - 1,
    DIRTY_MATERIAL = 1u << 8,
    DIRTY_LIGHTS = 1u << 9,      // the lights and the view they are placed under
    DIRTY_PROJECTION = 1u << 10, // viewport, depth range, projection
    DIRTY_MODELVIEW = 1u << 11,
    DIRTY_STAGE0 = 1u << 16, // one bit per texture stage
    DIRTY_STAGES = 0xFFu << 16,
    DIRTY_ALL = ~0u,
};

// The groups a render state belongs to. States read at each draw (lighting,
// colour sources, specular) and those this device ignores belong to none.
std::uint32_t DirtyBitsOf(std::uint32_t state)
{
    switch (state) {
    case RS_ZENABLE:
    case RS_ZFUNC:
    case RS_ZWRITEENABLE:
        return DIRTY_DEPTH;
    case RS_ALPHABLENDENABLE:
    case RS_SRCBLEND:
    case RS_DESTBLEND:
        return DIRTY_BLEND;
    case RS_ALPHATESTENABLE:
    case RS_ALPHAFUNC:
    case RS_ALPHAREF:
        return DIRTY_ALPHATEST;
    case RS_FILLMODE:
    case RS_SHADEMODE:
    case RS_DITHERENABLE:
        return DIRTY_RASTER;
    case RS_STENCILENABLE:
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILMASK:
    case RS_STENCILWRITEMASK:
        return DIRTY_STENCIL;
    case RS_FOGENABLE:
    case RS_FOGCOLOR:
    case RS_FOGTABLEMODE:
    case RS_FOGVERTEXMODE:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY:
        return DIRTY_FOG;
    case RS_NORMALIZENORMALS:
    case RS_SPECULARENABLE:
    case RS_LOCALVIEWER:
    case RS_AMBIENT:
        return DIRTY_LIGHTMODEL;
    case RS_CULLMODE:
        return DIRTY_CULL;
    case RS_TEXTUREFACTOR:
        return DIRTY_STAGES;
    default:
        return 0;
    }
}

// A GL switch as last set by a device: unknown until first set.
enum class Switch : std::uint8_t {
    UNKNOWN,
    OFF,
    ON
};

// Turns a GL capability on or off unless GL holds that already.
void Enable(Switch& shadow, GLenum cap, bool on)
{
    const Switch want = on ? Switch::ON : Switch::OFF;
    if (shadow == want)
        return;
    on ? glEnable(cap) : glDisable(cap);
    shadow = want;
}

// The same for a client array.
void EnableArray(Switch& shadow, GLenum array, bool on)
{
    const Switch want = on ? Switch::ON : Switch::OFF;
    if (shadow == want)
        return;
    on ? glEnableClientState(array) : glDisableClientState(array);
    shadow = want;
}

Matrix Identity()
{
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

class DeviceGL : public Device {
public:
    DeviceGL(bool hardware, TargetSurface* target) : m_bHardware(hardware), m_pkTarget(target)
    {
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
            t[TSS_COLOROP] = s == 0 ? TOP_MODULATE : TOP_DISABLE;
            t[TSS_COLORARG1] = TA_TEXTURE;
            t[TSS_COLORARG2] = TA_CURRENT;
            t[TSS_ALPHAOP] = s == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
            t[TSS_ALPHAARG1] = TA_TEXTURE;
            t[TSS_ALPHAARG2] = TA_CURRENT;
            t[TSS_TEXCOORDINDEX] = s;
            t[TSS_ADDRESS] = t[TSS_ADDRESSU] = t[TSS_ADDRESSV] = TADDRESS_WRAP;
            t[TSS_MAGFILTER] = TFG_POINT;
            t[TSS_MINFILTER] = TFN_POINT;
            t[TSS_MIPFILTER] = TFP_NONE;
        }
        std::memset(&m_kMaterial, 0, sizeof(m_kMaterial));
        m_iUnits = Context::Get()->m_iMaxUnits;
    }
    ~DeviceGL() override
    {
        if (Context* ctx = Context::Get(); ctx && ctx->m_pkStateOwner == this)
            ctx->m_pkStateOwner = nullptr;
        for (Surface*& t : m_apkTextures)
            if (t)
                t->Release();
        m_pkTarget->Release();
    }

    Result GetCaps(DeviceDesc& desc) override
    {
        desc = DescribeDevice(m_bHardware);
        return OK;
    }
    Result EnumTextureFormats(TextureFormatCallback callback, void* context) override
    {
        return EnumTextureFormatsGL(callback, context);
    }
    Result BeginScene() override
    {
        if (m_bInScene)
            return ERR_GENERIC;
        m_bInScene = true;
        return OK;
    }
    Result EndScene() override
    {
        if (!m_bInScene)
            return ERR_GENERIC;
        m_bInScene = false;
        glFlush();
        return OK;
    }
    Result Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color, float z,
                 std::uint32_t stencil) override
    {
        BeginGL();
        GLbitfield mask = 0;
        if (flags & CLEAR_TARGET) {
            float c[4];
            Color4(color, c);
            glClearColor(c[0], c[1], c[2], c[3]);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & CLEAR_ZBUFFER) {
            glClearDepth(z);
            glDepthMask(GL_TRUE);
            m_uiDirty |= DIRTY_DEPTH;
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if ((flags & CLEAR_STENCIL) && m_pkTarget->HasStencil()) {
            glClearStencil(GLint(stencil));
            glStencilMask(0xFFFFFFFF);
            m_uiDirty |= DIRTY_STENCIL;
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        Rect vp{std::int32_t(m_kViewport.x), std::int32_t(m_kViewport.y),
                std::int32_t(m_kViewport.x + m_kViewport.width),
                std::int32_t(m_kViewport.y + m_kViewport.height)};
        glEnable(GL_SCISSOR_TEST);
        for (std::uint32_t i = 0; i < (count ? count : 1); ++i) {
            Rect r = count ? rects[i] : vp;
            r.left = std::max(r.left, vp.left);
            r.top = std::max(r.top, vp.top);
            r.right = std::min(r.right, vp.right);
            r.bottom = std::min(r.bottom, vp.bottom);
            if (r.right <= r.left || r.bottom <= r.top)
                continue;
            glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
            glClear(mask);
        }
        glDisable(GL_SCISSOR_TEST);
        return OK;
    }
    Result SetRenderState(std::uint32_t state, std::uint32_t value) override
    {
        if (state >= RS_COUNT)
            return ERR_INVALIDPARAMS;
        if (m_auiRS[state] != value) {
            m_auiRS[state] = value;
            m_uiDirty |= DirtyBitsOf(state);
        }
        return OK;
    }
    Result GetRenderState(std::uint32_t state, std::uint32_t& value) override
    {
        if (state >= RS_COUNT)
            return ERR_INVALIDPARAMS;
        value = m_auiRS[state];
        return OK;
    }
    Result SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value) override
    {
        if (stage >= 8 || type >= TSS_COUNT)
            return ERR_INVALIDPARAMS;
        m_aauiTSS[stage][type] = value;
        if (type == TSS_ADDRESS)
            m_aauiTSS[stage][TSS_ADDRESSU] = m_aauiTSS[stage][TSS_ADDRESSV] = value;
        m_uiDirty |= DIRTY_STAGE0 << stage;
        return OK;
    }
    Result GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t& value) override
    {
        if (stage >= 8 || type >= TSS_COUNT)
            return ERR_INVALIDPARAMS;
        value = m_aauiTSS[stage][type];
        return OK;
    }
    Result SetTexture(std::uint32_t stage, Surface* texture) override
    {
        if (stage >= 8)
            return ERR_INVALIDPARAMS;
        if (texture == m_apkTextures[stage])
            return OK;
        if (texture)
            texture->AddRef();
        if (m_apkTextures[stage])
            m_apkTextures[stage]->Release();
        m_apkTextures[stage] = texture;
        m_uiDirty |= DIRTY_STAGE0 << stage;
        return OK;
    }
    Result SetTransform(std::uint32_t type, const Matrix& matrix) override
    {
        if (type >= 24)
            return ERR_INVALIDPARAMS;
        m_akTransforms[type] = matrix;
        if (type == TS_WORLD)
            m_uiDirty |= DIRTY_MODELVIEW;
        else if (type == TS_VIEW)
            m_uiDirty |= DIRTY_MODELVIEW | DIRTY_LIGHTS;
        else if (type == TS_PROJECTION)
            m_uiDirty |= DIRTY_PROJECTION;
        else if (type >= TS_TEXTURE0)
            m_uiDirty |= DIRTY_STAGE0 << (type - TS_TEXTURE0);
        return OK;
    }
    Result GetTransform(std::uint32_t type, Matrix& matrix) override
    {
        if (type >= 24)
            return ERR_INVALIDPARAMS;
        matrix = m_akTransforms[type];
        return OK;
    }
    Result SetViewport(const Viewport& v) override
    {
        const SurfaceDesc& d = m_pkTarget->Desc();
        if (v.x + v.width > d.width || v.y + v.height > d.height)
            return ERR_INVALIDPARAMS;
        m_kViewport = v;
        m_uiDirty |= DIRTY_PROJECTION;
        return OK;
    }
    Result GetViewport(Viewport& v) override
    {
        v = m_kViewport;
        return OK;
    }
    Result SetMaterial(const Material& m) override
    {
        m_kMaterial = m;
        m_uiDirty |= DIRTY_MATERIAL;
        return OK;
    }
    Result SetLight(std::uint32_t index, const Light& light) override
    {
        m_kLights[index].light = light;
        m_kLights[index].set = true;
        m_uiDirty |= DIRTY_LIGHTS;
        return OK;
    }
    Result LightEnable(std::uint32_t index, bool enable) override
    {
        if (!enable && m_kLights.find(index) == m_kLights.end())
            return OK;
        if (enable && !m_kLights[index].set) {
            // An enabled light that was never set is a default white directional light.
            Light l{};
            l.type = LIGHT_DIRECTIONAL;
            l.diffuse = {1, 1, 1, 0};
            l.direction = {0, 0, 1};
            m_kLights[index].light = l;
            m_kLights[index].set = true;
        }
        m_kLights[index].enabled = enable;
        m_uiDirty |= DIRTY_LIGHTS;
        return OK;
    }
    Result SetRenderTarget(Surface* target, std::uint32_t) override
    {
        auto* t = dynamic_cast<TargetSurface*>(target);
        if (!t)
            return ERR_INVALIDPARAMS;
        t->AddRef();
        m_pkTarget->Release();
        m_pkTarget = t;
        const SurfaceDesc& d = t->Desc();
        m_kViewport = {0, 0, d.width, d.height, 0.0f, 1.0f};
        // Everything goes to GL again for the new target.
        ForgetGL();
        return OK;
    }
    Result GetRenderTarget(Surface** out) override
    {
        m_pkTarget->AddRef();
        *out = m_pkTarget;
        return OK;
    }
    Result DrawPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices, std::uint32_t count,
                         std::uint32_t) override
    {
        return Draw(type, fvf, static_cast<const std::uint8_t*>(vertices), 0, count, nullptr, 0);
    }
    Result DrawIndexedPrimitive(std::uint32_t type, std::uint32_t fvf, const void* vertices,
                                std::uint32_t vertexCount, const std::uint16_t* indices,
                                std::uint32_t indexCount, std::uint32_t) override
    {
        return Draw(type, fvf, static_cast<const std::uint8_t*>(vertices), 0, vertexCount, indices,
                    indexCount);
    }
    Result DrawPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start, std::uint32_t count,
                           std::uint32_t) override
    {
        return DrawBuffer(type, buffer, start, count, nullptr, 0);
    }
    Result DrawIndexedPrimitiveVB(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start,
                                  std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                                  std::uint32_t) override
    {
        return DrawBuffer(type, buffer, start, count, indices, indexCount);
    }
    Result ValidateDevice(std::uint32_t& passes) override
    {
        passes = 0;
        std::uint32_t stages = 0;
        while (stages < 8 && m_aauiTSS[stages][TSS_COLOROP] != TOP_DISABLE)
            ++stages;
        if (stages > std::uint32_t(m_iUnits))
            return ERR_TOOMANYOPERATIONS;
        for (std::uint32_t s = 0; s < stages; ++s) {
            std::uint32_t op = m_aauiTSS[s][TSS_COLOROP];
            if (op == TOP_BUMPENVMAP || op == TOP_BUMPENVMAPLUMINANCE || op > TOP_DOTPRODUCT3)
                return ERR_UNSUPPORTEDCOLOROPERATION;
            // Without the three-argument combiner this op has no exact form:
            // the caller draws it in passes instead.
            if (op == TOP_MODULATEALPHA_ADDCOLOR && !Context::Get()->m_bCombine3)
                return ERR_UNSUPPORTEDCOLOROPERATION;
        }
        passes = 1;
        return OK;
    }

private:
    struct LightSlot {
        Light light{};
        bool set = false;
        bool enabled = false;
    };

    Result DrawBuffer(std::uint32_t type, VertexBuffer* buffer, std::uint32_t start, std::uint32_t count,
                      const std::uint16_t* indices, std::uint32_t indexCount)
    {
        auto* vb = dynamic_cast<VertexBufferGL*>(buffer);
        if (!vb || vb->IsLocked())
            return ERR_INVALIDPARAMS;
        VertexBufferDesc d;
        vb->GetVertexBufferDesc(d);
        if (std::uint64_t(start) + count > d.numVertices)
            return ERR_INVALIDPARAMS;
        // Screen vertices are rewritten on the CPU; the buffer keeps a copy.
        const GLuint source = (d.fvf & FVF_POSITION_MASK) == FVF_XYZRHW ? 0 : vb->DrawSource();
        return Draw(type, d.fvf, source ? nullptr : vb->Data(), start, count, indices, indexCount, source);
    }

    void LoadMatrix(const Matrix& m) { glLoadMatrixf(&m.m[0][0]); }
    void MultMatrix(const Matrix& m) { glMultMatrixf(&m.m[0][0]); }

    // What this device last handed GL, beyond its dirty groups. Reset to
    // unknown whenever GL may hold something else.
    struct Shadow {
        bool fixed = false; // the states every draw expects are set
        GLuint framebuffer = 0;
        int mode = -1;                          // transforms set up for 0: transformed, 1: screen vertices
        Switch stencilTarget = Switch::UNKNOWN; // whether the target had a stencil buffer
        Switch lighting = Switch::UNKNOWN;
        GLenum colorMaterial = ~0u; // the material colour tracking vertex colours, 0: none
        Switch colorSum = Switch::UNKNOWN;
        Switch normalArray = Switch::UNKNOWN, colorArray = Switch::UNKNOWN, secondaryArray = Switch::UNKNOWN;
        Switch unit[8] = {};     // a texture unit in use
        Switch texArray[8] = {}; // a unit's coordinate array
        // The transforms GL holds for transformed vertices (when mode is 0).
        Viewport viewport{};
        Matrix projection{}, view{}, world{};
    };

    // Everything goes to GL again at the next draw.
    void ForgetGL()
    {
        m_uiDirty = DIRTY_ALL;
        m_kGL = Shadow{};
    }

    // Takes the shared context for this device's GL calls: after another
    // user, nothing of what GL holds is trusted. Binds the target.
    void BeginGL()
    {
        Context* ctx = Context::Get();
        if (ctx->m_pkStateOwner != this) {
            ctx->m_pkStateOwner = this;
            ForgetGL();
        }
        if (!m_kGL.fixed) {
            // States no draw changes; other users may have left them otherwise.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDisable(GL_SCISSOR_TEST);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glEnableClientState(GL_VERTEX_ARRAY);
            glActiveTexture(GL_TEXTURE0);
            glClientActiveTexture(GL_TEXTURE0);
            glMatrixMode(GL_MODELVIEW);
            m_kGL.fixed = true;
        }
        if (m_kGL.framebuffer != m_pkTarget->Framebuffer()) {
            glBindFramebuffer(GL_FRAMEBUFFER, m_pkTarget->Framebuffer());
            m_kGL.framebuffer = m_pkTarget->Framebuffer();
        }
    }

    void ApplyRenderStates()
    {
        const std::uint32_t* rs = m_auiRS;
        // The stencil states do nothing on a target without a stencil buffer.
        const bool stencilTarget = m_pkTarget->HasStencil();
        if (m_kGL.stencilTarget != (stencilTarget ? Switch::ON : Switch::OFF)) {
            m_kGL.stencilTarget = stencilTarget ? Switch::ON : Switch::OFF;
            m_uiDirty |= DIRTY_STENCIL;
        }
        const std::uint32_t dirty = m_uiDirty & DIRTY_RENDERSTATES;
        if (!dirty)
            return;
        m_uiDirty &= ~DIRTY_RENDERSTATES;
        if (dirty & DIRTY_DEPTH) {
            bool depth = rs[RS_ZENABLE] != ZB_FALSE;
            // Depth test off also turns depth writes off on this device.
            depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glDepthFunc(CompareFunc(rs[RS_ZFUNC]));
            glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        }
        if (dirty & DIRTY_BLEND) {
            if (rs[RS_ALPHABLENDENABLE]) {
                glEnable(GL_BLEND);
                if (rs[RS_SRCBLEND] == BLEND_SRCALPHASAT)
                    glBlendFunc(GL_SRC_ALPHA_SATURATE, BlendFactor(rs[RS_DESTBLEND]));
                else
                    glBlendFunc(BlendFactor(rs[RS_SRCBLEND]), BlendFactor(rs[RS_DESTBLEND]));
            } else {
                glDisable(GL_BLEND);
            }
        }
        if (dirty & DIRTY_ALPHATEST) {
            if (rs[RS_ALPHATESTENABLE]) {
                glEnable(GL_ALPHA_TEST);
                glAlphaFunc(CompareFunc(rs[RS_ALPHAFUNC]), float(rs[RS_ALPHAREF] & 0xFF) / 255.0f);
            } else {
                glDisable(GL_ALPHA_TEST);
            }
        }
        if (dirty & DIRTY_RASTER) {
            glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                             : rs[RS_FILLMODE] == FILL_POINT   ? GL_POINT
                                                                               : GL_FILL);
            glShadeModel(rs[RS_SHADEMODE] == SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
            rs[RS_DITHERENABLE] ? glEnable(GL_DITHER) : glDisable(GL_DITHER);
        }
        if (dirty & DIRTY_STENCIL) {
            if (rs[RS_STENCILENABLE] && stencilTarget) {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(CompareFunc(rs[RS_STENCILFUNC]), GLint(rs[RS_STENCILREF]), rs[RS_STENCILMASK]);
                glStencilOp(StencilOp(rs[RS_STENCILFAIL]), StencilOp(rs[RS_STENCILZFAIL]),
                            StencilOp(rs[RS_STENCILPASS]));
                glStencilMask(rs[RS_STENCILWRITEMASK]);
            } else {
                glDisable(GL_STENCIL_TEST);
            }
        }
        if (dirty & DIRTY_FOG) {
            if (rs[RS_FOGENABLE]) {
                glEnable(GL_FOG);
                float c[4];
                Color4(rs[RS_FOGCOLOR] | 0xFF000000u, c);
                glFogfv(GL_FOG_COLOR, c);
                std::uint32_t mode =
                    rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
                glFogi(GL_FOG_MODE, mode == FOG_EXP ? GL_EXP : mode == FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
                glFogf(GL_FOG_START, AsFloat(rs[RS_FOGSTART]));
                glFogf(GL_FOG_END, AsFloat(rs[RS_FOGEND]));
                glFogf(GL_FOG_DENSITY, AsFloat(rs[RS_FOGDENSITY]));
                glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
            } else {
                glDisable(GL_FOG);
            }
        }
        if (dirty & DIRTY_LIGHTMODEL) {
            rs[RS_NORMALIZENORMALS] ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                          rs[RS_SPECULARENABLE] ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[RS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
            float amb[4];
            Color4(rs[RS_AMBIENT], amb);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
        }
        if (dirty & DIRTY_CULL)
            ApplyCulling();
    }

    void ApplyCulling()
    {
        std::uint32_t cull = m_auiRS[RS_CULLMODE];
        if (cull == CULL_NONE) {
            glDisable(GL_CULL_FACE);
            return;
        }
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Screen winding is judged in top-down rows, as clip control makes GL
        // judge transformed vertices: one rule serves both.
        glFrontFace(cull == CULL_CW ? GL_CCW : GL_CW);
    }

    // The material colour that vertex colours stand in for, 0 for none.
    GLenum ColorMaterial(std::uint32_t fvf) const
    {
        if (!m_auiRS[RS_COLORVERTEX] || !(fvf & FVF_DIFFUSE))
            return 0;
        if (m_auiRS[RS_EMISSIVEMATERIALSOURCE] == MCS_COLOR1)
            return GL_EMISSION;
        if (m_auiRS[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1 &&
            m_auiRS[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1)
            return GL_AMBIENT_AND_DIFFUSE;
        if (m_auiRS[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1)
            return GL_DIFFUSE;
        if (m_auiRS[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1)
            return GL_AMBIENT;
        return 0;
    }

    // Returns whether the draw is lit.
    bool ApplyLighting(std::uint32_t fvf)
    {
        const bool lighting = m_auiRS[RS_LIGHTING] && (fvf & FVF_POSITION_MASK) == FVF_XYZ;
        const GLenum tracked = lighting ? ColorMaterial(fvf) : 0;
        Enable(m_kGL.lighting, GL_LIGHTING, lighting);
        // A material colour that tracked vertex colours keeps the last of them
        // once tracking stops: the material is set again.
        if (m_kGL.colorMaterial != 0 && m_kGL.colorMaterial != tracked)
            m_uiDirty |= DIRTY_MATERIAL;
        if (lighting && (m_uiDirty & DIRTY_MATERIAL)) {
            if (m_kGL.colorMaterial != 0) {
                glDisable(GL_COLOR_MATERIAL);
                m_kGL.colorMaterial = 0;
            }
            auto set = [](GLenum what, const ColorValue& c) {
                float v[4] = {c.r, c.g, c.b, c.a};
                glMaterialfv(GL_FRONT_AND_BACK, what, v);
            };
            set(GL_DIFFUSE, m_kMaterial.diffuse);
            set(GL_AMBIENT, m_kMaterial.ambient);
            set(GL_SPECULAR, m_kMaterial.specular);
            set(GL_EMISSION, m_kMaterial.emissive);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m_kMaterial.power, 0.0f, 128.0f));
            m_uiDirty &= ~DIRTY_MATERIAL;
        }
        if (m_kGL.colorMaterial != tracked) {
            if (tracked) {
                glColorMaterial(GL_FRONT_AND_BACK, tracked);
                glEnable(GL_COLOR_MATERIAL);
            } else {
                glDisable(GL_COLOR_MATERIAL);
            }
            m_kGL.colorMaterial = tracked;
        }
        if (!lighting || !(m_uiDirty & DIRTY_LIGHTS))
            return lighting;
        m_uiDirty &= ~DIRTY_LIGHTS;
        // Lights are in world space: specify them under the view transform.
        glPushMatrix();
        LoadMatrix(m_akTransforms[TS_VIEW]);
        GLint maxLights = 8;
        GLint used = 0;
        for (const auto& entry : m_kLights) {
            const LightSlot& slot = entry.second;
            if (used >= maxLights)
                break;
            if (!slot.enabled)
                continue;
            const Light& l = slot.light;
            GLenum id = GL_LIGHT0 + GLenum(used++);
            glEnable(id);
            float d[4] = {l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a};
            float s[4] = {l.specular.r, l.specular.g, l.specular.b, l.specular.a};
            float a[4] = {l.ambient.r, l.ambient.g, l.ambient.b, l.ambient.a};
            glLightfv(id, GL_DIFFUSE, d);
            glLightfv(id, GL_SPECULAR, s);
            glLightfv(id, GL_AMBIENT, a);
            if (l.type == LIGHT_DIRECTIONAL) {
                float p[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
                glLightfv(id, GL_POSITION, p);
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                float p[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
                glLightfv(id, GL_POSITION, p);
                glLightf(id, GL_CONSTANT_ATTENUATION, l.attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.attenuation2);
                if (l.type == LIGHT_SPOT) {
                    float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
                    glLightfv(id, GL_SPOT_DIRECTION, dir);
                    glLightf(id, GL_SPOT_CUTOFF, std::clamp(l.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
                    glLightf(id, GL_SPOT_EXPONENT, std::clamp(l.falloff, 0.0f, 128.0f));
                } else {
                    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                }
            }
        }
        for (GLint i = used; i < maxLights; ++i)
            glDisable(GL_LIGHT0 + GLenum(i));
        glPopMatrix();
        return true;
    }

    void ApplyTransforms(bool screen)
    {
        if (screen) {
            if (m_kGL.mode == 1)
                return;
            m_kGL.mode = 1;
            // Screen vertices are in target pixels; pixel centres sit on integers.
            const SurfaceDesc& td = m_pkTarget->Desc();
            glViewport(0, 0, GLsizei(td.width), GLsizei(td.height));
            glDepthRange(0.0, 1.0);
            float W = float(td.width), H = float(td.height);
            float ortho[16] = {2.0f / W,        0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1, 0, -1.0f + 1.0f / W,
                               1.0f - 1.0f / H, 0, 1};
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(ortho);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            return;
        }
        // Callers set and restore transforms around draws: what GL holds
        // already is not loaded again.
        auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
        const bool switched = m_kGL.mode != 0;
        m_kGL.mode = 0;
        if ((m_uiDirty & DIRTY_PROJECTION) && !switched && same(m_kGL.viewport, m_kViewport) &&
            same(m_kGL.projection, m_akTransforms[TS_PROJECTION]))
            m_uiDirty &= ~DIRTY_PROJECTION;
        if ((m_uiDirty & DIRTY_MODELVIEW) && !switched && same(m_kGL.view, m_akTransforms[TS_VIEW]) &&
            same(m_kGL.world, m_akTransforms[TS_WORLD]))
            m_uiDirty &= ~DIRTY_MODELVIEW;
        if (switched || (m_uiDirty & DIRTY_PROJECTION)) {
            m_kGL.viewport = m_kViewport;
            m_kGL.projection = m_akTransforms[TS_PROJECTION];
            const Viewport& v = m_kViewport;
            glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
            glDepthRange(v.minZ, v.maxZ);
            float W = float(std::max(1u, v.width)), H = float(std::max(1u, v.height));
            float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f / W, -1.0f / H, 0, 1};
            glMatrixMode(GL_PROJECTION);
            glLoadMatrixf(fix);
            MultMatrix(m_akTransforms[TS_PROJECTION]);
            glMatrixMode(GL_MODELVIEW);
            m_uiDirty &= ~DIRTY_PROJECTION;
        }
        if (switched || (m_uiDirty & DIRTY_MODELVIEW)) {
            m_kGL.view = m_akTransforms[TS_VIEW];
            m_kGL.world = m_akTransforms[TS_WORLD];
            LoadMatrix(m_akTransforms[TS_VIEW]);
            MultMatrix(m_akTransforms[TS_WORLD]);
            m_uiDirty &= ~DIRTY_MODELVIEW;
        }
    }

    GLenum Source(std::uint32_t arg, std::uint32_t stage) const
    {
        switch (arg & 0xF) {
        case TA_DIFFUSE:
        case TA_SPECULAR:
            return GL_PRIMARY_COLOR;
        case TA_TEXTURE:
            return GL_TEXTURE;
        case TA_TFACTOR:
            return GL_CONSTANT;
        default:
            return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
        }
    }
    static GLenum Operand(std::uint32_t arg, bool alpha)
    {
        bool inv = arg & TA_COMPLEMENT;
        if (alpha || (arg & TA_ALPHAREPLICATE))
            return inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        return inv ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }

    // One combiner (colour or alpha) of a unit from a stage operation.
    void Combiner(std::uint32_t stage, bool alpha, std::uint32_t op, std::uint32_t a1, std::uint32_t a2)
    {
        GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        GLenum src[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                         alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                         alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
        GLenum opd[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                         alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                         alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
        GLenum scale = alpha ? GLenum(GL_ALPHA_SCALE) : GLenum(GL_RGB_SCALE);
        auto arg = [&](int i, std::uint32_t a, bool forceAlpha = false) {
            glTexEnvi(GL_TEXTURE_ENV, src[i], GLint(Source(a, stage)));
            glTexEnvi(GL_TEXTURE_ENV, opd[i], GLint(Operand(a, alpha || forceAlpha)));
        };
        auto blendBy = [&](std::uint32_t which) {
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_INTERPOLATE);
            arg(0, a1);
            arg(1, a2);
            arg(2, which, true);
        };
        glTexEnvf(GL_TEXTURE_ENV, scale, 1.0f);
        switch (op) {
        case TOP_SELECTARG2:
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_REPLACE);
            arg(0, a2);
            break;
        case TOP_MODULATE:
        case TOP_MODULATE2X:
        case TOP_MODULATE4X:
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_MODULATE);
            arg(0, a1);
            arg(1, a2);
            glTexEnvf(GL_TEXTURE_ENV, scale, op == TOP_MODULATE ? 1.0f : op == TOP_MODULATE2X ? 2.0f : 4.0f);
            break;
        case TOP_ADD:
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_ADD);
            arg(0, a1);
            arg(1, a2);
            break;
        case TOP_ADDSIGNED:
        case TOP_ADDSIGNED2X:
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_ADD_SIGNED);
            arg(0, a1);
            arg(1, a2);
            glTexEnvf(GL_TEXTURE_ENV, scale, op == TOP_ADDSIGNED ? 1.0f : 2.0f);
            break;
        case TOP_SUBTRACT:
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_SUBTRACT);
            arg(0, a1);
            arg(1, a2);
            break;
        case TOP_BLENDDIFFUSEALPHA:
            blendBy(TA_DIFFUSE);
            break;
        case TOP_BLENDTEXTUREALPHA:
        case TOP_BLENDTEXTUREALPHAPM:
            blendBy(TA_TEXTURE);
            break;
        case TOP_BLENDFACTORALPHA:
            blendBy(TA_TFACTOR);
            break;
        case TOP_BLENDCURRENTALPHA:
            blendBy(TA_CURRENT);
            break;
        case TOP_MODULATEALPHA_ADDCOLOR:
            if (!alpha && Context::Get()->m_bCombine3) {
                // arg1 + arg1.alpha x arg2
                glTexEnvi(GL_TEXTURE_ENV, mode, GL_MODULATE_ADD_ATI);
                arg(0, a1, true);
                arg(1, a1);
                arg(2, a2);
            } else {
                glTexEnvi(GL_TEXTURE_ENV, mode, GL_ADD);
                arg(0, a1);
                arg(1, a2);
            }
            break;
        case TOP_DOTPRODUCT3:
            glTexEnvi(GL_TEXTURE_ENV, mode, alpha ? GL_REPLACE : GL_DOT3_RGBA);
            arg(0, a1);
            arg(1, a2);
            break;
        default: // SELECTARG1 and what has no combiner
            glTexEnvi(GL_TEXTURE_ENV, mode, GL_REPLACE);
            arg(0, a1);
            break;
        }
    }

    void SamplerValues(std::uint32_t stage, bool mipmapped, GLint v[4]) const
    {
        const std::uint32_t* t = m_aauiTSS[stage];
        bool linMin = t[TSS_MINFILTER] >= TFN_LINEAR, linMag = t[TSS_MAGFILTER] >= TFG_LINEAR;
        GLint min = linMin ? GL_LINEAR : GL_NEAREST;
        if (mipmapped && t[TSS_MIPFILTER] == TFP_POINT)
            min = linMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mipmapped && t[TSS_MIPFILTER] == TFP_LINEAR)
            min = linMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        v[0] = min;
        v[1] = linMag ? GL_LINEAR : GL_NEAREST;
        v[2] = GLint(Wrap(t[TSS_ADDRESSU]));
        v[3] = GLint(Wrap(t[TSS_ADDRESSV]));
    }

    // Sets the sampler of the texture bound to the current unit where its
    // cache says it differs.
    void Sampler(std::uint32_t stage, GLint* cache, bool mipmapped)
    {
        GLint v[4];
        SamplerValues(stage, mipmapped, v);
        const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                 GL_TEXTURE_WRAP_T};
        for (int i = 0; i < 4; ++i) {
            if (cache[i] != v[i]) {
                glTexParameteri(GL_TEXTURE_2D, names[i], v[i]);
                cache[i] = v[i];
            }
        }
    }

    // The GL texture a stage samples and its sampler cache; the white
    // stand-in, without a cache, when the stage has no texture.
    GLuint StageTexture(std::uint32_t stage, GLint*& cache, bool& mipmapped) const
    {
        Surface* tex = m_apkTextures[stage];
        if (auto* ts = dynamic_cast<TextureSurface*>(tex)) {
            TextureSurface* top = ts->m_pkTop ? ts->m_pkTop : ts;
            cache = top->m_aiSampler;
            mipmapped = top->Desc().mipMapCount > 1;
            return top->Texture();
        }
        mipmapped = false;
        if (auto* rt = dynamic_cast<TargetSurface*>(tex)) {
            cache = rt->m_aiSampler;
            return rt->Texture();
        }
        cache = nullptr;
        return Context::Get()->m_uiWhite;
    }

    // The leading stages that do something, as many as there are units.
    std::uint32_t ActiveStages() const
    {
        std::uint32_t active = 0;
        while (active < std::uint32_t(m_iUnits) && m_aauiTSS[active][TSS_COLOROP] != TOP_DISABLE)
            ++active;
        return active;
    }

    // Paletted textures whose palette changed are expanded again. An upload
    // is a GL use of its own, so this runs before the draw takes GL.
    void RefreshPalettes(std::uint32_t active)
    {
        for (std::uint32_t s = 0; s < active; ++s)
            if (auto* ts = dynamic_cast<TextureSurface*>(m_apkTextures[s]))
                (ts->m_pkTop ? ts->m_pkTop : ts)->RefreshPalette();
    }

    // A unit's texture, sampler, combiners, generated coordinates and
    // texture transform; the unit is current.
    void ApplyStage(std::uint32_t s)
    {
        const std::uint32_t* t = m_aauiTSS[s];
        glEnable(GL_TEXTURE_2D);
        GLint* cache = nullptr;
        bool mipmapped = false;
        glBindTexture(GL_TEXTURE_2D, StageTexture(s, cache, mipmapped));
        if (cache)
            Sampler(s, cache, mipmapped);
        float factor[4];
        Color4(m_auiRS[RS_TEXTUREFACTOR], factor);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        Combiner(s, false, t[TSS_COLOROP], t[TSS_COLORARG1], t[TSS_COLORARG2]);
        std::uint32_t aop = t[TSS_ALPHAOP] == TOP_DISABLE ? TOP_SELECTARG2 : t[TSS_ALPHAOP];
        std::uint32_t a1 = t[TSS_ALPHAARG1], a2 = t[TSS_ALPHAARG2];
        if (t[TSS_ALPHAOP] == TOP_DISABLE)
            a2 = TA_CURRENT;
        Combiner(s, true, aop, a1, a2);

        // Coordinates generated in camera space; vertex sets are bound per draw.
        std::uint32_t gen = t[TSS_TEXCOORDINDEX] & 0xFFFF0000u;
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        if (gen == TCI_CAMERASPACEPOSITION || gen == TCI_CAMERASPACENORMAL ||
            gen == TCI_CAMERASPACEREFLECTIONVECTOR) {
            GLint g = gen == TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                      : gen == TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP
                                                     : GL_REFLECTION_MAP;
            glPushMatrix();
            glLoadIdentity();
            const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
            const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                       GL_TEXTURE_GEN_Q};
            for (int c = 0; c < 4; ++c) {
                if (c == 3 && g != GL_EYE_LINEAR)
                    continue;
                glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, g);
                if (g == GL_EYE_LINEAR)
                    glTexGenfv(coords[c], GL_EYE_PLANE, planes[c]);
                glEnable(enables[c]);
            }
            glPopMatrix();
        }
        // Texture transform: the caller's row-vector matrix, with the count
        // and projection flags deciding what reaches s, t and q.
        glMatrixMode(GL_TEXTURE);
        std::uint32_t flags = t[TSS_TEXTURETRANSFORMFLAGS];
        std::uint32_t count = flags & 0xFF;
        if (count == TTFF_DISABLE) {
            glLoadIdentity();
        } else {
            const Matrix& m = m_akTransforms[TS_TEXTURE0 + s];
            float g[16] = {};
            // GL column-major: element (row r, column c) at g[c * 4 + r].
            for (int c = 0; c < 4; ++c) {
                g[c * 4 + 0] = m.m[c][0];
                g[c * 4 + 1] = count >= 2 ? m.m[c][1] : 0.0f;
                bool projected = (flags & TTFF_PROJECTED) != 0;
                g[c * 4 + 3] = projected ? m.m[c][count - 1] : (c == 3 ? 1.0f : 0.0f);
            }
            // Two-element vertex sets come in as (u, v, 1, 0) on this device.
            if (gen == 0) {
                float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
                glLoadMatrixf(g);
                glMultMatrixf(fix);
            } else {
                glLoadMatrixf(g);
            }
        }
        glMatrixMode(GL_MODELVIEW);
    }

    // Sets up the texture units: what changed of each stage, and the
    // coordinate arrays of this draw's vertices.
    void ApplyStages(std::uint32_t active, std::uint32_t fvf, const std::uint8_t* base, std::uint32_t stride,
                     std::uint32_t texOffset)
    {
        const std::uint32_t sets = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
        std::uint32_t current = 0; // unit 0 is current between draws
        auto select = [&current](std::uint32_t s) {
            if (current != s) {
                glActiveTexture(GL_TEXTURE0 + s);
                glClientActiveTexture(GL_TEXTURE0 + s);
                current = s;
            }
        };
        for (std::uint32_t s = 0; s < std::uint32_t(m_iUnits); ++s) {
            Switch& unit = m_kGL.unit[s];
            Switch& array = m_kGL.texArray[s];
            if (s >= active) {
                if (unit != Switch::OFF) {
                    select(s);
                    glDisable(GL_TEXTURE_2D);
                    glDisable(GL_TEXTURE_GEN_S);
                    glDisable(GL_TEXTURE_GEN_T);
                    glDisable(GL_TEXTURE_GEN_R);
                    glDisable(GL_TEXTURE_GEN_Q);
                    unit = Switch::OFF;
                }
                if (array != Switch::OFF) {
                    select(s);
                    EnableArray(array, GL_TEXTURE_COORD_ARRAY, false);
                }
                continue;
            }
            const std::uint32_t bit = DIRTY_STAGE0 << s;
            if (unit != Switch::ON || (m_uiDirty & bit)) {
                select(s);
                ApplyStage(s);
                unit = Switch::ON;
                m_uiDirty &= ~bit;
            } else {
                // The texture's sampler lives on the texture: another stage or
                // device sampling it may have changed it.
                GLint* cache = nullptr;
                bool mipmapped = false;
                StageTexture(s, cache, mipmapped);
                GLint v[4];
                if (cache && (SamplerValues(s, mipmapped, v), std::memcmp(v, cache, sizeof(v)) != 0)) {
                    select(s);
                    Sampler(s, cache, mipmapped);
                }
            }
            // Coordinates: a vertex set, generated ones, or none.
            const std::uint32_t index = m_aauiTSS[s][TSS_TEXCOORDINDEX];
            const std::uint32_t set = index & 0xFFFF;
            if ((index & 0xFFFF0000u) == 0 && set < sets) {
                select(s);
                EnableArray(array, GL_TEXTURE_COORD_ARRAY, true);
                glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), base + texOffset + 8 * set);
            } else {
                if (array != Switch::OFF) {
                    select(s);
                    EnableArray(array, GL_TEXTURE_COORD_ARRAY, false);
                }
                if ((index & 0xFFFF0000u) == 0)
                    glMultiTexCoord4f(GL_TEXTURE0 + s, 0, 0, 0, 1);
            }
        }
        select(0);
    }

    Result Draw(std::uint32_t type, std::uint32_t fvf, const std::uint8_t* base, std::uint32_t start,
                std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
                GLuint buffer = 0)
    {
        std::uint32_t stride = FvfStride(fvf);
        if (!stride || count == 0)
            return count == 0 ? OK : ERR_INVALIDPARAMS;
        if (indices)
            for (std::uint32_t i = 0; i < indexCount; ++i)
                if (indices[i] >= count)
                    return ERR_INVALIDPARAMS;
        const std::uint32_t active = ActiveStages();
        RefreshPalettes(active);
        BeginGL();
        base += std::size_t(start) * stride;
        bool screen = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
        ApplyRenderStates();
        const bool lit = ApplyLighting(fvf);
        ApplyTransforms(screen);

        // Vertex arrays: from the buffer when one is given, else from memory.
        std::uint32_t offset = 0;
        if (buffer)
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
        if (screen) {
            // x, y, z, rhw: send homogeneous (x, y, z, 1) / rhw for perspective-correct texturing.
            m_kScratch.resize(std::size_t(count) * 4);
            for (std::uint32_t i = 0; i < count; ++i) {
                float p[4];
                std::memcpy(p, base + std::size_t(i) * stride, 16);
                float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
                m_kScratch[i * 4 + 0] = p[0] * w;
                m_kScratch[i * 4 + 1] = p[1] * w;
                m_kScratch[i * 4 + 2] = p[2] * w;
                m_kScratch[i * 4 + 3] = w;
            }
            glVertexPointer(4, GL_FLOAT, 0, m_kScratch.data());
            offset = 16;
        } else {
            glVertexPointer(3, GL_FLOAT, GLsizei(stride), base);
            offset = 12;
        }
        EnableArray(m_kGL.normalArray, GL_NORMAL_ARRAY, fvf & FVF_NORMAL);
        if (fvf & FVF_NORMAL) {
            glNormalPointer(GL_FLOAT, GLsizei(stride), base + offset);
            offset += 12;
        } else {
            glNormal3f(0, 0, 0);
        }
        EnableArray(m_kGL.colorArray, GL_COLOR_ARRAY, fvf & FVF_DIFFUSE);
        if (fvf & FVF_DIFFUSE) {
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), base + offset);
            offset += 4;
        } else {
            glColor4f(1, 1, 1, 1);
        }
        EnableArray(m_kGL.secondaryArray, GL_SECONDARY_COLOR_ARRAY, fvf & FVF_SPECULAR);
        if (fvf & FVF_SPECULAR) {
            glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(stride), base + offset);
            offset += 4;
        } else {
            glSecondaryColor3f(0, 0, 0);
        }
        Enable(m_kGL.colorSum, GL_COLOR_SUM, m_auiRS[RS_SPECULARENABLE] && (fvf & FVF_SPECULAR) && !lit);
        ApplyStages(active, fvf, base, stride, offset);

        GLenum mode = GL_TRIANGLES;
        switch (type) {
        case PT_POINTLIST:
            mode = GL_POINTS;
            break;
        case PT_LINELIST:
            mode = GL_LINES;
            break;
        case PT_LINESTRIP:
            mode = GL_LINE_STRIP;
            break;
        case PT_TRIANGLESTRIP:
            mode = GL_TRIANGLE_STRIP;
            break;
        case PT_TRIANGLEFAN:
            mode = GL_TRIANGLE_FAN;
            break;
        default:
            break;
        }
        if (indices) {
            glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
        } else {
            glDrawArrays(mode, 0, GLsizei(count));
        }
        // Only draws from a buffer bind one.
        if (buffer)
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_pkTarget->MarkChanged();
        return OK;
    }

    bool m_bHardware;
    TargetSurface* m_pkTarget;
    std::uint32_t m_auiRS[RS_COUNT] = {};
    std::uint32_t m_aauiTSS[8][TSS_COUNT] = {};
    Surface* m_apkTextures[8] = {};
    Matrix m_akTransforms[24];
    Viewport m_kViewport;
    Material m_kMaterial;
    // Any light index, as the engine numbers its lights process-wide.
    std::map<std::uint32_t, LightSlot> m_kLights;
    std::vector<float> m_kScratch;
    bool m_bInScene = false;
    // State groups changed since they last reached GL, and what GL holds.
    std::uint32_t m_uiDirty = DIRTY_ALL;
    Shadow m_kGL;
    GLint m_iUnits = 4;
    ContextRef m_kRef;
};

} // namespace

DeviceDesc DescribeDevice(bool hardware)
{
    Context* ctx = Context::Get();
    DeviceDesc d;
    d.devCaps =
        hardware ? (DEVCAPS_HWRASTERIZATION | DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_TEXTUREVIDEOMEMORY) : 0;
    d.devCaps |= 0x1; // floating-point vertices
    d.renderBitDepth = BD_16 | BD_32;
    d.zBufferBitDepth = BD_16 | BD_24 | BD_32;
    for (PrimCaps* p : {&d.triCaps, &d.lineCaps}) {
        p->rasterCaps = RASTERCAPS_DITHER | RASTERCAPS_ZTEST | RASTERCAPS_FOGVERTEX | RASTERCAPS_FOGTABLE |
                        RASTERCAPS_ZFOG;
        p->zCmpCaps = 0xFF;
        p->alphaCmpCaps = 0xFF;
        p->srcBlendCaps = 0x1FFF;
        p->destBlendCaps = 0x3FF;
        p->shadeCaps = SHADECAPS_COLORGOURAUDRGB;
        p->textureCaps = TEXCAPS_PERSPECTIVE | TEXCAPS_POW2 | TEXCAPS_ALPHA | TEXCAPS_PROJECTED;
        p->textureFilterCaps = FILTERCAPS_NEAREST | FILTERCAPS_LINEAR | FILTERCAPS_MIPNEAREST |
                               FILTERCAPS_MIPLINEAR | FILTERCAPS_LINEARMIPNEAREST |
                               FILTERCAPS_LINEARMIPLINEAR | FILTERCAPS_MINFPOINT | FILTERCAPS_MINFLINEAR |
                               FILTERCAPS_MIPFPOINT | FILTERCAPS_MIPFLINEAR | FILTERCAPS_MAGFPOINT |
                               FILTERCAPS_MAGFLINEAR;
        p->textureBlendCaps = TBLENDCAPS_DECALALPHA | TBLENDCAPS_MODULATEALPHA | TBLENDCAPS_MODULATE;
        p->textureAddressCaps =
            TADDRESSCAPS_WRAP | TADDRESSCAPS_MIRROR | TADDRESSCAPS_CLAMP | TADDRESSCAPS_INDEPENDENTUV;
    }
    std::uint32_t size = ctx ? std::uint32_t(ctx->m_iMaxTextureSize) : 2048;
    d.maxTextureWidth = d.maxTextureHeight = size;
    d.maxTextureRepeat = 8192;
    d.maxTextureAspectRatio = size;
    d.stencilCaps = 0x3F;
    d.fvfCaps = 8;
    std::uint32_t ops = 0;
    for (std::uint32_t op = TOP_DISABLE; op <= TOP_DOTPRODUCT3; ++op)
        if (op != TOP_BUMPENVMAP && op != TOP_BUMPENVMAPLUMINANCE && op != TOP_PREMODULATE)
            ops |= TexOpCap(op);
    d.textureOpCaps = ops;
    std::uint16_t units = ctx ? std::uint16_t(ctx->m_iMaxUnits) : 4;
    d.maxTextureBlendStages = units;
    d.maxSimultaneousTextures = units;
    d.maxActiveLights = 8;
    d.maxUserClipPlanes = 0;
    d.deviceType = hardware ? DEVICE_TNLHAL : DEVICE_RGB;
    return d;
}

Result EnumTextureFormatsGL(TextureFormatCallback callback, void* context)
{
    (void)kFormats;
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
    for (const PixelFormat& f : formats)
        if (!callback(f, context))
            break;
    return OK;
}

Result CreateDevice(const Guid& type, Surface* target, Device** out)
{
    *out = nullptr;
    auto* t = dynamic_cast<TargetSurface*>(target);
    if (!t || !(type == DEVICE_TNLHAL || type == DEVICE_HAL || type == DEVICE_RGB))
        return ERR_INVALIDPARAMS;
    *out = new DeviceGL(!(type == DEVICE_RGB), t);
    return OK;
}

} // namespace gfx::gl
