// The renderer's vertex buffers by geometry data: an open-addressed table,
// so that the lookup every draw makes reads one slot of one flat array
// rather than a chain of scattered nodes. At most half full; removal shifts
// later entries back, so no slot is ever a tombstone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class NiGeometryData;
namespace gfx {
class VertexBuffer;
}

class NiGeometryBufferTable {
public:
    // The buffer slot of data, or null when data has none.
    gfx::VertexBuffer** Find(const NiGeometryData* data)
    {
        if (m_kSlots.empty())
            return nullptr;
        for (std::size_t i = Home(data);; i = (i + 1) & Mask()) {
            Slot& slot = m_kSlots[i];
            if (slot.key == data)
                return &slot.buffer;
            if (!slot.key)
                return nullptr;
        }
    }
    bool Contains(const NiGeometryData* data) { return Find(data) != nullptr; }

    // Adds data's buffer; data must not be in the table yet.
    void Insert(const NiGeometryData* data, gfx::VertexBuffer* buffer)
    {
        if ((m_uiCount + 1) * 2 > m_kSlots.size())
            Grow();
        Place(data, buffer);
        ++m_uiCount;
    }

    // Removes data and hands back its buffer (null when it had none).
    gfx::VertexBuffer* Remove(const NiGeometryData* data)
    {
        if (m_kSlots.empty())
            return nullptr;
        std::size_t i = Home(data);
        while (m_kSlots[i].key != data) {
            if (!m_kSlots[i].key)
                return nullptr;
            i = (i + 1) & Mask();
        }
        gfx::VertexBuffer* buffer = m_kSlots[i].buffer;
        // Later entries of the run move back into the hole when their home
        // slot does not lie after it.
        for (std::size_t j = (i + 1) & Mask(); m_kSlots[j].key; j = (j + 1) & Mask()) {
            const std::size_t home = Home(m_kSlots[j].key);
            if (((j - home) & Mask()) >= ((j - i) & Mask())) {
                m_kSlots[i] = m_kSlots[j];
                i = j;
            }
        }
        m_kSlots[i] = Slot{};
        --m_uiCount;
        return buffer;
    }

    template <class F>
    void ForEach(F&& f)
    {
        for (Slot& slot : m_kSlots)
            if (slot.key)
                f(slot.key, slot.buffer);
    }
    void Clear()
    {
        std::vector<Slot>().swap(m_kSlots);
        m_uiCount = 0;
    }
    std::size_t Size() const { return m_uiCount; }

private:
    struct Slot {
        const NiGeometryData* key = nullptr;
        gfx::VertexBuffer* buffer = nullptr;
    };
    std::size_t Mask() const { return m_kSlots.size() - 1; }
    std::size_t Home(const NiGeometryData* data) const
    {
        // Fibonacci hashing of the address; its low bits are alignment.
        const std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(data)) * 0x9E3779B97F4A7C15ull;
        return std::size_t(h >> 32) & Mask();
    }
    void Place(const NiGeometryData* data, gfx::VertexBuffer* buffer)
    {
        std::size_t i = Home(data);
        while (m_kSlots[i].key)
            i = (i + 1) & Mask();
        m_kSlots[i] = Slot{data, buffer};
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_kSlots);
        m_kSlots.resize(old.empty() ? 64 : old.size() * 2);
        for (const Slot& slot : old)
            if (slot.key)
                Place(slot.key, slot.buffer);
    }

    std::vector<Slot> m_kSlots; // a power of two long, or empty
    std::size_t m_uiCount = 0;
};
