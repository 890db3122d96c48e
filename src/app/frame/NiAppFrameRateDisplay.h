// The on-screen frames-per-second counter of the engine frame: three screen
// polygons in the top-right corner showing digits from a built-in 16 x 16 font,
// with the frame statistics (averaged rate, shortest and longest frame, an
// optional rate histogram) it keeps from the frame clock.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"

#include <cstdint>

class NiAlphaProperty;
class NiPixelData;
class NiScreenPolygon;
class NiTexturingProperty;
class NiVertexColorProperty;
class NiZBufferProperty;

// The clock the frame limiter, the counter and every game clock read: the engine's frame time
// unless a test installs another source (null restores it).
double NiAppFrameClock();
void NiAppSetFrameClock(double (*clock)());

class NiAppFrameRateDisplay {
public:
    static constexpr std::uint32_t DIGITS = 3;
    static constexpr std::uint32_t GLYPHS = 11; // 0 to 9, then the blank
    static constexpr std::uint32_t BLANK = 10;
    static constexpr std::uint32_t RING = 20;

    NiAppFrameRateDisplay();
    ~NiAppFrameRateDisplay();
    NiAppFrameRateDisplay(const NiAppFrameRateDisplay&) = delete;
    NiAppFrameRateDisplay& operator=(const NiAppFrameRateDisplay&) = delete;

    // Drops polygons, glyphs and histogram; with rebuild makes the glyphs and
    // polygons anew; a histogram of that many counters when the size is above 0.
    // The statistics start over.
    void Reset(bool rebuild, std::uint32_t histogramSize);
    // Takes one frame time from the frame clock and updates the rate.
    void SampleFrame();
    // Shows the rate on the three polygons (nothing until they are built).
    void UpdateDigits();
    // A 16 x 16 RGBA texture of a glyph: set bits opaque white, the rest clear.
    static NiPixelData* MakeGlyphTexture(const std::uint16_t* rows, std::uint32_t width);
    // The glyph index each polygon shows for a rate (units first).
    static void DigitsFor(std::int32_t framesPerSecond, std::uint32_t glyphs[DIGITS]);

    void SetColor(const NiColorA& color) { m_kColor = color; }
    const NiColorA& GetColor() const { return m_kColor; }
    std::int32_t GetFramesPerSecond() const { return m_iFramesPerSecond; }
    void SetFramesPerSecond(std::int32_t value) { m_iFramesPerSecond = value; }
    bool IsBuilt() const { return m_bBuilt; }
    NiScreenPolygon* GetPolygon(std::uint32_t index) const;
    // The glyph each polygon shows now (BLANK for a blank), set by UpdateDigits.
    std::uint32_t GetShownGlyph(std::uint32_t index) const { return m_auiShown[index]; }
    std::uint32_t GetSampleCount() const { return m_uiSamples; }
    double GetShortest() const { return m_dShortest; }
    double GetLongest() const { return m_dLongest; }
    std::uint32_t GetHistogramSize() const { return m_uiHistogramSize; }
    const std::uint32_t* GetHistogram() const { return m_puiHistogram; }

    // The glyph table of the built-in font.
    static const std::uint16_t ms_aausGlyphs[GLYPHS][16];
    // Averaging over the ring of the last 20 sample times (on by default).
    static bool ms_bAverage;

private:
    void ReleaseObjects();
    void BuildGlyphs();
    void BuildCorners();
    void BuildPolygons();
    void ApplyGlyph(std::uint32_t polygon, std::uint32_t glyph);

    NiPoint3 m_akCorners[DIGITS][4];
    NiPointer<NiScreenPolygon> m_aspPolygons[DIGITS];
    NiPointer<NiTexturingProperty> m_aspGlyphs[GLYPHS];
    NiPointer<NiAlphaProperty> m_spAlpha;
    NiPointer<NiVertexColorProperty> m_spVertexColor;
    NiPointer<NiZBufferProperty> m_spZBuffer;
    bool m_bBuilt = false;
    std::int32_t m_iFramesPerSecond = 0;
    std::uint32_t m_uiSamples = 0;
    double m_dSum = 0.0;
    double m_dSumSquares = 0.0;
    bool m_bFirstPending = true;
    double m_dStart = 0.0;
    double m_dLast = 0.0;
    double m_adRing[RING] = {};
    std::uint32_t m_uiRingIndex = 0;
    std::uint32_t m_uiHistogramSize = 0;
    std::uint32_t* m_puiHistogram = nullptr;
    double m_dShortest = 100000.0;
    double m_dLongest = -100000.0;
    float m_fX0 = 0.9f;
    float m_fY0 = 0.935f;
    float m_fWidth = 0.025f;
    float m_fHeight = 0.05f;
    float m_fGap = 0.005f;
    NiColorA m_kColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t m_auiShown[DIGITS] = {BLANK, BLANK, BLANK};
};
