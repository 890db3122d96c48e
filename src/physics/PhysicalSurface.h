// Collision-surface records and their builders, and the compact
// surface image: the project's own stored form of a surface.
//
// Image layout (little-endian, 16-byte aligned, all words u32):
//   0 identifier "KPCS"   4 version (1)   8 shape kind (0 hull, 1 static soup,
//   2 movable soup)   12 vertex count   16 triangle count   20, 24 reserved (0)
//   28 image size << 8 (the upper 24 bits; the low byte is 0)
// then the vertices (3 floats each, kit units) and the triangles (3 vertex
// indices each), the size rounded up to 16 bytes. Images of 16 MiB or more
// cannot be written.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <vector>

struct PhysKitShape;
class CPhysicalWorldManager;
class CTriangleCollector;

enum : std::uint32_t {
    PHYSICS_IMAGE_IDENTIFIER = 0x5343504Bu, // "KPCS"
    PHYSICS_IMAGE_VERSION = 1,
    PHYSICS_IMAGE_HEADER = 32,
    PHYSICS_IMAGE_MAX_SIZE = (1u << 24) - 16,
    PHYSICS_IMAGE_HULL = 0,
    PHYSICS_IMAGE_STATIC_SOUP = 1,
    PHYSICS_IMAGE_MOVABLE_SOUP = 2,
};

// A fresh 16-byte aligned image (free with PhysicsImageFree), or null when it
// would reach 16 MiB or an index is past the vertices.
unsigned char* PhysicsImageBuild(std::uint32_t kind, const float* vertices, std::uint32_t vertexCount,
                                 const std::uint32_t* indices, std::uint32_t triangleCount);
// An aligned copy of size bytes (null for no memory).
unsigned char* PhysicsImageAllocate(std::uint32_t size);
void PhysicsImageFree(unsigned char* image);
// The size the image states: the upper 24 bits of the word at offset 28.
std::uint32_t PhysicsImageGetSize(const unsigned char* image);
// Checks an image of byteSize bytes: identifier, version, kind, counts within
// the size, the stated size equal to byteSize, finite vertices, indices below
// the vertex count. error receives the reason.
bool PhysicsImageCheck(const unsigned char* image, std::uint32_t byteSize, VoskString* error);
// The parts of a checked image.
struct PhysicsImageView {
    std::uint32_t m_uiKind = 0;
    std::uint32_t m_uiVertexCount = 0;
    std::uint32_t m_uiTriangleCount = 0;
    const float* m_pfVertices = nullptr;
    const std::uint32_t* m_puiIndices = nullptr;
};
bool PhysicsImageView_Get(const unsigned char* image, PhysicsImageView& view);

// Builds ahead, on worker threads, the hulls that CPhysicalSurface::
// BuildConvex will be asked for with these point sets; BuildConvex then takes
// the kept hull (the same result). Dropped: the kept hulls nobody asked for.
void PhysicsPrebuildConvexHulls(const std::vector<std::vector<NiPoint3>>& pointSets);
void PhysicsDropPrebuiltConvexHulls();
// The cooked hulls and trees of one load kept in one file named after it
// (see PhysKitBeginCookedBundle).
void PhysicsBeginCookedBundle(const char* name);
void PhysicsEndCookedBundle();
// Whether the open bundle came with records (see PhysKitCookedBundleHeldRecords).
bool PhysicsCookedBundleHeldRecords();

// One surface record: a shape of the kit shared by name.
class CPhysicalSurface {
public:
    explicit CPhysicalSurface(CPhysicalWorldManager* world);
    ~CPhysicalSurface();
    CPhysicalSurface(const CPhysicalSurface&) = delete;
    CPhysicalSurface& operator=(const CPhysicalSurface&) = delete;

    const VoskString& GetName() const { return m_kName; }
    void SetName(const VoskString& name) { m_kName = name; }
    CPhysicalWorldManager* GetWorld() const { return m_pkWorld; }
    // The kit shape ("surface manager"), null until built.
    PhysKitShape* GetShape() const { return m_pkShape; }
    // The compact image the record keeps (owned), or null. A soup's image is
    // made from its shape when first asked for (a race never asks).
    const unsigned char* GetData() const;
    bool IsBuilding() const { return m_bBuilding; }

    // Builders, all in game units (scaled on entry).
    bool BuildBox(const NiPoint3& size);
    bool BuildBoxFromCorners(const NiPoint3& a, const NiPoint3& b);
    bool BuildConvex(std::uint32_t count, const NiPoint3* points);
    // Polygon soup: BeginSoup replaces any builder; AddSoupTriangle adds while
    // building; EndSoup (movable) compiles it into the record's shape.
    void BeginSoup();
    void AddSoupTriangle(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2);
    bool EndSoup(bool movable);
    // The soup of the collector's triangles (its soup mode, filter as given)
    // compiled as EndSoup does. With a cooked folder, the soup and its tree
    // kept there for the collector's source are taken instead of converting
    // the triangles again (and kept there when new): the same soup.
    bool BuildCollectedSoup(CTriangleCollector& collector, bool filter, bool movable);
    // Takes the image over (freed with the record, also when it fails the
    // check) and builds the shape from it; false with error for a bad image.
    bool SetCompactSurface(unsigned char* data, VoskString* error = nullptr);
    // The same from a copy of size bytes.
    bool SetCompactSurfaceCopy(const unsigned char* data, std::uint32_t size, VoskString* error = nullptr);

private:
    // The collision margin of the world's environment (the kit's default without one).
    float Margin() const;
    bool BuildFromImage(unsigned char* image);
    // Takes a soup's shape of separate triangles (false for null); its image
    // is made when asked for.
    bool AdoptSoup(PhysKitShape* shape, bool movable);

    VoskString m_kName = VoskString("Undefined");
    CPhysicalWorldManager* m_pkWorld = nullptr;
    std::vector<float>* m_pkSoup = nullptr; // the soup builder, kit units
    PhysKitShape* m_pkShape = nullptr;
    mutable unsigned char* m_pucData = nullptr;
    // The kind of soup image GetData makes from the shape, while it has none.
    mutable std::uint32_t m_uiPendingImage = kNoPendingImage;
    static constexpr std::uint32_t kNoPendingImage = ~0u;
    bool m_bBuilding = false;
};
