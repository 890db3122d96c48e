// OpenGL back end: the device's visibility queries, as GL occlusion queries
// counting the samples that pass.
#include "platform/gfx/gl/GfxGLDevice.h"

namespace gfx::gl {

DeviceGL::QueryPool::~QueryPool()
{
    // Names exist only after the first query began, and deleting them needs a context.
    if (made && Context::Get())
        glDeleteQueries(GLsizei(VISIBILITY_QUERY_SLOTS), ids);
}

Result DeviceGL::BeginVisibilityQuery(std::uint32_t slot)
{
    // GL allows one open query per target, so a second begin is refused until the first ends.
    if (slot >= VISIBILITY_QUERY_SLOTS || m_kQueries.open >= 0)
        return ERR_INVALIDPARAMS;
    BeginGL();
    if (!m_kQueries.made) {
        glGenQueries(GLsizei(VISIBILITY_QUERY_SLOTS), m_kQueries.ids);
        m_kQueries.made = true;
    }
    glBeginQuery(GL_SAMPLES_PASSED, m_kQueries.ids[slot]);
    m_kQueries.open = std::int32_t(slot);
    m_kQueries.ended[slot] = false;
    return OK;
}

Result DeviceGL::EndVisibilityQuery(std::uint32_t slot)
{
    // open is tested for -1 first, as the cast would turn it into 4294967295.
    if (m_kQueries.open < 0 || std::uint32_t(m_kQueries.open) != slot)
        return ERR_INVALIDPARAMS;
    glEndQuery(GL_SAMPLES_PASSED);
    m_kQueries.open = -1;
    m_kQueries.ended[slot] = true;
    return OK;
}

Result DeviceGL::GetVisibilityQueryResult(std::uint32_t slot, std::uint32_t& samples)
{
    samples = 0;
    if (slot >= VISIBILITY_QUERY_SLOTS || !m_kQueries.ended[slot])
        return ERR_INVALIDPARAMS;
    GLuint value = 0;
    // Asking for the result waits until the GPU has finished the query, so an early call can
    // stall.
    glGetQueryObjectuiv(m_kQueries.ids[slot], GL_QUERY_RESULT, &value);
    samples = value;
    return OK;
}

} // namespace gfx::gl
