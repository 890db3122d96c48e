/*
 * Builds a plane through three points, normal first because the constant is computed from it, and
 * formats planes as text.
 */
#include "engine/core/NiPlane.h"

#include "engine/core/NiFormatViewer.h"

NiPlane::NiPlane(const NiPoint3& kP0, const NiPoint3& kP1, const NiPoint3& kP2)
    : m_kNormal((kP1 - kP0).UnitCross(kP2 - kP1)), m_fConstant(m_kNormal.Dot(kP0))
{
}

char* NiPlane::GetViewerString() const
{
    return NiFormatViewerText("(%g,%g,%g), %g", m_kNormal.x, m_kNormal.y, m_kNormal.z, m_fConstant);
}
