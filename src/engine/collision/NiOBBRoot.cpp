// Building a collision tree: box fitting by the area-weighted covariance of
// the triangles, splitting at the box centre along the first axis that
// divides the group, down to single triangles or groups below the leaf
// threshold. The build keeps its own work list instead of recursing. Also the
// root's queries: overlap, the contact search (with a faster equivalent when
// it runs down to the triangles) and rays through the ray index.
#include "engine/collision/NiOBBRoot.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiOBBLeaf.h"
#include "engine/collision/NiOBBRayIndex.h"
#include "engine/core/NiMatrix3.h"
#include "engine/scene/NiAVObject.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// A triangle as the build reads it: its model corners, centroid and area,
// moved with the groups so every pass reads its triangles in sequence.
struct BuildTri {
    NiPoint3 akCorner[3];
    NiPoint3 kCentroid;
    float fArea;
    unsigned int uiTriangle;
};

// Fits the box of the triangles akTri[first .. last]. The sums are spelled
// out per component, in the order the vector forms would add them, so the
// box is the same to the bit.
void FitBox(const BuildTri* akTri, int iFirst, int iLast, NiOBBox& kBox)
{
    // Area-weighted mean of the centroids. A group of zero-area triangles
    // weighs them alike, so the box stays finite. Both sums are taken in
    // one pass; the uniform one is used only then.
    float fWeight = 0.0f;
    float wx = 0.0f, wy = 0.0f, wz = 0.0f;
    float ux = 0.0f, uy = 0.0f, uz = 0.0f;
    for (int i = iFirst; i <= iLast; i++) {
        const BuildTri& r = akTri[i];
        const float a = r.fArea;
        fWeight += a;
        wx += a * r.kCentroid.x;
        wy += a * r.kCentroid.y;
        wz += a * r.kCentroid.z;
        ux += r.kCentroid.x;
        uy += r.kCentroid.y;
        uz += r.kCentroid.z;
    }
    const bool bUniform = !(fWeight > 0.0f) || !std::isfinite(0.25f / fWeight);
    if (bUniform)
        fWeight = static_cast<float>(iLast - iFirst + 1);
    const float fInvWeight = 1.0f / fWeight;
    const NiPoint3 kMean = bUniform ? NiPoint3(fInvWeight * ux, fInvWeight * uy, fInvWeight * uz)
                                    : NiPoint3(fInvWeight * wx, fInvWeight * wy, fInvWeight * wz);
    const float mx = kMean.x, my = kMean.y, mz = kMean.z;

    // Covariance of the corners and centroids about the mean (the same
    // matrix as about the origin less mean x mean, without the cancellation
    // that far-off geometry would suffer).
    float c00 = 0.0f, c01 = 0.0f, c02 = 0.0f, c11 = 0.0f, c12 = 0.0f, c22 = 0.0f;
    for (int i = iFirst; i <= iLast; i++) {
        const BuildTri& r = akTri[i];
        const NiPoint3* apkPoint[4] = {&r.akCorner[0], &r.akCorner[1], &r.akCorner[2], &r.kCentroid};
        float s00 = 0.0f, s01 = 0.0f, s02 = 0.0f, s11 = 0.0f, s12 = 0.0f, s22 = 0.0f;
        for (const NiPoint3* p : apkPoint) {
            const float x = p->x - mx, y = p->y - my, z = p->z - mz;
            s00 += x * x;
            s01 += x * y;
            s02 += x * z;
            s11 += y * y;
            s12 += y * z;
            s22 += z * z;
        }
        const float fArea = bUniform ? 1.0f : r.fArea;
        c00 += fArea * s00;
        c01 += fArea * s01;
        c02 += fArea * s02;
        c11 += fArea * s11;
        c12 += fArea * s12;
        c22 += fArea * s22;
    }
    const float fScale = 0.25f / fWeight;
    const float c[3][3] = {{c00, c01, c02}, {c01, c11, c12}, {c02, c12, c22}};
    NiMatrix3 kCovariance;
    for (int row = 0; row < 3; row++)
        for (int k = 0; k < 3; k++)
            kCovariance.m_pEntry[row][k] = c[row][k] * fScale;
    float afEigenvalue[3];
    kCovariance.EigenSolveSymmetric(afEigenvalue, kBox.m_akAxis);

    // Extents from the corners' projections; the centre moves to the middle.
    float afMin[3] = {0.0f, 0.0f, 0.0f};
    float afMax[3] = {0.0f, 0.0f, 0.0f};
    const NiPoint3 akAxis[3] = {kBox.m_akAxis[0], kBox.m_akAxis[1], kBox.m_akAxis[2]};
    for (int i = iFirst; i <= iLast; i++) {
        const BuildTri& r = akTri[i];
        for (int v = 0; v < 3; v++) {
            const float x = r.akCorner[v].x - mx, y = r.akCorner[v].y - my, z = r.akCorner[v].z - mz;
            for (int k = 0; k < 3; k++) {
                const float fProj = x * akAxis[k].x + y * akAxis[k].y + z * akAxis[k].z;
                afMin[k] = fProj < afMin[k] ? fProj : afMin[k];
                afMax[k] = fProj > afMax[k] ? fProj : afMax[k];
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

// Splits akTri[first .. last] into akOut: triangles whose centroid lies
// ahead of the box centre along an axis go to the front part (in order), the
// others to the back part (reversed). Returns the last index of the front part.
int Split(const NiOBBox& kBox, const BuildTri* akTri, BuildTri* akOut, int iFirst, int iLast)
{
    const int iMid = (iFirst + iLast) / 2;
    for (int k = 0; k < 3; k++) {
        const NiPoint3 kCenter = kBox.m_kCenter;
        const NiPoint3 kAxis = kBox.m_akAxis[k];
        int iFront = iFirst - 1;
        int iBack = iLast + 1;
        for (int i = iFirst; i <= iLast; i++) {
            const float d = (akTri[i].kCentroid - kCenter).Dot(kAxis);
            if (d > 0.0f || (d == 0.0f && i <= iMid))
                akOut[++iFront] = akTri[i];
            else
                akOut[--iBack] = akTri[i];
        }
        if (iFront >= iFirst && iBack <= iLast)
            return iFront;
    }
    // No axis divides the group (or its centroids are not numbers): by position.
    std::copy(akTri + iFirst, akTri + iLast + 1, akOut + iFirst);
    return iMid;
}

// A group to build a node over, or a leaf whose turn it is in the walk
// order.
struct BuildWork {
    NiOBBNode* pkNode;
    int iFirst;
    int iLast;
    int iList; // which of the two lists holds the group
};

} // namespace

// The tree's nodes live in a few large blocks owned by the root rather than
// one allocation each.
class NiOBBRoot::NodeArena {
public:
    ~NodeArena()
    {
        for (void* pvBlock : m_apvBlock)
            ::operator delete(pvBlock, std::nothrow);
    }

    // Room for one object of the size; null when out of memory.
    void* Allocate(std::size_t uiBytes)
    {
        uiBytes = (uiBytes + kAlign - 1) & ~(kAlign - 1);
        if (m_uiUsed + uiBytes > m_uiSize) {
            const std::size_t uiSize = std::max<std::size_t>(kBlockBytes, uiBytes);
            void* pvBlock = ::operator new(uiSize, std::nothrow);
            if (!pvBlock)
                return nullptr;
            m_apvBlock.push_back(pvBlock);
            m_pcNext = static_cast<char*>(pvBlock);
            m_uiUsed = 0;
            m_uiSize = uiSize;
        }
        void* pv = m_pcNext + m_uiUsed;
        m_uiUsed += uiBytes;
        return pv;
    }

private:
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    // Below the C runtime's threshold for blocks of their own, so blocks of
    // trees let go are reused.
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    std::vector<void*> m_apvBlock;
    char* m_pcNext = nullptr;
    std::size_t m_uiUsed = 0;
    std::size_t m_uiSize = 0;
};

NiOBBRoot::NiOBBRoot(std::uint16_t usTriangles, const std::uint16_t* pusTriList,
                     const NiPoint3* pkModelVertex, const NiPoint3* pkWorldVertex, int iLeafThreshold)
    : m_fTimeStep(0.0f), m_pkTree(nullptr), m_bTransformChanged(false), m_kVelocity(NiPoint3::ZERO),
      m_uiStamp(0), m_pkWorldVertex(pkWorldVertex), m_pkRayIndex(nullptr), m_bFullySplit(true)
{
    m_kTransform.MakeIdentity();
    if (usTriangles == 0 || !pusTriList || !pkModelVertex || !pkWorldVertex)
        return;

    m_pkArena = new (std::nothrow) NodeArena;
    if (!m_pkArena)
        return;
    NodeArena& kArena = *m_pkArena;
    auto NewLeaf = [&](unsigned int uiTriangle) -> NiOBBLeaf* {
        void* pv = kArena.Allocate(sizeof(NiOBBLeaf));
        if (!pv)
            return nullptr;
        const std::uint16_t* pusTri = pusTriList + 3 * uiTriangle;
        return new (pv)
            NiOBBLeaf(pkModelVertex[pusTri[0]], pkModelVertex[pusTri[1]], pkModelVertex[pusTri[2]],
                      pkWorldVertex + pusTri[0], pkWorldVertex + pusTri[1], pkWorldVertex + pusTri[2], this);
    };
    // Every inner node's box is fitted when its group's turn comes.
    auto NewNode = [&]() -> NiOBBNode* {
        void* pv = kArena.Allocate(sizeof(NiOBBNode));
        return pv ? new (pv) NiOBBNode(false, NiOBBNode::BoxFilledLater{}) : nullptr;
    };

    const unsigned int n = usTriangles;
    // The place of each triangle in the order the walks report leaves.
    std::vector<std::uint16_t> ausRank(n, 0);
    std::uint16_t usNextRank = 0;

    if (n < 2) {
        m_pkTree = NewLeaf(0);
    } else {
        // Left unset: every record is written before it is read.
        std::unique_ptr<BuildTri[]> aakList[2] = {
            std::unique_ptr<BuildTri[]>(new (std::nothrow) BuildTri[n]),
            std::unique_ptr<BuildTri[]>(new (std::nothrow) BuildTri[n])};
        if (!aakList[0] || !aakList[1])
            return;
        for (unsigned int t = 0; t < n; t++) {
            const NiPoint3& p = pkModelVertex[pusTriList[3 * t]];
            const NiPoint3& q = pkModelVertex[pusTriList[3 * t + 1]];
            const NiPoint3& r = pkModelVertex[pusTriList[3 * t + 2]];
            BuildTri& kTri = aakList[0][t];
            kTri.akCorner[0] = p;
            kTri.akCorner[1] = q;
            kTri.akCorner[2] = r;
            kTri.fArea = 0.5f * (q - p).Cross(r - p).Length();
            kTri.kCentroid = (p + q + r) * (1.0f / 3.0f);
            kTri.uiTriangle = t;
        }

        m_pkTree = NewNode();
        if (!m_pkTree)
            return;

        // First parts before second parts: the walks' order.
        std::vector<BuildWork> akWork;
        akWork.reserve(64);
        akWork.push_back({m_pkTree, 0, static_cast<int>(n) - 1, 0});
        while (!akWork.empty()) {
            const BuildWork w = akWork.back();
            akWork.pop_back();
            const BuildTri* akTri = aakList[w.iList].get();
            if (w.pkNode->IsLeaf()) {
                static_cast<NiOBBLeaf*>(w.pkNode)->m_usRank = usNextRank;
                ausRank[akTri[w.iFirst].uiTriangle] = usNextRank++;
                continue;
            }
            BuildTri* akOut = aakList[1 - w.iList].get();

            NiOBBox& kBox = w.pkNode->m_kBox;
            FitBox(akTri, w.iFirst, w.iLast, kBox);
            kBox.m_pkOwner = this;
            if (w.iLast - w.iFirst < iLeafThreshold) {
                // Left unsplit; rays still find its triangles, in list order.
                m_bFullySplit = false;
                for (int i = w.iFirst; i <= w.iLast; i++)
                    ausRank[akTri[i].uiTriangle] = usNextRank++;
                continue;
            }

            const int iLeftLast = Split(kBox, akTri, akOut, w.iFirst, w.iLast);
            const int iRightFirst = iLeftLast + 1;

            // The parts are built from the other list.
            const int aiRange[2][2] = {{w.iFirst, iLeftLast}, {iRightFirst, w.iLast}};
            for (int c = 0; c < 2; c++) {
                if (aiRange[c][0] < aiRange[c][1])
                    w.pkNode->m_apkChild[c] = NewNode();
                else
                    w.pkNode->m_apkChild[c] = NewLeaf(akOut[aiRange[c][0]].uiTriangle);
            }
            if (!w.pkNode->HasChildren()) {
                // A node that lost a child answers like an unsplit one.
                m_bFullySplit = false;
                for (int i = w.iFirst; i <= w.iLast; i++)
                    ausRank[akTri[i].uiTriangle] = usNextRank++;
                continue;
            }
            for (int c = 1; c >= 0; c--) {
                NiOBBNode* pkChild = w.pkNode->m_apkChild[c];
                akWork.push_back({pkChild, aiRange[c][0], aiRange[c][1], 1 - w.iList});
            }
        }
        m_pkTree->m_uiStamp = 0;
    }
    if (!m_pkTree)
        return;

    m_pkRayIndex = new (std::nothrow) NiOBBRayIndex;
    if (m_pkRayIndex && !m_pkRayIndex->Build(usTriangles, pusTriList, pkModelVertex, ausRank.data())) {
        delete m_pkRayIndex;
        m_pkRayIndex = nullptr;
    }
}

NiOBBRoot::~NiOBBRoot()
{
    // The nodes live in the arena and own nothing else (their children are
    // the arena's too), so the arena's blocks go without a walk of the tree.
    m_pkTree = nullptr;
    delete m_pkArena;
    delete m_pkRayIndex;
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

int NiOBBRoot::FindContacts(NiOBBRoot* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                            NiAVObject* pkGeomA, NiAVObject* pkGeomB, int a, int b)
{
    if (!pkOther || pkOther == this || !m_pkTree || !pkOther->m_pkTree || !pkGeomA || !pkGeomB)
        return 0;
    if (a < 0 && b < 0 && m_bFullySplit && pkOther->m_bFullySplit)
        return FindLeafContacts(pkOther, pkObject0, pkObject1, pkGeomA, pkGeomB);
    return m_pkTree->FindContacts(pkOther->m_pkTree, pkObject0, pkObject1, pkGeomA, pkGeomB, a, b, m_uiStamp,
                                  pkOther->m_uiStamp);
}

int NiOBBRoot::FindLeafContacts(NiOBBRoot* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                                NiAVObject* pkGeomA, NiAVObject* pkGeomB)
{
    // The tree walk reports two leaves a and b when their triangles meet and
    // a passed every box of its way down (each against the other tree's top
    // box) and b's way down (each against a). Triangles that meet lie in
    // every box above them, so those boxes meet as well: a walk descending
    // both trees, pruning only pairs of boxes that stay apart by more than
    // rounding, reaches every such pair. Its pairs are then held to the tree
    // walk's own tests, and reported in its order (this tree's leaves first,
    // the other's within), so the callbacks see what the tree walk shows.
    const NiTransform& kXformA = pkGeomA->GetWorldTransform();
    const NiTransform& kXformB = pkGeomB->GetWorldTransform();
    NiOBBNode* pkTopB = pkOther->m_pkTree;
    m_pkTree->PlaceIfStale(kXformA, m_uiStamp);
    pkTopB->PlaceIfStale(kXformB, pkOther->m_uiStamp);
    if (!m_pkTree->m_kBox.Intersects(pkTopB->m_kBox))
        return 0;

    // Rounding of world positions grows with their distance from the origin.
    auto Reach = [](const NiOBBox& kBox, const NiPoint3& kVelocity, float fStep) {
        const NiPoint3& c = kBox.m_kWorldCenter;
        const float* e = kBox.m_afWorldExtent;
        return std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z) + e[0] + e[1] + e[2] +
               (std::fabs(kVelocity.x) + std::fabs(kVelocity.y) + std::fabs(kVelocity.z)) * fStep;
    };
    const float fMargin = 2e-06f * (Reach(m_pkTree->m_kBox, m_kVelocity, m_fTimeStep) +
                                    Reach(pkTopB->m_kBox, pkOther->m_kVelocity, m_fTimeStep) + 1.0f);

    struct Way {
        NiOBBNode* pkNode; // a box of the other tree
        int iUp;           // the way entry of its parent, -1 at the top
    };
    struct Pair {
        NiOBBNode* pkA;
        NiOBBNode* pkB;
        int iWayB;
    };
    struct Candidate {
        std::uint32_t uiOrder;
        const NiOBBLeaf* pkA;
        const NiOBBLeaf* pkB;
        int iWayB;
    };
    // Tells this search's marks on the boxes from earlier ones'.
    static std::uint32_t s_uiSearches = 0;
    if (++s_uiSearches == 0)
        s_uiSearches = 1;
    const std::uint32_t uiSearch = s_uiSearches;

    std::vector<Way> kWays;
    std::vector<Pair> kStack;
    std::vector<Candidate> kCandidates;
    kWays.push_back({pkTopB, -1});
    kStack.push_back({m_pkTree, pkTopB, 0});
    while (!kStack.empty()) {
        const Pair p = kStack.back();
        kStack.pop_back();
        p.pkA->PlaceIfStale(kXformA, m_uiStamp);
        p.pkB->PlaceIfStale(kXformB, pkOther->m_uiStamp);
        if (!p.pkA->m_kBox.Intersects(p.pkB->m_kBox, fMargin))
            continue;
        const bool bLeafA = p.pkA->IsLeaf();
        const bool bLeafB = p.pkB->IsLeaf();
        if (bLeafA && bLeafB) {
            const NiOBBLeaf* pkA = static_cast<const NiOBBLeaf*>(p.pkA);
            const NiOBBLeaf* pkB = static_cast<const NiOBBLeaf*>(p.pkB);
            kCandidates.push_back(
                {(static_cast<std::uint32_t>(pkA->m_usRank) << 16) | pkB->m_usRank, pkA, pkB, p.iWayB});
            continue;
        }
        // Into the larger box, so the pairs shrink evenly. A box of this tree
        // that misses the other's top box ends the tree walk's way there.
        const float* eA = p.pkA->m_kBox.m_afWorldExtent;
        const float* eB = p.pkB->m_kBox.m_afWorldExtent;
        if (bLeafB || (!bLeafA && eA[0] + eA[1] + eA[2] >= eB[0] + eB[1] + eB[2])) {
            for (int c = 1; c >= 0; c--) {
                NiOBBNode* pkChild = p.pkA->m_apkChild[c];
                if (pkChild->m_uiSearch != uiSearch) {
                    pkChild->PlaceIfStale(kXformA, m_uiStamp);
                    pkChild->m_uiSearch = uiSearch;
                    pkChild->m_bMeetsTop = pkChild->m_kBox.Intersects(pkTopB->m_kBox);
                }
                if (pkChild->m_bMeetsTop)
                    kStack.push_back({pkChild, p.pkB, p.iWayB});
            }
        } else {
            for (int c = 1; c >= 0; c--) {
                kWays.push_back({p.pkB->m_apkChild[c], p.iWayB});
                kStack.push_back({p.pkA, p.pkB->m_apkChild[c], static_cast<int>(kWays.size()) - 1});
            }
        }
    }
    std::sort(kCandidates.begin(), kCandidates.end(),
              [](const Candidate& x, const Candidate& y) { return x.uiOrder < y.uiOrder; });

    NiCollisionContact kContact;
    std::vector<NiOBBNode*> kUnknown;
    const NiOBBLeaf* pkLastA = nullptr;
    std::uint32_t uiMark = 0;
    for (const Candidate& c : kCandidates) {
        // The other tree's way down to b, each box against a. Its boxes keep
        // their answers for the candidates of the same a: marked with a
        // search number of a's own.
        if (c.pkA != pkLastA) {
            pkLastA = c.pkA;
            if (++s_uiSearches == 0)
                s_uiSearches = 1;
            uiMark = s_uiSearches;
        }
        kUnknown.clear();
        bool bPassed = true;
        for (int i = c.iWayB; i >= 0; i = kWays[i].iUp) {
            NiOBBNode* pkNode = kWays[i].pkNode;
            if (pkNode->m_uiSearch == uiMark) {
                bPassed = pkNode->m_bMeetsTop; // known, and so is the way above it
                break;
            }
            kUnknown.push_back(pkNode);
        }
        // From the top down: the first box that a misses fails those below.
        for (auto it = kUnknown.rbegin(); it != kUnknown.rend(); ++it) {
            if (bPassed)
                bPassed = c.pkA->m_kBox.Intersects((*it)->m_kBox);
            (*it)->m_uiSearch = uiMark;
            (*it)->m_bMeetsTop = bPassed;
        }
        if (!bPassed)
            continue;
        kContact.m_pkRegistered0 = pkObject0;
        kContact.m_pkRegistered1 = pkObject1;
        kContact.m_pkObject0 = pkGeomA;
        kContact.m_pkObject1 = pkGeomB;
        if (NiOBBNode::ReportTriangleContact(*c.pkA, *c.pkB, kContact))
            return 1;
    }
    return 0;
}

int NiOBBRoot::FindRayIntersections(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                                    bool& bHit, NiAVObject* pkGeom, std::uint32_t uiStamp)
{
    if (!m_pkTree || !pkGeom)
        return 0;
    const NiTransform& kXform = pkGeom->GetWorldTransform();
    if (!m_pkRayIndex || !(kXform.m_fScale > 0.0f) || !std::isfinite(kXform.m_fScale))
        return m_pkTree->FindRayIntersections(kOrigin, kDir, kQuery, bHit, pkGeom, uiStamp);
    m_pkRayIndex->Cast(kXform, kOrigin, kDir, m_pkWorldVertex, kQuery, pkGeom, bHit);
    return 0;
}
