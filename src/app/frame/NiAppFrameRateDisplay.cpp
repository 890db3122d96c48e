// Frames-per-second counter (see NiAppFrameRateDisplay.h).
#include "app/frame/NiAppFrameRateDisplay.h"

#include "engine/core/NiPoint2.h"
#include "engine/core/NiSystem.h"
#include "engine/image/NiPixelData.h"
#include "engine/image/NiPixelFormat.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <cstring>
#include <new>

namespace {
// Shared by the whole program; null selects the engine's frame time.
double (*g_frameClock)() = nullptr;
} // namespace

double NiAppFrameClock() { return g_frameClock ? g_frameClock() : NiGetFrameTime(); }

// The source is looked up at each read, so a change acts at once. A running counter still holds
// its last time from the old source, so its next step mixes the two clocks unless Reset comes
// first.
void NiAppSetFrameClock(double (*clock)()) { g_frameClock = clock; }

// Shared by all counters. When false, SampleFrame shows the rate of the latest step alone.
bool NiAppFrameRateDisplay::ms_bAverage = true;

// The first index is the digit itself, with BLANK after the nine, so DigitsFor can use a decimal
// digit directly as a glyph index. Within a row, bit x belongs to texel x, lowest bit first.
const std::uint16_t NiAppFrameRateDisplay::ms_aausGlyphs[GLYPHS][16] = {
    {0x003C, 0x007E, 0x00E7, 0x00C3, 0x00C3, 0x00C3, 0x00C3, 0x00C3, 0x00C3, 0x00C3, 0x00C3, 0x00C3, 0x00C3,
     0x00E7, 0x007E, 0x003C},
    {0x0018, 0x0038, 0x0078, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018, 0x0018,
     0x0018, 0x0018, 0x003C},
    {0x001C, 0x003E, 0x00E7, 0x00C3, 0x0083, 0x0003, 0x0003, 0x0003, 0x0006, 0x000C, 0x001C, 0x0030, 0x0070,
     0x00E0, 0x00FF, 0x00FF},
    {0x003C, 0x007E, 0x00E7, 0x00C3, 0x0003, 0x0003, 0x0006, 0x001C, 0x001C, 0x0006, 0x0003, 0x0003, 0x00C3,
     0x00E7, 0x007E, 0x003C},
    {0x000E, 0x001E, 0x001E, 0x0036, 0x0066, 0x0066, 0x00C6, 0x00FF, 0x00FF, 0x0006, 0x0006, 0x0006, 0x0006,
     0x0006, 0x0006, 0x000F},
    {0x00FF, 0x00FF, 0x00C0, 0x00C0, 0x00C0, 0x00C0, 0x00FC, 0x00FE, 0x0087, 0x0003, 0x0003, 0x0003, 0x0003,
     0x00C6, 0x00FE, 0x0078},
    {0x003C, 0x007E, 0x00E7, 0x00C3, 0x00C0, 0x00C0, 0x00C0, 0x00C0, 0x00FC, 0x00FE, 0x00E7, 0x00C3, 0x00C3,
     0x00E7, 0x007E, 0x003C},
    {0x00FF, 0x00FF, 0x0083, 0x0003, 0x0006, 0x0006, 0x000C, 0x000C, 0x0018, 0x0018, 0x0030, 0x0030, 0x0060,
     0x0060, 0x00C0, 0x00C0},
    {0x003C, 0x007E, 0x00E7, 0x00C3, 0x00C3, 0x00C3, 0x0066, 0x003C, 0x003C, 0x0066, 0x00C3, 0x00C3, 0x00C3,
     0x00E7, 0x007E, 0x003C},
    {0x003C, 0x007E, 0x00C7, 0x00C3, 0x00C3, 0x00C3, 0x00E7, 0x007F, 0x003B, 0x0003, 0x0003, 0x0003, 0x0003,
     0x0003, 0x0003, 0x0003},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

NiAppFrameRateDisplay::NiAppFrameRateDisplay() = default;

NiAppFrameRateDisplay::~NiAppFrameRateDisplay() { ReleaseObjects(); }

NiScreenPolygon* NiAppFrameRateDisplay::GetPolygon(std::uint32_t index) const
{
    // Null for an index past the last digit and also while no polygons are built.
    return index < DIGITS ? m_aspPolygons[index].Get() : nullptr;
}

void NiAppFrameRateDisplay::ReleaseObjects()
{
    for (auto& polygon : m_aspPolygons) {
        // Takes the shared glyph, alpha, colour and depth properties off the polygon, so one that
        // is still held elsewhere does not keep them.
        if (polygon)
            polygon->GetPropertyState()->SetToDefaults();
        polygon = nullptr;
    }
    for (auto& glyph : m_aspGlyphs)
        glyph = nullptr;
    m_spAlpha = nullptr;
    m_spVertexColor = nullptr;
    m_spZBuffer = nullptr;
    // The histogram is a plain owned array. Pointer and size are cleared together, which makes a
    // second release harmless and switches off the counting in SampleFrame.
    delete[] m_puiHistogram;
    m_puiHistogram = nullptr;
    m_uiHistogramSize = 0;
}

void NiAppFrameRateDisplay::Reset(bool rebuild, std::uint32_t histogramSize)
{
    ReleaseObjects();
    if (rebuild) {
        // Glyphs and corners must exist before the polygons, because BuildPolygons reads the
        // corners and applies the blank glyph at once.
        BuildGlyphs();
        BuildCorners();
        BuildPolygons();
    }
    if (histogramSize > 0) {
        // The trailing parentheses zero the counters. If the allocation fails the size stays 0 and
        // the counter runs without a histogram.
        m_puiHistogram = new (std::nothrow) std::uint32_t[histogramSize]();
        m_uiHistogramSize = m_puiHistogram ? histogramSize : 0;
    }
    m_uiSamples = 0;
    m_dSum = 0.0;
    m_dSumSquares = 0.0;
    std::memset(m_adRing, 0, sizeof(m_adRing));
    m_uiRingIndex = 0;
    // The next sample only sets the starting time, so the pause around a reset is not measured as
    // a frame.
    m_bFirstPending = true;
    // Starting values beyond the range of real frame steps, so the first measured step replaces
    // both.
    m_dShortest = 100000.0;
    m_dLongest = -100000.0;
    // After a reset without rebuild there are no polygons, and UpdateDigits must do nothing.
    m_bBuilt = rebuild;
    for (auto& shown : m_auiShown)
        shown = BLANK;
}

NiPixelData* NiAppFrameRateDisplay::MakeGlyphTexture(const std::uint16_t* rows, std::uint32_t width)
{
    auto* pixels = new NiPixelData(width, width, NiPixelFormat::RGBA32, 1);
    for (std::uint32_t y = 0; y < width; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The limits on x and y come first, so a width above 16 neither reads past the 16 rows
            // nor shifts past the row's bits; the additional texels are clear.
            const bool set = x < 16 && y < 16 && ((rows[y] >> x) & 1u) != 0;
            std::uint8_t* texel = pixels->GetPixel(x, y);
            std::memset(texel, set ? 0xFF : 0x00, 4);
        }
    }
    return pixels;
}

void NiAppFrameRateDisplay::BuildGlyphs()
{
    const NiTexture::FormatPreferences prefs;
    for (std::uint32_t i = 0; i < GLYPHS; ++i) {
        NiPointer<NiPixelData> pixels = MakeGlyphTexture(ms_aausGlyphs[i], 16);
        NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(pixels, prefs);
        m_aspGlyphs[i] = new NiTexturingProperty;
        m_aspGlyphs[i]->SetBaseTexture(texture);
        m_aspGlyphs[i]->SetBaseFilterMode(0);
    }
    m_spAlpha = new NiAlphaProperty;
    // With this blending the opaque texels show the counter's colour and the clear ones leave the
    // scene visible.
    m_spAlpha->SetAlphaBlending(true);
    m_spAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    m_spAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    m_spVertexColor = new NiVertexColorProperty;
    // The colour comes from the polygon's vertices as emitted light, so scene lighting does not
    // change it.
    m_spVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    m_spVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spZBuffer = new NiZBufferProperty;
    // Without the depth test, scene geometry already drawn cannot hide the digits.
    m_spZBuffer->SetZBufferTest(false);
}

void NiAppFrameRateDisplay::BuildCorners()
{
    for (std::uint32_t i = 0; i < DIGITS; ++i) {
        // Polygon 0 holds the units and stands rightmost. With the default sizes the step is 0.025
        // + 0.005 = 0.03, so the left edges are 0.96, 0.93 and 0.90 for units, tens and hundreds.
        const float left = m_fX0 + float(DIGITS - 1 - i) * (m_fWidth + m_fGap);
        m_akCorners[i][0] = NiPoint3(left, m_fY0, 0.0f);
        m_akCorners[i][1] = NiPoint3(left + m_fWidth, m_fY0, 0.0f);
        m_akCorners[i][2] = NiPoint3(left + m_fWidth, m_fY0 + m_fHeight, 0.0f);
        m_akCorners[i][3] = NiPoint3(left, m_fY0 + m_fHeight, 0.0f);
    }
}

void NiAppFrameRateDisplay::BuildPolygons()
{
    // The horizontal coordinate runs from 1 at the left to 0 at the right. Texel 0 comes from the
    // lowest bit of a row, so this mirroring puts that bit on the right, as in a written binary
    // number.
    const NiPoint2 uv[4] = {NiPoint2(1.0f, 1.0f), NiPoint2(0.0f, 1.0f), NiPoint2(0.0f, 0.0f),
                            NiPoint2(1.0f, 0.0f)};
    // The colour is taken when the polygons are built; a later SetColor shows only after a Reset
    // with rebuild.
    const NiColorA colors[4] = {m_kColor, m_kColor, m_kColor, m_kColor};
    for (std::uint32_t i = 0; i < DIGITS; ++i) {
        m_aspPolygons[i] = new NiScreenPolygon(4, m_akCorners[i], uv, colors);
        ApplyGlyph(i, BLANK);
    }
}

void NiAppFrameRateDisplay::ApplyGlyph(std::uint32_t polygon, std::uint32_t glyph)
{
    NiScreenPolygon* p = m_aspPolygons[polygon];
    if (!p)
        return;
    // Clears the previous glyph along with the rest, so all four properties have to be set again
    // after it.
    p->GetPropertyState()->SetToDefaults();
    p->SetProperty(m_aspGlyphs[glyph]);
    p->SetProperty(m_spAlpha);
    p->SetProperty(m_spVertexColor);
    p->SetProperty(m_spZBuffer);
    // UpdateDigits compares against this record, so it must change together with the glyph.
    m_auiShown[polygon] = glyph;
}

void NiAppFrameRateDisplay::SampleFrame()
{
    const double now = NiAppFrameClock();
    if (m_bFirstPending) {
        m_dStart = now;
        m_dLast = now;
        m_bFirstPending = false;
        return;
    }
    ++m_uiSamples;
    m_adRing[m_uiRingIndex] = now;
    const double dt = now - m_dLast;
    // Once the ring is full, the advanced index points at the oldest time, which the averaging
    // below reads before the next sample overwrites it.
    m_uiRingIndex = (m_uiRingIndex + 1) % RING;
    m_dSum += dt;
    m_dSumSquares += dt * dt;
    // A step of no time has no rate: it shows 0 rather than an infinite value.
    if (ms_bAverage) {
        // Twenty stored times enclose only 19 steps, hence RING - 1. A span of 0.38 seconds gives
        // 19 / 0.38 = 50 frames per second, and the added 0.5 rounds to nearest. Until 20 samples
        // are in, the rate keeps its earlier value.
        if (m_uiSamples >= RING) {
            const double span = now - m_adRing[m_uiRingIndex];
            m_iFramesPerSecond = span > 0.0 ? std::int32_t(double(RING - 1) / span + 0.5) : 0;
        }
    } else {
        // Cut off rather than rounded: a step of 0.016 seconds is a rate of 62.5 and shows 62.
        m_iFramesPerSecond = dt > 0.0 ? std::int32_t(1.0 / dt) : 0;
    }
    m_dLast = now;
    if (dt < m_dShortest)
        m_dShortest = dt;
    if (dt > m_dLongest)
        m_dLongest = dt;
    if (m_puiHistogram) {
        // Each counter covers one frame per second and the last takes everything above. With 100
        // counters a rate of 62.5 goes to counter 62, a rate of 250 to counter 99, and a step of
        // no time also to 99.
        double rate = dt > 0.0 ? 1.0 / dt : double(m_uiHistogramSize);
        std::uint32_t bucket = rate >= double(m_uiHistogramSize - 1) ? m_uiHistogramSize - 1
                               : rate < 0.0                          ? 0
                                                                     : std::uint32_t(rate);
        ++m_puiHistogram[bucket];
    }
}

void NiAppFrameRateDisplay::DigitsFor(std::int32_t framesPerSecond, std::uint32_t glyphs[DIGITS])
{
    // Only three digits fit, so 1234 shows as 234; negative rates count as 0.
    const std::uint32_t value = framesPerSecond > 0 ? std::uint32_t(framesPerSecond) % 1000 : 0;
    const std::uint32_t digits[DIGITS] = {value % 10, (value / 10) % 10, value / 100};
    // Leading zeros from the hundreds down are blank; a value of 0 blanks all three.
    bool leading = true;
    // Counts down from the hundreds and stops after index 0 without the unsigned index wrapping in
    // the body. A rate of 60 gives blank, 6, 0, while 105 keeps its middle zero because a digit
    // other than zero came before it.
    for (std::uint32_t i = DIGITS; i-- > 0;) {
        leading = leading && digits[i] == 0;
        glyphs[i] = leading ? BLANK : digits[i];
    }
}

void NiAppFrameRateDisplay::UpdateDigits()
{
    if (!m_bBuilt)
        return;
    std::uint32_t glyphs[DIGITS];
    DigitsFor(m_iFramesPerSecond, glyphs);
    // Runs every frame: only a digit that changed gets its properties again.
    for (std::uint32_t i = 0; i < DIGITS; ++i)
        if (glyphs[i] != m_auiShown[i])
            ApplyGlyph(i, glyphs[i]);
}
