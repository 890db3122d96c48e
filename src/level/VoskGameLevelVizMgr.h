// The level's exchangeable visibility manager: the abstract interface through
// which the level and its objects register, cull and draw, with its three
// render phases (cull, prepare, render), the per-object visibility record, the
// effect cone of a dynamic light, and the settings record read from ini text.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiDynamicEffect.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>

class CShadowSkinTriangles;
class CVoskSpecularInfo;
class CVoskGameLevel;
class CVoskGameLevelNodeInfo;
class CVoskGameObject;
class CVoskRaceChunkSystem;
class NiAVObject;
class NiCamera;
class NiNode;

// The data a manager hangs on each object it registers.
class CVoskGameObjectVizInfo : public CVoskRC {
public:
    // Takes the object out of the manager's per-area lists.
    virtual void Detach(CVoskGameObject*) {}
};

// [VizMgr] "AllowUploadToRenderer": -1 when not given, else 0 or 1.
class CVizMgrUserDataInterpretation : public CVoskRC {
public:
    std::int32_t m_iAllowUploadToRenderer = -1;
};

class CVoskGameLevelVizMgr : public CVoskRC {
public:
    enum Phase : std::int32_t {
        PHASE_CULL = 0,
        PHASE_PREPARE = 1,
        PHASE_RENDER = 2,
        PHASE_IDLE = 3,
    };

    // A dynamic light (or projected texture) whose reach the manager spreads
    // over the scene. Setters store only a different value and then set the
    // changed bit; readers clear it after applying the cone.
    class CEffectCone : public CVoskRC {
    public:
        static constexpr std::uint32_t FLAG_CHANGED = 0x100;
        static constexpr std::uint32_t FLAG_CREATED = 0x200;

        explicit CEffectCone(CVoskRC* owner) : m_spOwner(owner) {}

        void SetPosition(const float* point);
        void SetDirection(const float* vector);
        void SetParameter(float value);
        bool IsChanged() const { return (m_uiFlags & FLAG_CHANGED) != 0; }
        void ClearChanged() { m_uiFlags &= ~FLAG_CHANGED; }

        std::uint32_t m_uiFlags = FLAG_CREATED;
        CVoskRCPtr<CVoskRC> m_spOwner;
        float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
        float m_afDirection[3] = {0.0f, 0.0f, 1.0f};
        float m_fParameter = 0.0f;
        float m_afSecondPoint[3] = {0.0f, 0.0f, 0.0f};
        // The engine light or texture effect the manager spreads over the
        // geometry the cone reaches (null: none).
        NiPointer<NiDynamicEffect> m_spLight;
    };

    CVoskGameLevelVizMgr(const VoskString& name, bool mirror);
    ~CVoskGameLevelVizMgr() override;

    // A new sun specular record with the default parameters.
    virtual CVoskSpecularInfo* CreateSpecularInfo();
    virtual void Build(NiNode* sceneRoot, CVoskGameLevel* level) = 0;
    virtual void Shutdown() = 0;
    virtual void ApplyNodeInfo(NiAVObject* node, CVoskGameLevelNodeInfo& info) = 0;
    virtual void UpdateVisibility(NiCamera* camera, void* cameraData, float time) = 0;
    virtual void RenderVisibleChunks(NiCamera* camera, void* argument) = 0;
    virtual void FinishRender(CVoskRC* argument);
    virtual void OnObjectMoved(CVoskGameObject* object) = 0;
    virtual void RegisterObject(CVoskGameObject* object) = 0;
    virtual void UnregisterObject(CVoskGameObject* object) = 0;
    virtual CVoskGameObjectVizInfo* CreateObjectVizData() = 0;
    virtual void SetShadowSkin(CVoskRC* skin);
    virtual CEffectCone* CreateEffectCone(CVoskRC* effect);
    virtual void DestroyEffectCone(CEffectCone* cone);
    virtual void ReloadDelimiters() {}
    virtual float GetCameraCeiling(NiAVObject*) { return 0.0f; }
    // The race chunks of a race's manager, null for another kind: a cheap
    // test for code that reads the chunks every frame.
    virtual CVoskRaceChunkSystem* GetRaceChunkSystem() const { return nullptr; }
    // Track queries of dynamic shadows and vehicle lighting near a point (the
    // point less the offset); each returns the chunk found (-1 for none), which
    // callers keep as their next hint. Without a track: nothing found.
    virtual std::int32_t GetShadowSkinTriangles(const NiPoint3& point, const NiPoint3& offset,
                                                CShadowSkinTriangles** sets, std::int32_t& count,
                                                std::int32_t hint)
    {
        (void)point, (void)offset, (void)sets, (void)hint;
        count = 0;
        return -1;
    }
    virtual std::int32_t CollectRoadNodeObjects(const NiPoint3& point, const NiPoint3& offset, float margin,
                                                std::int32_t capacity, NiNode** objects, std::int32_t& count,
                                                std::int32_t hint)
    {
        (void)point, (void)offset, (void)margin, (void)capacity, (void)objects, (void)hint;
        count = 0;
        return -1;
    }
    // Colour (0.6 grey by default), surface flag and position of the ground
    // below a point.
    virtual std::int32_t GetGroundLighting(const NiPoint3& point, NiColorA& colour, std::uint8_t& flag,
                                           NiPoint3& position, std::int32_t hint)
    {
        (void)hint;
        colour = NiColorA(0.6f, 0.6f, 0.6f, 1.0f);
        flag = 0;
        position = NiPoint3(point.x, point.y, point.z - 20.0f);
        return -1;
    }
    // A new record from [VizMgr] of the file (see CVizMgrUserDataInterpretation).
    virtual void CreateUserDataInterpretation(CVoskRCPtr<CVizMgrUserDataInterpretation>& out,
                                              const CVoskIniFile* file);
    virtual void ReleaseUserData(CVoskRC* argument);

    // The three render phases, once per rendered frame in this order. The
    // camera of the prepare phase is held until the render phase has handed
    // it to the level's lighting manager.
    void Cull(NiCamera* camera, void* cameraData, float time);
    void PrepareRender(NiCamera* camera, void* argument);
    void Render(CVoskRC* argument, const CVoskGameFrameContext& context);

    // Called by objects each time they move; only dynamic ones reach the manager.
    void NotifyObjectMoved(CVoskGameObject* object);
    // Unregisters the object (node and viz type other than 0) and clears its manager.
    void UnregisterAndClear(CVoskGameObject* object);
    void SetObjectVizRecord(CVoskGameObject* object, CVoskGameObjectVizInfo* record);
    void ShutdownAndMark();

    const VoskString& GetName() const { return m_sName; }
    std::int32_t GetPhase() const { return m_iPhase; }
    bool IsMirror() const { return m_ucMirror != 0; }
    bool IsBuilt() const { return m_ucBuilt != 0; }
    void SetBuilt(bool built) { m_ucBuilt = built ? 1 : 0; }
    bool IsShutDown() const { return m_ucShutDown != 0; }
    const VoskString& GetSettingsFileName() const { return m_sSettingsFileName; }
    CVoskSpecularInfo* GetSpecularInfo() const { return m_spSpecularInfo.Get(); }
    void SetSettingsFileName(const VoskString& name) { m_sSettingsFileName = name; }

    // True when the object is registered with managers: it has a node and a
    // viz type other than 0.
    static bool IsRegistrable(const CVoskGameObject* object);

protected:
    VoskString m_sName;
    std::uint8_t m_ucMirror;
    std::uint8_t m_ucBuilt = 0;
    std::uint8_t m_ucShutDown = 0;
    std::uint8_t m_aucFlags[2] = {1, 1};
    std::int32_t m_iPhase = PHASE_IDLE;
    VoskString m_sSettingsFileName;
    NiPointer<NiCamera> m_spRenderCamera;
    CVoskRCPtr<CVoskSpecularInfo> m_spSpecularInfo;
};
