/*
 * Exercises small foundation classes through their accessors: the corona type lookup of a level,
 * the application's options, skip input, a text rectangle, key data and menu properties. The tests
 * change an object and read it back at once, so the expected values depend on the order of the
 * steps.
 */
#include "foundation/AppSkipActionHandler.h"
#include "foundation/Application.h"
#include "foundation/VoskGameLevel.h"
#include "foundation/VoskGameObjectAnimationPropertyFloatData.h"
#include "foundation/VoskGameObjectCoronaType.h"
#include "foundation/VoskMenuProperty.h"
#include "foundation/VoskTextRect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST(RecordAccessorsTest, CoronaTypeIsFoundWhateverItsCase)
{
    EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(nullptr), nullptr);
    for (const char* name : {"Corona", "CORONA", "corona"}) {
        CVoskGameLevel level;
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), nullptr);
        // The level is handed plain pointers; this vector owns the types and keeps them alive
        // through the pass.
        std::vector<std::unique_ptr<CVoskGameObjectType>> types;
        for (const char* other : {"Tree", "Barrier", "Cone", "Zebra", "Camera"}) {
            types.push_back(std::make_unique<CVoskGameObjectType>(other));
            level.RegisterGameObjectType(types.back().get());
        }
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), nullptr);
        types.push_back(std::make_unique<CVoskGameObjectType>(name));
        level.RegisterGameObjectType(types.back().get());
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), types.back().get()) << name;
        // A second type of the same name is not entered, but knows its level.
        CVoskGameObjectCoronaType again;
        level.RegisterGameObjectType(&again);
        // Six are the five other types and the first corona type; the duplicate did not add a
        // seventh.
        EXPECT_EQ(level.GetTypeRegistry().GetSize(), 6u);
        EXPECT_EQ(again.GetLevel(), &level);
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), types.back().get());
    }
}

TEST(RecordAccessorsTest, ApplicationRecords)
{
    CApplication application;
    CAppRenderOptions* options = application.GetEmbeddedRecord();
    EXPECT_EQ(options->GetRecordFlagByte(), 0);
    EXPECT_EQ(options->m_ucWorldSpaceEnvMapping, 1);
    // Written through the pointer and read through a fresh call, which shows that both reach the
    // same record and not a copy.
    options->m_ucShowDialog = 1;
    EXPECT_EQ(application.GetEmbeddedRecord()->GetRecordFlagByte(), 1);

    CAppSkipActionHandler skip;
    const bool pressed[] = {false, true, true, true, false, false, true, false};
    // A skip is reported for one call, when the input is released: held for calls 1 to 3, reported
    // at 4, gone at 5. A press of a single call, at 6, is reported at 7.
    const int skipped[] = {0, 0, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 8; ++i) {
        skip.ProcessSkipInput(pressed[i]);
        EXPECT_EQ(skip.IsSkipped(), skipped[i]) << i;
    }

    SVoskTextRect rect;
    // NaN is unequal to itself and -0.0 equals 0.0, so these values have to be compared by their
    // bits.
    const float nan = std::nanf("");
    SVoskTextRect& same = rect.InitFloat4(0.0f, 1.0f, -0.0f, nan);
    EXPECT_EQ(&same, &rect);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fLeft), 0u);
    EXPECT_EQ(rect.fRight, 1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fTop), 0x80000000u); // values kept bit for bit
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fBottom), std::bit_cast<std::uint32_t>(nan));
}

TEST(RecordAccessorsTest, KeyDataAndMenuProperties)
{
    CVoskRCPtr<CVoskGameObjectAnimationPropertyFloatData> data(new CVoskGameObjectAnimationPropertyFloatData);
    EXPECT_EQ(data->GetKeyCount(), 0u);
    // 40000 is above 32767; read as a signed 16-bit number it would come out as -25536.
    for (int i = 0; i < 40000; ++i)
        data->GetKeys().Add(float(i));
    EXPECT_EQ(data->GetKeyCount(), 40000u); // the 16-bit count read without sign

    CVoskMenuProperty<int> number(5);
    EXPECT_EQ(number.GetWordTableEntry(2), 5);
    // Entry 2 follows the current value, while entry 0 keeps the one from the constructor.
    number.SetValue(-9);
    EXPECT_EQ(number.GetWordTableEntry(2), -9);
    EXPECT_EQ(number.GetWordTableEntry(0), 5);
    CVoskMenuPropertyBool flag(false);
    flag.SetValue(true);
    EXPECT_EQ(flag.GetByteTableEntry(2), 1);
    CVoskMenuProperty<char> letter('a');
    // Where char is signed this is -16; the byte read must still be 0xF0, without the sign carried
    // over.
    letter.SetValue('\xF0');
    EXPECT_EQ(letter.GetByteTableEntry(2), 0xF0);

    CVoskRCPtr<CVoskMenuEvent> event(new CVoskMenuEvent);
    flag.AddEventA(event.Get());
    flag.AddEventA(nullptr);
    flag.AddEventB(event.Get());
    // The three references are the local pointer and one entry in each list. The null event takes
    // a place in list A but adds no reference.
    EXPECT_EQ(event->GetRefCount(), 3);
    ASSERT_EQ(flag.GetEventsA().GetSize(), 2u);
    EXPECT_EQ(flag.GetEventsA()[0].Get(), event.Get());
    EXPECT_TRUE(flag.GetEventsA()[1].IsNull());
    EXPECT_EQ(flag.GetEventsB().GetSize(), 1u);
}

} // namespace
