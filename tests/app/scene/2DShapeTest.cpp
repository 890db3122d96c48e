/*
 * Exercises C2DShape, which is filled either from a text stored on a node or from outline points,
 * and then answers containment queries. ReadFromNode takes planes, box and sphere from the text,
 * and its status bits name the parts still lacking. AddPoints followed by Finish supplies those
 * parts, so a half-read shape can be completed or a full one replaced. ContainsPoint is the final
 * judge: a point must pass the box and the planes, if there are any. The order read, add, finish
 * matters, because status and plane count are settled by the last step.
 */
#include "app/AppTestSupport.h"

#include "app/scene/2DShape.h"
#include "app/scene/VoskNiSceneUtils.h"

#include <cmath>
#include <vector>

namespace {

using apptest::MakeNode;

// A regular polygon of radius r around (cx, cy): n outline points.
std::vector<NiPoint3> Polygon(int n, float r, float cx = 0.0f, float cy = 0.0f)
{
    std::vector<NiPoint3> points;
    for (int i = 0; i < n; ++i) {
        // Point 0 sits at angle zero, so for n divisible by 4 the polygon has corners on both axes
        // and its box is exactly cx ± r by cy ± r, up to rounding. The box checks below rely on
        // this.
        const float a = 6.2831853f * float(i) / float(n);
        points.push_back(NiPoint3(cx + r * std::cos(a), cy + r * std::sin(a), 1.0f));
    }
    return points;
}

// The planes bound x on both sides but y on one side only; the box closes the other. BBox lists
// min x, max x, min y, max y, and the last number of WB is the sphere radius.
const char* kSquareText = "[Planes]\nCount=3\n0=1, 0, 0, -1\n1=-1, 0, 0, -1\n2=0, 1, 0, -1\n"
                          "BBox=-1, 1, -1, 1\nWB=0, 0, 0, 1.5\n";

TEST(C2DShapeTest, ReadsACompleteShapeText)
{
    NiPointer<NiNode> node = MakeNode("Road", kSquareText);
    CVoskRCPtr<C2DShape> shape = new C2DShape;
    // A new shape has every status bit set; zero means that nothing is lacking.
    EXPECT_EQ(shape->GetStatus(), 0xFFFFFFFFu);
    ASSERT_TRUE(shape->ReadFromNode(node, true));
    EXPECT_EQ(shape->GetStatus(), 0u);
    EXPECT_EQ(shape->GetPlaneCount(), 3u);
    EXPECT_EQ(shape->GetMaxY(), 1.0f);
    EXPECT_EQ(shape->GetSphere().m_fRadius, 1.5f);
    EXPECT_STREQ(GetNodeUserTextPtr(node), "") << "the text was removed";

    EXPECT_TRUE(shape->ContainsPoint(NiPoint3(0.5f, 0.5f, 0.0f), 0.0f));
    EXPECT_FALSE(shape->ContainsPoint(NiPoint3(0.5f, 1.5f, 0.0f), 0.0f)) << "outside the box";
    // On a plane: outside without a margin, inside with one.
    EXPECT_FALSE(shape->ContainsPoint(NiPoint3(-1.0f, 0.0f, 0.0f), 0.0f));
    EXPECT_TRUE(shape->ContainsPoint(NiPoint3(-1.0f, 0.0f, 0.0f), 0.01f));

    // Without a [Planes] section nothing is taken: the status keeps all its bits, and the text
    // stays although its removal was requested.
    CVoskRCPtr<C2DShape> missing = new C2DShape;
    NiPointer<NiNode> plain = MakeNode("Plain", "[Other]\nX=1\n");
    EXPECT_FALSE(missing->ReadFromNode(plain, true));
    EXPECT_EQ(missing->GetStatus(), 0xFFFFFFFFu);
    EXPECT_STREQ(GetNodeUserTextPtr(plain), "[Other]\nX=1\n");
}

TEST(C2DShapeTest, IncompleteTextsAreFinishedFromThePoints)
{
    struct Case {
        const char* text;
        std::uint32_t status;
        std::uint32_t planes;
    };
    // Each row breaks a different part: a Count higher than the lines present, a short plane line
    // with no sphere, then no Count and a box of two numbers.
    const Case cases[] = {
        {"[Planes]\nCount=4\n0=1, 0, 0, -1\n1=-1, 0, 0, -1\n2=0, 1, 0, -1\nBBox=-1, 1, -1, 1\nWB=0, 0, 0, "
         "1\n",
         C2DShape::PLANES_INCOMPLETE, 3},
        // A plane line short of numbers is neither kept nor counted.
        {"[Planes]\nCount=3\n0=1, 0, 0, -1\n1=-1, 0, 0, -1\n2=0, 1\nBBox=-1, 1, -1, 1\n",
         C2DShape::PLANES_INCOMPLETE | C2DShape::SPHERE_MISSING, 2},
        {"[Planes]\nBBox=1, 2\n",
         C2DShape::PLANES_INCOMPLETE | C2DShape::SPHERE_MISSING | C2DShape::BOX_MISSING, 0},
    };
    for (const Case& c : cases) {
        NiPointer<NiNode> node = MakeNode("Road", c.text);
        CVoskRCPtr<C2DShape> shape = new C2DShape;
        EXPECT_FALSE(shape->ReadFromNode(node, true));
        EXPECT_EQ(shape->GetStatus(), c.status) << c.text;
        EXPECT_EQ(shape->GetPlaneCount(), c.planes) << c.text;
        // The text is removed only after a complete read, so a partial one leaves it in place even
        // with the flag set.
        EXPECT_STRNE(GetNodeUserTextPtr(node), "");
    }

    // Count says 4, three read: the rebuilt planes join the three read ones.
    NiPointer<NiNode> node = MakeNode("Road", cases[0].text);
    CVoskRCPtr<C2DShape> shape = new C2DShape;
    shape->ReadFromNode(node, false);
    const std::vector<NiPoint3> points = Polygon(12, 1.0f);
    // Passing false keeps the parts already read; true, as in the tests below, discards them
    // first.
    shape->AddPoints(points.data(), 12, false);
    shape->Finish(true);
    EXPECT_EQ(shape->GetStatus(), 0u);
    EXPECT_EQ(shape->GetPointCount(), 0u);
    EXPECT_GT(shape->GetPlaneCount(), 3u);
}

TEST(C2DShapeTest, BuildsHullPlanesFromOutlinePoints)
{
    CVoskRCPtr<C2DShape> shape = new C2DShape;
    const std::vector<NiPoint3> points = Polygon(12, 10.0f, 100.0f, 50.0f);
    shape->AddPoints(points.data(), 12, true);
    shape->Finish(false);
    EXPECT_EQ(shape->GetStatus(), 0u);
    EXPECT_EQ(shape->GetPlaneCount(), 12u);
    // Hull planes stand upright, so height plays no part: the point at z = 1000 below is still
    // inside.
    for (std::uint32_t i = 0; i < shape->GetPlaneCount(); ++i)
        EXPECT_EQ(shape->GetPlane(i).GetNormal().z, 0.0f);
    EXPECT_NEAR(shape->GetMinX(), 90.0f, 1e-4f);
    EXPECT_NEAR(shape->GetSphere().m_kCenter.x, 100.0f, 1e-3f);
    EXPECT_TRUE(shape->ContainsPoint(NiPoint3(100.0f, 50.0f, 1000.0f), 0.0f));
    // The offset from the centre is (9.5, 9.5), about 13.4 long: beyond the radius of 10, yet
    // within the box of 90..110 by 40..60.
    EXPECT_FALSE(shape->ContainsPoint(NiPoint3(109.5f, 59.5f, 0.0f), 0.0f)) << "in the box, outside the hull";

    // Eight points or fewer build no planes: the box alone decides.
    CVoskRCPtr<C2DShape> few = new C2DShape;
    const std::vector<NiPoint3> octagon = Polygon(8, 10.0f);
    few->AddPoints(octagon.data(), 8, true);
    few->Finish(true);
    EXPECT_EQ(few->GetPlaneCount(), 0u);
    // This point is about 12.1 from the centre, outside the octagon itself, but both coordinates
    // are below 10.
    EXPECT_TRUE(few->ContainsPoint(NiPoint3(9.9f, 7.0f, 0.0f), 0.0f));
}

TEST(C2DShapeTest, AnInvalidatedShapeTakesItsBoxFromThePointsAlone)
{
    // The box read from the text must not survive: Finish spans the points only.
    NiPointer<NiNode> node = MakeNode("Road", kSquareText);
    CVoskRCPtr<C2DShape> shape = new C2DShape;
    ASSERT_TRUE(shape->ReadFromNode(node, false));
    const std::vector<NiPoint3> points = Polygon(12, 10.0f, 100.0f, 50.0f);
    shape->AddPoints(points.data(), 12, true);
    shape->Finish(true);
    // The minima tell the two boxes apart: merging with the old one would give -1 for both, while
    // the maxima would be 110 and 60 either way.
    EXPECT_NEAR(shape->GetMinX(), 90.0f, 1e-4f);
    EXPECT_NEAR(shape->GetMaxX(), 110.0f, 1e-4f);
    EXPECT_NEAR(shape->GetMinY(), 40.0f, 1e-4f);
    EXPECT_NEAR(shape->GetMaxY(), 60.0f, 1e-4f);
    EXPECT_FALSE(shape->ContainsPoint(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f)) << "the old box is gone";
}

} // namespace
