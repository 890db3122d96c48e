// Compact surface images: an image either fails its check or builds a surface.
#include "FuzzCommon.h"
#include "physics/PhysicalSurface.h"

#include <cstdint>
#include <cstring>

// Copies the input into an image buffer, checks it, and requires the surface to accept exactly the
// images that pass the check; a failed check must also give an error text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > PHYSICS_IMAGE_MAX_SIZE)
        return 0;
    const std::uint32_t bytes = static_cast<std::uint32_t>(size);
    unsigned char* image = PhysicsImageAllocate(bytes);
    if (!image)
        return 0;
    // An empty input may come with a null pointer, which memcpy must not be given.
    if (size)
        std::memcpy(image, data, size);
    VoskString error;
    const bool good = PhysicsImageCheck(image, bytes, &error);
    FUZZ_CHECK(good || !error.IsEmpty());
    CPhysicalSurface surface(nullptr);
    if (good)
        FUZZ_CHECK(surface.SetCompactSurfaceCopy(image, bytes, &error));
    else
        FUZZ_CHECK(!surface.SetCompactSurfaceCopy(image, bytes, nullptr));
    PhysicsImageFree(image);
    return 0;
}
