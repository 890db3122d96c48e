// Running a registered collision pair: the objects' own queries first, then
// the bounds contact when the pair asks for it.
#include "engine/collision/NiCollisionPair.h"

#include "engine/scene/NiAVObject.h"

namespace {

bool WantsContact(const NiCollisionPair& pair)
{
    // Both bits are required: options 0x6 masked with 0xC give 0x4, which is not 0xC, so the
    // bounds contact is skipped.
    const std::uint32_t both = NiCollisionPair::CONTACT_A | NiCollisionPair::CONTACT_B;
    return (pair.m_uiOptions & both) == both;
}

} // namespace

// Answers yes or no: a hit from the first object's own query ends the run, and a miss falls
// through to the bounds contact.
bool NiCollisionPairFind(NiCollisionPair& pair)
{
    NiCollisionPairSide& side0 = pair.m_akSide[0];
    NiCollisionPairSide& side1 = pair.m_akSide[1];
    // The first side is marked for the length of its object query, and both ways out of the query
    // set it back to IDLE.
    side0.m_uiInTest = NiCollisionPairSide::IN_OBJECT_TEST;
    side0.m_uiSecondFlag = (pair.m_uiOptions & NiCollisionPair::FIRST_OPTION) ? 1 : 0;
    if ((pair.m_uiOptions & NiCollisionPair::OBJECT_TEST) && side0.m_pkTested &&
        side0.m_pkTested->FindCollisions(pair.m_fTimeStep, side0, side1)) {
        side0.m_uiInTest = NiCollisionPairSide::IDLE;
        return true;
    }
    side0.m_uiInTest = NiCollisionPairSide::IDLE;
    if (WantsContact(pair)) {
        float time = 0.0f;
        NiPoint3 point, normal0, normal1;
        // The call needs somewhere to put time, point and normals, but they are dropped here;
        // false spares working out the normals.
        if (NiAVObject::FindContact(pair.m_fTimeStep, side0.m_pkTested, side1.m_pkTested, time, point, false,
                                    normal0, normal1))
            return true;
    }
    return false;
}

int NiCollisionPairTest(NiCollisionPair& pair)
{
    NiCollisionPairSide& side0 = pair.m_akSide[0];
    NiCollisionPairSide& side1 = pair.m_akSide[1];
    side0.m_uiInTest = NiCollisionPairSide::IN_OBJECT_TEST;
    side0.m_uiSecondFlag = (pair.m_uiOptions & NiCollisionPair::FIRST_OPTION) ? 1 : 0;
    // A result of 1 means stop. Other results go on to the bounds contact, so a pair with both
    // options can report from either stage.
    if ((pair.m_uiOptions & NiCollisionPair::OBJECT_TEST) && side0.m_pkTested &&
        side0.m_pkTested->TestCollisions(pair.m_fTimeStep, side0, side1) == 1) {
        side0.m_uiInTest = NiCollisionPairSide::IDLE;
        return 1;
    }
    side0.m_uiInTest = NiCollisionPairSide::IDLE;
    if (WantsContact(pair)) {
        NiCollisionContact contact;
        contact.m_pkRegistered0 = side0.m_pkRegistered;
        contact.m_pkRegistered1 = side1.m_pkRegistered;
        contact.m_pkObject0 = side0.m_pkTested;
        contact.m_pkObject1 = side1.m_pkTested;
        // The contact is filled before the callbacks run, and without a contact the && keeps them
        // from running.
        if (NiAVObject::FindContact(pair.m_fTimeStep, side0.m_pkTested, side1.m_pkTested, contact.m_fTime,
                                    contact.m_kPoint, true, contact.m_kNormal0, contact.m_kNormal1) &&
            NiAVObject::RunCollisionCallbacks(contact))
            return 1;
    }
    return 0;
}

bool NiCollisionPairFindSides(float time, NiCollisionPairSide& side0, NiCollisionPairSide& side1)
{
    // Unlike the pair routines, this leaves the side records' state as the caller set it and tries
    // no bounds contact.
    return side0.m_pkTested && side0.m_pkTested->FindCollisions(time, side0, side1);
}

int NiCollisionPairTestSides(float time, NiCollisionPairSide& side0, NiCollisionPairSide& side1)
{
    return side0.m_pkTested ? side0.m_pkTested->TestCollisions(time, side0, side1) : 0;
}
