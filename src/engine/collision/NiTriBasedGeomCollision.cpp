// Collision queries of triangle geometry by collision mode: the overlap test
// and the contact search against another object over a time step, and the
// ray query. Geometry whose positions are withheld (static track geometry)
// answers from its bounds as if it had no finer collision data.
#include "engine/collision/NiTriBasedGeomCollision.h"

#include "engine/collision/NiBoundingVolumeRoutines.h"
#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiOBBNode.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/collision/NiTriIntersector.h"
#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/scene/NiNode.h"

#include <new>

namespace {

using Mode = NiAVObject::PropagationMode;

// ---------------------------------------------------------------------------
// Collision trees for triangle geometry, installed at start-up.

NiOBBRoot* CreateTree(std::uint16_t usTriangles, const std::uint16_t* pusList, const NiPoint3* pkModel,
                      NiPoint3* pkWorld, int iLeafThreshold)
{
    // The leaves point into the world buffer and read the model triangles:
    // without either, or without triangles, there is nothing to build.
    if (usTriangles == 0 || !pusList || !pkModel || !pkWorld)
        return nullptr;
    // The nothrow form turns an allocation failure into null, which passes the check below and
    // reaches the caller the same way as geometry with nothing to build.
    NiOBBRoot* pkRoot = new (std::nothrow) NiOBBRoot(usTriangles, pusList, pkModel, pkWorld, iLeafThreshold);
    // A root without a tree is freed here, so a non-null root has a tree when it is handed out and
    // callers need to test only the root pointer.
    if (pkRoot && !pkRoot->GetTree()) {
        delete pkRoot;
        return nullptr;
    }
    return pkRoot;
}

// Counterpart of CreateTree and installed together with it. Roots are made with new, so whoever
// replaces one service must replace the other to match. A null root is harmless to delete.
void DeleteTree(NiOBBRoot* pkRoot) { delete pkRoot; }

// The initializer runs the installation during static initialization of this file, before main on
// the usual platforms. The bool exists only to give the call a variable to initialize.
const bool s_bTreesInstalled = [] {
    NiInstallCollisionTrees();
    return true;
}();

// ---------------------------------------------------------------------------
// Helpers

bool PositionsWithheld(const NiTriBasedGeom* pkGeom)
{
    // Geometry without model data counts as withheld too, so a caller that gets false may rely on
    // the data being there.
    const NiGeometryData* pkData = pkGeom->GetModelData();
    return !pkData || (pkData->GetDataFlags() & NiGeometryData::POSITIONS_WITHHELD);
}

// The mode a triangle geometry answers by: bounds only while its positions
// are withheld.
Mode ModeOf(const NiTriBasedGeom* pkGeom)
{
    // Only the two modes that read vertices are lowered to PROPAGATE_NONE. CONTINUE passes through
    // unchanged, and the queries below test for it themselves. The mode is worked out anew for
    // each query, so a change of the data flags takes effect on the next one.
    const Mode eMode = pkGeom->GetPropagationMode();
    if ((eMode == NiAVObject::USE_TRIANGLES || eMode == NiAVObject::USE_OBBS) && PositionsWithheld(pkGeom))
        return NiAVObject::PROPAGATE_NONE;
    return eMode;
}

// Makes the world positions exist and current before triangles are read.
void UpdateWorldPositions(NiTriBasedGeom* pkGeom)
{
    // The order matters: the buffer has to exist before the update can bring its contents up to
    // the current world transform.
    pkGeom->CreateWorldVertices();
    pkGeom->UpdateWorldVertices();
}

std::uint16_t TriangleCount(const NiTriBasedGeom* pkGeom)
{
    // Geometry without triangle data yields 0, which makes every loop over its triangles end at
    // once with no contact.
    const NiTriBasedGeomData* pkData = pkGeom->GetTriData();
    return pkData ? pkData->GetTriangleCount() : 0;
}

// The object's world volume placed with its world transform, or null when it
// has no model volume.
NiBoundingVolume* PlacedWorldVolume(NiAVObject* pkObject)
{
    // Both volumes belong to the object. The world copy is recomputed from the model volume on
    // each call, so the returned pointer shows the transform of this moment and a later call for
    // the same object overwrites what it points to.
    NiBoundingVolume* pkModel = pkObject->GetModelABV();
    NiBoundingVolume* pkWorld = pkObject->GetWorldABV();
    if (!pkModel || !pkWorld)
        return nullptr;
    pkWorld->UpdateWorldData(*pkModel, pkObject->GetWorldTransform());
    return pkWorld;
}

// Gives the geometry a volume made by the installed factory when it has
// none; true when it has one afterwards.
bool EnsureVolume(NiTriBasedGeom* pkGeom)
{
    if (pkGeom->GetModelABV())
        return true;
    // The factory is an installed hook and may be absent; the geometry then stays without a
    // volume, and each caller decides what that means for its answer.
    if (!NiBoundingVolumeCreateFromVertices)
        return false;
    const NiGeometryData* pkData = pkGeom->GetModelData();
    // Without model data the count handed to the factory is 0. A null result from the factory is
    // treated like a missing factory.
    NiBoundingVolume* pkVolume =
        NiBoundingVolumeCreateFromVertices(pkData ? pkData->GetVertexCount() : 0, pkGeom->GetModelVertices());
    if (!pkVolume)
        return false;
    // The volume is read back after being set instead of being assumed, so true means that
    // PlacedWorldVolume will find a model volume.
    pkGeom->SetModelABV(pkVolume); // the world copy is placed there
    return pkGeom->GetModelABV() != nullptr;
}

// Any triangle of the geometry against the object's world volume.
bool TrianglesTouchVolume(NiTriBasedGeom* pkTris, NiAVObject* pkVolumeObject, float fTime)
{
    // Placed once before the loop, because the object's transform does not change while the
    // triangles are tested.
    const NiBoundingVolume* pkVolume = PlacedWorldVolume(pkVolumeObject);
    if (!pkVolume)
        return false;
    const std::uint16_t usTriangles = TriangleCount(pkTris);
    for (std::uint16_t t = 0; t < usTriangles; t++) {
        NiPoint3 *p0, *p1, *p2;
        // The three pointers lead into the world vertex buffer, so UpdateWorldPositions must have
        // run for this geometry. A null first pointer means there are no world vertices, and the
        // whole test then answers false.
        pkTris->GetWorldTriangle(t, p0, p1, p2);
        if (!p0)
            return false;
        // The first touching triangle settles the answer. Both velocities go in, so a contact that
        // begins only later in the step counts as well.
        if (NiBoundingVolumeDispatch(fTime, pkVolume, pkVolumeObject->GetWorldVelocity(), *p0, *p1, *p2,
                                     pkTris->GetWorldVelocity()))
            return true;
    }
    return false;
}

// Brings the geometry's tree up to the query: built on first use, moving
// with the geometry over the step. Null when the geometry has no tree.
NiOBBRoot* PrepareTree(NiTriBasedGeom* pkGeom, const NiCollisionPairSide& kSide, float fTime)
{
    // The leaf threshold comes from this side of the pair and matters when this call builds the
    // tree.
    pkGeom->CreateCollisionTree(kSide.m_iLeafThreshold);
    NiOBBRoot* pkRoot = pkGeom->GetCollisionTree();
    if (!pkRoot)
        return nullptr;
    // The step, velocity and transform are stored in the root, which outlives the query. They must
    // be written before each use, or the test would run with the values of an earlier one.
    pkRoot->m_fTimeStep = fTime;
    pkRoot->m_kVelocity = pkGeom->GetWorldVelocity();
    pkRoot->SetTransform(pkGeom->GetWorldTransform());
    return pkRoot;
}

// The bounding-volume (or moving-sphere) contact of the record's two objects,
// then the callbacks.
int VolumeContact(float fTime, NiCollisionContact& kContact)
{
    // FindContact writes time, point and both normals straight into the record, so the callbacks
    // below see a complete one. Without a contact no callback runs.
    if (!NiAVObject::FindContact(fTime, kContact.m_pkObject0, kContact.m_pkObject1, kContact.m_fTime,
                                 kContact.m_kPoint, true, kContact.m_kNormal0, kContact.m_kNormal1))
        return 0;
    // The 1 means that a callback asked to stop, not merely that a contact was found; a contact
    // whose callbacks let the search go on yields 0.
    return NiAVObject::RunCollisionCallbacks(kContact) ? 1 : 0;
}

} // namespace

void NiInstallCollisionTrees() { NiTriBasedGeom::SetCollisionTreeServices({&CreateTree, &DeleteTree}); }

// ---------------------------------------------------------------------------
// Triangle tests

bool IntersectRayTriangle(const NiPoint3& kOrigin, const NiPoint3& kDir, const NiPoint3& kP0,
                          const NiPoint3& kP1, const NiPoint3& kP2, bool bFrontOnly, NiPoint3& kPoint,
                          float& fT, float& fU, float& fV)
{
    // Solves origin + t dir = p0 + u e1 + v e2 by determinants. The determinant is positive when
    // the ray runs against e1 x e2, that is, from the front. For p0 (0,0,0), p1 (1,0,0), p2
    // (0,1,0), origin (0.25,0.25,1) and direction (0,0,-1), it is 1, u and v are 0.25, t is 1 and
    // the point is (0.25,0.25,0).
    const NiPoint3 e1 = kP1 - kP0;
    const NiPoint3 e2 = kP2 - kP0;
    const NiPoint3 p = kDir.Cross(e2);
    const float fDet = e1.Dot(p);

    float u, v, t;
    // Until a hit is certain, u, v and t stay multiplied by the determinant, so misses cost no
    // division. The limit is compared with the raw determinant, which grows with the edge lengths
    // and the length of the direction.
    if (fDet >= 1e-05f) {
        const NiPoint3 kT = kOrigin - kP0;
        u = kT.Dot(p);
        if (u < 0.0f || u > fDet)
            return false;
        const NiPoint3 q = kT.Cross(e1);
        v = kDir.Dot(q);
        // The third weight is 1 - u - v, so u + v beyond the determinant means the point lies past
        // the edge from p1 to p2.
        if (v < 0.0f || u + v > fDet)
            return false;
        t = e2.Dot(q);
        if (t < 0.0f)
            return false;
    } else if (fDet <= -1e-05f) {
        // From behind the determinant is negative and so are the scaled u, v and t of a hit, which
        // is why each comparison below is the mirror of the one above.
        if (bFrontOnly)
            return false;
        const NiPoint3 kT = kOrigin - kP0;
        u = kT.Dot(p);
        if (u > 0.0f || u < fDet)
            return false;
        const NiPoint3 q = kT.Cross(e1);
        v = kDir.Dot(q);
        if (v > 0.0f || u + v < fDet)
            return false;
        t = e2.Dot(q);
        if (t > 0.0f)
            return false;
    } else {
        return false; // parallel to the plane
    }

    // Dividing by the signed determinant gives weights from 0 to 1 and t >= 0 in both branches.
    // The outputs are written only here, so a miss leaves the caller's variables untouched.
    fU = u / fDet;
    fV = v / fDet;
    fT = t / fDet;
    kPoint = kOrigin + kDir * fT;
    return true;
}

// ---------------------------------------------------------------------------
// Triangle loops

namespace {

// Sets the intersector on every pair of a triangle of A and a triangle of B, in
// order, until the visit answers true; false when none does or a triangle has
// no world vertices.
template <class Visit>
bool VisitTrianglePairs(NiTriBasedGeom* pkA, NiTriBasedGeom* pkB, Visit visit)
{
    // With no triangles on either side the loops visit nothing and the answer is false. Callers
    // must have made the world positions of both geometries current.
    const std::uint16_t usTrianglesA = TriangleCount(pkA);
    const std::uint16_t usTrianglesB = TriangleCount(pkB);
    const NiPoint3& kVelA = pkA->GetWorldVelocity();
    const NiPoint3& kVelB = pkB->GetWorldVelocity();
    // One intersector serves all pairs; Set replaces its whole input each time.
    NiTriIntersector kIntersector;
    for (std::uint16_t i = 0; i < usTrianglesA; i++) {
        NiPoint3 *a0, *a1, *a2;
        pkA->GetWorldTriangle(i, a0, a1, a2);
        if (!a0)
            return false;
        for (std::uint16_t j = 0; j < usTrianglesB; j++) {
            NiPoint3 *b0, *b1, *b2;
            pkB->GetWorldTriangle(j, b0, b1, b2);
            if (!b0)
                return false;
            // Set keeps the addresses of vertices and velocities, not copies, so a visit must not
            // destroy or rebuild either world buffer and then read the intersector again.
            kIntersector.Set(a0, a1, a2, &kVelA, b0, b1, b2, &kVelB);
            if (visit(kIntersector))
                return true;
        }
    }
    return false;
}

} // namespace

bool FindTrianglePairContact(NiTriBasedGeom* pkA, NiTriBasedGeom* pkB, float fTime)
{
    // Test computes neither time nor point, and its first true ends both loops.
    return VisitTrianglePairs(pkA, pkB,
                              [fTime](NiTriIntersector& kIntersector) { return kIntersector.Test(fTime); });
}

int FindTrianglePairContacts(NiTriBasedGeom* pkA, NiTriBasedGeom* pkB, float fTime,
                             NiCollisionContact& kContact)
{
    // The visit answers true only when a callback asks to stop. A contact whose callbacks let the
    // search go on counts as false, so the loop proceeds to the next pair and the next contact
    // overwrites the record.
    const bool bFound = VisitTrianglePairs(pkA, pkB, [&](NiTriIntersector& kIntersector) {
        return kIntersector.Find(fTime, kContact.m_fTime, kContact.m_kPoint, 1, kContact.m_kNormal0,
                                 kContact.m_kNormal1) &&
               NiAVObject::RunCollisionCallbacks(kContact);
    });
    return bFound ? 1 : 0;
}

int FindTriangleVolumeContacts(NiTriBasedGeom* pkTris, NiAVObject* pkVolumeObject, float fTime,
                               NiCollisionContact& kContact, bool bTrisAreObject0)
{
    const NiBoundingVolume* pkVolume = PlacedWorldVolume(pkVolumeObject);
    if (!pkVolume)
        return 0;
    // The kind indexes the table of routines, so it is checked against the table's range before
    // the lookup. A kind without a routine gives up before any triangle is read.
    const unsigned int uiKind = pkVolume->GetKind();
    if (uiKind >= NiBoundingVolume::MAX_KINDS || !NiBoundingVolumeTriangleFinds[uiKind])
        return 0;

    // The routine answers the volume's normal first; the record keeps object
    // 0's normal first.
    NiPoint3& kVolumeNormal = bTrisAreObject0 ? kContact.m_kNormal1 : kContact.m_kNormal0;
    // Binding the two references once lets the same call serve both orders. With the triangles as
    // object 1, the volume's normal lands in normal 0 and the triangle's in normal 1.
    NiPoint3& kTriangleNormal = bTrisAreObject0 ? kContact.m_kNormal0 : kContact.m_kNormal1;
    const std::uint16_t usTriangles = TriangleCount(pkTris);
    for (std::uint16_t t = 0; t < usTriangles; t++) {
        NiPoint3 *p0, *p1, *p2;
        pkTris->GetWorldTriangle(t, p0, p1, p2);
        if (!p0)
            return 0;
        // The callbacks run for each triangle in contact, with the record refilled each time,
        // until one asks to stop.
        if (NiBoundingVolumeFindDispatch(fTime, pkVolume, pkVolumeObject->GetWorldVelocity(), *p0, *p1, *p2,
                                         pkTris->GetWorldVelocity(), kContact.m_fTime, kContact.m_kPoint,
                                         true, kVolumeNormal, kTriangleNormal) &&
            NiAVObject::RunCollisionCallbacks(kContact))
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The queries

void NiTriBasedGeom::DestroyWorldVertices()
{
    // The tree's leaves point into the world vertex buffer, so the tree must go first; otherwise
    // it would be left with pointers into freed memory.
    DeleteCollisionTree();
    NiGeometry::DestroyWorldVertices();
}

// Yes-or-no query. The bounds test comes first and can only reject; after it, the pair of modes
// picks the finer test: triangles against triangles, triangles against the other object's volume,
// tree against tree, or bounds alone. Where nothing finer can be asked of the other object, the
// passed bounds test stands and the answer is true.
bool NiTriBasedGeom::FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    NiTriBasedGeom* pkA = this;
    NiAVObject* pkObjectB = other.m_pkTested;
    if (!pkObjectB || !TestBoundsContact(time, pkA, pkObjectB))
        return false;
    const Mode eA = ModeOf(pkA);

    if (NiIsKindOf<NiNode>(pkObjectB)) {
        const Mode eNodeMode = pkObjectB->GetPropagationMode();
        // A node in one of the finer modes runs the query itself. The sides are swapped with it,
        // because the first side always describes the object the method is called on.
        if (eNodeMode == USE_TRIANGLES || eNodeMode == USE_OBBS)
            return pkObjectB->FindCollisions(time, other, side);
        switch (eA) {
        case USE_TRIANGLES:
            UpdateWorldPositions(pkA);
            return TrianglesTouchVolume(pkA, pkObjectB, time);
        case USE_OBBS:
            // A volume that was already there was present when the bounds test at the top passed,
            // so that answer stands. One made just now was not, so the test is repeated with it.
            // If none can be made, the earlier pass decides.
            if (pkA->GetModelABV())
                return true;
            return EnsureVolume(pkA) ? TestBoundsContact(time, pkA, pkObjectB) : true;
        default: // bounds alone, or children that have none here
            return true;
        }
    }

    NiTriBasedGeom* pkB = NiDynamicCast<NiTriBasedGeom>(pkObjectB);
    // Neither a node nor triangle geometry: there is nothing finer to test, so the bounds answer
    // is final.
    if (!pkB)
        return true;
    const Mode eB = ModeOf(pkB);
    if (eB == CONTINUE)
        return true;
    // A's positions are prepared once here because each of the three USE_TRIANGLES cases below
    // reads them; B's are prepared only where its triangles are read.
    if (eA == USE_TRIANGLES)
        UpdateWorldPositions(pkA);

    switch (eA) {
    case PROPAGATE_NONE:
        if (eB == PROPAGATE_NONE)
            return TestBoundsContact(time, pkA, pkB);
        if (eB == USE_TRIANGLES) {
            // The roles turn round: B supplies the triangles and A the volume, hence the swapped
            // arguments.
            UpdateWorldPositions(pkB);
            return TrianglesTouchVolume(pkB, pkA, time);
        }
        if (pkB->GetModelABV())
            return true;
        return EnsureVolume(pkB) ? TestBoundsContact(time, pkA, pkB) : true;

    case USE_TRIANGLES:
        if (eB == PROPAGATE_NONE)
            return TrianglesTouchVolume(pkA, pkB, time);
        if (eB == USE_TRIANGLES) {
            UpdateWorldPositions(pkB);
            return FindTrianglePairContact(pkA, pkB, time);
        }
        // The result may be ignored: if B still has no volume, the triangle test finds none and
        // answers false.
        EnsureVolume(pkB);
        return TrianglesTouchVolume(pkA, pkB, time);

    case USE_OBBS:
        if (eB == PROPAGATE_NONE) {
            if (pkA->GetModelABV())
                return true;
            return EnsureVolume(pkA) ? TestBoundsContact(time, pkA, pkB) : true;
        }
        if (eB == USE_TRIANGLES) {
            UpdateWorldPositions(pkB);
            EnsureVolume(pkA);
            return TrianglesTouchVolume(pkB, pkA, time);
        }
        {
            // Each tree is prepared with the leaf threshold of its own side and the same step, so
            // both describe the same moment and motion.
            NiOBBRoot* pkRootA = PrepareTree(pkA, side, time);
            NiOBBRoot* pkRootB = PrepareTree(pkB, other, time);
            // The leaves read the world buffers through pointers, so both buffers must be current
            // before the trees are compared.
            pkA->UpdateWorldVertices();
            pkB->UpdateWorldVertices();
            if (!pkRootA || !pkRootB)
                return false; // a geometry without triangles touches nothing
            return pkRootA->TestOverlap(pkRootB, side.m_iDepthBudget, other.m_iDepthBudget);
        }

    default: // CONTINUE never answers for triangle geometry
        return true;
    }
}

// Contact search with the same choice by modes as FindCollisions, but it fills a contact record
// and runs the callbacks. The answer is 1 when the search was told to stop and 0 otherwise, so 0
// does not mean that nothing touched. Cases that FindCollisions settles as true from bounds alone
// give 0 here when there is no contact to describe.
int NiTriBasedGeom::TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    NiTriBasedGeom* pkA = this;
    NiAVObject* pkObjectB = other.m_pkTested;
    if (!pkObjectB || !TestBoundsContact(time, pkA, pkObjectB))
        return 0;
    const Mode eA = ModeOf(pkA);

    NiCollisionContact kContact;
    // The registered objects and the objects actually tested are kept apart, since the tested one
    // may differ from the one registered. These four fields stay fixed for the search; time, point
    // and normals are rewritten by each contact.
    kContact.m_pkRegistered0 = side.m_pkRegistered;
    kContact.m_pkRegistered1 = other.m_pkRegistered;
    kContact.m_pkObject0 = pkA;
    kContact.m_pkObject1 = pkObjectB;

    if (NiIsKindOf<NiNode>(pkObjectB)) {
        const Mode eNodeMode = pkObjectB->GetPropagationMode();
        // The node builds its own record from the swapped sides, so in its callbacks the node is
        // object 0 and this geometry object 1.
        if (eNodeMode == USE_TRIANGLES || eNodeMode == USE_OBBS)
            return pkObjectB->TestCollisions(time, other, side);
        switch (eA) {
        case PROPAGATE_NONE:
            return VolumeContact(time, kContact);
        case USE_TRIANGLES:
            UpdateWorldPositions(pkA);
            return FindTriangleVolumeContacts(pkA, pkObjectB, time, kContact, true);
        case USE_OBBS:
            // The contact search runs whether or not a volume could be made, so the result is not
            // looked at.
            EnsureVolume(pkA);
            return VolumeContact(time, kContact);
        default:
            return 0;
        }
    }

    NiTriBasedGeom* pkB = NiDynamicCast<NiTriBasedGeom>(pkObjectB);
    if (!pkB)
        return 0;
    const Mode eB = ModeOf(pkB);
    if (eB == CONTINUE)
        return 0;
    if (eA == USE_TRIANGLES)
        UpdateWorldPositions(pkA);

    switch (eA) {
    case PROPAGATE_NONE:
        if (eB == USE_TRIANGLES) {
            UpdateWorldPositions(pkB);
            // B's triangles are object 1 of the record, so false sends their normal to normal 1
            // although they come first in the call.
            return FindTriangleVolumeContacts(pkB, pkA, time, kContact, false);
        }
        if (eB == USE_OBBS)
            EnsureVolume(pkB);
        return VolumeContact(time, kContact);

    case USE_TRIANGLES:
        if (eB == PROPAGATE_NONE)
            return FindTriangleVolumeContacts(pkA, pkB, time, kContact, true);
        if (eB == USE_TRIANGLES) {
            UpdateWorldPositions(pkB);
            return FindTrianglePairContacts(pkA, pkB, time, kContact);
        }
        EnsureVolume(pkB);
        return FindTriangleVolumeContacts(pkA, pkB, time, kContact, true);

    case USE_OBBS:
        if (eB == PROPAGATE_NONE) {
            EnsureVolume(pkA);
            return VolumeContact(time, kContact);
        }
        if (eB == USE_TRIANGLES) {
            EnsureVolume(pkA);
            UpdateWorldPositions(pkB);
            return FindTriangleVolumeContacts(pkB, pkA, time, kContact, false);
        }
        {
            NiOBBRoot* pkRootA = PrepareTree(pkA, side, time);
            NiOBBRoot* pkRootB = PrepareTree(pkB, other, time);
            pkA->UpdateWorldVertices();
            pkB->UpdateWorldVertices();
            if (!pkRootA || !pkRootB)
                return 0;
            // Only the value 1 counts as a request to stop; other results are turned into 0.
            return pkRootA->FindContacts(pkRootB, side.m_pkRegistered, other.m_pkRegistered, pkA, pkB,
                                         side.m_iDepthBudget, other.m_iDepthBudget) == 1
                       ? 1
                       : 0;
        }

    default:
        return 0;
    }
}

// Rejects by the culling flag and the world bound first, then answers by bound, by tree or by a
// loop over the model triangles. Hits are added to the query in triangle order by the loop, not
// sorted by distance.
bool NiTriBasedGeom::TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query)
{
    if (query.m_bObserveAppCulled && GetAppCulled())
        return false;

    // Rejected by the world bound unless the origin lies inside it.
    const NiPoint3 w = origin - m_kWorldBound.m_kCenter;
    // Ray against sphere without a square root: c > 0 means the origin is outside, b >= 0 that the
    // ray does not approach, and the last comparison that its line passes by. With radius 1 at
    // (0,0,0) and direction (0,0,-1), origin (0,0,3) gives c = 8 and b = -3, and 8 <= 9 goes on;
    // origin (2,0,3) gives c = 12, and 12 > 9 is rejected.
    const float c = w.Dot(w) - m_kWorldBound.m_fRadius * m_kWorldBound.m_fRadius;
    if (c > 0.0f) {
        const float b = direction.Dot(w);
        if (b >= 0.0f || direction.Dot(direction) * c > b * b)
            return false;
    }

    if (query.BoundsOnly()) {
        // Only the object is set; point, distance and triangle keep their defaults and say nothing
        // about where the ray met the bound.
        query.AddResult(new NiRayQueryResult(this));
        return true;
    }

    // Without positions there are no triangles to hit.
    NiTriBasedGeomData* pkData = GetTriData();
    const NiPoint3* pkModel = GetModelVertices();
    if (!pkData || !pkModel)
        return false;

    // Both the query and the geometry's own mode must ask for the tree; otherwise the triangle
    // loop below answers.
    if (query.m_bUseOBBs && GetPropagationMode() == USE_OBBS) {
        CreateCollisionTree(1);
        NiOBBRoot* pkRoot = m_pkOBBRoot;
        if (!pkRoot)
            return false;
        // Unlike PrepareTree, no step or velocity is set, because a ray query has no time step.
        pkRoot->SetTransform(m_kWorld);
        UpdateWorldVertices();
        bool bHit = false;
        pkRoot->FindRayIntersections(origin, direction, query, bHit, this, pkRoot->m_uiStamp);
        return bHit;
    }

    // The ray in model space; its parameter t is the same in both spaces.
    if (m_kWorld.m_fScale == 0.0f)
        return false;
    // The transpose of a rotation is its inverse. Dividing the direction by the scale as well is
    // what keeps t equal: at scale 2 without rotation or translation, origin (0,0,4) and direction
    // (0,0,-1) become (0,0,2) and (0,0,-0.5), and both reach z = 0 at t = 4.
    const NiMatrix3 kInvRotate = m_kWorld.m_Rotate.Transposed();
    const NiPoint3 kOrigin = (kInvRotate * (origin - m_kWorld.m_Translate)) / m_kWorld.m_fScale;
    const NiPoint3 kDir = (kInvRotate * direction) / m_kWorld.m_fScale;
    const bool bWorld = query.m_uiCoordType == 1;
    const NiPoint3* pkNormals = GetModelNormals();
    const NiColorA* pkColors = GetVertexColors();
    const NiPoint2* pkTexture = GetTextureCoordinates();

    bool bHit = false;
    // This loop goes by the active triangle count, whereas the collision loops above take
    // GetTriangleCount.
    const std::uint16_t usTriangles = pkData->GetActiveTriangleCount();
    for (std::uint16_t t = 0; t < usTriangles; t++) {
        std::uint16_t i0, i1, i2;
        pkData->GetTriangleIndices(t, i0, i1, i2);
        const NiPoint3& p0 = pkModel[i0];
        const NiPoint3& p1 = pkModel[i1];
        const NiPoint3& p2 = pkModel[i2];
        NiPoint3 kPoint;
        float fT, u, v;
        if (!IntersectRayTriangle(kOrigin, kDir, p0, p1, p2, query.m_bFrontOnly, kPoint, fT, u, v))
            continue;

        NiRayQueryResult* pkResult = new NiRayQueryResult(this);
        pkResult->m_kIntersect = bWorld ? m_kWorld * kPoint : kPoint;
        pkResult->m_fDistance = fT;
        pkResult->m_usTriangle = t;
        pkResult->m_ausVertex[0] = i0;
        pkResult->m_ausVertex[1] = i1;
        pkResult->m_ausVertex[2] = i2;

        // Weight of the first vertex, so that the three sum to 1: u = v = 0.25 leaves 0.5 for it.
        // The same weights blend texture coordinates, normals and colors.
        const float w0 = 1.0f - u - v;
        pkResult->m_kTexCoord = query.m_bWantTexCoords && pkTexture
                                    ? pkTexture[i0] * w0 + pkTexture[i1] * u + pkTexture[i2] * v
                                    : NiPoint2::ZERO;
        if (query.m_bWantNormal) {
            NiPoint3 kNormal = query.m_bSmoothNormal && pkNormals
                                   ? pkNormals[i0] * w0 + pkNormals[i1] * u + pkNormals[i2] * v
                                   : (p1 - p0).Cross(p2 - p0);
            // Needed for both sources: a blend of unit normals is shorter than 1, and the cross
            // product's length is twice the triangle's area.
            kNormal.Normalize();
            // Rotation alone is enough for a direction, since a uniform scale does not turn it and
            // translation does not apply.
            pkResult->m_kNormal = bWorld ? m_kWorld.m_Rotate * kNormal : kNormal;
        } else {
            pkResult->m_kNormal = NiPoint3::ZERO;
        }
        if (query.m_bWantColor && pkColors) {
            const NiColorA &c0 = pkColors[i0], &c1 = pkColors[i1], &c2 = pkColors[i2];
            pkResult->m_kColor = NiColorA(c0.r * w0 + c1.r * u + c2.r * v, c0.g * w0 + c1.g * u + c2.g * v,
                                          c0.b * w0 + c1.b * u + c2.b * v, c0.a * w0 + c1.a * u + c2.a * v);
        } else {
            // White replaces the record's default of all zeros when no color was asked for or the
            // geometry has none.
            pkResult->m_kColor = NiColorA::WHITE;
        }
        // The query owns the record from here on and deletes it if it cannot be stored, so
        // pkResult must not be used after this call.
        query.AddResult(pkResult);
        bHit = true;
        // Stops at the first hit in triangle order, which need not be the nearest one.
        if (query.FirstHitOnly())
            return true;
    }
    return bHit;
}
