// The camera framework of the race views: camera properties (pieces of work
// a view does every frame: move the camera, draw the sky, the chunks, the
// heads-up display), camera controllers (a named set of properties with
// their update and render orders: one camera mode) and the cinematic
// director (a game object that owns the modes of one view and switches
// between them). Also the orientation helpers the properties share.
//
// Axes: world Z is up; a car's node has X right, Y forward, Z up; the engine
// camera looks along its local X with Y up and Z to the right.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskGameObjectSkyBox;
class CVoskIniFile;
class CVoskIniSection;
class CVoskNiCamera;
class NiCamera;

// The rotation whose columns are (right, forward, up) for a unit forward
// vector: right = forward x (0, 0, 1), or forward x (-forward.z, 0, 0) for a
// vertical forward; up = right x forward; both normalised (zero when not
// longer than 1e-6). (0, 1, 0) gives the identity.
NiMatrix3 HeadingFrame(const NiPoint3& forward);
// The engine camera's rotation looking along the direction with its up as
// close to world +Z as it gets: columns (direction, up, right), normalised;
// a column that cannot be normalised is zero.
NiMatrix3 LookAtRotation(const NiPoint3& direction);
// The vector divided by its length; zero (length 0) when not above 1e-6 or
// not finite.
NiPoint3 CameraNormalize(const NiPoint3& v, float* length = nullptr);

// Settings a property may keep; it reads them from one ini section.
class CVoskCameraPropertySettings {
public:
    virtual ~CVoskCameraPropertySettings() = default;
    virtual void Read(CVoskIniSection* section) = 0;
};

// One piece of a camera mode's per-frame work; shared by the controllers
// that hold it (counted).
class CVoskCameraProperty : public CVoskRC {
public:
    explicit CVoskCameraProperty(const VoskString& name) : m_sName(name) {}
    ~CVoskCameraProperty() override;

    virtual CVoskCameraPropertySettings* CreateData() { return nullptr; }
    virtual void FreeData();
    // When a controller puts this property in the place of another of its kind.
    virtual void OnAttach() {}
    // When an owning controller becomes (stops being) the director's current one.
    virtual void OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    virtual void OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    // Every frame while the controller runs, in its update order.
    virtual void Update(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    // In the controller's render order during render passes 0 and 1.
    virtual void PostRender(const CVoskGameFrameContext&, std::int32_t, CVoskNiCamera*) {}
    virtual const char* GetKindName() const = 0;
    // Fresh settings (CreateData) read from the section "<kind>_<name>";
    // properties with keys of their own read them here too.
    virtual void Load(CVoskIniFile* ini);

    const VoskString& GetName() const { return m_sName; }
    CVoskCameraPropertySettings* GetData() const { return m_pkData; }

private:
    VoskString m_sName;
    CVoskCameraPropertySettings* m_pkData = nullptr;
};

// Properties that move the camera; a controller indexes them by kind and
// can swap one for another of the same kind.
class CVoskCameraPropertyDynamic : public CVoskCameraProperty {
public:
    using CVoskCameraProperty::CVoskCameraProperty;
};

// A dynamic property that follows a game object (held weakly: a property
// whose object is gone does nothing).
class CVoskCameraPropertyDynamicFollow : public CVoskCameraPropertyDynamic {
public:
    using CVoskCameraPropertyDynamic::CVoskCameraPropertyDynamic;
    const char* GetKindName() const override { return "Follow"; }
    void SetTarget(CVoskGameObject* object) { m_kTarget = object; }
    CVoskGameObject* GetTarget() const { return m_kTarget.Get(); }

private:
    CVoskGameObjectWeak m_kTarget;
};

// Places the camera on the target's heading: at the target plus the heading
// frame times the relative position, looking at the target plus the relative
// target (not turned with the heading).
class CVoskCameraPropertyDynamicFollowOutside : public CVoskCameraPropertyDynamicFollow {
public:
    using CVoskCameraPropertyDynamicFollow::CVoskCameraPropertyDynamicFollow;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    NiPoint3 m_kLookAtOffset = NiPoint3(0, 0, 0);
    NiPoint3 m_kPositionOffset = NiPoint3(0, 0, 0);
};

// Places the camera rigidly in the followed object: view axis along the
// object's Y, camera up along its Z, at the object's point plus its rotation
// times the offset.
class CVoskCameraPropertyDynamicFollowInside : public CVoskCameraPropertyDynamicFollow {
public:
    using CVoskCameraPropertyDynamicFollow::CVoskCameraPropertyDynamicFollow;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    NiPoint3 m_kOffset = NiPoint3(0, 0, 0);
};

// Properties that do not move the camera; never indexed by kind.
class CVoskCameraPropertyStatic : public CVoskCameraProperty {
public:
    using CVoskCameraProperty::CVoskCameraProperty;
    const char* GetKindName() const override { return "static"; }
};

// A named camera mode: its properties in update and render order (ascending
// orders, equal ones in the order added), the first dynamic property of each
// kind indexed for replacement. Created suspended.
class CVoskCameraController : public CVoskRC {
public:
    explicit CVoskCameraController(const VoskString& name) : m_sName(name) {}
    ~CVoskCameraController() override;

    // While the view is built.
    void AddProperty(CVoskCameraProperty* property, std::int32_t updateOrder, std::int32_t renderOrder);
    // After the last AddProperty: the kind index, then OnSetupFinished.
    void FinishSetup();
    // Puts the property in the place of the indexed one of its kind (same
    // orders) and attaches it; false (nothing changed) for a kind the
    // controller does not index.
    bool ReplaceProperty(CVoskCameraProperty* property);
    CVoskCameraProperty* FindPropertyByKind(const char* kind) const;
    // The first property of that name (case-insensitive), or null.
    CVoskCameraProperty* FindPropertyByName(const char* name) const;

    // Clears suspended, runs OnActivate, then every property's OnActivate in
    // update order; Deactivate the reverse and sets suspended.
    void Activate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    void Deactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    // OnUpdate and the properties in update order; nothing while suspended.
    void UpdateProperties(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    // OnPostRender and the properties' PostRender in render order, suspended or not.
    void PostRenderProperties(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera);

    // Whether the mode's work is done; the base: while it is not running.
    virtual bool IsFinished() const { return m_bSuspended; }
    virtual void SetSuspended(bool on) { m_bSuspended = on; }

    const VoskString& GetName() const { return m_sName; }
    bool IsSelectable() const { return m_bSelectable; }
    void SetSelectable(bool on) { m_bSelectable = on; }
    bool IsSuspended() const { return m_bSuspended; }
    bool IsSetUp() const { return m_bSetUp; }
    std::uint32_t GetPropertyCount() const { return m_aProperties.GetSize(); }
    CVoskCameraProperty* GetPropertyAt(std::uint32_t i) const { return m_aProperties[i].Get(); }
    CVoskCameraProperty* GetPropertyInUpdateOrder(std::uint32_t i) const { return m_aUpdate[i].m_pkProperty; }
    CVoskCameraProperty* GetPropertyInRenderOrder(std::uint32_t i) const { return m_aRender[i].m_pkProperty; }
    std::int32_t GetUpdateOrderAt(std::uint32_t i) const { return m_aUpdate[i].m_iOrder; }
    std::int32_t GetRenderOrderAt(std::uint32_t i) const { return m_aRender[i].m_iOrder; }

protected:
    virtual void OnSetupFinished() {}
    virtual void OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    virtual void OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    virtual void OnUpdate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    virtual void OnPostRender(const CVoskGameFrameContext&, std::int32_t, CVoskNiCamera*) {}

private:
    struct SOrdered {
        CVoskCameraProperty* m_pkProperty = nullptr;
        std::int32_t m_iOrder = 0;
    };
    struct SKind {
        VoskString m_sKind;
        std::uint32_t m_uiIndex = 0;
    };
    static void InsertOrdered(CVoskArray<SOrdered>& list, CVoskCameraProperty* property, std::int32_t order);
    // The kind's slot in the index, or its insert position (false).
    bool SearchKind(const char* kind, std::uint32_t& at) const;

    VoskString m_sName;
    CVoskArray<SOrdered> m_aUpdate;
    CVoskArray<SOrdered> m_aRender;
    CVoskArray<CVoskRCPtr<CVoskCameraProperty>> m_aProperties;
    CVoskArray<SKind> m_aKinds;
    bool m_bSetUp = false;
    bool m_bSelectable = true;
    bool m_bSuspended = true;
};

// The type of directors (they are made directly, not through the factory).
class CVoskGameObjectCinematicDirectorType : public CVoskGameObjectType {
public:
    explicit CVoskGameObjectCinematicDirectorType(const VoskString& name) : CVoskGameObjectType(name) {}
    const char* GetClassName() const override { return "CVoskGameObjectCinematicDirectorType"; }
};

// A view: its camera and its camera modes sorted by name (unique, the first
// kept); the current mode runs every frame, a requested one takes over at
// the next update (the old deactivated before the new is activated).
class CVoskGameObjectCinematicDirector : public CVoskGameObject {
public:
    enum EControllerStatus : std::int32_t {
        STATUS_FINISHED = 0,
        STATUS_RUNNING = 1,
        STATUS_NONE = 2
    };

    CVoskGameObjectCinematicDirector(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectCinematicDirector() override;

    void SetCamera(CVoskNiCamera* camera);
    CVoskNiCamera* GetCamera() const { return m_spCamera.Get(); }
    NiCamera* GetEngineCamera() const;

    void AddController(CVoskCameraController* controller);
    // The found mode becomes pending; an unknown name keeps the current one.
    bool SelectControllerByName(const char* name);
    // The next selectable mode after the current one (wrapping) becomes
    // pending; nothing without a current mode or a selectable other one.
    void SelectNextController();
    // 2 before a mode is current, then 1 while it runs and 0 once finished.
    std::int32_t GetControllerStatus() const;
    void DeactivateCurrentController(const CVoskGameFrameContext& frame);
    // Switches to the pending mode, updates the current one, then the listener.
    void Update(const CVoskGameFrameContext& frame) override;
    // The current mode's properties in render order.
    void UpdatePass(const CVoskGameFrameContext& frame, std::int32_t pass) override;
    // The 3D sound listener of the view; the framework's does nothing.
    virtual void UpdateListener(const CVoskGameFrameContext&) {}
    // A sky box of the level's "SkyBox" type, the director's child drawn by
    // this view only and removed with it; null without that type.
    virtual CVoskGameObjectSkyBox* CreateSkyBox();
    static const char* GetIniFileName() { return "CinematicDirector.ini"; }

    // Deactivates the current mode and drops every mode.
    void ReleaseControllers(const CVoskGameFrameContext& frame);

    CVoskCameraController* GetCurrentController() const;
    // The mode a request waits to switch to; null when none is outstanding.
    CVoskCameraController* GetPendingController() const;
    CVoskCameraController* FindController(const char* name) const;
    std::uint32_t GetControllerCount() const { return m_aControllers.GetSize(); }
    CVoskCameraController* GetControllerAt(std::uint32_t i) const { return m_aControllers[i].Get(); }
    std::int32_t GetListenerIndex() const { return m_iListener; }
    void SetListenerIndex(std::int32_t index) { m_iListener = index; }

private:
    // The insert position by name; true when the name is there.
    bool Search(const char* name, std::uint32_t& at) const;
    bool IsValidIndex(std::int32_t i) const
    {
        return i >= 0 && static_cast<std::uint32_t>(i) < m_aControllers.GetSize();
    }

    CVoskArray<CVoskRCPtr<CVoskCameraController>> m_aControllers;
    std::int32_t m_iCurrent = -1;
    std::int32_t m_iPending = -1;
    std::int32_t m_iListener = 0;
    CVoskRCPtr<CVoskNiCamera> m_spCamera;
};
