// Animation properties: settings rules, cycles, key look-up, random start.
#include "level/VoskGameObjectAnimationPropertyFloatData.h"
#include "level/VoskRandom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads float animation properties from ini text held in memory and checks the settings they
// accept and how their time, direction, keys and values move. Play puts the given lines under one
// [Anim] section, loads a fresh property from it and hands back both. A test then either reads the
// loaded data or calls Advance and looks at the state that follows from the new time.
CVoskRCPtr<CVoskIniFile> Settings(const std::string& lines)
{
    return CVoskRCPtr<CVoskIniFile>(new CVoskIniFakeFile("anim", ("[Anim]\r\n" + lines).c_str()));
}

// Holds the file beside the property, so the section that Load was given stays alive as long as
// the property does.
struct Played {
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskRCPtr<CVoskGameObjectFloatAnimationProperty> property;
};

Played Play(const std::string& lines)
{
    Played p{Settings(lines),
             CVoskRCPtr<CVoskGameObjectFloatAnimationProperty>(new CVoskGameObjectFloatAnimationProperty)};
    p.property->Load(p.ini->FindSection("Anim"), 0);
    return p;
}

TEST(AnimationPropertyTest, SettingsRules)
{
    // A duration of 0.01 is refused and becomes 5, while 0.02 is kept; text that is no number also
    // gives 5. A start time may equal the duration, but beyond it or below zero it becomes 0.
    EXPECT_EQ(Play("Duration=0.01\r\nValues=1,2\r\n").property->GetData()->m_fDuration, 5.0f);
    EXPECT_FLOAT_EQ(Play("Duration=0.02\r\nValues=1,2\r\n").property->GetData()->m_fDuration, 0.02f);
    EXPECT_EQ(Play("Duration=abc\r\n").property->GetData()->m_fDuration, 5.0f);
    EXPECT_EQ(Play("Duration=2\r\nStartTime=2\r\n").property->GetData()->m_fStartTime, 2.0f);
    EXPECT_EQ(Play("Duration=2\r\nStartTime=2.01\r\n").property->GetData()->m_fStartTime, 0.0f);
    EXPECT_EQ(Play("StartTime=-1\r\n").property->GetData()->m_fStartTime, 0.0f);
    // Entries that are empty or no number are dropped, not read as 0: five entries leave the keys
    // 1, 3 and 4.5.
    Played p = Play("Values=1, x, 3,,4.5\r\n");
    const CVoskArray<float>& keys = p.property->GetFloatData()->GetKeys();
    ASSERT_EQ(keys.GetSize(), 3u);
    EXPECT_EQ(keys[2], 4.5f);
    // Letters when there are no numbers; numbers win when both are given.
    EXPECT_EQ(Play("ValuesAZ=aZb\r\n").property->GetFloatData()->GetKeyCount(), 3u);
    EXPECT_EQ(Play("ValuesAZ=aZb\r\nValues=7\r\n").property->GetFloatData()->GetKeyCount(), 1u);
}

TEST(AnimationPropertyTest, PingPongTurnsAtTheEnd)
{
    // 0.9 + 0.3 overshoots the end by 0.2, which is reflected to 0.8. Three keys make two
    // intervals of 0.5, so going back from key 2 the fraction is 0.2 / 0.5 = 0.4 and the value 20
    // - 0.4 * 10 = 16.
    Played p = Play("Duration=1\r\nCycleType=1\r\nValues=0,10,20\r\nStartTime=0.9\r\n");
    p.property->Advance(0.3f);
    EXPECT_NEAR(p.property->GetTime(), 0.8f, 1e-5f);
    EXPECT_FALSE(p.property->IsForward());
    EXPECT_EQ(p.property->GetKey(), 2); // the higher key first going backward
    EXPECT_EQ(p.property->GetNextKey(), 1);
    EXPECT_NEAR(p.property->GetFraction(), 0.4f, 1e-5f);
    EXPECT_NEAR(p.property->GetValue(), 16.0f, 1e-4f);
}

TEST(AnimationPropertyTest, JumpPastTwoDurations)
{
    struct Case {
        int cycle;
        float time;
        bool forward;
    };
    // A step of 4.5 is more than twice the duration of 2. The time is then not folded back to 0.5
    // but set to the start or the end, depending on the cycle type.
    for (const Case& c : {Case{0, 0.0f, true}, Case{1, 2.0f, false}, Case{2, 2.0f, true}}) {
        Played p = Play("Duration=2\r\nValues=0,1\r\nCycleType=" + std::to_string(c.cycle) + "\r\n");
        p.property->Advance(4.5f);
        EXPECT_EQ(p.property->GetTime(), c.time) << c.cycle;
        EXPECT_EQ(p.property->IsForward(), c.forward) << c.cycle;
    }
}

TEST(AnimationPropertyTest, SteppedAndSingleValue)
{
    // Without interpolation each of the four values gets a quarter of the duration, so 0.6 * 4 =
    // 2.4 gives key 2. At 1.0 the product is 4, one past the last key, and has to be limited to 3.
    Played stepped = Play("Duration=1\r\nInterpolate=0\r\nValues=1,2,3,4\r\n");
    stepped.property->Advance(0.6f);
    EXPECT_EQ(stepped.property->GetKey(), 2);
    EXPECT_EQ(stepped.property->GetNextKey(), CVoskGameObjectAnimationPropertyBase::kNoKey);
    stepped.property->Advance(0.4f);
    EXPECT_EQ(stepped.property->GetKey(), 3); // at the end: at most n - 1
    Played one = Play("Values=7\r\n");
    for (float step : {0.0f, 1.3f, 2.9f}) {
        one.property->Advance(step);
        EXPECT_EQ(one.property->GetKey(), 0);
        EXPECT_EQ(one.property->GetFraction(), 0.0f);
        EXPECT_EQ(one.property->GetValue(), 7.0f);
    }
    Played none = Play("Values=x\r\n");
    none.property->Advance(1.0f);
    EXPECT_EQ(none.property->GetKey(), CVoskGameObjectAnimationPropertyBase::kNoKey);
}

TEST(AnimationPropertyTest, RandomStartFollowsTheSeed)
{
    const std::string lines = "Duration=3\r\nRandomizeStartTime=1\r\nValues=0,1\r\n";
    Played a = Play(lines);
    Played b = Play(lines);
    EXPECT_EQ(a.property->GetTime(), b.property->GetTime());
    // Two loads in a row start at the same time, so loading alone does not move the random
    // sequence on; this draw does.
    VoskRandomTableNext();
    Played c = Play(lines);
    EXPECT_NE(a.property->GetTime(), c.property->GetTime());
    EXPECT_GE(c.property->GetTime(), 0.0f);
    EXPECT_LE(c.property->GetTime(), 3.0f);
    // Properties made for the same data share it and start together.
    CVoskRCPtr<CVoskGameObjectAnimationPropertyBase> shared(a.property->CreateForData(a.property->GetData()));
    EXPECT_EQ(shared->GetData(), a.property->GetData());
    EXPECT_EQ(shared->GetTime(), a.property->GetTime());
}

} // namespace
