// Visibility manager interface (see VoskGameLevelVizMgr.h).
#include "level/VoskGameLevelVizMgr.h"

#include "engine/render/NiCamera.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"
#include "level/VoskLevelLightingManager.h"
#include "level/VoskSpecularInfo.h"

namespace {

// Returns true only when a component really differs, which is what lets the cone setters raise
// FLAG_CHANGED for real changes only. The comparison is exact: writing (0, 0, 1) over the default
// direction returns false and leaves the flags alone, while the slightest difference counts as a
// change.
bool SetVector(float* stored, const float* value)
{
    if (stored[0] == value[0] && stored[1] == value[1] && stored[2] == value[2])
        return false;
    stored[0] = value[0];
    stored[1] = value[1];
    stored[2] = value[2];
    return true;
}

} // namespace

void CVoskGameLevelVizMgr::CEffectCone::SetPosition(const float* point)
{
    if (SetVector(m_afPosition, point))
        m_uiFlags |= FLAG_CHANGED;
}

void CVoskGameLevelVizMgr::CEffectCone::SetDirection(const float* vector)
{
    if (SetVector(m_afDirection, vector))
        m_uiFlags |= FLAG_CHANGED;
}

void CVoskGameLevelVizMgr::CEffectCone::SetParameter(float value)
{
    if (m_fParameter == value)
        return;
    m_fParameter = value;
    // Or-ing keeps the other bits: a new cone goes from 0x200 to 0x300, so FLAG_CREATED outlasts
    // the change and ClearChanged.
    m_uiFlags |= FLAG_CHANGED;
}

CVoskGameLevelVizMgr::CVoskGameLevelVizMgr(const VoskString& name, bool mirror)
    : m_sName(name), m_ucMirror(mirror ? 1 : 0), m_spSpecularInfo(new CVoskSpecularInfo)
{
}

CVoskSpecularInfo* CVoskGameLevelVizMgr::CreateSpecularInfo() { return new CVoskSpecularInfo; }

CVoskGameLevelVizMgr::~CVoskGameLevelVizMgr() = default;

// The default only holds a reference for the length of the call, so an argument that nobody else
// references is released on return.
void CVoskGameLevelVizMgr::FinishRender(CVoskRC* argument) { CVoskRCPtr<CVoskRC> hold(argument); }
void CVoskGameLevelVizMgr::SetShadowSkin(CVoskRC* skin) { CVoskRCPtr<CVoskRC> hold(skin); }
void CVoskGameLevelVizMgr::ReleaseUserData(CVoskRC* argument) { CVoskRCPtr<CVoskRC> hold(argument); }

CVoskGameLevelVizMgr::CEffectCone* CVoskGameLevelVizMgr::CreateEffectCone(CVoskRC* effect)
{
    return new CEffectCone(effect);
}

// Dropping the temporary reference is what deletes the cone; one still referenced elsewhere lives
// on.
void CVoskGameLevelVizMgr::DestroyEffectCone(CEffectCone* cone) { CVoskRCPtr<CEffectCone> hold(cone); }

void CVoskGameLevelVizMgr::CreateUserDataInterpretation(CVoskRCPtr<CVizMgrUserDataInterpretation>& out,
                                                        const CVoskIniFile* file)
{
    CVoskRCPtr<CVizMgrUserDataInterpretation> record(new CVizMgrUserDataInterpretation);
    const CVoskIniSection* section = file ? file->FindSection("VizMgr") : nullptr;
    // A null file, a missing section or a missing entry all leave the record at -1, so "not given"
    // stays distinct from an explicit false, which gives 0.
    if (const CVoskIniEntry* entry = section ? section->FindEntry("AllowUploadToRenderer") : nullptr)
        record->m_iAllowUploadToRenderer = entry->GetBool() ? 1 : 0;
    out = record;
}

void CVoskGameLevelVizMgr::Cull(NiCamera* camera, void* cameraData, float time)
{
    // Set before the virtual call, so that code running inside UpdateVisibility already reads the
    // cull phase.
    m_iPhase = PHASE_CULL;
    NiPointer<NiCamera> hold(camera);
    UpdateVisibility(camera, cameraData, time);
}

void CVoskGameLevelVizMgr::PrepareRender(NiCamera* camera, void* argument)
{
    m_iPhase = PHASE_PREPARE;
    m_spRenderCamera = camera;
    NiPointer<NiCamera> hold(camera);
    RenderVisibleChunks(camera, argument);
}

void CVoskGameLevelVizMgr::Render(CVoskRC* argument, const CVoskGameFrameContext& context)
{
    CVoskRCPtr<CVoskGameLevelVizMgr> self(this);
    m_iPhase = PHASE_RENDER;
    FinishRender(argument);
    // The member is emptied before the lighting call, so no camera is kept past the frame even
    // when there is no level or lighting manager. FinishRender has run by then, so an override can
    // still read m_spRenderCamera.
    NiPointer<NiCamera> camera = m_spRenderCamera;
    m_spRenderCamera = nullptr;
    if (context.m_pkLevel)
        if (CVoskLevelLightingManager* lighting = context.m_pkLevel->GetLightingManager())
            lighting->RenderFrame(context.m_fDelta, camera);
    m_iPhase = PHASE_IDLE;
}

bool CVoskGameLevelVizMgr::IsRegistrable(const CVoskGameObject* object)
{
    return object && object->GetNode() && object->GetVizType() != 0;
}

void CVoskGameLevelVizMgr::NotifyObjectMoved(CVoskGameObject* object)
{
    // Narrower than IsRegistrable: an object of viz type 2 can be registered, but its moves are
    // not passed on.
    if (object && object->GetNode() && object->GetVizType() == 1)
        OnObjectMoved(object);
}

void CVoskGameLevelVizMgr::UnregisterAndClear(CVoskGameObject* object)
{
    if (!object)
        return;
    // Keeps the manager alive to the end of the call, should unregistering or ForgetVizMgr drop
    // the last other reference.
    CVoskRCPtr<CVoskGameLevelVizMgr> self(this);
    if (IsRegistrable(object))
        UnregisterObject(object);
    object->ForgetVizMgr();
}

void CVoskGameLevelVizMgr::SetObjectVizRecord(CVoskGameObject* object, CVoskGameObjectVizInfo* record)
{
    if (object)
        object->SetVizRecord(record);
}

void CVoskGameLevelVizMgr::ShutdownAndMark()
{
    Shutdown();
    // Marked last, so IsShutDown is still false while a first Shutdown runs.
    m_ucShutDown = 1;
}
