// The stream ring: one GL buffer that vertices and indices read once are
// written into front to back, unsynchronized, with a new store when full.
#include "platform/gfx/gl/GfxGLInternal.h"

namespace gfx::gl {

StreamRing::~StreamRing()
{
    if (m_uiBuffer)
        glDeleteBuffers(1, &m_uiBuffer);
}

void* StreamRing::Map(std::size_t bytes, std::size_t& offset)
{
    // Half the ring at most: larger writes would take a store each.
    if (bytes == 0 || bytes > kBytes / 2)
        return nullptr;
    if (!m_uiBuffer)
        glGenBuffers(1, &m_uiBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiBuffer);
    std::size_t head = (m_uiHead + 15) & ~std::size_t(15);
    if (head > kBytes || kBytes - head < bytes) {
        // A new store: draws still queued keep reading the old one.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kBytes), nullptr, GL_STREAM_DRAW);
        ++m_uiGeneration;
        head = 0;
    }
    // Nothing queued reads this range of the store: no wait for the driver.
    void* memory =
        glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(head), GLsizeiptr(bytes),
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!memory) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return nullptr;
    }
    m_uiHead = head + bytes;
    offset = head;
    return memory;
}

bool StreamRing::Unmap()
{
    const bool kept = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!kept) {
        // The store's content is undefined: the next write takes a new one.
        m_uiHead = kBytes;
    }
    return kept;
}

} // namespace gfx::gl
