// Collision pairs: the record of two registered objects tested against each
// other over a time step, the side record handed to each object's collision
// queries, the contact record the queries fill for the collision callbacks,
// and the routines that run a pair.
#pragma once

#include "engine/core/NiPoint3.h"

#include <cstdint>

class NiAVObject;

// The record of one object of a registered pair.
struct NiCollisionPairSide {
    enum : std::uint32_t {
        IDLE = 0,
        IN_OBJECT_TEST = 1, // the object-level query runs
        DESCENDED = 2,      // a node handed the pair on; its bounds decide
    };

    std::uint32_t m_uiInTest = IDLE;
    std::uint32_t m_uiSecondFlag = 0;
    NiAVObject* m_pkRegistered = nullptr; // whose collision callback runs
    NiAVObject* m_pkTested = nullptr;     // the registered object or a descendant
    std::int32_t m_iDepthBudget = -1;     // box-tree depth; negative: down to the triangles
    std::int32_t m_iLeafThreshold = 1;    // for collision trees built on first use
};

// What a contact query found, handed to the collision callbacks.
struct NiCollisionContact {
    NiAVObject* m_pkRegistered0 = nullptr;
    NiAVObject* m_pkRegistered1 = nullptr;
    NiAVObject* m_pkObject0 = nullptr;
    NiAVObject* m_pkObject1 = nullptr;
    float m_fTime = 0.0f; // seconds from the start of the step
    NiPoint3 m_kPoint = NiPoint3::ZERO;
    NiPoint3 m_kNormal0 = NiPoint3::ZERO;
    NiPoint3 m_kNormal1 = NiPoint3::ZERO;
};

// A registered pair.
struct NiCollisionPair {
    enum : std::uint32_t {
        FIRST_OPTION = 0x1, // copied into the first side's second flag
        OBJECT_TEST = 0x2,  // run the objects' own collision queries
        CONTACT_A = 0x4,    // with CONTACT_B: search the bounds contact
        CONTACT_B = 0x8,
    };

    NiCollisionPairSide m_akSide[2];
    float m_fTimeStep = 0.0f;
    std::uint32_t m_uiOptions = OBJECT_TEST;
};

// True when the two objects touch during the step.
bool NiCollisionPairFind(NiCollisionPair& pair);
// 1 when a collision callback asked to stop, else 0.
int NiCollisionPairTest(NiCollisionPair& pair);

// The same over two side records, for nodes that hand a pair on.
bool NiCollisionPairFindSides(float time, NiCollisionPairSide& side0, NiCollisionPairSide& side1);
int NiCollisionPairTestSides(float time, NiCollisionPairSide& side0, NiCollisionPairSide& side1);
