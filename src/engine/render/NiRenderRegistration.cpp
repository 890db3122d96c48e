// Registration of the renderer side's scene-file classes.
#include "engine/render/NiRenderRegistration.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"

// Ties five class names to the create functions of their classes, so that the stream can make an
// object from the name alone. It must run before any scene file naming one of these classes is
// loaded.
void NiRegisterRenderClasses()
{
    NiStream::RegisterLoader("NiCamera", NiCamera::CreateObject);
    NiStream::RegisterLoader("NiScreenPolygon", NiScreenPolygon::CreateObject);
    NiStream::RegisterLoader("NiScreenTexture", NiScreenTexture::CreateObject);
    NiStream::RegisterLoader("NiClusterAccumulator", NiClusterAccumulator::CreateObject);
    NiStream::RegisterLoader("NiAlphaAccumulator", NiAlphaAccumulator::CreateObject);
}
