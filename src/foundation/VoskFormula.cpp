// Formulas with ranges, interpolated formulas and linear table interpolation.
#include "foundation/VoskFormula.h"

#include <cfloat>

namespace {

// Sign of a - b; unordered values (NaN) compare equal, so searches always end.
inline std::int32_t CompareFloats(float a, float b) { return (a > b) - (a < b); }

// Only x takes part, so two points with the same x count as one key whatever their y.
std::int32_t CompareKeys(const SVoskFormulaKey& element, const SVoskFormulaKey& key)
{
    return CompareFloats(element.x, key.x);
}

} // namespace

// The default ranges span all finite floats in clamp mode, so an infinite input or result becomes
// plus or minus FLT_MAX.
CVoskFormula::CVoskFormula()
    : m_fMinX(-FLT_MAX), m_fMaxX(FLT_MAX), m_iXRangeMode(1), m_fMinY(-FLT_MAX), m_fMaxY(FLT_MAX),
      m_iYRangeMode(1)
{
}

CVoskFormula::~CVoskFormula() = default;

void CVoskFormula::SetRanges(float minX, float maxX, float minY, float maxY, std::int32_t xRangeMode,
                             std::int32_t yRangeMode)
{
    m_fMinX = minX;
    m_fMaxX = maxX;
    m_fMinY = minY;
    m_fMaxY = maxY;
    m_iXRangeMode = xRangeMode;
    m_iYRangeMode = yRangeMode;
}

float CVoskFormula::Evaluate(float x)
{
    // The 0 used by the other modes is not checked against the range: with x limited to 2..5 and
    // mode 0, an input of 7 computes at 0. NaN fails both comparisons and reaches Compute
    // unchanged.
    if (x < m_fMinX)
        x = m_iXRangeMode == 1 ? m_fMinX : 0.0f;
    else if (x > m_fMaxX)
        x = m_iXRangeMode == 1 ? m_fMaxX : 0.0f;
    const float y = Compute(x);
    if (y < m_fMinY)
        return m_iYRangeMode == 1 ? m_fMinY : 0.0f;
    if (y > m_fMaxY)
        return m_iYRangeMode == 1 ? m_fMaxY : 0.0f;
    return y;
}

CVoskInterpolatedFormula::CVoskInterpolatedFormula() : m_aKeys(&CompareKeys), m_bPrepared(0) {}

CVoskInterpolatedFormula::~CVoskInterpolatedFormula() = default;

// The ranges survive a clear, and AddKey still tests new keys against the x range left from
// before.
void CVoskInterpolatedFormula::Clear()
{
    m_aKeys.RemoveAll(false);
    m_bPrepared = 0;
}

bool CVoskInterpolatedFormula::AddKey(float x, float y)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(x >= m_fMinX && x <= m_fMaxX))
        return false;
    // Until prepared, a key's segment is flat at its own y.
    const SVoskFormulaKey key = {x, y, 0.0f, 0.0f, 0.0f, y};
    bool found = false;
    const std::int32_t index = m_aKeys.Find(key, &found);
    if (!found && !m_aKeys.InsertAt(static_cast<std::uint32_t>(index), 1, key))
        return false;
    m_bPrepared = 0;
    return true;
}

void CVoskInterpolatedFormula::Prepare()
{
    const std::uint32_t n = m_aKeys.GetSize();
    // The keys before the first and after the last stand in for end keys one unit
    // further out with the same y.
    for (std::uint32_t i = 0; n >= 2 && i + 1 < n; ++i) {
        // With y values 0, 10, 20 the first segment sees 0, 0, 10, 20 and gets a = -5, b = 10, c =
        // 5, d = 0: it gives 0 at t = 0 and 10 at t = 1, meeting the next key.
        const float y0 = m_aKeys[i == 0 ? 0 : i - 1].y;
        const float y1 = m_aKeys[i].y;
        const float y2 = m_aKeys[i + 1].y;
        const float y3 = m_aKeys[i + 2 < n ? i + 2 : n - 1].y;
        SVoskFormulaKey& k = m_aKeys[i];
        k.a = 0.5f * (3.0f * y1 - y0 - 3.0f * y2 + y3);
        k.b = 0.5f * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3);
        k.c = 0.5f * (y2 - y0);
        k.d = y1;
    }
    m_bPrepared = 1;
}

float CVoskInterpolatedFormula::Compute(float x)
{
    if (!m_bPrepared)
        Prepare();
    const std::uint32_t n = m_aKeys.GetSize();
    if (n == 0)
        return 0.0f;
    if (n == 1)
        return m_aKeys[0].y;

    SVoskFormulaKey probe{};
    probe.x = x;
    bool found = false;
    // Without a match this is the insertion index, the first key above x. With keys at 0, 10, 20,
    // x = 15 gives 2 and uses the segment from key 1 at t = 0.5; x = 25 gives 3, is pulled back to
    // 2 and runs on to t = 1.5.
    std::uint32_t i = static_cast<std::uint32_t>(m_aKeys.Find(probe, &found));
    // The segment that ends at key i; outside the keys the end segments extrapolate.
    if (i == 0)
        i = 1;
    else if (i >= n)
        i = n - 1;
    const SVoskFormulaKey& k = m_aKeys[i - 1];
    // The divisor cannot be zero, because AddKey never stores a second key with the same x.
    const float t = (x - k.x) / (m_aKeys[i].x - k.x);
    return ((k.a * t + k.b) * t + k.c) * t + k.d;
}

float VoskInterpolateLinear(float x, std::int32_t count, const float* xs, const float* ys)
{
    if (count <= 0)
        return 0.0f;
    bool found = false;
    const std::int32_t i = VoskSortedDetail::Search(
        count, -1, [&](std::int32_t k) { return CompareFloats(xs[k], x); }, &found);
    if (found)
        return ys[i];
    if (i == 0)
        return ys[0];
    if (i >= count)
        return ys[count - 1];
    const std::int32_t i0 = i - 1;
    // Here x lies strictly between two neighbouring entries. For xs 0, 10 and ys 5, 25, x = 4
    // gives 5 + 0.4 * 20 = 13.
    return ys[i0] + (x - xs[i0]) / (xs[i] - xs[i0]) * (ys[i] - ys[i0]);
}
