// Base of everything in the scene graph: local and world transforms, the world
// bounding sphere, velocities, the ordered list of render-state properties,
// the flag word, the update passes, property and effect state propagation,
// culling and drawing against a camera, contact tests and the game objects
// bound to the object.
#pragma once

#include "engine/collision/NiBoundingVolume.h"
#include "engine/core/NiBound.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiTList.h"
#include "engine/core/NiTransform.h"
#include "engine/scene/NiProperty.h"
#include "engine/scene/NiWeakLink.h"

#include <cstdint>

class CVoskGameObject;
class NiCamera;
class NiDynamicEffect;
class NiDynamicEffectState;
class NiNode;
class NiPropertyState;
class NiRayQuery;
struct NiCollisionContact;
struct NiCollisionPairSide;

class NiAVObject : public NiObjectNET {
public:
    NiDeclareTypeRecord

        using PropertyList = NiTRefList<NiPointer<NiProperty>>;
    using GameObjectList = NiTRefList<CVoskGameObject*>;
    using EffectList = NiTRefList<NiDynamicEffect*>;
    // Receives a contact; non-zero asks the search to stop.
    using CollisionCallback = int (*)(NiCollisionContact& contact);

    // How the object answers collision queries.
    enum PropagationMode : unsigned int {
        PROPAGATE_NONE = 0, // by bounds and bounding volumes
        USE_TRIANGLES = 1,  // by its triangles
        USE_OBBS = 2,       // by its oriented-box tree
        CONTINUE = 3,       // by its children
    };

    // Flag word bits.
    enum : std::uint16_t {
        APP_CULLED_MASK = 0x0001,
        PROPAGATE_MASK = 0x000E,
        PROPAGATE_POS = 1,
        SELECTIVE_UPDATE_MASK = 0x0010,
        SELECTIVE_XFORMS_MASK = 0x0020,
        SELECTIVE_PROP_CONTROLLER_MASK = 0x0040,
        SELECTIVE_RIGID_MASK = 0x0080,
        BOUND_VALID_MASK = 0x0100,
    };

    // Collision-switch bits.
    enum : std::uint8_t {
        SWITCH_VISUAL = 0x01,                // the bound counts in the parent's
        SWITCH_VISUAL_IF_BOUND_VALID = 0x02, // ... only while the own bound is valid
        SWITCH_BOUND_FOLLOWS_TRANSFORM = 0x04,
        SWITCH_NO_PLANE_CULL = 0x08,
        SWITCH_CLASSIFY_BOUND = 0x10,
    };

    ~NiAVObject() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Runs the controllers of the properties and the object, nothing else.
    virtual void RunControllers(float time);
    virtual void ComputeModelBound() {}
    virtual void BakeTransform(const NiMatrix3& rotate, const NiPoint3& translate, bool relative);
    virtual void CreateWorldVertices() {}
    virtual void UpdateWorldVertices() {}
    virtual void DestroyWorldVertices() {}
    virtual void CreateWorldNormals() {}
    virtual void UpdateWorldNormals() {}
    virtual void DestroyWorldNormals() {}
    // The object itself when its name equals the given one, else null.
    virtual NiAVObject* FindByName(const char* name);
    // Computes the selective-update bits of the object (and subtree).
    virtual void ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid);
    virtual void CreateCollisionTree(int leafThreshold);
    virtual void DeleteCollisionTree() {}
    virtual void UpdateDownward(float time, bool runControllers);
    virtual void UpdateFlaggedDownward(float time);
    virtual void UpdateFlaggedRigidDownward(float time);
    virtual void SetPropertyState(NiPropertyState* state);
    virtual void SetEffectState(NiDynamicEffectState* state);
    virtual NiPropertyState* GetPropertyState() const { return nullptr; }
    virtual NiDynamicEffectState* GetEffectState() const { return nullptr; }
    virtual void Draw(NiCamera* camera);
    virtual void UpdateCollisionTransform();
    virtual bool FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other);
    virtual int TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other);
    virtual bool TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query);
    virtual void UpdateWorldBound() {}
    virtual void UpdateWorldTransform();
    virtual NiProperty* GetFadeProperty() const { return nullptr; }

    // The downward pass at the time, then the parent's bound pass up to the
    // root. A time of exactly -1.0 runs no controller.
    void Update(float time, bool runControllers = true);

    // Properties: a new one goes in front; later ones in the list override
    // earlier ones of the same type when states are merged.
    void AttachProperty(NiProperty* property);
    void DetachProperty(NiProperty* property);
    void DetachAllProperties();
    NiProperty* GetProperty(unsigned int type) const;
    NiPointer<NiProperty> RemoveProperty(unsigned int type);
    PropertyList& GetPropertyList() { return m_kPropertyList; }
    const PropertyList& GetPropertyList() const { return m_kPropertyList; }
    bool HasPropertyControllers() const;

    // Rebuild the state inherited from the ancestors and push it down.
    void UpdatePropertyState();
    void UpdateEffectState();
    // The parent state with this object's properties put over it: the parent
    // state itself when there are none, else changed in place or a new copy.
    NiPropertyState* MergePropertyState(NiPropertyState* parentState, bool copy);

    // Culls the object against the camera's planes, lets bound game objects
    // veto, and draws it.
    void CullAndDraw(NiCamera* camera);

    // Names from the root down to the object, separated by '.'.
    void GetNamePath(char* buffer, unsigned int size) const;

    // Replaces the model bounding volume (owned); the world copy follows.
    void SetModelABV(NiBoundingVolume* volume);
    NiBoundingVolume* GetModelABV() const { return m_pkModelABV; }
    NiBoundingVolume* GetWorldABV() const { return m_pkWorldABV; }

    // Contact of two objects moving with their world velocities over the time.
    static bool TestBoundsContact(float time, NiAVObject* object0, NiAVObject* object1);
    static bool FindContact(float time, NiAVObject* object0, NiAVObject* object1, float& contactTime,
                            NiPoint3& contactPoint, bool calcNormals, NiPoint3& normal0, NiPoint3& normal1);
    // Runs both registered objects' callbacks; true when either asked to stop.
    static bool RunCollisionCallbacks(NiCollisionContact& contact);
    // Contact routines by pair of volume kinds (empty unless an extension
    // installs some).
    static void SetBoundsTestRoutine(unsigned int kind0, unsigned int kind1, NiBoundingVolumeTest routine);
    static void SetBoundsFindRoutine(unsigned int kind0, unsigned int kind1, NiBoundingVolumeFind routine);

    // Computes the selective-update bits of a parentless scene object; the
    // stream runs it on the objects of files that lack them.
    static void ComputeRootUpdateFlags(NiObject* object);

    // Game objects bound to the object (not counted).
    GameObjectList& GetGameObjectList() { return m_kGameObjectList; }
    const GameObjectList& GetGameObjectList() const { return m_kGameObjectList; }

    // Transforms.
    const NiMatrix3& GetRotate() const { return m_kLocal.m_Rotate; }
    void SetRotate(const NiMatrix3& rotate) { m_kLocal.m_Rotate = rotate; }
    const NiPoint3& GetTranslate() const { return m_kLocal.m_Translate; }
    void SetTranslate(const NiPoint3& translate) { m_kLocal.m_Translate = translate; }
    float GetScale() const { return m_kLocal.m_fScale; }
    void SetScale(float scale) { m_kLocal.m_fScale = scale; }
    const NiTransform& GetLocalTransform() const { return m_kLocal; }
    void SetLocalTransform(const NiTransform& transform) { m_kLocal = transform; }
    const NiMatrix3& GetWorldRotate() const { return m_kWorld.m_Rotate; }
    const NiPoint3& GetWorldTranslate() const { return m_kWorld.m_Translate; }
    float GetWorldScale() const { return m_kWorld.m_fScale; }
    const NiTransform& GetWorldTransform() const { return m_kWorld; }
    void SetWorldTransform(const NiTransform& transform) { m_kWorld = transform; }
    const NiPoint3& GetVelocity() const { return m_kLocalVelocity; }
    void SetVelocity(const NiPoint3& velocity) { m_kLocalVelocity = velocity; }
    const NiPoint3& GetWorldVelocity() const { return m_kWorldVelocity; }
    void SetWorldVelocity(const NiPoint3& velocity) { m_kWorldVelocity = velocity; }
    const NiBound& GetWorldBound() const { return m_kWorldBound; }
    void SetWorldBound(const NiBound& bound) { m_kWorldBound = bound; }

    NiNode* GetParent() const { return m_pkParent; }

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t flags) { m_usFlags = flags; }
    bool GetAppCulled() const { return (m_usFlags & APP_CULLED_MASK) != 0; }
    void SetAppCulled(bool culled) { SetFlagBits(APP_CULLED_MASK, culled); }
    PropagationMode GetPropagationMode() const
    {
        return static_cast<PropagationMode>((m_usFlags & PROPAGATE_MASK) >> PROPAGATE_POS);
    }
    void SetPropagationMode(PropagationMode mode)
    {
        m_usFlags = static_cast<std::uint16_t>((m_usFlags & ~PROPAGATE_MASK) |
                                               ((mode << PROPAGATE_POS) & PROPAGATE_MASK));
    }
    bool GetBoundValid() const { return (m_usFlags & BOUND_VALID_MASK) != 0; }

    std::uint8_t GetCollisionSwitch() const { return m_ucCollisionSwitch; }
    void SetCollisionSwitch(std::uint8_t bits) { m_ucCollisionSwitch = bits; }
    // True when the object's world bound counts in its parent's bound.
    bool IsVisualForBound() const
    {
        return (m_ucCollisionSwitch & SWITCH_VISUAL) &&
               (!(m_ucCollisionSwitch & SWITCH_VISUAL_IF_BOUND_VALID) || (m_usFlags & BOUND_VALID_MASK));
    }

    std::uint8_t GetFadeLevel() const { return m_ucFadeLevel; }
    CollisionCallback GetCollisionCallback() const { return m_pfnCollisionCallback; }
    void SetCollisionCallback(CollisionCallback callback) { m_pfnCollisionCallback = callback; }

    // Installs the routine that computes a fade property's level for an
    // object and a camera before the level is read (the fade property's code
    // installs it).
    using FadeLevelFunction = void (*)(NiProperty* fade, NiAVObject* object, NiCamera* camera);
    static void SetFadeLevelFunction(FadeLevelFunction function) { ms_pfnFadeLevel = function; }

protected:
    NiAVObject();

    // Copies this part into a new object of the caller's class.
    void CopyInto(NiAVObject* copy);

    // The property controllers and the own controller chain at the time.
    void RunOwnControllers(float time, bool properties = true);
    void SetFlagBits(std::uint16_t mask, bool on)
    {
        m_usFlags = static_cast<std::uint16_t>(on ? (m_usFlags | mask) : (m_usFlags & ~mask));
    }

    PropertyList m_kPropertyList;
    NiNode* m_pkParent;
    NiBound m_kWorldBound;
    NiTransform m_kLocal;
    NiTransform m_kWorld;
    NiPoint3 m_kLocalVelocity;
    NiBoundingVolume* m_pkModelABV;
    NiPoint3 m_kWorldVelocity;
    NiBoundingVolume* m_pkWorldABV;
    CollisionCallback m_pfnCollisionCallback;
    GameObjectList m_kGameObjectList;
    EffectList m_kEffectList;
    std::uint16_t m_usFlags;
    std::uint8_t m_ucCollisionSwitch;
    std::uint8_t m_ucFadeLevel;

private:
    friend class NiNode;
    friend class NiWeakLink;

    static FadeLevelFunction ms_pfnFadeLevel;
    // Head of the links to this object that do not own it; cleared when it dies.
    NiWeakLink* m_pkWeakLinks = nullptr;
};
