// Building a collision tree: box fitting by the area-weighted covariance of
// the triangles, splitting at the box centre along the first axis that
// divides the group, down to single triangles or groups below the leaf
// threshold. The build keeps its own work list instead of recursing.
#include "engine/geometry/NiOBBRoot.h"

#include "engine/core/NiAVObject.h"
#include "engine/core/NiMatrix3.h"
#include "engine/geometry/NiOBBLeaf.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

struct BuildInput {
    const std::uint16_t* pusTriList;
    const NiPoint3* pkModel;
    const NiPoint3* pkWorld;
    NiOBBRoot* pkRoot;
    std::vector<float> afArea;
    std::vector<NiPoint3> akCentroid;
};

NiOBBLeaf* NewLeaf(const BuildInput& kIn, unsigned int uiTriangle)
{
    const std::uint16_t* pusTri = kIn.pusTriList + 3 * uiTriangle;
    return new (std::nothrow) NiOBBLeaf(kIn.pkModel[pusTri[0]], kIn.pkModel[pusTri[1]], kIn.pkModel[pusTri[2]],
                                        kIn.pkWorld + pusTri[0], kIn.pkWorld + pusTri[1],
                                        kIn.pkWorld + pusTri[2], kIn.pkRoot);
}

// Fits the box of the triangles aiIndex[first .. last].
void FitBox(const BuildInput& kIn, const unsigned int* auiIndex, int iFirst, int iLast, NiOBBox& kBox)
{
    // Area-weighted mean of the centroids. A group of zero-area triangles
    // weighs them alike, so the box stays finite.
    float fWeight = 0.0f;
    for (int i = iFirst; i <= iLast; i++)
        fWeight += kIn.afArea[auiIndex[i]];
    const bool bUniform = !(fWeight > 0.0f) || !std::isfinite(0.25f / fWeight);
    if (bUniform)
        fWeight = static_cast<float>(iLast - iFirst + 1);
    auto Area = [&](unsigned int t) { return bUniform ? 1.0f : kIn.afArea[t]; };

    NiPoint3 kSum = NiPoint3::ZERO;
    for (int i = iFirst; i <= iLast; i++)
        kSum += kIn.akCentroid[auiIndex[i]] * Area(auiIndex[i]);
    const NiPoint3 kMean = kSum * (1.0f / fWeight);

    // Covariance of the corners and centroids about the mean (the same
    // matrix as about the origin less mean x mean, without the cancellation
    // that far-off geometry would suffer).
    float c[3][3] = {};
    for (int i = iFirst; i <= iLast; i++) {
        const unsigned int t = auiIndex[i];
        const std::uint16_t* pusTri = kIn.pusTriList + 3 * t;
        const NiPoint3 akPoint[4] = {kIn.pkModel[pusTri[0]] - kMean, kIn.pkModel[pusTri[1]] - kMean,
                                     kIn.pkModel[pusTri[2]] - kMean, kIn.akCentroid[t] - kMean};
        float s[3][3] = {};
        for (const NiPoint3& p : akPoint) {
            const float af[3] = {p.x, p.y, p.z};
            for (int r = 0; r < 3; r++)
                for (int k = r; k < 3; k++)
                    s[r][k] += af[r] * af[k];
        }
        const float fArea = Area(t);
        for (int r = 0; r < 3; r++)
            for (int k = r; k < 3; k++)
                c[r][k] += fArea * s[r][k];
    }
    const float fScale = 0.25f / fWeight;
    NiMatrix3 kCovariance;
    for (int r = 0; r < 3; r++)
        for (int k = r; k < 3; k++) {
            kCovariance.m_pEntry[r][k] = c[r][k] * fScale;
            kCovariance.m_pEntry[k][r] = c[r][k] * fScale;
        }
    float afEigenvalue[3];
    kCovariance.EigenSolveSymmetric(afEigenvalue, kBox.m_akAxis);

    // Extents from the corners' projections; the centre moves to the middle.
    float afMin[3] = {0.0f, 0.0f, 0.0f};
    float afMax[3] = {0.0f, 0.0f, 0.0f};
    for (int i = iFirst; i <= iLast; i++) {
        const std::uint16_t* pusTri = kIn.pusTriList + 3 * auiIndex[i];
        for (int v = 0; v < 3; v++) {
            const NiPoint3 d = kIn.pkModel[pusTri[v]] - kMean;
            for (int k = 0; k < 3; k++) {
                const float fProj = d.Dot(kBox.m_akAxis[k]);
                if (fProj < afMin[k])
                    afMin[k] = fProj;
                if (fProj > afMax[k])
                    afMax[k] = fProj;
            }
        }
    }
    NiPoint3 kShift = NiPoint3::ZERO;
    for (int k = 0; k < 3; k++) {
        kBox.m_afExtent[k] = (afMax[k] - afMin[k]) * 0.5f;
        kShift += kBox.m_akAxis[k] * ((afMax[k] + afMin[k]) * 0.5f);
    }
    kBox.m_kCenter = kMean + kShift;

    kBox.m_kWorldCenter = kBox.m_kCenter;
    for (int k = 0; k < 3; k++) {
        kBox.m_akWorldAxis[k] = kBox.m_akAxis[k];
        kBox.m_afWorldExtent[k] = kBox.m_afExtent[k];
    }
}

// Splits auiIndex[first .. last] into auiOut: triangles whose centroid lies
// ahead of the box centre along an axis go to the front part (in order), the
// others to the back part (reversed). Returns the last index of the front part.
int Split(const BuildInput& kIn, const NiOBBox& kBox, const unsigned int* auiIndex, unsigned int* auiOut,
          int iFirst, int iLast)
{
    const int iMid = (iFirst + iLast) / 2;
    for (int k = 0; k < 3; k++) {
        int iFront = iFirst - 1;
        int iBack = iLast + 1;
        for (int i = iFirst; i <= iLast; i++) {
            const unsigned int t = auiIndex[i];
            const float d = (kIn.akCentroid[t] - kBox.m_kCenter).Dot(kBox.m_akAxis[k]);
            if (d > 0.0f || (d == 0.0f && i <= iMid))
                auiOut[++iFront] = t;
            else
                auiOut[--iBack] = t;
        }
        if (iFront >= iFirst && iBack <= iLast)
            return iFront;
    }
    // No axis divides the group (or its centroids are not numbers): by position.
    for (int i = iFirst; i <= iLast; i++)
        auiOut[i] = auiIndex[i];
    return iMid;
}

// Four float lanes; the slab test works on the three axes of a box at once
// with the same arithmetic per lane as one axis at a time.
typedef float Lanes __attribute__((vector_size(16)));
typedef std::int32_t LaneMask __attribute__((vector_size(16)));

inline Lanes LoadLanes(const float* pf)
{
    Lanes k;
    std::memcpy(&k, pf, sizeof(k));
    return k;
}

inline Lanes Abs(Lanes k) { return k < 0.0f ? -k : k; }

inline bool AnyOf3(LaneMask k) { return (k[0] | k[1] | k[2]) != 0; }

struct BuildWork {
    NiOBBNode* pkNode;
    int iFirst;
    int iLast;
    int iList;               // which of the two lists holds the group
    std::uint32_t* puiLink;  // where the flat copy links to this node
};

} // namespace

NiOBBRoot::NiOBBRoot(std::uint16_t usTriangles, const std::uint16_t* pusTriList, const NiPoint3* pkModelVertex,
                     const NiPoint3* pkWorldVertex, int iLeafThreshold)
    : m_fTimeStep(0.0f), m_pkTree(nullptr), m_bTransformChanged(false), m_kVelocity(NiPoint3::ZERO),
      m_uiStamp(0), m_pkWorldVertex(pkWorldVertex), m_pkRayNodes(nullptr), m_pkRayTriangles(nullptr),
      m_uiRayNodes(0), m_uiRayTriangles(0), m_uiRayRoot(RAY_NONE)
{
    m_kTransform.MakeIdentity();
    if (usTriangles == 0 || !pusTriList || !pkModelVertex || !pkWorldVertex)
        return;

    // The flat copy for rays: at most one entry per triangle of each kind.
    // Without room for it, rays walk the tree itself.
    const unsigned int n = usTriangles;
    m_pkRayNodes = new (std::nothrow) RayNode[n];
    m_pkRayTriangles = new (std::nothrow) RayTriangle[n];
    const bool bFlat = m_pkRayNodes && m_pkRayTriangles;
    std::uint32_t uiUnused = RAY_NONE;
    auto AddTriangles = [&](const unsigned int* auiTriangle, int iCount) {
        const std::uint32_t uiFirst = m_uiRayTriangles;
        for (int i = 0; i < iCount; i++) {
            RayTriangle& kTri = m_pkRayTriangles[m_uiRayTriangles++];
            for (int v = 0; v < 3; v++)
                kTri.ausVertex[v] = pusTriList[3 * auiTriangle[i] + v];
            kTri.usLast = i == iCount - 1 ? 1 : 0;
        }
        return RAY_TRIANGLES | uiFirst;
    };

    BuildInput kIn{pusTriList, pkModelVertex, pkWorldVertex, this, {}, {}};
    if (usTriangles < 2) {
        m_pkTree = NewLeaf(kIn, 0);
        if (m_pkTree && bFlat) {
            const unsigned int uiFirst = 0;
            m_uiRayRoot = AddTriangles(&uiFirst, 1);
        }
        return;
    }

    kIn.afArea.resize(n);
    kIn.akCentroid.resize(n);
    for (unsigned int t = 0; t < n; t++) {
        const NiPoint3& p = pkModelVertex[pusTriList[3 * t]];
        const NiPoint3& q = pkModelVertex[pusTriList[3 * t + 1]];
        const NiPoint3& r = pkModelVertex[pusTriList[3 * t + 2]];
        kIn.afArea[t] = 0.5f * (q - p).Cross(r - p).Length();
        kIn.akCentroid[t] = (p + q + r) * (1.0f / 3.0f);
    }
    std::vector<unsigned int> aauiList[2] = {std::vector<unsigned int>(n), std::vector<unsigned int>(n)};
    for (unsigned int t = 0; t < n; t++)
        aauiList[0][t] = t;

    m_pkTree = new (std::nothrow) NiOBBNode;
    if (!m_pkTree)
        return;

    std::vector<BuildWork> akWork;
    akWork.push_back({m_pkTree, 0, static_cast<int>(n) - 1, 0, bFlat ? &m_uiRayRoot : &uiUnused});
    while (!akWork.empty()) {
        const BuildWork w = akWork.back();
        akWork.pop_back();
        const unsigned int* auiIndex = aauiList[w.iList].data();
        unsigned int* auiOut = aauiList[1 - w.iList].data();

        NiOBBox& kBox = w.pkNode->m_kBox;
        FitBox(kIn, auiIndex, w.iFirst, w.iLast, kBox);
        kBox.m_pkOwner = this;

        // Its entry in the flat copy, in walk order.
        RayNode* pkRay = nullptr;
        if (bFlat) {
            *w.puiLink = m_uiRayNodes;
            pkRay = &m_pkRayNodes[m_uiRayNodes++];
            for (int k = 0; k < 3; k++) {
                pkRay->afX[k] = kBox.m_akAxis[k].x;
                pkRay->afY[k] = kBox.m_akAxis[k].y;
                pkRay->afZ[k] = kBox.m_akAxis[k].z;
                pkRay->afExtent[k] = kBox.m_afExtent[k];
            }
            pkRay->afX[3] = kBox.m_kCenter.x;
            pkRay->afY[3] = kBox.m_kCenter.y;
            pkRay->afZ[3] = kBox.m_kCenter.z;
            pkRay->afExtent[3] = 0.0f;
            for (std::uint32_t& uiChild : pkRay->auiChild)
                uiChild = RAY_NONE;
        }

        if (w.iLast - w.iFirst < iLeafThreshold) {
            // Left unsplit: rays test its triangles one by one.
            if (pkRay)
                pkRay->auiChild[0] = AddTriangles(auiIndex + w.iFirst, w.iLast - w.iFirst + 1);
            continue;
        }

        const int iLeftLast = Split(kIn, kBox, auiIndex, auiOut, w.iFirst, w.iLast);
        const int iRightFirst = iLeftLast + 1;

        // The parts are built from the other list; the second is queued
        // first so the first is built first.
        NiOBBNode* apkChild[2] = {nullptr, nullptr};
        const int aiRange[2][2] = {{w.iFirst, iLeftLast}, {iRightFirst, w.iLast}};
        for (int c = 0; c < 2; c++) {
            if (aiRange[c][0] < aiRange[c][1]) {
                apkChild[c] = new (std::nothrow) NiOBBNode;
            } else {
                apkChild[c] = NewLeaf(kIn, auiOut[aiRange[c][0]]);
                if (apkChild[c] && pkRay)
                    pkRay->auiChild[c] = AddTriangles(auiOut + aiRange[c][0], 1);
            }
            w.pkNode->m_apkChild[c] = apkChild[c];
        }
        if (pkRay && !w.pkNode->HasChildren()) {
            // A child was lost: the node answers like an unsplit one, and
            // rays see none of its triangles, as in the tree itself.
            pkRay->auiChild[0] = pkRay->auiChild[1] = RAY_NONE;
        }
        for (int c = 1; c >= 0; c--) {
            if (apkChild[c] && !apkChild[c]->IsLeaf())
                akWork.push_back({apkChild[c], aiRange[c][0], aiRange[c][1], 1 - w.iList,
                                  pkRay ? &pkRay->auiChild[c] : &uiUnused});
        }
    }
    m_pkTree->m_uiStamp = 0;
}

NiOBBRoot::~NiOBBRoot()
{
    delete m_pkTree;
    delete[] m_pkRayNodes;
    delete[] m_pkRayTriangles;
}

void NiOBBRoot::SetTransform(const NiTransform& kTransform)
{
    if (m_kTransform != kTransform) {
        m_kTransform = kTransform;
        m_uiStamp++;
        m_bTransformChanged = true;
    }
}

bool NiOBBRoot::TestOverlap(NiOBBRoot* pkOther, int a, int b)
{
    if (!pkOther || pkOther == this || !m_pkTree || !pkOther->m_pkTree)
        return false;
    // The top boxes follow their roots' transforms; the boxes below are
    // placed as the walk reaches them.
    for (NiOBBRoot* pkRoot : {pkOther, this}) {
        if (pkRoot->m_bTransformChanged) {
            pkRoot->m_bTransformChanged = false;
            pkRoot->m_pkTree->m_kBox.Transform(pkRoot->m_kTransform);
            pkRoot->m_pkTree->m_uiStamp = pkRoot->m_uiStamp;
        }
    }
    return m_pkTree->TestOverlap(pkOther->m_pkTree, a, b);
}

int NiOBBRoot::FindContacts(NiOBBRoot* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1, NiAVObject* pkGeomA,
                            NiAVObject* pkGeomB, int a, int b)
{
    if (!pkOther || pkOther == this || !m_pkTree || !pkOther->m_pkTree || !pkGeomA || !pkGeomB)
        return 0;
    return m_pkTree->FindContacts(pkOther->m_pkTree, pkObject0, pkObject1, pkGeomA, pkGeomB, a, b, m_uiStamp,
                                  pkOther->m_uiStamp);
}

int NiOBBRoot::FindRayIntersections(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery, bool& bHit,
                                    NiAVObject* pkGeom, std::uint32_t uiStamp)
{
    if (!m_pkTree || !pkGeom)
        return 0;
    const NiTransform& kXform = pkGeom->GetWorldTransform();
    const float fScale = kXform.m_fScale;
    if (m_uiRayRoot == RAY_NONE || !(fScale > 0.0f) || !std::isfinite(fScale))
        return m_pkTree->FindRayIntersections(kOrigin, kDir, kQuery, bHit, pkGeom, uiStamp);

    // The ray in model space (its parameter is the same in both spaces), so
    // the boxes need no placing; the triangles are tested in the world.
    const NiMatrix3 kInvRotate = kXform.m_Rotate.Transposed();
    const NiPoint3 kO = (kInvRotate * (kOrigin - kXform.m_Translate)) / fScale;
    const NiPoint3 kD = (kInvRotate * kDir) / fScale;
    const float fParallel = 1e-07f / fScale;
    const Lanes kLowest = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    const Lanes kHighest = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f};

    std::uint32_t auiInline[128];
    std::vector<std::uint32_t> kDeep;
    std::uint32_t* puiStack = auiInline;
    unsigned int uiCapacity = 128;
    unsigned int uiSize = 0;
    puiStack[uiSize++] = m_uiRayRoot;
    while (uiSize) {
        const std::uint32_t uiLink = puiStack[--uiSize];
        if (uiLink & RAY_TRIANGLES) {
            // Every triangle the walk reaches is tested: all hits are kept.
            for (const RayTriangle* pkTri = m_pkRayTriangles + (uiLink & ~RAY_TRIANGLES);; pkTri++) {
                if (NiOBBLeaf::IntersectRay(m_pkWorldVertex[pkTri->ausVertex[0]],
                                            m_pkWorldVertex[pkTri->ausVertex[1]],
                                            m_pkWorldVertex[pkTri->ausVertex[2]], kOrigin, kDir, kQuery, pkGeom))
                    bHit = true;
                if (pkTri->usLast)
                    break;
            }
            continue;
        }

        // The slab test of the box, in model space, the three axes at once.
        const RayNode& kNode = m_pkRayNodes[uiLink];
        const Lanes kX = LoadLanes(kNode.afX);
        const Lanes kY = LoadLanes(kNode.afY);
        const Lanes kZ = LoadLanes(kNode.afZ);
        const Lanes kExtent = LoadLanes(kNode.afExtent);
        const Lanes e = kD.x * kX + kD.y * kY + kD.z * kZ;
        const float qx = kNode.afX[3] - kO.x, qy = kNode.afY[3] - kO.y, qz = kNode.afZ[3] - kO.z;
        const Lanes kS = qx * kX + qy * kY + qz * kZ;
        const LaneMask kParallel = Abs(e) <= fParallel;
        if (AnyOf3(kParallel & (Abs(kS) > kExtent)))
            continue; // parallel to a slab and outside it
        // A parallel slab leaves the range open; the others bound it.
        const Lanes t0 = (kS + kExtent) / e;
        const Lanes t1 = (kS - kExtent) / e;
        const Lanes kNear = kParallel ? kLowest : (t0 < t1 ? t0 : t1);
        const Lanes kFar = kParallel ? kHighest : (t0 < t1 ? t1 : t0);
        float fMin = -3.4028235e38f;
        float fMax = 3.4028235e38f;
        for (int k = 0; k < 3; k++) {
            if (kNear[k] > fMin)
                fMin = kNear[k];
            if (kFar[k] < fMax)
                fMax = kFar[k];
        }
        if (fMin > fMax || fMax < 0.0f)
            continue;

        if (uiSize + 2 > uiCapacity) {
            // Deeper than the inline stack: carry on in a heap one.
            if (puiStack == auiInline)
                kDeep.assign(auiInline, auiInline + uiSize);
            uiCapacity *= 2;
            kDeep.resize(uiCapacity);
            puiStack = kDeep.data();
        }
        if (kNode.auiChild[1] != RAY_NONE)
            puiStack[uiSize++] = kNode.auiChild[1];
        if (kNode.auiChild[0] != RAY_NONE)
            puiStack[uiSize++] = kNode.auiChild[0];
    }
    return 0;
}
