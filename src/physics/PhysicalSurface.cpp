// Surface records and compact images (see PhysicalSurface.h).
#include "physics/PhysicalSurface.h"

#include "foundation/VoskLog.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCooked.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Turns point clouds, boxes, triangle soups and stored images into kit collision shapes, and keeps
// a compact image (header, vertices, indices) beside the shape. Points arrive in game units and
// are scaled once; images already hold kit units and are used as they are. A new shape replaces
// the old one only after the kit has made it, so a failed build leaves the record as it was. A
// hull gets its image at once, a soup only when GetData asks, with m_uiPendingImage holding the
// kind until then. A hand-fed soup needs BeginSoup, then AddSoupTriangle, then EndSoup.
std::uint32_t Word(const unsigned char* p, std::uint32_t offset)
{
    // Copying the bytes avoids an alignment demand on p + offset, which a cast to a word pointer
    // would make.
    std::uint32_t w;
    std::memcpy(&w, p + offset, 4);
    return w;
}

// Words are stored in the machine's own byte order, so an image reads back correctly only where
// that order is the same.
void SetWord(unsigned char* p, std::uint32_t offset, std::uint32_t value)
{
    std::memcpy(p + offset, &value, 4);
}

// Works in 64 bits because the counts may come straight from an image header: two 32-bit counts
// times 12 would overflow 32 bits and could look small. The sum is rounded up to 16, so a raw size
// of 100 gives 112.
std::uint64_t ImageSize(std::uint64_t vertexCount, std::uint64_t triangleCount)
{
    const std::uint64_t raw = PHYSICS_IMAGE_HEADER + vertexCount * 12 + triangleCount * 12;
    return (raw + 15) & ~std::uint64_t(15);
}

} // namespace

unsigned char* PhysicsImageAllocate(std::uint32_t size)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 becomes 32; a size of
    // 0 still gets 16 bytes.
    const std::size_t rounded = (std::size_t(size) + 15) & ~std::size_t(15);
    void* p = std::aligned_alloc(16, rounded ? rounded : 16);
    // Zeroing gives the header words that PhysicsImageBuild does not write, and the padding at the
    // end, a fixed value, so equal input gives equal bytes.
    if (p)
        std::memset(p, 0, rounded ? rounded : 16);
    return static_cast<unsigned char*>(p);
}

void PhysicsImageFree(unsigned char* image) { std::free(image); }

// The size sits in the upper 24 bits of the word at offset 28: 112 is stored as 28672, and
// shifting right by 8 gives 112 again. Null counts as size 0.
std::uint32_t PhysicsImageGetSize(const unsigned char* image) { return image ? Word(image, 28) >> 8 : 0; }

// Returns a new image that the caller must release with PhysicsImageFree, or null for an unknown
// kind, too large a size, an index out of range or no memory. The indices may be null when
// triangleCount is 0, as hulls pass them.
unsigned char* PhysicsImageBuild(std::uint32_t kind, const float* vertices, std::uint32_t vertexCount,
                                 const std::uint32_t* indices, std::uint32_t triangleCount)
{
    if (kind > PHYSICS_IMAGE_MOVABLE_SOUP)
        return nullptr;
    const std::uint64_t size = ImageSize(vertexCount, triangleCount);
    // Tested before the size is narrowed to 32 bits and shifted into the header word below.
    if (size > PHYSICS_IMAGE_MAX_SIZE)
        return nullptr;
    for (std::uint64_t i = 0; i < std::uint64_t(triangleCount) * 3; ++i)
        if (indices[i] >= vertexCount)
            return nullptr;
    unsigned char* image = PhysicsImageAllocate(static_cast<std::uint32_t>(size));
    if (!image)
        return nullptr;
    SetWord(image, 0, PHYSICS_IMAGE_IDENTIFIER);
    SetWord(image, 4, PHYSICS_IMAGE_VERSION);
    SetWord(image, 8, kind);
    SetWord(image, 12, vertexCount);
    SetWord(image, 16, triangleCount);
    SetWord(image, 28, static_cast<std::uint32_t>(size) << 8);
    // The guards keep memcpy from being called with a null source, which is undefined even for
    // zero bytes.
    if (vertexCount)
        std::memcpy(image + PHYSICS_IMAGE_HEADER, vertices, std::size_t(vertexCount) * 12);
    if (triangleCount)
        std::memcpy(image + PHYSICS_IMAGE_HEADER + std::size_t(vertexCount) * 12, indices,
                    std::size_t(triangleCount) * 12);
    return image;
}

// The order of the tests matters: the header length comes before any header word is read, and the
// counts are matched to byteSize before the vertex and index loops rely on them. The error text is
// written only on failure and may be null.
bool PhysicsImageCheck(const unsigned char* image, std::uint32_t byteSize, VoskString* error)
{
    auto fail = [&](const char* text) {
        if (error)
            *error = VoskString(text);
        return false;
    };
    if (!image || byteSize < PHYSICS_IMAGE_HEADER)
        return fail("surface image shorter than its header");
    if (Word(image, 0) != PHYSICS_IMAGE_IDENTIFIER)
        return fail("surface image has a wrong identifier");
    if (Word(image, 4) != PHYSICS_IMAGE_VERSION)
        return fail("surface image has an unknown version");
    if (Word(image, 8) > PHYSICS_IMAGE_MOVABLE_SOUP)
        return fail("surface image has an unknown shape kind");
    const std::uint32_t vertices = Word(image, 12);
    const std::uint32_t triangles = Word(image, 16);
    const std::uint64_t size = ImageSize(vertices, triangles);
    if (size > byteSize)
        return fail("surface image counts go beyond its size");
    // Three sizes must agree exactly: the one in the header, the one computed from the counts and
    // the one passed in. Trailing bytes are therefore refused too.
    if (PhysicsImageGetSize(image) != byteSize || size != byteSize)
        return fail("surface image size does not match its counts");
    if (vertices == 0)
        return fail("surface image has no vertices");
    // A hull is defined by its points alone, so only soups need triangles.
    if (Word(image, 8) != PHYSICS_IMAGE_HULL && triangles == 0)
        return fail("surface soup image has no triangles");
    const unsigned char* v = image + PHYSICS_IMAGE_HEADER;
    for (std::uint64_t i = 0; i < std::uint64_t(vertices) * 3; ++i) {
        float f;
        std::memcpy(&f, v + i * 4, 4);
        // The bound of 1e7 is in kit units and also turns away finite but huge coordinates.
        if (!std::isfinite(f) || std::fabs(f) > 1e7f)
            return fail("surface image has a vertex that is not finite");
    }
    const unsigned char* t = v + std::size_t(vertices) * 12;
    for (std::uint64_t i = 0; i < std::uint64_t(triangles) * 3; ++i)
        if (Word(t, static_cast<std::uint32_t>(i * 4)) >= vertices)
            return fail("surface image has an index past its vertices");
    return true;
}

// The view points into the image and copies no vertices or indices, so it lasts only as long as
// the image. The counts are taken as they stand; run PhysicsImageCheck first. On null the view is
// left untouched.
bool PhysicsImageView_Get(const unsigned char* image, PhysicsImageView& view)
{
    if (!image)
        return false;
    view.m_uiKind = Word(image, 8);
    view.m_uiVertexCount = Word(image, 12);
    view.m_uiTriangleCount = Word(image, 16);
    view.m_pfVertices = reinterpret_cast<const float*>(image + PHYSICS_IMAGE_HEADER);
    view.m_puiIndices = reinterpret_cast<const std::uint32_t*>(image + PHYSICS_IMAGE_HEADER +
                                                               std::size_t(view.m_uiVertexCount) * 12);
    return true;
}

// Surface record --------------------------------------------------------------------

CPhysicalSurface::CPhysicalSurface(CPhysicalWorldManager* world) : m_pkWorld(world) {}

// A surface without a world asks the kit with a null environment.
float CPhysicalSurface::Margin() const
{
    return PhysKitGetCollisionDistance(m_pkWorld ? m_pkWorld->GetEnvironment() : nullptr);
}

CPhysicalSurface::~CPhysicalSurface()
{
    delete m_pkSoup;
    PhysKitDeleteShape(m_pkShape);
    PhysicsImageFree(m_pucData);
}

// The box is centred on the origin: a size of 2 along an axis spans -1 to 1.
bool CPhysicalSurface::BuildBox(const NiPoint3& size)
{
    return BuildBoxFromCorners(size * -0.5f, size * 0.5f);
}

bool CPhysicalSurface::BuildBoxFromCorners(const NiPoint3& a, const NiPoint3& b)
{
    // Sorting each axis lets the caller pass any two opposite corners in either order.
    const NiPoint3 lo(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
    const NiPoint3 hi(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
    NiPoint3 corners[8];
    // Bits 0, 1 and 2 of i choose the high side in x, y and z: i = 5 gives (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        corners[i] = NiPoint3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    return BuildConvex(8, corners);
}

// Gives the kit all point sets in one call, each as a flat x, y, z list. No surface record is
// touched.
void PhysicsPrebuildConvexHulls(const std::vector<std::vector<NiPoint3>>& pointSets)
{
    // The points in the kit's units exactly as BuildConvex scales them.
    const float scale = GetPhysicsUnitScale();
    std::vector<std::vector<float>> kit(pointSets.size());
    for (std::size_t s = 0; s < pointSets.size(); ++s) {
        const std::vector<NiPoint3>& points = pointSets[s];
        kit[s].resize(points.size() * 3);
        for (std::size_t i = 0; i < points.size(); ++i) {
            kit[s][i * 3] = points[i].x * scale;
            kit[s][i * 3 + 1] = points[i].y * scale;
            kit[s][i * 3 + 2] = points[i].z * scale;
        }
    }
    PhysKitPrebuildHulls(kit);
}

void PhysicsDropPrebuiltConvexHulls() { PhysKitDropPrebuiltHulls(); }

void PhysicsBeginCookedBundle(const char* name) { PhysKitBeginCookedBundle(name); }

void PhysicsEndCookedBundle() { PhysKitEndCookedBundle(); }

bool PhysicsCookedBundleHeldRecords() { return PhysKitCookedBundleHeldRecords(); }

// Builds the shape first and the image second. The result reports the shape only: if the image
// cannot be built, m_pucData becomes null and the call still returns true.
bool CPhysicalSurface::BuildConvex(std::uint32_t count, const NiPoint3* points)
{
    if (!points || count == 0)
        return false;
    if (count > kPhysKitMaxHullPoints) {
        VoskLogDebug(VoskString::Format("Physics: hull '%s' of %u points refused (at most %u)",
                                        m_kName.GetChars(), count, kPhysKitMaxHullPoints)
                         .GetChars());
        return false;
    }
    const float scale = GetPhysicsUnitScale();
    std::vector<float> kit(std::size_t(count) * 3);
    for (std::uint32_t i = 0; i < count; ++i) {
        kit[i * 3] = points[i].x * scale;
        kit[i * 3 + 1] = points[i].y * scale;
        kit[i * 3 + 2] = points[i].z * scale;
    }
    // The stored image: the hull's own points.
    std::vector<float> vertices;
    PhysKitShape* shape = PhysKitCreateHullShape(kit.data(), count, Margin(), &vertices);
    if (!shape)
        return false;
    PhysKitDeleteShape(m_pkShape);
    m_pkShape = shape;
    // Cancels an image still owed by an earlier soup; otherwise GetData would try to read this
    // hull as a soup.
    m_uiPendingImage = kNoPendingImage;
    unsigned char* image = nullptr;
    if (!vertices.empty())
        image = PhysicsImageBuild(PHYSICS_IMAGE_HULL, vertices.data(),
                                  static_cast<std::uint32_t>(vertices.size() / 3), nullptr, 0);
    else
        image = PhysicsImageBuild(PHYSICS_IMAGE_HULL, kit.data(), count, nullptr, 0);
    PhysicsImageFree(m_pucData);
    m_pucData = image;
    return true;
}

// Starting again throws away a soup that was not finished.
void CPhysicalSurface::BeginSoup()
{
    delete m_pkSoup;
    m_pkSoup = new std::vector<float>();
    m_bBuilding = true;
}

// Each triangle adds nine floats, three corners without sharing; EndSoup relies on this. Calls
// outside BeginSoup and EndSoup are ignored.
void CPhysicalSurface::AddSoupTriangle(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2)
{
    if (!m_bBuilding || !m_pkSoup)
        return;
    const float s = GetPhysicsUnitScale();
    for (const NiPoint3* p : {&p0, &p1, &p2}) {
        m_pkSoup->push_back(p->x * s);
        m_pkSoup->push_back(p->y * s);
        m_pkSoup->push_back(p->z * s);
    }
}

// Closes the collection whatever the outcome, so a retry must start with BeginSoup. With no
// triangle added it returns false and the earlier shape stays.
bool CPhysicalSurface::EndSoup(bool movable)
{
    if (!m_bBuilding || !m_pkSoup) {
        m_bBuilding = false;
        return false;
    }
    const std::vector<float> soup = std::move(*m_pkSoup);
    delete m_pkSoup;
    m_pkSoup = nullptr;
    m_bBuilding = false;
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(soup.size() / 3);
    if (vertexCount < 3)
        return false;
    // No corner is shared, so the indices simply count up: 36 floats are 12 vertices, indices 0 to
    // 11, 4 triangles.
    std::vector<std::uint32_t> indices(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i)
        indices[i] = i;
    return AdoptSoup(
        PhysKitCreateSoupShape(soup.data(), vertexCount, indices.data(), vertexCount / 3, movable), movable);
}

// Builds a soup from a collector, going through the cooked records when a cooked folder is set.
// Any soup begun by hand is dropped first.
bool CPhysicalSurface::BuildCollectedSoup(CTriangleCollector& collector, bool filter, bool movable)
{
    namespace cooked = physkit::cooked;
    delete m_pkSoup;
    m_pkSoup = nullptr;
    m_bBuilding = false;
    const bool keep = !cooked::GetFolder().empty();
    cooked::SKey key;
    PhysKitShape* shape = nullptr;
    if (keep) {
        // The source: the collector's geometry, and what the soup makes of
        // its points here (the unit scale, movable or not).
        constexpr std::uint32_t kSoupSource = 0x50554F53; // "SOUP"
        cooked::CHasher hasher(kSoupSource);
        // The scale and the movable flag are part of the key because both change the resulting
        // shape: the same geometry at another scale must not find this record.
        const float scale = GetPhysicsUnitScale();
        const std::uint32_t movableWord = movable ? 1 : 0;
        hasher.Add(&scale, 4);
        hasher.Add(&movableWord, 4);
        collector.AddSource(hasher, CTriangleCollector::MODE_SOUP, filter);
        key = hasher.Finish();
        shape = cooked::TakeSoupShape(key, movable);
    }
    // Reached without a cooked folder or when no record was found; a hit skips fetching and
    // scaling the triangles.
    if (!shape) {
        const CVoskArray<NiPoint3, std::int32_t>& points =
            collector.GetTriangles(CTriangleCollector::MODE_SOUP, filter);
        const float s = GetPhysicsUnitScale();
        // Cuts off points that do not fill a triangle: 11 points give 9.
        const std::uint32_t whole = points.GetSize() / 3 * 3;
        std::vector<float> vertices(std::size_t(whole) * 3);
        for (std::uint32_t i = 0; i < whole; ++i) {
            vertices[i * 3] = points[i].x * s;
            vertices[i * 3 + 1] = points[i].y * s;
            vertices[i * 3 + 2] = points[i].z * s;
        }
        if (whole < 3)
            return false;
        if (keep) {
            // Uses the same key as the lookup above, so both speak of the same source.
            shape = cooked::MakeSoupShape(key, vertices.data(), whole, movable);
        } else {
            std::vector<std::uint32_t> indices(whole);
            for (std::uint32_t i = 0; i < whole; ++i)
                indices[i] = i;
            shape = PhysKitCreateSoupShape(vertices.data(), whole, indices.data(), whole / 3, movable);
        }
    }
    return AdoptSoup(shape, movable);
}

// Takes ownership of the shape. The image is only noted as pending, which saves building it for
// soups whose data nobody asks for.
bool CPhysicalSurface::AdoptSoup(PhysKitShape* shape, bool movable)
{
    if (!shape)
        return false;
    PhysKitDeleteShape(m_pkShape);
    m_pkShape = shape;
    PhysicsImageFree(m_pucData);
    m_pucData = nullptr;
    m_uiPendingImage = movable ? PHYSICS_IMAGE_MOVABLE_SOUP : PHYSICS_IMAGE_STATIC_SOUP;
    return true;
}

// Despite being const, the first call after a soup build creates the image and stores it; later
// calls return the same pointer. The surface keeps ownership, and the next successful build or the
// destructor frees it.
const unsigned char* CPhysicalSurface::GetData() const
{
    if (m_uiPendingImage != kNoPendingImage && m_pkShape) {
        // The soup's separate triangles: vertex i is corner i % 3 of triangle i / 3.
        std::uint32_t vertexCount = 0;
        const float* vertices = PhysKitGetSoupVertices(m_pkShape, vertexCount);
        std::vector<std::uint32_t> indices(vertexCount);
        for (std::uint32_t i = 0; i < vertexCount; ++i)
            indices[i] = i;
        // Nothing is lost by overwriting here: AdoptSoup, which sets the pending kind, has already
        // freed the old image and nulled the pointer.
        m_pucData =
            PhysicsImageBuild(m_uiPendingImage, vertices, vertexCount, indices.data(), vertexCount / 3);
    }
    // Cleared even if the build gave null, so a failed image is not tried again on each call.
    m_uiPendingImage = kNoPendingImage;
    return m_pucData;
}

// Takes over the buffer whatever the result: it is freed on failure and kept as the surface's
// image on success. It must therefore come from PhysicsImageAllocate, and the caller must not use
// it after a failure.
bool CPhysicalSurface::SetCompactSurface(unsigned char* data, VoskString* error)
{
    if (!data) {
        if (error)
            *error = VoskString("no surface image");
        return false;
    }
    const std::uint32_t size = PhysicsImageGetSize(data);
    if (!PhysicsImageCheck(data, size, error)) {
        PhysicsImageFree(data);
        return false;
    }
    return BuildFromImage(data);
}

// The caller keeps its own buffer; the surface works on a copy, made only once the check has
// passed. Error is filled by the check alone, so a false result may come without text.
bool CPhysicalSurface::SetCompactSurfaceCopy(const unsigned char* data, std::uint32_t size, VoskString* error)
{
    if (!PhysicsImageCheck(data, size, error))
        return false;
    unsigned char* copy = PhysicsImageAllocate(size);
    if (!copy)
        return false;
    std::memcpy(copy, data, size);
    return BuildFromImage(copy);
}

// Owns the image from entry: each failure path frees it, and success stores it as m_pucData.
// Expects an image that passed PhysicsImageCheck, since the view reads its counts untested.
bool CPhysicalSurface::BuildFromImage(unsigned char* image)
{
    PhysicsImageView view;
    PhysicsImageView_Get(image, view);
    PhysKitShape* shape = nullptr;
    if (view.m_uiKind == PHYSICS_IMAGE_HULL && view.m_uiVertexCount > kPhysKitMaxHullPoints) {
        VoskLogDebug(VoskString::Format("Physics: hull '%s' of %u points refused (at most %u)",
                                        m_kName.GetChars(), view.m_uiVertexCount, kPhysKitMaxHullPoints)
                         .GetChars());
        PhysicsImageFree(image);
        return false;
    }
    // The vertices go to the kit unscaled, as images hold kit units; scaling them again would
    // shrink or enlarge the shape.
    if (view.m_uiKind == PHYSICS_IMAGE_HULL)
        shape = PhysKitCreateHullShape(view.m_pfVertices, view.m_uiVertexCount, Margin());
    else
        shape = PhysKitCreateSoupShape(view.m_pfVertices, view.m_uiVertexCount, view.m_puiIndices,
                                       view.m_uiTriangleCount, view.m_uiKind == PHYSICS_IMAGE_MOVABLE_SOUP);
    if (!shape) {
        PhysicsImageFree(image);
        return false;
    }
    PhysKitDeleteShape(m_pkShape);
    m_pkShape = shape;
    PhysicsImageFree(m_pucData);
    m_pucData = image;
    m_uiPendingImage = kNoPendingImage;
    return true;
}
