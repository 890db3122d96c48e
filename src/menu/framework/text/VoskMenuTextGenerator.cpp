// Menu text generator (see VoskMenuTextGenerator.h).
#include "menu/framework/text/VoskMenuTextGenerator.h"

#include "app/text/VoskNiFont.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLanguage.h"
#include "foundation/VoskValueList.h"
#include "level/VoskLevelLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

VoskMenuImplementTypeRecord(CVoskMenuTextGenerator, CVoskMenuObject);

namespace {

// Blending on, source alpha over one minus source alpha, alpha test
// "greater" on.
constexpr std::uint16_t kTextAlphaFlags = 0x12ED;
constexpr float kAxisEpsilon = 1e-6f;

float AxisOf(const NiPoint3& edge, NiPoint3& axis)
{
    const float length = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
    if (!std::isfinite(length) || length <= kAxisEpsilon) {
        axis = NiPoint3(0.0f, 0.0f, 0.0f);
        return std::isfinite(length) ? length : 0.0f;
    }
    axis = edge / length;
    return length;
}

bool Finite(const NiPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

CVoskMenuTextGenerator::CVoskMenuTextGenerator(const VoskString& ownerName) : m_sOwnerName(ownerName) {}

CVoskMenuTextGenerator::~CVoskMenuTextGenerator() = default;

void CVoskMenuTextGenerator::ReadSettings(CVoskIniSection* section, CVoskNiFontMgr* fonts)
{
    if (!section)
        return;
    auto value = [section](const char* key, const char* defaultText) -> VoskString {
        const CVoskIniEntry* entry = section->GetEntry(key, defaultText);
        return entry ? entry->GetValue() : VoskString(defaultText);
    };
    SVoskMenuTextSettings& s = m_kSettings;
    s.iAlignment = value("Alignment", "0").ToInt();
    s.bBilerp = value("Bilerp", "1").ToBool();
    s.bClip = value("Clip", "0").ToBool();
    s.cLineBreak = value("CRLF", "~").GetChars()[0];
    s.bFixedBlending = value("FixedBlending", "1").ToBool();
    s.bFixedColor = value("FixedColor", "1").ToBool();
    const VoskString font = value("Font", "ArialSmall");
    s.spFont = fonts ? fonts->FindFontOrDefault(font.GetChars()) : nullptr;
    s.iLines = value("Lines", "1").ToInt();
    s.fScale = static_cast<float>(value("Scale", "100").ToInt()) * 0.01f;
    s.sText = value("Text", "VoskMenuText2");
    s.iTextId = value("TextID", "-1").ToInt();
    s.bWordWrap = value("WordWrap", "0").ToBool();

    const VoskString color = value("Color", "255,255,255,255");
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const int colorItems = std::min(VoskListItemCount(color.GetChars()), 4);
    for (int i = 0; i < colorItems; ++i)
        channels[i] = static_cast<float>(std::clamp(VoskListItemInt(color.GetChars(), i), 0, 255)) / 255.0f;
    s.kColor = NiColorA(channels[0], channels[1], channels[2], channels[3]);

    auto pair = [&value](const char* key, NiPoint2& out) {
        const VoskString text = value(key, "0,0");
        const int items = VoskListItemCount(text.GetChars());
        out.x = items > 0 ? static_cast<float>(VoskListItemInt(text.GetChars(), 0)) * 0.01f : 0.0f;
        out.y = items > 1 ? static_cast<float>(VoskListItemInt(text.GetChars(), 1)) * 0.01f : 0.0f;
    };
    pair("CharSpacing", s.kCharSpacing);
    pair("Displacement", s.kDisplacement);
    m_bTextDirty = true;
    m_bPropertiesDirty = true;
}

void CVoskMenuTextGenerator::AttachToNode(NiAVObject* node)
{
    NiTriShape* found = nullptr;
    if (auto* parent = NiDynamicCast<NiNode>(node)) {
        for (unsigned int i = 0; i < parent->GetArrayCount() && !found; ++i)
            found = NiDynamicCast<NiTriShape>(parent->GetAt(i));
    }
    if (found && found == m_spShape.Get()) {
        // The shape already carries this generator's text: its four corners
        // are gone, the rectangle taken first stays.
        MarkDirty(true, true, true);
        return;
    }
    m_spShape = nullptr;
    m_spAlpha = nullptr;
    m_spMaterial = nullptr;
    NiGeometryData* data = found ? found->GetModelData() : nullptr;
    if (!data || data->GetVertexCount() != 4 || !data->GetVertices())
        return;
    m_spShape = found;
    const NiPoint3* v = data->GetVertices();
    m_kOrigin = v[3];
    m_fBoxWidth = AxisOf(v[2] - v[3], m_kRight);
    m_fBoxHeight = AxisOf(v[0] - v[3], m_kDown);
    m_spAlpha = static_cast<NiAlphaProperty*>(found->GetProperty(NiProperty::ALPHA));
    m_spMaterial = static_cast<NiMaterialProperty*>(found->GetProperty(NiProperty::MATERIAL));
    MarkDirty(true, true, true);
}

void CVoskMenuTextGenerator::MarkDirty(bool text, bool properties, bool newArrays)
{
    m_bTextDirty = m_bTextDirty || text;
    m_bPropertiesDirty = m_bPropertiesDirty || properties;
    m_bNewArrays = m_bNewArrays || newArrays;
}

void CVoskMenuTextGenerator::SetText(const VoskString& text)
{
    if (m_kSettings.sText == text)
        return;
    m_kSettings.sText = text;
    m_bTextDirty = true;
}

void CVoskMenuTextGenerator::SetTextID(std::int32_t id)
{
    if (m_kSettings.iTextId == id)
        return;
    m_kSettings.iTextId = id;
    m_bTextDirty = true;
}

void CVoskMenuTextGenerator::SetWordWrap(bool wrap)
{
    if (m_kSettings.bWordWrap == wrap)
        return;
    m_kSettings.bWordWrap = wrap;
    m_bTextDirty = true;
}

namespace {

// The font's constants for measuring text, taken once per walk over a text
// rather than once per character.
class GlyphMeasure {
public:
    GlyphMeasure(const CVoskNiFont* font, float h) : m_pkFont(font), m_fH(h)
    {
        if (font) {
            m_fTexWidth = font->GetTextureWidth();
            m_fTexHeight = font->GetTextureHeight();
            m_pkSpace = &font->GetGlyph(' ');
        }
        // A font without a usable texture size draws characters of no width.
        m_bSized = m_fTexWidth > 0.0f && m_fTexHeight > 0.0f;
    }

    // The glyph drawn for c: a space for an undefined code. Needs a font.
    const CVoskNiFont::Glyph* Resolve(unsigned char c) const
    {
        const CVoskNiFont::Glyph* glyph = &m_pkFont->GetGlyph(c);
        return glyph->defined ? glyph : m_pkSpace;
    }

    // The width and left shift of c's resolved glyph after the resolved glyph
    // before it (first on its line: none).
    void Size(unsigned char c, const CVoskNiFont::Glyph& glyph, const CVoskNiFont::Glyph* before,
              float& width, float& shift) const
    {
        // After a pair without kerning the width is the glyph's own: worked
        // out once a walk.
        if (before && m_pkFont->GetKerning(before->code, glyph.code) == 0) {
            if (!m_abKnown[c]) {
                SizeOf(glyph, before, m_afWidth[c], shift);
                m_abKnown[c] = true;
            }
            width = m_afWidth[c];
            shift = 0.0f;
            return;
        }
        SizeOf(glyph, before, width, shift);
    }

    // The glyph drawn for c (null without a font), its width and left shift
    // after prev (first: no prev).
    const CVoskNiFont::Glyph* Measure(unsigned char c, const unsigned char* prev, float& width,
                                      float& shift) const
    {
        width = 0.0f;
        shift = 0.0f;
        if (!m_pkFont)
            return nullptr;
        const CVoskNiFont::Glyph* glyph = Resolve(c);
        Size(c, *glyph, prev ? Resolve(*prev) : nullptr, width, shift);
        return glyph;
    }

private:
    void SizeOf(const CVoskNiFont::Glyph& glyph, const CVoskNiFont::Glyph* before, float& width,
                float& shift) const
    {
        width = 0.0f;
        shift = 0.0f;
        const float glyphHeight = glyph.RectHeight();
        if (!m_bSized || !(glyphHeight > 0.0f))
            return;
        float w, k = 0.0f;
        if (!before) {
            w = m_fTexWidth / m_fTexHeight * (glyph.RectWidth() / glyphHeight) * m_fH;
        } else {
            const float kerning = static_cast<float>(m_pkFont->GetKerning(before->code, glyph.code));
            const float d = glyphHeight * m_fTexHeight;
            w = (glyph.RectWidth() * m_fTexWidth - kerning) / d * m_fH;
            // Most pairs have no kerning: their shift is 0 without a division.
            if (kerning != 0.0f)
                k = kerning * m_fH / d;
        }
        if (std::isfinite(w) && std::isfinite(k)) {
            width = w;
            shift = k;
        }
    }

    const CVoskNiFont* m_pkFont;
    const CVoskNiFont::Glyph* m_pkSpace = nullptr;
    float m_fH;
    float m_fTexWidth = 0.0f;
    float m_fTexHeight = 0.0f;
    bool m_bSized = false;
    // Widths after a pair without kerning, by character, and which are known.
    mutable float m_afWidth[256];
    mutable bool m_abKnown[256] = {};
};

} // namespace

float CVoskMenuTextGenerator::MeasureRun(const char* text, std::uint32_t start, std::uint32_t end,
                                         float h) const
{
    float total = 0.0f;
    const float spacing = m_kSettings.kCharSpacing.x * h;
    const GlyphMeasure measure(m_kSettings.spFont.Get(), h);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::uint32_t i = start; i < end; ++i) {
        float width, shift;
        measure.Measure(bytes[i], i > start ? &bytes[i - 1] : nullptr, width, shift);
        total += spacing + width;
    }
    return total;
}

std::uint32_t CVoskMenuTextGenerator::FindLineEnd(const char* text, std::uint32_t count,
                                                  std::uint32_t start) const
{
    const float h = m_fLineHeight;
    const float spacing = m_kSettings.kCharSpacing.x * h;
    const bool wrap = m_kSettings.bWordWrap;
    if (start >= count)
        return count;
    if (!wrap) {
        // Without wrapping no space is remembered: the width never decides.
        const void* found = std::memchr(text + start, m_kSettings.cLineBreak, count - start);
        return found ? static_cast<std::uint32_t>(static_cast<const char*>(found) - text) : count;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const GlyphMeasure measure(m_kSettings.spFont.Get(), h);
    // The width of text[start, i), kept as the walk goes (one pass a line).
    float run = 0.0f;
    // A space at index 0 never counts as a break.
    std::uint32_t lastSpace = 0;
    for (std::uint32_t i = start; i < count; ++i) {
        const char c = text[i];
        if (c == m_kSettings.cLineBreak) {
            if (i == start)
                return start;
            if (lastSpace > 0 && run >= m_fBoxWidth)
                return lastSpace;
            return i;
        }
        if (wrap && c == ' ') {
            if (run >= m_fBoxWidth)
                return lastSpace > 0 ? lastSpace : i;
            lastSpace = i;
        }
        float width, shift;
        measure.Measure(bytes[i], i > start ? &bytes[i - 1] : nullptr, width, shift);
        run += spacing + width;
    }
    if (wrap && lastSpace > 0 && run >= m_fBoxWidth)
        return lastSpace;
    return count;
}

void CVoskMenuTextGenerator::BuildText()
{
    if (m_bTextDirty && m_spShape)
        BuildGeometry();
    if (m_bPropertiesDirty && m_spShape)
        BuildProperties();
}

void CVoskMenuTextGenerator::BuildGeometry()
{
    m_bTextDirty = false;
    const SVoskMenuTextSettings& s = m_kSettings;
    m_sShown = s.iTextId == -1 ? s.sText : CVoskLanguage::GetInstance().GetShownText(s.iTextId);
    std::uint32_t n = static_cast<std::uint32_t>(m_sShown.GetLength());
    if (n > kMaxCharacters) {
        VoskLevelLog("Menu text '%s' has %u characters: only the first %u are drawn", m_sOwnerName.GetChars(),
                     n, kMaxCharacters);
        n = kMaxCharacters;
    }
    const char* text = m_sShown.GetChars();

    // 1. The arrays: one quad per character of the text, drawn or not (a line
    // break or a clipped character leaves its quad cleared), so they are
    // reused for every text of the same length (when the colours are there
    // when wanted). The triangle list never changes with the text.
    auto* data = NiDynamicCast<NiTriShapeData>(m_spShape->GetModelData());
    const std::uint32_t slots = 4 * (n + 1);
    const bool reuse = !m_bNewArrays && data && data->GetVertexCount() == 4 * n &&
                       data->GetTriangleCount() == 2 * n && data->GetVertices() && data->GetTextures() &&
                       (!s.bFixedColor || data->GetColors());
    NiPoint3* positions;
    NiPoint2* uvs;
    NiColorA* colors;
    std::uint16_t* triangles = nullptr;
    std::uint32_t filled;
    if (reuse) {
        positions = data->GetVertices();
        uvs = data->GetTextures();
        colors = s.bFixedColor ? data->GetColors() : nullptr;
        filled = 4 * n;
    } else {
        positions = new NiPoint3[slots];
        uvs = new NiPoint2[slots];
        colors = s.bFixedColor ? new NiColorA[slots] : nullptr;
        triangles = new std::uint16_t[6 * (n + 1)]();
        for (std::uint32_t quad = 0; quad < n; ++quad) {
            std::uint16_t* t = triangles + 6 * quad;
            const auto base = static_cast<std::uint16_t>(4 * quad);
            t[0] = base;
            t[1] = static_cast<std::uint16_t>(base + 1);
            t[2] = static_cast<std::uint16_t>(base + 2);
            t[3] = base;
            t[4] = static_cast<std::uint16_t>(base + 2);
            t[5] = static_cast<std::uint16_t>(base + 3);
        }
        filled = slots;
        m_bNewArrays = false;
    }

    // 2.-3. Line height and start point. A degenerate rectangle or line
    // height makes no quads.
    const std::int32_t lines = std::clamp(s.iLines, 1, kMaxLines);
    const float h = s.fScale * m_fBoxHeight / static_cast<float>(lines);
    m_fLineHeight = h;
    const NiPoint3 start = m_kOrigin + (s.kDisplacement.x * h) * m_kRight + (s.kDisplacement.y * h) * m_kDown;
    const bool drawable = s.spFont.IsValid() && m_fBoxWidth > kAxisEpsilon && m_fBoxHeight > kAxisEpsilon &&
                          std::isfinite(h) && h > 0.0f && Finite(start) && Finite(m_kRight) &&
                          Finite(m_kDown);

    std::uint32_t q = 0;
    // Extents of the drawn quads along the right and down axes, for the bound.
    float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minY = 0.0f, maxY = 0.0f;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const GlyphMeasure measure(s.spFont.Get(), h);
    // Copies of what the loop reads for every character: the arrays it
    // writes could alias the settings and members, which would otherwise be
    // read again after each write.
    const NiPoint3 axisRight = m_kRight;
    const NiColorA color = s.kColor;
    const bool clip = s.bClip;
    const float boxWidth = m_fBoxWidth;
    const float spacing = s.kCharSpacing.x * h;
    float y = 0.0f;
    std::uint32_t lineStart = 0;
    while (drawable) {
        const std::uint32_t end = FindLineEnd(text, n, lineStart);
        if (end > lineStart) {
            // Only right and centred lines need their width first.
            const float width =
                s.iAlignment == 1 || s.iAlignment == 2 ? MeasureRun(text, lineStart, end, h) : 0.0f;
            float x = 0.0f;
            if (s.iAlignment == 1)
                x = m_fBoxWidth - width;
            else if (s.iAlignment == 2)
                x = (m_fBoxWidth - width) * 0.5f;
            const NiPoint3 top = start + y * m_kDown;
            const NiPoint3 bottom = start + (y + h) * m_kDown;
            // The glyph before, resolved once for both characters of a pair.
            const CVoskNiFont::Glyph* before = nullptr;
            const std::uint32_t lineFirst = q;
            for (std::uint32_t i = lineStart; i < end; ++i) {
                float w, k;
                const CVoskNiFont::Glyph* glyph = measure.Resolve(bytes[i]);
                measure.Size(bytes[i], *glyph, before, w, k);
                before = glyph;
                const bool skip = clip && x < 0.0f;
                if (clip && !skip && x + w > boxWidth)
                    break;
                if (!skip) {
                    const float left = x - k;
                    const float right = x + w;
                    const NiPoint3 leftStep = left * axisRight;
                    const NiPoint3 rightStep = right * axisRight;
                    NiPoint3* corner = positions + 4 * q;
                    corner[0] = bottom + leftStep;
                    corner[1] = bottom + rightStep;
                    corner[2] = top + rightStep;
                    corner[3] = top + leftStep;
                    NiPoint2* uv = uvs + 4 * q;
                    uv[0] = NiPoint2(glyph->uLeft, glyph->vBottom);
                    uv[1] = NiPoint2(glyph->uRight, glyph->vBottom);
                    uv[2] = NiPoint2(glyph->uRight, glyph->vTop);
                    uv[3] = NiPoint2(glyph->uLeft, glyph->vTop);
                    if (colors)
                        std::fill_n(colors + 4 * q, 4, color);
                    minX = std::min(minX, left);
                    maxX = std::max(maxX, right);
                    ++q;
                }
                x += spacing + w;
            }
            // The lines with a drawn quad, top and bottom, for the bound.
            if (q > lineFirst) {
                if (lineFirst == 0)
                    minY = y;
                maxY = y + h;
            }
        }
        lineStart = end + 1;
        y += (s.kCharSpacing.y + 1.0f) * h;
        if ((s.bClip && y + h > m_fBoxHeight) || lineStart >= n)
            break;
    }
    m_uiQuads = q;
    // Every slot past the drawn quads is cleared (the drawn ones were all
    // written), so no character of an earlier text stays behind: its
    // triangles are points, drawn as nothing.
    for (std::uint32_t i = 4 * q; i < filled; ++i) {
        positions[i] = NiPoint3(0.0f, 0.0f, 0.0f);
        uvs[i] = NiPoint2(0.0f, 0.0f);
        if (colors)
            colors[i] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // 6. New arrays become the shape's new data; either way the renderer is
    // told every array changed.
    if (!reuse) {
        data = new NiTriShapeData(static_cast<std::uint16_t>(4 * n), positions, nullptr, colors, uvs,
                                  static_cast<std::uint16_t>(2 * n), triangles);
        m_spShape->SetModelData(data);
    }
    // The drawn quads lie in the rectangle's plane: the sphere around the
    // rectangle of their extents holds them all (the cleared slots draw
    // nothing and are left out). Without a drawn quad the full fit is taken.
    NiBound bound;
    const float halfX = 0.5f * (maxX - minX);
    const float halfY = 0.5f * (maxY - minY);
    const NiPoint3 centre = start + (0.5f * (minX + maxX)) * m_kRight + (0.5f * (minY + maxY)) * m_kDown;
    const float radius = std::sqrt(halfX * halfX + halfY * halfY);
    if (q > 0 && std::isfinite(radius) && Finite(centre))
        bound.SetCenterAndRadius(centre, radius);
    else
        bound.ComputeFromPoints(static_cast<int>(data->GetVertexCount()), positions);
    data->SetBound(bound);
    data->MarkChanged(NiGeometryData::ALL_MASK);
}

void CVoskMenuTextGenerator::BuildProperties()
{
    m_bPropertiesDirty = false;
    const SVoskMenuTextSettings& s = m_kSettings;
    NiTriShape* shape = m_spShape;
    shape->DetachAllProperties();
    if (m_spMaterial)
        shape->AttachProperty(m_spMaterial);
    auto* depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(true);
    shape->AttachProperty(depth);
    if (NiTexturingProperty* texturing = s.spFont.IsValid() ? s.spFont->GetTexturingProperty() : nullptr) {
        texturing->SetApplyMode(2);
        texturing->SetBaseFilterMode(s.bBilerp ? NiTexturingProperty::FILTER_BILERP
                                               : NiTexturingProperty::FILTER_NEAREST);
        shape->AttachProperty(texturing);
    }
    auto* vertexColors = new NiVertexColorProperty;
    vertexColors->SetSourceMode(s.bFixedColor ? 1 : 0);
    vertexColors->SetLightingMode(0);
    shape->AttachProperty(vertexColors);
    if (!s.bFixedBlending && m_spAlpha) {
        shape->AttachProperty(m_spAlpha);
    } else {
        auto* alpha = new NiAlphaProperty;
        alpha->SetFlags(kTextAlphaFlags);
        alpha->SetTestRef(0);
        shape->AttachProperty(alpha);
    }
    shape->UpdatePropertyState();
}
