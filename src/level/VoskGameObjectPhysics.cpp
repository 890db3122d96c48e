// The physics component (see VoskGameObjectPhysics.h).
#include "level/VoskGameObjectPhysics.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskLevelLog.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "platform/physics/PhysicsKit.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A flag-bit allocator: the next bit it tries and the bits it has handed
// out since its last reset.
struct SFlagBitAllocator {
    // Starting at bit 11, the allocator can give at most 21 bits (0x800 to 0x80000000) before the
    // shift runs out to 0.
    std::uint32_t m_uiNext = 0x800;
    std::uint32_t m_uiGiven = 0;
};
SFlagBitAllocator s_kFlagBitsA;
SFlagBitAllocator s_kFlagBitsB;

// The allocator's next bit, passing over the bits the other one holds: a bit
// shared by two types would keep their bodies from ever colliding. 0 once
// the word is used up.
std::uint32_t NextFlagBitApartFrom(SFlagBitAllocator& self, const SFlagBitAllocator& other)
{
    // If A has given 0x800, B's first call skips it and gives 0x1000; A's next call then skips
    // 0x1000 and gives 0x2000.
    std::uint32_t bit = self.m_uiNext;
    while (bit != 0 && (other.m_uiGiven & bit) != 0)
        bit <<= 1;
    // Once the bit is 0 the next one is 0 too, so the allocator goes on returning 0 until it is
    // reset.
    self.m_uiNext = bit << 1;
    self.m_uiGiven |= bit;
    return bit;
}

bool Finite(const NiPoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool EqualsNoCase(const VoskString& a, const char* b)
{
    // Both strings must end together, so "floor" does not match "floors". The casts to unsigned
    // char matter because tolower is undefined for negative values other than EOF.
    const char* s = a.GetChars();
    for (; *s && *b; ++s, ++b)
        if (std::tolower(static_cast<unsigned char>(*s)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *s == 0 && *b == 0;
}

// A number of a [Constraint] key: its text converted, 0 for a missing key and
// for text that is no finite number (with a diagnostic).
float ConstraintNumber(const CVoskIniSection* section, const char* key, const char* node)
{
    const VoskString text = CVoskIniSection::QueryString(section, key, "");
    if (text.IsEmpty())
        return 0.0f;
    // strtof converts the leading number, so "12abc" gives 12, and text without one gives 0 with
    // no message. What reaches the diagnostic is "inf", "nan" or an overflow such as "1e99".
    const float value = std::strtof(text.GetChars(), nullptr);
    if (!std::isfinite(value)) {
        VoskLevelLog("Node '%s': [Constraint] %s='%s' is no finite number; 0 is used", node, key,
                     text.GetChars());
        return 0.0f;
    }
    return value;
}

NiNode* NodeOf(const CVoskGameObject* owner)
{
    // The flag is what makes the static_cast valid; an owner whose node is not an NiNode is
    // treated as having none.
    return owner && owner->HasFlag(CVoskGameObject::FLAG_NODE_IS_NINODE)
               ? static_cast<NiNode*>(owner->GetNode())
               : nullptr;
}

} // namespace

// The prefix decides how far to read: an empty one matches any text, and a text that ends early
// fails at its terminator.
bool VoskStartsWithNoCase(const char* text, const char* prefix)
{
    // ASCII folding (the game sets no locale): no library call per
    // character, as every car's creation matches its wheel names here.
    for (; *prefix; ++text, ++prefix)
        if (!*text || VoskFoldLower(static_cast<unsigned char>(*text)) !=
                          VoskFoldLower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

void VoskResetFlagBits(bool both)
{
    // Resetting A alone leaves B's bits reserved: if B holds 0x1000, A gives 0x800 and then
    // 0x2000.
    s_kFlagBitsA = SFlagBitAllocator();
    if (both)
        s_kFlagBitsB = SFlagBitAllocator();
}

std::uint32_t VoskNextFlagBit() { return NextFlagBitApartFrom(s_kFlagBitsA, s_kFlagBitsB); }

std::uint32_t VoskNextFlagBitB() { return NextFlagBitApartFrom(s_kFlagBitsB, s_kFlagBitsA); }

CVoskGameObjectPhysics::~CVoskGameObjectPhysics() { DestroyPhysicalObject(); }

void CVoskGameObjectPhysics::DestroyPhysicalObject()
{
    delete m_pkTemplate;
    m_pkTemplate = nullptr;
    if (m_pkPhysicalObject) {
        // The object's constraint goes before its body (the layer deletes it
        // first); the owner link is cut so that no late report reaches us.
        m_pkPhysicalObject->SetOwner(nullptr);
        delete m_pkPhysicalObject;
        m_pkPhysicalObject = nullptr;
    }
}

// The template lives only for this call. A body that already exists is not replaced, since
// CreatePhysicalObject returns early when there is one.
void CVoskGameObjectPhysics::Create(CVoskGameObject* owner, CVoskIniFile* ini, CVoskGameLevel* level,
                                    CApplication* extra, std::uint32_t flags)
{
    m_pkOwner = owner;
    delete m_pkTemplate;
    m_pkTemplate = new CPhysicalObjectTemplate;
    ReadSettings(owner, ini, level, extra, flags);
    CreatePhysicalObject(level);
    delete m_pkTemplate;
    m_pkTemplate = nullptr;
}

void CVoskGameObjectPhysics::ReadSettings(CVoskGameObject* owner, CVoskIniFile* ini, CVoskGameLevel* level,
                                          CApplication*, std::uint32_t flags)
{
    // Create and the phantom component supply a template beforehand. When this is called alone,
    // the new one stays until DestroyPhysicalObject or a later Create deletes it.
    if (!m_pkTemplate)
        m_pkTemplate = new CPhysicalObjectTemplate;
    CPhysicalObjectTemplate& t = *m_pkTemplate;
    // With no NiNode the rest still runs: the name is empty, the radius 0, the rotation identity,
    // and no geometry is collected.
    NiNode* node = NodeOf(owner);
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    const CVoskIniSection* section = ini ? ini->FindSection("Physics") : nullptr;

    // The keys (non-inserting: missing keys take their defaults).
    const bool isBallKey = CVoskIniSection::QueryBool(section, "isBall", false);
    const bool collisionEnabled = CVoskIniSection::QueryBool(section, "CollisionEnabled", true);
    const bool isPartOfPile = CVoskIniSection::QueryBool(section, "isPartOfPile", false);
    float mass = CVoskIniSection::QueryFloat(section, "mass", 10.0f);
    const VoskString feed = CVoskIniSection::QueryString(section, "feed", "hull");
    const VoskString type = CVoskIniSection::QueryString(section, "type", "none");
    const bool drivable = CVoskIniSection::QueryBool(section, "IsDrivable", true);
    const bool solid = CVoskIniSection::QueryBool(section, "IsSolid", false);
    const bool removeDuplicates = CVoskIniSection::QueryBool(section, "RemoveDuplicateTriangles", true);
    const VoskString material = CVoskIniSection::QueryString(section, "material", "");
    const VoskString skinId = CVoskIniSection::QueryString(section, "TrackOptSkinID", "");
    NiPoint3 shift(0, 0, 0);
    if (const CVoskIniEntry* entry = section ? section->FindEntry("MassCenterShift") : nullptr)
        if (entry->GetListCount() == 3)
            shift = NiPoint3(entry->GetListFloat(0), entry->GetListFloat(1), entry->GetListFloat(2));
    if (!Finite(shift)) {
        VoskLevelLog("Node '%s': [Physics] MassCenterShift is not finite; no shift is used", nodeName);
        shift = NiPoint3(0, 0, 0);
    }
    // The finite test is needed as well as the sign test, because NaN compares false with
    // everything and would pass "mass <= 0" unnoticed.
    if (!std::isfinite(mass) || mass <= 0.0f) {
        VoskLevelLog("Node '%s': [Physics] mass %g is not a positive number; 10 is used", nodeName,
                     static_cast<double>(mass));
        mass = 10.0f;
    }
    // Of the "type" values only these two have an effect: "floor" makes the body unmovable and
    // "frozen" makes it start inactive. Any other gives a movable body that starts active.
    const bool floor = EqualsNoCase(type, "floor");
    const bool frozen = EqualsNoCase(type, "frozen");
    float radius = node ? node->GetWorldBound().m_fRadius : 0.0f;
    // An oversized or invalid radius does not stop the body from being made; it becomes 1, which
    // gives a box feed edges of 2.
    if (!std::isfinite(radius) || radius < 0.0f || radius > kMaxBodyRadius) {
        VoskLevelLog("Node '%s': bound radius %g is out of range; 1 is used", nodeName,
                     static_cast<double>(radius));
        radius = 1.0f;
    }

    // Object flags.
    if (!drivable)
        flags |= FLAG_NOT_DRIVABLE;
    if (solid)
        flags |= FLAG_SOLID;

    // Material.
    CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    CPhysicalMaterial* chosen = nullptr;
    // A non-null world implies a non-null level, so the level can be used here without its own
    // test.
    if (world && level->HasMaterialHandler()) {
        VoskString name = material;
        // An undrivable floor is "rails" even when the section names a material. Anything else
        // uses the named one, and a body that is no floor and names none becomes "debris". A name
        // the world does not know falls back to "DefaultMaterial".
        if (floor && !drivable)
            name = VoskString("rails");
        else if (material.IsEmpty() && !floor)
            name = VoskString("debris");
        chosen = world->FindMaterial(name);
        if (!chosen)
            chosen = world->FindMaterial(VoskString("DefaultMaterial"));
    }

    // 4.-5. Surface: shared by name, built by shape kind when new.
    enum {
        FEED_HULL,
        FEED_BOX,
        FEED_TRIANGLES,
        FEED_BALL
    } kind = FEED_HULL;
    // An unknown feed keeps the hull.
    if (EqualsNoCase(feed, "box"))
        kind = FEED_BOX;
    else if (EqualsNoCase(feed, "triangles"))
        kind = FEED_TRIANGLES;
    else if (EqualsNoCase(feed, "ball"))
        kind = FEED_BALL;
    bool isBall = isBallKey;
    CPhysicalSurface* surface = nullptr;
    CTriangleCollector collector(node);
    if (!skinId.IsEmpty()) {
        // Nodes with the same skin ID and feed share one surface: ID "S1" with feed "hull" gives
        // "S1hull", while feed "box" gives "S1box".
        m_sSurfaceName = VoskString::Format("%s%s", skinId.GetChars(), feed.GetChars());
    } else {
        // Geometry data addresses: keys inside this run only, never stored.
        // Appended in place, each written to a buffer on the stack.
        VoskString name;
        // The name strings together the data address of each geometry and ends in "Geom", so nodes
        // that use the same geometry data in the same order get the same name.
        if (node) {
            collector.Collect();
            char address[40];
            for (std::uint32_t i = 0; i < collector.GetGeometryCount(); ++i) {
                NiTriBasedGeom* geometry = collector.GetGeometry(i);
                std::snprintf(address, sizeof(address), "%p",
                              static_cast<void*>(geometry ? geometry->GetModelData() : nullptr));
                name += address;
            }
        }
        name += "Geom";
        m_sSurfaceName = name;
    }
    if (world) {
        surface = world->FindSurface(m_sSurfaceName);
        // A surface found by name is taken as it is; the feed, radius and duplicate settings shape
        // it only when it is first built.
        if (!surface) {
            switch (kind) {
            case FEED_BOX:
                // The box is a cube as wide as the bound sphere: a radius of 3 gives edges of 6.
                surface = world->BuildCompactSurface(
                    m_sSurfaceName, 0, NiPoint3(2 * radius, 2 * radius, 2 * radius), NiPoint3(1, 1, 1));
                break;
            case FEED_HULL: {
                const CVoskArray<NiPoint3, std::int32_t>& points =
                    collector.GetTriangles(CTriangleCollector::MODE_HULL, removeDuplicates);
                // Taking the address of the first point needs at least one. With none the surface
                // stays null and the diagnostic below reports it.
                if (points.GetSize() > 0)
                    surface = world->BuildConvexSurface(m_sSurfaceName, points.GetSize(), &points[0]);
                break;
            }
            case FEED_TRIANGLES: {
                surface = world->BuildCompactSurface(m_sSurfaceName, 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
                if (surface)
                    surface->BuildCollectedSoup(collector, removeDuplicates, !floor);
                break;
            }
            case FEED_BALL:
                isBall = true;
                break;
            }
        }
        // A ball is described by its radius alone, so a missing surface is no failure for it.
        if (!surface && !isBall)
            VoskLevelLog("Node '%s': no collision surface '%s' could be built", nodeName,
                         m_sSurfaceName.GetChars());
    }
    // Repeats the switch's ball case because the switch is skipped when there is no world or the
    // surface was found by name.
    if (kind == FEED_BALL)
        isBall = true;

    // The template.
    char path[200] = "";
    if (node)
        node->GetNamePath(path, sizeof(path));
    t.m_kName = VoskString::Format("%sTemplate", path);
    t.m_kKitName = t.m_kName;
    t.m_pkOwner = owner;
    t.m_fMass = mass;
    t.m_pkMaterial = chosen;
    // The "isBall" key wins over the feed: a surface may have been built for a hull, yet the body
    // gets none and uses the radius.
    t.m_pkSurface = isBall ? nullptr : surface;
    t.m_bIsBall = isBall;
    t.m_fBallRadius = radius;
    // This is the node's local rotation. CreatePhysicalObject beams the body to the world pose
    // afterwards where the node's parents call for it.
    t.m_kRotation = node ? node->GetRotate() : NiMatrix3::IDENTITY;
    t.m_kMassCenterShift = shift;
    t.m_bAutoInertia = true;
    t.m_fLinearDamping = 0.05f;
    t.m_kRotationDamping = NiPoint3(0.6f, 0.6f, 0.6f);
    t.m_bUnmovable = floor;
    t.m_bPiling = isPartOfPile;
    t.m_bStartActive = !frozen;
    t.m_bCollisionDetection = collisionEnabled;
    t.m_pfnCollision = &CVoskGameObjectPhysics::OnBodyCollision;
    // The drivable and solid bits tell what the body is, not whom it skips:
    // as collision-group bits they would keep every solid body (a car and a
    // barrier) from colliding with every other.
    t.SetCollisionGroup(static_cast<std::int32_t>(flags & ~(FLAG_NOT_DRIVABLE | FLAG_SOLID)));
    // Drivability travels in its own field because its bit was masked out of the group: flags of
    // 0x806 leave the group 0x800.
    t.m_bDrivable = drivable;
    t.m_pfnContactBegin = nullptr;
    t.m_pfnContactEnd = nullptr;
}

// Needs a template filled by ReadSettings and an owner already set; without an owner or node the
// body starts at the origin. An existing body is kept, so a second call does nothing.
void CVoskGameObjectPhysics::CreatePhysicalObject(CVoskGameLevel* level)
{
    CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    if (!world || !m_pkTemplate || m_pkPhysicalObject)
        return;
    NiAVObject* node = m_pkOwner ? m_pkOwner->GetNode() : nullptr;
    const NiPoint3 at = node ? node->GetTranslate() : NiPoint3(0, 0, 0);
    m_pkPhysicalObject = world->CreateObject("RealObject", *m_pkTemplate, at);
    if (!m_pkPhysicalObject) {
        VoskLevelLog("Body '%s' could not be created", m_pkTemplate->m_kName.GetChars());
        return;
    }
    // The component deletes its object; the world, should it go first, only
    // detaches it.
    world->ReleaseObject(m_pkPhysicalObject);
    // The body was made at the node's local position, which is wrong under a moved parent: with
    // the parent at (10, 0, 0) and the node at (1, 0, 0) it must go to (11, 0, 0). A node without
    // a grandparent keeps its local pose.
    if (node && node->GetParent() && node->GetParent()->GetParent() &&
        (node->GetTranslate() != node->GetWorldTranslate() ||
         !(node->GetWorldRotate() == NiMatrix3::IDENTITY)))
        m_pkPhysicalObject->BeamTo(node->GetWorldTranslate(), node->GetWorldRotate());
}

void CVoskGameObjectPhysics::OnBodyCollision(const CPhysicalCollisionEvent& event, CPhysicalObject* object)
{
    // The owner is null once DestroyPhysicalObject has cut the link, so a collision reported
    // during teardown goes nowhere.
    CVoskGameObject* owner = object ? object->GetOwner() : nullptr;
    // Collisions are passed on only while the level says that physics is stepped; others are
    // dropped, not queued. The const_cast is there because OnCollision takes a pointer to
    // non-const.
    if (owner && owner->GetLevel() && owner->GetLevel()->IsPhysicsStepped())
        owner->OnCollision(const_cast<CPhysicalCollisionEvent*>(&event));
}

bool CVoskGameObjectPhysics::IsAwake() const
{
    // Movement state 4 is the one IsStaticBody tests for, so a static body never counts as awake,
    // whatever the object itself reports.
    return m_pkPhysicalObject && m_pkPhysicalObject->IsAwake() && m_pkPhysicalObject->GetMovementState() != 4;
}

bool CVoskGameObjectPhysics::IsStaticBody() const
{
    return m_pkPhysicalObject && m_pkPhysicalObject->GetMovementState() == 4;
}

void CVoskGameObjectPhysics::SetCollisionEnabled(bool on)
{
    if (m_pkPhysicalObject)
        m_pkPhysicalObject->SetCollisionEnabled(on);
}

void CVoskGameObjectPhysics::BeamToNode()
{
    // Uses the owner's current node on each call, so it does nothing for an owner that has let its
    // node go.
    NiAVObject* node = m_pkOwner ? m_pkOwner->GetNode() : nullptr;
    if (m_pkPhysicalObject && node)
        m_pkPhysicalObject->BeamTo(node->GetTranslate(), node->GetRotate());
}

CVoskGameObject* CVoskGameObjectPhysics::GetGameObjectOfBody(PhysKitBody* body)
{
    if (!body)
        return nullptr;
    // The cast is unchecked: the user pointer of any body passed in must be null or a
    // CPhysicalObject.
    auto* object = static_cast<CPhysicalObject*>(PhysKitBodyGetUser(body));
    return object ? object->GetOwner() : nullptr;
}

void CVoskGameObjectPhysics::HandleEvent(CVoskGameObject*, const VoskString& event)
{
    const char* text = event.GetChars();
    const std::uint32_t length = event.GetLength();
    // "apply_force 0 0 1 50" gives the impulse (0, 0, 50): three numbers for the direction and a
    // fourth that scales them. The direction is not normalised, so its length counts too.
    if (VoskStartsWithNoCase(text, "apply_force")) {
        // The numbers follow "apply_force " (a shorter text has none).
        if (length <= 12 || !m_pkPhysicalObject)
            return;
        float x, y, z, f;
        // Fewer than four numbers drop the event, as the variables left unread would be
        // uninitialised.
        if (std::sscanf(text + 12, "%f %f %f %f", &x, &y, &z, &f) != 4)
            return;
        const NiPoint3 impulse(x * f, y * f, z * f);
        // Tested after the multiplication, so it catches "inf" and "nan" in the text as well as
        // finite numbers whose product overflows.
        if (!Finite(impulse))
            return;
        // The impulse is applied at the body's position, so that position is refreshed first. Wake
        // follows so that a sleeping or frozen body responds.
        m_pkPhysicalObject->RefreshTransform();
        m_pkPhysicalObject->ApplyImpulse(m_pkPhysicalObject->GetPosition(), impulse);
        m_pkPhysicalObject->Wake();
    } else if (VoskStartsWithNoCase(text, "beam_to")) {
        // The name starts after the 8 characters of "beam_to ", so "beam_to Start" looks up the
        // dummy "Start".
        if (length <= 8 || !m_pkPhysicalObject || !m_pkOwner || !m_pkOwner->GetLevel())
            return;
        // The dynamic_cast gives null both when the level has no "Dummy" type and when it is of
        // another class; the event is then ignored.
        auto* dummies =
            dynamic_cast<CVoskGameObjectDummyType*>(m_pkOwner->GetLevel()->FindType(VoskString("Dummy")));
        const CVoskGameObjectDummyType::CEntry* entry =
            dummies ? dummies->FindEntry(VoskString(text + 8)) : nullptr;
        // The body goes to the centre of the dummy's world bound, not to its transform's origin,
        // and takes only the rotation from the transform. An unknown name leaves the body where it
        // is.
        if (entry)
            m_pkPhysicalObject->BeamTo(entry->m_kWorldBound.m_kCenter, entry->m_kWorldTransform.m_Rotate);
    }
}

void CVoskGameObjectPhysics::CreateConstraint()
{
    // Needs the body to exist already, so this must come after CreatePhysicalObject, and the owner
    // must still have its node, where the settings are read.
    if (!m_pkOwner || !m_pkPhysicalObject || IsStaticBody() || !m_pkOwner->GetNode())
        return;
    NiAVObject* node = m_pkOwner->GetNode();
    const char* nodeName = node->GetName() ? node->GetName() : "";
    const CVoskSharedIni ini = GetNodeSettings(node);
    CPhysicalConstraintTemplate c;
    if (ReadConstraint(ini->FindSection("Constraint"), m_pkPhysicalObject, c, nodeName))
        m_pkPhysicalObject->CreateConstraint(c);
}

bool CVoskGameObjectPhysics::ReadConstraint(const CVoskIniSection* section, CPhysicalObject* body,
                                            CPhysicalConstraintTemplate& c, const char* nodeName)
{
    const VoskString type = CVoskIniSection::QueryString(section, "type", "");
    const bool fixed = type == VoskString("fixed");
    // Any other type, or none, returns false before the template is touched, and CreateConstraint
    // then makes nothing.
    if (!fixed && !(type == VoskString("rotator")))
        return false;
    const NiPoint3 anchor(ConstraintNumber(section, "posx", nodeName),
                          ConstraintNumber(section, "posy", nodeName),
                          ConstraintNumber(section, "posz", nodeName));
    const NiPoint3 limits(ConstraintNumber(section, "limitxrot", nodeName),
                          ConstraintNumber(section, "limityrot", nodeName),
                          ConstraintNumber(section, "limitzrot", nodeName));
    const float breakForce = ConstraintNumber(section, "breakforce", nodeName);
    // Counts the axes with a non-zero limit, which picks the set-up below: limits of (0, 45, 0)
    // give 1. A missing key reads as 0 and so counts as no limit.
    const int n = (limits.x != 0.0f) + (limits.y != 0.0f) + (limits.z != 0.0f);
    // A "fixed" constraint ignores its limits. A rotator with all three set takes the same path,
    // and the limit values themselves are not passed on.
    if (fixed || n == 3) {
        c.SetUp(body, anchor, nullptr, 3, 3);
    } else if (n == 0) {
        c.SetUp(body, anchor, nullptr, 3, 0);
    } else if (n == 1) {
        // With one limited axis the limits go in as read, so the value counts as well as the axis.
        c.SetUp(body, anchor, &limits, 3, 1);
    } else {
        // With two limited axes only their choice is passed, not the amounts: limits of (30, 0,
        // 45) become (1, 0, 1).
        const NiPoint3 axes(limits.x != 0.0f ? 1.0f : 0.0f, limits.y != 0.0f ? 1.0f : 0.0f,
                            limits.z != 0.0f ? 1.0f : 0.0f);
        c.SetUp(body, anchor, &axes, 3, 2);
    }
    // A missing, zero or negative "breakforce" leaves the constraint without a breaking force.
    if (breakForce > 0.0f)
        c.SetBreakable(breakForce);
    return true;
}
