/*
 * Checks how sound groups and sound types are read from ini text and how their factors combine
 * into what a source sends to its device. The fixture initializes an engine with a fake back end
 * and loads three groups. The tests add types, look them up by name, change group and master
 * values and compare the products.
 */
#include "app/SndFakeBackEnd.h"

#include "foundation/VoskIniFile.h"

#include <gtest/gtest.h>

namespace {

CVoskRCPtr<CVoskIniFile> Ini(const char* text)
{
    return CVoskRCPtr<CVoskIniFile>(new CVoskIniFakeFile("test.ini", text));
}

class SndTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Initialize(0, 1 << 20, false));
        // Count stands between the group lines and is not a group itself. With a count of 3 the
        // reading ends after G2, so G3 is left out.
        auto groups = Ini("[SndGroups]\nG0=SFX\nCount=3\nG1=MUSIC\nG2=WIND\nG3=NOT_A_GROUP\n");
        ASSERT_TRUE(engine.LoadSoundGroups(groups.Get()));
    }
    CFakeSndEngine engine;
};

TEST_F(SndTypeTest, GroupsSkipTheCountLineAndStopAtTheirCount)
{
    ASSERT_EQ(engine.GetGroups().GetSize(), 3u);
    EXPECT_EQ(engine.GetGroups()[0]->m_name, "SFX");
    EXPECT_EQ(engine.GetGroups()[1]->m_name, "MUSIC");
    EXPECT_EQ(engine.GetGroups()[2]->m_name, "WIND");
    EXPECT_NE(engine.FindGroup("music"), nullptr);
    EXPECT_EQ(engine.FindGroup("NOT_A_GROUP"), nullptr);

    // A count beyond the lines reads the lines there are.
    CFakeSndEngine other;
    ASSERT_TRUE(other.Initialize(0, -1, false));
    auto groups = Ini("[SndGroups]\nCount=10\nA=ONE\nB=TWO\n");
    other.LoadSoundGroups(groups.Get());
    EXPECT_EQ(other.GetGroups().GetSize(), 2u);
    // A pool size of -1 gives the default of 0x40000000 bytes, which is 1 GiB.
    EXPECT_EQ(other.GetMemoryMgr()->GetPoolSize(), 0x40000000);
}

TEST_F(SndTypeTest, TypesLoadInFileNameOrderAndAreFoundByName)
{
    auto types =
        Ini("[SndTypeGeneral]\nNrSndTypes=5\n"
            "[SndType0]\nName=Horn\nFileName=c\nVolume=0.5\nSndGroups=SFX\nPriority=3\n"
            "[SndType1]\nName=Music\nFileName=A\nSndGroups=MUSIC,music, WIND\nPlaybackType=streamed\n"
            "RangeInMeters=1\nMaxRange=50\nMinRange=2\n"
            "[SndType2]\nName=horn\nFileName=b\n"
            "[SndType3]\nName=AB\nFileName=d\n"
            "[SndType4]\nName=XY\nFileName=e\nPlaybackType=filtered\n");
    ASSERT_TRUE(engine.LoadSoundTypes(types.Get(), "Sound", 0));
    // The types section count was there; nothing was added to it.
    const auto& all = engine.GetTypes();
    ASSERT_EQ(all.GetSize(), 5u);
    // Sorted by file name, A, b, c, d, e, with type names in upper case. The horn from file b
    // therefore stands before the Horn from file c, though the ini lists it later, and a lookup
    // finds b.
    const char* order[] = {"MUSIC", "HORN", "HORN", "AB", "XY"};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(all[i]->GetName(), order[i]) << i;

    // The first of two names that differ only in case wins.
    CVoskRCPtr<CSndType> horn = engine.FindType("hOrN");
    ASSERT_TRUE(horn.IsValid());
    EXPECT_EQ(horn->GetFileName(), "b");
    // Keys left out of the ini read as -1, which keeps them apart from a real 0.
    EXPECT_EQ(horn->m_fVolume, -1.0f);
    EXPECT_EQ(horn->m_iPriority, -1);
    EXPECT_EQ(horn->m_fMaxRange, -1.0f);

    // Short names share CRC 0 but are still told apart.
    EXPECT_EQ(engine.FindType("AB")->GetFileName(), "d");
    EXPECT_EQ(engine.FindType("xy")->GetFileName(), "e");
    EXPECT_EQ(engine.FindType("xy")->GetPlaybackType(), SND_PLAYBACK_FILTERED);
    EXPECT_TRUE(engine.FindType("ZZ").IsNull());
    EXPECT_TRUE(engine.CreateSource("nothing", false, 0).IsNull());

    CVoskRCPtr<CSndType> music = engine.FindType("MUSIC");
    EXPECT_EQ(music->GetPlaybackType(), SND_PLAYBACK_STREAMED);
    // RangeInMeters=1 multiplies the ranges by 10: 50 becomes 500, kept squared as 250000 as well,
    // and 2 becomes 20.
    EXPECT_FLOAT_EQ(music->m_fMaxRange, 500.0f);
    EXPECT_FLOAT_EQ(music->m_fMaxRange2, 250000.0f);
    EXPECT_FLOAT_EQ(music->m_fMinRange, 20.0f);
    ASSERT_EQ(music->m_groups.GetSize(), 3u);

    // MUSIC is listed twice: its factor counts squared.
    engine.SetGroupVolume("MUSIC", 0.5f);
    engine.SetGroupVolume("wind", 0.8f);
    EXPECT_FLOAT_EQ(music->GetGroupVolume(), 0.25f * 0.8f);
    engine.SetGroupPitch("MUSIC", 9.0f); // clamped to 4
    // The clamp is on the group, not on the product: MUSIC counts twice, so 4 * 4 is 16.
    EXPECT_FLOAT_EQ(music->GetGroupPitch(), 16.0f);
    EXPECT_FLOAT_EQ(engine.GetGroupVolume("MUSIC"), 0.5f);
    EXPECT_FLOAT_EQ(engine.GetGroupVolume("unknown"), 1.0f);
}

TEST_F(SndTypeTest, EffectiveVolumeAndPitchMultiplyEveryFactor)
{
    auto types = Ini("[SndTypeGeneral]\nNrSndTypes=1\n[SndType0]\nName=ENGINE\nFileName=eng\nVolume=0.5\n"
                     "SndGroups=SFX\n");
    engine.LoadSoundTypes(types.Get(), "Sound", 0);
    CVoskRCPtr<CSndSource> s = engine.CreateSource("ENGINE", false, 0);
    ASSERT_TRUE(s.IsValid());
    engine.SetGroupVolume("SFX", 0.5f);
    engine.SetMasterVolume(0.8f);
    s->SetVolume(0.5f);
    // Source, type and group at 0.5 each and master at 0.8 give 0.1. With the group back at 1 it
    // is 0.2.
    EXPECT_FLOAT_EQ(s->GetEffectiveVolume(), 0.5f * 0.5f * 0.5f * 0.8f);
    // The engine re-sends the volume when a group changes.
    EXPECT_FLOAT_EQ(AsFake(s)->sentVolume, 0.1f);
    engine.SetGroupVolume("SFX", 1.0f);
    EXPECT_FLOAT_EQ(AsFake(s)->sentVolume, 0.2f);

    s->SetPitch(0.01f);
    // Pitch has a floor of 0.1; the group's 2 then makes the 0.2 that is sent.
    EXPECT_FLOAT_EQ(s->GetPitch(), 0.1f);
    engine.SetGroupPitch("SFX", 2.0f);
    EXPECT_FLOAT_EQ(AsFake(s)->sentPitch, 0.2f);
    // An unknown group changes nothing but still re-sends.
    AsFake(s)->sentVolume = -1.0f;
    engine.SetGroupVolume("", 0.3f);
    EXPECT_FLOAT_EQ(AsFake(s)->sentVolume, 0.2f);
}

} // namespace
