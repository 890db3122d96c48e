// The camera framework of the race views: camera properties (pieces of work
// a view does every frame: move the camera, draw the sky, the chunks, the
// heads-up display), camera controllers (a named set of properties with
// their update and render orders: one camera mode) and the cinematic
// director (a game object that owns the modes of one view and switches
// between them). Also the orientation helpers the properties share.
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

class CVoskIniFile;
class CVoskNiCamera;
class NiCamera;

// The engine camera's local rotation for a view direction (it looks along its
// local X): X = the direction, Z = direction x up, Y = Z x direction, all
// normalised; a column whose cross product is not longer than 1e-6 is zero.
NiMatrix3 CameraOrientationFromDirection(const NiPoint3& direction);
// [X | Y | Z] with Y = the direction as passed, X = direction x up and
// Z = X x direction (normalised); up is (0, 0, 1), or (-direction.z, 0, 0)
// for a vertical direction. (0, 1, 0) gives the identity.
NiMatrix3 FrameFromDirection(const NiPoint3& direction);
// The vector divided by its length; zero (length 0) when not above 1e-6.
NiPoint3 CameraNormalize(const NiPoint3& v, float* length = nullptr);

// One piece of a camera mode's per-frame work.
class CVoskCameraProperty : public CVoskRC {
public:
    explicit CVoskCameraProperty(const VoskString& name) : m_sName(name) {}
    ~CVoskCameraProperty() override = default;

    // Once when the controller's property set is complete, and for a
    // property that replaces another.
    virtual void Initialize() {}
    // When the owning controller becomes the director's current one.
    virtual void OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    virtual void OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    // Every frame while the controller is current, in its update order.
    virtual void Update(const CVoskGameFrameContext&, CVoskNiCamera*) {}
    // In the controller's render order during render passes 0 and 1.
    virtual void PostRender(const CVoskGameFrameContext&, std::int32_t, CVoskNiCamera*) {}
    virtual const char* GetKindName() const { return ""; }
    // Reads the section "<kind>_<name>" where the property has settings;
    // the base has none.
    virtual void ReadSettings(CVoskIniFile*) {}

    const VoskString& GetName() const { return m_sName; }

private:
    VoskString m_sName;
};

// Properties that move the camera.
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

class CVoskCameraPropertyDynamicFollowOutside : public CVoskCameraPropertyDynamicFollow {
public:
    using CVoskCameraPropertyDynamicFollow::CVoskCameraPropertyDynamicFollow;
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

// Properties that do not move the camera.
class CVoskCameraPropertyStatic : public CVoskCameraProperty {
public:
    using CVoskCameraProperty::CVoskCameraProperty;
    const char* GetKindName() const override { return "static"; }
};

// A named camera mode: its properties with update and render priorities
// (equal priorities keep the order added), and flags set by the builders.
class CVoskCameraController : public CVoskRC {
public:
    explicit CVoskCameraController(const VoskString& name) : m_sName(name) {}
    ~CVoskCameraController() override;

    void AddProperty(CVoskCameraProperty* property, std::int32_t updatePriority, std::int32_t renderPriority);
    void InitializeProperties();
    // The update property of that name (case-insensitive), or null.
    CVoskCameraProperty* FindProperty(const char* name) const;
    // Replaces the property of the same kind by this one (initialised);
    // false when the controller has none of that kind.
    bool ReplaceProperty(CVoskCameraProperty* property);

    // Clears the inactive mark, runs the activation hook, then every
    // property's OnActivate; the reverse for Deactivate.
    void Activate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    void Deactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    // The properties in update order (nothing while marked inactive).
    virtual void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    // The properties' PostRender in render order.
    void Render(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera);

    // True when the mode's work is done (the line-up); false by default.
    virtual bool IsFinished() const { return false; }

    const VoskString& GetName() const { return m_sName; }
    bool IsSelectable() const { return m_bSelectable; }
    void SetSelectable(bool on) { m_bSelectable = on; }
    bool IsActive() const { return m_bActive; }
    void SetActive(bool on) { m_bActive = on; }
    bool IsMarkedInactive() const { return m_bInactive; }
    std::uint32_t GetPropertyCount() const { return m_aEntries.GetSize(); }
    CVoskCameraProperty* GetPropertyInUpdateOrder(std::uint32_t i) const
    {
        return m_aEntries[m_aUpdateOrder[i]].m_spProperty.Get();
    }
    CVoskCameraProperty* GetPropertyInRenderOrder(std::uint32_t i) const
    {
        return m_aEntries[m_aRenderOrder[i]].m_spProperty.Get();
    }

protected:
    virtual void OnActivateHook(const CVoskGameFrameContext&) {}
    virtual void OnDeactivateHook(const CVoskGameFrameContext&) {}

private:
    struct SEntry {
        CVoskRCPtr<CVoskCameraProperty> m_spProperty;
        std::int32_t m_iUpdatePriority = 0;
        std::int32_t m_iRenderPriority = 0;
    };
    void Reorder();

    VoskString m_sName;
    CVoskArray<SEntry> m_aEntries;
    CVoskArray<std::uint32_t> m_aUpdateOrder;
    CVoskArray<std::uint32_t> m_aRenderOrder;
    bool m_bActive = true;
    bool m_bSelectable = false;
    bool m_bInactive = true;
};

// The type of directors (they are made directly, not through the factory).
class CVoskGameObjectCinematicDirectorType : public CVoskGameObjectType {
public:
    explicit CVoskGameObjectCinematicDirectorType(const VoskString& name) : CVoskGameObjectType(name) {}
    const char* GetClassName() const override { return "CVoskGameObjectCinematicDirectorType"; }
};

// A view: its camera and its camera modes sorted by name; the current mode
// runs every frame, a selected one takes over at the next update.
class CVoskGameObjectCinematicDirector : public CVoskGameObject {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    CVoskGameObjectCinematicDirector(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectCinematicDirector() override;

    void SetCamera(CVoskNiCamera* camera);
    CVoskNiCamera* GetCamera() const { return m_spCamera.Get(); }
    NiCamera* GetEngineCamera() const;

    void AddController(CVoskCameraController* controller);
    // The found mode becomes pending; an unknown name keeps the current one.
    bool SelectControllerByName(const char* name);
    // The next selectable mode after the current one (wrapping) is pending.
    void NextCamera();
    // Switches to the pending mode, updates the current one, then the listener.
    void Update(const CVoskGameFrameContext& frame) override;
    // The current mode's properties in render order.
    void Render(const CVoskGameFrameContext& frame, std::int32_t pass);
    // The 3D sound listener of the view; the framework's does nothing.
    virtual void UpdateListener(const CVoskGameFrameContext&) {}
    // A new game object in the director's level, the director's child.
    CVoskGameObject* CreateAnchor();
    static const char* GetIniFileName() { return "CinematicDirector.ini"; }

    // Deactivates the current mode and drops every mode.
    void ReleaseControllers(const CVoskGameFrameContext& frame);

    CVoskCameraController* GetCurrentController() const;
    CVoskCameraController* GetPendingController() const;
    CVoskCameraController* FindController(const char* name) const;
    std::uint32_t GetControllerCount() const { return m_aControllers.GetSize(); }
    CVoskCameraController* GetControllerAt(std::uint32_t i) const { return m_aControllers[i].Get(); }
    std::int32_t GetListenerIndex() const { return m_iListener; }
    void SetListenerIndex(std::int32_t index) { m_iListener = index; }

private:
    // The insert position by name; true when the name is there.
    bool Search(const char* name, std::uint32_t& at) const;

    CVoskArray<CVoskRCPtr<CVoskCameraController>> m_aControllers;
    std::uint32_t m_uiCurrent = kNone;
    std::uint32_t m_uiPending = kNone;
    CVoskRCPtr<CVoskNiCamera> m_spCamera;
    std::int32_t m_iListener = 0;
    CVoskGameObjectWeak m_kAnchor;
};
