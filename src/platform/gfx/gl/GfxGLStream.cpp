// The stream ring: two GL stores that vertices and indices read once are
// written into front to back, unsynchronized; a store is written again from
// its start once a fence after its last write has passed, else it takes new
// storage.
#include "platform/gfx/gl/GfxGLInternal.h"

#include <algorithm>

namespace gfx::gl {

StreamRing::~StreamRing()
{
    for (Store& store : m_akStores) {
        if (store.fence)
            glDeleteSync(store.fence);
        if (store.buffer)
            glDeleteBuffers(1, &store.buffer);
    }
}

void StreamRing::Fence()
{
    for (Store& store : m_akStores) {
        if (!store.written)
            continue;
        if (store.fence)
            glDeleteSync(store.fence);
        store.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        store.written = false;
    }
}

void StreamRing::NextStore(std::size_t bytes)
{
    const std::size_t filled = m_akStores[m_uiCurrent].size;
    m_uiCurrent ^= 1;
    Store& store = m_akStores[m_uiCurrent];
    bool done = false;
    if (!store.buffer) {
        glGenBuffers(1, &store.buffer);
    } else if (store.fence && !store.written) {
        // A look, not a wait.
        const GLenum state = glClientWaitSync(store.fence, 0, 0);
        done = state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED;
    }
    if (store.fence) {
        glDeleteSync(store.fence);
        store.fence = nullptr;
    }
    Context::Get()->BindArrayBuffer(store.buffer);
    if (!done || store.size < bytes) {
        // New storage; draws still queued keep reading the old. A store
        // needed again before its draws are done grows: what a frame streams
        // then fits in one store and the other is free when writing returns.
        std::size_t size = std::max({store.size, std::min(kMaxBytes, filled * 2), kMinBytes});
        while (size < bytes)
            size *= 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), nullptr, GL_STREAM_DRAW);
        store.size = size;
    }
    store.written = false;
    ++m_uiGeneration;
    m_uiHead = 0;
}

void* StreamRing::Map(std::size_t bytes, std::size_t& offset)
{
    // Half the largest store at most: larger writes draw from memory.
    if (bytes == 0 || bytes > kMaxBytes / 2)
        return nullptr;
    const std::size_t size = m_akStores[m_uiCurrent].size;
    std::size_t head = (m_uiHead + 15) & ~std::size_t(15);
    if (head > size || size - head < bytes) {
        NextStore(bytes);
        head = 0;
    } else {
        Context::Get()->BindArrayBuffer(Buffer());
    }
    // Nothing queued reads this range of the store: no wait for the driver.
    void* memory =
        glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(head), GLsizeiptr(bytes),
                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!memory)
        return nullptr;
    // A fence placed before this write no longer covers the store.
    m_akStores[m_uiCurrent].written = true;
    m_uiHead = head + bytes;
    offset = head;
    return memory;
}

bool StreamRing::Unmap()
{
    const bool kept = glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
    if (!kept) {
        // The store's content is undefined: the next write takes the other.
        m_uiHead = m_akStores[m_uiCurrent].size + 16;
    }
    return kept;
}

} // namespace gfx::gl
