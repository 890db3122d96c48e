// Tuning curves: a formula with clamped input and output ranges, the smooth curve
// through a table of points (a Catmull-Rom spline), and linear table interpolation.
#pragma once

#include "foundation/VoskSortedArray.h"

#include <cstdint>

// y = f(x) with an x range applied before and a y range after the computation. Range
// mode 1 clamps a value outside its range to the nearer bound; any other mode
// replaces it by 0.
class CVoskFormula {
public:
    CVoskFormula();
    virtual ~CVoskFormula();

    virtual float Compute(float x) = 0;

    void SetRanges(float minX, float maxX, float minY, float maxY, std::int32_t xRangeMode,
                   std::int32_t yRangeMode);
    // Applies the x range, computes, applies the y range.
    float Evaluate(float x);

    float GetMinX() const { return m_fMinX; }
    float GetMaxX() const { return m_fMaxX; }
    float GetMinY() const { return m_fMinY; }
    float GetMaxY() const { return m_fMaxY; }
    std::int32_t GetXRangeMode() const { return m_iXRangeMode; }
    std::int32_t GetYRangeMode() const { return m_iYRangeMode; }

protected:
    float m_fMinX;
    float m_fMaxX;
    std::int32_t m_iXRangeMode;
    float m_fMinY;
    float m_fMaxY;
    std::int32_t m_iYRangeMode;
};

// A key of an interpolated formula and the cubic of the segment that starts at it:
// value = ((a t + b) t + c) t + d for t in [0, 1] up to the next key.
struct SVoskFormulaKey {
    float x;
    float y;
    float a;
    float b;
    float c;
    float d;
};

// The smooth curve through its keys. Fill it with Clear, AddKey for every point,
// Prepare, then SetRanges; evaluate it through Evaluate.
class CVoskInterpolatedFormula : public CVoskFormula {
public:
    CVoskInterpolatedFormula();
    ~CVoskInterpolatedFormula() override;

    // The curve at x; before the first and after the last key the end segments go on
    // as cubics. No key gives 0, one key its y. Keys added since the last Prepare are
    // prepared first.
    float Compute(float x) override;

    // Removes every key; the storage is kept.
    void Clear();
    // Inserts the key at its place by x; false when x lies outside the x range (or is
    // not a number), or the key cannot be stored. A key whose x is there already is
    // not added again (the first y stays).
    bool AddKey(float x, float y);
    // Computes the segment cubics through the keys.
    void Prepare();

    std::uint32_t GetKeyCount() const { return m_aKeys.GetSize(); }
    const SVoskFormulaKey& GetKey(std::uint32_t index) const { return m_aKeys[index]; }
    bool IsPrepared() const { return m_bPrepared != 0; }

private:
    CVoskSortedArray<SVoskFormulaKey> m_aKeys;
    std::uint8_t m_bPrepared;
};

// Linear interpolation in count ascending xs and their ys: an exact x gives its y;
// before the first x the first y, after the last x the last y. No entry gives 0.
float VoskInterpolateLinear(float x, std::int32_t count, const float* xs, const float* ys);
