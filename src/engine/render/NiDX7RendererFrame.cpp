// Device renderer frame cycle: scene bracket, clears, camera transforms and
// viewport, the present cap, render targets, screen capture and the recovery
// of surfaces lost to another program.
#include "engine/image/NiPixelData.h"
#include "engine/render/NiDX7LightState.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TextureData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/texture/NiRenderedTexture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ThreadSleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Cuts towards zero rather than rounding, so a scaled port edge of 319.9 becomes pixel 319.
std::int32_t Truncate(float v) { return std::int32_t(v); }

} // namespace

// Zero or less switches the wait in PresentFrame off. These statics are shared by all renderers,
// so one cap paces their presents together.
float NiDX7Renderer::ms_fFrameRateCap = 25.0f;
bool NiDX7Renderer::ms_bFirstPresent = true;
double NiDX7Renderer::ms_dLastPresent = 0.0;
NiDX7Renderer::ClockFunction NiDX7Renderer::ms_pfnClock = SteadySeconds;
NiDX7Renderer::SleepFunction NiDX7Renderer::ms_pfnSleep = ThreadSleep;

void NiDX7Renderer::SetPresentClock(ClockFunction clock, SleepFunction sleep)
{
    // A null function puts the built-in one back. The stored time is dropped below because
    // readings of two different clocks cannot be subtracted, so the next capped present goes out
    // without a wait.
    ms_pfnClock = clock ? clock : SteadySeconds;
    ms_pfnSleep = sleep ? sleep : ThreadSleep;
    ms_bFirstPresent = true;
    ms_dLastPresent = 0.0;
}

// Surfaces are recovered first, since a lost target cannot be drawn to; the helpers then learn of
// the new frame, and the device scene is opened last. False means this call opened no scene.
bool NiDX7Renderer::StartFrame()
{
    if (!RecoverLostSurfaces())
        return false;
    if (m_pkTextureManager)
        m_pkTextureManager->StartFrame();
    if (m_pkLightState)
        m_pkLightState->StartFrame();
    if (m_pkRenderState)
        m_pkRenderState->StartFrame();
    if (m_pkTexturePipeline)
        m_pkTexturePipeline->ForgetEffectState();
    if (!m_pkDevice || gfx::Failed(m_pkDevice->BeginScene()))
        return false;
    m_bFrameOpen = true;
    return true;
}

// The frame counts as closed only once the device accepts the end of the scene. If EndScene fails,
// m_bFrameOpen stays set and SetRenderTarget goes on refusing.
void NiDX7Renderer::FinishFrame()
{
    if (m_bFrameOpen && m_pkDevice && gfx::Succeeded(m_pkDevice->EndScene()))
        m_bFrameOpen = false;
}

bool NiDX7Renderer::PresentFrame()
{
    if (ms_fFrameRateCap > 0.0f) {
        // Measured on real time and waited out by sleeping: the engine clock
        // may be scaled down to a standstill, which would never end a spin.
        double now = ms_pfnClock();
        if (ms_bFirstPresent) {
            ms_bFirstPresent = false;
        } else {
            // Adding one makes the interval slightly shorter than the cap alone would give: 25
            // yields 1/26 s, about 38.5 ms, instead of 40 ms.
            const double interval = 1.0 / (double(ms_fFrameRateCap) + 1.0);
            // The sleeps are bounded in number and in the time asked for, so
            // a clock that stands still or runs backwards still lets the
            // present through.
            double asked = 0.0;
            for (int i = 0; i < 64 && asked < interval; ++i) {
                // With 10 ms gone of a 38.5 ms interval, 28.5 ms remain and are slept in one go.
                // The clock is read again afterwards, as a sleep need not last exactly as long as
                // asked.
                const double remaining = interval - (now - ms_dLastPresent);
                if (remaining <= 1e-7)
                    break;
                // After a clock has run backwards the remainder exceeds the interval; this limit
                // keeps one sleep from growing with it.
                const double wait = std::min(remaining, interval);
                ms_pfnSleep(wait);
                asked += wait;
                now = ms_pfnClock();
            }
        }
        // Stored before the present and whether or not it succeeds, so time spent inside Present
        // counts towards the next interval.
        ms_dLastPresent = now;
    }
    return m_pkCurrentFramebuffer && m_pkCurrentFramebuffer->Present();
}

bool NiDX7Renderer::ClearBuffers(const NiRect<float>* port, std::uint32_t flags)
{
    NiDX7Framebuffer* fb = m_pkCurrentFramebuffer;
    if (!fb || !m_pkDevice)
        return false;
    gfx::Surface* back = fb->GetBackBuffer();
    if (back && back->IsLost() != gfx::OK && !RecoverLostSurfaces())
        return false;
    std::uint32_t clear = 0;
    if (flags & CLEAR_BACKBUFFER)
        clear |= gfx::CLEAR_TARGET;
    if (flags & CLEAR_ZBUFFER)
        clear |= gfx::CLEAR_ZBUFFER;
    if ((flags & CLEAR_STENCIL) && (m_uiFlags & CAPS_STENCIL))
        clear |= gfx::CLEAR_STENCIL;
    const float w = float(fb->GetWidth()), h = float(fb->GetHeight());
    gfx::Rect rect{0, 0, std::int32_t(fb->GetWidth()), std::int32_t(fb->GetHeight())};
    if (port) {
        // Ports count rows from the bottom; device rectangles from the top.
        rect.left = Truncate(w * port->m_left);
        // On a 640x480 target a port with left 0, right 0.5, top 1 and bottom 0.5 becomes columns
        // 0 to 320 and rows 0 to 240, the upper left quarter, with right and bottom exclusive.
        rect.top = Truncate(h * (1.0f - port->m_top));
        rect.right = Truncate(w * port->m_right);
        rect.bottom = Truncate(h * (1.0f - port->m_bottom));
        // Only pixels of the target are cleared; an empty port clears nothing.
        rect.left = std::max(rect.left, 0);
        rect.top = std::max(rect.top, 0);
        rect.right = std::min(rect.right, std::int32_t(fb->GetWidth()));
        rect.bottom = std::min(rect.bottom, std::int32_t(fb->GetHeight()));
        if (rect.right <= rect.left || rect.bottom <= rect.top)
            return true;
    }
    // Direct3D limits a clear to the viewport, and the last camera may have left a small one. The
    // full viewport stays set afterwards, so a camera with a smaller port needs SetCameraView
    // after the clear.
    m_kViewport = {0, 0, fb->GetWidth(), fb->GetHeight(), 0.0f, 1.0f};
    m_pkDevice->SetViewport(m_kViewport);
    return gfx::Succeeded(
        m_pkDevice->Clear(1, &rect, clear, m_uiClearColor, m_fClearDepth, m_uiClearStencil));
}

bool NiDX7Renderer::SetClearColor(const NiColor& color)
{
    auto channel = [](float v) { return std::uint32_t(std::int32_t(v * 255.0f)) & 0xFF; };
    // Packed as 0x00RRGGBB from components expected in 0 to 1: (1, 0.5, 0) gives 0x00FF7F00, as
    // 127.5 is cut to 127.
    m_uiClearColor = channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    return true;
}

void NiDX7Renderer::SetCameraView(const NiPoint3& location, const NiPoint3& direction, const NiPoint3& up,
                                  const NiPoint3& right, const NiFrustum& frustum, const NiRect<float>& port)
{
    if (!m_pkDevice)
        return;
    const NiPoint3& L = location;
    const NiPoint3 &D = direction, &U = up, &R = right;
    gfx::Matrix view{};
    const NiPoint3* columns[3] = {&R, &U, &D};
    // The axes become columns and the last row takes the negated dot products with the location.
    // This inverts the camera's placement only if the axes are perpendicular and of unit length. A
    // camera at (0, 0, -10) looking along +z gets m[3][2] = 10, putting the world origin at depth
    // 10.
    for (int c = 0; c < 3; ++c) {
        view.m[0][c] = columns[c]->x;
        view.m[1][c] = columns[c]->y;
        view.m[2][c] = columns[c]->z;
        view.m[3][c] = -(L.x * columns[c]->x + L.y * columns[c]->y + L.z * columns[c]->z);
    }
    view.m[3][3] = 1.0f;
    m_pkDevice->SetTransform(gfx::TS_VIEW, view);

    m_kCameraRight = R;
    m_kCameraUp = U;
    // The texture pipeline takes the camera rotation for world-space
    // environment maps and projected effects.
    if (m_pkTexturePipeline) {
        const NiMatrix3 rotation(R.x, U.x, D.x, R.y, U.y, D.y, R.z, U.z, D.z);
        m_pkTexturePipeline->SetCameraData(rotation, L);
    }

    const float l = frustum.m_fLeft, r = frustum.m_fRight, t = frustum.m_fTop, b = frustum.m_fBottom;
    const float n = frustum.m_fNear, f = frustum.m_fFar;
    m_fNearPlane = n;
    m_fDepthRange = f - n;

    gfx::Matrix projection{};
    // The frustum sides are measured at distance 1, so the near distance plays no part here: left
    // -0.5 and right 0.5 give a scale of 2. Opposite sides must differ, as must near and far, or
    // the divisions are by zero.
    projection.m[0][0] = 2.0f / (r - l);
    projection.m[1][1] = 2.0f / (t - b);
    projection.m[2][0] = -(r + l) / (r - l);
    projection.m[2][1] = -(t + b) / (t - b);
    // After division by w, which is the view depth, the near plane maps to 0 and the far plane to
    // 1. With near 1 and far 101 the terms are 1.01 and -1.01, so depth 101 gives 101 / 101 = 1.
    projection.m[2][2] = f / (f - n);
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -(f * n) / (f - n);
    // Both terms that feed x are negated, so an off-centre frustum is mirrored along with the
    // picture.
    if (GetMirrorMode()) {
        projection.m[0][0] = -projection.m[0][0];
        projection.m[2][0] = -projection.m[2][0];
    }
    m_pkDevice->SetTransform(gfx::TS_PROJECTION, projection);
    m_kScreenProjection.m[2][2] = projection.m[2][2];
    m_kScreenProjection.m[3][2] = projection.m[3][2];

    if (m_pkCurrentFramebuffer) {
        const float w = float(m_pkCurrentFramebuffer->GetWidth());
        const float h = float(m_pkCurrentFramebuffer->GetHeight());
        // On 640x480 a port over the upper right quarter gives x 320, y 0, width 320 and height
        // 240. Nothing is clamped here, unlike in ClearBuffers, so the port has to lie within 0 to
        // 1.
        m_kViewport.x = std::uint32_t(Truncate(w * port.m_left));
        m_kViewport.y = std::uint32_t(Truncate(h * (1.0f - port.m_top)));
        m_kViewport.width = std::uint32_t(Truncate(w * (port.m_right - port.m_left)));
        m_kViewport.height = std::uint32_t(Truncate(h * (port.m_top - port.m_bottom)));
        m_kViewport.minZ = 0.0f;
        m_kViewport.maxZ = 1.0f;
        m_pkDevice->SetViewport(m_kViewport);
    }
    if (m_pkRenderState)
        m_pkRenderState->SetCameraNearFar(n, f);
}

bool NiDX7Renderer::SetClipPlaneHint(std::uint32_t, std::uint32_t b, std::uint32_t, std::uint32_t)
{
    // Only the second argument counts, and the result is the new clipping state, not a sign of
    // success.
    m_bClipping = b != 0;
    return m_bClipping;
}

// Null selects the window's framebuffer. The target can change only while no frame is open, and a
// texture without a framebuffer from this renderer is refused, leaving the current target in
// place.
bool NiDX7Renderer::SetRenderTarget(NiRenderedTexture* target)
{
    if (m_bFrameOpen)
        return false;
    NiDX7Framebuffer* fb = m_pkWindowFramebuffer;
    if (target) {
        NiDX7TextureData* data = NiDX7TextureData::Find(target, this);
        NiDX7RenderedTextureData* rendered = data ? data->GetAsRenderedTextureData() : nullptr;
        fb = rendered ? rendered->GetFramebuffer() : nullptr;
    }
    if (!fb)
        return false;
    // Set before the surface is tested, because RecoverLostSurfaces works on the current
    // framebuffer.
    m_pkCurrentFramebuffer = fb;
    gfx::Surface* back = fb->GetBackBuffer();
    if (back && back->IsLost() == gfx::OK)
        m_pkDevice->SetRenderTarget(back, 0);
    else
        RecoverLostSurfaces();
    return true;
}

NiPixelData* NiDX7Renderer::CaptureScreenRect(const NiRect<int>* rect)
{
    NiDX7Framebuffer* fb = m_pkCurrentFramebuffer;
    if (!fb || !fb->GetBackBuffer())
        return nullptr;
    const std::int64_t W = fb->GetWidth(), H = fb->GetHeight();
    std::int64_t left = 0, top = 0, width = W, height = H;
    if (rect) {
        // A rectangle starting before the surface, empty or inverted reads
        // nothing: refused rather than read outside the surface.
        if (rect->m_left < 0 || rect->m_top < 0 || rect->m_right < rect->m_left ||
            rect->m_bottom < rect->m_top)
            return nullptr;
        if (rect->m_left >= W || rect->m_top >= H)
            return nullptr;
        left = rect->m_left;
        top = rect->m_top;
        // Both edges belong to the rectangle, so 10 to 19 is ten columns. On a 640-wide surface,
        // 630 to 700 asks for 71 and gets 10. The 64-bit sum cannot overflow at the largest int.
        width = std::min<std::int64_t>(std::int64_t(rect->m_right) - left + 1, W - left);
        height = std::min<std::int64_t>(std::int64_t(rect->m_bottom) - top + 1, H - top);
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    // Returned uncounted: the caller takes the first reference.
    auto* pixels =
        new NiPixelData(std::uint32_t(width), std::uint32_t(height), fb->GetPixelFormat().m_kFormat, 1);
    gfx::Surface* back = fb->GetBackBuffer();
    gfx::SurfaceDesc desc;
    if (gfx::Failed(back->Lock(nullptr, desc, gfx::LOCK_WAIT | gfx::LOCK_READONLY)) || !desc.surface) {
        delete pixels;
        return nullptr;
    }
    const std::uint32_t bpp = pixels->GetBytesPerPixel();
    const std::size_t rowBytes = std::size_t(width) * bpp;
    // The whole surface is locked, so the rectangle's start is worked out here; rows step by the
    // pitch, which may be wider than the pixels, while the copy is packed tightly.
    const std::uint8_t* src = static_cast<const std::uint8_t*>(desc.surface) + std::size_t(top) * desc.pitch +
                              std::size_t(left) * bpp;
    std::uint8_t* dst = pixels->GetPixels();
    for (std::int64_t y = 0; y < height; ++y) {
        std::memcpy(dst, src, rowBytes);
        dst += rowBytes;
        src += desc.pitch;
    }
    back->Unlock(nullptr);
    return pixels;
}

// True means the current framebuffer had lost nothing or has its surfaces back. A failed restore
// leaves the loss to be found again, so the next StartFrame makes another attempt.
bool NiDX7Renderer::RecoverLostSurfaces()
{
    NiDX7Framebuffer* fb = m_pkCurrentFramebuffer;
    if (!fb)
        return false;
    gfx::Surface* back = fb->GetBackBuffer();
    if (!back || back->IsLost() == gfx::OK)
        return true;
    // Every cached buffer is packed again at its next draw.
    ReleaseCachedGeometry();
    auto restore = [](NiDX7Framebuffer* f) {
        // A full-screen back buffer is skipped because DirectDraw restores it together with the
        // front buffer it is attached to.
        if (f->GetKind() != NiDX7Framebuffer::FULLSCREEN && f->GetBackBuffer() &&
            gfx::Failed(f->GetBackBuffer()->Restore()))
            return false;
        if (f->GetFrontBuffer() && gfx::Failed(f->GetFrontBuffer()->Restore()))
            return false;
        if (f->GetZBuffer() && gfx::Failed(f->GetZBuffer()->Restore()))
            return false;
        return true;
    };
    if (!restore(fb))
        return false;
    NiDX7Diagnostics::Progress("(Runtime): Recovered from Alt-Tab or minimization of application");
    for (auto& entry : m_kFramebuffers) {
        // Failures here are ignored, so another framebuffer cannot hold up drawing to the current
        // one.
        if (entry.second != fb)
            restore(entry.second);
    }
    if (m_pkTextureManager) {
        m_pkTextureManager->RestorePool(0);
        if (m_pkTextureManager->GetTwoMemories())
            m_pkTextureManager->RestorePool(1);
    }
    return true;
}
