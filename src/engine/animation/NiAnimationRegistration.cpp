// Registers the key classes and the streamable animation classes.
#include "engine/animation/NiAnimationRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/core/NiStream.h"

void NiRegisterAnimationClasses()
{
    NiRegisterKeyTypes();

    // Key data and text keys.
    NiStream::RegisterLoader("NiFloatData", NiFloatData::CreateObject);
    NiStream::RegisterLoader("NiPosData", NiPosData::CreateObject);
    NiStream::RegisterLoader("NiColorData", NiColorData::CreateObject);
    NiStream::RegisterLoader("NiKeyframeData", NiKeyframeData::CreateObject);
    NiStream::RegisterLoader("NiMorphData", NiMorphData::CreateObject);
    NiStream::RegisterLoader("NiUVData", NiUVData::CreateObject);
    NiStream::RegisterLoader("NiTextKeyExtraData", NiTextKeyExtraData::CreateObject);
}
