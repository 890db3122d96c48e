// The physics world (see PhysicalWorldManager.h).
#include "physics/PhysicalWorldManager.h"

#include "foundation/VoskLog.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "platform/physics/PhysicsKit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Ignores case, so "Steel" and "STEEL" are one name. Sorting, binary search and the creator lookup
// all go through this function; a different order in one of them would make the search miss
// records that are there.
int CompareNames(const char* a, const char* b) { return strcasecmp(a, b); }

std::int32_t CompareMaterials(CPhysicalMaterial* const& a, CPhysicalMaterial* const& b)
{
    return CompareNames(a->GetName().GetChars(), b->GetName().GetChars());
}

std::int32_t CompareSurfaces(CPhysicalSurface* const& a, CPhysicalSurface* const& b)
{
    return CompareNames(a->GetName().GetChars(), b->GetName().GetChars());
}

// Binary search by name over a sorted array of pointers with GetName.
template <class T>
T* FindByName(const CVoskSortedArray<T*>& array, const char* name)
{
    // Needs the array sorted by CompareNames, so a record's name must not change while it is
    // listed. Signed bounds let an empty array give hi = -1 and skip the loop. Looking for "Stone"
    // among the six built-in materials (Glas, Plastic, Rubber, Steel, Stone, Wood) tries index 2,
    // "Rubber", then lo = 3 and index 4, the match.
    std::int32_t lo = 0, hi = static_cast<std::int32_t>(array.GetSize()) - 1;
    while (lo <= hi) {
        const std::int32_t mid = (lo + hi) / 2;
        const int c = CompareNames(array[mid]->GetName().GetChars(), name);
        if (c == 0)
            return array[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

NiPoint3 ToNi(const float* v) { return NiPoint3(v[0], v[1], v[2]); }

// The link back from a kit body to the program's object is the body's user pointer. It can be
// null, so the listeners test the result before using it.
CPhysicalObject* ObjectOf(PhysKitBody* body)
{
    return static_cast<CPhysicalObject*>(PhysKitBodyGetUser(body));
}

std::uint32_t g_uiBuiltInDummy = 0;

} // namespace

float GetPhysicsUnitScale() { return kPhysicsUnitScale; }

void ScaleVectorToPhysicsUnits(float* v)
{
    v[0] *= kPhysicsUnitScale;
    v[1] *= kPhysicsUnitScale;
    v[2] *= kPhysicsUnitScale;
}

// The inverse of ScaleVectorToPhysicsUnits, also in place. With a scale of 0.5, for example, a kit
// length of 3 becomes 6 game units.
void ScaleVectorFromPhysicsUnits(float* v)
{
    v[0] /= kPhysicsUnitScale;
    v[1] /= kPhysicsUnitScale;
    v[2] /= kPhysicsUnitScale;
}

// Hands the address of x on as an array of three floats, so NiPoint3 must keep x, y and z next to
// each other in that order.
void ScaleVectorToPhysicsUnits(NiPoint3& v) { ScaleVectorToPhysicsUnits(&v.x); }
void ScaleVectorFromPhysicsUnits(NiPoint3& v) { ScaleVectorFromPhysicsUnits(&v.x); }

// Takes printf arguments. A line longer than 2047 characters is cut to fit the buffer.
void PhysicsReportLine(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    VoskLogDebug(buffer);
}

// A NaN or infinite argument is replaced, by 0.5 for friction and 0 for elasticity, so that it
// can't spread through the simulation. Finite values are kept as given, without clamping.
CPhysicalMaterial::CPhysicalMaterial(const VoskString& name, float friction, float elasticity)
    : m_fFriction(std::isfinite(friction) ? friction : 0.5f),
      m_fElasticity(std::isfinite(elasticity) ? elasticity : 0.0f), m_kName(name)
{
}

// The kit's reports turned into the program's listeners -------------------------

class CPhysicalWorldKitListener : public PhysKitListener {
public:
    explicit CPhysicalWorldKitListener(CPhysicalWorldManager* world) : m_pkWorld(world) {}

    // The decision is left to the shared filter, which gets the program's objects instead of kit
    // bodies. Either may be null here, for a body without an object.
    bool ShouldPair(PhysKitBody* a, PhysKitBody* b) override
    {
        return CPhysicalCollisionFilter::Instance().ShouldPair(ObjectOf(a), ObjectOf(b));
    }
    bool ShouldCollide(PhysKitBody* a, PhysKitBody* b) override
    {
        return CPhysicalCollisionFilter::Instance().ShouldCollide(ObjectOf(a), ObjectOf(b));
    }
    void OnFrozen(PhysKitBody* body) override
    {
        if (CPhysicalObject* object = ObjectOf(body))
            CListenerObject::Instance().OnFrozen(object);
    }
    void OnRevived(PhysKitBody* body) override
    {
        if (CPhysicalObject* object = ObjectOf(body))
            CListenerObject::Instance().OnRevived(object);
    }
    // Converts a kit contact to game units. Point and relative velocity are divided by the unit
    // scale; the normal is a direction and must stay unscaled. Either object may come out null,
    // which the three callers check, while the raw bodies are passed along in any case.
    CPhysicalCollisionEvent MakeEvent(const PhysKitContact& c)
    {
        CPhysicalCollisionEvent event;
        event.m_fTime = c.m_fTime;
        event.m_pkObject0 = ObjectOf(c.m_pkBodyA);
        event.m_pkObject1 = ObjectOf(c.m_pkBodyB);
        event.m_pkBody0 = c.m_pkBodyA;
        event.m_pkBody1 = c.m_pkBodyB;
        const float s = GetPhysicsUnitScale();
        event.m_kPoint = ToNi(c.m_afPoint) / s;
        event.m_kNormal = ToNi(c.m_afNormal);
        event.m_kRelativeVelocity = ToNi(c.m_afRelativeVelocity) / s;
        return event;
    }
    // A collision is passed on only when both bodies have objects, whereas contact begin and end
    // below need just one of them.
    void OnCollision(const PhysKitContact& c) override
    {
        CPhysicalCollisionEvent event = MakeEvent(c);
        if (event.m_pkObject0 && event.m_pkObject1)
            CPhysicalObjectCollisionCallback::Instance().OnCollision(event);
    }
    void OnContactBegin(const PhysKitContact& c) override
    {
        CPhysicalCollisionEvent event = MakeEvent(c);
        if (event.m_pkObject0 || event.m_pkObject1)
            CPhysicalObjectCollisionCallback::Instance().OnContactBegin(event);
    }
    void OnContactEnd(const PhysKitContact& c) override
    {
        CPhysicalCollisionEvent event = MakeEvent(c);
        if (event.m_pkObject0 || event.m_pkObject1)
            CPhysicalObjectCollisionCallback::Instance().OnContactEnd(event);
    }
    void OnPhantomEnter(PhysKitBody* phantom, PhysKitBody* other) override { Phantom(phantom, other, true); }
    void OnPhantomLeave(PhysKitBody* phantom, PhysKitBody* other) override { Phantom(phantom, other, false); }
    // Shared by enter and leave, with entered choosing the call. Nothing is reported when either
    // body has no object.
    void Phantom(PhysKitBody* phantom, PhysKitBody* other, bool entered)
    {
        CPhysicalObject* p = ObjectOf(phantom);
        if (!p || !ObjectOf(other))
            return;
        // A copy: a listener may remove itself, delete another listener or
        // either object. Before each call both objects are read again from
        // their bodies and the listener must still be on the phantom's list.
        CVoskArray<CPhysicalPhantomListener*> listeners = p->m_kPhantomListeners;
        // The loop walks the copy, so a listener added to the phantom during the round is not
        // called until the next event.
        for (CPhysicalPhantomListener* listener : listeners) {
            // A null here means that an earlier listener made one of the objects go, which ends
            // the round for the remaining listeners too.
            p = ObjectOf(phantom);
            CPhysicalObject* o = ObjectOf(other);
            if (!p || !o)
                return;
            // This compares the pointer only and comes before any call through it, since a
            // listener taken off the list may already be deleted.
            if (p->m_kPhantomListeners.Find(listener) < 0)
                continue;
            if (entered)
                listener->OnObjectEntered(p, o);
            else
                listener->OnObjectLeft(p, o);
        }
    }
    void OnPhantomDeleted(PhysKitBody* phantom) override
    {
        CPhysicalObject* p = ObjectOf(phantom);
        if (!p)
            return;
        CVoskArray<CPhysicalPhantomListener*> listeners = p->m_kPhantomListeners;
        // The phantom's own list is emptied before the calls, so a listener that tries to remove
        // itself from it finds nothing and can't disturb the loop over the copy.
        p->m_kPhantomListeners.RemoveAll();
        for (CPhysicalPhantomListener* listener : listeners)
            listener->OnPhantomDeleted(p);
    }

    CPhysicalWorldManager* m_pkWorld;
};

// The world -----------------------------------------------------------------------

CPhysicalWorldManager::CPhysicalWorldManager()
{
    // The order has to be set before the first record is added, because FindByName searches by
    // that same order.
    m_kSurfaces.SetCompare(&CompareSurfaces);
    m_kMaterials.SetCompare(&CompareMaterials);
    // The world owns these two creators for its whole life. The m_kCreators list only points to
    // them, so Shutdown can empty it and a later SetUp can register them again.
    m_apkOwnCreators[0] = new CCommonCreator<CPhysicalObject, CMapObject>(VoskString("MapObject"));
    m_apkOwnCreators[1] = new CCommonCreator<CPhysicalObject, CRealObject>(VoskString("RealObject"));
    m_pkKitListener = new CPhysicalWorldKitListener(this);
    (void)g_uiBuiltInDummy;
}

CPhysicalWorldManager::~CPhysicalWorldManager()
{
    // Shutdown goes first: it deletes the environment that was given the kit listener and empties
    // the list that points to the creators, so nothing deleted below is still referred to there.
    Shutdown();
    delete m_pkKitListener;
    delete m_apkOwnCreators[0];
    delete m_apkOwnCreators[1];
}

// Can be called again, also after Shutdown: creators already registered are skipped, an existing
// environment is kept and materials already known are returned unchanged. False means that the kit
// gave no environment.
bool CPhysicalWorldManager::SetUp(float stepTime)
{
    RegisterCreator(m_apkOwnCreators[0]);
    RegisterCreator(m_apkOwnCreators[1]);
    if (!m_pkEnvironment) {
        m_pkEnvironment = PhysKitCreateEnvironment();
        if (!m_pkEnvironment)
            return false;
        PhysKitSetListener(m_pkEnvironment, m_pkKitListener);
    }
    // Gravity acts along positive Y and is passed in kit units without scaling. A repeated SetUp
    // puts this value back over one set through SetGravity.
    const float gravity[3] = {0.0f, 9.81f, 0.0f};
    PhysKitSetGravity(m_pkEnvironment, gravity);
    PhysKitSetCollisionDistance(m_pkEnvironment, m_fBaseCollisionDistance);
    // A step time that is zero, negative or not finite leaves the environment's fixed step as it
    // is.
    if (std::isfinite(stepTime) && stepTime > 0.0f)
        PhysKitSetFixedStep(m_pkEnvironment, stepTime);
    static const struct {
        const char* name;
        float friction, elasticity;
    } kBuiltIn[] = {{"Rubber", 0.95f, 0.9f}, {"Steel", 0.7f, 0.75f}, {"Stone", 0.5f, 0.6f},
                    {"Wood", 0.4f, 0.4f},    {"Glas", 0.2f, 0.95f},  {"Plastic", 0.1f, 0.4f}};
    // CreateMaterial returns a material already known by that name, so one registered before SetUp
    // keeps its own friction and elasticity.
    for (const auto& m : kBuiltIn)
        CreateMaterial(VoskString(m.name), m.friction, m.elasticity);
    return true;
}

// The vector goes to the kit unscaled. Without an environment the call has no effect, and the
// value is not kept for a later SetUp.
void CPhysicalWorldManager::SetGravity(float x, float y, float z)
{
    if (!m_pkEnvironment)
        return;
    const float gravity[3] = {x, y, z};
    PhysKitSetGravity(m_pkEnvironment, gravity);
}

NiPoint3 CPhysicalWorldManager::GetGravity() const
{
    float g[3] = {0, 0, 0};
    if (m_pkEnvironment)
        PhysKitGetGravity(m_pkEnvironment, g);
    return ToNi(g);
}

// Gathers short frames until they add up to the minimum step, then simulates the whole sum at
// once. A negative or non-finite frame time counts as zero, so it can't spoil the sum.
void CPhysicalWorldManager::Update(float frameDelta)
{
    if (!std::isfinite(frameDelta) || frameDelta < 0.0f)
        frameDelta = 0.0f;
    // A negative accumulator acts as a marker: this call simulates its own frame time right away,
    // even below the minimum, and gathering starts again from zero.
    if (m_fAccumulator < 0.0f) {
        m_fAccumulator = 0.0f;
        Simulate(frameDelta);
        return;
    }
    m_fAccumulator += frameDelta;
    // With a minimum of 0.02 and frames of 0.008, the sum goes 0.008, 0.016, 0.024. The third
    // frame simulates 0.024 and no remainder is carried over.
    if (m_fAccumulator >= GlobalPhysicsOptions::GetInstance().m_fMinDeltaT) {
        const float t = m_fAccumulator;
        m_fAccumulator = 0.0f;
        Simulate(t);
    }
}

void CPhysicalWorldManager::Simulate(float stepTime)
{
    // Keeps a listener called during the step from starting another one inside it. Such a call
    // returns without counting a step or adding time.
    if (m_bInSimulation)
        return;
    if (!std::isfinite(stepTime) || stepTime < 0.0f)
        stepTime = 0.0f;
    ++m_uiStepCounter;
    // When the counter wraps round it goes on at 1, so no step is ever numbered 0.
    if (m_uiStepCounter == 0)
        m_uiStepCounter = 1;
    // While this is set, DeleteBodyLater queues bodies instead of deleting them under the running
    // step.
    m_bInSimulation = true;
    PhysKitSetDoublePrecision(true);
    m_fLastStep = stepTime;
    m_fSimulatedTime += stepTime;
    if (m_pkEnvironment) {
        if (GlobalPhysicsOptions::GetInstance().m_bSimulateFixedTimeStep) {
            PhysKitSimulateSpan(m_pkEnvironment, stepTime);
        } else {
            // The kit takes the target time as whole seconds and a fraction: a simulated time of
            // 12.75 is passed as 12 and 0.75. This branch names the time to reach, the other one
            // the length to advance.
            const float whole = std::floor(m_fSimulatedTime);
            PhysKitSimulateUntil(m_pkEnvironment, static_cast<std::int32_t>(whole), m_fSimulatedTime - whole);
        }
    }
    PhysKitSetDoublePrecision(false);
    // Cleared before the queue is worked off, so from here on DeleteBodyLater deletes directly
    // unless the kit itself still reports a step.
    m_bInSimulation = false;
    // Bodies whose objects went during the step.
    CVoskArray<PhysKitBody*, std::int32_t> pending;
    // The queue is copied and emptied first, so a body queued while these are deleted goes to the
    // next round and does not change the array being walked.
    pending = m_kPendingDeletions;
    m_kPendingDeletions.RemoveAll();
    for (PhysKitBody* body : pending)
        PhysKitDeleteBody(m_pkEnvironment, body);
}

// Keeps the pointer without taking ownership. Null and a creator already listed are ignored, but
// two different creators may share a name; FindCreator then returns the one registered first.
void CPhysicalWorldManager::RegisterCreator(CPhysicalObjectCreator* creator)
{
    if (!creator)
        return;
    for (CPhysicalObjectCreator* known : m_kCreators)
        if (known == creator)
            return;
    m_kCreators.Add(creator);
}

CPhysicalObjectCreator* CPhysicalWorldManager::FindCreator(const char* name) const
{
    if (!name)
        return nullptr;
    for (CPhysicalObjectCreator* creator : m_kCreators)
        if (CompareNames(creator->GetName().GetChars(), name) == 0)
            return creator;
    return nullptr;
}

CPhysicalObject* CPhysicalWorldManager::AddObject(const char* creatorName)
{
    CPhysicalObjectCreator* creator = FindCreator(creatorName);
    if (!creator)
        return nullptr;
    CPhysicalObject* object = creator->Create();
    if (!object)
        return nullptr;
    // The slot is the object's index in m_kObjects. It lets DeleteObject and ReleaseObject find
    // the entry without a search, so whatever moves entries must update it.
    if (m_kObjects.Add(object))
        object->m_iWorldSlot = static_cast<std::int32_t>(m_kObjects.GetSize() - 1);
    object->SetWorld(this);
    return object;
}

// Returns an object whose body was created, or null. When CreateBody fails, the object just added
// is deleted again.
CPhysicalObject* CPhysicalWorldManager::CreateObject(const char* creatorName,
                                                     const CPhysicalObjectTemplate& objectTemplate,
                                                     const NiPoint3& position)
{
    CPhysicalObject* object = AddObject(creatorName);
    if (!object)
        return nullptr;
    if (!object->CreateBody(objectTemplate, position)) {
        VoskLogDebug(
            VoskString::Format("Physics: no body for '%s'", objectTemplate.m_kName.GetChars()).GetChars());
        delete object;
        return nullptr;
    }
    return object;
}

namespace {

// True only when the slot is in range and holds this very object. That rejects null, the -1 of an
// unlisted object, and an object whose slot number belongs to another world's list.
bool IsListedIn(const CVoskArray<CPhysicalObject*, std::int32_t>& objects, const CPhysicalObject* object,
                std::int32_t slot)
{
    return object && slot >= 0 && static_cast<std::uint32_t>(slot) < objects.GetSize() &&
           objects[static_cast<std::uint32_t>(slot)] == object;
}

} // namespace

// Takes the object off the world's list and gives up its body, but does not free the object
// itself. A second call does nothing, because the slot is -1 by then.
void CPhysicalWorldManager::DeleteObject(CPhysicalObject* object)
{
    const std::int32_t slot = object ? object->m_iWorldSlot : -1;
    if (!IsListedIn(m_kObjects, object, slot))
        return;
    // While bodies are marked to go with the world, the body is only retired here. Otherwise it is
    // deleted, after the step if one is running.
    if (object->m_pkBody && m_bBodiesGoWithWorld && m_pkEnvironment)
        PhysKitBodyRetire(m_pkEnvironment, object->m_pkBody);
    else if (object->m_pkBody)
        DeleteBodyLater(object->m_pkBody);
    object->m_pkBody = nullptr;
    object->m_iWorldSlot = -1;
    // The entry is set to null instead of being removed, so the slots of all other objects stay
    // right. Loops over m_kObjects must therefore skip nulls or close the gaps first.
    m_kObjects[static_cast<std::uint32_t>(slot)] = nullptr;
    // Closes the gaps once they make up more than half of the list. With 10 entries the fifth gap
    // gives 10 > 10 and waits; the sixth gives 12 > 10 and leaves 4 entries. Single deletions thus
    // stay cheap.
    if (++m_uiObjectGaps * 2 > m_kObjects.GetSize())
        CloseObjectGapsNow();
}

void CPhysicalWorldManager::CloseObjectGapsNow() const
{
    // The write index never passes the read position, so entries can move down in place and keep
    // their order. A, null, B, null, C becomes A, B, C with slots 0, 1, 2, and the last two
    // entries are cut off.
    std::uint32_t to = 0;
    for (CPhysicalObject* object : m_kObjects)
        if (object) {
            object->m_iWorldSlot = static_cast<std::int32_t>(to);
            m_kObjects[to++] = object;
        }
    m_kObjects.RemoveAt(to, m_kObjects.GetSize() - to);
    m_uiObjectGaps = 0;
}

// Hands ownership to the caller. The object stays listed and keeps its body, but Shutdown will
// detach it instead of deleting it. An object not on this world's list is left alone.
void CPhysicalWorldManager::ReleaseObject(CPhysicalObject* object)
{
    if (IsListedIn(m_kObjects, object, object ? object->m_iWorldSlot : -1))
        object->m_bOwnedByWorld = false;
}

void CPhysicalWorldManager::DeleteBodyLater(PhysKitBody* body)
{
    if (!body)
        return;
    // The second test also covers a kit step that Simulate did not start. Bodies queued then wait
    // for the end of the next Simulate. Without an environment and outside a step nothing is done.
    if (m_bInSimulation || (m_pkEnvironment && PhysKitIsStepping(m_pkEnvironment)))
        m_kPendingDeletions.Add(body);
    else if (m_pkEnvironment)
        PhysKitDeleteBody(m_pkEnvironment, body);
}

void CPhysicalWorldManager::SetWheelFlags(std::uint32_t bits)
{
    for (CPhysicalObject* object : m_kObjects)
        if (object)
            object->SetWheelFlags(bits);
}

// For a name already known, the existing material is returned and the friction and elasticity
// passed in are ignored.
CPhysicalMaterial* CPhysicalWorldManager::CreateMaterial(const VoskString& name, float friction,
                                                         float elasticity)
{
    if (CPhysicalMaterial* known = FindMaterial(name))
        return known;
    return AddMaterial(new CPhysicalMaterial(name, friction, elasticity));
}

// Takes ownership of the material. It may be deleted here in favour of one with the same name, so
// the caller must go on with the returned pointer, not the one passed in.
CPhysicalMaterial* CPhysicalWorldManager::AddMaterial(CPhysicalMaterial* material)
{
    if (!material)
        return nullptr;
    CPhysicalMaterial* known = FindMaterial(material->GetName());
    // Must come before the duplicate test below, which would otherwise delete the listed material
    // when it is added a second time.
    if (known == material)
        return material;
    if (known) {
        delete material;
        return known;
    }
    if (m_kMaterials.Add(material) < 0) {
        delete material;
        return nullptr;
    }
    return material;
}

CPhysicalMaterial* CPhysicalWorldManager::FindMaterial(const VoskString& name) const
{
    return FindByName(m_kMaterials, name.GetChars());
}

// Takes ownership as AddMaterial does: a surface whose name is already listed is deleted and the
// known one returned, so only the result may be used afterwards.
CPhysicalSurface* CPhysicalWorldManager::RegisterSurface(CPhysicalSurface* surface)
{
    if (!surface)
        return nullptr;
    CPhysicalSurface* known = FindSurface(surface->GetName());
    if (known == surface)
        return surface;
    if (known) {
        delete surface;
        return known;
    }
    if (m_kSurfaces.Add(surface) < 0) {
        delete surface;
        return nullptr;
    }
    return surface;
}

CPhysicalSurface* CPhysicalWorldManager::BuildCompactSurface(const VoskString& name, std::int32_t kind,
                                                             const NiPoint3& a, const NiPoint3& b)
{
    // Surfaces are shared by name alone. A known name returns its surface even if kind, a and b
    // differ from those it was built with.
    if (CPhysicalSurface* known = FindSurface(name))
        return known;
    auto* surface = new CPhysicalSurface(this);
    surface->SetName(name);
    bool ok = true;
    switch (kind) {
    case 0:
    case 2:
    case 3:
        // For these kinds the box size is the product of a and b per axis: a = (2, 1, 4) and b =
        // (1, 3, 0.5) give a box of (2, 3, 2). Kind 1 instead takes a and b as two corners.
        ok = surface->BuildBox(NiPoint3(a.x * b.x, a.y * b.y, a.z * b.z));
        break;
    case 1:
        ok = surface->BuildBoxFromCorners(a, b);
        break;
    case 4:
        // Nothing is built for this kind, yet the record is still registered under its name. Its
        // shape stays null until one of its builders is run.
        break;
    default:
        ok = false;
        break;
    }
    if (!ok) {
        VoskLogDebug(VoskString::Format("Physics: surface '%s' (kind %d) not built", name.GetChars(), kind)
                         .GetChars());
        delete surface;
        return nullptr;
    }
    return RegisterSurface(surface);
}

// As with BuildCompactSurface, a known name wins and the points are not looked at. A failed hull
// is logged and deleted before it is registered, so the name stays free for another try.
CPhysicalSurface* CPhysicalWorldManager::BuildConvexSurface(const VoskString& name, std::uint32_t count,
                                                            const NiPoint3* points)
{
    if (CPhysicalSurface* known = FindSurface(name))
        return known;
    auto* surface = new CPhysicalSurface(this);
    surface->SetName(name);
    if (!surface->BuildConvex(count, points)) {
        VoskLogDebug(VoskString::Format("Physics: hull '%s' not built", name.GetChars()).GetChars());
        delete surface;
        return nullptr;
    }
    return RegisterSurface(surface);
}

CPhysicalSurface* CPhysicalWorldManager::FindSurface(const VoskString& name) const
{
    return FindByName(m_kSurfaces, name.GetChars());
}

namespace {

VoskString Binary(std::uint32_t bits)
{
    char text[33];
    // Writes the highest bit first, always 32 digits: 5 gives 29 zeros followed by 101.
    for (int i = 0; i < 32; ++i)
        text[i] = (bits >> (31 - i)) & 1 ? '1' : '0';
    text[32] = '\0';
    return VoskString(text);
}

} // namespace

void CPhysicalWorldManager::Report() const
{
    const char* sep = "================================================";
    PhysicsReportLine("%s", sep);
    PhysicsReportLine("=========Physics WorldManager Report============");
    PhysicsReportLine("%s", sep);
    PhysicsReportLine("== Simulation Time\t\t=%f sec\t\t==", m_fSimulatedTime);
    PhysicsReportLine("== Last DeltaT\t\t\t=%f sec\t\t==", m_fLastStep);
    PhysicsReportLine("== Input Units Scale\t=%f\t\t\t==", GetPhysicsUnitScale());
    const NiPoint3 g = GetGravity();
    PhysicsReportLine("== Gravity\t\t\t\t=%f:%f:%f\t\t==", g.x, g.y, g.z);
    PhysicsReportLine("%s", sep);
    // Needed before the listing: it makes the count that of the objects still present, and the
    // loop below uses each entry without a null test.
    CloseObjectGaps();
    PhysicsReportLine("== Object List Count\t=\t\t%d\t\t==", static_cast<int>(m_kObjects.GetSize()));
    for (std::uint32_t i = 0; i < m_kObjects.GetSize(); ++i) {
        const CPhysicalObject* object = m_kObjects[i];
        const VoskString group = Binary(object->GetGroupBits());
        const VoskString mask = Binary(object->GetMaskBits());
        // An object may have no surface, so its name can only be read in this branch; the other
        // one prints NULL.
        if (object->GetSurface())
            PhysicsReportLine("== Object [%d] = %s uses geometry: %s in nocoll group %s:%s",
                              static_cast<int>(i), object->GetName().GetChars(),
                              object->GetSurface()->GetName().GetChars(), group.GetChars(), mask.GetChars());
        else
            PhysicsReportLine("== Object [%d] = %s uses geometry: NULL in nocoll group %s:%s",
                              static_cast<int>(i), object->GetName().GetChars(), group.GetChars(),
                              mask.GetChars());
    }
    PhysicsReportLine("%s", sep);
    PhysicsReportLine("== Geometry List Count\t=\t\t%d\t\t==", static_cast<int>(m_kSurfaces.GetSize()));
    for (std::uint32_t i = 0; i < m_kSurfaces.GetSize(); ++i)
        PhysicsReportLine("== Geometry [%d]\t\t=\t%s", static_cast<int>(i),
                          m_kSurfaces[i]->GetName().GetChars());
    PhysicsReportLine("%s", sep);
    PhysicsReportLine("== Material List Count\t=\t\t%d\t\t==", static_cast<int>(m_kMaterials.GetSize()));
    for (std::uint32_t i = 0; i < m_kMaterials.GetSize(); ++i)
        PhysicsReportLine("== Material [%d]\t\t=\t%s", static_cast<int>(i),
                          m_kMaterials[i]->GetName().GetChars());
}

// The order matters: objects are cut off from their bodies, then the environment goes, then
// surfaces and materials, and the owned objects last. The world can be set up again afterwards.
void CPhysicalWorldManager::Shutdown()
{
    m_bShuttingDown = true;
    // The objects lose their bodies with the environment; those others own
    // are cut loose from the world and left to their owners.
    CVoskArray<CPhysicalObject*, std::int32_t> objects;
    for (CPhysicalObject* object : m_kObjects) {
        if (!object)
            continue;
        // With the slot at -1 and no body, a DeleteObject call for this object from here on
        // returns at once and can't reach into the deleted environment.
        object->m_iWorldSlot = -1;
        object->m_pkBody = nullptr;
        object->m_pkConstraint = nullptr;
        // Owned objects are set aside in a local list and deleted at the end. Those given away
        // through ReleaseObject are only detached.
        if (object->m_bOwnedByWorld)
            objects.Add(object);
        else
            object->DetachFromWorld();
    }
    m_kObjects.RemoveAll();
    m_uiObjectGaps = 0;
    if (m_pkEnvironment) {
        PhysKitDeleteEnvironment(m_pkEnvironment);
        m_pkEnvironment = nullptr;
    }
    // The queued bodies belonged to the environment just deleted, so they are dropped from the
    // queue without another delete call.
    m_kPendingDeletions.RemoveAll();
    // Surfaces hold the shapes that bodies were made from, so they are freed only once the
    // environment and its bodies are gone.
    for (CPhysicalSurface* surface : m_kSurfaces)
        delete surface;
    m_kSurfaces.RemoveAll();
    for (CPhysicalMaterial* material : m_kMaterials)
        delete material;
    m_kMaterials.RemoveAll();
    for (CPhysicalObject* object : objects)
        delete object;
    // Other creators must be registered again after a Shutdown; SetUp only brings back the world's
    // own two.
    m_kCreators.RemoveAll();
    m_bShuttingDown = false;
    m_bBodiesGoWithWorld = false;
}

// Returns 0 when a and b are closer than the tolerance, otherwise 1 or -1 for a above or below b.
// The limit itself counts as different: 1.0 and 1.25 with a tolerance of 0.25 give -1 and a
// difference of 0.25. The tolerance must be above zero for equal values to give 0.
int CPhysicalWorldManager::CompareWithTolerance(float a, float b, float tolerance, float* difference)
{
    const float d = std::fabs(a - b);
    if (d < tolerance) {
        // Within the tolerance the difference is reported as exactly 0, not as the small
        // remainder. The pointer may be null when the caller doesn't need it.
        if (difference)
            *difference = 0.0f;
        return 0;
    }
    if (difference)
        *difference = d;
    return a > b ? 1 : -1;
}
