// Scene objects: properties, transforms, update passes, state propagation,
// culling and drawing, contact tests, copying, comparison, debug lines and
// the scene-file record.
#include "engine/scene/NiAVObject.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiGameObjectHook.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTimeController.h"

#include <cstring>

#include "engine/core/NiStream.h"

// Keeps each scene object's local state and derives its world state, render state, visibility and
// contacts from it. An update runs controllers first, since they may change the local transform,
// then builds the world transform from the parent's and calls the bound hook; Update finally lets
// the parent refresh its bound. The flag word ties the passes together: ComputeUpdateFlags stores
// the selective bits that the flagged passes read, and the file record saves them. Many virtual
// methods are empty defaults, so the real drawing, bounds and collision work comes from overrides.
// CullAndDraw and the contact tests use world data as it stands, so updates must run before them.
NiImplementTypeRecord(NiAVObject, NiObjectNET);

NiAVObject::FadeLevelFunction NiAVObject::ms_pfnFadeLevel = nullptr;

namespace {

// Contact routines by (kind of the first volume, kind of the second).
constinit NiBoundingVolumeTest s_aapfnBoundsTest[NiBoundingVolume::MAX_KINDS][NiBoundingVolume::MAX_KINDS] =
    {};
// Both tables start out all null, and a null entry means no routine for that order of kinds. The
// lookups then try the swapped order before they give up.
constinit NiBoundingVolumeFind s_aapfnBoundsFind[NiBoundingVolume::MAX_KINDS][NiBoundingVolume::MAX_KINDS] =
    {};

// An object without a volume counts as a sphere, so it can be paired with one that has a volume.
// An unknown kind becomes MAX_KINDS, which callers must reject before they index the tables.
unsigned int VolumeKind(const NiBoundingVolume* volume)
{
    unsigned int kind = volume ? volume->GetKind() : NiBoundingVolume::SPHERE_KIND;
    return kind < NiBoundingVolume::MAX_KINDS ? kind : NiBoundingVolume::MAX_KINDS;
}

} // namespace

// The starting flag word is 0x0084: USE_OBBS (2) shifted left by one gives 0x0004, and the rigid
// bit adds 0x0080. The other selective bits stay clear until ComputeUpdateFlags runs, so the
// flagged passes skip the transforms of a new object.
NiAVObject::NiAVObject()
    : m_pkParent(nullptr), m_kWorldBound(NiPoint3::ZERO, 0.0f), m_kLocalVelocity(NiPoint3::ZERO),
      m_pkModelABV(nullptr), m_kWorldVelocity(NiPoint3::ZERO), m_pkWorldABV(nullptr),
      m_pfnCollisionCallback(nullptr),
      m_usFlags(static_cast<std::uint16_t>((USE_OBBS << PROPAGATE_POS) | SELECTIVE_RIGID_MASK)),
      m_ucCollisionSwitch(SWITCH_VISUAL), m_ucFadeLevel(255)
{
    m_kLocal.MakeIdentity();
    m_kWorld.MakeIdentity();
}

// Set(nullptr) unhooks the link it is called on and moves m_pkWeakLinks to the next one, which is
// what ends the loop. Both bounding volumes are owned here and go with the object.
NiAVObject::~NiAVObject()
{
    // Links that do not own this object read null from now on.
    while (m_pkWeakLinks)
        m_pkWeakLinks->Set(nullptr);
    m_kPropertyList.RemoveAll();
    m_kGameObjectList.RemoveAll();
    m_kEffectList.RemoveAll();
    delete m_pkModelABV;
    delete m_pkWorldABV;
}

// Moves this link from the old object's list to the head of the new one's. The list is doubly
// linked through the links themselves, so no memory is allocated and unhooking takes constant
// time.
void NiWeakLink::Set(NiAVObject* object)
{
    // Setting the same object again must do nothing, because the link is already in that object's
    // list.
    if (object == m_pkObject)
        return;
    if (m_pkObject) {
        // A link without a predecessor is the head, so the object's own head pointer has to move
        // on instead.
        if (m_pkPrev)
            m_pkPrev->m_pkNext = m_pkNext;
        else
            m_pkObject->m_pkWeakLinks = m_pkNext;
        if (m_pkNext)
            m_pkNext->m_pkPrev = m_pkPrev;
        // Clearing m_pkPrev matters for the code below, which puts the link at the head without
        // writing m_pkPrev itself. A leftover value would make the next unhooking take the wrong
        // branch.
        m_pkPrev = m_pkNext = nullptr;
    }
    m_pkObject = object;
    if (object) {
        m_pkNext = object->m_pkWeakLinks;
        if (m_pkNext)
            m_pkNext->m_pkPrev = this;
        object->m_pkWeakLinks = this;
    }
}

// ---------------------------------------------------------------------------
// Properties

void NiAVObject::AttachProperty(NiProperty* property) { m_kPropertyList.AddHead(property); }

void NiAVObject::DetachProperty(NiProperty* property) { m_kPropertyList.Remove(property); }

void NiAVObject::DetachAllProperties() { m_kPropertyList.RemoveAll(); }

// Returns the match nearest the front, which is the one attached last. MergePropertyState keeps
// the match nearest the end, so the two can name different properties when the list holds two of
// one type.
NiProperty* NiAVObject::GetProperty(unsigned int type) const
{
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;) {
        NiProperty* property = m_kPropertyList.GetNext(pos);
        if (property && property->GetType() == type)
            return property;
    }
    return nullptr;
}

// Removes one property of the type and hands it to the caller.
NiPointer<NiProperty> NiAVObject::RemoveProperty(unsigned int type)
{
    if (type >= NiProperty::MAX_TYPES)
        return nullptr;
    // The smart pointer holds a reference while the list drops its own, so the property survives
    // the removal and lives on as long as the caller keeps the result.
    NiPointer<NiProperty> property = GetProperty(type);
    if (property)
        m_kPropertyList.Remove(property);
    return property;
}

bool NiAVObject::HasPropertyControllers() const
{
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;) {
        NiProperty* property = m_kPropertyList.GetNext(pos);
        if (property && property->HasControllers())
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Update passes

void NiAVObject::RunOwnControllers(float time, bool properties)
{
    if (properties) {
        for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;) {
            NiProperty* property = m_kPropertyList.GetNext(pos);
            if (property && property->HasControllers())
                property->RunControllers(time);
        }
    }
    for (NiTimeController* controller = GetControllers(); controller; controller = controller->GetNext())
        controller->UpdateAtTime(time);
}

// Only this object's downward pass runs, so the world transforms of its ancestors must already be
// current. If a parent has moved too, update the parent instead.
void NiAVObject::Update(float time, bool runControllers)
{
    UpdateDownward(time, runControllers);
    if (m_pkParent)
        m_pkParent->PropagateBoundUp();
}

void NiAVObject::RunControllers(float time)
{
    // The value -1.0 is compared exactly and means no time was given. Any other time, negative
    // ones included, reaches the controllers.
    if (time != -1.0f)
        RunOwnControllers(time);
}

// The order matters: controllers may change the local transform, the world transform is built from
// it, and an overriding UpdateWorldBound may need the new world transform.
void NiAVObject::UpdateDownward(float time, bool runControllers)
{
    if (runControllers && time != -1.0f)
        RunOwnControllers(time);
    UpdateWorldTransform();
    UpdateWorldBound();
}

// Does only the work the selective bits ask for. The object's own controllers run whatever the
// bits say, while property controllers and the transform step each depend on a bit. After
// controllers are added or removed, ComputeUpdateFlags has to run again, or this pass works from
// old bits.
void NiAVObject::UpdateFlaggedDownward(float time)
{
    if (time != -1.0f)
        RunOwnControllers(time, (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0);
    if (m_usFlags & SELECTIVE_XFORMS_MASK) {
        UpdateWorldTransform();
        UpdateWorldBound();
    }
}

// Does the same steps as UpdateFlaggedDownward, but passes the time on untested, so -1.0 does not
// hold the controllers back here.
void NiAVObject::UpdateFlaggedRigidDownward(float time)
{
    RunOwnControllers(time, (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0);
    if (m_usFlags & SELECTIVE_XFORMS_MASK) {
        UpdateWorldTransform();
        UpdateWorldBound();
    }
}

// The parent's transform goes on the left, so the local one is applied inside the parent's space.
// World velocity is set only for an object without a parent; below a parent this method leaves it
// as it was.
void NiAVObject::UpdateWorldTransform()
{
    if (m_pkParent) {
        m_kWorld = m_pkParent->m_kWorld * m_kLocal;
    } else {
        m_kWorld = m_kLocal;
        m_kWorldVelocity = m_kLocalVelocity;
    }
}

// Reads m_kWorld as it stands, so it must follow UpdateWorldTransform. The world volume is always
// rebuilt from the model volume, so repeated moves do not add up rounding errors.
void NiAVObject::UpdateCollisionTransform()
{
    if (m_pkModelABV && m_pkWorldABV)
        m_pkWorldABV->UpdateWorldData(*m_pkModelABV, m_kWorld);
}

// Works out the selective bits from the controllers present now. The incoming values of selective
// and rigid are ignored and overwritten; parentTransform tells whether something above already
// moves this object. Example: with one property controller, no own controllers and a still parent,
// the update, property and rigid bits are set and the transform bit is cleared, which makes 0x00D0
// in the selective part of the word.
void NiAVObject::ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid)
{
    bool animated = false;
    for (NiTimeController* controller = GetControllers(); controller; controller = controller->GetNext()) {
        if (controller->AnimatesTransform()) {
            animated = true;
            break;
        }
    }
    // The caller learns through this parameter whether a controller here animates the transform.
    // The object's own rigid bit is set below in either case.
    rigid = !animated;
    bool transforms = parentTransform || animated;
    bool propertyControllers = HasPropertyControllers();
    selective = propertyControllers || transforms || GetControllers() != nullptr;
    SetFlagBits(SELECTIVE_UPDATE_MASK, selective);
    SetFlagBits(SELECTIVE_XFORMS_MASK, transforms);
    SetFlagBits(SELECTIVE_PROP_CONTROLLER_MASK, propertyControllers);
    SetFlagBits(SELECTIVE_RIGID_MASK, true);
}

// ---------------------------------------------------------------------------
// Defaults of the operations that nodes and geometry define

void NiAVObject::BakeTransform(const NiMatrix3&, const NiPoint3&, bool) {}

// The comparison is exact and case-sensitive. An object without a name never matches, and neither
// does a null argument.
NiAVObject* NiAVObject::FindByName(const char* name)
{
    if (name && m_pName && std::strcmp(name, m_pName) == 0)
        return this;
    return nullptr;
}

void NiAVObject::CreateCollisionTree(int) {}

void NiAVObject::SetPropertyState(NiPropertyState*) {}

void NiAVObject::SetEffectState(NiDynamicEffectState*) {}

void NiAVObject::Draw(NiCamera*) {}

bool NiAVObject::FindCollisions(float, NiCollisionPairSide&, NiCollisionPairSide&) { return false; }

int NiAVObject::TestCollisions(float, NiCollisionPairSide&, NiCollisionPairSide&) { return 0; }

bool NiAVObject::TestRayIntersection(const NiPoint3&, const NiPoint3&, NiRayQuery&) { return false; }

// ---------------------------------------------------------------------------
// Property and effect state

NiPropertyState* NiAVObject::MergePropertyState(NiPropertyState* parentState, bool copy)
{
    if (m_kPropertyList.GetCount() == 0)
        return parentState;
    NiPropertyState* state;
    if (!parentState)
        state = new NiPropertyState;
    else if (copy)
        state = new NiPropertyState(*parentState);
    else
        state = parentState;
    // Put in list order: of two properties of one type, the later element of
    // the list stays (the one attached first, since attaching puts in front).
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;)
        state->SetProperty(m_kPropertyList.GetNext(pos));
    return state;
}

// Without a parent there is nothing to inherit, so an empty state is passed down. The object's own
// properties are not merged at this point. The smart pointer keeps the state alive during
// SetPropertyState and then lets go.
void NiAVObject::UpdatePropertyState()
{
    if (!m_pkParent) {
        NiPointer<NiPropertyState> state = new NiPropertyState;
        SetPropertyState(state);
        return;
    }
    NiPointer<NiPropertyState> state = m_pkParent->BuildPropertyState();
    SetPropertyState(state);
}

// An object without a parent passes down a null effect state, whereas UpdatePropertyState passes
// an empty one. Overrides of SetEffectState must therefore accept null.
void NiAVObject::UpdateEffectState()
{
    NiDynamicEffectState::ReleaseLastState();
    NiPointer<NiDynamicEffectState> state;
    if (m_pkParent)
        state = m_pkParent->BuildEffectState();
    SetEffectState(state);
    NiDynamicEffectState::ReleaseLastState();
}

// ---------------------------------------------------------------------------
// Culling and drawing

void NiAVObject::CullAndDraw(NiCamera* camera)
{
    if (m_usFlags & APP_CULLED_MASK)
        return;

    NiProperty* fade = GetFadeProperty();
    // Bit 0 of the fade flags turns fading on, and the level sits from bit 3 up, cut to eight
    // bits: flags of 0x07F9 give 0x07F9 >> 3 = 255. The routine has to run before the level is
    // read, since it computes it. With fading off, m_ucFadeLevel keeps its earlier value.
    if (fade && (fade->GetFlags() & 0x1)) {
        if (ms_pfnFadeLevel)
            ms_pfnFadeLevel(fade, this, camera);
        m_ucFadeLevel = static_cast<std::uint8_t>(fade->GetFlags() >> 3);
        if (m_ucFadeLevel == 0)
            return;
    }

    unsigned int active = camera->GetActivePlaneCount();
    // A count of zero means no plane is left to test. The no-cull switch skips the planes for this
    // object only; the camera state stays as it was, so whatever Draw goes on to cull still tests
    // them.
    if (active != 0 && !(m_ucCollisionSwitch & SWITCH_NO_PLANE_CULL)) {
        std::uint32_t savedMask = camera->GetPlaneState();
        unsigned int savedActive = active;
        // A set bit marks a plane that needs no more testing, because an enclosing object already
        // lies wholly inside it. The loop works on local copies, so its early return has nothing
        // to restore.
        std::uint32_t mask = savedMask;
        const NiPoint3& center = m_kWorldBound.m_kCenter;
        float radius = m_kWorldBound.m_fRadius;
        for (unsigned int i = camera->GetPlaneCount(); i-- > 0;) {
            std::uint32_t bit = 1u << i;
            if (mask & bit)
                continue;
            float d = camera->GetPlane(i).Distance(center);
            // With radius 2, a distance of -2 rejects the object, so merely touching from outside
            // counts as outside. A distance of 2 sets the plane's bit, and a distance of 1 leaves
            // the plane to be tested again further down.
            if (d <= -radius)
                return; // wholly outside: nothing changed yet
            if (d >= radius) {
                mask |= bit;
                --active;
            }
        }
        // The narrowed state is stored before Draw, so objects culled inside it can skip the
        // planes already settled.
        camera->SetPlaneState(mask);
        camera->SetActivePlaneCount(active);

        // A refusal is noted in a flag rather than returned at once, because the camera's state
        // must be put back on every path from here.
        bool allowed = true;
        for (NiTListIterator pos = m_kGameObjectList.GetHeadPos(); pos && allowed;) {
            CVoskGameObject* gameObject = m_kGameObjectList.GetNext(pos);
            if (gameObject)
                allowed = NiGameObjectHook::AllowDraw(gameObject, this, camera);
        }
        if (allowed)
            Draw(camera);

        // Siblings drawn next must start from the state their parent left, not from the one
        // narrowed to this object's bound.
        camera->SetPlaneState(savedMask);
        camera->SetActivePlaneCount(savedActive);
        return;
    }

    // The camera has not been changed on this path, so a refusal may return directly.
    for (NiTListIterator pos = m_kGameObjectList.GetHeadPos(); pos;) {
        CVoskGameObject* gameObject = m_kGameObjectList.GetNext(pos);
        if (gameObject && !NiGameObjectHook::AllowDraw(gameObject, this, camera))
            return;
    }
    Draw(camera);
}

// ---------------------------------------------------------------------------
// Names

void NiAVObject::GetNamePath(char* buffer, unsigned int size) const
{
    if (!buffer || size < 1)
        return;
    buffer[0] = '\0';

    constexpr unsigned int MAX_LEVELS = 50;
    const NiAVObject* chain[MAX_LEVELS];
    unsigned int levels = 0;
    // The chain is gathered from the object upwards, so in a tree deeper than 50 levels the names
    // nearest the root are the ones left out.
    for (const NiAVObject* object = this; object && levels < MAX_LEVELS; object = object->m_pkParent)
        chain[levels++] = object;

    std::size_t used = 0;
    for (unsigned int i = levels; i-- > 0;) {
        const char* name = chain[i]->m_pName ? chain[i]->m_pName : "(null)";
        std::size_t length = std::strlen(name);
        bool last = i == 0;
        // Counts the name and its dot, if one follows. The extra 1 in the test below keeps room
        // for the terminator.
        std::size_t need = length + (last ? 0 : 1);
        if (used + need + 1 > size)
            break;
        std::memcpy(buffer + used, name, length);
        used += length;
        if (!last)
            buffer[used++] = '.';
        buffer[used] = '\0';
    }
}

// ---------------------------------------------------------------------------
// Bounding volumes and contacts

void NiAVObject::SetModelABV(NiBoundingVolume* volume)
{
    // Passing the current volume must not reach the deletes below, which would free it while it is
    // still in use. It also means that a volume edited in place does not refresh the world copy
    // this way; UpdateCollisionTransform does that.
    if (volume == m_pkModelABV)
        return;
    delete m_pkModelABV;
    delete m_pkWorldABV;
    m_pkModelABV = volume;
    m_pkWorldABV = nullptr;
    if (volume) {
        m_pkWorldABV = volume->Clone();
        if (m_pkWorldABV)
            m_pkWorldABV->UpdateWorldData(*volume, m_kWorld);
    }
}

// Kinds out of range are ignored without notice, and a null routine empties the entry. One order
// of a mixed pair is enough, as TestBoundsContact also looks up the swapped one.
void NiAVObject::SetBoundsTestRoutine(unsigned int kind0, unsigned int kind1, NiBoundingVolumeTest routine)
{
    if (kind0 < NiBoundingVolume::MAX_KINDS && kind1 < NiBoundingVolume::MAX_KINDS)
        s_aapfnBoundsTest[kind0][kind1] = routine;
}

void NiAVObject::SetBoundsFindRoutine(unsigned int kind0, unsigned int kind1, NiBoundingVolumeFind routine)
{
    if (kind0 < NiBoundingVolume::MAX_KINDS && kind1 < NiBoundingVolume::MAX_KINDS)
        s_aapfnBoundsFind[kind0][kind1] = routine;
}

// Two objects without volumes are tested as moving world spheres and need no installed routine.
// Every other pair depends on the table, and without an entry the answer is false.
bool NiAVObject::TestBoundsContact(float time, NiAVObject* object0, NiAVObject* object1)
{
    if (!object0 || !object1)
        return false;
    NiBoundingVolume* volume0 = object0->m_pkWorldABV;
    NiBoundingVolume* volume1 = object1->m_pkWorldABV;
    if (!object0->m_pkModelABV && !object1->m_pkModelABV) {
        return NiBound::TestMovingContact(time, object0->m_kWorldBound, object0->m_kWorldVelocity,
                                          object1->m_kWorldBound, object1->m_kWorldVelocity);
    }
    // An object without a model volume is looked up as a sphere, yet its volume pointer is passed
    // on as it is, normally null. Routines installed for the sphere kind must therefore be ready
    // to use the object's world bound instead.
    unsigned int kind0 = VolumeKind(object0->m_pkModelABV ? volume0 : nullptr);
    unsigned int kind1 = VolumeKind(object1->m_pkModelABV ? volume1 : nullptr);
    if (kind0 >= NiBoundingVolume::MAX_KINDS || kind1 >= NiBoundingVolume::MAX_KINDS)
        return false;
    if (NiBoundingVolumeTest routine = s_aapfnBoundsTest[kind0][kind1])
        return routine(time, object0, volume0, object1, volume1);
    // The objects and volumes are swapped together with the kinds, so a routine always gets its
    // arguments in the order it was installed for.
    if (NiBoundingVolumeTest routine = s_aapfnBoundsTest[kind1][kind0])
        return routine(time, object1, volume1, object0, volume0);
    return false;
}

// Chooses a routine just as TestBoundsContact does. When it returns false for a null object, an
// unknown kind or an empty entry, the output parameters have not been written.
bool NiAVObject::FindContact(float time, NiAVObject* object0, NiAVObject* object1, float& contactTime,
                             NiPoint3& contactPoint, bool calcNormals, NiPoint3& normal0, NiPoint3& normal1)
{
    if (!object0 || !object1)
        return false;
    NiBoundingVolume* volume0 = object0->m_pkWorldABV;
    NiBoundingVolume* volume1 = object1->m_pkWorldABV;
    if (!object0->m_pkModelABV && !object1->m_pkModelABV) {
        return NiBound::FindMovingContact(time, object0->m_kWorldBound, object0->m_kWorldVelocity,
                                          object1->m_kWorldBound, object1->m_kWorldVelocity, contactTime,
                                          contactPoint, calcNormals, normal0, normal1);
    }
    unsigned int kind0 = VolumeKind(object0->m_pkModelABV ? volume0 : nullptr);
    unsigned int kind1 = VolumeKind(object1->m_pkModelABV ? volume1 : nullptr);
    if (kind0 >= NiBoundingVolume::MAX_KINDS || kind1 >= NiBoundingVolume::MAX_KINDS)
        return false;
    if (NiBoundingVolumeFind routine = s_aapfnBoundsFind[kind0][kind1])
        return routine(time, object0, volume0, object1, volume1, contactTime, contactPoint, calcNormals,
                       normal0, normal1);
    // The other order answers with the normals the other way round.
    if (NiBoundingVolumeFind routine = s_aapfnBoundsFind[kind1][kind0])
        return routine(time, object1, volume1, object0, volume0, contactTime, contactPoint, calcNormals,
                       normal1, normal0);
    return false;
}

// Both callbacks run even if the first one asks to stop; the two answers are joined at the end.
bool NiAVObject::RunCollisionCallbacks(NiCollisionContact& contact)
{
    bool stop = false;
    if (contact.m_pkRegistered0 && contact.m_pkRegistered0->m_pfnCollisionCallback)
        stop = contact.m_pkRegistered0->m_pfnCollisionCallback(contact) != 0;
    if (contact.m_pkRegistered1 && contact.m_pkRegistered1->m_pfnCollisionCallback) {
        // The callback is fetched before the swap, because afterwards m_pkRegistered1 names the
        // other object. The swap lets each callback find its own object as m_pkRegistered0 and its
        // own normal as m_kNormal0.
        CollisionCallback callback = contact.m_pkRegistered1->m_pfnCollisionCallback;
        std::swap(contact.m_pkRegistered0, contact.m_pkRegistered1);
        std::swap(contact.m_kNormal0, contact.m_kNormal1);
        if (callback(contact) != 0)
            stop = true;
        std::swap(contact.m_pkRegistered0, contact.m_pkRegistered1);
    }
    return stop;
}

// ---------------------------------------------------------------------------
// Copying, comparison and debug lines

void NiAVObject::CopyInto(NiAVObject* copy)
{
    NiObjectNET::CopyInto(copy);
    copy->m_usFlags = m_usFlags;
    copy->m_kLocal = m_kLocal;
    copy->m_kLocalVelocity = m_kLocalVelocity;

    // The copy's list keeps the source's order: copies are made from the
    // first element on and put in front from the last to the first. Short
    // lists, the usual case, need no heap block for this.
    unsigned int count = 0;
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos; m_kPropertyList.GetNext(pos))
        ++count;
    if (count) {
        // Up to 16 properties use the array on the stack; from 17 on the heap array is used. The
        // smart pointers keep each new copy alive until the list takes it.
        constexpr unsigned int kShortList = 16;
        NiPointer<NiProperty> shortCopies[kShortList];
        NiTArray<NiPointer<NiProperty>> longCopies(count > kShortList ? count : 0, 1);
        unsigned int index = 0;
        for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos; ++index) {
            NiProperty* property = m_kPropertyList.GetNext(pos);
            // A null element still uses up its index, so the properties after it keep their
            // places.
            if (!property)
                continue;
            // A copy made earlier is used again, so a property shared by several objects can stay
            // shared among their copies.
            NiObject* propertyCopy = GetCopyOf(property);
            if (!propertyCopy)
                propertyCopy = property->CreateCopy();
            NiProperty* made = NiDynamicCast<NiProperty>(propertyCopy);
            if (count > kShortList)
                longCopies.SetAt(index, made);
            else
                shortCopies[index] = made;
        }
        for (unsigned int i = count; i-- > 0;)
            copy->m_kPropertyList.AddHead(count > kShortList ? longCopies.GetAt(i) : shortCopies[i]);
    }

    // The world volume is cloned from the source's, so it stands where the source stands until
    // UpdateCollisionTransform moves it. If the model volume cannot be cloned, the copy gets
    // neither.
    if (m_pkModelABV) {
        NiBoundingVolume* volume = m_pkModelABV->Clone();
        if (volume) {
            copy->m_pkModelABV = volume;
            copy->m_pkWorldABV = m_pkWorldABV ? m_pkWorldABV->Clone() : volume->Clone();
        }
    }
}

// Compares the local state and ignores world data. Properties are compared pair by pair in list
// order, so the same properties in another order count as different.
bool NiAVObject::IsSameAs(const NiObject* other) const
{
    if (!NiObjectNET::IsSameAs(other))
        return false;
    // The cast is unchecked and depends on the base comparison above having turned down objects of
    // another type.
    const NiAVObject* object = static_cast<const NiAVObject*>(other);
    if (GetAppCulled() != object->GetAppCulled())
        return false;
    if (m_kLocal.m_Rotate != object->m_kLocal.m_Rotate ||
        m_kLocal.m_Translate != object->m_kLocal.m_Translate ||
        m_kLocal.m_fScale != object->m_kLocal.m_fScale || m_kLocalVelocity != object->m_kLocalVelocity)
        return false;

    if (m_kPropertyList.GetCount() != object->m_kPropertyList.GetCount())
        return false;
    NiTListIterator a = m_kPropertyList.GetHeadPos();
    NiTListIterator b = object->m_kPropertyList.GetHeadPos();
    while (a && b) {
        NiProperty* pa = m_kPropertyList.GetNext(a);
        NiProperty* pb = object->m_kPropertyList.GetNext(b);
        if (!pa || !pb) {
            if (pa != pb)
                return false;
        } else if (!pa->IsSameAs(pb)) {
            return false;
        }
    }

    if (GetPropagationMode() != object->GetPropagationMode())
        return false;
    if (!m_pkModelABV || !object->m_pkModelABV)
        return !m_pkModelABV && !object->m_pkModelABV;
    return m_pkModelABV->IsSameAs(*object->m_pkModelABV);
}

void NiAVObject::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObjectNET::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %s", "m_bAppCulled", GetAppCulled() ? "true" : "false");

    auto point = [&](const char* name, const NiPoint3& p) {
        NiAppendDebugString(strings, "%s = (%g,%g,%g)", name, p.x, p.y, p.z);
    };
    auto matrix = [&](const char* name, const NiMatrix3& m) {
        NiAppendDebugString(strings, "%s = ((%g,%g,%g),(%g,%g,%g),(%g,%g,%g))", name, m.m_pEntry[0][0],
                            m.m_pEntry[0][1], m.m_pEntry[0][2], m.m_pEntry[1][0], m.m_pEntry[1][1],
                            m.m_pEntry[1][2], m.m_pEntry[2][0], m.m_pEntry[2][1], m.m_pEntry[2][2]);
    };
    point("m_localTranslate", m_kLocal.m_Translate);
    matrix("m_localRotate", m_kLocal.m_Rotate);
    NiAppendDebugString(strings, "%s = %g", "m_fLocalScale", m_kLocal.m_fScale);
    point("m_kLocalVelocity", m_kLocalVelocity);
    point("m_worldTranslate", m_kWorld.m_Translate);
    matrix("m_worldRotate", m_kWorld.m_Rotate);
    NiAppendDebugString(strings, "%s = %g", "m_worldScale", m_kWorld.m_fScale);
    point("m_kWorldVelocity", m_kWorldVelocity);
    NiAppendDebugString(strings, "%s = (%g, %g, %g) , %g", "m_kWorldBound", m_kWorldBound.m_kCenter.x,
                        m_kWorldBound.m_kCenter.y, m_kWorldBound.m_kCenter.z, m_kWorldBound.m_fRadius);
    static const char* const s_apcModes[] = {"NONE", "USE_TRIANGLES", "USE_OBBS", "CONTINUE"};
    // The mode field has three bits but only four names exist, so the mask keeps the index in
    // range; a stored mode of 5 prints as USE_TRIANGLES.
    NiAppendDebugString(strings, "%s = %s", "m_ePropagate", s_apcModes[GetPropagationMode() & 3]);

    if (m_pkModelABV) {
        NiAppendDebugString(strings, "%s = %u", "m_pkModelABV->Type", m_pkModelABV->GetKind());
        m_pkModelABV->AppendDebugStrings(strings);
    }
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;) {
        NiProperty* property = m_kPropertyList.GetNext(pos);
        if (property)
            NiAppendDebugString(strings, "%s = %p", property->GetTypeRecord()->m_pcName,
                                static_cast<const void*>(property));
    }
}

// ---------------------------------------------------------------------------
// Scene-file record

namespace {
constexpr unsigned int VERSION_4_1_0_0 = NiMakeVersion(4, 1, 0, 0);
constexpr unsigned int VERSION_4_1_0_8 = NiMakeVersion(4, 1, 0, 8);
constexpr unsigned int VERSION_4_1_0_11 = NiMakeVersion(4, 1, 0, 11);
constexpr unsigned int VERSION_4_1_0_12 = NiMakeVersion(4, 1, 0, 12);

void ReadPoint(NiStream& stream, NiPoint3& p)
{
    float values[3];
    stream.ReadArray(values, 3);
    p = NiPoint3(values[0], values[1], values[2]);
}

void WritePoint(NiStream& stream, const NiPoint3& p)
{
    stream.Write(p.x);
    stream.Write(p.y);
    stream.Write(p.z);
}
} // namespace

// The reads must follow the order and widths used in WriteToStream, since the record has no field
// marks and one wrong size would shift everything after it.
void NiAVObject::ReadFromStream(NiStream& stream)
{
    NiObjectNET::ReadFromStream(stream);
    unsigned int version = stream.GetFileVersion();

    std::uint16_t flags = 0;
    stream.Read(flags);
    unsigned int word = flags;
    // The propagation mode grew from two bits to three.
    if (version < VERSION_4_1_0_11)
        word = (word & 0x7u) | ((word & ~0x7u) << 1);
    // The selective-update bits did not exist; the stream has them computed
    // after the load.
    if (version < VERSION_4_1_0_12)
        word = ((word & 0xFu) | ((word & ~0xFu) << 4) | 0x70u) & ~0x80u;
    m_usFlags = static_cast<std::uint16_t>(word);

    ReadPoint(stream, m_kLocal.m_Translate);
    float rotate[9];
    stream.ReadArray(rotate, 9);
    for (unsigned int r = 0; r < 3; ++r) {
        for (unsigned int c = 0; c < 3; ++c)
            m_kLocal.m_Rotate.m_pEntry[r][c] = rotate[r * 3 + c];
    }
    stream.Read(m_kLocal.m_fScale);
    ReadPoint(stream, m_kLocalVelocity);

    // Only the property IDs are read here; ResolveLinks turns them into pointers later.
    stream.ReadLinkIDList();

    bool hasVolume;
    if (version < VERSION_4_1_0_0) {
        std::uint32_t present = 0;
        stream.Read(present);
        hasVolume = present != 0;
    } else {
        std::uint8_t present = 0;
        stream.Read(present);
        hasVolume = present != 0;
    }
    // No collision-volume kind is known to the engine: the volume's record
    // cannot be read, and nothing after it either.
    if (hasVolume && !stream.HasFailed())
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%s: bounding volumes are not supported",
                    GetTypeRecord()->m_pcName);
}

// Takes the links in the order ReadFromStream met them, so the base class must resolve its own
// first.
void NiAVObject::ResolveLinks(NiStream& stream)
{
    NiObjectNET::ResolveLinks(stream);
    unsigned int count = stream.TakeLinkIDCount();
    if (count == 0)
        return;
    // The links can only be fetched from first to last, so they are gathered before being attached
    // in the order the file version calls for.
    NiTArray<NiProperty*> properties(count, 1);
    for (unsigned int i = 0; i < count; ++i)
        properties.SetAt(i, stream.GetNextLinkedObject<NiProperty>());
    if (stream.GetFileVersion() < VERSION_4_1_0_8) {
        // Appended at the end: the list holds them in file order.
        for (unsigned int i = count; i-- > 0;)
            m_kPropertyList.AddHead(properties.GetAt(i));
    } else {
        // Put at the front: the list holds them in reverse file order.
        for (unsigned int i = 0; i < count; ++i)
            m_kPropertyList.AddHead(properties.GetAt(i));
    }
}

// A false answer from the base ends the work here, so the properties are not visited. They have to
// be registered because WriteToStream refers to them by link ID.
bool NiAVObject::RegisterForSave(NiStream& stream)
{
    if (!NiObjectNET::RegisterForSave(stream))
        return false;
    for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;) {
        NiProperty* property = m_kPropertyList.GetNext(pos);
        if (property)
            property->RegisterForSave(stream);
    }
    return true;
}

// Writes the current layout with no regard to older versions.
void NiAVObject::WriteToStream(NiStream& stream) const
{
    NiObjectNET::WriteToStream(stream);
    stream.Write(m_usFlags);
    WritePoint(stream, m_kLocal.m_Translate);
    for (unsigned int r = 0; r < 3; ++r) {
        for (unsigned int c = 0; c < 3; ++c)
            stream.Write(m_kLocal.m_Rotate.m_pEntry[r][c]);
    }
    stream.Write(m_kLocal.m_fScale);
    WritePoint(stream, m_kLocalVelocity);

    // Written from the last element to the first, so that reading (which
    // puts each in front) restores the order.
    unsigned int count = m_kPropertyList.GetCount();
    // The count is written even when it is zero, and exactly that many IDs must follow. Null
    // elements are skipped while gathering, so the properties move up and the unused slots lie at
    // the end of the array.
    stream.Write(static_cast<std::uint32_t>(count));
    if (count) {
        NiTArray<NiProperty*> properties(count, 1);
        unsigned int index = 0;
        for (NiTListIterator pos = m_kPropertyList.GetHeadPos(); pos;) {
            NiProperty* property = m_kPropertyList.GetNext(pos);
            if (property && index < count)
                properties.SetAt(index++, property);
        }
        for (unsigned int i = count; i-- > 0;)
            stream.WriteLinkID(properties.GetAt(i));
    }

    // Volumes have no record the reader understands; they are not saved.
    stream.Write(static_cast<std::uint8_t>(0));
}

// Objects of other types are ignored, and so are those with a parent, since the call on their root
// covers them. A root has nothing above it to move it, hence false for parentTransform. The two
// results are dropped because the bits are already stored in the flag word.
void NiAVObject::ComputeRootUpdateFlags(NiObject* object)
{
    NiAVObject* avObject = NiDynamicCast<NiAVObject>(object);
    if (!avObject || avObject->m_pkParent)
        return;
    bool selective = false;
    bool rigid = true;
    avObject->ComputeUpdateFlags(selective, false, rigid);
}
