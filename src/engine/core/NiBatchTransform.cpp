/*
 * Transforms whole arrays of points and vectors through two global function pointers. Both start
 * on the portable functions as constant data, so they can be called even before the static object
 * at the end of the code is constructed; its constructor then switches the two together if the
 * processor has a feature query. Each input element is read into locals before its output is
 * written, which lets pkIn and pkOut be the same array.
 */
#include "engine/core/NiBatchTransform.h"

#include "engine/core/NiTransform.h"
#include "platform/system/PlatformCpu.h"

// Agrees with the portable version up to rounding: with scale 2, an entry of 0.5 and x = 3, this
// one folds 0.5 * 2 = 1 and gets 3, the portable one gets 1.5 * 2 = 3.
void NiBatchTransformPointsFolded(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                  const NiTransform& kXform)
{
    const auto& r = kXform.m_Rotate.m_pEntry;
    const float s = kXform.m_fScale;
    const float m00 = r[0][0] * s, m01 = r[0][1] * s, m02 = r[0][2] * s;
    const float m10 = r[1][0] * s, m11 = r[1][1] * s, m12 = r[1][2] * s;
    const float m20 = r[2][0] * s, m21 = r[2][1] * s, m22 = r[2][2] * s;
    const float tx = kXform.m_Translate.x, ty = kXform.m_Translate.y, tz = kXform.m_Translate.z;
    for (unsigned int i = 0; i < usCount; i++) {
        const float x = pkIn[i].x, y = pkIn[i].y, z = pkIn[i].z;
        pkOut[i].x = m00 * x + m01 * y + m02 * z + tx;
        pkOut[i].y = m10 * x + m11 * y + m12 * z + ty;
        pkOut[i].z = m20 * x + m21 * y + m22 * z + tz;
    }
}

void NiBatchTransformPointsPortable(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                    const NiTransform& kXform)
{
    const auto& r = kXform.m_Rotate.m_pEntry;
    const float s = kXform.m_fScale;
    const float tx = kXform.m_Translate.x, ty = kXform.m_Translate.y, tz = kXform.m_Translate.z;
    for (unsigned int i = 0; i < usCount; i++) {
        const float x = pkIn[i].x, y = pkIn[i].y, z = pkIn[i].z;
        pkOut[i].x = (r[0][0] * x + r[0][1] * y + r[0][2] * z) * s + tx;
        pkOut[i].y = (r[1][0] * x + r[1][1] * y + r[1][2] * z) * s + ty;
        pkOut[i].z = (r[2][0] * x + r[2][1] * y + r[2][2] * z) * s + tz;
    }
}

void NiBatchTransformVectorsFolded(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                   const NiMatrix3& kMatrix)
{
    const auto& m = kMatrix.m_pEntry;
    // Held in locals, the entries need no reload after each store through pkOut, which the
    // compiler must otherwise assume could alias the matrix.
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    for (unsigned int i = 0; i < usCount; i++) {
        const float x = pkIn[i].x, y = pkIn[i].y, z = pkIn[i].z;
        pkOut[i].x = m00 * x + m01 * y + m02 * z;
        pkOut[i].y = m10 * x + m11 * y + m12 * z;
        pkOut[i].z = m20 * x + m21 * y + m22 * z;
    }
}

void NiBatchTransformVectorsPortable(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                     const NiMatrix3& kMatrix)
{
    for (unsigned int i = 0; i < usCount; i++) {
        const NiPoint3 p = pkIn[i];
        pkOut[i] = kMatrix * p;
    }
}

NiBatchTransformPointsFunction NiBatchTransformPoints = NiBatchTransformPointsPortable;
NiBatchTransformVectorsFunction NiBatchTransformVectors = NiBatchTransformVectorsPortable;

namespace {

struct BatchTransformSelection {
    BatchTransformSelection()
    {
        // Where the processor has no feature query the portable pair stays.
        if (PlatformCpuHasFeatureQuery()) {
            NiBatchTransformPoints = NiBatchTransformPointsFolded;
            NiBatchTransformVectors = NiBatchTransformVectorsFolded;
        }
    }
};

// Exists for its constructor's side effect; without it the pointers would stay on the portable
// functions.
BatchTransformSelection s_kBatchTransformSelection;

} // namespace
