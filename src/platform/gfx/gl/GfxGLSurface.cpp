// OpenGL back end: textures, render targets, depth buffers, the primary
// surface and vertex buffers.
#include "platform/gfx/gl/GfxGLInternal.h"

#include "platform/gfx/gl/GfxGLDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx::gl {

// Matches a format by its exact channel masks and fills the GL names for it. A false result can
// still leave out partly filled, as with an odd alpha mask at 32 bits, so out means something only
// when true comes back.
bool LookupFormat(const PixelFormat& f, GLFormat& out)
{
    out = GLFormat{};
    if (f.flags & PF_FOURCC) {
        out.compressed = true;
        if (f.fourCC == FOURCC_DXT1)
            out.internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        else if (f.fourCC == FOURCC_DXT3)
            out.internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        else if (f.fourCC == FOURCC_DXT5)
            out.internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        else
            return false;
        return true;
    }
    if (f.flags & PF_PALETTEINDEXED8) {
        out.paletted = true;
        out.internal = GL_RGBA8;
        out.format = GL_BGRA;
        out.type = GL_UNSIGNED_BYTE;
        return true;
    }
    // An alpha mask counts only when PF_ALPHAPIXELS is set; without the flag, leftover mask bits
    // neither select an alpha format nor make a match fail.
    std::uint32_t a = (f.flags & PF_ALPHAPIXELS) ? f.alphaMask : 0;
    if (f.bitCount == 16 && f.redMask == 0xF800 && f.greenMask == 0x7E0 && f.blueMask == 0x1F && !a) {
        out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, false};
        return true;
    }
    // With GL_BGRA and a _REV type the first component, blue, takes the lowest bits: blue 0-4,
    // green 5-9, red 10-14, alpha 15. That is what the masks 0x1F, 0x3E0, 0x7C00 and 0x8000
    // describe, so pixels go up without conversion.
    if (f.bitCount == 16 && f.redMask == 0x7C00 && f.greenMask == 0x3E0 && f.blueMask == 0x1F) {
        out = {GLenum(a == 0x8000 ? GL_RGB5_A1 : GL_RGB5), GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false,
               false};
        return a == 0 || a == 0x8000;
    }
    if (f.bitCount == 16 && f.redMask == 0xF00 && f.greenMask == 0xF0 && f.blueMask == 0xF && a == 0xF000) {
        out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false};
        return true;
    }
    // Without an alpha mask the internal format is GL_RGB8, so GL samples alpha as 1 whatever the
    // top byte of each pixel holds.
    if (f.bitCount == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF) {
        out = {GLenum(a == 0xFF000000u ? GL_RGBA8 : GL_RGB8), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false,
               false};
        return a == 0 || a == 0xFF000000u;
    }
    return false;
}

// Turns a packed pixel into four floats by shifting each channel down to bit 0 and dividing by its
// largest value. Red in 565 has mask 0xF800, so the shift is 11 and the maximum 31; a value of
// 0x8000 gives 16 / 31, about 0.52. The masks must be unbroken runs of bits.
void UnpackColor(const PixelFormat& f, std::uint32_t value, float rgba[4])
{
    const std::uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask,
                                    (f.flags & PF_ALPHAPIXELS) ? f.alphaMask : 0};
    for (int i = 0; i < 4; ++i) {
        std::uint32_t m = masks[i];
        // A channel without bits reads as 0, but alpha reads as 1, so formats without alpha come
        // out opaque. Skipping zero masks here also lets the shift loop below end.
        if (!m) {
            rgba[i] = i == 3 ? 1.0f : 0.0f;
            continue;
        }
        std::uint32_t shift = 0;
        while (!((m >> shift) & 1u))
            ++shift;
        std::uint32_t max = m >> shift;
        rgba[i] = float((value & m) >> shift) / float(max);
    }
}

namespace {

// Whether the window being drawn (the current context's) keeps 8 bits of
// each colour, as a picture cleared in 8 bits a channel does.
bool WindowHoldsBytes()
{
    int r = 0, g = 0, b = 0;
    // A failed query counts as no, which sends Present to its copy instead of the clear.
    return SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r) == 0 && SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &g) == 0 &&
           SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b) == 0 && r == 8 && g == 8 && b == 8;
}

// Expands palette indices to B, G, R, A bytes through a 32-bit table, into a
// scratch buffer kept between uploads.
const std::uint8_t* ExpandPalette(const std::uint8_t* src, std::int32_t pitch, std::uint32_t width,
                                  std::uint32_t height, const PaletteEntry* entries)
{
    // The buffer is static and shared by all textures: the returned pointer holds until the next
    // call, so the caller has to hand the pixels to GL before it expands again, and two threads
    // must not expand at once.
    static std::vector<std::uint32_t> scratch;
    // Each table entry is packed as 0xAARRGGBB, with the entry's flags byte used as alpha. Flags
    // 255, red 16, green 32, blue 48 give 0xFF102030, which GL_BGRA with
    // GL_UNSIGNED_INT_8_8_8_8_REV reads back in the same order.
    std::uint32_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = std::uint32_t(entries[i].flags) << 24 | std::uint32_t(entries[i].red) << 16 |
                   std::uint32_t(entries[i].green) << 8 | entries[i].blue;
    scratch.resize(std::size_t(width) * height);
    std::uint32_t* d = scratch.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        // Source rows advance by pitch and may carry padding; the output is packed tightly, so its
        // upload needs no row length.
        const std::uint8_t* s = src + std::size_t(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x)
            *d++ = table[s[x]];
    }
    return reinterpret_cast<const std::uint8_t*>(scratch.data());
}

} // namespace

// Wraps one mip level of an existing GL texture. Several levels can carry the same texture name,
// and only the one marked as owner deletes it.
TextureSurface::TextureSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory, GLuint texture,
                               std::uint32_t level, bool owner)
    : BasicSurface(desc, std::move(memory)), m_uiLevel(level), m_uiTexture(texture), m_bOwner(owner)
{
}

TextureSurface::~TextureSurface()
{
    // GL can be called only while a context exists; after it is gone there is nothing left to
    // delete here.
    if (m_bOwner && Context::Get()) {
        glDeleteTextures(1, &m_uiTexture);
        Context::ForgetDeviceStates();
    }
}

// Sends a whole level to GL by one of three ways: compressed blocks as they are or decoded,
// palette indices expanded to 32-bit colour, or plain pixels. The pitch is used for the last two;
// compressed data is taken as one run of LevelBytes bytes. Lock's memory, Blt's source and palette
// changes all arrive here.
void TextureSurface::Upload(const std::uint8_t* pixels, std::int32_t pitch)
{
    Context* ctx = Context::Get();
    ctx->ForgetDeviceStates();
    GLFormat f;
    LookupFormat(m_kDesc.pixelFormat, f);
    glBindTexture(GL_TEXTURE_2D, m_uiTexture);
    GLsizei w = GLsizei(m_kDesc.width), h = GLsizei(m_kDesc.height);
    if (f.compressed) {
        // GL rejects a compressed upload whose byte count does not fit the format and size, so the
        // count is worked out from the level's dimensions rather than from a pitch.
        std::uint64_t bytes = LevelBytes(m_kDesc.pixelFormat, m_kDesc.width, m_kDesc.height);
        if (ctx->m_bS3TC) {
            glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(m_uiLevel), 0, 0, w, h, f.internal, GLsizei(bytes),
                                      pixels);
        } else {
            // Without S3TC support the blocks are decoded on the CPU to four bytes a pixel, 16384
            // bytes for a 64 by 64 level. With no decoder set, or when decoding fails, the level
            // keeps its earlier content.
            std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
            CompressedDecoder decode = GetCompressedDecoder();
            if (decode &&
                decode(m_kDesc.pixelFormat.fourCC, pixels, bytes, m_kDesc.width, m_kDesc.height, rgba.data()))
                glTexSubImage2D(GL_TEXTURE_2D, GLint(m_uiLevel), 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                                rgba.data());
        }
    } else if (f.paletted) {
        // Keep the indices: a later palette change expands them again.
        if (pixels != m_kPixels.data()) {
            // Unlock, SetPalette and RefreshPalette pass m_kPixels itself and skip this copy; it
            // runs for outside memory, such as Blt's source. An index is one byte, so a row is
            // width bytes, while the two pitches may differ.
            m_kPixels.resize(std::size_t(m_kDesc.pitch) * m_kDesc.height);
            for (std::uint32_t y = 0; y < m_kDesc.height; ++y)
                std::memcpy(m_kPixels.data() + std::size_t(y) * m_kDesc.pitch,
                            pixels + std::size_t(y) * pitch, m_kDesc.width);
        }
        // With no palette set the indices expand through zeroed entries, so the level turns to
        // transparent black until SetPalette uploads it again.
        PaletteEntry none[256] = {};
        const PaletteEntry* entries = none;
        if (auto* p = dynamic_cast<BasicPalette*>(m_pkPalette)) {
            entries = p->Entries();
            // Remembering the revision that was expanded lets RefreshPalette tell later whether
            // the entries have changed since.
            m_uiPaletteRevision = p->GetRevision();
        }
        const std::uint8_t* bgra =
            ExpandPalette(m_kPixels.data(), m_kDesc.pitch, m_kDesc.width, m_kDesc.height, entries);
        glTexSubImage2D(GL_TEXTURE_2D, GLint(m_uiLevel), 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                        bgra);
    } else {
        std::uint32_t bpp = BytesPerPixel(m_kDesc.pixelFormat);
        // GL counts the row length in pixels, not bytes: a pitch of 1024 at 2 bytes a pixel is
        // 512. It is context state, so it goes back to 0 afterwards, or later uploads of tightly
        // packed rows would be read skewed.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / std::int32_t(bpp)));
        glTexSubImage2D(GL_TEXTURE_2D, GLint(m_uiLevel), 0, 0, w, h, f.format, f.type, pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    // The written mark goes on the top level even when a lower level was filled, so one flag
    // answers for the whole chain.
    glBindTexture(GL_TEXTURE_2D, 0);
    (m_pkTop ? m_pkTop : this)->m_bWritten = true;
    TouchContent();
}

// Chooses between two textures of the context by what zeroed memory of this format would look
// like: 565 without alpha gives index 1, opaque, while DXT3 or a paletted format gives index 0,
// clear.
GLuint TextureSurface::Blank() const
{
    const PixelFormat& f = m_kDesc.pixelFormat;
    // A zero DXT1 block decodes to opaque black; zero alpha bits elsewhere are clear.
    const bool opaque =
        (f.flags & PF_FOURCC) ? f.fourCC == FOURCC_DXT1 : !(f.flags & (PF_ALPHAPIXELS | PF_PALETTEINDEXED8));
    return Context::Get()->m_auiBlank[opaque ? 1 : 0];
}

void TextureSurface::RefreshPalette()
{
    // Only paletted textures are expanded through a palette, and their
    // levels share the format: the others are done without a walk down
    // their chain at every draw.
    if (!(m_kDesc.pixelFormat.flags & PF_PALETTEINDEXED8))
        return;
    // Each level compares and records its own revision, because Upload updates just the level it
    // fills. A level that has no indices yet has nothing to expand and is passed over.
    auto* p = dynamic_cast<BasicPalette*>(m_pkPalette);
    if (p && p->GetRevision() != m_uiPaletteRevision && !m_kPixels.empty())
        Upload(m_kPixels.data(), m_kDesc.pitch);
    for (Surface* s : m_kAttached)
        if (auto* t = dynamic_cast<TextureSurface*>(s))
            t->RefreshPalette();
}

Result TextureSurface::SetPalette(Palette* palette)
{
    // Upload expands through m_pkPalette, so the base class has to take the new palette before any
    // level is uploaded.
    BasicSurface::SetPalette(palette);
    // Lower levels share the top level's palette.
    for (Surface* s : m_kAttached)
        if (auto* t = dynamic_cast<TextureSurface*>(s))
            t->SetPalette(palette);
    // The upload runs without comparing revisions, since the recorded number belongs to the
    // palette used before. Lower levels have already uploaded themselves in the loop above.
    if (!m_kPixels.empty() && (m_kDesc.pixelFormat.flags & PF_PALETTEINDEXED8))
        Upload(m_kPixels.data(), m_kDesc.pitch);
    return OK;
}

// Hands out a CPU copy of the whole level; part of a level cannot be locked. Unless the lock is
// write-only, the copy is first read back from GL, except that a paletted level already has its
// indices in m_kPixels. Unlock sends the copy back.
Result TextureSurface::Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags)
{
    if (rect)
        return ERR_INVALIDPARAMS;
    if (m_bLocked)
        return ERR_SURFACEBUSY;
    GLFormat f;
    LookupFormat(m_kDesc.pixelFormat, f);
    // A zero pitch marks a format that is not stored in pixel rows; its size is then linearSize.
    std::size_t bytes = m_kDesc.pitch ? std::size_t(m_kDesc.pitch) * m_kDesc.height : m_kDesc.linearSize;
    // The buffer is cleared only when its size is wrong. Clearing it every time would wipe the
    // indices a paletted texture keeps between locks.
    if (m_kPixels.size() != bytes)
        m_kPixels.assign(bytes, 0);
    if (!(flags & LOCK_WRITEONLY) && !f.paletted)
        Context::ForgetDeviceStates();
    if (!(flags & LOCK_WRITEONLY) && !f.paletted && !f.compressed) {
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glPixelStorei(GL_PACK_ROW_LENGTH,
                      GLint(m_kDesc.pitch / std::int32_t(BytesPerPixel(m_kDesc.pixelFormat))));
        glGetTexImage(GL_TEXTURE_2D, GLint(m_uiLevel), f.format, f.type, m_kPixels.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    } else if (!(flags & LOCK_WRITEONLY) && f.compressed && Context::Get()->m_bS3TC) {
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glGetCompressedTexImage(GL_TEXTURE_2D, GLint(m_uiLevel), m_kPixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    m_bLocked = true;
    // Unlock receives no flags, so the read-only wish is kept here to tell it to skip the upload.
    m_bReadOnlyLock = (flags & LOCK_READONLY) != 0;
    desc = m_kDesc;
    // The pointer leads into m_kPixels and holds until Unlock, which frees that memory for every
    // format but the paletted one.
    desc.surface = m_kPixels.data();
    return OK;
}

Result TextureSurface::Unlock(const Rect*)
{
    if (!m_bLocked)
        return ERR_NOTLOCKED;
    m_bLocked = false;
    // The upload must come before the copy is released below. Passing m_kPixels itself lets Upload
    // recognise the kept indices and not copy them onto themselves.
    if (!m_bReadOnlyLock)
        Upload(m_kPixels.data(), m_kDesc.pitch);
    // Only paletted textures keep their CPU copy.
    if (!(m_kDesc.pixelFormat.flags & PF_PALETTEINDEXED8))
        std::vector<std::uint8_t>().swap(m_kPixels);
    return OK;
}

// Fills the level from a system memory surface of equal size and format. Partial copies, scaling
// and colour fills answer ERR_UNSUPPORTED.
Result TextureSurface::Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
                           const BltFx* fx)
{
    auto* source = dynamic_cast<BasicSurface*>(src);
    // Textures and targets keep their picture in GL and free their CPU pixels after a lock, so
    // Pixels() could not supply them as a source.
    if (flags & BLT_COLORFILL || !source || dynamic_cast<TextureSurface*>(src) ||
        dynamic_cast<TargetSurface*>(src))
        return ERR_UNSUPPORTED;
    (void)fx;
    const SurfaceDesc& sd = source->Desc();
    bool whole =
        (!dst || (dst->left == 0 && dst->top == 0 && dst->right == std::int32_t(m_kDesc.width) &&
                  dst->bottom == std::int32_t(m_kDesc.height))) &&
        (!srcRect || (srcRect->left == 0 && srcRect->top == 0 && srcRect->right == std::int32_t(sd.width) &&
                      srcRect->bottom == std::int32_t(sd.height)));
    if (!whole || sd.width != m_kDesc.width || sd.height != m_kDesc.height)
        return ERR_UNSUPPORTED;
    if (sd.pixelFormat.flags != m_kDesc.pixelFormat.flags ||
        sd.pixelFormat.bitCount != m_kDesc.pixelFormat.bitCount ||
        sd.pixelFormat.fourCC != m_kDesc.pixelFormat.fourCC)
        return ERR_INVALIDPARAMS;
    if (source->IsLost() != OK)
        return ERR_SURFACELOST;
    Upload(source->Pixels(), source->Pitch());
    return OK;
}

// Builds a single-level texture and a framebuffer around it. A failed step shows as a zero
// m_uiFramebuffer, since a constructor has no result to return; HoldsOnlyClear tests for it.
TargetSurface::TargetSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory)
    : BasicSurface(desc, memory)
{
    std::uint64_t bytes = std::uint64_t(m_kDesc.pitch) * m_kDesc.height;
    if (memory) {
        if (!memory->Charge(bytes))
            return;
        // Recorded only once the charge has succeeded, so a surface that was refused memory does
        // not claim to hold any.
        m_uiCharged = bytes;
    }
    GLFormat f;
    if (!LookupFormat(m_kDesc.pixelFormat, f) || f.compressed || f.paletted)
        return;
    Context::ForgetDeviceStates();
    glGenTextures(1, &m_uiTexture);
    glBindTexture(GL_TEXTURE_2D, m_uiTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, GLsizei(m_kDesc.width), GLsizei(m_kDesc.height), 0, f.format,
                 f.type, nullptr);
    // GL's default minifying filter expects a full mip chain. With level 0 as the last level and
    // nearest filtering, the texture is complete with the one level it has.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_uiFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_uiTexture, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Start black, as new display memory is shown.
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        // A clear obeys the scissor and the colour mask left by earlier draws; both are opened so
        // that every pixel is reached.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &m_uiFramebuffer);
        m_uiFramebuffer = 0;
    }
}

// To be called after the whole surface was cleared to one colour. TouchContent must come first:
// the revision saved is then the one the clear produced. Any later write raises the revision, so
// the note lapses by itself and m_bCleared need not be reset.
void TargetSurface::NoteWholeClear(std::uint32_t argb)
{
    TouchContent();
    m_uiClearArgb = argb;
    m_uiClearedAt = GetContentRevision();
    m_bCleared = true;
}

bool TargetSurface::HoldsOnlyClear(float rgba[4]) const
{
    if (!m_bCleared || m_uiClearedAt != GetContentRevision() || Lost() || !m_uiFramebuffer)
        return false;
    // Only where the picture keeps the colour's bytes as they are: other
    // depths round it, and the copy would show the rounded colour.
    GLFormat f;
    // In 565, for example, a red of 200 is stored as 24 of 31 and shows as about 197, so clearing
    // a window to 200 would not match the copy.
    if (!LookupFormat(m_kDesc.pixelFormat, f) || (f.internal != GL_RGBA8 && f.internal != GL_RGB8))
        return false;
    Color4(m_uiClearArgb, rgba);
    // GL_RGB8 stores no alpha and reads as 1, so the colour handed back says the same.
    if (f.internal == GL_RGB8)
        rgba[3] = 1.0f;
    return true;
}

TargetSurface::~TargetSurface()
{
    if (Context::Get()) {
        Context::ForgetDeviceStates();
        if (m_uiFramebuffer)
            glDeleteFramebuffers(1, &m_uiFramebuffer);
        if (m_uiTexture)
            glDeleteTextures(1, &m_uiTexture);
    }
}

// Brings the framebuffer's depth and stencil attachments in line with m_kAttached. If several
// depth surfaces are attached, the last one in the list is used.
void TargetSurface::Reattach()
{
    DepthSurface* depth = nullptr;
    for (Surface* s : m_kAttached)
        if (auto* z = dynamic_cast<DepthSurface*>(s))
            depth = z;
    // A new depth or stencil buffer changes what the device's states do.
    Context::ForgetDeviceStates();
    glBindFramebuffer(GL_FRAMEBUFFER, m_uiFramebuffer);
    // Both attachments are taken off first, so that changing to a buffer without stencil, or to
    // none, leaves no stencil of the previous one behind.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    m_bStencil = false;
    if (depth) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depth->Renderbuffer());
        if (depth->HasStencil()) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depth->Renderbuffer());
            m_bStencil = true;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Result TargetSurface::AddAttachedSurface(Surface* surface)
{
    // Reattach reads m_kAttached, so the base class has to update the list first; other kinds of
    // surface leave the framebuffer as it is.
    Result r = BasicSurface::AddAttachedSurface(surface);
    if (Succeeded(r) && dynamic_cast<DepthSurface*>(surface))
        Reattach();
    return r;
}

Result TargetSurface::DeleteAttachedSurface(std::uint32_t flags, Surface* surface)
{
    // The kind is found out before the base call, which may give up the last reference and leave
    // surface pointing at nothing.
    bool depth = dynamic_cast<DepthSurface*>(surface) != nullptr;
    Result r = BasicSurface::DeleteAttachedSurface(flags, surface);
    if (Succeeded(r) && depth)
        Reattach();
    return r;
}

// Reads the picture, or a rectangle of it, into m_kPixels and hands that out. Unlock writes the
// same rectangle back, using the rectangle and pitch saved here.
Result TargetSurface::Lock(const Rect* rect, SurfaceDesc& desc, std::uint32_t flags)
{
    if (m_bLocked)
        return ERR_SURFACEBUSY;
    // A rectangle locks only its pixels (a one-pixel read costs one pixel);
    // it must lie inside the surface and not be empty.
    Rect r{0, 0, std::int32_t(m_kDesc.width), std::int32_t(m_kDesc.height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->right <= rect->left || rect->bottom <= rect->top)
            return ERR_INVALIDPARAMS;
        r = *rect;
    }
    GLFormat f;
    LookupFormat(m_kDesc.pixelFormat, f);
    const std::uint32_t bpp = BytesPerPixel(m_kDesc.pixelFormat);
    // A partial lock gets tightly packed rows: 4 pixels wide at 4 bytes each gives a pitch of 16,
    // whatever the surface's own pitch is.
    const std::int32_t pitch = rect ? (r.right - r.left) * std::int32_t(bpp) : m_kDesc.pitch;
    // A write-only lock starts from zeros, not from the picture. Unlock sends the whole rectangle
    // back, so the caller has to fill every pixel of it.
    m_kPixels.assign(std::size_t(pitch) * std::size_t(r.bottom - r.top), 0);
    if (!(flags & LOCK_WRITEONLY)) {
        // Rows are stored top-down already.
        Context::ForgetDeviceStates();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uiFramebuffer);
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / std::int32_t(bpp)));
        glReadPixels(r.left, r.top, GLsizei(r.right - r.left), GLsizei(r.bottom - r.top), f.format, f.type,
                     m_kPixels.data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    m_bLocked = true;
    m_bWriteOnlyLock = false;
    m_bReadOnlyLock = (flags & LOCK_READONLY) != 0;
    // Unlock ignores the rectangle passed to it and goes by this one.
    m_kLockRect = r;
    m_iLockPitch = pitch;
    desc = m_kDesc;
    desc.surface = m_kPixels.data();
    if (rect) {
        desc.width = std::uint32_t(r.right - r.left);
        desc.height = std::uint32_t(r.bottom - r.top);
        desc.pitch = pitch;
    }
    return OK;
}

Result TargetSurface::Unlock(const Rect*)
{
    if (!m_bLocked)
        return ERR_NOTLOCKED;
    m_bLocked = false;
    // A read-only lock changed nothing: nothing goes back.
    if (!m_bReadOnlyLock) {
        GLFormat f;
        LookupFormat(m_kDesc.pixelFormat, f);
        const Rect& r = m_kLockRect;
        Context::ForgetDeviceStates();
        glBindTexture(GL_TEXTURE_2D, m_uiTexture);
        glPixelStorei(GL_UNPACK_ROW_LENGTH,
                      GLint(m_iLockPitch / std::int32_t(BytesPerPixel(m_kDesc.pixelFormat))));
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, GLsizei(r.right - r.left), GLsizei(r.bottom - r.top),
                        f.format, f.type, m_kPixels.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The raised revision also ends a whole clear noted earlier, so Present no longer shows
        // this surface as one flat colour.
        TouchContent();
    }
    std::vector<std::uint8_t>().swap(m_kPixels);
    return OK;
}

// Works in one of three ways: a colour fill by a scissored clear, a copy from another target
// inside GL, or an upload from system memory. Source and destination must have the same size, as
// nothing is scaled.
Result TargetSurface::Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
                          const BltFx* fx)
{
    if (Lost())
        return ERR_SURFACELOST;
    Rect d = dst ? *dst : Rect{0, 0, std::int32_t(m_kDesc.width), std::int32_t(m_kDesc.height)};
    // An empty rectangle is accepted here, unlike in Lock; one turned inside out is not.
    if (d.left < 0 || d.top < 0 || d.right > std::int32_t(m_kDesc.width) ||
        d.bottom > std::int32_t(m_kDesc.height) || d.right < d.left || d.bottom < d.top)
        return ERR_INVALIDPARAMS;
    if (flags & BLT_COLORFILL) {
        float c[4];
        // The fill colour is a pixel in this surface's own format, so 0xF800 on a 565 surface is
        // full red. Without fx the fill value is 0.
        UnpackColor(m_kDesc.pixelFormat, fx ? fx->fillColor : 0, c);
        Context::ForgetDeviceStates();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uiFramebuffer);
        // A clear covers the whole framebuffer unless the scissor narrows it; this is what keeps
        // the fill within the rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissor(d.left, d.top, d.right - d.left, d.bottom - d.top);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        TouchContent();
        return OK;
    }
    auto* source = dynamic_cast<BasicSurface*>(src);
    if (!source)
        return ERR_INVALIDPARAMS;
    const SurfaceDesc& sd = source->Desc();
    Rect s = srcRect ? *srcRect : Rect{0, 0, std::int32_t(sd.width), std::int32_t(sd.height)};
    // Comparing sizes with the destination, already known not to be negative, also rejects a
    // source rectangle that is turned inside out.
    if (s.left < 0 || s.top < 0 || s.right > std::int32_t(sd.width) || s.bottom > std::int32_t(sd.height) ||
        s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top)
        return ERR_INVALIDPARAMS;
    if (source->IsLost() != OK)
        return ERR_SURFACELOST;
    Context::ForgetDeviceStates();
    if (auto* target = dynamic_cast<TargetSurface*>(src)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target->m_uiFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uiFramebuffer);
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        TouchContent();
        return OK;
    }
    if (source->Pixels() == nullptr || source->Bytes() == 0 || dynamic_cast<TextureSurface*>(src))
        return ERR_UNSUPPORTED;
    GLFormat f;
    LookupFormat(m_kDesc.pixelFormat, f);
    // The pixels go up in this surface's layout without conversion, so both sides need pixels of
    // the same number of bytes, and compressed blocks cannot be taken.
    if (BytesPerPixel(sd.pixelFormat) != BytesPerPixel(m_kDesc.pixelFormat) ||
        sd.pixelFormat.flags & PF_FOURCC)
        return ERR_UNSUPPORTED;
    std::uint32_t bpp = BytesPerPixel(m_kDesc.pixelFormat);
    glBindTexture(GL_TEXTURE_2D, m_uiTexture);
    // The row length covers the full source row, while the pointer starts at the rectangle's
    // corner: left 8, top 2 with a pitch of 1024 and 2 bytes a pixel begins at byte 2 * 1024 + 8 *
    // 2 = 2064.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(sd.pitch / std::int32_t(bpp)));
    glTexSubImage2D(GL_TEXTURE_2D, 0, d.left, d.top, d.right - d.left, d.bottom - d.top, f.format, f.type,
                    source->Pixels() + std::size_t(s.top) * sd.pitch + std::size_t(s.left) * bpp);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    TouchContent();
    return OK;
}

DepthSurface::DepthSurface(const SurfaceDesc& desc, std::shared_ptr<VideoMemory> memory)
    : BasicSurface(desc, memory)
{
    const PixelFormat& f = m_kDesc.pixelFormat;
    // The stencil's bit count is read from redMask, and depth gets the rest of bitCount: 32 bits
    // with 8 of stencil leave 24 and select GL_DEPTH24_STENCIL8. Without stencil, 16 bits or fewer
    // select the 16-bit format and more select the 24-bit one.
    std::uint32_t stencil = (f.flags & PF_STENCILBUFFER) ? f.redMask : 0;
    std::uint32_t depth = f.bitCount - stencil;
    std::uint64_t bytes = std::uint64_t(m_kDesc.width) * m_kDesc.height * (f.bitCount > 16 ? 4 : 2);
    if (!(f.flags & PF_ZBUFFER))
        return;
    if (memory) {
        if (!memory->Charge(bytes))
            return;
        m_uiCharged = bytes;
    }
    GLenum internal = stencil       ? GL_DEPTH24_STENCIL8
                      : depth <= 16 ? GL_DEPTH_COMPONENT16
                                    : GL_DEPTH_COMPONENT24;
    // The one stencil format used here has 24 bits of depth. Other splits leave m_uiRenderbuffer
    // at 0, which is how a failed creation shows.
    if (stencil && depth != 24)
        return;
    glGenRenderbuffers(1, &m_uiRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_uiRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(m_kDesc.width), GLsizei(m_kDesc.height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

DepthSurface::~DepthSurface()
{
    if (m_uiRenderbuffer && Context::Get()) {
        Context::ForgetDeviceStates();
        glDeleteRenderbuffers(1, &m_uiRenderbuffer);
    }
}

PrimarySurface::PrimarySurface(const SurfaceDesc& desc, Display* display)
    : BasicSurface(desc, nullptr), m_pkDisplay(display)
{
    // The display is asked for its window in Blt and Flip, so it is kept alive until the
    // destructor releases it.
    m_pkDisplay->AddRef();
}

PrimarySurface::~PrimarySurface() { m_pkDisplay->Release(); }

Result PrimarySurface::IsLost() { return OK; }

// Shows part of a target in a window: makes the window current, clears it, places the picture,
// swaps, and makes the context's own choice current again. x and y are in the coordinates of the
// picture size, not of the drawable.
Result PrimarySurface::Present(SDL_Window* window, TargetSurface* source, const Rect& s, std::int32_t x,
                               std::int32_t y)
{
    Context* ctx = Context::Get();
    if (!window || !ctx->MakeCurrent(window))
        return ERR_GENERIC;
    ctx->ForgetDeviceStates();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window, &ww, &wh);
    // The picture's place in the window the program sized, scaled to the
    // drawable the window has now (one a window manager resized, a
    // full-screen mode larger than the picture, a high-density screen).
    int pw = 0, ph = 0;
    if (!GetWindowPictureSize(window, pw, ph))
        SDL_GetWindowSize(window, &pw, &ph);
    // A 640 by 480 picture in a 1280 by 960 drawable gives factors of 2. A size of zero counts as
    // unscaled, which avoids a division by zero.
    const double sx = pw > 0 ? double(ww) / pw : 1.0, sy = ph > 0 ? double(wh) / ph : 1.0;
    const std::int32_t w = s.right - s.left, h = s.bottom - s.top;
    const auto scale = [](std::int32_t v, double f) { return std::int32_t(std::lround(v * f)); };
    // The edges are rounded, not the width, so rectangles that touch in the picture still touch in
    // the window. At a factor of 1.5, x 1 with width 1 covers 2 to 3, and its neighbour at x 2
    // starts at 3.
    const std::int32_t left = scale(x, sx), right = scale(x + w, sx);
    const std::int32_t top = scale(y, sy), bottom = scale(y + h, sy);
    const bool unscaled = right - left == w && bottom - top == h;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor would cut both the clear and the copy. Clearing the whole drawable turns
    // everything outside the picture black.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A picture of one clear colour is that colour's rectangle: a clear of
    // the window's part shows the same pixels without the copy, whose first
    // use makes a software driver build its copying code (the frames before
    // anything is drawn, the first of them at start-up, wait for none of it).
    float solid[4];
    if (source->HoldsOnlyClear(solid) && WindowHoldsBytes() && right > left && bottom > top) {
        glEnable(GL_SCISSOR_TEST);
        // GL measures the scissor from the bottom edge: in a drawable 960 high, a picture from 20
        // to 220 starts at 960 - 220 = 740. The copy below instead passes its top as the larger y,
        // which turns the rows over.
        glScissor(left, wh - bottom, right - left, bottom - top);
        glClearColor(solid[0], solid[1], solid[2], solid[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    } else {
        // The window's rows run bottom-up.
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, left, wh - top, right, wh - bottom,
                          GL_COLOR_BUFFER_BIT, unscaled ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The swap has to come while the window is still the current one, so the context is switched
    // back only afterwards.
    SDL_GL_SwapWindow(window);
    ctx->MakeCurrent();
    return OK;
}

// Puts a target's picture in a window at once, without storing it here. Only the destination's
// left and top are used; the size shown comes from the source rectangle.
Result PrimarySurface::Blt(const Rect* dst, Surface* src, const Rect* srcRect, std::uint32_t flags,
                           const BltFx*)
{
    auto* source = dynamic_cast<TargetSurface*>(src);
    if (!source || (flags & BLT_COLORFILL))
        return ERR_UNSUPPORTED;
    // The destination is in screen coordinates; the clipper names the window.
    SDL_Window* window = m_pkClipper ? reinterpret_cast<SDL_Window*>(m_pkClipper->GetWindow())
                                     : m_pkDisplay->CooperativeWindow();
    if (!window)
        return ERR_INVALIDPARAMS;
    const SurfaceDesc& sd = source->Desc();
    Rect s = srcRect ? *srcRect : Rect{0, 0, std::int32_t(sd.width), std::int32_t(sd.height)};
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    // With the window at screen position 100, 50, a destination of 110, 70 lands at 10, 20 inside
    // it. Without a destination the picture starts at the window's corner.
    std::int32_t x = dst ? dst->left - wx : 0, y = dst ? dst->top - wy : 0;
    return Present(window, source, s, x, y);
}

// Presents the first attached target by copying, not by exchanging buffers, so the back surface
// keeps its picture after a flip. Both arguments are ignored.
Result PrimarySurface::Flip(Surface*, std::uint32_t)
{
    if (!(m_kDesc.caps & SCAPS_FLIP))
        return ERR_UNSUPPORTED;
    TargetSurface* back = nullptr;
    // Each pass overwrites back, so it ends up null when no attached surface is a target.
    for (Surface* s : m_kAttached)
        if ((back = dynamic_cast<TargetSurface*>(s)))
            break;
    if (!back)
        return ERR_NOTFOUND;
    const SurfaceDesc& bd = back->Desc();
    return Present(m_pkDisplay->CooperativeWindow(), back,
                   Rect{0, 0, std::int32_t(bd.width), std::int32_t(bd.height)}, 0, 0);
}

// Makes just the GL name. The storage comes with the first DrawSource, and the element buffer with
// the first index list.
VertexBufferGL::VertexBufferGL(const VertexBufferDesc& desc) : BasicVertexBuffer(desc)
{
    glGenBuffers(1, &m_uiBuffer);
}

VertexBufferGL::~VertexBufferGL()
{
    if (Context* ctx = Context::Get()) {
        ctx->DeleteBuffer(m_uiBuffer);
        if (m_uiElements)
            ctx->DeleteBuffer(m_uiElements);
    }
}

Result VertexBufferGL::Lock(std::uint32_t flags, void** data, std::uint32_t* bytes)
{
    if (!data)
        return ERR_INVALIDPARAMS;
    if (m_bLocked)
        return ERR_SURFACEBUSY;
    // A lock after an upload marks the buffer as one that changes. From then on DrawSource keeps
    // the CPU copy, because its writes to the stream ring read from it.
    if (m_bUploaded)
        m_bRefilled = true;
    if (m_bDropped) {
        // The copy comes back from GL, unless the caller discards the contents.
        m_kData.assign(std::size_t(m_uiStride) * m_kDesc.numVertices, 0);
        // The restored copy starts as zeros, which is what a discarding caller finds. This has to
        // be done before the base class hands out the data.
        if (!(flags & LOCK_DISCARDCONTENTS) && !m_kData.empty()) {
            Context::Get()->BindArrayBuffer(m_uiBuffer);
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m_kData.size()), m_kData.data());
        }
        m_bDropped = false;
    }
    return BasicVertexBuffer::Lock(flags, data, bytes);
}

// Returns the GL buffer to draw from and sets offset to the byte where vertex start lies. Content
// already uploaded is drawn from the buffer's own store. Refilled content goes to the stream ring
// for its first draw, and into the own store once the ring copy no longer serves.
GLuint VertexBufferGL::DrawSource(std::uint32_t start, std::uint32_t count, std::size_t& offset)
{
    const std::uint32_t content = GetContentRevision();
    if (m_bUploaded && m_uiUploaded == content) {
        offset = std::size_t(start) * m_uiStride;
        return m_uiBuffer;
    }
    StreamRing& ring = Context::Get()->m_kStream;
    if (m_bUploaded) {
        // Content refilled after an upload: drawn from its ring copy while
        // the ring holds one, copied there at its first draw.
        const bool current = m_bStreamed && m_uiStreamed == content;
        // The copy serves only while the ring is still on the same store and the draw lies inside
        // the copied range. The sums are 64 bits wide so that start plus count cannot wrap.
        if (current && m_uiStreamGeneration == ring.Generation() && start >= m_uiStreamFirst &&
            std::uint64_t(start) + count <= std::uint64_t(m_uiStreamFirst) + m_uiStreamCount) {
            // For a copy that begins at vertex 100 and holds 50, a draw of 20 from vertex 120 ends
            // at 140, within 150, and starts 20 strides into the copy.
            offset = m_uiStreamOffset + std::size_t(start - m_uiStreamFirst) * m_uiStride;
            return ring.Buffer();
        }
        // Each content is streamed once. A further draw that the copy cannot serve shows that the
        // data is read repeatedly, so it falls through to the full upload.
        if (!current) {
            const std::size_t bytes = std::size_t(count) * m_uiStride;
            std::size_t at = 0;
            if (void* memory = ring.Map(bytes, at)) {
                std::memcpy(memory, m_kData.data() + std::size_t(start) * m_uiStride, bytes);
                // The copy is noted only after the unmap reports that its content was kept;
                // otherwise the draw falls through to the upload.
                if (ring.Unmap()) {
                    m_bStreamed = true;
                    m_uiStreamed = content;
                    m_uiStreamGeneration = ring.Generation();
                    m_uiStreamFirst = start;
                    m_uiStreamCount = count;
                    m_uiStreamOffset = at;
                    offset = at;
                    return ring.Buffer();
                }
            }
        }
        // A fill that outlived its ring copy, or one the ring cannot take,
        // is uploaded below.
    }
    // A new GL store: draws still queued keep reading the old one.
    Context::Get()->BindArrayBuffer(m_uiBuffer);
    // The whole buffer is uploaded, not just the drawn range, so later draws of any range find
    // their vertices. It reads m_kData, which is why Lock brings a dropped copy back.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_kData.size()), m_kData.data(), GL_STATIC_DRAW);
    m_bUploaded = true;
    m_uiUploaded = content;
    // A buffer filled once gives up its CPU copy after the upload, and GL then holds the only one;
    // Lock reads it back if needed.
    if (!m_bRefilled) {
        std::vector<std::uint8_t>().swap(m_kData);
        m_bDropped = true;
    }
    offset = std::size_t(start) * m_uiStride;
    return m_uiBuffer;
}

// Keeps index lists in one element buffer, recognised by the caller's pointer and count. Returns 0
// when the list should be drawn from memory, otherwise the buffer, with offset set to the list's
// first byte.
GLuint VertexBufferGL::Elements(const std::uint16_t* indices, std::uint32_t count, std::uint32_t vertexCount,
                                std::size_t& offset)
{
    // Lists beyond these bounds are drawn from memory: the element buffer
    // stays small, and one that keeps changing is not rebuilt without end.
    constexpr std::size_t kMaxLists = 64, kMaxIndices = std::size_t(1) << 20;
    if (count == 0)
        return 0;
    const std::size_t bytes = std::size_t(count) * sizeof(std::uint16_t);
    for (IndexList& list : m_kLists) {
        if (list.source != indices || list.count != count)
            continue;
        std::uint16_t* copy = m_kIndices.data() + list.first;
        // An equal pointer does not prove equal indices, so the content is compared on each call.
        // A rewritten list has the same length and keeps its place, so the offsets of the other
        // lists stay valid.
        if (std::memcmp(copy, indices, bytes) != 0) {
            // The caller rewrote the list in place.
            std::memcpy(copy, indices, bytes);
            list.largest = *std::max_element(copy, copy + count);
            UploadIndices();
        }
        // Checked on each call, since the same list may come with another vertex count: a largest
        // index of 99 needs at least 100 vertices.
        if (list.largest >= vertexCount)
            return 0;
        offset = list.first * sizeof(std::uint16_t);
        return m_uiElements;
    }
    // Entries are not removed here, so a list no longer drawn still takes up one of the 64 places.
    // The same pointer with a different count takes a place of its own.
    if (m_kLists.size() >= kMaxLists || m_kIndices.size() + count > kMaxIndices)
        return 0;
    // The list's position is kept as an index, because the vector may move its memory when it
    // grows. After 300 earlier indices a new list has first 300 and lies at byte 600.
    const std::size_t first = m_kIndices.size();
    m_kIndices.insert(m_kIndices.end(), indices, indices + count);
    const std::uint16_t largest =
        *std::max_element(m_kIndices.begin() + std::ptrdiff_t(first), m_kIndices.end());
    m_kLists.push_back({indices, count, first, largest});
    // The list stays recorded even if the check below refuses it, so a later call with enough
    // vertices can use it without another upload.
    UploadIndices();
    if (largest >= vertexCount)
        return 0;
    offset = first * sizeof(std::uint16_t);
    return m_uiElements;
}

// Sends all recorded lists again, not just the changed one, so one buffer holds them all at the
// offsets kept in m_kLists.
void VertexBufferGL::UploadIndices()
{
    if (!m_uiElements)
        glGenBuffers(1, &m_uiElements);
    // A new GL store each time, so draws still queued keep reading the old one.
    Context::Get()->BindElementBuffer(m_uiElements);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m_kIndices.size() * sizeof(std::uint16_t)),
                 m_kIndices.data(), GL_STATIC_DRAW);
}

} // namespace gfx::gl
