// Building the ray index by binned surface-area splits, and casting rays
// through it. Boxes are grown by a small margin so that rounding between
// model and world space never hides a triangle the world test would hit.
#include "engine/collision/NiOBBRayIndex.h"

#include "engine/collision/NiOBBLeaf.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/collision/NiTriBasedGeomCollision.h"
#include "engine/core/NiTransform.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// A group of at most this many triangles becomes a leaf; a larger one is split again.
constexpr unsigned int LEAF_SIZE = 4;
// Twelve bins give eleven possible cuts per split, so choosing a cut takes one pass over the group
// instead of a sort.
constexpr int BINS = 12;

// Starts inside out, so the first Grow takes over the given bounds, and growing by a box that is
// still empty changes nothing. The sweeps over the bins rely on that.
struct Box {
    float afMin[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float afMax[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};

    void Grow(const float* afLo, const float* afHi)
    {
        for (int k = 0; k < 3; k++) {
            afMin[k] = std::min(afMin[k], afLo[k]);
            afMax[k] = std::max(afMax[k], afHi[k]);
        }
    }
    // Half the surface is enough because costs are only compared with each other. An empty box
    // counts as zero instead of multiplying its inverted bounds.
    float HalfArea() const
    {
        if (afMin[0] > afMax[0])
            return 0.0f;
        const float dx = afMax[0] - afMin[0], dy = afMax[1] - afMin[1], dz = afMax[2] - afMin[2];
        return dx * dy + dy * dz + dz * dx;
    }
};

struct TriBox {
    float afMin[3], afMax[3], afCentre[3];
};

struct Work {
    unsigned int uiBegin, uiEnd;
    std::uint32_t uiParent; // whose second-child link to set (NONE for the root and first children)
};

constexpr std::uint32_t NONE = 0xFFFFFFFFu;

// One ray hit waiting for its place in the report order.
struct Hit {
    std::uint16_t usRank;
    std::uint32_t uiTriangle;
    NiPoint3 kPoint;
    float fT;
};

} // namespace

NiOBBRayIndex::~NiOBBRayIndex()
{
    delete[] m_pkNodes;
    delete[] m_pkTriangles;
}

// Takes groups from a work list, gives each a node, and either stores it as a leaf or pushes its
// two parts. Expects a newly constructed index, since the node count runs on from its current
// value and the arrays are replaced.
bool NiOBBRayIndex::Build(std::uint16_t usTriangles, const std::uint16_t* pusTriList,
                          const NiPoint3* pkModelVertex, const std::uint16_t* ausRank)
{
    const unsigned int n = usTriangles;
    if (n == 0)
        return false;
    // Every leaf holds at least one triangle, so there are at most n leaves and 2n - 1 nodes. The
    // array never has to grow, and references into it stay valid during the build.
    m_pkNodes = new (std::nothrow) Node[2 * n];
    m_pkTriangles = new (std::nothrow) Triangle[n];
    if (!m_pkNodes || !m_pkTriangles) {
        // One of the two may have been allocated. Both are reset to null so that the destructor
        // does not free them again.
        delete[] m_pkNodes;
        delete[] m_pkTriangles;
        m_pkNodes = nullptr;
        m_pkTriangles = nullptr;
        return false;
    }

    std::vector<TriBox> akTri(n);
    std::vector<unsigned int> auiOrder(n);
    float fLargest = 0.0f;
    for (unsigned int t = 0; t < n; t++) {
        TriBox& b = akTri[t];
        for (int k = 0; k < 3; k++) {
            b.afMin[k] = 3.4028235e38f;
            b.afMax[k] = -3.4028235e38f;
        }
        for (int v = 0; v < 3; v++) {
            const NiPoint3& p = pkModelVertex[pusTriList[3 * t + v]];
            const float af[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; k++) {
                b.afMin[k] = std::min(b.afMin[k], af[k]);
                b.afMax[k] = std::max(b.afMax[k], af[k]);
                fLargest = std::max(fLargest, std::fabs(af[k]));
            }
        }
        for (int k = 0; k < 3; k++)
            b.afCentre[k] = 0.5f * (b.afMin[k] + b.afMax[k]);
        auiOrder[t] = t;
    }
    // Scales with the largest coordinate, as rounding does; the added 1 keeps it above zero for
    // tiny models. A largest coordinate of 99 gives 1e-05 * 100 = 0.001.
    const float fMargin = 1e-05f * (fLargest + 1.0f);

    std::vector<Work> akWork;
    akWork.push_back({0, n, NONE});
    while (!akWork.empty()) {
        const Work w = akWork.back();
        akWork.pop_back();
        // Nodes are numbered in the order they are popped, which puts a first child at its
        // parent's index plus one.
        const std::uint32_t uiNode = m_uiNodes++;
        // A second child's index is known only once the whole first subtree has been numbered, so
        // the parent's link is filled in here.
        if (w.uiParent != NONE)
            m_pkNodes[w.uiParent].uiLink = uiNode;
        Node& kNode = m_pkNodes[uiNode];

        Box kBounds, kCentres;
        for (unsigned int i = w.uiBegin; i < w.uiEnd; i++) {
            const TriBox& b = akTri[auiOrder[i]];
            kBounds.Grow(b.afMin, b.afMax);
            kCentres.Grow(b.afCentre, b.afCentre);
        }
        for (int k = 0; k < 3; k++) {
            kNode.afMin[k] = kBounds.afMin[k] - fMargin;
            kNode.afMax[k] = kBounds.afMax[k] + fMargin;
        }

        const unsigned int uiCount = w.uiEnd - w.uiBegin;
        unsigned int uiSplit = w.uiBegin;
        if (uiCount > LEAF_SIZE) {
            // The axis along which the centres spread most, cut where the
            // summed areas of the two parts weighted by their counts are least.
            int iAxis = 0;
            for (int k = 1; k < 3; k++)
                if (kCentres.afMax[k] - kCentres.afMin[k] > kCentres.afMax[iAxis] - kCentres.afMin[iAxis])
                    iAxis = k;
            const float fLo = kCentres.afMin[iAxis];
            const float fSpan = kCentres.afMax[iAxis] - fLo;
            // With all centres at one point there is nothing to bin, and the scale below would
            // divide by zero.
            if (fSpan > 0.0f) {
                Box akBin[BINS];
                unsigned int auiBin[BINS] = {};
                const float fScale = BINS / fSpan;
                // Centres from 2 to 8 give a scale of 12 / 6 = 2, so a centre at 5 goes to bin 6.
                // The one at 8 computes 12 and is clamped to 11. Counting and partitioning must
                // share this function, or the parts would not match the costs.
                auto BinOf = [&](const TriBox& b) {
                    const int i = static_cast<int>((b.afCentre[iAxis] - fLo) * fScale);
                    return std::clamp(i, 0, BINS - 1);
                };
                for (unsigned int i = w.uiBegin; i < w.uiEnd; i++) {
                    const TriBox& b = akTri[auiOrder[i]];
                    const int iBin = BinOf(b);
                    akBin[iBin].Grow(b.afMin, b.afMax);
                    auiBin[iBin]++;
                }
                float afRightCost[BINS];
                Box kRight;
                unsigned int uiRight = 0;
                // Sweeps from the right so that entry i holds the cost of bins i to 11 together.
                // Entry 0 stays unset and is not read.
                for (int i = BINS - 1; i > 0; i--) {
                    kRight.Grow(akBin[i].afMin, akBin[i].afMax);
                    uiRight += auiBin[i];
                    afRightCost[i] = kRight.HalfArea() * static_cast<float>(uiRight);
                }
                Box kLeft;
                unsigned int uiLeft = 0;
                float fBest = 3.4028235e38f;
                int iBest = -1;
                // Cut i puts bins 0 to i - 1 on the left. Cuts that leave one side without
                // triangles are passed over.
                for (int i = 1; i < BINS; i++) {
                    kLeft.Grow(akBin[i - 1].afMin, akBin[i - 1].afMax);
                    uiLeft += auiBin[i - 1];
                    if (uiLeft == 0 || uiLeft == uiCount)
                        continue;
                    const float fCost = kLeft.HalfArea() * static_cast<float>(uiLeft) + afRightCost[i];
                    if (fCost < fBest) {
                        fBest = fCost;
                        iBest = i;
                    }
                }
                if (iBest > 0) {
                    // Reorders only this group's range, so both parts remain contiguous runs of
                    // auiOrder and can be described by a begin and an end.
                    auto kMid = std::partition(auiOrder.begin() + w.uiBegin, auiOrder.begin() + w.uiEnd,
                                               [&](unsigned int t) { return BinOf(akTri[t]) < iBest; });
                    uiSplit = static_cast<unsigned int>(kMid - auiOrder.begin());
                }
            }
            // Also reached when no cut was chosen, as uiSplit then still equals the beginning. A
            // group of 5 starting at 10 is cut at 12, into 2 and 3, so neither part is empty and
            // the loop ends.
            if (uiSplit == w.uiBegin || uiSplit == w.uiEnd) {
                // Centres that cannot be told apart: halves by position.
                uiSplit = w.uiBegin + uiCount / 2;
            }
        }

        if (uiCount <= LEAF_SIZE) {
            kNode.uiCount = uiCount;
            // Triangles are stored at their positions in auiOrder, so the group's beginning is
            // also its first index in m_pkTriangles.
            kNode.uiLink = w.uiBegin;
            for (unsigned int i = w.uiBegin; i < w.uiEnd; i++) {
                const unsigned int t = auiOrder[i];
                Triangle& kTri = m_pkTriangles[i];
                for (int v = 0; v < 3; v++)
                    kTri.ausVertex[v] = pusTriList[3 * t + v];
                kTri.usRank = ausRank[t];
            }
            continue;
        }
        kNode.uiCount = 0;
        kNode.uiLink = NONE;
        // The first part is built next, so it lands right after this node.
        akWork.push_back({uiSplit, w.uiEnd, uiNode});
        // Pushed last so that it is popped next. It needs no parent link, because Cast finds it by
        // position.
        akWork.push_back({w.uiBegin, uiSplit, NONE});
    }
    return true;
}

void NiOBBRayIndex::Cast(const NiTransform& kWorld, const NiPoint3& kOrigin, const NiPoint3& kDir,
                         const NiPoint3* pkWorldVertex, NiRayQuery& kQuery, NiAVObject* pkGeom,
                         bool& bHit) const
{
    if (!m_uiNodes)
        return;

    // The ray in model space; its parameter is the same in both spaces.
    const NiMatrix3 kInvRotate = kWorld.m_Rotate.Transposed();
    // Undoes translation, rotation and scale in that order; the transpose serves as the inverse of
    // the rotation.
    const NiPoint3 kO = (kInvRotate * (kOrigin - kWorld.m_Translate)) / kWorld.m_fScale;
    // Must not be normalised: at scale 2, a world distance of 10 is 5 in the model, and a unit
    // direction becomes 0.5, so t is 10 in both.
    const NiPoint3 kD = (kInvRotate * kDir) / kWorld.m_fScale;
    const float afO[3] = {kO.x, kO.y, kO.z};
    const float afD[3] = {kD.x, kD.y, kD.z};
    float afInv[3];
    bool abParallel[3];
    for (int k = 0; k < 3; k++) {
        // A zero component has no usable inverse, so that axis is settled by comparing the origin
        // with the box's bounds.
        abParallel[k] = afD[k] == 0.0f;
        afInv[k] = abParallel[k] ? 0.0f : 1.0f / afD[k];
    }

    // Up to 16 hits need no heap memory; kMore receives only those after them.
    Hit akInline[16];
    std::vector<Hit> kMore;
    unsigned int uiHits = 0;
    auto Keep = [&](const Hit& kHit) {
        if (uiHits < 16)
            akInline[uiHits] = kHit;
        else
            kMore.push_back(kHit);
        uiHits++;
    };

    std::uint32_t auiStack[64];
    std::vector<std::uint32_t> kDeep;
    std::uint32_t* puiStack = auiStack;
    unsigned int uiCapacity = 64;
    unsigned int uiSize = 0;
    puiStack[uiSize++] = 0;
    while (uiSize) {
        const Node& kNode = m_pkNodes[puiStack[--uiSize]];
        // Starting at zero rejects boxes that lie wholly behind the origin.
        float fNear = 0.0f;
        float fFar = 3.4028235e38f;
        bool bMiss = false;
        for (int k = 0; k < 3; k++) {
            if (abParallel[k]) {
                if (afO[k] < kNode.afMin[k] || afO[k] > kNode.afMax[k]) {
                    bMiss = true;
                    break;
                }
                continue;
            }
            float t0 = (kNode.afMin[k] - afO[k]) * afInv[k];
            float t1 = (kNode.afMax[k] - afO[k]) * afInv[k];
            // A negative direction component meets the upper bound first.
            if (t0 > t1)
                std::swap(t0, t1);
            fNear = std::max(fNear, t0);
            fFar = std::min(fFar, t1);
        }
        // The ray is inside the box only where its spans on the axes overlap. Spans of 2 to 4 and
        // 6 to 8 give near 6 and far 4, a miss.
        if (bMiss || fNear > fFar)
            continue;

        if (kNode.uiCount) {
            for (std::uint32_t i = kNode.uiLink; i < kNode.uiLink + kNode.uiCount; i++) {
                const Triangle& kTri = m_pkTriangles[i];
                Hit kHit;
                float u, v;
                // The boxes only pick candidates; the hit itself is decided on world vertices. A
                // hit does not shorten the ray, since farther ones are reported too.
                if (IntersectRayTriangle(kOrigin, kDir, pkWorldVertex[kTri.ausVertex[0]],
                                         pkWorldVertex[kTri.ausVertex[1]], pkWorldVertex[kTri.ausVertex[2]],
                                         kQuery.m_bFrontOnly, kHit.kPoint, kHit.fT, u, v)) {
                    kHit.usRank = kTri.usRank;
                    kHit.uiTriangle = i;
                    Keep(kHit);
                }
            }
            continue;
        }
        // Makes room for both children. The first time, the live entries are copied out of the
        // fixed array; later the vector keeps them itself. The pointer is fetched again because
        // resizing may move the storage.
        if (uiSize + 2 > uiCapacity) {
            if (puiStack == auiStack)
                kDeep.assign(auiStack, auiStack + uiSize);
            uiCapacity *= 2;
            kDeep.resize(uiCapacity);
            puiStack = kDeep.data();
        }
        const std::uint32_t uiSelf = static_cast<std::uint32_t>(&kNode - m_pkNodes);
        // The second child goes below the first, so the first is visited next. The visiting order
        // does not affect the result, as the hits are sorted afterwards.
        puiStack[uiSize++] = kNode.uiLink;
        puiStack[uiSize++] = uiSelf + 1;
    }
    // Leaves bHit as the caller passed it, so a hit found earlier is not cleared.
    if (!uiHits)
        return;

    // Into the collision tree's report order.
    if (uiHits > 16)
        kMore.insert(kMore.begin(), akInline, akInline + 16);
    Hit* pkHits = uiHits > 16 ? kMore.data() : akInline;
    // NiOBBRoot gives each triangle a rank of its own, so there are no ties and the order is fully
    // determined.
    std::sort(pkHits, pkHits + uiHits, [](const Hit& a, const Hit& b) { return a.usRank < b.usRank; });
    for (unsigned int h = 0; h < uiHits; h++) {
        const Triangle& kTri = m_pkTriangles[pkHits[h].uiTriangle];
        NiOBBLeaf::AddRayResult(pkWorldVertex[kTri.ausVertex[0]], pkWorldVertex[kTri.ausVertex[1]],
                                pkWorldVertex[kTri.ausVertex[2]], pkHits[h].kPoint, pkHits[h].fT, kQuery,
                                pkGeom);
    }
    bHit = true;
}
