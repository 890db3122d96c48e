// Fast world-transform update for objects that move every frame (wheels and
// car bodies): no controllers, no bounds, scales optionally ignored.
#pragma once

class NiAVObject;

// Modes: 0 ignore scales; 1 ignore them while both are exactly 1, else the
// full product; 2 the full product; any other mode leaves the object alone.
// The world velocity becomes the displacement of this update.
void UpdateWorldTransformsFast(NiAVObject* object, bool recurse, int mode);
