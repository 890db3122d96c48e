// The tree builder against a plain reference builder kept here: the same
// nodes, the same splits, the same boxes bit for bit, the same leaf order.
#include "engine/collision/NiOBBLeaf.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/core/NiMatrix3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Reference: one allocation per node, indices gathered from the triangle
// list in every pass.

struct RefInput {
    // Inputs shared by the reference passes. The pointers are borrowed, and the two vectors are
    // indexed by triangle number, not by position in a split list.
    const std::uint16_t* pusTriList;
    const NiPoint3* pkModel;
    const NiPoint3* pkWorld;
    NiOBBRoot* pkRoot;
    std::vector<float> afArea;
    std::vector<NiPoint3> akCentroid;
};

// The caller owns the new leaf. It receives addresses inside the world array, which lets
// ExpectSameTree compare world vertices by pointer. The rank is not set here; RefBuild assigns it
// when it takes the leaf off its stack.
NiOBBLeaf* RefLeaf(const RefInput& kIn, unsigned int uiTriangle)
{
    const std::uint16_t* pusTri = kIn.pusTriList + 3 * uiTriangle;
    return new NiOBBLeaf(kIn.pkModel[pusTri[0]], kIn.pkModel[pusTri[1]], kIn.pkModel[pusTri[2]],
                         kIn.pkWorld + pusTri[0], kIn.pkWorld + pusTri[1], kIn.pkWorld + pusTri[2],
                         kIn.pkRoot);
}

// Fits a box to the triangles at positions iFirst to iLast, both included. The area-weighted mean
// of the centroids is the origin for a covariance matrix, its eigenvectors become the axes, and
// the projected corners give extents and centre. The order of the sums matters: float addition is
// not associative, and the result is compared bit for bit.
void RefFitBox(const RefInput& kIn, const unsigned int* auiIndex, int iFirst, int iLast, NiOBBox& kBox)
{
    float fWeight = 0.0f;
    for (int i = iFirst; i <= iLast; i++)
        fWeight += kIn.afArea[auiIndex[i]];
    // Falls back to equal weights when the total area is zero or NaN, or so small that the scale
    // used below would overflow. Nine collinear triangles of area 0 then weigh 9 together instead
    // of causing a division by zero.
    const bool bUniform = !(fWeight > 0.0f) || !std::isfinite(0.25f / fWeight);
    if (bUniform)
        fWeight = static_cast<float>(iLast - iFirst + 1);
    auto Area = [&](unsigned int t) { return bUniform ? 1.0f : kIn.afArea[t]; };
    NiPoint3 kSum = NiPoint3::ZERO;
    for (int i = iFirst; i <= iLast; i++)
        kSum += kIn.akCentroid[auiIndex[i]] * Area(auiIndex[i]);
    const NiPoint3 kMean = kSum * (1.0f / fWeight);

    float c[3][3] = {};
    for (int i = iFirst; i <= iLast; i++) {
        const unsigned int t = auiIndex[i];
        const std::uint16_t* pusTri = kIn.pusTriList + 3 * t;
        // Each triangle is sampled at its three corners and its centroid, all relative to the
        // mean.
        const NiPoint3 akPoint[4] = {kIn.pkModel[pusTri[0]] - kMean, kIn.pkModel[pusTri[1]] - kMean,
                                     kIn.pkModel[pusTri[2]] - kMean, kIn.akCentroid[t] - kMean};
        float s[3][3] = {};
        // Only entries with k >= r are summed, as the matrix is symmetric; the lower half is
        // mirrored when the covariance is filled. The four samples are added up before the area is
        // applied, and changing that order could change the last bits.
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
    // The 0.25 averages the four samples of each triangle, and the division by the weight averages
    // over the triangles.
    const float fScale = 0.25f / fWeight;
    NiMatrix3 kCovariance;
    for (int r = 0; r < 3; r++)
        for (int k = r; k < 3; k++) {
            kCovariance.m_pEntry[r][k] = c[r][k] * fScale;
            kCovariance.m_pEntry[k][r] = c[r][k] * fScale;
        }
    float afEigenvalue[3];
    kCovariance.EigenSolveSymmetric(afEigenvalue, kBox.m_akAxis);

    // Starting at 0 keeps the mean itself inside the range on every axis.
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
        // Projections from -1 to 3 give an extent of 2 and move the centre by 1 along this axis.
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

// Partitions the range from auiIndex into auiOut and returns the last position of the front part.
// The front fills upwards and the back fills downwards, so the back part comes out reversed: a, b,
// c, d with a and c in front become a, c, d, b, and the result is iFirst + 1. That order feeds
// later splits and the leaf ranks. The two lists must be distinct, since writes to the back would
// overwrite entries not yet read.
int RefSplit(const RefInput& kIn, const NiOBBox& kBox, const unsigned int* auiIndex, unsigned int* auiOut,
             int iFirst, int iLast)
{
    const int iMid = (iFirst + iLast) / 2;
    for (int k = 0; k < 3; k++) {
        int iFront = iFirst - 1;
        int iBack = iLast + 1;
        for (int i = iFirst; i <= iLast; i++) {
            const unsigned int t = auiIndex[i];
            const float d = (kIn.akCentroid[t] - kBox.m_kCenter).Dot(kBox.m_akAxis[k]);
            // A centroid exactly on the plane is placed by position. If all four of positions 0 to
            // 3 lie on it, 0 and 1 go to the front and 2 and 3 to the back.
            if (d > 0.0f || (d == 0.0f && i <= iMid))
                auiOut[++iFront] = t;
            else
                auiOut[--iBack] = t;
        }
        // Accepts the axis only if both parts received something. Otherwise the next axis
        // overwrites the whole output range.
        if (iFront >= iFirst && iBack <= iLast)
            return iFront;
    }
    // No axis divides the group, so it is halved by position. The copy is still needed because the
    // children read their indices from auiOut.
    for (int i = iFirst; i <= iLast; i++)
        auiOut[i] = auiIndex[i];
    return iMid;
}

// The reference tree (its nodes owned by the top node) and whether every
// group was split down to single triangles.
std::unique_ptr<NiOBBNode> RefBuild(std::uint16_t usTriangles, const std::uint16_t* pusTriList,
                                    const NiPoint3* pkModel, const NiPoint3* pkWorld, int iLeafThreshold,
                                    NiOBBRoot* pkRoot)
{
    RefInput kIn{pusTriList, pkModel, pkWorld, pkRoot, {}, {}};
    const unsigned int n = usTriangles;
    std::uint16_t usNextRank = 0;
    // A single triangle becomes the whole tree and keeps the rank its constructor gave it. The
    // list must hold at least one triangle, as triangle 0 is read here.
    if (n < 2)
        return std::unique_ptr<NiOBBNode>(RefLeaf(kIn, 0));
    kIn.afArea.resize(n);
    kIn.akCentroid.resize(n);
    for (unsigned int t = 0; t < n; t++) {
        const NiPoint3& p = pkModel[pusTriList[3 * t]];
        const NiPoint3& q = pkModel[pusTriList[3 * t + 1]];
        const NiPoint3& r = pkModel[pusTriList[3 * t + 2]];
        kIn.afArea[t] = 0.5f * (q - p).Cross(r - p).Length();
        kIn.akCentroid[t] = (p + q + r) * (1.0f / 3.0f);
    }
    // The two lists swap roles at each level: a node reads one and writes its children's order
    // into the other. Pending nodes cover disjoint ranges, so a split cannot disturb the indices
    // another node still has to read.
    std::vector<unsigned int> aauiList[2] = {std::vector<unsigned int>(n), std::vector<unsigned int>(n)};
    for (unsigned int t = 0; t < n; t++)
        aauiList[0][t] = t;
    auto pkTop = std::make_unique<NiOBBNode>();
    struct Work {
        NiOBBNode* pkNode;
        int iFirst, iLast, iList;
    };
    std::vector<Work> akWork{{pkTop.get(), 0, static_cast<int>(n) - 1, 0}};
    while (!akWork.empty()) {
        const Work w = akWork.back();
        akWork.pop_back();
        const unsigned int* auiIndex = aauiList[w.iList].data();
        // A leaf already has its box from its constructor and only needs a rank, handed out in the
        // order leaves are popped.
        if (w.pkNode->IsLeaf()) {
            static_cast<NiOBBLeaf*>(w.pkNode)->m_usRank = usNextRank++;
            continue;
        }
        unsigned int* auiOut = aauiList[1 - w.iList].data();
        NiOBBox& kBox = w.pkNode->m_kBox;
        RefFitBox(kIn, auiIndex, w.iFirst, w.iLast, kBox);
        kBox.m_pkOwner = pkRoot;
        // The difference is one less than the number of triangles, so groups of up to
        // iLeafThreshold stay whole. With 8, eight triangles stop here since 7 < 8; with 1, a pair
        // is still split.
        if (w.iLast - w.iFirst < iLeafThreshold) {
            // An unsplit group uses up one rank per triangle although it has no leaves: eight
            // triangles starting at rank 5 make the next rank 13.
            usNextRank = static_cast<std::uint16_t>(usNextRank + w.iLast - w.iFirst + 1);
            continue;
        }
        const int iLeftLast = RefSplit(kIn, kBox, auiIndex, auiOut, w.iFirst, w.iLast);
        const int aiRange[2][2] = {{w.iFirst, iLeftLast}, {iLeftLast + 1, w.iLast}};
        for (int c = 0; c < 2; c++) {
            // RefSplit leaves neither side empty, so a range that is not longer than one triangle
            // holds exactly one.
            if (aiRange[c][0] < aiRange[c][1])
                w.pkNode->m_apkChild[c] = new NiOBBNode;
            else
                w.pkNode->m_apkChild[c] = RefLeaf(kIn, auiOut[aiRange[c][0]]);
        }
        // The right child is pushed first so that the left one is popped first, which makes ranks
        // rise from left to right.
        for (int c = 1; c >= 0; c--)
            akWork.push_back({w.pkNode->m_apkChild[c], aiRange[c][0], aiRange[c][1], 1 - w.iList});
    }
    return pkTop;
}

// ---------------------------------------------------------------------------

struct Mesh {
    std::vector<NiPoint3> akModel;
    std::vector<NiPoint3> akWorld;
    std::vector<std::uint16_t> ausList;

    // Triangle counts and vertex indices are 16-bit, so test meshes must stay within 65535 of
    // each. The largest here, the long grid, has 9600 triangles.
    std::uint16_t Triangles() const { return static_cast<std::uint16_t>(ausList.size() / 3); }
    void Add(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        for (std::uint16_t i : {a, b, c})
            ausList.push_back(i);
    }
};

// A bumpy strip of quads with shared vertices, as a road section is made.
Mesh Grid(int iAlong, int iAcross)
{
    Mesh m;
    std::mt19937 kRng(3);
    std::uniform_real_distribution<float> kBump(-0.05f, 0.05f);
    for (int r = 0; r <= iAlong; r++)
        for (int c = 0; c <= iAcross; c++)
            m.akModel.push_back(NiPoint3(static_cast<float>(c) * 1.5f, static_cast<float>(r) * 2.0f,
                                         std::sin(static_cast<float>(r) * 0.1f) * 3.0f + kBump(kRng)));
    const int iRow = iAcross + 1;
    for (int r = 0; r < iAlong; r++)
        for (int c = 0; c < iAcross; c++) {
            // With 10 quads across, a row has 11 vertices. The quad at r = 1, c = 2 has i0 = 13
            // and i2 = 24, giving triangles 13, 24, 14 and 14, 24, 25.
            const auto i0 = static_cast<std::uint16_t>(r * iRow + c);
            const auto i2 = static_cast<std::uint16_t>(i0 + iRow);
            m.Add(i0, i2, static_cast<std::uint16_t>(i0 + 1));
            m.Add(static_cast<std::uint16_t>(i0 + 1), i2, static_cast<std::uint16_t>(i2 + 1));
        }
    m.akWorld = m.akModel;
    return m;
}

// Triangles anywhere, some of them far from the origin.
Mesh Soup(int iTriangles, unsigned int uiSeed)
{
    Mesh m;
    std::mt19937 kRng(uiSeed);
    std::uniform_real_distribution<float> kPos(-50.0f, 50.0f), kNear(-2.0f, 2.0f);
    for (int t = 0; t < iTriangles; t++) {
        // Every seventh triangle, starting with the first, is shifted by 1e5 in x. Floats are
        // about 0.008 apart there, so rounding differences between the builders would show.
        const NiPoint3 kAt(kPos(kRng) + (t % 7 == 0 ? 1e5f : 0.0f), kPos(kRng), kPos(kRng));
        for (int v = 0; v < 3; v++) {
            m.ausList.push_back(static_cast<std::uint16_t>(m.akModel.size()));
            m.akModel.push_back(kAt + NiPoint3(kNear(kRng), kNear(kRng), kNear(kRng)));
        }
    }
    m.akWorld = m.akModel;
    return m;
}

// Zero-area triangles, repeated triangles and a group no axis divides.
Mesh Degenerate()
{
    Mesh m;
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f})
        m.akModel.push_back(NiPoint3(x, x, x));
    m.akModel.push_back(NiPoint3(0, 1, 0));
    for (int i = 0; i < 9; i++)
        m.Add(0, 1, 2); // on a line
    // Copies share one centroid, so no axis can tell them apart and a group of them can only be
    // halved by position.
    for (int i = 0; i < 9; i++)
        m.Add(0, 4, 1); // the same triangle again and again
    m.Add(3, 3, 3);     // a point
    m.akWorld = m.akModel;
    return m;
}

// Stricter than comparing floats with ==: 0.0 and -0.0 differ here, while NaNs with identical bits
// match.
void ExpectSameBits(const void* a, const void* b, std::size_t n, const char* what)
{
    EXPECT_EQ(std::memcmp(a, b, n), 0) << what;
}

// Walks both trees in step and compares every node.
void ExpectSameTree(const NiOBBNode* pkA, const NiOBBNode* pkB)
{
    ASSERT_TRUE(pkA && pkB);
    std::vector<std::pair<const NiOBBNode*, const NiOBBNode*>> akStack{{pkA, pkB}};
    int iNodes = 0;
    while (!akStack.empty()) {
        auto [a, b] = akStack.back();
        akStack.pop_back();
        ++iNodes;
        // Must come before the casts and the child walk below, which rely on both nodes being of
        // the same kind. A failed ASSERT leaves only this function, so the caller goes on with its
        // next mesh.
        ASSERT_EQ(a->IsLeaf(), b->IsLeaf()) << "node " << iNodes;
        const NiOBBox& ka = a->m_kBox;
        const NiOBBox& kb = b->m_kBox;
        ExpectSameBits(&ka.m_kCenter, &kb.m_kCenter, sizeof(NiPoint3), "centre");
        ExpectSameBits(ka.m_akAxis, kb.m_akAxis, sizeof(ka.m_akAxis), "axes");
        ExpectSameBits(ka.m_afExtent, kb.m_afExtent, sizeof(ka.m_afExtent), "extents");
        ExpectSameBits(&ka.m_kWorldCenter, &kb.m_kWorldCenter, sizeof(NiPoint3), "world centre");
        ExpectSameBits(ka.m_akWorldAxis, kb.m_akWorldAxis, sizeof(ka.m_akWorldAxis), "world axes");
        ExpectSameBits(ka.m_afWorldExtent, kb.m_afWorldExtent, sizeof(ka.m_afWorldExtent), "world extents");
        EXPECT_EQ(ka.m_pkOwner, kb.m_pkOwner);
        if (a->IsLeaf()) {
            auto* la = static_cast<const NiOBBLeaf*>(a);
            auto* lb = static_cast<const NiOBBLeaf*>(b);
            for (int v = 0; v < 3; v++)
                EXPECT_EQ(la->m_apkWorld[v], lb->m_apkWorld[v]);
            EXPECT_EQ(la->m_usRank, lb->m_usRank);
            continue;
        }
        for (int c = 0; c < 2; c++) {
            ASSERT_EQ(a->m_apkChild[c] == nullptr, b->m_apkChild[c] == nullptr);
            if (a->m_apkChild[c])
                akStack.push_back({a->m_apkChild[c], b->m_apkChild[c]});
        }
    }
}

TEST(NiOBBTreeBuildTest, BuildsTheReferenceTreeNodeByNode)
{
    // Threshold 1 splits down to single triangles, while 8 and 3 leave whole groups and so also
    // check the ranks skipped for them.
    struct Case {
        const char* name;
        Mesh mesh;
        int iThreshold;
    } cases[] = {
        {"grid", Grid(60, 10), 1},
        {"long grid", Grid(400, 12), 1},
        {"grid, groups of 8", Grid(60, 10), 8},
        {"soup", Soup(3000, 11), 1},
        {"soup, groups of 3", Soup(3000, 12), 3},
        {"degenerate", Degenerate(), 1},
        {"one triangle", Soup(1, 13), 1},
        {"two triangles", Soup(2, 14), 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves of both trees keep pointers into this mesh, so its vectors must not be resized
        // while the trees are compared.
        const Mesh& m = c.mesh;
        NiOBBRoot kRoot(m.Triangles(), m.ausList.data(), m.akModel.data(), m.akWorld.data(), c.iThreshold);
        // Takes kRoot as owner so that the owner pointers in the boxes can match as well.
        std::unique_ptr<NiOBBNode> spRef = RefBuild(m.Triangles(), m.ausList.data(), m.akModel.data(),
                                                    m.akWorld.data(), c.iThreshold, &kRoot);
        ExpectSameTree(kRoot.GetTree(), spRef.get());
    }
}

} // namespace
