// Font text layout and the text manager.
#include "app/text/VoskNiFontText.h"

#include "app/frame/VoskNiEngineServices.h"
#include "engine/core/NiBound.h"
#include "engine/core/NiMatrix3.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"

namespace {

// The screen-polygon camera's frustum (its view is not used by the overlays).
constexpr float OVERLAY_FRUSTUM = 0.364983f;

// Null before the engine services exist; the camera is then given no renderer.
NiRenderer* ServicesRenderer()
{
    CVoskNiEngineServices* services = CVoskNiEngineServices::Get();
    return services ? services->GetRenderer() : nullptr;
}

} // namespace

// Only the mode is fixed here, for the object's whole life. Camera and node come with the first
// Set, and until then SetText returns false.
CVoskNiFontText::CVoskNiFontText(std::uint32_t renderMode) : m_uiRenderMode(renderMode) {}

CVoskNiFontText::~CVoskNiFontText()
{
    m_kQuads.RemoveAll(true);
    ReleaseCameraAndNode();
}

// Undoes the links of CreateCameraAndNode before dropping the pointers. Node and camera count
// references to each other in strip mode, so letting go of the two members alone would leave both
// alive.
void CVoskNiFontText::ReleaseCameraAndNode()
{
    // In strip mode the node holds the camera and the camera the node.
    if (m_spCamera)
        m_spCamera->SetScene(nullptr);
    if (m_spNode && m_spCamera)
        m_spNode->DetachChild(m_spCamera);
    m_spCamera = nullptr;
    m_spNode = nullptr;
}

// The new pair starts without quads; the next layout attaches them. In strip mode the camera
// renders the node as its scene, while in polygon mode it draws its own list of screen polygons
// and the node stays empty.
void CVoskNiFontText::CreateCameraAndNode()
{
    ReleaseCameraAndNode();
    m_spNode = new NiNode;
    m_spCamera = new NiCamera;
    m_spCamera->SetRenderer(ServicesRenderer());
    NiFrustum frustum;
    if (m_uiRenderMode == RENDER_TRI_STRIPS) {
        // Looks along world +Z at the plane z = 0 and sees exactly its square
        // 0..1 x 0..1, where the quads lie.
        m_spNode->AttachChild(m_spCamera);
        m_spCamera->SetScene(m_spNode);
        NiMatrix3 rotate;
        // The columns are the camera's direction, up and right vectors. Up and right point along
        // -Y and -X, and the frustum below has its signs swapped to match, so the two must be
        // changed together. Left 0.5 along -X from x = 0.5 gives x = 0, right -0.5 gives x = 1,
        // top -0.5 along -Y gives y = 1 and bottom 0.5 gives y = 0.
        rotate.SetColumns(NiPoint3(0.0f, 0.0f, 1.0f), NiPoint3(0.0f, -1.0f, 0.0f),
                          NiPoint3(-1.0f, 0.0f, 0.0f));
        m_spCamera->SetRotate(rotate);
        // The camera stands at distance 1 from the plane z = 0, where the frustum's half extents
        // of 0.5 apply unscaled; near 0.1 and far 10 enclose that distance.
        m_spCamera->SetTranslate(NiPoint3(0.5f, 0.5f, -1.0f));
        frustum = NiFrustum{0.5f, -0.5f, -0.5f, 0.5f, 0.1f, 10.0f};
        m_spCamera->SetFrustum(frustum);
        // Brings the world transforms up to date with the rotation and translation just set.
        m_spNode->Update(0.0f, true);
    } else {
        frustum =
            NiFrustum{-OVERLAY_FRUSTUM, OVERLAY_FRUSTUM, OVERLAY_FRUSTUM, -OVERLAY_FRUSTUM, 1.0f, 5000.0f};
        m_spCamera->SetFrustum(frustum);
    }
}

void CVoskNiFontText::Set(const char* text, CVoskNiFont* font, float x, float y, std::uint32_t alignment,
                          float scale, float red, float green, float blue, float alpha, float fixedAdvance,
                          float spacingX, float spacingY, const NiRect<float>& rect, std::uint32_t clipMode)
{
    // Quads carry their font's render properties: another font needs new ones.
    if (font != m_spFont.Get()) {
        DetachGlyphs();
        m_kQuads.RemoveAll(true);
    }
    m_spFont = font;
    m_fX = x;
    m_fY = y;
    m_uiAlignment = alignment;
    m_fScale = scale;
    m_afColor[0] = red;
    m_afColor[1] = green;
    m_afColor[2] = blue;
    m_afColor[3] = alpha;
    m_fFixedAdvance = fixedAdvance;
    m_fSpacingX = spacingX;
    m_fSpacingY = spacingY;
    m_kRect = rect;
    m_uiClipMode = clipMode;
    // Position, style or rectangle may differ while the string is the same, and SetText would
    // otherwise skip an unchanged string.
    m_ucDirty = 1;
    // The camera must exist before SetText, which refuses to lay out without one.
    if (!m_spCamera)
        CreateCameraAndNode();
    SetText(text);
}

// Moving the text repeats the whole layout, since wrapping and clipping depend on the position.
// Without a camera the new values are stored and the result is false; the dirty mark stays, so a
// later layout picks them up.
bool CVoskNiFontText::SetPosition(float x, float y)
{
    if (x == m_fX && y == m_fY)
        return true;
    m_fX = x;
    m_fY = y;
    m_ucDirty = 1;
    // Passes a copy, so that the argument does not point into m_sText, which SetText assigns.
    const VoskString text = m_sText;
    return SetText(text.GetChars());
}

bool CVoskNiFontText::SetColor(float red, float green, float blue, float alpha)
{
    if (red == m_afColor[0] && green == m_afColor[1] && blue == m_afColor[2] && alpha == m_afColor[3])
        return true;
    m_afColor[0] = red;
    m_afColor[1] = green;
    m_afColor[2] = blue;
    m_afColor[3] = alpha;
    m_ucDirty = 1;
    // A copy for the same reason as in SetPosition. Colours are stored per vertex, so each quad
    // has to be rewritten.
    const VoskString text = m_sText;
    return SetText(text.GetChars());
}

// Hiding affects drawing only: a hidden text is still laid out and keeps its quads.
void CVoskNiFontText::Render()
{
    if (m_spCamera && m_ucShown)
        m_spCamera->RenderScene();
}

// Lays out in a fixed order: detach the old quads, drop the surplus ones, find the origin, place
// each character line by line, then attach the visible quads. A null text counts as empty.
bool CVoskNiFontText::SetText(const char* text)
{
    if (!m_spCamera)
        return false;
    const VoskString newText(text ? text : "");
    if (!m_ucDirty && newText == m_sText)
        return true;

    DetachGlyphs();
    const std::uint32_t length = static_cast<std::uint32_t>(newText.GetLength());
    // Quad and character share an index, so only the tail goes. From 5 characters to 2, quads 2 to
    // 4 are removed and 0 and 1 reused; in the other direction PlaceGlyph adds the three that
    // lack.
    if (m_kQuads.GetSize() > length)
        m_kQuads.RemoveAt(length, m_kQuads.GetSize() - length);
    // An empty text must leave here: ComputeOrigin and FindLineEnd both compute the length minus
    // 1, which would wrap around for 0.
    if (length == 0) {
        m_sText = newText;
        m_ucDirty = 0;
        return true;
    }

    // ComputeOrigin and FindLineEnd read m_sText, so it is assigned before they are called.
    m_sText = newText;
    float x = 0.0f;
    float y = 0.0f;
    ComputeOrigin(x, y);
    m_fLineHeight = CVoskNiFont::GLYPH_HEIGHT * m_fScale + m_fSpacingY;
    const float fontSpacing = m_spFont.Get() ? m_spFont->GetSpacing() : 0.0f;
    const char* chars = m_sText.GetChars();

    std::uint32_t start = 0;
    for (;;) {
        // The end is inclusive and never before start, so each pass places at least one character
        // and the loop finishes.
        const std::uint32_t end = FindLineEnd(start, x);
        for (std::uint32_t i = start; i <= end; ++i) {
            float width = 0.0f;
            float height = 0.0f;
            PlaceGlyph(static_cast<unsigned char>(chars[i]), i, x, y, width, height);
            // A fixed advance replaces glyph width and both spacings. Otherwise an undefined
            // character, of width 0, still moves x on by the spacings.
            x += m_fFixedAdvance != 0.0f ? m_fFixedAdvance : width + m_fSpacingX + fontSpacing;
        }
        if (end + 1 >= length)
            break;
        // y points up, so the next line lies lower. It starts at the rectangle's left edge; the
        // position and alignment from ComputeOrigin apply to the first line only.
        y -= m_fLineHeight;
        x = m_kRect.m_left;
        start = end + 1;
    }

    AttachVisibleGlyphs();
    m_ucDirty = 0;
    return true;
}

// Measures the whole string as a single line, whatever the wrapping. With a fixed advance of 0.02,
// 10 characters take 0.2: for a rectangle starting at 0 and a position of 0.9, right alignment
// starts at x = 0.7 and centring at 0.8.
void CVoskNiFontText::ComputeOrigin(float& x, float& y) const
{
    const float startX = m_kRect.m_left + m_fX;
    const float startY = m_kRect.m_bottom + m_fY;
    const std::uint32_t length = static_cast<std::uint32_t>(m_sText.GetLength());
    const CVoskNiFont* font = m_spFont.Get();
    const float fontSpacing = font ? font->GetSpacing() : 0.0f;
    float sum = 0.0f;
    float tallest = 0.0f;
    for (std::uint32_t i = 0; i < length; ++i) {
        float width = 0.0f;
        float height = 0.0f;
        if (font)
            font->GetGlyphSize(static_cast<unsigned char>(m_sText[int(i)]), m_fScale, width, height);
        sum += width + fontSpacing;
        if (height > tallest)
            tallest = height;
    }
    float total;
    if (m_fFixedAdvance != 0.0f) {
        total = float(length) * m_fFixedAdvance;
    } else {
        total = sum;
        // The text's own spacing counts between characters only, one fewer than there are
        // characters; the length is at least 1 here.
        if (m_fSpacingX != 0.0f)
            total += float(length - 1) * m_fSpacingX;
    }
    switch (m_uiAlignment) {
    case ALIGN_RIGHT:
        x = startX - total;
        y = startY;
        break;
    case ALIGN_CENTER:
        x = startX - total / 2.0f;
        y = startY + tallest / 2.0f;
        break;
    // Left alignment, and also the fallback for a value outside the enumeration.
    default:
        x = startX;
        y = startY;
        break;
    }
}

// Returns the index of the line's last character. A blank stays at the end of its line, so the
// next one starts with a word. With a fixed advance of 0.1 and 0.55 available, "AB CD EF" gives
// 0.3 up to the first blank and 0.6 up to the second, so the line ends at index 2; "CD EF" then
// takes 0.5 and fits.
std::uint32_t CVoskNiFontText::FindLineEnd(std::uint32_t start, float x) const
{
    const std::uint32_t last = static_cast<std::uint32_t>(m_sText.GetLength()) - 1;
    if (m_uiClipMode != CLIP_WRAP)
        return last;
    const float available = m_kRect.m_right - x;
    const CVoskNiFont* font = m_spFont.Get();
    const float fontSpacing = font ? font->GetSpacing() : 0.0f;
    // Stays in force when not even the first word fits: the rest then remains on one line, and
    // IsInside hides what sticks out.
    std::uint32_t result = last;
    // Glyph widths of the piece so far, summed as the scan goes.
    float widths = 0.0f;
    for (std::uint32_t i = start; i <= last; ++i) {
        const unsigned char c = static_cast<unsigned char>(m_sText[int(i)]);
        float width = 0.0f;
        float height = 0.0f;
        if (font)
            font->GetGlyphSize(c, m_fScale, width, height);
        widths += width;
        // A line can end only at a blank or at the end of the text, so the measure is tested there
        // alone. The width is added before this check because every character counts.
        if (c != ' ' && i != last)
            continue;
        const float n = float(i - start + 1);
        const float measure =
            m_fFixedAdvance != 0.0f ? n * m_fFixedAdvance : widths + n * m_fSpacingX + 2.0f * n * fontSpacing;
        if (!(measure < available))
            break;
        result = i;
    }
    return result;
}

bool CVoskNiFontText::IsInside(float x, float y, float width, float height) const
{
    if (m_uiClipMode == CLIP_NONE)
        return true;
    // A quad is hidden as a whole, never cut; one that just touches an edge is kept. With a right
    // edge of 1 and a width of 0.02, a character at x = 0.985 is hidden, since 0.985 > 0.98.
    return !(x > m_kRect.m_right - width || y > m_kRect.m_top - height || x < m_kRect.m_left ||
             y < m_kRect.m_bottom);
}

// Writes the quad at this index, creating it if needed, and hands the glyph's size back for
// SetText to advance by. Without a font the size is 0 and the quad collapses to a point.
void CVoskNiFontText::PlaceGlyph(unsigned char c, std::uint32_t index, float x, float y, float& width,
                                 float& height)
{
    width = 0.0f;
    height = 0.0f;
    const CVoskNiFont* font = m_spFont.Get();
    CVoskNiFont::Glyph glyph;
    if (font) {
        font->GetGlyphSize(c, m_fScale, width, height);
        glyph = font->GetGlyph(c);
    }
    // Counter-clockwise from the lower left, (x, y) being the glyph's lower left corner. The
    // texture coordinates below follow the same order, with vBottom at the lower edge.
    const NiPoint3 corners[4] = {NiPoint3(x, y, 0.0f), NiPoint3(x + width, y, 0.0f),
                                 NiPoint3(x + width, y + height, 0.0f), NiPoint3(x, y + height, 0.0f)};
    const NiPoint2 uvs[4] = {NiPoint2(glyph.uLeft, glyph.vBottom), NiPoint2(glyph.uRight, glyph.vBottom),
                             NiPoint2(glyph.uRight, glyph.vTop), NiPoint2(glyph.uLeft, glyph.vTop)};
    const NiColorA color(m_afColor[0], m_afColor[1], m_afColor[2], m_afColor[3]);
    // Strips take the corners in the order 1, 2, 4, 3.
    static constexpr int STRIP_ORDER[4] = {0, 1, 3, 2};

    if (index >= m_kQuads.GetSize()) {
        // Quads are placed in index order, so the new one is the next.
        GlyphQuad quad;
        if (m_uiRenderMode == RENDER_TRI_STRIPS) {
            NiPoint3* positions = new NiPoint3[4];
            NiPoint2* textures = new NiPoint2[4];
            NiColorA* colors = new NiColorA[4];
            for (int i = 0; i < 4; ++i) {
                // Lower left, lower right, upper left, upper right: a strip's two triangles then
                // share a diagonal and fill the rectangle. The plain corner order would make them
                // overlap and leave a gap.
                positions[i] = corners[STRIP_ORDER[i]];
                textures[i] = uvs[STRIP_ORDER[i]];
                colors[i] = color;
            }
            std::uint16_t* lengths = new std::uint16_t[1]{4};
            std::uint16_t* indices = new std::uint16_t[4]{0, 1, 2, 3};
            quad.m_spStrips =
                new NiTriStrips(4, positions, nullptr, colors, textures, 2, 1, lengths, indices);
            if (font) {
                quad.m_spStrips->AttachProperty(font->GetTexturingProperty());
                quad.m_spStrips->AttachProperty(font->GetZBufferProperty());
                quad.m_spStrips->AttachProperty(font->GetVertexColorProperty());
                quad.m_spStrips->AttachProperty(font->GetAlphaProperty());
            }
        } else {
            // These arrays, like corners and uvs, live only for this call, unlike the heap arrays
            // passed to the strips above.
            const NiColorA colors[4] = {color, color, color, color};
            quad.m_spPolygon = new NiScreenPolygon(4, corners, uvs, colors);
            if (font) {
                quad.m_spPolygon->SetProperty(font->GetTexturingProperty());
                quad.m_spPolygon->SetProperty(font->GetZBufferProperty());
                quad.m_spPolygon->SetProperty(font->GetVertexColorProperty());
                quad.m_spPolygon->SetProperty(font->GetAlphaProperty());
            }
        }
        // Without the new entry there is no quad to mark at the end. Width and height are already
        // set, so the caller's advance is unaffected.
        if (!m_kQuads.Add(std::move(quad)))
            return;
    } else {
        GlyphQuad& quad = m_kQuads[index];
        // A reused quad is overwritten in place and keeps the font properties it received when it
        // was created.
        if (quad.m_spStrips) {
            NiGeometryData* data = quad.m_spStrips->GetModelData();
            NiPoint3* positions = data->GetVertices();
            NiPoint2* textures = data->GetTextures();
            NiColorA* colors = data->GetColors();
            for (int i = 0; i < 4; ++i) {
                if (positions)
                    positions[i] = corners[STRIP_ORDER[i]];
                if (textures)
                    textures[i] = uvs[STRIP_ORDER[i]];
                if (colors)
                    colors[i] = color;
            }
            // The geometry has moved, so its old bound no longer encloses it and culling could
            // drop a character that should be seen.
            NiBound bound;
            bound.ComputeFromPoints(4, corners);
            data->SetBound(bound);
            // Tells the renderer that vertices, colours and texture coordinates were changed
            // behind its back.
            data->MarkChanged(NiGeometryData::VERTEX_MASK | NiGeometryData::COLOR_MASK |
                              NiGeometryData::TEXTURE_MASK);
        } else if (quad.m_spPolygon) {
            NiPoint3* positions = quad.m_spPolygon->GetVertices();
            NiPoint2* textures = quad.m_spPolygon->GetTextures();
            NiColorA* colors = quad.m_spPolygon->GetColors();
            for (int i = 0; i < 4; ++i) {
                positions[i] = corners[i];
                if (textures)
                    textures[i] = uvs[i];
                if (colors)
                    colors[i] = color;
            }
        }
    }
    // Set for new and reused quads alike, as a reused one may have moved across the rectangle's
    // edge. AttachVisibleGlyphs reads it.
    m_kQuads[index].m_ucVisible = IsInside(x, y, width, height) ? 1 : 0;
}

// Takes the quads off the screen without destroying them: m_kQuads still holds them for reuse.
void CVoskNiFontText::DetachGlyphs()
{
    if (!m_spCamera)
        return;
    if (m_uiRenderMode == RENDER_TRI_STRIPS) {
        if (!m_spNode)
            return;
        // Every child but the camera is a glyph; from the end, so the used
        // range shrinks with each detach.
        for (unsigned int i = m_spNode->GetArrayCount(); i-- > 0;) {
            NiAVObject* child = m_spNode->GetAt(i);
            if (child && child != m_spCamera)
                m_spNode->DetachChildAt(i);
        }
        m_spNode->UpdatePropertyState();
        m_spNode->UpdateEffectState();
    } else {
        // The text's own camera shows only the text's quads.
        m_spCamera->GetScreenPolygons().RemoveAll();
    }
}

// Expects DetachGlyphs to have run, or quads would be attached on top of earlier ones. Hidden
// quads stay in m_kQuads only.
void CVoskNiFontText::AttachVisibleGlyphs()
{
    if (!m_spCamera)
        return;
    if (m_uiRenderMode == RENDER_TRI_STRIPS) {
        if (!m_spNode)
            return;
        for (const GlyphQuad& quad : m_kQuads) {
            if (quad.m_ucVisible && quad.m_spStrips)
                m_spNode->AttachChild(quad.m_spStrips);
        }
        // Newly attached strips need their world transforms and bounds, and the property state
        // carries the font's properties down to them, before the camera draws.
        m_spNode->Update(0.0f, true);
        m_spNode->UpdatePropertyState();
        m_spNode->UpdateEffectState();
    } else {
        for (const GlyphQuad& quad : m_kQuads) {
            if (quad.m_ucVisible && quad.m_spPolygon)
                m_spCamera->AddScreenPolygon(quad.m_spPolygon);
        }
    }
}

// Works for hidden quads too. On false the corners are left untouched.
bool CVoskNiFontText::GetQuadCorners(std::uint32_t index, float (&corners)[4][2]) const
{
    if (index >= m_kQuads.GetSize())
        return false;
    const GlyphQuad& quad = m_kQuads[index];
    const NiPoint3* positions = nullptr;
    // Swapping the last two is its own inverse, so the same table that built the strip restores
    // the corner order.
    static constexpr int FROM_STRIP[4] = {0, 1, 3, 2};
    if (quad.m_spStrips)
        positions = quad.m_spStrips->GetModelData()->GetVertices();
    else if (quad.m_spPolygon)
        positions = quad.m_spPolygon->GetVertices();
    if (!positions)
        return false;
    for (int i = 0; i < 4; ++i) {
        const NiPoint3& p = positions[quad.m_spStrips ? FROM_STRIP[i] : i];
        corners[i][0] = p.x;
        corners[i][1] = p.y;
    }
    return true;
}

CVoskNiFontTextMgr::~CVoskNiFontTextMgr() { m_kTexts.RemoveAll(true); }

// The id is neither assigned nor checked here; the caller sets it, for instance from TakeNextId. A
// new text has id 0, which is also the first id handed out.
bool CVoskNiFontTextMgr::AddText(CVoskNiFontText* text)
{
    return text && m_kTexts.Add(CVoskRCPtr<CVoskNiFontText>(text)) != nullptr;
}

// If several texts share an id, the one added first is found.
CVoskNiFontText* CVoskNiFontTextMgr::FindText(std::uint32_t id) const
{
    for (const CVoskRCPtr<CVoskNiFontText>& text : m_kTexts) {
        if (text->GetId() == id)
            return text.Get();
    }
    return nullptr;
}

void CVoskNiFontTextMgr::RemoveText(std::uint32_t id)
{
    for (std::uint32_t i = 0; i < m_kTexts.GetSize(); ++i) {
        if (m_kTexts[i]->GetId() == id) {
            // Drops the manager's reference only, so a text held elsewhere lives on. The return
            // matters, as the removal shifts the indices. An unknown id changes nothing.
            m_kTexts.RemoveAt(i);
            return;
        }
    }
}

// Draws in the order of adding, each text through its own camera. The fonts switch the depth test
// off, so later texts cover earlier ones.
void CVoskNiFontTextMgr::Render()
{
    for (const CVoskRCPtr<CVoskNiFontText>& text : m_kTexts)
        text->Render();
}
