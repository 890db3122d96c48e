/*
 * Checks how cars are recoloured, through vertex colours and through materials. The [CarLook] text
 * of a node picks a palette entry, counted from 1; painting turns a base colour into its grey
 * average and multiplies that by the entry. VertexPaintSettings remembers the last palette in
 * m_kPrevious, which lets a repaint undo the earlier tint, so the Apply calls of a test build on
 * each other and cannot be reordered.
 */
#include "app/AppTestSupport.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiVertexPaintIterator.h"
#include "engine/scene/NiMaterialProperty.h"

namespace {

using apptest::MakeNode;
using apptest::MakeStrip;

VoskColorSet Colors(std::initializer_list<NiColor> colors)
{
    VoskColorSet set;
    for (const NiColor& c : colors)
        set.Add(c);
    return set;
}

// Takes a tolerance because tints such as 0.4 * 0.25 are not exact in floating point.
void ExpectColor(const NiColor& c, float r, float g, float b)
{
    EXPECT_NEAR(c.r, r, 1e-6f);
    EXPECT_NEAR(c.g, g, 1e-6f);
    EXPECT_NEAR(c.b, b, 1e-6f);
}

TEST(VoskNiVertexPaintTest, PaletteIndexFromTheNodeText)
{
    // With these four entries, 2 in the text means index 1, while 9 lies past the end and falls
    // back to index 0. Zero, an empty value and a word give -1, meaning no entry.
    const VoskColorSet four = Colors({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
    const VoskColorSet empty;
    CVoskNiVertexPaintIterator painter(1, PAINT_TARGET_VERTEX_COLORS, four, empty, false);
    CVoskNiVertexPaintIterator bare(1, PAINT_TARGET_VERTEX_COLORS, empty, empty, false);
    struct Case {
        const char* text;
        int index;
        // Stays -1 in each case: without a palette there is no entry to name.
        int indexWithoutPalette;
    };
    const Case cases[] = {
        {nullptr, -1, -1},
        {"[CarLook]\nColorIndex=2\n", 1, -1},
        {"[CarLook]\nColorIndex=0\n", -1, -1},
        {"[CarLook]\nColorIndex=9\n", 0, -1},
        {"[CarLook]\nColorIndex=\n", -1, -1},
        {"[CarLook]\nColorIndex=red\n", -1, -1},
        {"[Other]\nColorIndex=2\n", -1, -1},
    };
    for (const Case& c : cases) {
        NiPointer<NiNode> node = MakeNode("Part", c.text);
        EXPECT_EQ(painter.GetColorIndex(node), c.index) << (c.text ? c.text : "none");
        EXPECT_EQ(bare.GetColorIndex(node), c.indexWithoutPalette);
    }
}

// A car whose painted part names palette entry 1 and another part none.
struct Car {
    NiPointer<NiNode> root;
    NiPointer<NiTriShape> body;
    NiPointer<NiTriShape> glass;
};

Car MakeCar()
{
    Car car;
    car.root = MakeNode("Car");
    NiPointer<NiNode> paint = MakeNode("Paint", "[CarLook]\nColorIndex=1\n");
    // The average of the three channels is 0.4, the grey from which the expected tints follow. The
    // alpha of 0.5 shows whether painting leaves it alone.
    const NiColorA base(0.6f, 0.3f, 0.3f, 0.5f);
    car.body = MakeStrip(1, 0.0f, &base);
    car.glass = MakeStrip(1, 0.0f, &base);
    paint->AttachChild(car.body);
    car.root->AttachChild(paint);
    // Hangs directly under the root, outside the Paint node, so no text gives the glass a palette
    // entry.
    car.root->AttachChild(car.glass);
    return car;
}

TEST(VoskNiVertexPaintTest, VertexColoursGreyTintAndRepaint)
{
    Car car = MakeCar();
    VertexPaintSettings settings;
    EXPECT_EQ(settings.Apply(car.root, Colors({{1.0f, 0.5f, 0.25f}})), 1u);
    // Read again after each Apply below, which works because painting writes into the same colour
    // array.
    const NiColorA* colors = car.body->GetModelData()->GetColors();
    // Grey 0.4 times (1, 0.5, 0.25) gives (0.4, 0.2, 0.1).
    ExpectColor(NiColor(colors[0].r, colors[0].g, colors[0].b), 0.4f, 0.2f, 0.1f);
    EXPECT_EQ(colors[0].a, 0.5f);
    EXPECT_TRUE(car.body->GetModelData()->GetChangeFlags() & NiGeometryData::COLOR_MASK);
    // A part without a palette entry stays as it was.
    EXPECT_EQ(car.glass->GetModelData()->GetColors()[0].r, 0.6f);

    EXPECT_EQ(settings.Apply(car.root, Colors({{0.5f, 0.5f, 1.0f}})), 1u);
    // Computed from the grey: 0.4 times (0.5, 0.5, 1). Tinting the already tinted colour would
    // give (0.2, 0.1, 0.1).
    ExpectColor(NiColor(colors[0].r, colors[0].g, colors[0].b), 0.2f, 0.2f, 0.4f);
    // m_kPrevious equals the palette just used, so painting with it must change nothing, even
    // though the argument is the settings' own member.
    EXPECT_EQ(settings.Apply(car.root, settings.m_kPrevious), 1u);
    ExpectColor(NiColor(colors[0].r, colors[0].g, colors[0].b), 0.2f, 0.2f, 0.4f);

    // Black stays black through repaints.
    NiColorA* writable = car.body->GetModelData()->GetColors();
    writable[1] = NiColorA(0, 0, 0, 1);
    settings.Apply(car.root, Colors({{0.3f, 0.9f, 0.1f}}));
    settings.Apply(car.root, Colors({{1.0f, 0.2f, 0.7f}}));
    EXPECT_EQ(writable[1].r + writable[1].g + writable[1].b, 0.0f);

    // A previous set shorter than the indices used is not read past its end.
    settings.m_kPrevious.RemoveAll();
    // No value is checked; the call only has to cope with an empty previous set while the body
    // still asks for index 0.
    settings.Apply(car.root, Colors({{1.0f, 1.0f, 1.0f}}));
}

TEST(VoskNiVertexPaintTest, MaterialsAreCopiedWhenSharedAndRepaintedLikeVertexColours)
{
    Car first = MakeCar();
    Car second = MakeCar();
    // Both cars start with this one material, so painting the first must not show on the second.
    NiPointer<NiMaterialProperty> shared = new NiMaterialProperty;
    shared->SetDiffuseColor(NiColor(0.6f, 0.3f, 0.3f));
    first.body->AttachProperty(shared);
    second.body->AttachProperty(shared);
    NiPointer<NiMaterialProperty> glass = new NiMaterialProperty;
    glass->SetDiffuseColor(NiColor(0.9f, 0.0f, 0.0f));
    first.glass->AttachProperty(glass);

    VertexPaintSettings settings;
    settings.m_uiTarget = PAINT_TARGET_MATERIALS;
    // The result counts the tinted body only, although the glass is greyed as well.
    EXPECT_EQ(settings.Apply(first.root, Colors({{1.0f, 0.5f, 0.25f}})), 1u);
    auto* own = static_cast<NiMaterialProperty*>(first.body->GetProperty(NiProperty::MATERIAL));
    ASSERT_NE(own, shared.Get());
    ExpectColor(own->GetDiffuseColor(), 0.4f, 0.2f, 0.1f);
    ExpectColor(shared->GetDiffuseColor(), 0.6f, 0.3f, 0.3f);
    // Every material is greyed; only palette parts are tinted.
    // The test holds the glass material too, so the car paints its own copy.
    auto* ownGlass = static_cast<NiMaterialProperty*>(first.glass->GetProperty(NiProperty::MATERIAL));
    // The average of (0.9, 0, 0) is 0.3, and no tint follows.
    ExpectColor(ownGlass->GetDiffuseColor(), 0.3f, 0.3f, 0.3f);

    const unsigned int revision = own->GetRevisionID();
    EXPECT_EQ(settings.Apply(first.root, Colors({{0.5f, 0.5f, 1.0f}})), 1u);
    ASSERT_EQ(first.body->GetProperty(NiProperty::MATERIAL), own) << "no longer shared: painted in place";
    ExpectColor(own->GetDiffuseColor(), 0.2f, 0.2f, 0.4f);
    // One repaint raises the revision by exactly one.
    EXPECT_EQ(own->GetRevisionID(), revision + 1);

    // A new model is greyed first.
    settings.Apply(second.root, Colors({{1.0f, 1.0f, 1.0f}}));
    auto* secondOwn = static_cast<NiMaterialProperty*>(second.body->GetProperty(NiProperty::MATERIAL));
    // The second car still had the unpainted shared material, so its grey is 0.4. Undoing the
    // previous palette on it would give a wrong base.
    ExpectColor(secondOwn->GetDiffuseColor(), 0.4f, 0.4f, 0.4f);
}

} // namespace
