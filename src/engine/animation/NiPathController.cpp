// Path and look-at controllers: curve segments by fraction and by arc
// length, the curve frame with smoothing and banking, and the look-at frame.
#include "engine/animation/NiPathController.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"

#include <cmath>
#include <cstring>

// Moves a scene object along a curve of position keys, and in a second controller turns an object
// towards another one. On the path, float keys give a fraction for the current time, the fraction
// is turned into a key pair and a parameter between them, and from these come the position and, if
// wanted, the rotation. With constant velocity the fraction counts along the arc length through a
// table of partial lengths; a change of keys sets a dirty flag and the table is rebuilt when next
// needed. The look-at controller has no keys and derives its rotation from the two current
// positions.
NiImplementTypeRecord(NiPathController, NiTimeController);
NiImplementTypeRecord(NiLookAtController, NiTimeController);

namespace {

// The five Gauss-Legendre nodes moved from the range -1 to 1 into 0 to 1, so the middle one is
// 0.5. The weights are halved to match and add up to 1.
constexpr float kAbscissae[5] = {0.046910077f, 0.23076534f, 0.5f, 0.76923466f, 0.95308989f};
constexpr float kWeights[5] = {0.11846344f, 0.23931433f, 0.28444445f, 0.23931433f, 0.11846344f};
constexpr unsigned int kNewtonSteps = 32;
// Measured in units of curve length, not as a fraction of the segment.
constexpr float kNewtonTolerance = 0.0001f;
// The arctangent of 1 is a quarter of pi.
const float s_fPi = 4.0f * std::atan(1.0f);

// Two missing objects count as equal, one missing object does not.
bool SameData(const NiObject* a, const NiObject* b)
{
    if (!a || !b)
        return a == b;
    return a->IsSameAs(b);
}

// Callers test the result for zero length to notice a direction that cannot be used.
NiPoint3 Normalised(NiPoint3 v)
{
    v.Normalize(); // zero when shorter than 1e-6
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// NiPathController

NiPathController::NiPathController(NiPosData* pathData, NiFloatData* pctData)
    : m_spPathData(pathData), m_spPctData(pctData)
{
    // Starts dirty so that the first request for lengths builds the table.
    m_usFlags = static_cast<std::uint16_t>((m_usFlags | CURVE_LENGTH_DIRTY | OPEN_CURVE) &
                                           ~(ALLOW_FLIP | CONSTANT_VELOCITY | FOLLOW | FLIP));
}

NiPathController::~NiPathController() { delete[] m_pfPartialLength; }

bool NiPathController::AcceptsTarget(NiObjectNET* target) const { return NiIsKindOf<NiAVObject>(target); }

void NiPathController::SetData(NiPosData* pathData, NiFloatData* pctData)
{
    m_spPathData = pathData;
    m_spPctData = pctData;
    // The remembered indices belong to the old keys and may lie past the end of the new ones.
    m_uiLastPathIdx = m_uiLastPctIdx = 0;
    // A negative total means that the length is unknown. Without this, ComputeCurveLength would
    // return the old total at once.
    m_fTotalLength = -1.0f;
    SetFlagBits(CURVE_LENGTH_DIRTY, true);
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = GetPathKeys(count, type);
    const NiKeyOps* ops = NiKeyOps::Get(KEY_POS, type);
    // Kept as the reference for banking in ComputeOrientation; zero if there are no keys or the
    // key type offers no curvature.
    m_fMaxCurvature = keys && ops && ops->m_pfnCurvature ? ops->m_pfnCurvature(keys, count) : 0.0f;
}

NiPosKey* NiPathController::GetPathKeys(unsigned int& count, NiKeyType& type) const
{
    count = 0;
    type = KEYTYPE_NONE;
    return m_spPathData ? m_spPathData->GetAnim(count, type) : nullptr;
}

// The speed is per unit of the segment parameter, not per second. A key type without a derivative
// yields 0 and so a segment of no length.
float NiPathController::Speed(const NiPosKey* k0, const NiPosKey* k1, NiKeyType type, float u) const
{
    const NiKeyOps* ops = NiKeyOps::Get(KEY_POS, type);
    if (!ops || !ops->m_pfnFirstDerivative)
        return 0.0f;
    NiPoint3 d;
    ops->m_pfnFirstDerivative(u, k0, k1, d);
    return d.Length();
}

// Arc length of a segment from 0 to u by 5-point Gauss-Legendre quadrature.
float NiPathController::SegmentLength(const NiPosKey* k0, const NiPosKey* k1, NiKeyType type, float u) const
{
    float sum = 0.0f;
    // Both the nodes and the sum are scaled by u to fit the shorter interval: at a constant speed
    // of 10 and u of 0.5 the sum is 10 and the length 5.
    for (int k = 0; k < 5; ++k)
        sum += kWeights[k] * Speed(k0, k1, type, u * kAbscissae[k]);
    return u * sum;
}

float NiPathController::ComputeCurveLength()
{
    if (m_fTotalLength >= 0.0f)
        return m_fTotalLength;
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = GetPathKeys(count, type);
    delete[] m_pfPartialLength;
    m_pfPartialLength = nullptr;
    m_uiPartialCount = 0;
    if (!keys || count == 0) {
        m_fTotalLength = 0.0f;
        return m_fTotalLength;
    }
    m_pfPartialLength = new float[count];
    m_uiPartialCount = count;
    // Entry i is the length from the first key to key i. Segments of length 3 and 4 give 0, 3 and
    // 7, and the last entry is the total. A single key gives a total of 0.
    m_pfPartialLength[0] = 0.0f;
    for (unsigned int i = 0; i + 1 < count; ++i) {
        m_pfPartialLength[i + 1] =
            m_pfPartialLength[i] +
            SegmentLength(NiAnimKey::At(keys, i), NiAnimKey::At(keys, i + 1), type, 1.0f);
    }
    m_fTotalLength = m_pfPartialLength[count - 1];
    return m_fTotalLength;
}

void NiPathController::UpdateCurveLength()
{
    if (!(m_usFlags & CURVE_LENGTH_DIRTY))
        return;
    // The negative total gets past the early return in ComputeCurveLength and forces a real
    // rebuild.
    m_fTotalLength = -1.0f;
    ComputeCurveLength();
    SetFlagBits(CURVE_LENGTH_DIRTY, false);
}

void NiPathController::GetSegmentByArcLength(float p, unsigned int& i, unsigned int& j, float& u)
{
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = GetPathKeys(count, type);
    i = 0;
    j = 1;
    u = 0.0f;
    // With fewer than two keys the preset indices 0 and 1 do not both exist, so callers have to
    // check the count themselves, as UpdateAtTime does.
    if (!keys || count < 2)
        return;
    if (p <= 0.0f)
        return;
    // The end is returned exactly, without a search that could stop just short of it.
    if (p >= 1.0f) {
        i = count - 2;
        j = count - 1;
        u = 1.0f;
        return;
    }
    // Lengths set up some other way than linking or copying come in here.
    UpdateCurveLength();
    if (!m_pfPartialLength || m_uiPartialCount != count)
        ComputeCurveLength();
    // With partial lengths 0, 3 and 7 and p of 0.5 the distance is 3.5. That is past 3, so the
    // second segment is chosen with 0.5 left over. The limit on seg keeps seg + 1 a valid key.
    const float d = p * m_fTotalLength;
    unsigned int seg = 0;
    while (seg + 2 < count && d > m_pfPartialLength[seg + 1])
        ++seg;
    const float r = d - m_pfPartialLength[seg];
    const float length = m_pfPartialLength[seg + 1] - m_pfPartialLength[seg];
    // First guess as if the speed were even: 0.5 of a segment of length 4 gives 0.125. A segment
    // without length starts at 0.
    float t = length > 0.0f ? r / length : 0.0f;
    const NiPosKey* k0 = NiAnimKey::At(keys, seg);
    const NiPosKey* k1 = NiAnimKey::At(keys, seg + 1);
    // Newton's method on the length from the segment start to t, less the wanted distance; the
    // derivative of that length is the speed. If the speed really is even, the first guess is
    // already within tolerance.
    for (unsigned int step = 0; step < kNewtonSteps; ++step) {
        const float f = SegmentLength(k0, k1, type, t) - r;
        if (std::fabs(f) <= kNewtonTolerance)
            break;
        const float speed = Speed(k0, k1, type, t);
        // Written as a negated comparison so that a speed that is not a number also ends the loop
        // before the division.
        if (!(speed > 0.0f))
            break; // a segment that does not move: no better parameter
        t -= f / speed;
    }
    i = seg;
    j = seg + 1;
    u = t;
}

void NiPathController::GetPercentSegment(float p, unsigned int& i, unsigned int& j, float& u)
{
    if (m_usFlags & CONSTANT_VELOCITY) {
        GetSegmentByArcLength(p, i, j, u);
        // Remembered so that the key search below starts nearby if constant velocity is switched
        // off.
        m_uiLastPathIdx = i;
        return;
    }
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = GetPathKeys(count, type);
    i = 0;
    j = 1;
    u = 0.0f;
    if (!keys || count < 2)
        return;
    // A negative fraction wraps round once, so -0.25 becomes 0.75. With constant velocity this
    // line is not reached and a negative fraction stays at the start.
    if (p < 0.0f)
        p += 1.0f;
    // The key times are fractions along the path. Before the first key the preset start is used,
    // and from the last key on the end of the last segment.
    if (p <= keys->m_fTime)
        return;
    if (p >= NiAnimKey::At(keys, count - 1)->m_fTime) {
        i = count - 2;
        j = count - 1;
        u = 1.0f;
        return;
    }
    // The fraction usually moves little between updates, so the search starts at the last segment
    // found. The index is checked because the number of keys may differ from the last call.
    unsigned int k = m_uiLastPathIdx < count - 1 ? m_uiLastPathIdx : 0;
    bool wrapped = false;
    for (;;) {
        const float t0 = NiAnimKey::At(keys, k)->m_fTime;
        const float t1 = NiAnimKey::At(keys, k + 1)->m_fTime;
        // The equality test also accepts a segment whose two keys share one time, which the
        // half-open range would skip.
        if (t0 == p || (t0 < p && p < t1))
            break;
        // The search runs from the remembered segment to the end and then once more from the
        // start, so it ends even if no segment fits.
        if (++k >= count - 1) {
            if (wrapped) {
                k = 0; // unordered times: fall back to the first segment
                break;
            }
            wrapped = true;
            k = 0;
        }
    }
    m_uiLastPathIdx = k;
    i = k;
    j = k + 1;
    const float t0 = NiAnimKey::At(keys, i)->m_fTime;
    const float t1 = NiAnimKey::At(keys, j)->m_fTime;
    // Times of 0.2 and 0.6 with p at 0.3 give 0.25. Two keys at the same time give 0 and avoid a
    // division by zero.
    u = t1 != t0 ? (p - t0) / (t1 - t0) : 0.0f;
}

void NiPathController::ComputeOrientation(unsigned int i, unsigned int j, float u, NiMatrix3& m)
{
    // Identity is what the caller gets if the indices or the keys cannot be used.
    m = NiMatrix3::IDENTITY;
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = GetPathKeys(count, type);
    if (!keys || count < 2 || i >= count || j >= count)
        return;
    const NiPosKey* ki = NiAnimKey::At(keys, i);
    const NiPosKey* kj = NiAnimKey::At(keys, j);
    NiPoint3 t, n, b;
    float curvature = 0.0f;
    NiPosKey::ComputeFrame(u, ki, kj, type, t, n, b, curvature);
    if (!(m_usFlags & ALLOW_FLIP)) {
        // Without ALLOW_FLIP the frame leans on the Z axis and not on the curve's normal, so it
        // does not roll over where the curve bends the other way. A tangent along X gives Y as the
        // side and Z as the third column, which is identity.
        NiPoint3 s = Normalised(NiPoint3::UNIT_Z.Cross(t));
        if (s.SqrLength() == 0.0f) // a vertical tangent: another up axis
            s = Normalised(NiPoint3::UNIT_Y.Cross(t));
        m.SetColumns(t, s, t.Cross(s));
    } else {
        // This branch takes the curve's own normal, which can jump from one segment to the next;
        // near a shared key it is therefore mixed with a sample from the neighbour.
        const float smooth = m_fSmoothing;
        const bool closed = !(m_usFlags & OPEN_CURVE);
        NiPoint3 t2, n2, b2;
        float c2 = 0.0f;
        NiPoint3 t1s, n1s, b1s;
        float c1s = 0.0f;
        if (smooth != 0.0f && u >= 1.0f - smooth) {
            // Next segment starts at key j.
            int next = -1;
            // At the last key only a closed curve has a following segment, and that is the first
            // one. An open curve keeps its unmixed normal there.
            if (j + 1 < count)
                next = int(j);
            else if (closed)
                next = 0;
            if (next >= 0 && unsigned(next) + 1 < count) {
                // With smoothing of 0.1 the weight of this segment falls from 1 at u = 0.9 to 0.5
                // at u = 1. The next segment begins with the same two samples at half weight each,
                // so the normal passes the key without a jump.
                const float a = ((1.0f - u) + smooth) / (2.0f * smooth);
                NiPosKey::ComputeFrame(1.0f - smooth, ki, kj, type, t1s, n1s, b1s, c1s);
                NiPosKey::ComputeFrame(smooth, NiAnimKey::At(keys, next), NiAnimKey::At(keys, next + 1), type,
                                       t2, n2, b2, c2);
                n = Normalised(a * n1s + (1.0f - a) * n2);
                curvature = a * c1s + (1.0f - a) * c2;
            }
        } else if (smooth != 0.0f && u <= smooth) {
            // Previous segment ends at key i.
            int prev = -1;
            if (i > 0)
                prev = int(i) - 1;
            else if (closed)
                prev = int(count) - 2;
            if (prev >= 0) {
                // The weight of the previous segment falls from 0.5 at u = 0 to 0 at u = smooth,
                // continuing the mix from the other side of the key.
                const float a = (smooth - u) / (2.0f * smooth);
                NiPosKey::ComputeFrame(1.0f - smooth, NiAnimKey::At(keys, prev),
                                       NiAnimKey::At(keys, prev + 1), type, t2, n2, b2, c2);
                NiPosKey::ComputeFrame(smooth, ki, kj, type, t1s, n1s, b1s, c1s);
                n = Normalised(a * n2 + (1.0f - a) * n1s);
                curvature = a * c2 + (1.0f - a) * c1s;
            }
        }
        // The binormal is computed afresh because the mixed normal no longer fits the one from
        // ComputeFrame.
        b = t.Cross(n);
        // The last two columns are negated together, which keeps the frame right-handed.
        m.SetColumns(t, -n, -b);
    }

    NiPoint3 c0, c1, c2;
    m.GetColumn(0, c0);
    m.GetColumn(1, c1);
    m.GetColumn(2, c2);
    // Negating two columns is a half turn about the third, so the object faces backwards along the
    // curve without being mirrored.
    if (m_usFlags & FLIP) {
        c0 = -c0;
        c1 = -c1;
    }
    // Selects the model axis that follows the tangent, X by default. Swapping two columns alone
    // would mirror the object, so the one moved to the front is negated.
    switch (m_sFollowAxis) {
    case 1:
        m.SetColumns(-c1, c0, c2);
        break;
    case 2:
        m.SetColumns(-c2, c1, c0);
        break;
    default:
        m.SetColumns(c0, c1, c2);
        break;
    }

    if (m_usFlags & BANK) {
        float angle = float(m_iBankDir) * m_fMaxBankAngle;
        // Scales the bank angle by curvature. At half the maximum the factor is atan(0.5) times 4
        // over pi, about 0.59; at the maximum it reaches 1, so it joins the unscaled angle without
        // a step. If the maximum is 0, a curvature of 0 or more skips this line and its division.
        if (curvature < m_fMaxCurvature)
            angle = angle * std::atan(curvature / m_fMaxCurvature) * 4.0f / s_fPi;
        NiMatrix3 bank;
        bank.SetRotationAxis(angle, t.x, t.y, t.z);
        // The tangent is given in the same space as the frame's columns, so the bank rotation is
        // multiplied from the left.
        m = bank * m;
    }
}

void NiPathController::UpdateAtTime(float time)
{
    if (!m_spPctData || !m_spPathData)
        return;
    unsigned int pctCount, pathCount;
    NiKeyType pctType, pathType;
    NiFloatKey* pct = m_spPctData->GetAnim(pctCount, pctType);
    NiPosKey* path = m_spPathData->GetAnim(pathCount, pathType);
    // A curve needs two keys: one segment at least.
    if (!pct || pctCount == 0 || !path || pathCount < 2)
        return;
    NiAVObject* target = NiDynamicCast<NiAVObject>(m_pTarget);
    // The guard has to run before the next line, which samples the keys at m_fLastScaledTime.
    if (!target || !PassesUpdateGuard(time))
        return;
    const float p = NiFloatKey::InterpolateAtTime(m_fLastScaledTime, pct, pctType, pctCount, m_uiLastPctIdx);
    unsigned int i, j;
    float u;
    GetPercentSegment(p, i, j, u);
    // Without FOLLOW the target keeps the rotation it has, and only its translation is written.
    if (m_usFlags & FOLLOW) {
        NiMatrix3 rotation;
        ComputeOrientation(i, j, u, rotation);
        target->SetRotate(rotation);
    }
    const NiKeyOps* ops = NiKeyOps::Get(KEY_POS, pathType);
    if (!ops || !ops->m_pfnInterpolate)
        return;
    NiPoint3 position;
    ops->m_pfnInterpolate(u, NiAnimKey::At(path, i), NiAnimKey::At(path, j), &position);
    target->SetTranslate(position);
}

void NiPathController::EnsureRangeKeys(const NiControllerRange& range)
{
    const NiAnimKey::Range keyRange = {range.m_fBegin, range.m_fEnd};
    if (m_spPathData)
        m_spPathData->GetGroup().EnsureRangeKeys(KEY_POS, keyRange);
    if (m_spPctData)
        m_spPctData->GetGroup().EnsureRangeKeys(KEY_FLOAT, keyRange);
    // Added keys can shift the indices and change the segments, so cursors and lengths are reset
    // as in SetData.
    m_uiLastPathIdx = m_uiLastPctIdx = 0;
    m_fTotalLength = -1.0f;
    SetFlagBits(CURVE_LENGTH_DIRTY, true);
}

NiObject* NiPathController::CreateCopy()
{
    NiPathController* copy = new NiPathController;
    CopyInto(copy);
    // Both key sets are cloned, so the copy's keys can be changed without moving the original.
    copy->m_spPathData = m_spPathData ? static_cast<NiPosData*>(m_spPathData->CreateCopy()) : nullptr;
    copy->m_spPctData = m_spPctData ? static_cast<NiFloatData*>(m_spPctData->CreateCopy()) : nullptr;
    copy->m_iBankDir = m_iBankDir;
    copy->m_fMaxBankAngle = m_fMaxBankAngle;
    copy->m_fSmoothing = m_fSmoothing;
    copy->m_sFollowAxis = m_sFollowAxis;
    copy->m_fMaxCurvature = m_fMaxCurvature;
    if (m_usFlags & CONSTANT_VELOCITY)
        copy->UpdateCurveLength();
    if (m_pfPartialLength) {
        // The copy may have built a table of its own just above; it is freed before being
        // replaced. The buffer is a separate one because each destructor deletes its own.
        delete[] copy->m_pfPartialLength;
        copy->m_pfPartialLength = new float[m_uiPartialCount];
        std::memcpy(copy->m_pfPartialLength, m_pfPartialLength, m_uiPartialCount * sizeof(float));
        copy->m_uiPartialCount = m_uiPartialCount;
    }
    copy->m_fTotalLength = m_fTotalLength;
    return copy;
}

void NiPathController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    std::uint32_t bankDir = 0;
    std::uint16_t follow = 0;
    stream.Read(bankDir);
    stream.Read(m_fMaxBankAngle);
    stream.Read(m_fSmoothing);
    stream.Read(follow);
    // The value is stored unsigned but used with a sign: 0xFFFFFFFF comes back as -1 and banks the
    // other way.
    m_iBankDir = static_cast<int>(bankDir);
    m_sFollowAxis = static_cast<short>(follow);
    // The first link is the path and the second the percentages, the same order as in ResolveLinks
    // and WriteToStream.
    stream.ReadLinkID();
    stream.ReadLinkID();
}

void NiPathController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    NiPosData* path = stream.GetNextLinkedObject<NiPosData>();
    NiFloatData* pct = stream.GetNextLinkedObject<NiFloatData>();
    SetData(path, pct);
    // Builds the length table while loading, so that the first update does not have to.
    if (m_usFlags & CONSTANT_VELOCITY)
        UpdateCurveLength();
}

bool NiPathController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    if (m_spPathData)
        m_spPathData->RegisterForSave(stream);
    if (m_spPctData)
        m_spPctData->RegisterForSave(stream);
    return true;
}

void NiPathController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.Write(static_cast<std::uint32_t>(m_iBankDir));
    stream.Write(m_fMaxBankAngle);
    stream.Write(m_fSmoothing);
    stream.Write(static_cast<std::uint16_t>(m_sFollowAxis));
    stream.WriteLinkID(m_spPathData);
    stream.WriteLinkID(m_spPctData);
}

bool NiPathController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiPathController* c = static_cast<const NiPathController*>(other);
    if (!SameData(m_spPathData, c->m_spPathData) || !SameData(m_spPctData, c->m_spPctData))
        return false;
    // The table takes part in the comparison: two controllers with equal keys differ if only one
    // of them has built its lengths.
    if ((m_pfPartialLength == nullptr) != (c->m_pfPartialLength == nullptr))
        return false;
    if (m_pfPartialLength &&
        (m_uiPartialCount != c->m_uiPartialCount ||
         std::memcmp(m_pfPartialLength, c->m_pfPartialLength, m_uiPartialCount * sizeof(float)) != 0))
        return false;
    // Covers bits 4 to 10; differences in the other flag bits are not looked at here.
    const std::uint16_t bits = 0x07F0;
    return m_fTotalLength == c->m_fTotalLength && (m_usFlags & bits) == (c->m_usFlags & bits) &&
           m_iBankDir == c->m_iBankDir && m_fMaxBankAngle == c->m_fMaxBankAngle &&
           m_fSmoothing == c->m_fSmoothing && m_sFollowAxis == c->m_sFollowAxis;
}

void NiPathController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

// ---------------------------------------------------------------------------
// NiLookAtController

NiLookAtController::NiLookAtController()
{
    m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~(FLIP_MASK | AXIS_MASK));
    // The rotation depends on where the two objects are, and they can move while the mapped time
    // stands still.
    m_bSkipUnchanged = false;
}

NiLookAtController::~NiLookAtController() = default;

bool NiLookAtController::AcceptsTarget(NiObjectNET* target) const { return NiIsKindOf<NiAVObject>(target); }

void NiLookAtController::UpdateAtTime(float)
{
    NiAVObject* target = NiDynamicCast<NiAVObject>(m_pTarget);
    if (!m_pkLookAt || !GetActive() || !target)
        return;
    const NiPoint3 look = m_pkLookAt->GetWorldTranslate();
    NiPoint3 position = target->GetTranslate();
    NiMatrix3 parentRotate = NiMatrix3::IDENTITY;
    if (NiNode* parent = target->GetParent()) {
        parentRotate = parent->GetWorldRotate();
        // Takes the target's local translation to world space by scale, rotation and offset in
        // that order. Under an unrotated parent of scale 2 at x = 10, a local x of 1 becomes 12.
        // Starting from the local value means a translation set earlier in the same update already
        // counts.
        position = parentRotate * (parent->GetWorldScale() * position) + parent->GetWorldTranslate();
    }
    NiPoint3 d = look - position;
    // The limit is on the squared distance, so it takes effect below about 0.032 units, where the
    // direction would be meaningless.
    if (d.SqrLength() < 0.001f) {
        target->SetRotate(NiMatrix3::IDENTITY);
        return;
    }
    d = Normalised(d);
    NiPoint3 up = (d.z > 0.999f && d.z < 1.001f) ? NiPoint3::UNIT_Y : NiPoint3::UNIT_Z;
    // Removing the part of the up axis that lies along d leaves a vector at a right angle to the
    // view direction.
    NiPoint3 u = Normalised(up - up.Dot(d) * d);
    if (u.SqrLength() == 0.0f) // looking along the up axis: another one
        u = Normalised(NiPoint3::UNIT_Y - NiPoint3::UNIT_Y.Dot(d) * d);
    // Done before s is computed, so that the side vector follows the reversed direction and the
    // frame stays right-handed.
    if (!(m_usFlags & FLIP_MASK))
        d = -d;
    const NiPoint3 s = u.Cross(d);
    NiMatrix3 m;
    // The axis number names the column that receives the view direction. The signs of the other
    // two differ by case so that each result is a rotation without mirroring.
    switch (GetAxis()) {
    case 0:
        m.SetColumns(d, u, -s);
        break;
    case 1:
        m.SetColumns(s, d, -u);
        break;
    default: // 2, and the undefined 3 alike
        m.SetColumns(s, u, d);
        break;
    }
    // SetRotate expects a rotation relative to the parent, while m is in world space. The
    // transpose of the parent's rotation is its inverse and takes it out.
    target->SetRotate(parentRotate.TransposeTimes(m));
}

NiObject* NiLookAtController::CreateCopy()
{
    NiLookAtController* copy = new NiLookAtController;
    CopyInto(copy);
    // For now the copy looks at the same object as the original; FixUpCopy redirects it if that
    // object was copied too.
    copy->m_pkLookAt = m_pkLookAt;
    return copy;
}

void NiLookAtController::FixUpCopy()
{
    NiTimeController::FixUpCopy();
    NiLookAtController* copy = static_cast<NiLookAtController*>(GetCopyOf(this));
    if (!copy || !m_pkLookAt)
        return;
    // If the looked-at object was not part of the copy, the new controller goes on watching the
    // original.
    if (NiAVObject* lookCopy = NiDynamicCast<NiAVObject>(GetCopyOf(m_pkLookAt)))
        copy->m_pkLookAt = lookCopy;
}

void NiLookAtController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    stream.ReadLinkID();
}

void NiLookAtController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    // Not counted: the load proves the object outlives it.
    m_pkLookAt = stream.GetNextPlainLinkedObject<NiAVObject>();
}

bool NiLookAtController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    // The object must be registered for the link in WriteToStream to refer to something in the
    // file.
    if (m_pkLookAt)
        m_pkLookAt->RegisterForSave(stream);
    return true;
}

void NiLookAtController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkID(m_pkLookAt);
}

bool NiLookAtController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiLookAtController* c = static_cast<const NiLookAtController*>(other);
    if (!m_pkLookAt || !c->m_pkLookAt)
        return !m_pkLookAt && !c->m_pkLookAt;
    // The looked-at objects are scene objects whose own comparison walks
    // their subtrees; here the names decide.
    const char* a = m_pkLookAt->GetName();
    const char* b = c->m_pkLookAt->GetName();
    // If either name is missing, the two are equal only when both are.
    return (!a || !b) ? a == b : std::strcmp(a, b) == 0;
}

void NiLookAtController::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiTimeController::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
