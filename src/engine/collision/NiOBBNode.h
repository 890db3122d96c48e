// Node of an oriented-box collision tree: a box around a group of triangles
// and two children that split the group, and the three tree queries (overlap
// of two trees, contact search over a time step, ray query).
#pragma once

#include "engine/collision/NiOBBox.h"

#include <cstdint>

class NiAVObject;
class NiOBBLeaf;
class NiRayQuery;
struct NiCollisionContact;

class NiOBBNode {
public:
    NiOBBNode();
    // Deletes the subtree (without recursing, so deep trees are safe).
    virtual ~NiOBBNode();
    NiOBBNode(const NiOBBNode&) = delete;
    NiOBBNode& operator=(const NiOBBNode&) = delete;

    virtual bool IsLeaf() const { return false; }

    // The queries run over the pair of subtrees (or this subtree) with an
    // explicit stack; leaves take part through the same walk. Budget a is
    // spent on steps into this tree, b on steps into the other; 0 stops the
    // descent there, a negative budget never does.
    virtual bool TestOverlap(NiOBBNode* pkOther, int a, int b);
    virtual int FindContacts(NiOBBNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                             NiAVObject* pkGeomA, NiAVObject* pkGeomB, int a, int b, std::uint32_t uiStampA,
                             std::uint32_t uiStampB);
    virtual int FindRayIntersections(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                                     bool& bHit, NiAVObject* pkGeom, std::uint32_t uiStamp);

    // A node whose group was not split (or lost a child) answers like a leaf.
    bool HasChildren() const { return m_apkChild[0] && m_apkChild[1]; }

    // Places the world part of the box when it was placed for another stamp.
    void PlaceIfStale(const NiTransform& kTransform, std::uint32_t uiStamp)
    {
        if (m_uiStamp != uiStamp) {
            m_kBox.Transform(kTransform);
            m_uiStamp = uiStamp;
        }
    }

    // Reports the contact of two boxes (time, point and normals) to the
    // callbacks; 1 when a callback asked to stop.
    static int ReportBoxContact(const NiOBBox& kA, const NiOBBox& kB, NiCollisionContact& kContact);
    // Reports the contact of two leaves' triangles, when they meet during the
    // step, to the callbacks; 1 when a callback asked to stop.
    static int ReportTriangleContact(const NiOBBLeaf& kA, const NiOBBLeaf& kB, NiCollisionContact& kContact);

    NiOBBox m_kBox;
    NiOBBNode* m_apkChild[2]; // owned
    std::uint32_t m_uiStamp;  // owner's stamp of the world part; 0 after building

    // Scratch of the contact search: the search that last tested this box
    // (against the other tree's top box, or against a leaf of the other
    // tree), and the answer.
    std::uint32_t m_uiSearch = 0;
    bool m_bMeetsTop = false;

protected:
    // Set by NiOBBLeaf, so the walks tell the kinds apart without a call.
    explicit NiOBBNode(bool bLeaf);
    // For the tree builder and the leaves, which write every field of the
    // box themselves: the box is left as it is.
    struct BoxFilledLater {};
    NiOBBNode(bool bLeaf, BoxFilledLater);
    bool m_bLeaf;

    friend class NiOBBRoot;
};
