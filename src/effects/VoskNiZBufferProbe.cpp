// Depth probe (see VoskNiZBufferProbe.h).
#include "effects/VoskNiZBufferProbe.h"

#include "effects/VoskNiOverlayFrame.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "platform/gfx/GfxDevice.h"

#include <cmath>

namespace {

// Blending on, source factor inverse destination colour, destination factor
// zero: white maps each colour c to 1 - c.
constexpr std::uint16_t kInvertFlags = 0x002B;
// Blending on, source factor zero, destination factor one: the colour stays.
constexpr std::uint16_t kKeepFlags = 0x0003;
// Half the square's side is 5 pixels' worth of the screen width.
constexpr float kHalfSize = 5.0f;

// One byte of the pixel of the current back buffer; 0 when it cannot be read.
std::uint8_t ReadPixelByte(NiRenderer* renderer, std::uint32_t column, std::uint32_t row)
{
    // With a DX7 renderer the byte is read straight from the locked back buffer; for other
    // renderers the function falls through to a one-pixel screen capture at the end.
    if (auto* device = NiDynamicCast<NiDX7Renderer>(renderer)) {
        gfx::Surface* back = device->GetBackBuffer();
        if (!back)
            return 0;
        gfx::SurfaceDesc desc;
        // The rectangle's right and bottom edges lie one past the pixel, so it spans exactly one
        // column and one row. The capture further down instead names the same column and row
        // twice.
        const gfx::Rect one{std::int32_t(column), std::int32_t(row), std::int32_t(column) + 1,
                            std::int32_t(row) + 1};
        if (gfx::Succeeded(back->Lock(&one, desc, gfx::LOCK_WAIT | gfx::LOCK_READONLY))) {
            // After a partial lock the surface pointer addresses the locked rectangle itself, so
            // the pixel's first byte is read with no offset.
            const std::uint8_t value = desc.surface ? *static_cast<const std::uint8_t*>(desc.surface) : 0;
            back->Unlock(&one);
            return value;
        }
        // Surfaces that lock only whole: the pixel's byte of the whole lock.
        if (gfx::Failed(back->Lock(nullptr, desc, gfx::LOCK_WAIT | gfx::LOCK_READONLY)))
            return 0;
        std::uint8_t value = 0;
        // Column and row were derived from the renderer's screen size, so they are checked against
        // the surface's own size before indexing. At 32 bits with a pitch of 2560, column 3 of row
        // 2 is at byte 2 * 2560 + 3 * 4 = 5132.
        if (desc.surface && column < desc.width && row < desc.height)
            value = static_cast<const std::uint8_t*>(
                desc.surface)[std::size_t(row) * std::size_t(desc.pitch) +
                              std::size_t(column) * (renderer->GetColorDepth() / 8)];
        back->Unlock(nullptr);
        return value;
    }
    const NiRect<int> one{int(column), int(column), int(row), int(row)};
    // The smart pointer holds the captured data until its byte has been copied into the return
    // value.
    NiPointer<NiPixelData> pixels = renderer->CaptureScreenRect(&one);
    return pixels && pixels->GetPixels() ? pixels->GetPixels()[0] : 0;
}

} // namespace

void CVoskNiZBufferProbe::Acquire()
{
    ++ms_uiUsers;
    if (!ms_pkProbe)
        ms_pkProbe = new CVoskNiZBufferProbe;
}

void CVoskNiZBufferProbe::Release()
{
    // A surplus release is ignored; decrementing the unsigned count from 0 would wrap it to its
    // maximum.
    if (ms_uiUsers == 0)
        return;
    if (--ms_uiUsers == 0) {
        // The pointer is cleared after the delete, so Get gives null again and a later Acquire
        // builds a new probe.
        delete ms_pkProbe;
        ms_pkProbe = nullptr;
    }
}

CVoskNiZBufferProbe::CVoskNiZBufferProbe()
{
    // The zero corners are placeholders: IsPointVisible and IssueQuery write all four vertices of
    // their polygon before each draw.
    const NiPoint3 corners[4] = {NiPoint3::ZERO, NiPoint3::ZERO, NiPoint3::ZERO, NiPoint3::ZERO};
    const NiPoint2 uv[4] = {NiPoint2(0.0f, 0.0f), NiPoint2(1.0f, 0.0f), NiPoint2(1.0f, 1.0f),
                            NiPoint2(0.0f, 1.0f)};
    // The inversion depends on a white source: blending multiplies it by 1 - c, so a channel of
    // 0.25 becomes 0.75. A darker square would not be undone by a second draw.
    const NiColorA white(1.0f, 1.0f, 1.0f, 1.0f);
    const NiColorA colors[4] = {white, white, white, white};
    m_spPolygon = new NiScreenPolygon(4, corners, uv, colors);

    auto* z = new NiZBufferProperty;
    // The depth test decides whether the square changes the pixel. Writing stays off so that the
    // restoring draw meets the same stored depths as the first one and inverts the same pixels.
    z->SetZBufferTest(true);
    z->SetZBufferWrite(false);
    m_spPolygon->SetProperty(z);
    auto* vertexColor = new NiVertexColorProperty;
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spPolygon->SetProperty(vertexColor);
    auto* alpha = new NiAlphaProperty;
    alpha->SetFlags(kInvertFlags);
    alpha->SetTestRef(0);
    m_spPolygon->SetProperty(alpha);

    m_spCamera = new NiCamera;
    // The camera draws the inverting polygon only; the query polygon is not added to it and goes
    // through the overlay frame in IssueQuery.
    m_spCamera->AddScreenPolygon(m_spPolygon);
    m_spCamera->Update(0.0f);

    m_spQueryPolygon = new NiScreenPolygon(4, corners, uv, colors);
    // Both polygons share these depth and vertex colour property objects, so a later change to
    // either one affects both kinds of probe.
    m_spQueryPolygon->SetProperty(z);
    m_spQueryPolygon->SetProperty(vertexColor);
    auto* keep = new NiAlphaProperty;
    keep->SetFlags(kKeepFlags);
    m_spQueryPolygon->SetProperty(keep);
}

CVoskNiZBufferProbe::~CVoskNiZBufferProbe()
{
    if (m_spCamera)
        m_spCamera->RemoveScreenPolygon(m_spPolygon);
    // The frame goes while the query polygon still exists, because the smart pointer members are
    // released after this body has run.
    EndQueries();
}

void CVoskNiZBufferProbe::EndQueries()
{
    // With no frame open this deletes null, which does nothing, so the method can be called at any
    // time. The next IssueQuery then opens a new frame.
    delete m_pkQueryFrame;
    m_pkQueryFrame = nullptr;
}

// Both kinds of probe go through this function, so they judge the same pixel at the same depth.
// The outputs are meaningful only when it returns true.
bool CVoskNiZBufferProbe::Place(const NiPoint3& point, float depthBias, NiCamera* camera, float& x, float& y,
                                float& depth, std::uint32_t& column, std::uint32_t& row) const
{
    NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!renderer)
        return false;
    if (!camera->WorldToScreen(point, x, y))
        return false;
    const NiFrustum& frustum = camera->GetFrustum();
    const float range = frustum.m_fFar - frustum.m_fNear;
    // This is the distance along the view direction, not the straight distance to the point,
    // matching how near and far are measured.
    const float along = camera->GetWorldDirection().Dot(point - camera->GetWorldLocation());
    // Depth is 0 at the near plane and 1 at the far plane. With near 1, far 101, a point 50 ahead
    // and a bias of 1, it is (50 + 1 - 1) / 100 = 0.5. An empty range gives 0 instead of a
    // division by zero.
    depth = range > 0.0f ? (along + depthBias - frustum.m_fNear) / range : 0.0f;
    const unsigned int width = renderer->GetScreenWidth(), height = renderer->GetScreenHeight();
    if (width == 0 || height == 0 || !std::isfinite(depth))
        return false;
    // Rows counted from the top of the screen.
    const float fx = float(width) * x, fy = (1.0f - y) * float(height);
    // The negated comparisons also reject NaN, and a position equal to the width is already one
    // past the last column: x = 1 on a 640 wide screen gives 640. This has to precede the casts,
    // since converting an out-of-range float to an integer is undefined.
    if (!(fx >= 0.0f) || !(fy >= 0.0f) || fx >= float(width) || fy >= float(height))
        return false;
    column = std::uint32_t(fx);
    row = std::uint32_t(fy);
    return true;
}

CVoskNiZBufferProbe::QueryState CVoskNiZBufferProbe::IssueQuery(std::uint32_t slot, const NiPoint3& point,
                                                                float depthBias, NiCamera* camera)
{
    auto* device = NiDynamicCast<NiDX7Renderer>(camera ? camera->GetRenderer() : nullptr);
    gfx::Device* d3d = device ? device->GetD3DDevice() : nullptr;
    // This comes before the placement, so QUERY_HIDDEN is returned only when a device and a valid
    // slot were there.
    if (!d3d || slot >= gfx::VISIBILITY_QUERY_SLOTS)
        return QUERY_UNSUPPORTED;
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    std::uint32_t column = 0, row = 0;
    if (!Place(point, depthBias, camera, x, y, depth, column, row))
        return QUERY_HIDDEN;
    // A half-pixel square around the centre of the pixel the inverting probe
    // would read: screen positions put pixel centres on whole pixels, so it
    // covers that one centre whatever the edge rules.
    const float width = float(device->GetScreenWidth()), height = float(device->GetScreenHeight());
    // Column 100 on a 640 wide screen spans 99.75 / 640 to 100.25 / 640. The rows below are
    // subtracted from 1 because they count downwards while screen y grows upwards.
    const float left = (float(column) - 0.25f) / width, right = (float(column) + 0.25f) / width;
    const float top = 1.0f - (float(row) - 0.25f) / height, bottom = 1.0f - (float(row) + 0.25f) / height;
    NiPoint3* v = m_spQueryPolygon->GetVertices();
    v[0] = NiPoint3(left, bottom, depth);
    v[1] = NiPoint3(right, bottom, depth);
    v[2] = NiPoint3(right, top, depth);
    v[3] = NiPoint3(left, top, depth);
    // One frame serves consecutive queries of a camera; a query for another camera closes it first
    // and opens its own.
    if (m_pkQueryFrame && !m_pkQueryFrame->Serves(camera))
        EndQueries();
    if (!m_pkQueryFrame)
        m_pkQueryFrame = new CVoskNiOverlayFrame(camera);
    // The frame is already open here, so just the polygon's draw falls between begin and end. If
    // the begin fails, the frame stays open until EndQueries.
    if (gfx::Failed(d3d->BeginVisibilityQuery(slot)))
        return QUERY_UNSUPPORTED;
    m_pkQueryFrame->Draw(m_spQueryPolygon);
    d3d->EndVisibilityQuery(slot);
    return QUERY_ISSUED;
}

bool CVoskNiZBufferProbe::ResolveQuery(std::uint32_t slot, NiCamera* camera)
{
    auto* device = NiDynamicCast<NiDX7Renderer>(camera ? camera->GetRenderer() : nullptr);
    gfx::Device* d3d = device ? device->GetD3DDevice() : nullptr;
    std::uint32_t samples = 0;
    // False covers a missing device, a result that could not be read and a count of zero alike;
    // the caller cannot tell them apart. The camera must lead to the device on which the slot was
    // issued.
    return d3d && gfx::Succeeded(d3d->GetVisibilityQueryResult(slot, samples)) && samples > 0;
}

bool CVoskNiZBufferProbe::IsPointVisible(const NiPoint3& point, float depthBias, NiCamera* camera)
{
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    std::uint32_t column = 0, row = 0;
    if (!Place(point, depthBias, camera, x, y, depth, column, row))
        return false;
    // Place has succeeded, so both the camera and its renderer are known to be non-null.
    NiRenderer* renderer = camera->GetRenderer();
    // The same fraction serves both axes: at 640 x 480 it is 5 / 640, which is 5 pixels sideways
    // and 3.75 pixels up and down from the centre.
    const float h = kHalfSize / float(renderer->GetScreenWidth());
    NiPoint3* v = m_spPolygon->GetVertices();
    v[0] = NiPoint3(x - h, y - h, depth);
    v[1] = NiPoint3(x + h, y - h, depth);
    v[2] = NiPoint3(x + h, y + h, depth);
    v[3] = NiPoint3(x - h, y + h, depth);
    // The probe's own camera takes over the view's port and frustum, so the square lands on the
    // pixel and depth that Place computed for the caller's camera.
    m_spCamera->SetViewPort(camera->GetViewPort());
    m_spCamera->SetFrustum(camera->GetFrustum());
    m_spCamera->SetRenderer(renderer);
    m_spCamera->Update(0.0f);

    const std::uint8_t before = ReadPixelByte(renderer, column, row);
    m_spCamera->RenderScene();
    const std::uint8_t after = ReadPixelByte(renderer, column, row);
    // The second draw inverts the pixel back.
    m_spCamera->RenderScene();
    // The probe outlives this call, so its camera is not left pointing at the caller's renderer.
    m_spCamera->SetRenderer(nullptr);
    // Any change means the square passed the depth test. An 8-bit channel c becomes 255 - c, which
    // can never equal c because 255 is odd: 127 turns into 128.
    return before != after;
}
