// Glowable geometry: the glow map goes off and comes back, nothing happens
// when the state is unchanged, and a texturing property used elsewhere is
// copied before it is touched.
#include "vehicle/physics/GlowableObject.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "level/EntityTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Holds the two textures that the properties are built from. The tests compare texture pointers,
// so a glow map that comes back must carry the very same texture.
class GlowableObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_spBase = NiSourceTexture::Create("textures/body.bmp");
        m_spGlow = NiSourceTexture::Create("textures/lights.bmp");
        ASSERT_TRUE(m_spBase && m_spGlow);
    }

    // A property with a base map and a glow map (texture set 1, clamped, bilinear).
    NiTexturingProperty* MakeProperty()
    {
        // Returned with no owner yet: the caller attaches it to a shape or node, which then keeps
        // it alive.
        auto* property = new NiTexturingProperty;
        property->SetBaseTexture(m_spBase);
        // The set, clamp and filter are chosen here and checked after switching off and on, so a
        // map rebuilt from the texture alone would be noticed.
        auto* glow = new NiTexturingProperty::Map(m_spGlow, 1, NiTexturingProperty::CLAMP_S_CLAMP_T,
                                                  NiTexturingProperty::FILTER_BILERP);
        glow->SetK(-20);
        property->SetGlowMap(glow);
        return property;
    }

    // Looks in the object's own property list and not in those of its parents. Null can mean no
    // property, no glow map or a map without a texture.
    static NiTexture* GlowOf(NiAVObject* geometry)
    {
        auto* property = FindTexturingProperty(geometry->GetPropertyList());
        auto* map = property ? property->GetMap(NiTexturingProperty::GLOW_INDEX) : nullptr;
        return map ? map->GetTexture() : nullptr;
    }

    NiPointer<NiSourceTexture> m_spBase;
    NiPointer<NiSourceTexture> m_spGlow;
};

TEST_F(GlowableObjectTest, SwitchesTheGlowMapOffAndBack)
{
    NiPointer<NiTriShape> shape = entity_test::MakeCubeShape(1.0f);
    // The raw pointer stays valid because the shape holds the property for the whole test.
    NiTexturingProperty* own = MakeProperty();
    shape->AttachProperty(own);
    CVoskRCPtr<CGlowableObject> glow(new CGlowableObject);
    glow->SetGeometry(shape);
    EXPECT_EQ(glow->GetTexturingProperty(), own) << "used by nothing else: kept";
    EXPECT_TRUE(glow->HasGlowMap());
    EXPECT_TRUE(glow->IsOn());

    // The glow starts switched on, so this call has nothing to do and must leave the map in place.
    glow->SetOn(true); // unchanged
    EXPECT_EQ(GlowOf(shape), m_spGlow.Get());
    glow->SetOn(false);
    EXPECT_EQ(GlowOf(shape), nullptr);
    EXPECT_EQ(own->GetBaseMap()->GetTexture(), m_spBase.Get()) << "the base map stays";
    // A second off must not save the now empty glow slot over the remembered map, or the next
    // switch on would have nothing to restore.
    glow->SetOn(false); // unchanged
    EXPECT_EQ(GlowOf(shape), nullptr);
    glow->SetOn(true);
    ASSERT_EQ(GlowOf(shape), m_spGlow.Get());
    // Fetched after the switch back on, since a pointer taken earlier might refer to a map that is
    // no longer there.
    const NiTexturingProperty::Map* map = own->GetMap(NiTexturingProperty::GLOW_INDEX);
    EXPECT_EQ(map->GetTextureIndex(), 1u);
    EXPECT_EQ(map->GetClampMode(), static_cast<unsigned int>(NiTexturingProperty::CLAMP_S_CLAMP_T));
    EXPECT_EQ(map->GetFilterMode(), static_cast<unsigned int>(NiTexturingProperty::FILTER_BILERP));
    EXPECT_EQ(map->GetK(), -20);
}

// Switching the glow changes the property itself, so a property that others use would lose its
// glow for them too. Binding therefore gives the geometry a copy of its own.
TEST_F(GlowableObjectTest, SharedOrInheritedPropertyIsCopiedFirst)
{
    // Shared by two shapes: the bound one gets a copy, the other keeps its glow.
    NiPointer<NiTriShape> bound = entity_test::MakeCubeShape(1.0f);
    NiPointer<NiTriShape> other = entity_test::MakeCubeShape(1.0f);
    NiTexturingProperty* shared = MakeProperty();
    // Attached to both shapes before the binding, because SetGeometry is the point at which the
    // sharing is noticed.
    bound->AttachProperty(shared);
    other->AttachProperty(shared);
    CVoskRCPtr<CGlowableObject> glow(new CGlowableObject);
    glow->SetGeometry(bound);
    ASSERT_NE(glow->GetTexturingProperty(), nullptr);
    EXPECT_NE(glow->GetTexturingProperty(), shared);
    // The copy has also taken the shared property's place on the shape; otherwise SetOn would
    // change something that is never drawn.
    EXPECT_EQ(FindTexturingProperty(bound->GetPropertyList()), glow->GetTexturingProperty());
    glow->SetOn(false);
    EXPECT_EQ(GlowOf(bound), nullptr);
    EXPECT_EQ(GlowOf(other), m_spGlow.Get());

    // Inherited from a node above: the copy goes onto the shape itself.
    NiPointer<NiNode> parent = new NiNode;
    NiTexturingProperty* above = MakeProperty();
    parent->AttachProperty(above);
    // The child starts without a texturing property of its own and would be drawn with the one
    // from its parent. The parent keeps it alive.
    NiTriShape* child = entity_test::MakeCubeShape(1.0f);
    parent->AttachChild(child);
    CVoskRCPtr<CGlowableObject> glow2(new CGlowableObject);
    glow2->SetGeometry(child);
    // Binding alone puts the copy on the child, before any switch is made.
    EXPECT_NE(FindTexturingProperty(child->GetPropertyList()), nullptr);
    glow2->SetOn(false);
    EXPECT_EQ(GlowOf(child), nullptr);
    EXPECT_NE(above->GetMap(NiTexturingProperty::GLOW_INDEX), nullptr) << "the node's property is untouched";
}

TEST_F(GlowableObjectTest, WithoutGlowMapOrGeometryNothingHappens)
{
    CVoskRCPtr<CGlowableObject> glow(new CGlowableObject);
    glow->SetOn(false); // nothing bound
    // With nothing bound the call is ignored, so the state does not claim an off that never took
    // place.
    EXPECT_TRUE(glow->IsOn());

    NiPointer<NiTriShape> bare = entity_test::MakeCubeShape(1.0f);
    glow->SetGeometry(bare);
    // Neither the shape nor a parent has a texturing property, and none is made for it.
    EXPECT_EQ(glow->GetTexturingProperty(), nullptr);
    glow->SetOn(false);

    NiPointer<NiTriShape> plain = entity_test::MakeCubeShape(1.0f);
    // Has a base map but no glow map, which is a different case from having no property.
    auto* property = new NiTexturingProperty;
    property->SetBaseTexture(m_spBase);
    plain->AttachProperty(property);
    glow->SetGeometry(plain);
    EXPECT_FALSE(glow->HasGlowMap());
    glow->SetOn(false);
    // A full cycle of off and on, as restoring is where a map could wrongly be created.
    glow->SetOn(true);
    EXPECT_EQ(GlowOf(plain), nullptr) << "no glow map is invented";
    // Null is a valid argument and releases the binding.
    glow->SetGeometry(nullptr);
    EXPECT_EQ(glow->GetGeometry(), nullptr);
}

} // namespace
