// An image as the engine holds it: a stack of mipmap levels of one pixel format
// in one contiguous buffer, with an optional palette and a revision that renderers
// compare to know when to upload the image again.
#pragma once

#include "engine/core/NiObject.h"
#include "engine/image/NiPalette.h"
#include "engine/image/NiPixelFormat.h"

#include <cstdint>

class NiPixelData : public NiObject {
public:
    NiDeclareTypeRecord

    // Levels 0 computes the full mipmap chain (one level unless both sides are
    // powers of two). The buffer's contents are undefined. A layout whose size
    // does not fit 32 bits, or a buffer that cannot be had, leaves the object
    // empty (no levels).
    NiPixelData(std::uint32_t width, std::uint32_t height, const NiPixelFormat& format,
                std::uint32_t levels = 0);
    // Copies the layout and buffer; a palette is copied into a palette of its own.
    NiPixelData(const NiPixelData& other);
    ~NiPixelData() override;
    NiPixelData& operator=(const NiPixelData&) = delete;

    // An empty object for the scene-file loader: PAL8, no levels.
    static NiObject* CreateObject();

    // Start of a level in the buffer; the level must exist.
    std::uint8_t* GetPixels(std::uint32_t level = 0);
    const std::uint8_t* GetPixels(std::uint32_t level = 0) const;
    // One pixel of a level; null for the compressed formats.
    std::uint8_t* GetPixel(std::uint32_t x, std::uint32_t y, std::uint32_t level = 0);

    // Level sizes and offsets; 0 for a level that does not exist.
    std::uint32_t GetWidth(std::uint32_t level = 0) const
    {
        return level < m_uiMipmapLevels ? m_puiWidths[level] : 0;
    }
    std::uint32_t GetHeight(std::uint32_t level = 0) const
    {
        return level < m_uiMipmapLevels ? m_puiHeights[level] : 0;
    }
    // Offset of a level; GetOffset(GetMipmapLevels()) is the total size.
    std::uint32_t GetOffset(std::uint32_t level) const
    {
        return level <= m_uiMipmapLevels && m_puiOffsets ? m_puiOffsets[level] : 0;
    }
    std::uint32_t GetSizeInBytes(std::uint32_t level) const
    {
        return level < m_uiMipmapLevels ? m_puiOffsets[level + 1] - m_puiOffsets[level] : 0;
    }
    std::uint32_t GetTotalSizeInBytes() const { return GetOffset(m_uiMipmapLevels); }
    std::uint32_t GetMipmapLevels() const { return m_uiMipmapLevels; }
    std::uint32_t GetBytesPerPixel() const { return m_uiBytesPerPixel; }
    const NiPixelFormat& GetPixelFormat() const { return m_kFormat; }

    NiPalette* GetPalette() const { return m_spPalette; }
    void SetPalette(NiPalette* palette) { m_spPalette = palette; }

    // Whoever changes the pixels after a renderer has seen them raises the revision.
    std::uint32_t GetRevision() const { return m_uiRevision; }
    void SetRevision(std::uint32_t revision) { m_uiRevision = revision; }
    void MarkAsChanged() { ++m_uiRevision; }

    // Record: the format's eight words, the palette link, the level count, bytes
    // per pixel, width, height and offset of each level, the total size and the
    // buffer. A layout that does not hold its levels fails the load.
    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

private:
    NiPixelData();
    void FreeBuffers();

    NiPixelFormat m_kFormat;
    NiPointer<NiPalette> m_spPalette;
    std::uint8_t* m_pucPixels = nullptr;
    std::uint32_t* m_puiWidths = nullptr;
    std::uint32_t* m_puiHeights = nullptr;
    std::uint32_t* m_puiOffsets = nullptr;
    std::uint32_t m_uiMipmapLevels = 0;
    std::uint32_t m_uiBytesPerPixel = 0;
    std::uint32_t m_uiRevision = 1;
};
