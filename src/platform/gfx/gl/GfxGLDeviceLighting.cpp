// The GL device's lights and material: fixed-function lighting, with vertex
// colours standing in for material colours as the colour sources say.
#include "platform/gfx/gl/GfxGLDevice.h"

#include <algorithm>

namespace gfx::gl {

Result DeviceGL::SetMaterial(const Material& m)
{
    m_kMaterial = m;
    m_uiDirty |= DIRTY_MATERIAL;
    return OK;
}

Result DeviceGL::SetLight(std::uint32_t index, const Light& light)
{
    m_kLights[index].light = light;
    m_kLights[index].set = true;
    m_uiDirty |= DIRTY_LIGHTS;
    return OK;
}

Result DeviceGL::LightEnable(std::uint32_t index, bool enable)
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

// The material colour that vertex colours stand in for, 0 for none.
GLenum DeviceGL::ColorMaterial(std::uint32_t fvf) const
{
    if (!m_auiRS[RS_COLORVERTEX] || !(fvf & FVF_DIFFUSE))
        return 0;
    if (m_auiRS[RS_EMISSIVEMATERIALSOURCE] == MCS_COLOR1)
        return GL_EMISSION;
    if (m_auiRS[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1 && m_auiRS[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1)
        return GL_AMBIENT_AND_DIFFUSE;
    if (m_auiRS[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1)
        return GL_DIFFUSE;
    if (m_auiRS[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1)
        return GL_AMBIENT;
    return 0;
}

// Whether a light GL is given (the first enabled ones, as many as GL takes)
// has a specular colour.
bool DeviceGL::SpecularLights() const
{
    GLint used = 0;
    for (const auto& entry : m_kLights) {
        if (used >= kMaxGLLights)
            break;
        if (!entry.second.enabled)
            continue;
        ++used;
        const ColorValue& s = entry.second.light.specular;
        if (s.r != 0.0f || s.g != 0.0f || s.b != 0.0f)
            return true;
    }
    return false;
}

// Returns whether the draw is lit.
bool DeviceGL::ApplyLighting(std::uint32_t fvf)
{
    const bool lighting = m_auiRS[RS_LIGHTING] && (fvf & FVF_POSITION_MASK) == FVF_XYZ;
    const GLenum tracked = lighting ? ColorMaterial(fvf) : 0;
    Enable(m_kGL.lighting, GL_LIGHTING, lighting);
    // The material's power depends on whether the lights shine specular.
    if (lighting && (m_uiDirty & DIRTY_LIGHTS)) {
        const bool specular = SpecularLights();
        if (specular != m_kGL.specularLights) {
            m_kGL.specularLights = specular;
            m_uiDirty |= DIRTY_MATERIAL;
        }
    }
    // A material colour that tracked vertex colours keeps the last of them
    // once tracking stops: the material is set again.
    if (m_kGL.colorMaterial != 0 && m_kGL.colorMaterial != tracked)
        m_uiDirty |= DIRTY_MATERIAL;
    if (lighting && (m_uiDirty & DIRTY_MATERIAL)) {
        if (m_kGL.colorMaterial != 0) {
            glDisable(GL_COLOR_MATERIAL);
            m_kGL.colorMaterial = 0;
        }
        // Only the colours GL does not hold already are handed over.
        const GLenum names[4] = {GL_DIFFUSE, GL_AMBIENT, GL_SPECULAR, GL_EMISSION};
        const ColorValue colors[4] = {m_kMaterial.diffuse, m_kMaterial.ambient, m_kMaterial.specular,
                                      m_kMaterial.emissive};
        auto same = [](const ColorValue& a, const ColorValue& b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        };
        bool send[4];
        for (int i = 0; i < 4; ++i)
            send[i] = !m_kGL.material || !same(colors[i], m_kGL.materialColors[i]);
        // Equal new diffuse and ambient colours, as most materials have, go in one call.
        if (send[0] && send[1] && same(colors[0], colors[1])) {
            const float v[4] = {colors[0].r, colors[0].g, colors[0].b, colors[0].a};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, v);
            m_kGL.materialColors[0] = m_kGL.materialColors[1] = colors[0];
            send[0] = send[1] = false;
        }
        for (int i = 0; i < 4; ++i) {
            if (!send[i])
                continue;
            const ColorValue& c = colors[i];
            const float v[4] = {c.r, c.g, c.b, c.a};
            glMaterialfv(GL_FRONT_AND_BACK, names[i], v);
            m_kGL.materialColors[i] = c;
        }
        // A black specular colour, the material's or every light's, adds
        // nothing at any power: GL is given power 0 then, for which the
        // driver builds its vertex program without the power term, so that
        // draws that differ only in their power share one program.
        const ColorValue& spec = m_kMaterial.specular;
        const bool black = (spec.r == 0.0f && spec.g == 0.0f && spec.b == 0.0f) || !m_kGL.specularLights;
        const float shininess = black ? 0.0f : std::clamp(m_kMaterial.power, 0.0f, 128.0f);
        if (!m_kGL.material || shininess != m_kGL.shininess) {
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
            m_kGL.shininess = shininess;
        }
        m_kGL.material = true;
        m_uiDirty &= ~DIRTY_MATERIAL;
    }
    if (m_kGL.colorMaterial != tracked) {
        if (tracked) {
            glColorMaterial(GL_FRONT_AND_BACK, tracked);
            glEnable(GL_COLOR_MATERIAL);
            // Vertex colours now write into GL's material.
            m_kGL.material = false;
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
    GLint used = 0;
    for (const auto& entry : m_kLights) {
        const LightSlot& slot = entry.second;
        if (used >= kMaxGLLights)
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
    for (GLint i = used; i < kMaxGLLights; ++i)
        glDisable(GL_LIGHT0 + GLenum(i));
    glPopMatrix();
    return true;
}

} // namespace gfx::gl
