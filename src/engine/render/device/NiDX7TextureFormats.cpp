/*
 * Maps pixel formats between the engine's and the device's descriptions, records which formats a
 * device offers, and picks one of them for a texture. FindDeviceFormats or SetSlot has to fill the
 * table before either choice function can return a format. ChooseDeviceFormat starts from a real
 * source format and also asks the image converter, while FindTextureFormat goes by the preferences
 * and the filled slots alone. Both return pointers into the table, which owns the entries, so a
 * result is valid only until Clear runs, and FindDeviceFormats begins with Clear.
 */
#include "engine/render/device/NiDX7TextureFormats.h"

#include "engine/image/NiImageConverter.h"

#include <bit>

namespace NiDX7TextureFormats {

void PixelFormatFromDD(NiPixelFormat& out, const gfx::PixelFormat& in)
{
    // The palette flag is tested before PF_RGB because PixelFormatToDD sets both for a palettized
    // format; in the other order such a format would be rebuilt from its masks as plain RGB.
    if (in.flags & gfx::PF_PALETTEINDEXED8) {
        out = NiPixelFormat::PAL8;
        return;
    }
    if (in.flags & gfx::PF_RGB) {
        // A z-pixel format keeps a z mask where the alpha mask would be.
        std::uint32_t alpha = (in.flags & gfx::PF_ZPIXELS) ? 0 : in.alphaMask;
        out = NiPixelFormat(in.redMask, in.greenMask, in.blueMask, alpha, in.bitCount);
        return;
    }
    // A FourCC that is none of the three below keeps the kind out already held, so out is an input
    // here as well as the result.
    std::uint32_t kind = out.GetFormat();
    if (in.fourCC == gfx::FOURCC_DXT1)
        kind = NiPixelFormat::FORMAT_DXT1;
    else if (in.fourCC == gfx::FOURCC_DXT3)
        kind = NiPixelFormat::FORMAT_DXT3;
    else if (in.fourCC == gfx::FOURCC_DXT5)
        kind = NiPixelFormat::FORMAT_DXT5;
    out = NiPixelFormat::FromWords(kind, 0, 0, 0, 0, 0, kind, 0);
}

void PixelFormatToDD(const NiPixelFormat& in, gfx::PixelFormat& out)
{
    // Starting from a fresh description matters for the compressed cases, which return early and
    // set nothing beyond size, flags and FourCC.
    out = gfx::PixelFormat{};
    out.size = 32;
    switch (in.GetFormat()) {
    case NiPixelFormat::FORMAT_DXT1:
        out.flags = gfx::PF_FOURCC;
        out.fourCC = gfx::FOURCC_DXT1;
        return;
    case NiPixelFormat::FORMAT_DXT3:
        out.flags = gfx::PF_FOURCC;
        out.fourCC = gfx::FOURCC_DXT3;
        return;
    case NiPixelFormat::FORMAT_DXT5:
        out.flags = gfx::PF_FOURCC;
        out.fourCC = gfx::FOURCC_DXT5;
        return;
    case NiPixelFormat::FORMAT_PAL:
    case NiPixelFormat::FORMAT_PALALPHA:
        out.flags = gfx::PF_RGB | gfx::PF_PALETTEINDEXED8;
        break;
    default:
        // The alpha flag follows the mask: an alpha mask of 0xF000 sets PF_ALPHAPIXELS, a mask of
        // 0 leaves it off. Matches relies on that flag to tell formats with and without alpha
        // apart.
        out.flags = gfx::PF_RGB | (in.GetAlphaMask() ? gfx::PF_ALPHAPIXELS : 0u);
        break;
    }
    out.bitCount = in.GetBitsPerPixel();
    out.redMask = in.GetRedMask();
    out.greenMask = in.GetGreenMask();
    out.blueMask = in.GetBlueMask();
    out.alphaMask = in.GetAlphaMask();
}

namespace {

using Table = NiDX7TextureFormatTable;

// Tries slots in order; the first filled one the converter can reach wins.
struct Chooser {
    const NiPixelFormat& source;
    const Table& table;
    NiImageConverter* converter;
    // An empty slot is skipped before the converter is asked. Null means no slot of the list
    // passed, which lets callers go on to a less wanted list.
    const NiDX7TextureFormat* Try(std::initializer_list<std::uint32_t> slots) const
    {
        for (std::uint32_t s : slots) {
            const NiDX7TextureFormat* f = table.Get(s);
            if (f && converter->CanConvertPixelData(source, f->m_kFormat))
                return f;
        }
        return nullptr;
    }
};

} // namespace

const NiDX7TextureFormat* ChooseDeviceFormat(const NiPixelFormat& source,
                                             const NiTexture::FormatPreferences& preferences,
                                             const Table& table, bool trueColor)
{
    const std::uint32_t layout = preferences.m_uiPixelLayout;
    const std::uint32_t mipmap = preferences.m_uiMipmapMode;
    const std::uint32_t alpha = preferences.m_uiAlphaMode;
    // Without a true-colour display the 32-bit order is only for an explicit
    // true-colour wish; with one, the 16-bit order only for a high-colour wish.
    const bool order32 = trueColor ? layout != 1 : layout == 2;
    Chooser c{source, table, NiImageConverter::GetConverter()};
    const NiDX7TextureFormat* f = nullptr;

    // For sources treated as opaque. Slots with an alpha channel are acceptable but come late, the
    // two 16-bit ones last of all. With layout 2, an empty RGB888 slot and a usable ARGB8888 slot,
    // the result is ARGB8888, ahead of RGB555.
    auto rgb = [&]() -> const NiDX7TextureFormat* {
        if (layout == 3 && (f = c.Try({Table::DXT1, Table::DXT3, Table::DXT5})))
            return f;
        if ((f = order32 ? c.Try({Table::RGB888, Table::ARGB8888, Table::RGB555, Table::RGB565})
                         : c.Try({Table::RGB555, Table::RGB565, Table::RGB888, Table::ARGB8888})))
            return f;
        return c.Try({Table::ARGB1555, Table::ARGB4444});
    };
    // For sources that may carry alpha, so no RGB slot is listed and the result is null rather
    // than an uncompressed format that drops the channel. Alpha mode 1 puts the one-bit format
    // ahead of ARGB4444, other modes the reverse: layout 1 with alpha mode 2 tries ARGB4444,
    // ARGB8888, then ARGB1555.
    auto withAlpha = [&]() -> const NiDX7TextureFormat* {
        if (layout == 3) {
            f = alpha == 1 ? c.Try({Table::DXT1, Table::DXT3, Table::DXT5})
                           : c.Try({Table::DXT3, Table::DXT5, Table::DXT1});
            if (f)
                return f;
        }
        if (order32)
            return alpha == 1 ? c.Try({Table::ARGB8888, Table::ARGB1555, Table::ARGB4444})
                              : c.Try({Table::ARGB8888, Table::ARGB4444, Table::ARGB1555});
        return alpha == 1 ? c.Try({Table::ARGB1555, Table::ARGB4444, Table::ARGB8888})
                          : c.Try({Table::ARGB4444, Table::ARGB8888, Table::ARGB1555});
    };

    switch (source.GetFormat()) {
    case NiPixelFormat::FORMAT_PAL: {
        // Mipmap mode 2 defers to the global default, so the same preferences can give a different
        // answer once that default changes.
        bool noMipmaps = mipmap == 0 || (mipmap == 2 && !NiTexture::GetDefaultMipmapping());
        // The palette is kept for layout 0, or for layout 5 when no mipmaps are wanted. In other
        // cases, or when PAL8 is not usable, the source is expanded through the opaque order.
        if ((layout == 5 && noMipmaps) || layout == 0) {
            if ((f = c.Try({Table::PAL8})))
                return f;
        }
        return rgb();
    }
    case NiPixelFormat::FORMAT_RGB:
        return rgb();
    case NiPixelFormat::FORMAT_DXT1:
    case NiPixelFormat::FORMAT_DXT3:
    case NiPixelFormat::FORMAT_DXT5:
        if (layout != 1 && layout != 2) {
            // Relies on the engine's three DXT constants being consecutive and in the order of the
            // slots: FORMAT_DXT3 gives 7 + 1 = 8, the DXT3 slot. Reordering either enum breaks
            // this.
            std::uint32_t same = Table::DXT1 + (source.GetFormat() - NiPixelFormat::FORMAT_DXT1);
            if ((f = c.Try({same})))
                return f;
        }
        return withAlpha();
    case NiPixelFormat::FORMAT_RGBA:
    case NiPixelFormat::FORMAT_PALALPHA:
        return withAlpha();
    default:
        return nullptr;
    }
}

const NiDX7TextureFormat* FindTextureFormat(const NiTexture::FormatPreferences& preferences,
                                            const Table& table, bool trueColor)
{
    std::uint32_t layout = preferences.m_uiPixelLayout;
    const std::uint32_t alpha = preferences.m_uiAlphaMode;
    // Layout 5 leaves the choice to the display and is resolved here to the 32-bit or the 16-bit
    // row. Layout 4 and values above 5 end in the null default of the last switch.
    if (layout == 5)
        layout = trueColor ? 2 : 1;
    auto first = [&](std::initializer_list<std::uint32_t> slots) -> const NiDX7TextureFormat* {
        for (std::uint32_t s : slots)
            if (const NiDX7TextureFormat* f = table.Get(s))
                return f;
        return nullptr;
    };
    // Row 1 starts with 16-bit slots, the other row with 32-bit ones. Alpha mode 2 leaves ARGB1555
    // out of both, so a device with only that alpha format yields null instead of one-bit alpha.
    auto row = [&](std::uint32_t l) -> const NiDX7TextureFormat* {
        if (l == 1) {
            switch (alpha) {
            case 0:
                return first({Table::RGB555, Table::RGB565, Table::RGB888, Table::ARGB8888, Table::ARGB1555,
                              Table::ARGB4444});
            case 1:
                return first({Table::ARGB1555, Table::ARGB4444, Table::ARGB8888});
            case 2:
                return first({Table::ARGB4444, Table::ARGB8888});
            default:
                return nullptr;
            }
        }
        switch (alpha) {
        case 0:
            return first({Table::RGB888, Table::ARGB8888, Table::RGB555, Table::RGB565, Table::ARGB1555,
                          Table::ARGB4444});
        case 1:
            return first({Table::ARGB8888, Table::ARGB1555, Table::ARGB4444});
        case 2:
            return first({Table::ARGB8888, Table::ARGB4444});
        default:
            return nullptr;
        }
    };
    // Without the wanted DXT slot the choice falls back to the 16-bit row, whatever trueColor
    // says. Alpha mode 3 gets null here and in row, so PAL8 under layout 0 is the only format it
    // can receive.
    auto compressed = [&]() -> const NiDX7TextureFormat* {
        if (alpha == 3)
            return nullptr;
        const NiDX7TextureFormat* f =
            first({alpha == 2 ? std::uint32_t(Table::DXT3) : std::uint32_t(Table::DXT1)});
        return f ? f : row(1);
    };
    switch (layout) {
    case 0:
        if (alpha == 0 || alpha == 3) {
            if (const NiDX7TextureFormat* f = first({Table::PAL8}))
                return f;
        }
        return compressed();
    case 1:
    case 2:
        return row(layout);
    case 3:
        return compressed();
    default:
        return nullptr;
    }
}

} // namespace NiDX7TextureFormats

namespace {

// One row of the search table: flags required and forbidden, bit count (0 any),
// channel sizes (-1 any) and FourCC (0 none).
struct SlotRow {
    std::uint32_t slot;
    std::uint32_t required;
    std::uint32_t forbidden;
    std::uint32_t bits;
    int red, green, blue, alpha;
    std::uint32_t fourCC;
};

// Each row names its slot, so rows need not follow the enum; their order decides the order of
// Formats(). The forbidden flags do real work: RGB555 accepts any alpha size, and only the ban on
// PF_ALPHAPIXELS keeps an ARGB1555 format out of it.
constexpr SlotRow kRows[] = {
    {NiDX7TextureFormatTable::ARGB4444, gfx::PF_RGB | gfx::PF_ALPHAPIXELS, gfx::PF_PALETTEINDEXED8, 16, 4, 4,
     4, 4, 0},
    {NiDX7TextureFormatTable::PAL8, gfx::PF_PALETTEINDEXED8, gfx::PF_ALPHAPIXELS, 8, -1, -1, -1, -1, 0},
    {NiDX7TextureFormatTable::RGB555, gfx::PF_RGB, gfx::PF_ALPHAPIXELS | gfx::PF_PALETTEINDEXED8, 16, 5, 5, 5,
     -1, 0},
    {NiDX7TextureFormatTable::RGB565, gfx::PF_RGB, gfx::PF_ALPHAPIXELS | gfx::PF_PALETTEINDEXED8, 16, 5, 6, 5,
     -1, 0},
    {NiDX7TextureFormatTable::RGB888, gfx::PF_RGB, gfx::PF_ALPHAPIXELS | gfx::PF_PALETTEINDEXED8, 32, 8, 8, 8,
     -1, 0},
    {NiDX7TextureFormatTable::ARGB1555, gfx::PF_RGB | gfx::PF_ALPHAPIXELS, gfx::PF_PALETTEINDEXED8, 16, 5, 5,
     5, 1, 0},
    {NiDX7TextureFormatTable::ARGB8888, gfx::PF_RGB | gfx::PF_ALPHAPIXELS, gfx::PF_PALETTEINDEXED8, 32, 8, 8,
     8, 8, 0},
    {NiDX7TextureFormatTable::DXT1, 0, gfx::PF_RGB | gfx::PF_PALETTEINDEXED8, 0, -1, -1, -1, -1,
     gfx::FOURCC_DXT1},
    {NiDX7TextureFormatTable::DXT3, 0, gfx::PF_RGB | gfx::PF_PALETTEINDEXED8, 0, -1, -1, -1, -1,
     gfx::FOURCC_DXT3},
    {NiDX7TextureFormatTable::DXT5, 0, gfx::PF_RGB | gfx::PF_PALETTEINDEXED8, 0, -1, -1, -1, -1,
     gfx::FOURCC_DXT5},
};

// Counts set bits, so 0x07E0 gives 6 wherever the channel lies in the pixel.
int ChannelBits(std::uint32_t mask) { return std::popcount(mask); }

bool Matches(const SlotRow& row, const gfx::PixelFormat& f)
{
    // All required flags must be present, and a single forbidden one rejects the format.
    if ((f.flags & row.required) != row.required || (f.flags & row.forbidden))
        return false;
    if (row.bits && f.bitCount != row.bits)
        return false;
    if (row.fourCC && f.fourCC != row.fourCC)
        return false;
    // Sizes are measured on the converted format, so a z mask stored in the alpha field counts as
    // alpha size 0.
    NiPixelFormat engine;
    NiDX7TextureFormats::PixelFormatFromDD(engine, f);
    const int sizes[4] = {ChannelBits(engine.GetRedMask()), ChannelBits(engine.GetGreenMask()),
                          ChannelBits(engine.GetBlueMask()), ChannelBits(engine.GetAlphaMask())};
    const int want[4] = {row.red, row.green, row.blue, row.alpha};
    for (int i = 0; i < 4; ++i)
        if (want[i] >= 0 && sizes[i] != want[i])
            return false;
    return true;
}

// Carries one row into the enumeration callback and its match back out. The match is copied, so
// nothing depends on the callback's reference after the callback returns.
struct SearchContext {
    const SlotRow* row;
    const gfx::PixelFormat* found;
    gfx::PixelFormat copy;
};

} // namespace

bool NiDX7TextureFormatTable::FindDeviceFormats(gfx::Device* device)
{
    Clear();
    for (const SlotRow& row : kRows) {
        SearchContext ctx{&row, nullptr, {}};
        gfx::Result r = device->EnumTextureFormats(
            [](const gfx::PixelFormat& f, void* context) {
                auto* c = static_cast<SearchContext*>(context);
                if (Matches(*c->row, f)) {
                    c->copy = f;
                    c->found = &c->copy;
                    // False ends the enumeration at the first match, so a later format that also
                    // fits cannot replace it.
                    return false;
                }
                return true;
            },
            &ctx);
        // Slots filled by earlier rows stay filled when a later enumeration fails.
        if (gfx::Failed(r))
            return false;
        if (ctx.found) {
            NiPixelFormat engine;
            NiDX7TextureFormats::PixelFormatFromDD(engine, *ctx.found);
            SetSlot(row.slot, engine);
        }
    }
    // True means only that the enumerations ran; with no match at all the table is empty and
    // HasAny() is false.
    return true;
}

// The vector owns the entry and the slot array only points at it. Filling a slot again redirects
// the slot, while the earlier entry lives on in the vector, still seen by HasFormat, until Clear.
void NiDX7TextureFormatTable::SetSlot(std::uint32_t slot, const NiPixelFormat& format)
{
    // NO_SLOT equals SLOT_COUNT and is therefore ignored here.
    if (slot >= SLOT_COUNT)
        return;
    auto* f = new NiDX7TextureFormat{format, slot};
    m_kFormats.push_back(f);
    m_apkSlots[slot] = f;
}

bool NiDX7TextureFormatTable::HasFormat(const NiPixelFormat& format) const
{
    for (const NiDX7TextureFormat* f : m_kFormats)
        if (f->m_kFormat.GetLayoutBits() == format.GetLayoutBits() &&
            f->m_kFormat.GetShiftBits() == format.GetShiftBits())
            return true;
    return false;
}

void NiDX7TextureFormatTable::Clear()
{
    for (NiDX7TextureFormat* f : m_kFormats)
        delete f;
    m_kFormats.clear();
    // The slots point at the entries just deleted, so they must be reset before Get is called
    // again.
    for (auto& s : m_apkSlots)
        s = nullptr;
}
