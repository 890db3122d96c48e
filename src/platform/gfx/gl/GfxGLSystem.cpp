// OpenGL back end: the shared context, the display system and displays, windows.
#include "platform/gfx/gl/GfxGL.h"
#include "platform/gfx/gl/GfxGLInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace gfx {

namespace gl {

// The process has one GL context, shared by displays, windows and the helpers at the end. Acquire
// creates it on first use and counts users in ms_iRefs. ReleaseRef only lowers that count, so a
// pointer once set here stays set.
Context* Context::ms_pkContext = nullptr;
int Context::ms_iRefs = 0;

namespace {
// Counts successful InitVideo calls not yet matched by QuitVideo, so SDL's video subsystem is
// started by the first and stopped by the last.
int s_iVideoInits = 0;

bool InitVideo()
{
    // SDL is asked only while the count is zero. A failed start leaves the count alone, so a later
    // call tries again.
    if (s_iVideoInits == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    ++s_iVideoInits;
    return true;
}

void QuitVideo()
{
    // The first test keeps an unmatched call from taking the count below zero.
    if (s_iVideoInits > 0 && --s_iVideoInits == 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A software driver allocates its per-frame binning memory from the C heap
// and frees it when the frame is drawn. With the heap's default limits the
// freed top of the heap goes back to the system every frame, and the next
// frame faults every page of it in again (thousands of faults a frame at
// track scale). Keep up to 32 MiB of free heap top, and serve blocks below
// 4 MiB from the heap, as the heap's own adaptive limits would after
// larger blocks were freed.
void KeepFrameMemory()
{
#if defined(__GLIBC__)
    // The limits belong to the whole process, so they are set once.
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    // In glibc, setting either limit by hand switches off its adaptive adjustment of both, so the
    // two are set together.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}
} // namespace

// Returns the shared context with one more reference, or null if SDL video, the hidden window or
// the GL context can't be made. ms_pkContext is assigned only at the very end, so a failed attempt
// leaves nothing half built and the next call starts afresh. A successful first call leaves the
// context current on the hidden window.
Context* Context::Acquire()
{
    if (ms_pkContext) {
        ++ms_iRefs;
        return ms_pkContext;
    }
    if (!InitVideo())
        return nullptr;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both. The compatibility profile keeps the fixed-function texture units that are
    // queried below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    auto* c = new Context();
    // A context needs a window to be created and made current. This hidden 1x1 window gives it one
    // that doesn't depend on the program's own windows.
    c->m_pkHidden = SDL_CreateWindow("gfx", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (c->m_pkHidden)
        c->m_pkGL = SDL_GL_CreateContext(c->m_pkHidden);
    // One test covers both failures, since no context is tried without a window. The video count
    // taken above is given back as well.
    if (!c->m_pkGL) {
        if (c->m_pkHidden)
            SDL_DestroyWindow(c->m_pkHidden);
        delete c;
        QuitVideo();
        return nullptr;
    }
    SDL_GL_MakeCurrent(c->m_pkHidden, c->m_pkGL);
    // Interval 0 makes buffer swaps return without waiting for the vertical retrace.
    SDL_GL_SetSwapInterval(0);
    KeepFrameMemory();
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Stays 0 if the query fails, and the loop is then skipped with the extension flags left as
    // they were.
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (!e)
            continue;
        if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc"))
            c->m_bS3TC = true;
        if (!std::strcmp(e, "GL_ATI_texture_env_combine3"))
            c->m_bCombine3 = true;
        if (!std::strcmp(e, "GL_ARB_clip_control"))
            c->m_bClipControl = true;
    }
    (void)ext;
    // Discards an error the string and extension queries may have raised, so that a later
    // glGetError doesn't report it as its own.
    glGetError();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c->m_iMaxTextureSize);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &c->m_iMaxUnits);
    // Keeps the unit count within 1 to 8: a driver reporting 32 gives 8, and one reporting 0 gives
    // 1.
    c->m_iMaxUnits = std::clamp(c->m_iMaxUnits, 1, 8);
    std::snprintf(c->m_acRenderer, sizeof(c->m_acRenderer), "%s",
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // glGetString may return null, from which a std::string must not be built; null becomes empty
    // text here.
    auto glText = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return std::string(text ? text : "");
    };
    c->m_kIdentity = glText(GL_VENDOR) + "\n" + glText(GL_RENDERER) + "\n" + glText(GL_VERSION);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Clip control is core from OpenGL 4.5 on, so 4.5 and 5.0 pass by version alone, while 4.4
    // needs the extension found above.
    if (major > 4 || (major == 4 && minor >= 5))
        c->m_bClipControl = true;
    // Device conventions: depth 0..1 and the first row at the top.
    if (c->m_bClipControl)
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // OpenGL takes a flat-shaded primitive's colour from its last vertex by default; this switches
    // it to the first.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Rows are packed without padding in both directions. With GL's default of 4, a row of three
    // 16-bit pixels would be read as 8 bytes instead of 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // 1x1 stand-ins of one texel: white for stages without a texture, clear
    // and opaque black for textures never written.
    auto onePixel = [](GLuint& texture, std::uint32_t bgra) {
        // The texel is passed as bytes in the order blue, green, red, alpha, so on a little-endian
        // machine 0xFF000000 has alpha 255 and no colour.
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &bgra);
        // With a maximum level of 0 and a filter without mipmaps, one level makes the texture
        // complete. GL's default minifying filter expects a full chain.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    };
    onePixel(c->m_uiWhite, 0xFFFFFFFFu);
    onePixel(c->m_auiBlank[0], 0u);
    onePixel(c->m_auiBlank[1], 0xFF000000u);
    glBindTexture(GL_TEXTURE_2D, 0);
    c->m_spVideoMemory = std::make_shared<VideoMemory>();
    // A fixed budget of 256 MiB that surfaces are charged against; the driver isn't asked for its
    // real size.
    c->m_spVideoMemory->total = 256u << 20;
    ms_pkContext = c;
    ms_iRefs = 1;
    return c;
}

// The count may reach zero while ms_pkContext stays set; the next Acquire then takes its early
// path and counts from 1 again.
void Context::ReleaseRef()
{
    // The context outlives its last user: making one is slow, and the GL
    // driver keeps state of its own for the life of the process.
    if (ms_iRefs > 0)
        --ms_iRefs;
}

// Binds the context to the hidden window, which leaves no program window as the current drawable.
void Context::MakeCurrent() { SDL_GL_MakeCurrent(m_pkHidden, m_pkGL); }

// Binds the same context to a given window, so textures and other objects stay usable there.
// Returns false if SDL refuses, for which the caller must check.
bool Context::MakeCurrent(SDL_Window* window) { return SDL_GL_MakeCurrent(window, m_pkGL) == 0; }

namespace {

// The application's standard full-screen sizes: offered besides the display's
// own modes where one of those holds them, shown scaled in it.
constexpr std::uint32_t kModes[][2] = {{320, 200},  {320, 240},  {400, 300},   {512, 384},
                                       {640, 400},  {640, 480},  {720, 480},   {800, 600},
                                       {1024, 768}, {1152, 764}, {1280, 1024}, {1600, 1200}};

// Reads display 0 only. If SDL can't tell, the result is 1024 x 768 at 32 bits, so the outputs are
// set in either case.
void DesktopSize(std::uint32_t& w, std::uint32_t& h, std::uint32_t& bits)
{
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        w = std::uint32_t(dm.w);
        h = std::uint32_t(dm.h);
        // A 24-bit desktop renders in 32-bit pixels.
        bits = SDL_BITSPERPIXEL(dm.format) == 16 ? 16 : 32;
    } else {
        w = 1024;
        h = 768;
        bits = 32;
    }
}

// The pictures the program gives its windows (see SetWindowPictureSize).
struct PictureSize {
    SDL_Window* window;
    // The picture may be smaller than the window: a 512 x 384 picture shown in a 640 x 480 mode is
    // recorded here as 512 x 384.
    int width, height;
};
// The list is built on first use, so it is ready whichever caller comes first.
std::vector<PictureSize>& PictureSizes()
{
    static std::vector<PictureSize> s_sizes;
    return s_sizes;
}

// Keeps at most one entry for a window: a known window is updated in place, a new one is appended.
// DestroyGLWindow removes the entry.
void SetPictureSize(SDL_Window* window, int width, int height)
{
    for (PictureSize& p : PictureSizes())
        if (p.window == window) {
            p.width = width;
            p.height = height;
            return;
        }
    PictureSizes().push_back({window, width, height});
}

struct ModeSize {
    std::uint32_t width, height;
};

// The display's own modes as SDL reports them, each size once, smallest
// first. A driver that reports none (or only empty ones, as the offscreen
// one) gets the size of the largest window the program made (640 x 480
// without one) and the desktop's size.
std::vector<ModeSize> DisplayOwnModes()
{
    std::vector<ModeSize> sizes;
    // Without SDL video the count is 0, and a negative error count also skips the loop; both end
    // in the fallback sizes below.
    const int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumDisplayModes(0) : 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0)
            continue;
        const ModeSize size{std::uint32_t(m.w), std::uint32_t(m.h)};
        // SDL lists a size again for each refresh rate or pixel format, and only the size matters
        // here.
        if (std::none_of(sizes.begin(), sizes.end(),
                         [&](const ModeSize& s) { return s.width == size.width && s.height == size.height; }))
            sizes.push_back(size);
    }
    if (sizes.empty()) {
        ModeSize window{640, 480};
        // Starting at 0 lets the first window with a real size replace 640 x 480. Of windows with
        // equal areas the first in the list stays.
        std::uint64_t area = 0;
        for (const PictureSize& p : PictureSizes()) {
            int w = 0, h = 0;
            SDL_GetWindowSize(p.window, &w, &h);
            if (w > 0 && h > 0 && std::uint64_t(w) * std::uint64_t(h) > area) {
                area = std::uint64_t(w) * std::uint64_t(h);
                window = {std::uint32_t(w), std::uint32_t(h)};
            }
        }
        sizes.push_back(window);
        std::uint32_t dw = 0, dh = 0, bits = 0;
        DesktopSize(dw, dh, bits);
        // The desktop is added only if it differs from the window's size, which keeps each size
        // single in the fallback too.
        if (dw > 0 && dh > 0 && (dw != window.width || dh != window.height))
            sizes.push_back({dw, dh});
    }
    // SetDisplayMode takes the first mode that fits, so it relies on this order. Sizes are
    // compared by area and, when equal, by width: 400 x 300 comes before 600 x 200, both 120000
    // pixels. The products are 64-bit so that large sizes can't overflow.
    std::sort(sizes.begin(), sizes.end(), [](const ModeSize& a, const ModeSize& b) {
        return std::uint64_t(a.width) * a.height < std::uint64_t(b.width) * b.height ||
               (std::uint64_t(a.width) * a.height == std::uint64_t(b.width) * b.height && a.width < b.width);
    });
    return sizes;
}

// Whether a full-screen picture of that size can be shown: one of the
// display's own modes holds it.
bool FitsAnOwnMode(const std::vector<ModeSize>& own, std::uint32_t width, std::uint32_t height)
{
    // Both sides must fit within the same mode: 1280 x 1024 isn't held by 1920 x 1000, although
    // its area is smaller.
    return std::any_of(own.begin(), own.end(),
                       [&](const ModeSize& m) { return width <= m.width && height <= m.height; });
}

// 16 bits gives five red, six green and five blue bits; any other depth gets the 32-bit layout
// with eight bits a colour. Neither has an alpha mask.
PixelFormat ModeFormat(std::uint32_t bits)
{
    if (bits == 16)
        return {32, PF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
    return {32, PF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
}

} // namespace

// Writes width and height only when it returns true, so a caller can preset its own defaults.
bool GetWindowPictureSize(SDL_Window* window, int& width, int& height)
{
    for (const PictureSize& p : PictureSizes())
        if (p.window == window && p.width > 0 && p.height > 0) {
            width = p.width;
            height = p.height;
            return true;
        }
    return false;
}

Display::Display() = default;

// A mode still set is undone first, while the display's reference on the context is held. This
// uses m_pkWindow, so that window has to exist until then. The reference released here is the one
// SystemGL::CreateDisplay took.
Display::~Display()
{
    if (m_bModeSet)
        RestoreDisplayMode();
    Context::ReleaseRef();
}

// Either pointer may be null. Both descriptions report the same memory figures, and the emulation
// one differs only in losing its caps2 flag. The context must exist already, as it does for a
// display made by CreateDisplay.
Result Display::GetCaps(DisplayCaps* hardware, DisplayCaps* emulation)
{
    DisplayCaps c;
    c.caps = DCAPS_3D | DCAPS_BLT;
    c.caps2 = DCAPS2_CANRENDERWINDOWED;
    const VideoMemory& m = *Context::Get()->m_spVideoMemory;
    c.videoMemoryTotal = std::uint32_t(m.total);
    c.videoMemoryFree = std::uint32_t(m.total - m.used);
    if (hardware)
        *hardware = c;
    if (emulation) {
        *emulation = c;
        emulation->caps2 = 0;
    }
    return OK;
}

Result Display::GetDeviceIdentifier(DeviceIdentifier& id, std::uint32_t)
{
    // Clears the fields not set below; snprintf cuts an overlong renderer name and still ends it
    // with a zero.
    std::memset(&id, 0, sizeof(id));
    std::snprintf(id.driver, sizeof(id.driver), "opengl");
    std::snprintf(id.description, sizeof(id.description), "OpenGL (%s)", Context::Get()->m_acRenderer);
    return OK;
}

// With own modes of 640 x 480 and 1024 x 768, 320 x 200 is offered as scaled, 640 x 480 appears
// once as an own mode, and 1280 x 1024 is left out.
Result Display::EnumDisplayModes(std::uint32_t, ModeCallback callback, void* context)
{
    // The display's own modes, then the standard sizes that one of them holds
    // (marked scaled); each at 16 and 32 bits.
    const std::vector<ModeSize> own = DisplayOwnModes();
    std::vector<std::pair<ModeSize, bool>> sizes;
    for (const ModeSize& m : own)
        sizes.push_back({m, false});
    for (const auto& m : kModes)
        if (FitsAnOwnMode(own, m[0], m[1]) && std::none_of(own.begin(), own.end(), [&](const ModeSize& s) {
                return s.width == m[0] && s.height == m[1];
            }))
            sizes.push_back({ModeSize{m[0], m[1]}, true});
    // The whole list is reported at 16 bits before it starts again at 32.
    for (std::uint32_t bits : {16u, 32u}) {
        for (const auto& [m, scaled] : sizes) {
            SurfaceDesc d;
            d.flags = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT | SD_PITCH | (scaled ? SD_SCALEDMODE : 0u);
            d.width = m.width;
            d.height = m.height;
            d.pixelFormat = ModeFormat(bits);
            // Bytes per row without padding: 640 pixels at 16 bits give 1280.
            d.pitch = std::int32_t(m.width * bits / 8);
            // A false result from the callback ends the enumeration early, which still counts as
            // success.
            if (!callback(d, context))
                return OK;
        }
    }
    return OK;
}

// Reports the desktop until SetDisplayMode succeeds, then the requested picture size and depth,
// even where the real mode is larger. CreateSurface takes the primary surface's size and format
// from here.
Result Display::GetDisplayMode(SurfaceDesc& mode)
{
    mode = SurfaceDesc{};
    mode.flags = SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT | SD_PITCH;
    std::uint32_t w, h, bits;
    DesktopSize(w, h, bits);
    if (m_bModeSet) {
        w = m_uiModeWidth;
        h = m_uiModeHeight;
        bits = m_uiModeBits;
    }
    mode.width = w;
    mode.height = h;
    mode.pixelFormat = ModeFormat(bits);
    mode.pitch = std::int32_t(w * bits / 8);
    return OK;
}

// Full screen needs both a window and the exclusive flag, while a windowed level accepts a null
// window. The choice is only recorded here; the window itself changes in SetDisplayMode.
Result Display::SetCooperativeLevel(Window window, std::uint32_t flags)
{
    auto* w = reinterpret_cast<SDL_Window*>(window);
    if ((flags & SCL_FULLSCREEN) && (!w || !(flags & SCL_EXCLUSIVE)))
        return ERR_INVALIDPARAMS;
    m_pkWindow = w;
    m_bFullscreen = (flags & SCL_FULLSCREEN) != 0;
    return OK;
}

// Needs a full-screen cooperative level first. The arguments are checked before the window is
// touched, so a refused mode changes nothing. The last two arguments are ignored.
Result Display::SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t,
                               std::uint32_t)
{
    if (!m_bFullscreen || !m_pkWindow)
        return ERR_NOCOOPERATIVELEVELSET;
    if (bits != 16 && bits != 32)
        return ERR_INVALIDMODE;
    const std::vector<ModeSize> own = DisplayOwnModes();
    if (width == 0 || height == 0 || !FitsAnOwnMode(own, width, height))
        return ERR_INVALIDMODE;
    // Saved only when no mode is set yet. A second mode change would otherwise store the
    // full-screen size and border as the ones to return to.
    if (!m_bModeSet) {
        SDL_GetWindowSize(m_pkWindow, &m_iSavedW, &m_iSavedH);
        m_bSavedBorder = (SDL_GetWindowFlags(m_pkWindow) & SDL_WINDOW_BORDERLESS) == 0;
    }
    // A real full-screen window in the smallest of the display's own modes
    // that holds the picture; the present scales the picture to it. The
    // window is first made that size over the display itself, borderless:
    // without a window manager the full-screen request alone changes nothing.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(m_pkWindow));
    // With an unknown format and a refresh rate of 0, SDL fills in the desktop's values when it
    // looks for the closest mode.
    SDL_DisplayMode wanted{SDL_PIXELFORMAT_UNKNOWN, int(width), int(height), 0, nullptr};
    SDL_DisplayMode mode;
    const bool known =
        SDL_GetClosestDisplayMode(display, &wanted, &mode) != nullptr && mode.w > 0 && mode.h > 0;
    // The own modes are sorted smallest first, so the first that fits is the tightest: 512 x 384
    // among 640 x 480 and 1024 x 768 gives 640 x 480. A match found by SDL takes precedence below,
    // so that the window and the mode set on it agree.
    ModeSize area{width, height};
    for (const ModeSize& m : own)
        if (width <= m.width && height <= m.height) {
            area = m;
            break;
        }
    if (known) {
        area = {std::uint32_t(mode.w), std::uint32_t(mode.h)};
    }
    SDL_Rect bounds{0, 0, 0, 0};
    SDL_GetDisplayBounds(display, &bounds);
    // Full screen is left first, so that the border, position and size are applied to an ordinary
    // window, also when one mode follows another.
    SDL_SetWindowFullscreen(m_pkWindow, 0);
    SDL_SetWindowBordered(m_pkWindow, SDL_FALSE);
    SDL_SetWindowPosition(m_pkWindow, bounds.x, bounds.y);
    SDL_SetWindowSize(m_pkWindow, int(area.width), int(area.height));
    // Without a mode from SDL the borderless window over the display stands in for full screen.
    if (known) {
        SDL_SetWindowDisplayMode(m_pkWindow, &mode);
        SDL_SetWindowFullscreen(m_pkWindow, SDL_WINDOW_FULLSCREEN);
    }
    // Records the requested size, not the window's, because the picture is scaled from the one to
    // the other.
    SetPictureSize(m_pkWindow, int(width), int(height));
    m_bModeSet = true;
    m_uiModeWidth = width;
    m_uiModeHeight = height;
    m_uiModeBits = bits;
    return OK;
}

// Puts back the size and border saved by the first SetDisplayMode and makes the picture match the
// window again. Without a mode set it does nothing and still returns OK, so it may be called
// repeatedly.
Result Display::RestoreDisplayMode()
{
    if (m_bModeSet && m_pkWindow) {
        SDL_SetWindowFullscreen(m_pkWindow, 0);
        SDL_SetWindowSize(m_pkWindow, m_iSavedW, m_iSavedH);
        SDL_SetWindowBordered(m_pkWindow, m_bSavedBorder ? SDL_TRUE : SDL_FALSE);
        SetPictureSize(m_pkWindow, m_iSavedW, m_iSavedH);
    }
    m_bModeSet = false;
    return OK;
}

// The first matching kind wins, in this order: primary, plain system memory, depth buffer, render
// target or offscreen, texture. A depth buffer that also asks to be a 3D device is therefore a
// depth buffer. On success the caller owns the reference in out; on the failures seen here out is
// null.
Result Display::CreateSurface(const SurfaceDesc& in, Surface** out)
{
    if (!out)
        return ERR_INVALIDPARAMS;
    *out = nullptr;
    Context* ctx = Context::Get();
    SurfaceDesc desc = in;
    if (desc.caps & SCAPS_PRIMARYSURFACE) {
        SurfaceDesc mode;
        // The primary takes its size and format from the current mode, whatever the caller passed
        // in.
        GetDisplayMode(mode);
        desc.width = mode.width;
        desc.height = mode.height;
        desc.pixelFormat = mode.pixelFormat;
        desc.flags |= SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
        if ((desc.caps & SCAPS_FLIP) && !m_bFullscreen)
            return ERR_NOCOOPERATIVELEVELSET;
        // A flipping primary has one or two back buffers: a count of 0 is raised to 1, and 3 is
        // refused.
        std::uint32_t backs = (desc.caps & SCAPS_FLIP) ? std::max(1u, desc.backBufferCount) : 0;
        if (backs > 2)
            return ERR_OUTOFVIDEOMEMORY;
        auto* primary = new PrimarySurface(desc, this);
        for (std::uint32_t i = 0; i < backs; ++i) {
            SurfaceDesc bd = desc;
            bd.caps = (desc.caps & (SCAPS_3DDEVICE)) | SCAPS_BACKBUFFER | SCAPS_VIDEOMEMORY |
                      SCAPS_LOCALVIDMEM | SCAPS_3DDEVICE;
            auto* back = new TargetSurface(bd, ctx->m_spVideoMemory);
            if (!back->Valid()) {
                back->Release();
                primary->Release();
                return ERR_OUTOFVIDEOMEMORY;
            }
            // The attachment holds the back buffer from here on, so the creator's own reference is
            // dropped.
            primary->BasicSurface::AddAttachedSurface(back);
            back->Release();
        }
        *out = primary;
        return OK;
    }
    if (!(desc.flags & SD_WIDTH) || !(desc.flags & SD_HEIGHT) || desc.width == 0 || desc.height == 0)
        return ERR_INVALIDPARAMS;
    // A colour surface without a format takes that of the current mode. Depth buffers are left
    // out, as a colour format would be wrong for them.
    if (!(desc.flags & SD_PIXELFORMAT) && !(desc.caps & SCAPS_ZBUFFER)) {
        SurfaceDesc mode;
        GetDisplayMode(mode);
        desc.pixelFormat = mode.pixelFormat;
        desc.flags |= SD_PIXELFORMAT;
    }
    // Render targets and depth buffers live in GL whatever memory they ask
    // for (the software device renders through GL too); only video memory is charged.
    bool system = (desc.caps & SCAPS_SYSTEMMEMORY) != 0;
    // A null account marks a surface in system memory, which isn't charged.
    std::shared_ptr<VideoMemory> memory = system ? nullptr : ctx->m_spVideoMemory;
    if (system && !(desc.caps & (SCAPS_3DDEVICE | SCAPS_ZBUFFER)))
        return BasicSurface::CreateChain(desc, nullptr, out);
    if (!system)
        desc.caps |= SCAPS_VIDEOMEMORY | SCAPS_LOCALVIDMEM;
    if (desc.caps & SCAPS_ZBUFFER) {
        auto* z = new DepthSurface(desc, memory);
        if (!z->Renderbuffer()) {
            z->Release();
            return ERR_OUTOFVIDEOMEMORY;
        }
        *out = z;
        return OK;
    }
    if (desc.caps & (SCAPS_3DDEVICE | SCAPS_OFFSCREENPLAIN)) {
        GLFormat f;
        // GL can't render to compressed or paletted images, so those formats are refused for
        // targets and offscreen surfaces.
        if (!LookupFormat(desc.pixelFormat, f) || f.compressed || f.paletted)
            return ERR_INVALIDPARAMS;
        auto* t = new TargetSurface(desc, memory);
        if (!t->Valid()) {
            t->Release();
            return ERR_OUTOFVIDEOMEMORY;
        }
        *out = t;
        return OK;
    }
    if (desc.caps & SCAPS_TEXTURE) {
        GLFormat f;
        if (!LookupFormat(desc.pixelFormat, f))
            return ERR_INVALIDPARAMS;
        if (desc.width > std::uint32_t(ctx->m_iMaxTextureSize) ||
            desc.height > std::uint32_t(ctx->m_iMaxTextureSize))
            return ERR_INVALIDPARAMS;
        std::uint32_t levels = 1;
        // A chain needs both the count flag and the mipmap capability; otherwise there is a single
        // level, whatever mipMapCount says.
        if ((desc.flags & SD_MIPMAPCOUNT) && (desc.caps & SCAPS_MIPMAP))
            levels = std::max(1u, desc.mipMapCount);
        std::uint64_t bytes = 0;
        // Each level halves both sides, with 1 as the least: an 8 x 4 texture with four levels has
        // 8 x 4, 4 x 2, 2 x 1 and 1 x 1, or 43 texels.
        for (std::uint32_t l = 0; l < levels; ++l)
            bytes +=
                LevelBytes(desc.pixelFormat, std::max(1u, desc.width >> l), std::max(1u, desc.height >> l));
        // The whole chain is charged in one step before any GL object is made, so a refusal here
        // has nothing to undo.
        if (!ctx->m_spVideoMemory->Charge(bytes))
            return ERR_OUTOFVIDEOMEMORY;
        GLuint tex = 0;
        ctx->ForgetDeviceStates();
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // Tells GL where the chain ends. Left at its default, a chain that stops before 1 x 1
        // would count as incomplete and couldn't be sampled through a mipmap filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        TextureSurface* top = nullptr;
        TextureSurface* prev = nullptr;
        // All levels share one GL texture, but each is a surface of its own, attached to the level
        // above it. Only level 0 is given the memory account and is returned.
        for (std::uint32_t l = 0; l < levels; ++l) {
            SurfaceDesc ld = desc;
            ld.width = std::max(1u, desc.width >> l);
            ld.height = std::max(1u, desc.height >> l);
            // Counts the levels from this one down: a chain of four gives 4, 3, 2, 1.
            ld.mipMapCount = levels - l;
            if (levels > 1)
                ld.flags |= SD_MIPMAPCOUNT;
            if (f.compressed) {
                // Allocate each level with zero blocks.
                std::vector<std::uint8_t> zero(LevelBytes(desc.pixelFormat, ld.width, ld.height), 0);
                // Without S3TC support the level is stored as plain RGBA8 texels instead of
                // blocks.
                if (ctx->m_bS3TC)
                    glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), f.internal, GLsizei(ld.width),
                                           GLsizei(ld.height), 0, GLsizei(zero.size()), zero.data());
                else
                    glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(ld.width), GLsizei(ld.height), 0,
                                 GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            } else {
                glTexImage2D(GL_TEXTURE_2D, GLint(l), f.internal, GLsizei(ld.width), GLsizei(ld.height), 0,
                             f.format, f.type, nullptr);
            }
            auto* s = new TextureSurface(ld, l == 0 ? ctx->m_spVideoMemory : nullptr, tex, l, l == 0);
            if (l == 0) {
                top = s;
            } else {
                // Attaching before releasing keeps the level alive through its parent, and prev
                // stays valid for the next round.
                prev->BasicSurface::AddAttachedSurface(s);
                s->Release();
            }
            s->m_pkTop = top;
            prev = s;
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        // GL keeps an error until it is read, so one check after the loop can catch an allocation
        // that failed at an earlier level.
        if (glGetError() == GL_OUT_OF_MEMORY) {
            top->Release();
            return ERR_OUTOFVIDEOMEMORY;
        }
        // The top level carries the charge for the whole chain.
        top->SetCharge(bytes);
        *out = top;
        return OK;
    }
    return ERR_INVALIDPARAMS;
}

Result Display::CreateClipper(std::uint32_t, Clipper** out)
{
    *out = new BasicClipper();
    return OK;
}

Result Display::CreatePalette(std::uint32_t, const PaletteEntry* entries, Palette** out)
{
    *out = new BasicPalette(entries);
    return OK;
}

// Either pointer may be null. Amounts beyond 32 bits are reported as 0xFFFFFFFF instead of
// wrapping round.
Result Display::GetAvailableVidMem(std::uint32_t, std::uint32_t* total, std::uint32_t* free)
{
    const VideoMemory& m = *Context::Get()->m_spVideoMemory;
    if (total)
        *total = std::uint32_t(std::min<std::uint64_t>(m.total, 0xFFFFFFFFu));
    if (free)
        *free = std::uint32_t(std::min<std::uint64_t>(m.total - m.used, 0xFFFFFFFFu));
    return OK;
}

namespace {

// Holds a reference on its display from construction to destruction, so the display can't go away
// while this interface is in use.
class Direct3DGL : public Direct3D {
public:
    explicit Direct3DGL(Display* display) : m_pkDisplay(display) { m_pkDisplay->AddRef(); }
    ~Direct3DGL() override { m_pkDisplay->Release(); }

    Result EnumDevices(DeviceCallback callback, void* context) override
    {
        DeviceDesc hw = DescribeDevice(true);
        // A false result means the caller has chosen, and the software device is then not offered.
        // The second call's result doesn't matter, as nothing follows it.
        if (!callback("OpenGL hardware device", "GL HAL", hw, context))
            return OK;
        DeviceDesc sw = DescribeDevice(false);
        callback("OpenGL software device", "GL RGB", sw, context);
        return OK;
    }
    Result EnumZBufferFormats(const Guid&, ZBufferCallback callback, void* context) override
    {
        for (auto [depth, stencil] : {std::pair{16u, 0u}, std::pair{24u, 0u}, std::pair{24u, 8u}}) {
            // The depth bits lie above the stencil bits. For 24 and 8 the total is 32, the depth
            // mask 0xFFFFFF00 and the stencil mask 0xFF; for 16 and 0 the depth mask is 0xFFFF.
            PixelFormat f{32, PF_ZBUFFER, 0, depth + stencil, stencil, ((1u << depth) - 1) << stencil, 0, 0};
            if (stencil) {
                f.flags |= PF_STENCILBUFFER;
                f.blueMask = (1u << stencil) - 1;
            }
            if (!callback(f, context))
                break;
        }
        return OK;
    }
    Result CreateDevice(const Guid& type, Surface* target, Device** out) override
    {
        // The gl:: prefix is needed because this method's own name hides the free function.
        return gl::CreateDevice(type, target, out);
    }
    Result CreateVertexBuffer(const VertexBufferDesc& desc, VertexBuffer** out, std::uint32_t) override
    {
        *out = nullptr;
        // Refuses an empty buffer and a vertex format for which no stride can be found.
        if (desc.numVertices == 0 || FvfStride(desc.fvf) == 0)
            return ERR_INVALIDPARAMS;
        *out = new VertexBufferGL(desc);
        return OK;
    }

private:
    Display* m_pkDisplay;
};

} // namespace

Result Display::QueryDirect3D(Direct3D** out)
{
    *out = new Direct3DGL(this);
    return OK;
}

class SystemGL : public System {
public:
    Result EnumerateDrivers(DriverCallback callback, void* context, std::uint32_t) override
    {
        // The context is made just to learn the renderer's name. It outlives the release below, so
        // a following CreateDisplay doesn't pay for it again.
        Context* c = Context::Acquire();
        if (!c)
            return OK; // nothing to offer
        char desc[300];
        std::snprintf(desc, sizeof(desc), "OpenGL (%s)", c->m_acRenderer);
        Context::ReleaseRef();
        callback(nullptr, desc, "display", context);
        return OK;
    }
    Result CreateDisplay(const Guid* guid, gfx::Display** out) override
    {
        *out = nullptr;
        // Only the null id that EnumerateDrivers reports is accepted.
        if (guid)
            return ERR_INVALIDPARAMS;
        // This reference passes to the new display, whose destructor releases it.
        if (!Context::Acquire())
            return ERR_GENERIC;
        *out = new Display();
        return OK;
    }
    bool GetClientRect(Window window, Rect& rect) override
    {
        auto* w = reinterpret_cast<SDL_Window*>(window);
        if (!w)
            return false;
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w, &cw, &ch);
        rect = {0, 0, cw, ch};
        return true;
    }
    bool ClientToScreen(Window window, std::int32_t& x, std::int32_t& y) override
    {
        auto* w = reinterpret_cast<SDL_Window*>(window);
        if (!w)
            return false;
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(w, &wx, &wy);
        // Moves the point in place by the window's position: with the window at (100, 50), (10,
        // 20) becomes (110, 70).
        x += wx;
        y += wy;
        return true;
    }
};

} // namespace gl

namespace {
// Null stands for the GL system, to which GetSystem then falls back.
System* s_pkInstalled = nullptr;
}

// The object is built on the first call and lives until the program ends, so callers must not
// delete it.
System* GetGLSystem()
{
    static gl::SystemGL system;
    return &system;
}

System* GetSystem() { return s_pkInstalled ? s_pkInstalled : GetGLSystem(); }

// Only the pointer is kept: the caller still owns the system and must keep it alive while
// installed. Passing null goes back to the GL system.
void SetSystem(System* system) { s_pkInstalled = system; }

// Each window holds one context reference, given back by DestroyGLWindow or at once if SDL can't
// create the window.
Window CreateGLWindow(const char* title, std::uint32_t width, std::uint32_t height, bool visible)
{
    // Windows are made while the context lives, so they share its video subsystem.
    if (!gl::Context::Acquire())
        return nullptr;
    SDL_Window* w =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(width), int(height),
                         SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
    if (!w) {
        gl::Context::ReleaseRef();
        return nullptr;
    }
    // The picture starts out as large as the window; SetDisplayMode or SetWindowPictureSize may
    // change it later.
    gl::SetPictureSize(w, int(width), int(height));
    return reinterpret_cast<Window>(w);
}

void DestroyGLWindow(Window window)
{
    if (!window)
        return;
    auto* w = reinterpret_cast<SDL_Window*>(window);
    auto& sizes = gl::PictureSizes();
    // The entry must go before the window does. DisplayOwnModes would otherwise ask SDL about a
    // destroyed window, and a new window at the same address would inherit the old size.
    sizes.erase(
        std::remove_if(sizes.begin(), sizes.end(), [&](const gl::PictureSize& p) { return p.window == w; }),
        sizes.end());
    SDL_DestroyWindow(w);
    gl::Context::ReleaseRef();
}

void SetWindowPictureSize(Window window, std::uint32_t width, std::uint32_t height)
{
    // A zero size is ignored and the recorded one stays.
    if (window && width > 0 && height > 0)
        gl::SetPictureSize(reinterpret_cast<SDL_Window*>(window), int(width), int(height));
}

// Runs fn before returning, with the context current on the hidden window. Returns false without
// calling fn if there is no context.
bool WithGLContext(void (*fn)(void*), void* context)
{
    gl::Context* c = gl::Context::Acquire();
    if (!c)
        return false;
    c->MakeCurrent();
    fn(context);
    // fn may have changed any GL state, so what is remembered of the device's states can't be
    // relied on afterwards.
    c->ForgetDeviceStates();
    gl::Context::ReleaseRef();
    return true;
}

// Copies what the window shows, top row first, as 0xRRGGBB values. It uses the existing context
// and doesn't create one. When it returns false, the outputs are untouched.
bool ReadWindowPixels(Window window, std::uint32_t& width, std::uint32_t& height,
                      std::vector<std::uint32_t>& pixels)
{
    gl::Context* c = gl::Context::Get();
    auto* w = reinterpret_cast<SDL_Window*>(window);
    if (!c || !w || !c->MakeCurrent(w))
        return false;
    int dw = 0, dh = 0;
    // The drawable size is in pixels and can exceed the window size on high-density displays.
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    width = std::uint32_t(dw);
    height = std::uint32_t(dh);
    pixels.assign(std::size_t(dw) * dh, 0);
    c->ForgetDeviceStates();
    // Framebuffer 0 is the window itself, and its front buffer holds the picture last presented.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    // Read into a separate buffer because the rows have to be turned over: with 480 rows, row 0 of
    // the result comes from row 479. The mask then clears the alpha byte.
    std::vector<std::uint32_t> rows(pixels.size());
    glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    // Puts back the read buffer that a double-buffered window has by default.
    glReadBuffer(GL_BACK);
    // The window's rows are bottom-up.
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            pixels[std::size_t(y) * dw + x] = rows[std::size_t(dh - 1 - y) * dw + x] & 0xFFFFFFu;
    // Returns the context to the hidden window, so the caller's window doesn't stay current.
    c->MakeCurrent();
    return true;
}

} // namespace gfx
