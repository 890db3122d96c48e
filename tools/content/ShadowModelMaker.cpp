// The shadow model of the demo car: two corner boxes a little inside the
// car's body and cabin, so the shadow hugs the car.
#include "ShadowModelMaker.h"
#include "SceneMaker.h"

#include "engine/geometry/NiTriShape.h"

namespace content {

namespace {

// A box of its eight corners (only the points matter: the caster takes
// their convex hull).
NiPointer<NiTriShape> Corners(const char* name, const NiPoint3& lo, const NiPoint3& hi)
{
    return MakeBoxShape(name, lo, hi);
}

} // namespace

NiPointer<NiNode> MakeShadowModel()
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("ShadowModel");
    NiPointer<NiNode> node = new NiNode;
    node->SetName("ShadowNode");
    root->AttachChild(node);
    node->AttachChild(Corners("ShadowBody", NiPoint3(-7.0f, -20.5f, -2.0f), NiPoint3(7.0f, 20.5f, 5.0f)));
    node->AttachChild(Corners("ShadowCabin", NiPoint3(-6.0f, -8.5f, 5.0f), NiPoint3(6.0f, 6.5f, 10.0f)));
    return root;
}

} // namespace content
