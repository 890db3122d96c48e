// Menu property and event records: three value slots kept per value type,
// and event lists holding one counted reference per entry.
#include "menu/framework/VoskMenuProperty.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(MenuRecordsTest, MenuPropertiesAndEvents)
{
    // Without an owner nothing can animate: a change is taken at once.
    CVoskMenuPropertyInt number("Number", 5, true);
    EXPECT_EQ(number.Get(2), 5);
    number.SetDirect(-9);
    EXPECT_EQ(number.Get(0), 5);
    EXPECT_EQ(number.Get(1), -9);
    EXPECT_EQ(number.Get(2), 5);
    number.Set(-9);
    EXPECT_EQ(number.Get(0), -9);
    EXPECT_EQ(number.Get(2), -9);
    CVoskMenuPropertyBool flag("Flag", false, true);
    flag.Set(true);
    EXPECT_TRUE(flag.Get(2));
    CVoskMenuPropertyChar letter("Letter", 'a', false);
    letter.Set('\xF0');
    EXPECT_EQ(static_cast<std::uint8_t>(letter.Get(2)), 0xF0);

    CVoskRCPtr<CVoskMenuEvent> event(new CVoskMenuEvent);
    flag.AddChangedEvent(event.Get());
    flag.AddChangedEvent(nullptr);
    flag.AddChangingEvent(event.Get());
    EXPECT_EQ(event->GetRefCount(), 3);
    ASSERT_EQ(flag.GetChangedEvents().GetSize(), 2u);
    EXPECT_EQ(flag.GetChangedEvents()[0].Get(), event.Get());
    EXPECT_TRUE(flag.GetChangedEvents()[1].IsNull());
    EXPECT_EQ(flag.GetChangingEvents().GetSize(), 1u);
}

} // namespace
