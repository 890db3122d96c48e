// Camera: world axes, culling state, the plane classification used by
// geometry's clip hints, and the process-wide camera list.
#include "engine/render/NiCamera.h"

#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"

NiImplementTypeRecord(NiCamera, NiAVObject);

namespace {

// Every camera, not counted; built on first use and freed at exit.
NiTArray<NiCamera*>& CameraList()
{
    static NiTArray<NiCamera*> s_kList(1, 1);
    return s_kList;
}

} // namespace

NiCamera::NiCamera()
    : m_kWorldDir(NiPoint3::UNIT_X), m_kWorldUp(NiPoint3::UNIT_Y), m_kWorldRight(NiPoint3::UNIT_Z),
      m_fLODAdjust(1.0f), m_uiPlaneCount(FRUSTUM_PLANES), m_uiPlaneState(0), m_uiActivePlanes(FRUSTUM_PLANES)
{
    // A camera under a node adds nothing to the node's bound.
    m_ucCollisionSwitch = static_cast<std::uint8_t>(m_ucCollisionSwitch & ~SWITCH_VISUAL);
    NiTArray<NiCamera*>& list = CameraList();
    list.SetAtGrow(list.GetSize(), this);
}

NiCamera::~NiCamera()
{
    NiTArray<NiCamera*>& list = CameraList();
    for (unsigned int i = 0; i < list.GetSize(); ++i) {
        if (list.GetAt(i) == this) {
            list.RemoveAt(i);
            break;
        }
    }
}

void NiCamera::UpdateWorldTransform()
{
    NiAVObject::UpdateWorldTransform();
    m_kWorld.m_Rotate.GetColumn(0, m_kWorldDir);
    m_kWorld.m_Rotate.GetColumn(1, m_kWorldUp);
    m_kWorld.m_Rotate.GetColumn(2, m_kWorldRight);
}

NiObject* NiCamera::CreateObject() { return new NiCamera; }

void NiCamera::SetFrustum(const NiFrustum& frustum)
{
    m_kFrustum = frustum;
    if (m_kFrustum.m_fNear < m_kFrustum.m_fFar / 10000.0f)
        m_kFrustum.m_fNear = m_kFrustum.m_fFar / 10000.0f;
    if (m_kFrustum.m_fNear < 0.1f)
        m_kFrustum.m_fNear = 0.1f;
}

bool NiCamera::LookAt(const NiPoint3& target, const NiPoint3& up)
{
    NiPoint3 back = m_kWorld.m_Translate - target;
    if (back.SqrLength() < 1e-10f)
        return false;
    back.Normalize();
    NiPoint3 right = up.Cross(back);
    right.Normalize();
    if (right.SqrLength() < 0.5f)
        return false;
    NiPoint3 upward = back.Cross(right);
    upward.Normalize();
    if (upward.SqrLength() < 0.5f)
        return false;
    if (m_pkParent) {
        const NiMatrix3& parent = m_pkParent->GetWorldRotate();
        back = back * parent;
        right = right * parent;
        upward = upward * parent;
    }
    m_kLocal.m_Rotate.SetColumns(-back, upward, right);
    UpdateWorldTransform();
    m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
    return true;
}

NiRenderer* NiCamera::GetRenderer() const { return m_spRenderer; }

void NiCamera::SetRenderer(NiRenderer* renderer) { m_spRenderer = renderer; }

unsigned int NiCamera::ClipCategory(std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    return (mask & (NEAR_PLANE_MASK | FAR_PLANE_MASK)) ? 1 : 2;
}

std::uint32_t NiCamera::ClassifyBound(const NiBound& bound) const
{
    std::uint32_t mask = 0;
    for (unsigned int i = 0; i < FRUSTUM_PLANES; ++i) {
        if (m_akPlanes[i].Distance(bound.m_kCenter) < bound.m_fRadius)
            mask |= 1u << i;
    }
    return mask;
}

void NiCamera::SetRendererForAll(NiRenderer* renderer)
{
    NiTArray<NiCamera*>& list = CameraList();
    for (unsigned int i = 0; i < list.GetSize(); ++i) {
        if (NiCamera* camera = list.GetAt(i))
            camera->SetRenderer(renderer);
    }
}

const NiTArray<NiCamera*>& NiCamera::GetCameraList() { return CameraList(); }
