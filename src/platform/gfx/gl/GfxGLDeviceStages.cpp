// The GL device's texture stages: a stage's operation as unit combiners, its
// sampler, generated coordinates and texture transform.
#include "platform/gfx/gl/GfxGLDevice.h"

#include <cstring>

namespace gfx::gl {

namespace {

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

} // namespace

Result DeviceGL::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    if (stage >= 8 || type >= TSS_COUNT)
        return ERR_INVALIDPARAMS;
    m_aauiTSS[stage][type] = value;
    if (type == TSS_ADDRESS)
        m_aauiTSS[stage][TSS_ADDRESSU] = m_aauiTSS[stage][TSS_ADDRESSV] = value;
    m_uiDirty |= DIRTY_STAGE0 << stage;
    return OK;
}

Result DeviceGL::GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t& value)
{
    if (stage >= 8 || type >= TSS_COUNT)
        return ERR_INVALIDPARAMS;
    value = m_aauiTSS[stage][type];
    return OK;
}

Result DeviceGL::SetTexture(std::uint32_t stage, Surface* texture)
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
    // A new texture alone is a bind and its sampler; the unit's combiners
    // and transform stay as GL holds them.
    m_uiDirty |= DIRTY_TEXTURE0 << stage;
    return OK;
}

Result DeviceGL::ValidateDevice(std::uint32_t& passes)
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

const char* DeviceGL::GetDriverIdentity() const { return Context::Get()->m_kIdentity.c_str(); }

GLenum DeviceGL::Source(std::uint32_t arg, std::uint32_t stage) const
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

GLenum DeviceGL::Operand(std::uint32_t arg, bool alpha)
{
    bool inv = arg & TA_COMPLEMENT;
    if (alpha || (arg & TA_ALPHAREPLICATE))
        return inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return inv ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// One combiner (colour or alpha) of a unit from a stage operation.
void DeviceGL::Combiner(std::uint32_t stage, bool alpha, std::uint32_t op, std::uint32_t a1, std::uint32_t a2)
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

void DeviceGL::SamplerValues(std::uint32_t stage, bool mipmapped, GLint v[4]) const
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
void DeviceGL::Sampler(std::uint32_t stage, GLint* cache, bool mipmapped)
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
// stand-in, without a cache, when the stage has no texture, and a blank
// one when its texels were never written.
GLuint DeviceGL::StageTexture(std::uint32_t stage, GLint*& cache, bool& mipmapped) const
{
    Surface* tex = m_apkTextures[stage];
    if (auto* ts = dynamic_cast<TextureSurface*>(tex)) {
        TextureSurface* top = ts->m_pkTop ? ts->m_pkTop : ts;
        if (!top->m_bWritten) {
            cache = nullptr;
            mipmapped = false;
            return top->Blank();
        }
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
std::uint32_t DeviceGL::ActiveStages() const
{
    std::uint32_t active = 0;
    while (active < std::uint32_t(m_iUnits) && m_aauiTSS[active][TSS_COLOROP] != TOP_DISABLE)
        ++active;
    return active;
}

// Whether a stage hands on what came before it, colour and alpha alike:
// it selects the current colour (the vertex colour at the first stage)
// unchanged. GL's unit would compute the same as a unit switched off, but
// the driver builds other programs for it (sampling a texture no one reads,
// its coordinates passed on): such a unit is left off.
bool DeviceGL::PassesThrough(std::uint32_t stage) const
{
    const std::uint32_t* t = m_aauiTSS[stage];
    auto current = [stage](std::uint32_t arg, std::uint32_t modifiers) {
        if (arg & modifiers)
            return false;
        const std::uint32_t source = arg & 0xF;
        return source == TA_CURRENT || (stage == 0 && source == TA_DIFFUSE);
    };
    auto selected = [](std::uint32_t op, std::uint32_t a1, std::uint32_t a2, std::uint32_t& arg) {
        if (op != TOP_SELECTARG1 && op != TOP_SELECTARG2)
            return false;
        arg = op == TOP_SELECTARG1 ? a1 : a2;
        return true;
    };
    std::uint32_t arg = 0;
    if (!selected(t[TSS_COLOROP], t[TSS_COLORARG1], t[TSS_COLORARG2], arg) ||
        !current(arg, TA_COMPLEMENT | TA_ALPHAREPLICATE))
        return false;
    if (t[TSS_ALPHAOP] == TOP_DISABLE)
        return true;
    // The alpha combiner reads alpha whatever the replicate flag says.
    return selected(t[TSS_ALPHAOP], t[TSS_ALPHAARG1], t[TSS_ALPHAARG2], arg) && current(arg, TA_COMPLEMENT);
}

// Paletted textures whose palette changed are expanded again. An upload
// is a GL use of its own, so this runs before the draw takes GL.
void DeviceGL::RefreshPalettes(std::uint32_t active)
{
    for (std::uint32_t s = 0; s < active; ++s)
        if (auto* ts = dynamic_cast<TextureSurface*>(m_apkTextures[s]))
            (ts->m_pkTop ? ts->m_pkTop : ts)->RefreshPalette();
}

// A unit's texture, sampler, combiners, generated coordinates and
// texture transform; the unit is current.
void DeviceGL::BindStageTexture(std::uint32_t s)
{
    GLint* cache = nullptr;
    bool mipmapped = false;
    glBindTexture(GL_TEXTURE_2D, StageTexture(s, cache, mipmapped));
    if (cache)
        Sampler(s, cache, mipmapped);
}

void DeviceGL::ApplyStage(std::uint32_t s)
{
    const std::uint32_t* t = m_aauiTSS[s];
    glEnable(GL_TEXTURE_2D);
    BindStageTexture(s);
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
        const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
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
void DeviceGL::ApplyStages(std::uint32_t active, std::uint32_t fvf, const VertexSource& source,
                           std::uint32_t stride, std::uint32_t texOffset)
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
        if (s >= active || PassesThrough(s)) {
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
        const std::uint32_t bit = DIRTY_STAGE0 << s, textureBit = DIRTY_TEXTURE0 << s;
        if (unit != Switch::ON || (m_uiDirty & bit)) {
            select(s);
            ApplyStage(s);
            unit = Switch::ON;
            m_uiDirty &= ~(bit | textureBit);
        } else if (m_uiDirty & textureBit) {
            select(s);
            BindStageTexture(s);
            m_uiDirty &= ~textureBit;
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
            glTexCoordPointer(2, GL_FLOAT, GLsizei(stride), source.At(texOffset + 8 * set));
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

} // namespace gfx::gl
