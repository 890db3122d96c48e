// Separating-axis test of two triangles moving with constant velocities over a
// time step: whether they touch, and for contact searches the time of first
// contact, a contact point and both triangle normals. Set up on the stack once
// per triangle pair from pointers into the world-vertex arrays.
#pragma once

#include "engine/core/NiPoint3.h"

class NiTriIntersector {
public:
    // Threshold for parallel planes and edges (interval tests use none).
    static const float ms_fEpsilon;

    void Set(const NiPoint3* pkA0, const NiPoint3* pkA1, const NiPoint3* pkA2, const NiPoint3* pkVelA,
             const NiPoint3* pkB0, const NiPoint3* pkB1, const NiPoint3* pkB2, const NiPoint3* pkVelB);

    // True when the triangles touch at some time in [0, fTime]. Only the start
    // and the end of the step are compared on each axis.
    bool Test(float fTime);

    // Like Test; on true writes the time of first contact, a contact point and,
    // with ucCalcNormals, the unit normals of A and B.
    bool Find(float fTime, float& fIntrTime, NiPoint3& kIntrPt, unsigned char ucCalcNormals,
              NiPoint3& kNormalA, NiPoint3& kNormalB);

private:
    // Axis identifiers remembered by Find (one bit per axis).
    enum : unsigned int {
        AXIS_NONE = 0,
        AXIS_NA = 1,
        AXIS_NB = 2,
        AXIS_EDGE_FIRST = 4,       // e_i x f_j: 4 << (3i + j)
        AXIS_PLANE_A_FIRST = 2048, // N_A x e_k: 2048 << k
        AXIS_PLANE_B_FIRST = 16384 // N_B x f_k: 16384 << k
    };

    enum Feature {
        FEATURE_VERTEX,
        FEATURE_EDGE,
        FEATURE_FACE
    };

    // The touching end of one triangle's interval on the remembered axis.
    struct Touch {
        Feature eFeature;
        int aiVertex[2]; // the vertex, or the edge's two vertices in index order
    };

    void ComputeNormals();
    template <bool bFind>
    bool TestAxes();
    // Interval rule on one axis; with bFind an axis that is not separating may
    // give an entry time. Projections are relative to A0.
    template <bool bFind>
    bool Separated(const float afA[3], const float afB[3], float fSpeed, unsigned int uiAxis);
    template <bool bFind>
    bool SeparatedOnAxis(const NiPoint3& kAxis, unsigned int uiAxis);
    template <bool bFind>
    bool SeparatedInPlane();
    template <bool bFind>
    bool SeparatedOnEdgeAxes();

    static Touch FindTouch(const float afProj[3], bool bMaxEnd);
    NiPoint3 ContactPoint(float t) const;
    NiPoint3 EdgeEdge(const Touch& kA, const Touch& kB, float t) const;
    NiPoint3 EdgeFace(const Touch& kA, float t) const;
    NiPoint3 FaceEdge(const Touch& kB, float t) const;
    // The contact point of an edge touching a face: an end of the edge inside
    // the face, else where the edge crosses a face edge, else the edge's middle.
    // Each triangle is moved by its own displacement.
    static NiPoint3 EdgeAgainstFace(const NiPoint3* const apkEdgeTri[3], const Touch& kEdge,
                                    const NiPoint3& kEdgeMove, const NiPoint3* const apkFaceTri[3],
                                    const NiPoint3& kFaceMove, const NiPoint3& kF0, const NiPoint3& kF1,
                                    const NiPoint3& kN, float fNSqr);
    NiPoint3 FaceFace(float t) const;

    const NiPoint3* m_apkA[3];
    const NiPoint3* m_pkVelA;
    const NiPoint3* m_apkB[3];
    const NiPoint3* m_pkVelB;

    NiPoint3 m_kD0; // B0 - A0 as set up
    NiPoint3 m_kV0; // vB - vA as set up
    NiPoint3 m_kD;  // working copies: moved to the planes' meeting for parallel planes
    NiPoint3 m_kV;
    NiPoint3 m_kE0, m_kE1, m_kF0, m_kF1;
    NiPoint3 m_kNA, m_kNB;
    float m_fNASqr, m_fNBSqr;
    float m_fNAF0, m_fNAF1, m_fNAD, m_fNAV;
    float m_fE0NB, m_fE1NB, m_fNBD, m_fNBV;

    float m_fTime;

    // Contact search state: latest entry time and the axis that gave it.
    float m_fLatest;
    unsigned int m_uiAxis;
    bool m_bBRight;
    float m_afProjA[3];
    float m_afProjB[3];
};
