// Registers the key classes and the streamable animation classes.
#include "engine/animation/NiAnimationRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiFloatController.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiMorpherController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTextureControllers.h"
#include "engine/core/NiStream.h"

// Fills the key-operation rows first, then gives the stream a create function for each concrete
// key data, text key, controller and sequence class, filed under the class's name as a string. No
// object is made here; only function addresses are handed over, and the stream can call them when
// a scene file names the class. NiFloatController has no entry because it is only a base, with a
// protected constructor and no CreateObject.
void NiRegisterAnimationClasses()
{
    // Keys are read through these rows, and NiKeyOps::Load fails the load when a row's entry is
    // missing, so they must be filled before any scene file with keys is read.
    NiRegisterKeyTypes();

    // Key data and text keys.
    NiStream::RegisterLoader("NiFloatData", NiFloatData::CreateObject);
    NiStream::RegisterLoader("NiPosData", NiPosData::CreateObject);
    NiStream::RegisterLoader("NiColorData", NiColorData::CreateObject);
    NiStream::RegisterLoader("NiKeyframeData", NiKeyframeData::CreateObject);
    NiStream::RegisterLoader("NiMorphData", NiMorphData::CreateObject);
    NiStream::RegisterLoader("NiUVData", NiUVData::CreateObject);
    NiStream::RegisterLoader("NiTextKeyExtraData", NiTextKeyExtraData::CreateObject);

    // Controllers.
    NiStream::RegisterLoader("NiAlphaController", NiAlphaController::CreateObject);
    NiStream::RegisterLoader("NiMaterialColorController", NiMaterialColorController::CreateObject);
    NiStream::RegisterLoader("NiFlipController", NiFlipController::CreateObject);
    NiStream::RegisterLoader("NiUVController", NiUVController::CreateObject);
    NiStream::RegisterLoader("NiKeyframeController", NiKeyframeController::CreateObject);
    NiStream::RegisterLoader("NiPathController", NiPathController::CreateObject);
    NiStream::RegisterLoader("NiLookAtController", NiLookAtController::CreateObject);
    NiStream::RegisterLoader("NiGeomMorpherController", NiGeomMorpherController::CreateObject);
    NiStream::RegisterLoader("NiKeyframeManager", NiKeyframeManager::CreateObject);
    NiStream::RegisterLoader("NiSequence", NiSequence::CreateObject);
    NiStream::RegisterLoader("NiSequenceStreamHelper", NiSequenceStreamHelper::CreateObject);
}
