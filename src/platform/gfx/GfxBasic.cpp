/*
 * Keeps surfaces, palettes and vertex buffers in ordinary memory, with the size arithmetic and the
 * capability record that go with them. CreateChain builds a top surface with its mipmap levels and
 * back buffers, charges video memory for all of them at once, and links them by counted
 * attachments that the destructor releases. Pixels change through Lock and Unlock or through Blt,
 * which finish with PushPixels and TouchContent; Flip swaps whole pixel buffers instead. Lock, Blt
 * and Flip refuse a lost surface until Restore. The decoder and the failure text are shared by the
 * whole process and have no lock of their own.
 */
#include "platform/gfx/GfxBasic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gfx {

const Guid DEVICE_TNLHAL = {0xf5049e78, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
const Guid DEVICE_HAL = {0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
const Guid DEVICE_RGB = {0xa4665c60, 0x2673, 0x11cf, {0xa3, 0x1a, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};

namespace {
// Null until SetCompressedDecoder is called, so a user of the getter has to allow for that.
CompressedDecoder s_pfnDecoder = nullptr;
char s_acFailure[256] = {};
} // namespace

void SetCompressedDecoder(CompressedDecoder decoder) { s_pfnDecoder = decoder; }
CompressedDecoder GetCompressedDecoder() { return s_pfnDecoder; }

const char* GetFailureText() { return s_acFailure; }
// Null clears the text. The message is copied, so the caller's buffer may go away afterwards.
void SetFailureText(const char* text)
{
    // Cut to the buffer: a failure text is a short message.
    const char* from = text ? text : "";
    // One byte is kept for the terminator: of a text of 300 characters the first 255 remain.
    const std::size_t length = std::min(std::strlen(from), sizeof(s_acFailure) - 1);
    std::memcpy(s_acFailure, from, length);
    s_acFailure[length] = '\0';
}

// Adds up the parts a vertex format names. Position, normal, diffuse colour and one texture set
// give 12 + 12 + 4 + 8 = 36 bytes. Each texture set counts as two floats, and a position type
// other than the two listed adds nothing.
std::uint32_t FvfStride(std::uint32_t fvf)
{
    std::uint32_t bytes = 0;
    switch (fvf & FVF_POSITION_MASK) {
    case FVF_XYZ:
        bytes = 12;
        break;
    case FVF_XYZRHW:
        bytes = 16;
        break;
    default:
        break;
    }
    if (fvf & FVF_NORMAL)
        bytes += 12;
    if (fvf & FVF_DIFFUSE)
        bytes += 4;
    if (fvf & FVF_SPECULAR)
        bytes += 4;
    bytes += 8 * ((fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT);
    return bytes;
}

bool IsCompressed(const PixelFormat& format) { return (format.flags & PF_FOURCC) != 0; }

// Compressed formats answer 0, since their pixels have no bytes of their own; sizes for them come
// from LevelBytes. Odd depths round up, so 15 bits take 2 bytes.
std::uint32_t BytesPerPixel(const PixelFormat& format)
{
    if (IsCompressed(format))
        return 0;
    if (format.flags & PF_PALETTEINDEXED8)
        return 1;
    return (format.bitCount + 7) / 8;
}

// Compressed levels are counted in whole 4 x 4 blocks: 5 x 5 pixels in DXT1 need 2 x 2 blocks of 8
// bytes, 32 in all. Uncompressed rows are counted without the padding that the BasicSurface
// constructor puts in the pitch. The product is widened to 64 bits before it can wrap.
std::uint64_t LevelBytes(const PixelFormat& format, std::uint32_t width, std::uint32_t height)
{
    if (IsCompressed(format)) {
        std::uint64_t blocks = std::uint64_t((width + 3) / 4) * ((height + 3) / 4);
        return blocks * (format.fourCC == FOURCC_DXT1 ? 8 : 16);
    }
    return std::uint64_t(width) * height * BytesPerPixel(format);
}

// Only the device bits, the type, the texture units and the largest texture size depend on the
// arguments; the rest is the same for every device.
DeviceDesc StandardDeviceDesc(bool hardware, bool tnl, std::uint16_t units, std::uint32_t maxTextureSize)
{
    DeviceDesc d;
    d.devCaps = (hardware ? std::uint32_t(DEVCAPS_HWRASTERIZATION | DEVCAPS_TEXTUREVIDEOMEMORY) : 0u) |
                (tnl ? std::uint32_t(DEVCAPS_HWTRANSFORMANDLIGHT) : 0u) | 0x1u; // floating-point vertices
    d.renderBitDepth = BD_16 | BD_32;
    d.zBufferBitDepth = BD_16 | BD_24 | BD_32;
    // Lines and triangles report identical abilities.
    for (PrimCaps* p : {&d.triCaps, &d.lineCaps}) {
        p->rasterCaps = RASTERCAPS_DITHER | RASTERCAPS_ZTEST | RASTERCAPS_FOGVERTEX | RASTERCAPS_FOGTABLE |
                        RASTERCAPS_ZFOG;
        p->zCmpCaps = 0xFF;
        p->alphaCmpCaps = 0xFF;
        // Every blend factor from zero to the saturated source alpha, which
        // only a source takes; the two "both" factors have no GL form.
        p->srcBlendCaps = 0x7FF;
        p->destBlendCaps = 0x3FF;
        p->shadeCaps = SHADECAPS_COLORGOURAUDRGB;
        p->textureCaps = TEXCAPS_PERSPECTIVE | TEXCAPS_POW2 | TEXCAPS_ALPHA | TEXCAPS_PROJECTED;
        p->textureFilterCaps = FILTERCAPS_NEAREST | FILTERCAPS_LINEAR | FILTERCAPS_MIPNEAREST |
                               FILTERCAPS_MIPLINEAR | FILTERCAPS_LINEARMIPNEAREST |
                               FILTERCAPS_LINEARMIPLINEAR | FILTERCAPS_MINFPOINT | FILTERCAPS_MINFLINEAR |
                               FILTERCAPS_MIPFPOINT | FILTERCAPS_MIPFLINEAR | FILTERCAPS_MAGFPOINT |
                               FILTERCAPS_MAGFLINEAR;
        p->textureBlendCaps = TBLENDCAPS_DECALALPHA | TBLENDCAPS_MODULATEALPHA | TBLENDCAPS_MODULATE;
        p->textureAddressCaps =
            TADDRESSCAPS_WRAP | TADDRESSCAPS_MIRROR | TADDRESSCAPS_CLAMP | TADDRESSCAPS_INDEPENDENTUV;
    }
    d.maxTextureWidth = d.maxTextureHeight = maxTextureSize;
    d.maxTextureRepeat = 8192;
    d.maxTextureAspectRatio = maxTextureSize;
    // Keep, zero, replace, saturating increment and decrement, invert.
    d.stencilCaps = 0x3F;
    d.fvfCaps = 8;
    std::uint32_t ops = 0;
    // Walks the operations as consecutive numbers and sets a bit for each, leaving out the two
    // bump mapping ones and premodulation.
    for (std::uint32_t op = TOP_DISABLE; op <= TOP_DOTPRODUCT3; ++op)
        if (op != TOP_BUMPENVMAP && op != TOP_BUMPENVMAPLUMINANCE && op != TOP_PREMODULATE)
            ops |= TexOpCap(op);
    d.textureOpCaps = ops;
    d.maxTextureBlendStages = units;
    d.maxSimultaneousTextures = units;
    d.maxActiveLights = 8;
    d.maxUserClipPlanes = 0;
    // tnl affects the type only together with hardware; without hardware it is the RGB device
    // either way.
    d.deviceType = hardware ? (tnl ? DEVICE_TNLHAL : DEVICE_HAL) : DEVICE_RGB;
    return d;
}

// Without entries the palette starts as all zeros rather than undefined.
BasicPalette::BasicPalette(const PaletteEntry* entries)
{
    if (entries)
        std::memcpy(m_akEntries, entries, sizeof(m_akEntries));
    else
        std::memset(m_akEntries, 0, sizeof(m_akEntries));
}

Result BasicPalette::GetEntries(std::uint32_t start, std::uint32_t count, PaletteEntry* out)
{
    // Compares count with what is left instead of adding: start 10 with count 0xFFFFFFFF would
    // wrap to 9 and pass. start is tested first because 256 - start would wrap as well. Start 256
    // with count 0 is accepted.
    if (!out || start > 256 || count > 256 - start)
        return ERR_INVALIDPARAMS;
    std::memcpy(out, m_akEntries + start, count * sizeof(PaletteEntry));
    return OK;
}

Result BasicPalette::SetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count,
                                const PaletteEntry* entries)
{
    if (!entries || start > 256 || count > 256 - start)
        return ERR_INVALIDPARAMS;
    std::memcpy(m_akEntries + start, entries, count * sizeof(PaletteEntry));
    // Rises with every successful call, even when the same colours are written, so a user can
    // notice a change by comparing numbers.
    ++m_uiRevision;
    return OK;
}

// Completes the description but allocates no pixels; CreateChain does that. Until then Lock and
// Blt answer ERR_UNSUPPORTED.
BasicSurface::BasicSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory)
    : m_kDesc(desc), m_spMemory(std::move(memory))
{
    // Takes the present loss count as the starting point, just as Restore does later.
    if (m_spMemory)
        m_uiRestoredAt = m_spMemory->losses;
    m_kDesc.flags |= SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    // A pixel address is handed out only in the copy that Lock fills.
    m_kDesc.surface = nullptr;
    if (IsCompressed(m_kDesc.pixelFormat)) {
        // Pitch and linear size exclude each other. The pitch of 0 is also how CreateChain
        // recognises a surface to be sized by linearSize.
        m_kDesc.flags = (m_kDesc.flags & ~SD_PITCH) | SD_LINEARSIZE;
        m_kDesc.pitch = 0;
        m_kDesc.linearSize =
            static_cast<std::uint32_t>(LevelBytes(m_kDesc.pixelFormat, desc.width, desc.height));
    } else {
        m_kDesc.flags = (m_kDesc.flags & ~SD_LINEARSIZE) | SD_PITCH;
        // Rows padded to 4 bytes, as display memory is.
        std::uint32_t row = desc.width * BytesPerPixel(m_kDesc.pixelFormat);
        // A row of 5 pixels at 3 bytes is 15 bytes and gets a pitch of 16.
        m_kDesc.pitch = static_cast<std::int32_t>((row + 3) & ~3u);
    }
}

// Gives back the references this surface holds. An attached surface that someone else still
// references outlives it.
BasicSurface::~BasicSurface()
{
    for (Surface* s : m_kAttached)
        s->Release();
    if (m_pkPalette)
        m_pkPalette->Release();
    if (m_pkClipper)
        m_pkClipper->Release();
    // Only the top of a chain carries a charge, so the sum is refunded once.
    if (m_spMemory && m_uiCharged)
        m_spMemory->Refund(m_uiCharged);
}

Result BasicSurface::GetSurfaceDesc(SurfaceDesc& desc)
{
    desc = m_kDesc;
    desc.surface = nullptr;
    return OK;
}

Result BasicSurface::GetPixelFormat(PixelFormat& format)
{
    format = m_kDesc.pixelFormat;
    return OK;
}

Result BasicSurface::GetCaps(std::uint32_t& caps)
{
    caps = m_kDesc.caps;
    return OK;
}

// Locks the whole surface only, one lock at a time; any rectangle is refused. The caller must step
// through rows by the returned pitch, not by width times pixel size.
Result BasicSurface::Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags)
{
    if (rect)
        return ERR_INVALIDPARAMS;
    if (Lost())
        return ERR_SURFACELOST;
    if (m_bLocked)
        return ERR_SURFACEBUSY;
    if (m_kPixels.empty())
        return ERR_UNSUPPORTED;
    // A caller that promises only to write saves the PullPixels.
    if (!(flags & LOCK_WRITEONLY))
        PullPixels();
    m_bLocked = true;
    desc = m_kDesc;
    desc.surface = m_kPixels.data();
    return OK;
}

// The lock flags are not remembered, so a lock used only for reading counts as a change of content
// too.
Result BasicSurface::Unlock(const Rect*)
{
    if (!m_bLocked)
        return ERR_NOTLOCKED;
    m_bLocked = false;
    PushPixels();
    TouchContent();
    return OK;
}

// Makes the surface usable again without refilling its pixels. It descends through back buffers
// and mipmap levels, each level reaching the next; other attachments, such as a depth buffer, need
// their own Restore.
Result BasicSurface::Restore()
{
    m_bLost = false;
    if (m_spMemory)
        m_uiRestoredAt = m_spMemory->losses;
    for (Surface* s : m_kAttached)
        if (auto* b = dynamic_cast<BasicSurface*>(s);
            b && (b->m_kDesc.caps & (SCAPS_BACKBUFFER | SCAPS_MIPMAP)))
            b->Restore();
    return OK;
}

// Either fills a rectangle with one colour or copies between equal-sized rectangles. There is no
// stretching, and of the flags only BLT_COLORFILL is looked at.
Result BasicSurface::Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
                         const BltFx* fx)
{
    if (Lost())
        return ERR_SURFACELOST;
    // A single colour cannot be written into compressed blocks pixel by pixel, so that fill is
    // refused.
    if (m_kPixels.empty() || (IsCompressed(m_kDesc.pixelFormat) && (flags & BLT_COLORFILL)))
        return ERR_UNSUPPORTED;
    Rect d = dst ? *dst : Rect{0, 0, std::int32_t(m_kDesc.width), std::int32_t(m_kDesc.height)};
    // Rectangles are refused rather than clipped when they reach outside. An empty one passes and
    // copies nothing.
    if (d.left < 0 || d.top < 0 || d.right > std::int32_t(m_kDesc.width) ||
        d.bottom > std::int32_t(m_kDesc.height) || d.right < d.left || d.bottom < d.top)
        return ERR_INVALIDPARAMS;
    std::uint32_t bpp = BytesPerPixel(m_kDesc.pixelFormat);
    if (flags & BLT_COLORFILL) {
        std::uint32_t color = fx ? fx->fillColor : 0;
        // Needed because a fill of part of the surface must keep the pixels around it, which
        // PushPixels then hands on with the rest.
        PullPixels();
        for (std::int32_t y = d.top; y < d.bottom; ++y) {
            std::uint8_t* row = m_kPixels.data() + std::size_t(y) * m_kDesc.pitch + std::size_t(d.left) * bpp;
            // Copies the first bpp bytes of the colour, which on a little-endian machine are its
            // low ones: for 16 bits, 0x0000F800 is stored as 00 F8.
            for (std::int32_t x = d.left; x < d.right; ++x, row += bpp)
                std::memcpy(row, &color, bpp);
        }
        PushPixels();
        TouchContent();
        return OK;
    }
    auto* source = dynamic_cast<BasicSurface*>(src);
    if (!source)
        return ERR_INVALIDPARAMS;
    if (source->Lost())
        return ERR_SURFACELOST;
    const SurfaceDesc& sd = source->m_kDesc;
    Rect s = srcRect ? *srcRect : Rect{0, 0, std::int32_t(sd.width), std::int32_t(sd.height)};
    if (s.left < 0 || s.top < 0 || s.right > std::int32_t(sd.width) || s.bottom > std::int32_t(sd.height) ||
        s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top)
        return ERR_INVALIDPARAMS;
    // Only the pixel size has to agree. Two different 16-bit layouts are copied bit for bit,
    // without conversion.
    if (BytesPerPixel(sd.pixelFormat) != bpp || source->m_kPixels.empty())
        return ERR_UNSUPPORTED;
    if (IsCompressed(m_kDesc.pixelFormat)) {
        // Whole-surface copies only for block-compressed surfaces.
        if (m_kPixels.size() != source->m_kPixels.size() || s.left || s.top || d.left || d.top)
            return ERR_UNSUPPORTED;
        // The destination is not pulled here, as all of it is overwritten.
        source->PullPixels();
        std::memcpy(m_kPixels.data(), source->m_kPixels.data(), m_kPixels.size());
    } else {
        source->PullPixels();
        PullPixels();
        std::size_t rowBytes = std::size_t(d.right - d.left) * bpp;
        // memmove, because source and destination may be the same surface and a row may then
        // overlap itself.
        for (std::int32_t y = 0; y < d.bottom - d.top; ++y)
            std::memmove(
                m_kPixels.data() + std::size_t(d.top + y) * m_kDesc.pitch + std::size_t(d.left) * bpp,
                source->m_kPixels.data() + std::size_t(s.top + y) * sd.pitch + std::size_t(s.left) * bpp,
                rowBytes);
    }
    PushPixels();
    TouchContent();
    return OK;
}

// Exchanges the pixel buffers of this surface and its first attached back buffer without copying.
// The surface objects keep their identity, so both count as changed.
Result BasicSurface::Flip(Surface*, std::uint32_t)
{
    if (!(m_kDesc.caps & SCAPS_FLIP))
        return ERR_UNSUPPORTED;
    if (Lost())
        return ERR_SURFACELOST;
    for (Surface* s : m_kAttached) {
        auto* back = dynamic_cast<BasicSurface*>(s);
        if (back && (back->m_kDesc.caps & SCAPS_BACKBUFFER)) {
            m_kPixels.swap(back->m_kPixels);
            TouchContent();
            back->TouchContent();
            return OK;
        }
    }
    return ERR_NOTFOUND;
}

// Looks one step deep for the first attachment that has all the requested bits. To walk a mipmap
// chain, ask each level for the next. The caller owns the added reference and must release it.
Result BasicSurface::GetAttachedSurface(std::uint32_t caps, Surface** out)
{
    if (!out)
        return ERR_INVALIDPARAMS;
    *out = nullptr;
    for (Surface* s : m_kAttached) {
        std::uint32_t c = 0;
        s->GetCaps(c);
        if ((c & caps) == caps) {
            s->AddRef();
            *out = s;
            return OK;
        }
    }
    return ERR_NOTFOUND;
}

// Holds a reference until DeleteAttachedSurface or the destructor. The same surface cannot be
// attached twice, and not to itself.
Result BasicSurface::AddAttachedSurface(Surface* surface)
{
    if (!surface || surface == this)
        return ERR_INVALIDPARAMS;
    if (std::find(m_kAttached.begin(), m_kAttached.end(), surface) != m_kAttached.end())
        return ERR_INVALIDPARAMS;
    std::uint32_t c = 0;
    surface->GetCaps(c);
    // At most one depth buffer may be attached, and its size must match exactly.
    if (c & SCAPS_ZBUFFER) {
        for (Surface* s : m_kAttached) {
            std::uint32_t oc = 0;
            s->GetCaps(oc);
            if (oc & SCAPS_ZBUFFER)
                return ERR_INVALIDPARAMS;
        }
        SurfaceDesc zd;
        surface->GetSurfaceDesc(zd);
        if (zd.width != m_kDesc.width || zd.height != m_kDesc.height)
            return ERR_INVALIDPARAMS;
    }
    surface->AddRef();
    m_kAttached.push_back(surface);
    return OK;
}

Result BasicSurface::DeleteAttachedSurface(std::uint32_t, Surface* surface)
{
    auto it = std::find(m_kAttached.begin(), m_kAttached.end(), surface);
    if (it == m_kAttached.end())
        return ERR_NOTFOUND;
    // Removed from the list before Release, which may destroy the surface.
    m_kAttached.erase(it);
    surface->Release();
    return OK;
}

Result BasicSurface::SetClipper(Clipper* clipper)
{
    // The new one is referenced before the old one is released: setting the same clipper again
    // could otherwise destroy it in between.
    if (clipper)
        clipper->AddRef();
    if (m_pkClipper)
        m_pkClipper->Release();
    m_pkClipper = clipper;
    return OK;
}

Result BasicSurface::SetPalette(Palette* palette)
{
    if (palette)
        palette->AddRef();
    if (m_pkPalette)
        m_pkPalette->Release();
    m_pkPalette = palette;
    // The pixel bytes are unchanged, but indexed pixels now stand for other colours.
    TouchContent();
    return OK;
}

Result BasicSurface::GetPalette(Palette** out)
{
    if (!out)
        return ERR_INVALIDPARAMS;
    *out = m_pkPalette;
    if (!m_pkPalette)
        return ERR_NOTFOUND;
    m_pkPalette->AddRef();
    return OK;
}

namespace {

// Surface of a chain: checks and charges video memory, allocates its pixels.
Result MakeOne(const SurfaceDesc& desc, const std::shared_ptr<VideoMemory>& memory, BasicSurface** out)
{
    // Creates the object alone; the charge and the pixels are CreateChain's work. Without
    // SCAPS_VIDEOMEMORY the surface gets no link to the memory and so follows no loss count.
    auto* s = new BasicSurface(desc, (desc.caps & SCAPS_VIDEOMEMORY) ? memory : nullptr);
    *out = s;
    return OK;
}

} // namespace

// Levels hang one below another, each attached to the one before, while all back buffers hang
// directly on the top. The caller receives the top's reference, and on failure a null.
Result BasicSurface::CreateChain(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory, Surface** out)
{
    if (!out)
        return ERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(desc.flags & SD_WIDTH) || !(desc.flags & SD_HEIGHT) || desc.width == 0 || desc.height == 0 ||
        desc.width > 16384 || desc.height > 16384)
        return ERR_INVALIDPARAMS;
    std::uint32_t levels = 1;
    // Needs both the count flag and the mipmap cap; otherwise there is just one level. A flipping
    // surface likewise gets at least one back buffer.
    if ((desc.flags & SD_MIPMAPCOUNT) && (desc.caps & SCAPS_MIPMAP))
        levels = std::max<std::uint32_t>(1, desc.mipMapCount);
    std::uint32_t backs = (desc.caps & SCAPS_FLIP) ? std::max<std::uint32_t>(1, desc.backBufferCount) : 0;

    // Charge the whole chain first so that a full memory creates nothing.
    std::uint64_t bytes = 0;
    // Each level halves both sides but not below 1: 8 x 2 is followed by 4 x 1 and 2 x 1.
    for (std::uint32_t l = 0; l < levels; ++l)
        bytes += LevelBytes(desc.pixelFormat, std::max(1u, desc.width >> l), std::max(1u, desc.height >> l));
    // The front and each back buffer cost the same: 640 x 480 at 16 bits is 614400 bytes, and with
    // one back buffer 1228800.
    bytes *= 1 + backs;
    bool charge = memory && (desc.caps & SCAPS_VIDEOMEMORY);
    if (charge && !memory->Charge(bytes))
        return ERR_OUTOFVIDEOMEMORY;

    BasicSurface* top = nullptr;
    MakeOne(desc, memory, &top);
    top->m_kDesc.mipMapCount = levels;
    if (levels > 1)
        top->m_kDesc.flags |= SD_MIPMAPCOUNT;
    BasicSurface* prev = top;
    for (std::uint32_t l = 0; l < levels; ++l) {
        BasicSurface* s = top;
        if (l > 0) {
            SurfaceDesc ld = desc;
            ld.width = std::max(1u, desc.width >> l);
            ld.height = std::max(1u, desc.height >> l);
            // Counts the levels from this one down, so a chain of four reports 4, 3, 2 and 1.
            ld.mipMapCount = levels - l;
            MakeOne(ld, memory, &s);
            prev->m_kAttached.push_back(s); // the chain's own reference
            prev = s;
        }
        // At least one byte is allocated, since an empty buffer means to Lock and Blt that there
        // are no pixels.
        s->m_kPixels.assign(
            std::max<std::uint64_t>(1, s->m_kDesc.pitch ? std::uint64_t(s->m_kDesc.pitch) * s->m_kDesc.height
                                                        : s->m_kDesc.linearSize),
            0);
    }
    for (std::uint32_t b = 0; b < backs; ++b) {
        SurfaceDesc bd = desc;
        bd.caps = (desc.caps & ~(SCAPS_PRIMARYSURFACE | SCAPS_FRONTBUFFER)) | SCAPS_BACKBUFFER;
        bd.backBufferCount = 0;
        BasicSurface* back = nullptr;
        MakeOne(bd, memory, &back);
        back->m_kPixels.assign(std::uint64_t(back->m_kDesc.pitch) * back->m_kDesc.height, 0);
        // No AddRef: the reference from creation passes to the chain, and the top's destructor
        // releases it.
        top->m_kAttached.push_back(back);
    }
    if (backs)
        top->m_kDesc.caps |= SCAPS_FRONTBUFFER;
    top->m_kDesc.backBufferCount = backs;
    // Recorded on the top alone, for its destructor to refund.
    if (charge)
        top->m_uiCharged = bytes;
    *out = top;
    return OK;
}

// The size is fixed here: 100 vertices of 36 bytes take 3600, all zero at first.
BasicVertexBuffer::BasicVertexBuffer(const VertexBufferDesc& desc)
    : m_kDesc(desc), m_uiStride(FvfStride(desc.fvf))
{
    m_kData.assign(std::size_t(m_uiStride) * desc.numVertices, 0);
}

// Hands out the whole buffer. The flags are stored but restrict nothing here, and bytes may be
// null.
Result BasicVertexBuffer::Lock(std::uint32_t flags, void** data, std::uint32_t* bytes)
{
    if (!data)
        return ERR_INVALIDPARAMS;
    if (m_bLocked)
        return ERR_SURFACEBUSY;
    m_bLocked = true;
    m_uiLastLockFlags = flags;
    *data = m_kData.data();
    if (bytes)
        *bytes = static_cast<std::uint32_t>(m_kData.size());
    return OK;
}

Result BasicVertexBuffer::Unlock()
{
    if (!m_bLocked)
        return ERR_NOTLOCKED;
    m_bLocked = false;
    // Every unlock counts as new content, whether or not anything was written.
    ++m_uiContent;
    return OK;
}

} // namespace gfx
