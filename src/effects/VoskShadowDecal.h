// What the decal shadows (projected quad and volume) share: their drawn shape
// with its arrays and properties, hanging it under the caster's parent with a
// world transform of identity, the chunk hint of an object's visibility
// record and the small shift that keeps a decal off the road's centre seam.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"

#include <cstdint>

class CVoskGameObject;
class CVoskNiRuntimeLightingManager;
class NiNode;
class NiTexture;
class NiTriShape;

// A shape of the name with room for the vertices: black, no normals, one
// texture set, the triangle list 0 .. n - 1 and no triangle drawn; blended
// (flags 0x00ED), depth tested without writing, vertex colours as emissive,
// and textured (apply mode 2, bilinear) when a texture is given.
NiPointer<NiTriShape> MakeShadowShape(const char* name, std::uint16_t vertices, NiTexture* texture);
// New arrays of the size keeping the first vertices; the drawn triangles are
// kept where they still fit.
void ResizeShadowShape(NiTriShape* shape, std::uint16_t vertices);
// Moves the shape under the parent when it hangs elsewhere; true when it moved.
bool AttachShadowShape(NiTriShape* shape, NiNode* parent);
// The inverse of the parent's world rotation and translation, so the shape's
// vertices are world positions.
void CancelParentTransform(NiTriShape* shape, const NiNode* parent);
// The chunk hint of the object's visibility record (-1 without one).
std::int32_t ShadowChunkHint(const CVoskGameObject* owner);
// The decal's sideways shift on a race track (0 elsewhere).
void ShadowChunkShift(CVoskNiRuntimeLightingManager* manager, const NiPoint3& position, std::int32_t hint,
                      float& dx, float& dy);
