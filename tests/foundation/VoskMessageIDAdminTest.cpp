/*
 * Checks how message names are given ids and found again. Register hands out rising ids from a
 * range above the fixed one, and the two find calls must return the very record that Register
 * returned. Names match without regard to case.
 */
#include "foundation/VoskMessageIDAdmin.h"

#include <gtest/gtest.h>

namespace {

TEST(VoskMessageIDAdmin, RegistersFromTheRegistrationRange)
{
    CVoskRCPtr<CVoskMessageIDAdmin> admin(new CVoskMessageIDAdmin);
    EXPECT_EQ(admin->GetFixedRange().m_iFirst, 1);
    EXPECT_EQ(admin->GetFixedRange().m_iLast, 9999);
    EXPECT_EQ(admin->GetRegisterRange().m_iNext, -1);

    const SVoskMessageID* trigger = admin->Register("Trigger");
    const SVoskMessageID* open = admin->Register("Open");
    ASSERT_TRUE(trigger && open);
    EXPECT_EQ(trigger->m_iId, 10001);
    EXPECT_EQ(open->m_iId, 10002);

    // The same name again: a new id, but the name still finds the first record.
    const SVoskMessageID* again = admin->Register("TRIGGER");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->m_iId, 10003);
    EXPECT_EQ(admin->FindByName("trigger"), trigger);
    EXPECT_EQ(admin->FindByName("Open"), open);
    EXPECT_EQ(admin->FindByName("Close"), nullptr);

    EXPECT_EQ(admin->FindById(10003), again);
    EXPECT_EQ(admin->FindById(10001), trigger);
    // 5 lies inside the fixed range, but no record was made for it.
    EXPECT_EQ(admin->FindById(5), nullptr);
}

TEST(VoskMessageIDAdmin, OneInstanceForTheProcess)
{
    CVoskMessageIDAdmin* admin = CVoskMessageIDAdmin::GetInstance();
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(CVoskMessageIDAdmin::GetInstance(), admin);
    // The shared instance may already hold other messages, so the id is looked up, not compared
    // with a number.
    const SVoskMessageID* r = admin->Register("ProcessWideProbe");
    ASSERT_TRUE(r);
    EXPECT_EQ(CVoskMessageIDAdmin::GetInstance()->FindById(r->m_iId), r);
}

} // namespace
