/*
 * Sets, combines, inverts and compares transforms that take a point through rotation, then uniform
 * scale, then translation.
 */
#include "engine/core/NiTransform.h"

void NiTransform::MakeIdentity()
{
    m_Rotate = NiMatrix3::IDENTITY;
    m_Translate = NiPoint3::ZERO;
    m_fScale = 1.0f;
}

NiTransform NiTransform::operator*(const NiTransform& kB) const
{
    NiTransform kProd;
    kProd.m_Rotate = m_Rotate * kB.m_Rotate;
    // Without rotation, scale 2 and translation x 1 turn kB's translation x 3 into 7.
    kProd.m_Translate = (m_Rotate * kB.m_Translate) * m_fScale + m_Translate;
    kProd.m_fScale = m_fScale * kB.m_fScale;
    return kProd;
}

void NiTransform::Inverted(NiTransform& kOut) const
{
    kOut.m_Rotate = m_Rotate.Transposed();
    kOut.m_fScale = 1.0f / m_fScale;
    // Needs the inverse rotation and scale set above; the scale must not be zero.
    kOut.m_Translate = (kOut.m_Rotate * -m_Translate) * kOut.m_fScale;
}

bool NiTransform::operator!=(const NiTransform& kB) const
{
    return m_Rotate != kB.m_Rotate || m_Translate.x != kB.m_Translate.x ||
           m_Translate.y != kB.m_Translate.y || m_Translate.z != kB.m_Translate.z || m_fScale != kB.m_fScale;
}
