// Billboard node: orientation by mode, the bound that holds the subtree in
// every orientation, and the mode's older flag-word layout.
#include "engine/scene/NiBillboardNode.h"

#include "engine/core/NiMath.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"

#include <cmath>

// Turns a subtree towards the camera at draw time rather than during updates. The update passes
// remember their time, run the base pass and widen the bound so that it holds for any rotation.
// Draw then rebuilds the world transform from parent and local, applies a turn chosen by the mode,
// and updates the children again with the remembered values before the base class draws them.
NiImplementTypeRecord(NiBillboardNode, NiNode);

NiBillboardNode::NiBillboardNode() : m_fLastTime(0.0f), m_bLastRunControllers(true), m_pkLastCamera(nullptr)
{
    SetMode(ROTATE_ABOUT_UP);
}

NiObject* NiBillboardNode::CreateObject() { return new NiBillboardNode; }

// ---------------------------------------------------------------------------
// Update passes and bound

void NiBillboardNode::UpdateDownward(float time, bool runControllers)
{
    // Kept because Draw receives no time, yet UpdateOrientation has to update the children again.
    m_fLastTime = time;
    m_bLastRunControllers = runControllers;
    NiNode::UpdateDownward(time, runControllers);
    UpdateWorldBound();
}

void NiBillboardNode::UpdateFlaggedDownward(float time)
{
    // The flagged passes carry no controller switch, so the value from the last full pass stays in
    // force.
    m_fLastTime = time;
    NiNode::UpdateFlaggedDownward(time);
    UpdateWorldBound();
}

void NiBillboardNode::UpdateFlaggedRigidDownward(float time)
{
    m_fLastTime = time;
    NiNode::UpdateFlaggedRigidDownward(time);
    UpdateWorldBound();
}

void NiBillboardNode::UpdateWorldBound()
{
    if (m_kChildren.GetEffectiveSize() == 0)
        return;
    // A sphere about the node's position that holds the previous bound
    // whichever way the node turns.
    float offset = (m_kWorldBound.m_kCenter - m_kWorld.m_Translate).Length();
    // A bound of radius 2 centred 3 units away becomes radius 5 about the node. The offset is
    // measured before the centre moves, and a repeated call adds nothing because the offset is
    // then 0.
    m_kWorldBound.m_fRadius += offset;
    m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
}

// ---------------------------------------------------------------------------
// Orientation

bool NiBillboardNode::GetCenterFacingFrame(const NiCamera* camera, const NiPoint3& position, NiPoint3& facing,
                                           NiPoint3& up, NiPoint3& right)
{
    NiPoint3 toCamera = camera->GetWorldLocation() - position;
    // This tests the squared length, so the limit is a distance of about 0.03. On false the three
    // output vectors are left unset.
    if (toCamera.Dot(toCamera) < 0.001f)
        return false;
    toCamera.Normalize();

    facing = -camera->GetWorldDirection();
    up = camera->GetWorldUpVector();
    right = camera->GetWorldRightVector();
    float cosine = toCamera.Dot(facing);
    // Within about 0.08 degrees the camera's own frame is good enough, and the cross product below
    // would be too short to give a reliable axis.
    if (cosine >= 0.999999f)
        return true;

    // Rounding can push the cosine of two unit vectors just past -1, where acos would return NaN.
    float angle = cosine <= -1.0f ? NI_PI : (cosine >= 1.0f ? 0.0f : std::acos(cosine));
    NiPoint3 axis = toCamera.Cross(facing);
    axis.Normalize();
    NiMatrix3 turn;
    turn.SetRotationAxis(angle, axis.x, axis.y, axis.z);
    facing = toCamera;
    up = turn * up;
    right = turn * right;
    return true;
}

void NiBillboardNode::UpdateOrientation(NiCamera* camera)
{
    const NiPoint3& cameraPosition = camera->GetWorldLocation();

    // Nothing to do when the same camera still looks along the node's axis.
    NiPoint3 view = cameraPosition - m_kWorld.m_Translate;
    float distance = view.Normalize();
    NiPoint3 axisZ;
    m_kWorld.m_Rotate.GetColumn(2, axisZ);
    // The tolerance grows with distance: at 100 units, 1 - |cosine| may reach 0.01, about 8
    // degrees. Returning here leaves the world transform and the children as they are.
    if (camera == m_pkLastCamera && distance > 0.0f &&
        (1.0f - std::fabs(axisZ.Dot(view))) / std::sqrt(distance) < 0.001f)
        return;
    m_pkLastCamera = camera;

    // Starting again from parent and local drops the turn of the previous draw, which would
    // otherwise accumulate in the world rotation.
    m_kWorld = m_pkParent ? m_pkParent->GetWorldTransform() * m_kLocal : m_kLocal;
    const NiMatrix3& rotate = m_kWorld.m_Rotate;
    const NiPoint3& translate = m_kWorld.m_Translate;
    NiMatrix3 inverse = rotate.Transposed();

    // Identity remains wherever a case below finds no usable direction, so the node then keeps its
    // parent and local rotation.
    NiMatrix3 turn = NiMatrix3::IDENTITY;
    FaceMode mode = GetMode();
    switch (mode) {
    case ROTATE_ABOUT_UP: {
        NiPoint3 local = (inverse * (cameraPosition - translate)) / m_kWorld.m_fScale;
        float horizontal = std::sqrt(local.x * local.x + local.z * local.z);
        // A camera straight above or below has no horizontal direction, and the division would
        // fail.
        if (horizontal >= 1e-12f) {
            // A turn about the local Y axis that points local Z at the
            // camera's horizontal direction.
            float x = local.x / horizontal;
            float z = local.z / horizontal;
            // For a camera at local (3, 5, 4), horizontal is 5, x is 0.6 and z is 0.8, so local Z
            // turns to (0.6, 0, 0.8); the height plays no part.
            turn = NiMatrix3(z, 0.0f, x, 0.0f, 1.0f, 0.0f, -x, 0.0f, z);
        }
        break;
    }
    case ALWAYS_FACE_CAMERA:
    case ALWAYS_FACE_CENTER:
    case RIGID_FACE_CAMERA:
    case RIGID_FACE_CENTER: {
        NiPoint3 facing, up, right;
        if (mode == ALWAYS_FACE_CAMERA || mode == RIGID_FACE_CAMERA) {
            facing = -camera->GetWorldDirection();
            up = camera->GetWorldUpVector();
            right = camera->GetWorldRightVector();
        } else if (!GetCenterFacingFrame(camera, translate, facing, up, right)) {
            break;
        }
        // The camera's axes go into the node's unturned space because the turn is applied to the
        // right of rotate, which cancels this inverse at the end.
        NiPoint3 a = inverse * facing;
        NiPoint3 b = inverse * up;
        NiPoint3 c = inverse * right;
        if (mode == RIGID_FACE_CAMERA || mode == RIGID_FACE_CENTER) {
            // The world rotation becomes exactly (right, up, facing).
            turn.SetColumns(c, b, a);
            break;
        }
        // Local Z faces the camera; local Y stays as upright as the view
        // allows.
        float length = std::sqrt(b.y * b.y + c.y * c.y);
        // b.y and c.y tell how much of local Y lies in the view plane. Column 1 is that projection
        // scaled to unit length, and column 0 is perpendicular to it with a zero Y component. When
        // the view runs along local Y the length vanishes and no upright direction exists.
        if (length > 1e-06f) {
            NiPoint3 column0 = (b.y * c - c.y * b) / length;
            NiPoint3 column1 = (b.y * b + c.y * c) / length;
            turn.SetColumns(column0, column1, a);
        } else {
            // Negating both axes is a half turn about the facing axis, so the frame keeps its
            // handedness.
            turn.SetColumns(-c, -b, a);
        }
        break;
    }
    default:
        break; // no orientation for an unknown mode
    }

    m_kWorld.m_Rotate = rotate * turn;

    // The children's world transforms derive from the rotation just changed, so they are updated
    // after it. Empty slots are skipped.
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (child)
            child->UpdateDownward(m_fLastTime, m_bLastRunControllers);
    }
}

void NiBillboardNode::Draw(NiCamera* camera)
{
    if (!camera)
        return;
    UpdateOrientation(camera);
    NiNode::Draw(camera);
}

// ---------------------------------------------------------------------------
// Copying, comparison, debug lines and the scene-file record

NiObject* NiBillboardNode::CreateCopy()
{
    // The copy's last camera stays null from the constructor, so its first draw works out the
    // orientation in full.
    NiBillboardNode* copy = new NiBillboardNode;
    CopyInto(copy);
    return copy;
}

bool NiBillboardNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other))
        return false;
    return (m_usFlags & MODE_MASK) == (static_cast<const NiBillboardNode*>(other)->m_usFlags & MODE_MASK);
}

void NiBillboardNode::AppendDebugStrings(NiTArray<char*>& strings) const
{
    static const char* const s_apcModes[] = {"ALWAYS_FACE_CAMERA", "ROTATE_ABOUT_UP", "RIGID_FACE_CAMERA",
                                             "ALWAYS_FACE_CENTER", "RIGID_FACE_CENTER"};
    NiNode::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    // Three bits can hold 5 to 7, which lie beyond the name table.
    unsigned int mode = GetMode();
    if (mode < sizeof(s_apcModes) / sizeof(s_apcModes[0]))
        NiAppendDebugString(strings, "%s = %s", "m_eMode", s_apcModes[mode]);
    else
        NiAppendDebugString(strings, "%s = %u", "m_eMode", mode); // a damaged file's mode
}

void NiBillboardNode::ReadFromStream(NiStream& stream)
{
    // Has to run first, since the conversion works on the loaded flag word. An old 0x1400 becomes
    // 0x2400: mode 1 stays in place and old bit 12 moves to bit 13.
    NiNode::ReadFromStream(stream);
    // Older files hold the mode in two bits: the bits above move up by one.
    if (stream.GetFileVersion() < NiMakeVersion(4, 2, 0, 3))
        m_usFlags = static_cast<std::uint16_t>(((m_usFlags & 0xF000u) << 1) | (m_usFlags & 0x0FFFu));
}
