// A ring of free, equally sized buffers (128-byte aligned) that are handed out
// and taken back, so that files and decoders reuse their buffers instead of
// allocating new ones on every open.
#pragma once

#include "engine/core/NiRefObject.h"

class NiMemCache : public NiRefObject {
public:
    explicit NiMemCache(unsigned int bufferSize);
    // Frees the buffers the ring holds.
    ~NiMemCache() override;

    // The oldest free buffer, or a new one when the ring is empty (null when
    // memory runs out).
    void* GetBuffer();
    // Puts a buffer back (null is ignored); a full ring doubles its capacity.
    void ReleaseBuffer(void* buffer);

    unsigned int GetBufferSize() const { return m_uiBufferSize; }

private:
    unsigned int m_uiBufferSize;
    void** m_ppRing;
    unsigned int m_uiCapacity;
    int m_iReadIndex; // -1 when the ring is empty
    unsigned int m_uiWriteIndex;
};
