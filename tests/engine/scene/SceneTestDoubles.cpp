/*
 * Defines the type records that the scene test doubles declare.
 */
#include "SceneTestDoubles.h"

NiImplementTypeRecord(scenetest::TestProperty, NiProperty);
NiImplementTypeRecord(scenetest::TestController, NiTimeController);
NiImplementTypeRecord(scenetest::DrawLeaf, NiAVObject);
