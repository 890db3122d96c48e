// Saved game: the stored layout byte for byte, the round trip, highscore
// order and limits, the new-game state from the tables, and saves that are
// cut short, padded, foreign or hostile, none of which may change anything.
#include "gamedata/AppGameData.h"

#include "GameDataTestTables.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/MemoryCard.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

double FixedClock() { return 100.0; }

// Little-endian bytes as the saved game stores them.
struct Bytes {
    std::string s;
    Bytes& U8(std::uint8_t v)
    {
        s += static_cast<char>(v);
        return *this;
    }
    Bytes& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(v >> (8 * i));
        return *this;
    }
    Bytes& F32(float f)
    {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Str(const std::string& t)
    {
        U32(static_cast<std::uint32_t>(t.size()));
        s += t;
        s += '\0';
        return *this;
    }
};

class AppGameDataTest : public GameDataTablesTest {
protected:
    void SetUp() override
    {
        GameDataTablesTest::SetUp();
        CAppGameData::SetClock(&FixedClock);
    }
    void TearDown() override
    {
        CAppGameData::SetClock(nullptr);
        GameDataTablesTest::TearDown();
    }
    void LoadTables(int tracks = 3, int cars = 8)
    {
        WriteGameDataTables(tracks, cars);
        m_db = std::make_unique<CAppFixedDatabase>();
        ASSERT_TRUE(m_db->Load());
    }
    static std::string Written(CAppGameData& data)
    {
        CVoskMemoryCardPC::CSaveGamePC save;
        EXPECT_TRUE(data.Write(save));
        return std::string(reinterpret_cast<const char*>(save.GetData()), save.GetSize());
    }
    static std::unique_ptr<CVoskMemoryCardPC::CSaveGamePC> Buffer(const std::string& bytes)
    {
        auto save = std::make_unique<CVoskMemoryCardPC::CSaveGamePC>();
        EXPECT_TRUE(save->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return save;
    }
    bool ReadBytes(CAppGameData& data, const std::string& bytes) { return data.Read(*Buffer(bytes), *m_db); }
    std::unique_ptr<CAppFixedDatabase> m_db;
};

TEST_F(AppGameDataTest, StoredLayoutByteForByte)
{
    LoadTables(1, 8);
    CAppGameData data;
    data.Init(*m_db);
    data.GetChampionship().m_aaucRaceWon[1][2] = 1;
    data.GetQuickRace().m_uiCarIndex1 = 1;
    data.GetQuickRace().m_uiPaint1 = 1;
    data.GetQuickRace().m_uiCarIndex2 = 2;
    data.SetName(0, VoskString("Zed"));
    data.SetCarPaint(39, 5);

    Bytes b;
    b.U32(22).U32(0);
    for (int league = 0; league < 4; ++league) {
        b.U8(league == 0 ? 0 : 1).U8(0);
        for (int race = 0; race < 4; ++race)
            b.U8(league == 1 && race == 2 ? 1 : 0);
    }
    b.U32(2).Str("Bob").F32(55.0f).Str("Ann").F32(60.0f); // the one track's defaults, best first
    b.F32(0.0f).U32(6);                                   // play time, completion of one won race
    b.F32(1.0f).F32(1.0f).U32(1).U32(4).U8(1).U8(1).F32(0.5f).U32(7).U32(0).U32(1);
    // Quick race: the track index 17 kept within one track; car 1, paint 1, car 2.
    b.U32(0).U32(0).U32(0).U32(0).U32(1).U32(1).U32(2).U32(0).U32(1).U32(1).U32(0).U32(1);
    b.U8(1).U8(1).U8(1).U8(1).U8(1);
    for (int i = 0; i < 40; ++i)
        b.U8(0); // the one track is open
    for (int i = 0; i < 40; ++i)
        b.U8(i == 2 ? 1 : 0).U32(i == 39 ? 5 : 0);
    for (int i = 0; i < 20; ++i)
        b.U8(i == 1 ? 1 : 0); // MovieIds 2,1: the second movie listed is locked
    b.U8(1).Str("Zed").Str("");
    EXPECT_EQ(Written(data), b.s);
    EXPECT_EQ(b.s.size(), 398u + 4 + 2 * (4 + 3 + 1 + 4) + 3) << "fixed part plus the one list and the name";
}

TEST_F(AppGameDataTest, WriteThenReadGivesTheSameData)
{
    LoadTables();
    CAppGameData data;
    data.Init(*m_db);
    data.GetHighscores().GetTrackHighscores(3)->Insert(42.5f, VoskString("Dee"));
    data.GetOptions().m_fMusicVolume = 0.25f;
    data.GetQuickRace().m_uiTrackIndex = 2;
    // 4: every championship done, as the last championship's completion
    // leaves it.
    data.GetChampionship().m_uiCurrentLeague = 4;
    data.SetName(1, VoskString("Player Two"));
    data.SetMovieLocked(5, 1);
    const std::string bytes = Written(data);

    CAppGameData read;
    read.Init(*m_db);
    ASSERT_TRUE(ReadBytes(read, bytes));
    EXPECT_EQ(Written(read), bytes);
    EXPECT_STREQ(read.GetName(1).GetChars(), "Player Two");
}

TEST_F(AppGameDataTest, AReverseTrackChoiceReadsBack)
{
    // The track screen stores the reverse way as id - 1 + 20; the save must
    // still load with it, and refuse the index of a track the table lacks.
    LoadTables(3, 8);
    const struct {
        std::uint32_t index;
        bool reads;
    } cases[] = {{22, true}, {20, true}, {2, true}, {3, false}, {23, false}, {40, false}};
    for (const auto& c : cases) {
        CAppGameData data;
        data.Init(*m_db);
        data.GetQuickRace().m_uiTrackIndex = c.index;
        CAppGameData read;
        read.Init(*m_db);
        EXPECT_EQ(ReadBytes(read, Written(data)), c.reads) << c.index;
        if (c.reads) {
            EXPECT_EQ(read.GetQuickRace().m_uiTrackIndex, c.index);
        }
    }
}

TEST_F(AppGameDataTest, OtherStampsAndDamagedSavesChangeNothing)
{
    LoadTables();
    CAppGameData source;
    source.Init(*m_db);
    source.GetOptions().m_fEffectsVolume = 0.5f;
    source.SetName(0, VoskString("Ann"));
    const std::string valid = Written(source);

    CAppGameData target;
    target.Init(*m_db);
    target.GetQuickRace().m_uiTimeOfDay = 3;
    const std::string before = Written(target);
    for (std::uint32_t stamp : {21u, 23u}) {
        std::string other = valid;
        other[0] = static_cast<char>(stamp);
        EXPECT_FALSE(ReadBytes(target, other)) << stamp;
    }
    for (std::size_t length = 0; length < valid.size(); ++length)
        ASSERT_FALSE(ReadBytes(target, valid.substr(0, length))) << "prefix of " << length;
    EXPECT_FALSE(ReadBytes(target, valid + '\0')) << "a byte appended";
    EXPECT_EQ(Written(target), before);

    // A save made with one more Track record holds one more list.
    CAppFixedDatabase more;
    WriteGameDataTables(4, 8);
    ASSERT_TRUE(more.Load());
    CAppGameData bigger;
    bigger.Init(more);
    EXPECT_FALSE(ReadBytes(target, Written(bigger)));
    EXPECT_EQ(Written(target), before);
}

TEST_F(AppGameDataTest, HostileFieldsFailCleanly)
{
    LoadTables(1, 8);
    CAppGameData data;
    data.Init(*m_db);
    const std::string valid = Written(data);
    const std::size_t lists = 4 + 4 + 4 * 6; // stamp, league, championship bytes
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    // Offsets into the one-track save: the entry count, the first name's
    // length, and car index 1 (after 4 quick-race words).
    const std::size_t options = lists + 4 + 2 * (4 + 3 + 1 + 4) + 8;
    const std::size_t carIndex = options + 4 * 4 + 2 + 4 * 4 + 4 * 4;
    const Case cases[] = {
        {"entry count 10^9", lists, 1000000000u},
        {"string length 2^32-1", lists + 4, 0xFFFFFFFFu},
        {"car index 1000", carIndex, 1000u},
        {"last unlocked championship 5", 4, 5u},
    };
    for (const Case& c : cases) {
        std::string bad = valid;
        for (int i = 0; i < 4; ++i)
            bad[c.offset + i] = static_cast<char>(c.value >> (8 * i));
        CAppGameData target;
        target.Init(*m_db);
        EXPECT_FALSE(ReadBytes(target, bad)) << c.what;
        EXPECT_EQ(Written(target), valid) << c.what;
    }
    // The unchanged save reads (the offsets above point at what they name).
    CAppGameData target;
    EXPECT_TRUE(ReadBytes(target, valid));
}

// A save damaged in a way that still parses: every value the reader drops or
// holds in range is listed, and a time under the shortest lap is no lap.
TEST_F(AppGameDataTest, ValuesTheReaderChangesAreListed)
{
    LoadTables(1, 8);
    CAppGameData data;
    data.Init(*m_db);
    const std::string valid = Written(data);
    // The one-track save: the best lap (Bob's, after the count and his
    // name), then the options after the play time and completion.
    const std::size_t lap = 4 + 4 + 4 * 6 + 4 + 8;
    const std::size_t options = lap + 4 + 12 + 8;
    const struct {
        const char* what;
        std::size_t offset;
        float value; // stored as its bits; NaN for the preset's 9
        const char* said;
    } cases[] = {
        {"a lap of 1.8e-37 s", lap, 1.8e-37f,
         "the highscore time 1.8e-37 s of Bob on track 1 is no lap time: dropped"},
        {"a lap of 0.05 s", lap, 0.05f,
         "the highscore time 0.05 s of Bob on track 1 is no lap time: dropped"},
        {"a lap not a number", lap, std::nanf(""),
         "the highscore time nan s of Bob on track 1 is no lap time: dropped"},
        {"music volume 1.7", options, 1.7f, "the music volume 1.7 is outside 0..1: 1 is used"},
        {"sensitivity -0.2", options + 18, -0.2f,
         "the controller sensitivity -0.2 is outside 0..1: 0 is used"},
        {"input preset 9", options + 8, 0.0f,
         "the input preset 9 of player 1 is not in the table: preset 1 is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = valid;
        const std::string value = c.offset == options + 8 ? Bytes().U32(9).s : Bytes().F32(c.value).s;
        bad.replace(c.offset, 4, value);
        CAppGameData read;
        read.Init(*m_db);
        VoskString reason, changes;
        ASSERT_TRUE(read.Read(*Buffer(bad), *m_db, &reason, &changes)) << reason.GetChars();
        EXPECT_STREQ(changes.GetChars(), c.said);
        EXPECT_EQ(read.GetHighscores().GetTrackHighscores(1)->GetCount(), c.offset == lap ? 1u : 2u);
        const CAppGameDataOptions& o = read.GetOptions();
        EXPECT_TRUE(o.m_fMusicVolume >= 0.0f && o.m_fMusicVolume <= 1.0f);
        EXPECT_TRUE(o.m_fSensitivity >= 0.0f && o.m_fSensitivity <= 1.0f);
        EXPECT_EQ(o.m_uiPlayer1Preset, 1u);
    }
    CAppGameData read;
    VoskString changes("not cleared");
    ASSERT_TRUE(read.Read(*Buffer(valid), *m_db, nullptr, &changes));
    EXPECT_STREQ(changes.GetChars(), "") << "an undamaged save changes nothing";
    EXPECT_FALSE(CAppGameDataTrackHighscores().IsHighscore(0.05f));
}

TEST_F(AppGameDataTest, StoredListsAreCutToTheBestFive)
{
    LoadTables(1, 8);
    CAppGameData data;
    data.Init(*m_db);
    // The default best lap of track 2 names a track the table lacks: skipped.
    EXPECT_EQ(data.GetHighscores().GetTrackHighscores(1)->GetCount(), 2u);
    EXPECT_EQ(data.GetHighscores().GetTrackHighscores(2), nullptr);
    std::string bytes = Written(data);
    const std::size_t lists = 4 + 4 + 4 * 6;
    Bytes seven;
    seven.U32(7);
    for (float t : {9.0f, 3.0f, 7.0f, 1.0f, 8.0f, 2.0f, 5.0f})
        seven.Str("n").F32(t);
    bytes.replace(lists, 4 + 2 * 12, seven.s);
    CAppGameData read;
    VoskString changes;
    ASSERT_TRUE(read.Read(*Buffer(bytes), *m_db, nullptr, &changes));
    EXPECT_STREQ(changes.GetChars(), "the highscore list of track 1 holds 7 times: the best 5 are kept");
    const CAppGameDataTrackHighscores* list = read.GetHighscores().GetTrackHighscores(1);
    ASSERT_EQ(list->GetCount(), 5u);
    const float expected[] = {1.0f, 2.0f, 3.0f, 5.0f, 7.0f};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list->GetAt(i).m_fTime, expected[i]);
}

// Names read back equal what was written, whether they repeat, differ only
// in length or case, or outnumber the texts a read shares; a repeated name
// shares one buffer instead of taking one per entry.
TEST_F(AppGameDataTest, RepeatedHighscoreNamesShareOneText)
{
    LoadTables(24, 8);
    CAppGameData data;
    data.Init(*m_db);
    const char* const kNames[] = {"Ann", "Anne", "An", "ann", "", "Ann"};
    for (std::int32_t track = 1; track <= 24; ++track) {
        CAppGameDataTrackHighscores& list = *data.GetHighscores().GetTrackHighscores(track);
        list.Clear();
        for (int e = 0; e < 5; ++e) {
            // Tracks 1-4 repeat the table; the rest add a name of their own.
            const std::string name = track <= 4 ? kNames[e + (track % 2)] : "Driver " + std::to_string(track);
            list.Insert(30.0f + float(e), VoskString(name.c_str()));
        }
    }
    CAppGameData back;
    back.Init(*m_db);
    VoskString reason;
    ASSERT_TRUE(back.Read(*Buffer(Written(data)), *m_db, &reason)) << reason.GetChars();
    const char* annChars = nullptr;
    for (std::int32_t track = 1; track <= 24; ++track) {
        const CAppGameDataTrackHighscores& wrote = *data.GetHighscores().GetTrackHighscores(track);
        const CAppGameDataTrackHighscores& read = *back.GetHighscores().GetTrackHighscores(track);
        ASSERT_EQ(read.GetCount(), wrote.GetCount());
        for (std::uint32_t e = 0; e < read.GetCount(); ++e) {
            EXPECT_STREQ(read.GetAt(e).m_kName.GetChars(), wrote.GetAt(e).m_kName.GetChars())
                << "track " << track << " entry " << e;
            if (std::strcmp(read.GetAt(e).m_kName.GetChars(), "Ann") == 0) {
                if (!annChars)
                    annChars = read.GetAt(e).m_kName.GetChars();
                EXPECT_EQ(read.GetAt(e).m_kName.GetChars(), annChars) << "track " << track;
            }
        }
    }
    EXPECT_NE(annChars, nullptr);
}

// Laps of equal time stand in the order the game put them (the newest
// ahead), and a saved list read back keeps that order instead of turning
// each tie round on every load.
TEST_F(AppGameDataTest, EqualLapTimesKeepTheirOrderThroughASave)
{
    LoadTables();
    CAppGameData data;
    data.Init(*m_db);
    CAppGameDataTrackHighscores& list = *data.GetHighscores().GetTrackHighscores(1);
    list.Clear();
    for (const char* name : {"first", "second", "third"})
        list.Insert(54.0f, VoskString(name));
    list.Insert(60.0f, VoskString("slow"));
    list.Insert(50.0f, VoskString("fast"));
    const char* const kOrder[] = {"fast", "third", "second", "first", "slow"};
    CAppGameData read = data;
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(ReadBytes(read, Written(read))) << "load " << load;
        const CAppGameDataTrackHighscores& back = *read.GetHighscores().GetTrackHighscores(1);
        ASSERT_EQ(back.GetCount(), 5u);
        for (std::uint32_t e = 0; e < 5; ++e)
            EXPECT_STREQ(back.GetAt(e).m_kName.GetChars(), kOrder[e]) << "load " << load << " entry " << e;
    }
}

TEST_F(AppGameDataTest, HighscoreRules)
{
    CAppGameDataTrackHighscores list;
    for (float t : {10.0f, 20.0f, 30.0f, 40.0f, 50.0f})
        list.Insert(t, VoskString("old"));
    EXPECT_FALSE(list.IsHighscore(50.0f)) << "a tie with the fifth";
    EXPECT_TRUE(list.IsHighscore(49.9f));
    list.Insert(30.0f, VoskString("new"));
    ASSERT_EQ(list.GetCount(), 5u);
    EXPECT_STREQ(list.GetAt(2).m_kName.GetChars(), "new") << "before the equal entry";
    EXPECT_EQ(list.GetAt(4).m_fTime, 40.0f);
    // A time behind the fifth changes nothing; one equal to it takes its place.
    list.Insert(60.0f, VoskString("late"));
    list.Insert(40.0f, VoskString("tie"));
    ASSERT_EQ(list.GetCount(), 5u);
    EXPECT_STREQ(list.GetAt(4).m_kName.GetChars(), "tie");
    EXPECT_STREQ(list.GetAt(3).m_kName.GetChars(), "old");
    CAppGameDataTrackHighscores empty;
    EXPECT_TRUE(empty.IsHighscore(5.0f));
    EXPECT_FALSE(empty.IsHighscore(0.09f));
    float time = 0;
    VoskString name;
    EXPECT_FALSE(empty.GetBest(time, name));

    CAppGameDataHighscores lists;
    EXPECT_EQ(lists.GetTrackHighscores(1), nullptr);
    EXPECT_EQ(lists.GetTrackHighscores(0), nullptr);
}

TEST_F(AppGameDataTest, ANewGamesQuickRaceStartsOnAnOpenTrack)
{
    // Kept within two tracks the default names track 2, which the tables
    // lock: a new game's quick race starts on track 1 instead.
    LoadTables(2, 8);
    CAppGameData data;
    data.Init(*m_db);
    EXPECT_EQ(data.GetTrackLocked(1), 1);
    EXPECT_EQ(data.GetQuickRace().m_uiTrackIndex, 0u);
}

TEST_F(AppGameDataTest, NewGameStateFromTheTables)
{
    LoadTables(3, 8);
    CAppGameData data;
    data.Init(*m_db);
    EXPECT_EQ(data.GetTrackLocked(1), 1) << "track 2 is locked";
    EXPECT_EQ(data.GetTrackLocked(0), 0);
    EXPECT_EQ(data.GetTrackLocked(3), 0) << "beyond the table";
    EXPECT_EQ(data.GetCarLocked(2), 1);
    EXPECT_EQ(data.GetCarLocked(8), 0);
    EXPECT_EQ(data.GetMovieLocked(1), 1);
    EXPECT_EQ(data.GetMovieLocked(2), 0);
    EXPECT_EQ(data.GetQuickRace().m_uiTrackIndex, 2u) << "17 kept within three tracks";
    EXPECT_EQ(data.GetQuickRace().m_uiCarIndex1, 6u);
    EXPECT_EQ(data.GetQuickRace().m_uiSettingA, 1u);
    float best = 0;
    VoskString name;
    ASSERT_TRUE(data.GetHighscores().GetBestHighscore(1, best, name));
    EXPECT_FLOAT_EQ(best, 55.0f);
    EXPECT_STREQ(name.GetChars(), "Bob");

    CAppGameDataChampionship& c = data.GetChampionship();
    c.m_aaucRaceWon[0][0] = c.m_aaucRaceWon[0][3] = c.m_aaucRaceWon[2][1] = 1;
    EXPECT_EQ(c.CountCompletedRaces(0), 2u);
    EXPECT_EQ(c.CountCompletedRaces(4), 0u);
    Written(data);
    EXPECT_EQ(data.GetInfo().m_uiCompletion, 18u);

    data.GetOptions().m_uiResolution = 10;
    data.GetOptions().m_uiColourDepth = 1;
    data.GetOptions().m_uiQuality = 0;
    data.GetOptions().m_fSensitivity = 0.9f;
    data.ResetToDefaults(*m_db);
    EXPECT_EQ(data.GetOptions().m_uiResolution, 10u);
    EXPECT_EQ(data.GetOptions().m_uiColourDepth, 1u);
    EXPECT_EQ(data.GetOptions().m_uiQuality, 0u);
    EXPECT_FLOAT_EQ(data.GetOptions().m_fSensitivity, 0.5f);
    EXPECT_EQ(data.GetChampionship().CountCompletedRaces(0), 0u);
}

TEST_F(AppGameDataTest, FullBufferFailsTheWriter)
{
    LoadTables(1, 8);
    CAppGameData data;
    data.Init(*m_db);
    CVoskMemoryCardPC::CSaveGamePC save;
    const std::string filler(65535 - 100, 'x');
    ASSERT_TRUE(save.Write(filler.data(), static_cast<std::uint32_t>(filler.size())));
    EXPECT_FALSE(data.Write(save));
    EXPECT_LE(save.GetSize(), 65535u);
}

} // namespace

// What the reader takes the writer writes: a stored name with a 0 inside its
// length is read up to the 0 (the save stays readable), times that are no lap
// are dropped and never written, names are cut to what a reader accepts, and
// a refused save says why.
TEST_F(AppGameDataTest, StringsTimesAndNamesSurviveTheRoundTrip)
{
    LoadTables(1, 8);
    CAppGameData data;
    data.Init(*m_db);
    CAppGameDataTrackHighscores& list = *data.GetHighscores().GetTrackHighscores(1);
    list.Clear();
    list.Insert(-1.0f, VoskString("Negative"));
    list.Insert(std::numeric_limits<float>::quiet_NaN(), VoskString("NaN"));
    list.Insert(std::numeric_limits<float>::infinity(), VoskString("Inf"));
    list.Insert(42.5f, VoskString(std::string(300, 'n').c_str()));
    data.SetName(0, VoskString(std::string(400, 'a').c_str()));
    CAppGameData back;
    back.Init(*m_db);
    VoskString reason;
    ASSERT_TRUE(back.Read(*Buffer(Written(data)), *m_db, &reason)) << reason.GetChars();
    const CAppGameDataTrackHighscores& read = *back.GetHighscores().GetTrackHighscores(1);
    ASSERT_EQ(read.GetCount(), 1u) << "only the lap is stored";
    EXPECT_EQ(read.GetAt(0).m_fTime, 42.5f);
    EXPECT_EQ(read.GetAt(0).m_kName.GetLength(), int(CAppGameData::kMaxNameLength));
    EXPECT_EQ(back.GetName(0).GetLength(), int(CAppGameData::kMaxNameLength));

    // A stored list holding a time of -1 s and one not a number: both
    // dropped, the rest of the save read.
    CAppGameData one;
    one.Init(*m_db);
    one.GetHighscores().GetTrackHighscores(1)->Clear();
    one.GetHighscores().GetTrackHighscores(1)->Insert(50.0f, VoskString("Ann"));
    one.SetName(1, VoskString("Bo"));
    std::string bytes = Written(one);
    const std::size_t lists = 4 + 4 + 4 * 6;
    Bytes stored;
    stored.U32(3).Str("Ann").F32(50.0f).Str("Neg").F32(-1.0f).Str(std::string("N\0x", 3)).F32(std::nanf(""));
    bytes.replace(lists, 4 + 4 + 4 + 4, stored.s);
    CAppGameData target;
    target.Init(*m_db);
    ASSERT_TRUE(target.Read(*Buffer(bytes), *m_db, &reason)) << reason.GetChars();
    ASSERT_EQ(target.GetHighscores().GetTrackHighscores(1)->GetCount(), 1u);
    float best = 0.0f;
    VoskString holder;
    ASSERT_TRUE(target.GetHighscores().GetBestHighscore(1, best, holder));
    EXPECT_EQ(best, 50.0f);
    EXPECT_STREQ(target.GetName(1).GetChars(), "Bo");

    // A name with a 0 inside its stored length reads up to the 0.
    std::string inner = Written(one);
    const std::size_t name2 = inner.size() - (4 + 3);
    ASSERT_EQ(inner.substr(name2 + 4), std::string("Bo\0", 3));
    inner.replace(name2, 7, Bytes().U32(4).s + std::string("B\0o\0\0", 5));
    ASSERT_TRUE(target.Read(*Buffer(inner), *m_db, &reason)) << reason.GetChars();
    EXPECT_STREQ(target.GetName(1).GetChars(), "B");

    // Why a save is refused.
    std::string other = inner;
    other[0] = 23;
    EXPECT_FALSE(target.Read(*Buffer(other), *m_db, &reason));
    EXPECT_NE(std::string(reason.GetChars()).find("another version"), std::string::npos) << reason.GetChars();
    EXPECT_FALSE(target.Read(*Buffer(inner.substr(0, 40)), *m_db, &reason));
    EXPECT_NE(std::string(reason.GetChars()).find("cut short"), std::string::npos) << reason.GetChars();
    EXPECT_FALSE(target.Read(*Buffer(inner + 'x'), *m_db, &reason));
    EXPECT_NE(std::string(reason.GetChars()).find("another number of tracks"), std::string::npos);
}
