// The GL device's render states and transforms: how each reaches GL, and
// the shadow of what GL holds so that only what changed is handed over again.
#include "platform/gfx/gl/GfxGLDevice.h"

#include <algorithm>
#include <cstring>

namespace gfx::gl {

namespace {

// An unlisted value falls through to GL_ALWAYS, so a depth, alpha or stencil test given an unknown
// function lets fragments pass instead of rejecting them.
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

// Serves as both source and destination factor. A value without a case becomes GL_ONE, which
// leaves that side of the blend unscaled.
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

// Values without a case become GL_KEEP, so an operation this switch does not know leaves the
// stencil buffer as it was.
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

// Render states are stored as 32-bit integers, and the fog distances and density hold the bit
// pattern of a float. Copying the bytes reinterprets them without breaking aliasing rules:
// 0x3F800000 gives 1.0f, where a numeric cast would give about 1.07 billion.
float AsFloat(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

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

} // namespace

// Only records the value and marks its group; GL sees it when ApplyRenderStates runs. The value
// itself is not checked here, as the translation functions above have a fallback for unknown ones.
// A state without a group is still stored and can be read back.
Result DeviceGL::SetRenderState(std::uint32_t state, std::uint32_t value)
{
    if (state >= RS_COUNT)
        return ERR_INVALIDPARAMS;
    // Setting a state to what it already holds must not mark its group, or repeated calls would
    // resend the whole group to GL.
    if (m_auiRS[state] != value) {
        m_auiRS[state] = value;
        m_uiDirty |= DirtyBitsOf(state);
    }
    return OK;
}

// Reads the device's own copy, so it returns the caller's value unchanged, even one that
// ApplyRenderStates masks or replaces on its way to GL. On a bad index the output is left
// untouched.
Result DeviceGL::GetRenderState(std::uint32_t state, std::uint32_t& value)
{
    if (state >= RS_COUNT)
        return ERR_INVALIDPARAMS;
    value = m_auiRS[state];
    return OK;
}

// Stores the matrix and marks what depends on it, without comparing it to the old one.
// ApplyTransforms makes that comparison for view, world and projection against what GL holds, so a
// matrix changed and put back between draws costs no reload.
Result DeviceGL::SetTransform(std::uint32_t type, const Matrix& matrix)
{
    if (type >= 24)
        return ERR_INVALIDPARAMS;
    m_akTransforms[type] = matrix;
    // A new view also marks the lights, because GL transforms light positions to eye space when
    // they are set and keeps the result. A texture matrix marks just its own stage: TS_TEXTURE0 +
    // 2 sets DIRTY_STAGE0 << 2.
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

Result DeviceGL::GetTransform(std::uint32_t type, Matrix& matrix)
{
    if (type >= 24)
        return ERR_INVALIDPARAMS;
    matrix = m_akTransforms[type];
    return OK;
}

// The rectangle has to fit the current target: on one 640 wide, x 100 with width 540 is accepted
// and width 541 refused. A refused viewport leaves the previous one in force.
Result DeviceGL::SetViewport(const Viewport& v)
{
    const SurfaceDesc& d = m_pkTarget->Desc();
    if (v.x + v.width > d.width || v.y + v.height > d.height)
        return ERR_INVALIDPARAMS;
    m_kViewport = v;
    // The viewport shares the projection's bit because the projection loaded into GL contains a
    // half-pixel shift computed from the viewport's width and height.
    m_uiDirty |= DIRTY_PROJECTION;
    return OK;
}

Result DeviceGL::GetViewport(Viewport& v)
{
    v = m_kViewport;
    return OK;
}

// Everything goes to GL again at the next draw.
void DeviceGL::ForgetGL()
{
    // Both steps are needed. With the bits set but the old shadow kept, ApplyTransforms could find
    // its matrices equal to the shadow and clear the bits again without loading anything.
    m_uiDirty = DIRTY_ALL;
    m_kGL = Shadow{};
}

// Takes the shared context for this device's GL calls: after another
// user, nothing of what GL holds is trusted. Binds the target.
void DeviceGL::BeginGL()
{
    Context* ctx = Context::Get();
    // ForgetDeviceStates sets the owner to null, so this test also catches uploads, blits and
    // presents made since this device last drew, not just draws by another device.
    if (ctx->m_pkStateOwner != this) {
        ctx->m_pkStateOwner = this;
        ForgetGL();
    }
    if (!m_kGL.fixed) {
        // States no draw changes; other users may have left them otherwise.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_SCISSOR_TEST);
        // Forgetting comes first so that the two zero binds really reach GL; otherwise
        // UnbindBuffers would skip a buffer it believes is already unbound.
        ctx->ForgetBufferBindings();
        ctx->UnbindBuffers();
        glEnableClientState(GL_VERTEX_ARRAY);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        // Modelview is the resting matrix mode. ApplyTransforms returns to it after loading a
        // projection and relies on it when it loads the view.
        glMatrixMode(GL_MODELVIEW);
        m_kGL.fixed = true;
    }
    if (m_kGL.framebuffer != m_pkTarget->Framebuffer()) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_pkTarget->Framebuffer());
        m_kGL.framebuffer = m_pkTarget->Framebuffer();
    }
}

void DeviceGL::ApplyRenderStates()
{
    const std::uint32_t* rs = m_auiRS;
    // The stencil states do nothing on a target without a stencil buffer.
    const bool stencilTarget = m_pkTarget->HasStencil();
    // This runs before the dirty bits are read, since a switch between targets with and without
    // stencil changes no render state. Done later, the early return below could skip the stencil
    // update.
    if (m_kGL.stencilTarget != (stencilTarget ? Switch::ON : Switch::OFF)) {
        m_kGL.stencilTarget = stencilTarget ? Switch::ON : Switch::OFF;
        m_uiDirty |= DIRTY_STENCIL;
    }
    const std::uint32_t dirty = m_uiDirty & DIRTY_RENDERSTATES;
    if (!dirty)
        return;
    // Clears just the render state groups; the transform bits stay set for ApplyTransforms. The
    // local copy still tells the blocks below what to send.
    m_uiDirty &= ~DIRTY_RENDERSTATES;
    if (dirty & DIRTY_DEPTH) {
        bool depth = rs[RS_ZENABLE] != ZB_FALSE;
        // Depth test off also turns depth writes off on this device.
        depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[RS_ZFUNC]));
        glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (dirty & DIRTY_BLEND) {
        // Factors set while blending is off stay in the state array. Turning blending on marks the
        // same group, so they are sent then.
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
            // Only the low 8 bits of the reference count, scaled to GL's 0..1 range: 0x80 becomes
            // 128 / 255, about 0.502, and 0x1FF is cut to 0xFF and becomes 1.0.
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
            // GL takes the operations in the order stencil test failed, depth test failed, both
            // passed.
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
            // Alpha is forced to opaque, so a colour given as 0x00808080 goes on as 0xFF808080.
            Color4(rs[RS_FOGCOLOR] | 0xFF000000u, c);
            glFogfv(GL_FOG_COLOR, c);
            // The table mode wins whenever it is set, and the vertex mode counts only when the
            // table mode is FOG_NONE. With both at FOG_NONE and fog enabled, the next line falls
            // back to linear.
            std::uint32_t mode = rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
            glFogi(GL_FOG_MODE, mode == FOG_EXP ? GL_EXP : mode == FOG_EXP2 ? GL_EXP2 : GL_LINEAR);
            glFogf(GL_FOG_START, AsFloat(rs[RS_FOGSTART]));
            glFogf(GL_FOG_END, AsFloat(rs[RS_FOGEND]));
            glFogf(GL_FOG_DENSITY, AsFloat(rs[RS_FOGDENSITY]));
            // Fog distance comes from the fragment's depth, not from a fog coordinate supplied
            // with each vertex.
            glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
        } else {
            glDisable(GL_FOG);
        }
    }
    if (dirty & DIRTY_LIGHTMODEL) {
        rs[RS_NORMALIZENORMALS] ? glEnable(GL_NORMALIZE) : glDisable(GL_NORMALIZE);
        // With separate specular GL adds the highlight after texturing; with a single colour the
        // texture would darken it.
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

void DeviceGL::ApplyCulling()
{
    std::uint32_t cull = m_auiRS[RS_CULLMODE];
    if (cull == CULL_NONE) {
        glDisable(GL_CULL_FACE);
        return;
    }
    // The culled side is always GL's back face, and the choice of front winding decides which
    // triangles that is. For CULL_CW the front is counter-clockwise, so clockwise triangles are
    // dropped; any other value but CULL_NONE drops counter-clockwise ones.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Screen winding is judged in top-down rows, as clip control makes GL
    // judge transformed vertices: one rule serves both.
    glFrontFace(cull == CULL_CW ? GL_CCW : GL_CW);
}

// Switches GL between two setups, tracked in m_kGL.mode: 1 for vertices already in target pixels,
// 0 for vertices that go through world, view and projection. The screen path leaves the transform
// bits alone, and the next transformed draw reloads both matrices because the mode changed.
void DeviceGL::ApplyTransforms(bool screen)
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
        // Column-major, with the translation in the last four values. On a target 640 wide, x = 0
        // maps to -1 + 1/640, the centre of the leftmost pixel, and x = 639 to 1 - 1/640, that of
        // the rightmost. Y is negated so that row 0 lands at the top, and z passes through
        // unchanged.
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
    // After screen vertices GL holds the screen matrices and viewport, so a match with the shadow
    // proves nothing and both blocks below must load.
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
        // A viewport of zero width or height would otherwise divide by zero in the shift below.
        float W = float(std::max(1u, v.width)), H = float(std::max(1u, v.height));
        // Moves the picture half a pixel right and down, so that pixel centres sit on integers
        // here too. The viewport spans 2 units after the divide by w, so at width 640 half a pixel
        // is 1/640. As a translation it is scaled by w, which the divide cancels, so the shift is
        // equal at any depth. It is loaded before the projection is multiplied in, so it acts on
        // projected positions.
        float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f / W, -1.0f / H, 0, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(fix);
        MultMatrix(m_akTransforms[TS_PROJECTION]);
        glMatrixMode(GL_MODELVIEW);
        m_uiDirty &= ~DIRTY_PROJECTION;
    }
    // GL keeps view and world as one product, so a change to either reloads both. The view goes in
    // first so that vertices meet the world matrix before it.
    if (switched || (m_uiDirty & DIRTY_MODELVIEW)) {
        m_kGL.view = m_akTransforms[TS_VIEW];
        m_kGL.world = m_akTransforms[TS_WORLD];
        LoadMatrix(m_akTransforms[TS_VIEW]);
        MultMatrix(m_akTransforms[TS_WORLD]);
        m_uiDirty &= ~DIRTY_MODELVIEW;
    }
}

} // namespace gfx::gl
