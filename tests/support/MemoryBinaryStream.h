// An engine byte stream over memory: reads a byte string and collects what is
// written, so tests and benchmarks load and save scene files without a disk.
// Header-only: it needs the engine library, which the support library lacks.
#pragma once

#include "engine/core/NiBinaryStream.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

class MemoryBinaryStream : public NiBinaryStream {
public:
    MemoryBinaryStream() = default;
    // Reads a copy of the bytes.
    explicit MemoryBinaryStream(std::string bytes)
        : m_copy(std::move(bytes)), m_data(m_copy.data()), m_size(m_copy.size())
    {
    }
    // Reads bytes that the caller keeps alive.
    MemoryBinaryStream(const char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool IsGood() override { return m_good; }

    unsigned int Read(void* buffer, unsigned int bytes) override
    {
        std::size_t left = m_size - m_position;
        std::size_t n = bytes < left ? bytes : left;
        if (n)
            std::memcpy(buffer, m_data + m_position, n);
        m_position += n;
        return static_cast<unsigned int>(n);
    }

    unsigned int Write(const void* buffer, unsigned int bytes) override
    {
        if (!m_good)
            return 0;
        if (m_written.size() + bytes > m_writeLimit) {
            m_good = false;
            return 0;
        }
        m_written.append(static_cast<const char*>(buffer), bytes);
        return bytes;
    }

    // Starts reading from the beginning again.
    void Rewind() { m_position = 0; }
    std::size_t Position() const { return m_position; }
    const std::string& Written() const { return m_written; }
    // Writes that would pass this many bytes in total fail (a full disk).
    void SetWriteLimit(std::size_t bytes) { m_writeLimit = bytes; }

private:
    std::string m_copy;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
    std::string m_written;
    std::size_t m_writeLimit = static_cast<std::size_t>(-1);
    bool m_good = true;
};
