// Texture formats of the device renderer: conversion between the engine's
// pixel formats and the device's, the ten-slot table of device texture formats
// found on a device, and the choice of a device format for a texture.
#pragma once

#include "engine/image/NiPixelFormat.h"
#include "engine/texture/NiTexture.h"
#include "platform/gfx/GfxDevice.h"

#include <cstdint>
#include <vector>

// A device texture format: the engine form of it and its slot in the table.
struct NiDX7TextureFormat {
    NiPixelFormat m_kFormat;
    std::uint32_t m_uiSlot;
};

// The table: slot -> the device's format, or null when it has none.
class NiDX7TextureFormatTable {
public:
    enum Slot : std::uint32_t {
        RGB555 = 0,
        RGB565 = 1,
        RGB888 = 2,
        ARGB1555 = 3,
        ARGB4444 = 4,
        ARGB8888 = 5,
        PAL8 = 6,
        DXT1 = 7,
        DXT3 = 8,
        DXT5 = 9,
        SLOT_COUNT = 10,
        NO_SLOT = 10
    };

    NiDX7TextureFormatTable() = default;
    NiDX7TextureFormatTable(const NiDX7TextureFormatTable&) = delete;
    NiDX7TextureFormatTable& operator=(const NiDX7TextureFormatTable&) = delete;

    // Searches the device's texture formats row by row in the table's search
    // order; the first matching format of the enumeration fills a slot. False
    // when the enumeration fails.
    bool FindDeviceFormats(gfx::Device* device);
    // Fills one slot directly (tests and devices that describe formats themselves).
    void SetSlot(std::uint32_t slot, const NiPixelFormat& format);
    void Clear();

    const NiDX7TextureFormat* Get(std::uint32_t slot) const
    {
        return slot < SLOT_COUNT ? m_apkSlots[slot] : nullptr;
    }
    const std::vector<NiDX7TextureFormat*>& Formats() const { return m_kFormats; }
    bool HasAny() const { return !m_kFormats.empty(); }
    // Whether one of the device's formats has the same channel sizes and shifts.
    bool HasFormat(const NiPixelFormat& format) const;
    ~NiDX7TextureFormatTable() { Clear(); }

private:
    std::vector<NiDX7TextureFormat*> m_kFormats;
    const NiDX7TextureFormat* m_apkSlots[SLOT_COUNT] = {};
};

namespace NiDX7TextureFormats {

// The engine's description of a device pixel format.
void PixelFormatFromDD(NiPixelFormat& out, const gfx::PixelFormat& in);
// The device's description of an engine pixel format.
void PixelFormatToDD(const NiPixelFormat& in, gfx::PixelFormat& out);

// The device format to convert a source texture into, or null. Candidates are
// tried in the order the preferences give and taken when their slot is filled
// and the image converter can convert into them. trueColor is the renderer's
// capability of a display mode of more than 16 bits.
const NiDX7TextureFormat* ChooseDeviceFormat(const NiPixelFormat& source,
                                             const NiTexture::FormatPreferences& preferences,
                                             const NiDX7TextureFormatTable& table, bool trueColor);

// The device format a texture with these preferences would prefer, or null,
// without asking the converter.
const NiDX7TextureFormat* FindTextureFormat(const NiTexture::FormatPreferences& preferences,
                                            const NiDX7TextureFormatTable& table, bool trueColor);

} // namespace NiDX7TextureFormats
