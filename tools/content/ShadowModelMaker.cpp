// The shadow model of the demo car: two corner boxes a little inside the
// car's body and cabin, so the shadow hugs the car.
#include "ShadowModelMaker.h"

#include "engine/geometry/NiTriShape.h"

namespace content {

namespace {

// A box of its eight corners (only the points matter: the caster takes
// their convex hull).
NiPointer<NiTriShape> Corners(const char* name, const NiPoint3& lo, const NiPoint3& hi)
{
    auto* p = new NiPoint3[8];
    for (int i = 0; i < 8; ++i)
        p[i] = NiPoint3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    static constexpr std::uint16_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto* list = new std::uint16_t[36];
    for (int i = 0; i < 36; ++i)
        list[i] = kFaces[i];
    NiPointer<NiTriShape> shape = new NiTriShape(8, p, nullptr, nullptr, nullptr, 12, list);
    shape->SetName(name);
    return shape;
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
