// Whole-array vertex transforms for the world positions and normals of
// geometry, reached through pointers so a processor-specific pair can be chosen
// at start-up. Arrays are packed NiPoint3 (12 bytes apart); in place is allowed.
#pragma once

class NiMatrix3;
class NiPoint3;
class NiTransform;

// out[i] = rotation x in[i] x scale + translation.
using NiBatchTransformPointsFunction = void (*)(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                                const NiTransform& kXform);
// out[i] = matrix x in[i].
using NiBatchTransformVectorsFunction = void (*)(unsigned short usCount, const NiPoint3* pkIn,
                                                 NiPoint3* pkOut, const NiMatrix3& kMatrix);

extern NiBatchTransformPointsFunction NiBatchTransformPoints;
extern NiBatchTransformVectorsFunction NiBatchTransformVectors;

// The two pairs the start-up probe chooses between: scale folded into the
// rotation once (processor probe works), or scale applied per point.
void NiBatchTransformPointsFolded(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                  const NiTransform& kXform);
void NiBatchTransformPointsPortable(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                    const NiTransform& kXform);
void NiBatchTransformVectorsFolded(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                   const NiMatrix3& kMatrix);
void NiBatchTransformVectorsPortable(unsigned short usCount, const NiPoint3* pkIn, NiPoint3* pkOut,
                                     const NiMatrix3& kMatrix);
