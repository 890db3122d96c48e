#include "menu/framework/VoskMenuProperty.h"
#include "menu/VoskTextRect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

TEST(MenuRecordsTest, TextRectKeepsValuesBitForBit)
{
    SVoskTextRect rect;
    const float nan = std::nanf("");
    SVoskTextRect& same = rect.InitFloat4(0.0f, 1.0f, -0.0f, nan);
    EXPECT_EQ(&same, &rect);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fLeft), 0u);
    EXPECT_EQ(rect.fRight, 1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fTop), 0x80000000u); // values kept bit for bit
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fBottom), std::bit_cast<std::uint32_t>(nan));
}

TEST(MenuRecordsTest, MenuPropertiesAndEvents)
{
    CVoskMenuProperty<int> number(5);
    EXPECT_EQ(number.GetWordTableEntry(2), 5);
    number.SetValue(-9);
    EXPECT_EQ(number.GetWordTableEntry(2), -9);
    EXPECT_EQ(number.GetWordTableEntry(0), 5);
    CVoskMenuPropertyBool flag(false);
    flag.SetValue(true);
    EXPECT_EQ(flag.GetByteTableEntry(2), 1);
    CVoskMenuProperty<char> letter('a');
    letter.SetValue('\xF0');
    EXPECT_EQ(letter.GetByteTableEntry(2), 0xF0);

    CVoskRCPtr<CVoskMenuEvent> event(new CVoskMenuEvent);
    flag.AddEventA(event.Get());
    flag.AddEventA(nullptr);
    flag.AddEventB(event.Get());
    EXPECT_EQ(event->GetRefCount(), 3);
    ASSERT_EQ(flag.GetEventsA().GetSize(), 2u);
    EXPECT_EQ(flag.GetEventsA()[0].Get(), event.Get());
    EXPECT_TRUE(flag.GetEventsA()[1].IsNull());
    EXPECT_EQ(flag.GetEventsB().GetSize(), 1u);
}

} // namespace
