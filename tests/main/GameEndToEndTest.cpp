// The game's own executable, started as a player starts it, on the demo data
// set the content maker writes: its command line and exit codes, the classes
// it can read, and the picture it shows in a real X window (under Xvfb) and
// offscreen, from loose files and from the resource archive.
#include "app/scene/SceneClassRegistration.h"
#include "platform/support/ChildProcess.h"
#include "platform/system/PlatformFile.h"
#include "support/PngImage.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#ifndef KORVU_GAME_SHOT_SECONDS
#define KORVU_GAME_SHOT_SECONDS 3
#endif

namespace {

std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Seconds a run of the game may take in all, by its work, with room for a
// sanitized build on a busy two-core machine: a stuck race is cut well
// within the case's own limit (tests/CMakeLists.txt), which the budgets of a
// case's race runs together stay under.
constexpr int kNoRace = 120;      // ends before any race runs
constexpr int kToPicture = 600;   // a race or the demo scene up to a picture
constexpr int kDamagedRace = 200; // one of four such runs of a case
constexpr int kWholeRace = 400;   // one of two whole races of a case

// Where pictures that do not match are kept for a look: the folder the test
// program started in.
fs::path g_kStartFolder;

class GameEndToEndTest : public TempDirTest {
protected:
    static void SetUpTestSuite() { g_kStartFolder = fs::current_path(); }

    // Each case runs the game on its own copy of the build's demo data set.
    void SetUp() override
    {
        TempDirTest::SetUp();
        const fs::path dataSet = KORVU_TEST_DATA_SET;
        ASSERT_TRUE(fs::exists(dataSet / "korvu04.img")) << "the content maker did not write " << dataSet;
        fs::copy(dataSet, Dir() / "game", fs::copy_options::recursive);
    }

    fs::path Game() const { return Dir() / "game"; }

    // The race's introduction flight on or off in the data set's settings
    // (the player's copy is made from them on the first start): the cases
    // that capture a moment counted from the first frame before the start
    // leave it out.
    void SetLevelIntroduction(bool on)
    {
        const std::string key = "EnableLevelIntroduction=";
        std::string settings = Slurp(Game() / "korvu04.ini");
        const std::size_t at = settings.find(key);
        ASSERT_NE(at, std::string::npos) << "the data set's settings name no level introduction";
        settings[at + key.size()] = on ? '1' : '0';
        std::ofstream(Game() / "korvu04.ini", std::ios::binary | std::ios::trunc) << settings;
    }

    // Runs the game in mode (x11, offscreen, none) with the arguments; returns
    // its exit code and keeps what it printed in m_kOutput. A race says how
    // far it has come (its state lines), so the runner waits for it as long
    // as it goes on, however busy the machine, up to the run's seconds in
    // all: a race whose picture or end never comes is cut there.
    int Run(const std::string& mode, const std::string& arguments, int seconds,
            const std::string& environment = "")
    {
        const fs::path log = Dir() / "game.log";
        const bool race = (mode == "x11" || mode == "offscreen") &&
                          arguments.find("--demo-scene") == std::string::npos &&
                          arguments.find("--state-lines") == std::string::npos;
        const std::string command = "KORVU_GAME_TIMEOUT=" + std::to_string(seconds) + " " + environment +
                                    std::string(" bash ") + Quote(KORVU_RUN_GAME) + " " + mode + " " +
                                    Quote(Game().string()) + " " + Quote(KORVU_GAME_EXE) + " " +
                                    Quote(log.string()) + " " + arguments + (race ? " --state-lines" : "");
        const int status = std::system(command.c_str());
        m_kOutput = Slurp(log);
        return (status & 0x7F) ? 128 + (status & 0x7F) : (status >> 8) & 0xFF;
    }

    std::string m_kOutput;
};

// What a frame of the demo scene must show. The frame-rate counter's corner
// is left out: its digits follow the machine's speed.
bool InCounterCorner(const TestImage& image, std::uint32_t x, std::uint32_t y)
{
    return x >= image.width - 100 && y < 50;
}

// Fails on a black or counter-only frame: most of the picture lit, in many
// colours.
void ExpectSceneShown(const TestImage& image)
{
    std::size_t lit = 0, counted = 0;
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (InCounterCorner(image, x, y))
                continue;
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            ++counted;
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 30)
                ++lit;
            if (colours.size() < 1000)
                colours.insert(p);
        }
    EXPECT_GT(lit * 100, counted * 40) << "the frame is mostly black";
    EXPECT_GE(colours.size(), 200u) << "the frame holds few colours";
}

// Pixels of the frame (the counter's corner left out) whose colour is off the
// golden frame's by more than a little; writes the golden frame instead with
// KORVU_UPDATE_GOLDEN=1 (and reports none).
std::size_t GoldenMismatch(const TestImage& image, const char* name, std::size_t& counted)
{
    counted = 0;
    const std::string golden = std::string(KORVU_TESTS_DIR) + "/main/golden/" + name + ".png";
    const char* update = std::getenv("KORVU_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        EXPECT_TRUE(WritePng(golden, image));
        return 0;
    }
    TestImage expected;
    EXPECT_TRUE(ReadPng(golden, expected)) << "no golden image " << golden;
    EXPECT_EQ(expected.width, image.width);
    EXPECT_EQ(expected.height, image.height);
    if (expected.width != image.width || expected.height != image.height)
        return image.pixels.size();
    std::size_t bad = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            if (InCounterCorner(image, x, y))
                continue;
            ++counted;
            const std::size_t i = std::size_t(y) * image.width + x;
            for (int s = 0; s < 24; s += 8) {
                const int d = int((image.pixels[i] >> s) & 0xFF) - int((expected.pixels[i] >> s) & 0xFF);
                if (d > 24 || d < -24) {
                    ++bad;
                    break;
                }
            }
        }
    return bad;
}

// Keeps a frame that does not match its golden one beside the test program,
// for a look; returns where.
fs::path KeepActual(const TestImage& image, const std::string& name, const std::string& label)
{
    const fs::path actual = g_kStartFolder / (name + "-" + label + ".actual.png");
    WritePng(actual.string(), image);
    return actual;
}

// Compares with a golden frame: the scene moves (animated nodes, sparks, a
// car driven in real time), so a share of the pixels may differ; the rest
// must match closely.
void ExpectMatchesGolden(const TestImage& image, const std::string& label, const char* name = "demo-scene",
                         std::size_t percentMayDiffer = 6)
{
    std::size_t counted = 0;
    const std::size_t bad = GoldenMismatch(image, name, counted);
    if (bad * 100 > counted * percentMayDiffer)
        ADD_FAILURE() << bad << " of " << counted << " pixels differ from golden/" << name << ".png; wrote "
                      << KeepActual(image, name, label);
}

} // namespace

TEST_F(GameEndToEndTest, RegistersEveryExistingSceneClassBeforeItsEntry)
{
    ASSERT_EQ(Run("none", "--scene-classes", kNoRace), 0) << m_kOutput;
    std::set<std::string> listed;
    std::istringstream lines(m_kOutput);
    for (std::string line; std::getline(lines, line);)
        listed.insert(line);
    unsigned int count = 0;
    const char* const* names = GetSceneFileClassNames(count);
    std::set<std::string> known(names, names + count);
    for (const std::string& name : known) {
        // The level's and the physics' records come with their libraries.
        if (name.rfind("NiVosk", 0) == 0)
            continue;
        EXPECT_TRUE(listed.count(name)) << name << " is not registered";
    }
    // The level's node link record is registered by its library but has no
    // stored form of its own among the file's classes.
    for (const std::string& name : listed)
        EXPECT_TRUE(known.count(name) || name == "CVoskGameObjectNiNodeExtraData")
            << name << " is registered but no scene-file class";
    EXPECT_TRUE(listed.count("NiVoskPhysicsStreamable"));
    EXPECT_GE(listed.size(), 68u);
}

TEST_F(GameEndToEndTest, HelpPrintsTheCommandLineAndExitsZero)
{
    for (const char* word : {"-h", "--help"}) {
        EXPECT_EQ(Run("none", word, kNoRace), 0) << word;
        EXPECT_NE(m_kOutput.find("-root"), std::string::npos) << m_kOutput;
        EXPECT_NE(m_kOutput.find("--screenshot"), std::string::npos) << m_kOutput;
        EXPECT_NE(m_kOutput.find("--time-trial"), std::string::npos) << m_kOutput;
    }
    // A value that is no value, an option the game does not know, a key it
    // cannot hold, a data folder that is not there (or is a file): the usage
    // and 2.
    for (const char* wrong :
         {"--screenshot-after soon", "--no-such-option", "-root", "-root /nonexistent/korvu04-data",
          "-root korvu04.ini", "--hold-keys UP,F13", "sideways", "--laps 0", "--laps", "--laps 2x",
          "--opponents 6", "--opponents -1", "--seed 4294967296", "--seed ' 7'", "--capture-on-open WinMain",
          "--capture-on-open '' x.png", "--capture-on-open WinMain x.png --screenshot y.png"}) {
        EXPECT_EQ(Run("none", wrong, kNoRace), 2) << wrong;
        EXPECT_NE(m_kOutput.find("Usage"), std::string::npos) << wrong << ": " << m_kOutput;
        EXPECT_EQ(m_kOutput.rfind("korvu04: ", 0), 0u) << m_kOutput;
    }
    EXPECT_EQ(Run("none", "--version", kNoRace), 0);
    EXPECT_EQ(m_kOutput.rfind("korvu04 ", 0), 0u) << m_kOutput;
}

// No DISPLAY, or one that names no server: the same message and exit code;
// the game never falls back to a window nobody sees. Nor when the display it
// found is gone by the time its window opens (the server ends as the game's
// display check leaves it): the window's failure is said, and the game ends
// with 1 instead of running unseen on a driver without a screen.
TEST_F(GameEndToEndTest, RefusesToRunWithoutADisplay)
{
    for (const char* mode : {"none", "unreachable"}) {
        EXPECT_EQ(Run(mode, "", kNoRace), 1) << mode;
        EXPECT_NE(m_kOutput.find("korvu04: no display found"), std::string::npos)
            << mode << ": " << m_kOutput;
    }
    EXPECT_EQ(Run("x11-once", "", kNoRace), 1) << m_kOutput;
    EXPECT_NE(
        m_kOutput.find("korvu04: The game's window could not be opened (x11 not available); the game ends"),
        std::string::npos)
        << m_kOutput;
}

// The player's keys in a real X window: after ten seconds of full throttle
// from the start the car is on its wheels on the road (or its verge).
TEST_F(GameEndToEndTest, TheCarStaysOnTheRoadUnderFullThrottle)
{
    const fs::path shot = Dir() / "shot.png";
    // The player's race without opponents: from the back of the grid a held
    // throttle drives into the cars ahead, which is not what this checks.
    ASSERT_EQ(Run("x11",
                  "--hold-keys UP --opponents 0 --state-lines --screenshot " + Quote(shot.string()) +
                      " --screenshot-after 10.5",
                  kToPicture),
              0)
        << m_kOutput;
    std::istringstream lines(m_kOutput);
    std::string last;
    int count = 0;
    // The race says it has loaded, then that it runs, before its seconds.
    std::vector<std::string> states;
    for (std::string line; std::getline(lines, line);) {
        const bool second =
            line.rfind("korvu04: race ", 0) == 0 && line.find(" s: car at ") != std::string::npos;
        if (line == "korvu04: race loaded" || line == "korvu04: racing" || (second && count == 0))
            states.push_back(second ? "a race second" : line);
        if (second) {
            last = line;
            ++count;
        }
    }
    ASSERT_GE(count, 10) << m_kOutput;
    EXPECT_EQ(states, (std::vector<std::string>{"korvu04: race loaded", "korvu04: racing", "a race second"}))
        << m_kOutput;
    float time = 0, x = 0, y = 0, z = 0, up = 0, speed = 0;
    int wheels = 0;
    char ground[64] = "";
    ASSERT_EQ(std::sscanf(
                  last.c_str(),
                  "korvu04: race %f s: car at %f %f %f, up %f, %f m/s, %d wheels on the ground, on '%63[^']'",
                  &time, &x, &y, &z, &up, &speed, &wheels, ground),
              8)
        << last;
    EXPECT_GE(time, 10.0f) << last;
    // Alone in the race, the player is in the one place there is.
    EXPECT_NE(last.find("', place 1 of 1"), std::string::npos) << last;
    EXPECT_GT(up, 0.9f) << last;
    // On the real clock the moment of the last line falls anywhere: over a
    // bump of the verge a wheel may be in the air while the car drives on.
    EXPECT_GE(wheels, 2) << last;
    const std::string surface = ground;
    EXPECT_TRUE(surface.rfind("roadfloor", 0) == 0 || surface.rfind("vergefloor", 0) == 0) << last;
    EXPECT_GT(speed, 5.0f) << last;
    EXPECT_GT(z, -10.0f) << last;
    EXPECT_LT(z, 60.0f) << last;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    ExpectSceneShown(image);
}

TEST_F(GameEndToEndTest, RefusesAFolderWithoutADataSet)
{
    fs::remove_all(Game() / "data");
    fs::remove(Game() / "korvu04.img");
    EXPECT_EQ(Run("offscreen", "", kNoRace), 1);
    EXPECT_NE(m_kOutput.find("no data set"), std::string::npos) << m_kOutput;
}

// A screen capture asked for and not written is a failed run.
TEST_F(GameEndToEndTest, AFailedScreenCaptureEndsWithOne)
{
    const fs::path shot = Dir() / "no-such-folder" / "shot.png";
    EXPECT_EQ(Run("offscreen", "--screenshot " + Quote(shot.string()) + " --screenshot-after 1", kToPicture),
              1)
        << m_kOutput;
    EXPECT_NE(m_kOutput.find("screen capture failed"), std::string::npos) << m_kOutput;
}

// The archive alone, damaged: nothing to run, and the game says why.
TEST_F(GameEndToEndTest, RefusesAnArchiveThatCannotBeMounted)
{
    fs::remove_all(Game() / "data");
    const std::string whole = Slurp(Game() / "korvu04.img");
    ASSERT_GT(whole.size(), 1000u);
    for (const std::string& damaged : {whole.substr(0, 1000), std::string(1000, '\x5A')}) {
        std::ofstream(Game() / "korvu04.img", std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_EQ(Run("offscreen", "", kNoRace), 1) << m_kOutput;
        EXPECT_NE(m_kOutput.find("cannot be mounted"), std::string::npos) << m_kOutput;
    }
}

// White text pixels of a load error on black, and how many lie in the upper
// half of the picture.
void CountWhiteText(const TestImage& image, std::size_t& white, std::size_t& upper)
{
    white = upper = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            if (InCounterCorner(image, x, y) || ((p >> 16) & 0xFF) < 160 || ((p >> 8) & 0xFF) < 160 ||
                (p & 0xFF) < 160)
                continue;
            ++white;
            if (y < image.height / 2)
                ++upper;
        }
}

// A scene that cannot be read leaves no black window: its error is on screen,
// as on the terminal, and the game still runs and ends as it should.
TEST_F(GameEndToEndTest, ShowsTheSceneLoadErrorOnScreen)
{
    fs::remove(Game() / "korvu04.img");
    const fs::path scene = Game() / "data" / "nif" / "demo.nif";
    const std::string whole = Slurp(scene);
    ASSERT_GT(whole.size(), 300u);
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << whole.substr(0, 300);
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(Run("offscreen",
                  "--demo-scene --screenshot " + Quote(shot.string()) + " --screenshot-after " +
                      std::to_string(KORVU_GAME_SHOT_SECONDS),
                  kToPicture),
              0)
        << m_kOutput;
    EXPECT_NE(m_kOutput.find("Cannot load the scene"), std::string::npos) << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    // White text on black, in the upper part of the screen.
    std::size_t white = 0, upper = 0;
    CountWhiteText(image, white, upper);
    EXPECT_GT(white, 1000u) << "no text on the screen";
    EXPECT_EQ(upper, white);
}

// A track or car that cannot be loaded: its reason on screen instead of a
// black window, on the terminal, and the game ends in failure, also when it
// was asked for a capture.
TEST_F(GameEndToEndTest, ARaceThatCannotStartShowsWhyAndEndsWithOne)
{
    fs::remove(Game() / "korvu04.img");
    // The track's scene, and the scene player 1's car is built from (a new
    // saved game's car choice, car 7, drives on the first car's scene).
    const struct {
        const char* file;
        const char* what;
    } kBroken[] = {{"nif/track.nif", "korvu04: Cannot load the track data/nif/track.nif"},
                   {"vehicle/kestrel_race.nif", "korvu04: Cannot load the car 'kite' of player 1"}};
    for (const auto& broken : kBroken) {
        SCOPED_TRACE(broken.file);
        const fs::path scene = Game() / "data" / broken.file;
        const std::string whole = Slurp(scene);
        ASSERT_GT(whole.size(), 1000u);
        std::ofstream(scene, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
        const fs::path shot = Dir() / "shot.png";
        EXPECT_EQ(
            Run("offscreen", "--screenshot " + Quote(shot.string()) + " --screenshot-after 1", kToPicture), 1)
            << m_kOutput;
        EXPECT_NE(m_kOutput.find(broken.what), std::string::npos) << m_kOutput;
        EXPECT_NE(m_kOutput.find("the race cannot start"), std::string::npos) << m_kOutput;
        TestImage image;
        ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
        std::size_t white = 0, upper = 0;
        CountWhiteText(image, white, upper);
        EXPECT_GT(white, 1000u) << "no reason on the screen";
        EXPECT_EQ(upper, white);
        std::ofstream(scene, std::ios::binary | std::ios::trunc) << whole;
    }
}

// Damaged data files the game can still run with (a car's physics file, a
// texture, the track's settings) are each named once on the terminal with
// why; every line the game prints carries its one prefix.
TEST_F(GameEndToEndTest, NamesEachDamagedFileOnceWithWhy)
{
    fs::remove(Game() / "korvu04.img");
    const char* const damaged[] = {"vehicle/kestrelphys0.ini", "bitmaps/asphalt.nif", "ini/track.ini"};
    for (const char* file : damaged) {
        const fs::path path = Game() / "data" / file;
        const std::string whole = Slurp(path);
        ASSERT_GT(whole.size(), 200u) << file;
        // A quarter is left: the track's settings lose their time-of-day
        // sections.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 4);
    }
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(Run("offscreen", "--test-driver --screenshot " + Quote(shot.string()) + " --screenshot-after 2",
                  kToPicture),
              0)
        << m_kOutput;
    for (const char* file : damaged) {
        const std::string name = std::string("data/") + file;
        std::size_t count = 0;
        std::istringstream lines(m_kOutput);
        for (std::string line; std::getline(lines, line);)
            if (line.find(name) != std::string::npos) {
                ++count;
                EXPECT_TRUE(line.find("damaged: ") != std::string::npos ||
                            line.find("Cannot load the texture") != std::string::npos)
                    << line;
            }
        EXPECT_EQ(count, 1u) << name << " in:\n" << m_kOutput;
    }
    std::istringstream lines(m_kOutput);
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("korvu04: ", 0), 0u) << line;
}

struct PictureCase {
    const char* mode;
    bool fromArchive;
};

class GamePictureTest : public GameEndToEndTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(GamePictureTest, ShowsTheDemoScene)
{
    const PictureCase& c = GetParam();
    if (c.fromArchive) {
        ASSERT_TRUE(fs::remove(Game() / "data" / "nif" / "demo.nif"));
    }
    const fs::path shot = Dir() / "shot.png";
    const std::string dataSetSettings = Slurp(Game() / "korvu04.ini");
    ASSERT_EQ(Run(c.mode,
                  "--demo-scene --screenshot " + Quote(shot.string()) + " --screenshot-after " +
                      std::to_string(KORVU_GAME_SHOT_SECONDS),
                  kToPicture),
              0)
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    ExpectSceneShown(image);
    ExpectMatchesGolden(image, std::string(c.mode) + (c.fromArchive ? "-archive" : "-loose"));

    // The settings are the player's, made from the data set's copy; the data
    // set is left as it was, and every file of it loaded.
    EXPECT_EQ(Slurp(Game() / "korvu04.ini"), dataSetSettings);
    EXPECT_FALSE(fs::exists(Game() / "Korvu04.ini"));
    EXPECT_NE(Slurp(Game() / "home" / "config" / "korvu04" / "korvu04.ini").find("[Fonts]"),
              std::string::npos);
    EXPECT_EQ(m_kOutput.find("Cannot load"), std::string::npos) << m_kOutput;
}

INSTANTIATE_TEST_SUITE_P(Game, GamePictureTest,
                         ::testing::Values(PictureCase{"offscreen", false}, PictureCase{"x11", false},
                                           PictureCase{"offscreen", true}, PictureCase{"x11", true}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::string(info.param.mode) +
                                    (info.param.fromArchive ? "Archive" : "Loose");
                         });

// An X screen dump in the XWD form Xvfb keeps its screen in (32-bit
// pixels); false when the file is no such dump.
bool ReadXwd(const fs::path& path, TestImage& image)
{
    const std::string bytes = Slurp(path);
    auto word = [&](std::size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 4;
        return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    };
    if (bytes.size() < 100 || word(1) != 7 || word(11) != 32)
        return false;
    const std::uint32_t width = word(4), height = word(5), lsbFirst = word(7) == 0, perLine = word(12);
    const std::size_t start = std::size_t(word(0)) + std::size_t(word(19)) * 12;
    if (start + std::size_t(perLine) * height > bytes.size() || perLine < width * 4)
        return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * height, 0);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + start +
                            std::size_t(y) * perLine + std::size_t(x) * 4;
            const std::uint32_t v =
                lsbFirst ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                         : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16;
            image.pixels[std::size_t(y) * width + x] = v;
        }
    return true;
}

// The settings' full-screen mode in a real X server: the 640 x 480 picture
// fills the whole screen (the display has no mode that small, so the game
// takes its smallest larger one and the picture is scaled), with no black
// margin beside a window in the corner.
TEST_F(GameEndToEndTest, FullScreenFillsTheXScreen)
{
    const fs::path screen = Dir() / "screen.xwd";
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(
        Run("x11",
            "--test-driver --state-lines --screenshot " + Quote(shot.string()) + " --screenshot-after 4",
            kToPicture, "KORVU_XVFB_SHOT=" + Quote(screen.string())),
        0)
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadXwd(screen, image)) << "no dump of the X screen";
    ASSERT_EQ(image.width, 1024u);
    ASSERT_EQ(image.height, 768u);
    // Lit in every quarter of the screen, the lower right too (black where
    // a 640 x 480 window at the corner would leave the screen bare).
    for (int quarter = 0; quarter < 4; ++quarter) {
        const std::uint32_t x0 = quarter & 1 ? 640 : 0, y0 = quarter & 2 ? 480 : 0;
        std::size_t lit = 0, counted = 0;
        for (std::uint32_t y = y0; y < (quarter & 2 ? image.height : 480u); ++y)
            for (std::uint32_t x = x0; x < (quarter & 1 ? image.width : 640u); ++x) {
                const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
                ++counted;
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 60)
                    ++lit;
            }
        EXPECT_GT(lit * 100, counted * 80) << "part " << quarter << " of the screen is dark";
    }
    ExpectSceneShown(image);
}

namespace {

// The data set's main settings file with some of its values changed: each
// {section, key, value} must be there already, so a renamed key fails here
// instead of leaving the profile without it.
std::string SettingsWith(const std::string& text, const std::vector<std::vector<std::string>>& changes,
                         std::string& missing)
{
    std::istringstream lines(text);
    std::string out, section;
    std::set<std::size_t> done;
    for (std::string line; std::getline(lines, line);) {
        // Lines end as the data set's file ends them (CR LF).
        const std::string end = !line.empty() && line.back() == '\r' ? "\r\n" : "\n";
        if (end.size() == 2)
            line.pop_back();
        if (!line.empty() && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        for (std::size_t i = 0; i < changes.size(); ++i)
            if (section == changes[i][0] && line.rfind(changes[i][1] + "=", 0) == 0) {
                line = changes[i][1] + "=" + changes[i][2];
                done.insert(i);
            }
        out += line + end;
    }
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (!done.count(i))
            missing += "[" + changes[i][0] + "] " + changes[i][1] + " ";
    return out;
}

// The main menu's panel and the help bar below it in the 800 x 600 frame of
// the menus' display mode: what is drawn round them may move, they do not.
constexpr std::uint32_t kMenuPanelLeft = 32, kMenuPanelTop = 24, kMenuPanelWidth = 736,
                        kMenuPanelHeight = 576;
// A channel of the halved panel may differ this much from the golden frame
// (the focus glow's phase, the software renderer's rounding).
constexpr int kMenuPanelTolerance = 12;

// The menus in a real X window, played with real key presses (the X
// server's own, through xdotool) as a player plays them on a first start:
// the card's question, the videos (unless the settings turn them off), the
// title, the single race's set-up, a race paused and resumed with Escape and
// ended by its cheat, the screens after it with the name typed with letter
// and digit keys and the save, and the main menu's exit question;
// the game leaves with 0. The main menu as the game's own capture shows it
// matches its golden frame.
// Runs the game in a real X window with the driver's key presses (its mode:
// "capture" or "quick-start"); the game's exit code, what it printed in
// output.
int RunWithKeys(const fs::path& game, const fs::path& folder, const std::string& mode,
                const std::string& arguments, std::string& output, int seconds = kToPicture)
{
    const fs::path log = folder / "game.log";
    const std::string driver = fs::path(KORVU_RUN_GAME).parent_path() / "drive-menus.sh";
    const std::string command =
        "bash " + Quote(driver) + " " + Quote(game.string()) + " " + Quote(log.string()) + " " + mode +
        " & KORVU_GAME_TIMEOUT=" + std::to_string(seconds) + " bash " + Quote(KORVU_RUN_GAME) + " x11 " +
        Quote(game.string()) + " " + Quote(KORVU_GAME_EXE) + " " + Quote(log.string()) + " --screen-lines " +
        arguments + "; rc=$?; wait; exit $rc";
    const int status = std::system(command.c_str());
    output = Slurp(log);
    return (status & 0x7F) ? 128 + (status & 0x7F) : (status >> 8) & 0xFF;
}

// Whether the lines were said in this order (others between them); the
// first one never said, or "" when all were.
std::string FirstUnsaid(const std::string& output, const std::vector<std::string>& expected)
{
    std::istringstream lines(output);
    std::size_t next = 0;
    for (std::string line; next < expected.size() && std::getline(lines, line);)
        if (line == "korvu04: " + expected[next])
            ++next;
    return next < expected.size() ? expected[next] : "";
}

// A player's settings file in the run's settings folder, read before the
// data set's copy: the data set's with short timers (the title's fade, the
// card's messages unless they keep the data set's), no videos and the
// start-up menus of menuMode.
void PlaceShortTimerSettings(const fs::path& game, const char* menuMode, bool shortCardMessages = true)
{
    std::string missing;
    std::vector<std::vector<std::string>> changes = {{"General", "DisableIntro", "1"},
                                                     {"Boot", "Menu Mode", menuMode},
                                                     {"SplashScreen", "FadeTime", "0.2"}};
    if (shortCardMessages)
        changes.insert(changes.end(), {{"MemoryCardPC", "MessageTime", "0.2"},
                                       {"MemoryCardPC", "ActionMessageTime", "0.2"},
                                       {"MemoryCardPC", "ActionDelayTime", "0.1"}});
    const std::string profile = SettingsWith(Slurp(game / "korvu04.ini"), changes, missing);
    ASSERT_EQ(missing, "") << "the data set's settings file lacks these";
    const fs::path settings = game / "home" / "config" / "korvu04";
    fs::create_directories(settings);
    std::ofstream(settings / "korvu04.ini", std::ios::binary) << profile;
}

void PlayMenusWithKeys(const fs::path& game, const fs::path& folder, bool videos, std::string& output)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    const fs::path shot = folder / "main-menu.png";
    ASSERT_EQ(
        RunWithKeys(game, folder, "capture", "--capture-on-open WinMain " + Quote(shot.string()), output), 0)
        << output;
    // The screens in the order they opened, each at least once.
    std::vector<std::string> expected = {"open WinMemoryCard",
                                         "state AppStateVideoPlayer",
                                         "open WinSplash",
                                         "open WinMain",
                                         "open WinSelectTrack",
                                         "open WinSelectCar",
                                         "open WinRacerSetup",
                                         "state AppSubStateGamePlay",
                                         "open WinPause",
                                         "press WinPause MenuBack",
                                         "state AppSubStateGameFinished",
                                         "open WinFinishRace",
                                         "open WinRaceResults",
                                         "open WinInputName",
                                         "press WinInputName KEYB_K",
                                         "press WinInputName KEYB_O",
                                         "press WinInputName KEYB_7",
                                         "press WinInputName MenuSelect",
                                         "open WinRetry",
                                         "open WinMain",
                                         "open WinYesNo"};
    if (!videos)
        expected.erase(expected.begin() + 1);
    EXPECT_EQ(FirstUnsaid(output, expected), "") << "never said after the screens before it:\n" << output;
    EXPECT_EQ(output.find("korvu04: state AppStateVideoPlayer") != std::string::npos, videos) << output;
    // The name typed with the keys is the saved game's.
    EXPECT_NE(Slurp(game / "home" / "config" / "korvu04" / "SaveGame.dat").find("ko7"), std::string::npos)
        << "the saved game holds no \"ko7\"";

    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << "no capture of the main menu\n" << output;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    std::string why;
    EXPECT_TRUE(
        MatchesGolden("main", "main-menu-x11",
                      HalvedPart(image, kMenuPanelLeft, kMenuPanelTop, kMenuPanelWidth, kMenuPanelHeight),
                      kMenuPanelTolerance, why))
        << why;
}

} // namespace

TEST_F(GameEndToEndTest, MenusArePlayedWithRealKeysFromFirstStartToExit)
{
    PlayMenusWithKeys(Game(), Dir(), true, m_kOutput);
}

// The same with a player's settings file of short timers and no videos.
TEST_F(GameEndToEndTest, MenusArePlayedWithRealKeysOnShortTimers)
{
    PlaceShortTimerSettings(Game(), "0");
    PlayMenusWithKeys(Game(), Dir(), false, m_kOutput);
}

// The quick-start menus of the testers' start-up ("Menu Mode" 1) with real
// keys: both taken as offered into a race, ended by its cheat, and the
// screens after it; the quick-start path then ends the program with 0.
TEST_F(GameEndToEndTest, QuickStartIsPlayedWithRealKeysIntoARaceAndOut)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    PlaceShortTimerSettings(Game(), "1");
    ASSERT_EQ(RunWithKeys(Game(), Dir(), "quick-start", "", m_kOutput), 0) << m_kOutput;
    EXPECT_EQ(FirstUnsaid(m_kOutput,
                          {"open WinMemoryCard", "open WinSplash", "state AppStateFakeMenu",
                           "state AppStateFakeMenuOptions", "state AppSubStateGamePlay",
                           "state AppSubStateGameFinished", "state WinFinishRace", "open WinRaceResults"}),
              "")
        << "never said after the screens before it:\n"
        << m_kOutput;
    EXPECT_EQ(m_kOutput.find("open WinMain"), std::string::npos) << m_kOutput;
}

// Escape at the main menu asks whether to quit, in a pop-up drawn whole over
// the menu (none of the menu's labels through it), and Escape answers it no;
// asked again and answered yes, the game leaves with 0.
TEST_F(GameEndToEndTest, EscapeAsksToQuitInAPopUpOverTheMainMenu)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    PlaceShortTimerSettings(Game(), "0");
    const fs::path shot = Dir() / "quit-question.png";
    ASSERT_EQ(RunWithKeys(Game(), Dir(), "quit-question",
                          "--capture-on-open WinYesNo " + Quote(shot.string()), m_kOutput, kDamagedRace),
              0)
        << m_kOutput;
    EXPECT_EQ(FirstUnsaid(m_kOutput, {"open WinMain", "press WinMain MenuBack", "open WinYesNo",
                                      "press WinYesNo MenuBack", "open WinMain", "press WinMain MenuBack",
                                      "open WinYesNo", "press WinYesNo MenuSelect"}),
              "")
        << "never said after the lines before it:\n"
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << "no capture of the question\n" << m_kOutput;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    std::string why;
    EXPECT_TRUE(
        MatchesGolden("main", "quit-question-x11",
                      HalvedPart(image, kMenuPanelLeft, kMenuPanelTop, kMenuPanelWidth, kMenuPanelHeight),
                      kMenuPanelTolerance, why))
        << why;
}

// A key pressed once after leaving a screen, while the screens after it
// show or load (the saved game's card with its messages, then the main
// menu), is the main menu's: it takes the press as its first input once it
// opens, however slowly the menus load on a busy machine.
TEST_F(GameEndToEndTest, KeyPressedWhileTheMainMenuLoadsIsTakenByIt)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    PlaceShortTimerSettings(Game(), "0", false);
    ASSERT_EQ(RunWithKeys(Game(), Dir(), "display", "", m_kOutput, kDamagedRace), 0) << m_kOutput;
    EXPECT_EQ(FirstUnsaid(m_kOutput, {"open WinDisplay", "press WinDisplay MenuBack", "state WinMemoryCard",
                                      "open WinMain", "press WinMain MenuRight", "press WinMain MenuBack",
                                      "open WinYesNo", "press WinYesNo MenuSelect"}),
              "")
        << "never said after the lines before it:\n"
        << m_kOutput;
}

// On an X server whose only mode is 1024 x 768 (Xvfb's screen), the menus'
// 800 x 600 picture is shown in that mode, and Options, Display shows it as
// the mode in use and offers no other: Right moves nothing and Select closes
// the screen without switching (no question whether to keep a mode), back to
// the main menu.
TEST_F(GameEndToEndTest, DisplayOptionsOfferOnlyTheXScreensMode)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    PlaceShortTimerSettings(Game(), "0");
    const fs::path shot = Dir() / "display.png";
    ASSERT_EQ(RunWithKeys(Game(), Dir(), "display-modes",
                          "--capture-on-open WinDisplay " + Quote(shot.string()), m_kOutput, kDamagedRace),
              0)
        << m_kOutput;
    EXPECT_EQ(FirstUnsaid(m_kOutput, {"open WinDisplay", "press WinDisplay MenuRight",
                                      "press WinDisplay MenuSelect", "state WinMemoryCard", "open WinMain",
                                      "open WinYesNo", "press WinYesNo MenuSelect"}),
              "")
        << "never said after the lines before it:\n"
        << m_kOutput;
    EXPECT_EQ(m_kOutput.find("state WinInfo"), std::string::npos) << "a display mode was switched:\n"
                                                                  << m_kOutput;
    EXPECT_EQ(m_kOutput.find("Display mode"), std::string::npos) << m_kOutput;
}

// The car in the middle of the lower half, on grey road: red body pixels
// there, and road below and beside it.
void ExpectCarOnRoad(const TestImage& image)
{
    std::size_t red = 0, road = 0, band = 0;
    for (std::uint32_t y = image.height / 3; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            const bool middle = x > image.width / 4 && x < image.width * 3 / 4;
            if (middle && r > 110 && g < 70 && b < 70)
                ++red;
            if (y > image.height * 5 / 6) {
                ++band;
                if (std::abs(r - g) < 25 && std::abs(g - b) < 30 && r > 40 && r < 200)
                    ++road;
            }
        }
    EXPECT_GT(red, 2000u) << "no car in the middle of the picture";
    EXPECT_GT(road * 100, band * 30) << "no road below the car";
}

// The share of the lower half of the picture that reads as sky (pale blue or
// the day's haze): the land reaches the horizon, so below it there is little.
double SkyBelowTheHorizon(const TestImage& image)
{
    std::size_t sky = 0, counted = 0;
    for (std::uint32_t y = image.height / 2; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            ++counted;
            if (b > 153 && b > r && std::abs(r - g) < 31 && b - r < 77 && r > 127)
                ++sky;
        }
    return counted ? double(sky) / double(counted) : 1.0;
}

// `make run` on the demo track with the test driver: after ten seconds of
// race time (frames of a fixed step, so the frame is the same on any
// machine) the car is on the road, in a real X window and offscreen.
class GameTrackPictureTest : public GameEndToEndTest, public ::testing::WithParamInterface<const char*> {};

// Every file below the folder with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = Slurp(entry.path());
    return files;
}

// The race's last few state lines in what the game said (where its car was).
std::string LastStateLines(const std::string& output, std::size_t count)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.find(": car at ") != std::string::npos)
            lines.push_back(line);
    std::string out;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

TEST_P(GameTrackPictureTest, ShowsTheCarOnTheTrack)
{
    const fs::path shot = Dir() / "shot.png";
    const std::map<std::string, std::string> before = Files(Game() / "data");
    // The frame after ten seconds of a fixed-step race is the same run after
    // run. One off its golden frame is kept, with where the race had its car,
    // and the race is run once more from a fresh start: the case fails when
    // the second frame is off too, so a change that moves the picture fails,
    // and a run disturbed by the machine it shares is named, not failed.
    std::string firstMiss;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        fs::remove_all(Game() / "home");
        ASSERT_EQ(Run(GetParam(),
                      "--test-driver --screenshot " + Quote(shot.string()) + " --screenshot-after 10",
                      kToPicture),
                  0)
            << m_kOutput;
        TestImage image;
        ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 480u);
        ExpectSceneShown(image);
        ExpectCarOnRoad(image);
        EXPECT_LT(SkyBelowTheHorizon(image), 0.05) << "sky below the horizon";
        EXPECT_EQ(m_kOutput.find("Cannot load"), std::string::npos) << m_kOutput;
        EXPECT_TRUE(Files(Game() / "data") == before) << "the game wrote into its data set";
#ifdef KORVU_SANITIZED_GAME
        // The golden frame is the release build's: a build of another compiler
        // and optimisation, instrumented, need not drive the same ten seconds
        // to the pixel. The frame's content is checked above.
        return;
#endif
        std::size_t counted = 0;
        const std::size_t bad = GoldenMismatch(image, "track-drive", counted);
        if (bad * 100 <= counted * 6) {
            if (!firstMiss.empty())
                std::printf("the first run's frame was off its golden frame, the second's was not: %s\n",
                            firstMiss.c_str());
            return;
        }
        const std::string miss =
            std::to_string(bad) + " of " + std::to_string(counted) +
            " pixels differ from golden/track-drive.png; wrote " +
            KeepActual(image, "track-drive", std::string(GetParam()) + "-" + std::to_string(attempt))
                .string() +
            "; the race said:\n" + LastStateLines(m_kOutput, 3);
        if (attempt == 1)
            firstMiss = miss;
        else
            ADD_FAILURE() << "first run: " << firstMiss << "second run: " << miss;
    }
}

// The race's opening views, before the start: the cars on the grid in a
// landscape, with land up to the horizon all round.
TEST_F(GameEndToEndTest, TheRaceOpensOnLandUpToTheHorizon)
{
    SetLevelIntroduction(false);
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(Run("offscreen",
                  "--test-driver --screenshot " + Quote(shot.string()) +
                      " --screenshot-from-start --screenshot-after 0.5",
                  kToPicture),
              0)
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    ExpectSceneShown(image);
    EXPECT_LT(SkyBelowTheHorizon(image), 0.05) << "sky below the horizon";
}

INSTANTIATE_TEST_SUITE_P(Game, GameTrackPictureTest, ::testing::Values("offscreen", "x11"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The level's introduction, the flight down the start straight before the
// line-up, on each track of the data set: land up to the horizon all the
// way. The game's own race takes the track's scene from data/nif/track.nif,
// so the harbour oval is put there (loose files, without the archive).
class GameIntroFlightTest : public GameEndToEndTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GameIntroFlightTest, FliesOverLandUpToTheHorizon)
{
    const std::string track = GetParam();
    if (track != "demo") {
        fs::remove(Game() / "korvu04.img");
        fs::copy_file(Game() / "data" / "tracks" / track / (track + ".opt"),
                      Game() / "data" / "nif" / "track.nif", fs::copy_options::overwrite_existing);
    }
    SetLevelIntroduction(true);

    const fs::path shot = Dir() / "shot.png";
    // Half way through the three seconds' flight (frames of a fixed step).
    ASSERT_EQ(Run("offscreen",
                  "--test-driver --screenshot " + Quote(shot.string()) +
                      " --screenshot-from-start --screenshot-after 1.5",
                  kToPicture),
              0)
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    ExpectSceneShown(image);
    EXPECT_LT(SkyBelowTheHorizon(image), 0.05) << "sky below the horizon";
    // The flight's view from high over the straight, not the line-up's
    // beside the player's red car, which fills much of the middle there.
    std::size_t red = 0;
    for (std::uint32_t y = image.height / 4; y < image.height * 3 / 4; ++y)
        for (std::uint32_t x = image.width / 4; x < image.width * 3 / 4; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            red += ((p >> 16) & 0xFF) > 110 && ((p >> 8) & 0xFF) < 70 && (p & 0xFF) < 70;
        }
    EXPECT_LT(red, 5000u) << "the player's car close up: not the introduction's flight";
    EXPECT_EQ(m_kOutput.find("Cannot load"), std::string::npos) << m_kOutput;
}

INSTANTIATE_TEST_SUITE_P(Game, GameIntroFlightTest, ::testing::Values("demo", "harbour"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Near-white pixels (texts) in a box of the picture: each channel above
// the floor (220 for the HUD's white texts).
std::size_t WhiteIn(const TestImage& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                    std::uint32_t y1, std::uint32_t floor = 220)
{
    std::size_t white = 0;
    for (std::uint32_t y = y0; y < y1 && y < image.height; ++y)
        for (std::uint32_t x = x0; x < x1 && x < image.width; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            if (((p >> 16) & 0xFF) > floor && ((p >> 8) & 0xFF) > floor && (p & 0xFF) > floor)
                ++white;
        }
    return white;
}

// The countdown as the player sees it, at its "2" (clock time of a fixed
// step from the first frame: the line-up, then the countdown): the chase view with the HUD's lap, time,
// position, turbo and damage texts and the countdown's "2".
TEST_F(GameEndToEndTest, CountdownShowsTheHud)
{
    SetLevelIntroduction(false);
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(Run("offscreen",
                  "--test-driver --screenshot-from-start --screenshot " + Quote(shot.string()) +
                      " --screenshot-after 4.8",
                  kToPicture),
              0)
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    ExpectSceneShown(image);
    struct Box {
        const char* text;
        std::uint32_t x0, y0, x1, y1;
    };
    // The overlay scene's elements: lap label and lap, current time label
    // and time, position label and place, the turbo and damage labels, and
    // the countdown sign.
    for (const Box& box : {Box{"LAP", 14, 18, 80, 40}, Box{"TIME", 14, 50, 200, 70},
                           Box{"POS", 520, 50, 628, 70}, Box{"TURBO", 14, 402, 92, 424},
                           Box{"DAMAGE", 14, 432, 110, 454}, Box{"countdown", 280, 128, 360, 200}})
        EXPECT_GT(WhiteIn(image, box.x0, box.y0, box.x1, box.y1), 25u) << "no " << box.text << " text";
    ExpectMatchesGolden(image, "offscreen", "countdown-hud", 3);
}

// Two players (frames of a fixed step from the first frame, as a capture
// counted from there takes them): the countdown on two half screens, each
// with its own chase view, HUD and countdown.
TEST_F(GameEndToEndTest, TwoPlayersSeeTheCountdownOnTwoHalfScreens)
{
    SetLevelIntroduction(false);
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(Run("offscreen",
                  "--two-players --hold-keys UP --screenshot-from-start --screenshot " +
                      Quote(shot.string()) + " --screenshot-after 4.8",
                  kToPicture),
              0)
        << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    ExpectSceneShown(image);
    // Each half shows the half-screen overlay scene in its own view.
    for (std::uint32_t half = 0; half < 2; ++half) {
        const std::uint32_t top = half * 240;
        EXPECT_GT(WhiteIn(image, 14, top + 2, 100, top + 20), 25u) << "no LAP text in half " << half;
        EXPECT_GT(WhiteIn(image, 14, top + 194, 100, top + 232), 50u)
            << "no TURBO/DAMAGE texts in half " << half;
        EXPECT_GT(WhiteIn(image, 290, top + 34, 350, top + 86), 25u) << "no countdown in half " << half;
    }
    ExpectMatchesGolden(image, "offscreen", "two-players-countdown", 3);
}

// The game on a read-only data set with a damaged track settings file: it
// writes nothing there (no defaults into the damaged file, no logs), names the
// file once, and keeps its logs in the player's state folder.
TEST_F(GameEndToEndTest, NeverWritesIntoItsDataSet)
{
    const fs::path trackIni = Game() / "data" / "ini" / "track.ini";
    const std::string whole = Slurp(trackIni);
    ASSERT_GT(whole.size(), 200u);
    std::ofstream(trackIni, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 3);
    fs::create_directories(Game() / "home");
    auto dataSet = [&] {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : Files(Game()))
            if (name.rfind("home/", 0) != 0)
                files[name] = bytes;
        return files;
    };
    const std::map<std::string, std::string> before = dataSet();
    const auto readOnly = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    std::vector<fs::path> locked{Game()};
    for (const auto& entry : fs::recursive_directory_iterator(Game()))
        if (entry.path().generic_string().find("/home") == std::string::npos)
            locked.push_back(entry.path());
    for (const fs::path& path : locked)
        fs::permissions(path, readOnly, fs::perm_options::remove);
    const fs::path shot = Dir() / "shot.png";
    const int code =
        Run("offscreen", "--test-driver --screenshot " + Quote(shot.string()) + " --screenshot-after 2",
            kToPicture);
    for (const fs::path& path : locked)
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(code, 0) << m_kOutput;
    EXPECT_TRUE(dataSet() == before) << "the game wrote into its data set";
    EXPECT_TRUE(fs::exists(Game() / "home" / ".local" / "state" / "korvu04")) << "no log folder";
}

// Every file under a folder (the player's home folder left out) with its
// bytes, inode and modification time: a file rewritten with the same bytes,
// renamed over or made anew differs.
struct FileStamp {
    std::string bytes;
    std::uint64_t inode = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

std::map<std::string, FileStamp> DataSetStamps(const fs::path& folder)
{
    std::map<std::string, FileStamp> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).generic_string();
        if (name.rfind("home", 0) == 0)
            continue;
        PlatformEntryInfo info;
        PlatformPathInfo(entry.path().c_str(), info);
        files[name] = FileStamp{entry.is_regular_file() ? Slurp(entry.path()) : std::string(), info.inode,
                                info.changedSeconds, info.changedNanoseconds};
    }
    return files;
}

// The names that differ between two stamps of a data set.
std::string Changed(const std::map<std::string, FileStamp>& before,
                    const std::map<std::string, FileStamp>& after)
{
    std::string changed;
    for (const auto& [name, stamp] : after)
        if (!before.count(name) || !(before.at(name) == stamp))
            changed += " " + name;
    for (const auto& [name, stamp] : before)
        if (!after.count(name))
            changed += " -" + name;
    return changed;
}

// Lines that name the file (in any letter case, as the game finds it).
std::size_t LinesNaming(const std::string& output, std::string name)
{
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    name = lower(name);
    std::size_t count = 0;
    std::istringstream lines(lower(output));
    for (std::string line; std::getline(lines, line);)
        count += line.find(name) != std::string::npos ? 1 : 0;
    return count;
}

// Two whole races (opponents, results, the saved game written after each)
// leave every data file as it was, byte, inode and time; a saved game the
// game cannot read is moved aside before the first save, survives both
// races byte for byte, and the player is told once.
TEST_F(GameEndToEndTest, TwoWholeRacesLeaveTheDataSetAndAnUnreadableSave)
{
    const fs::path settings = Game() / "home" / "config" / "korvu04";
    fs::create_directories(settings);
    const std::string unreadable = std::string("\x10\0\0\0", 4) + std::string(16, '\x17');
    std::ofstream(settings / "SaveGame.dat", std::ios::binary) << unreadable;
    const auto before = DataSetStamps(Game());
    std::string said;
    for (int race = 0; race < 2; ++race) {
        // A whole race runs on the race clock: a loaded machine needs time.
        ASSERT_EQ(Run("offscreen", "--autopilot --laps 1 --opponents 2 --seed 7", kWholeRace), 0)
            << m_kOutput;
        EXPECT_NE(m_kOutput.find("results:"), std::string::npos) << m_kOutput;
        said += m_kOutput;
        EXPECT_EQ(Changed(before, DataSetStamps(Game())), "") << "race " << race;
    }
    EXPECT_EQ(Slurp(settings / "SaveGame.unread.dat"), unreadable);
    EXPECT_TRUE(fs::exists(settings / "SaveGame.dat"));
    EXPECT_EQ(LinesNaming(said, "cannot be read"), 1u) << said;
}

// Each damaged data file in turn: named on exactly one line, never written,
// renamed or joined by a new file; the race runs, or cannot start and says
// why (a table the race needs).
TEST_F(GameEndToEndTest, EachDamagedFileIsNamedOnceAndNeverWritten)
{
    std::string noise(700, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 151 + 7) % 256);
    const struct {
        const char* file;
        std::string (*damage)(const std::string& whole, const std::string& noise);
        int exitCode;
    } cases[] = {
        {"data/ini/AI.INI", [](const std::string&, const std::string& n) { return n; }, 0},
        {"data/sound/VehicleSettings.ini", [](const std::string&, const std::string& n) { return n; }, 0},
        {"data/ini/track.ini",
         [](const std::string& w, const std::string&) { return w.substr(0, w.size() / 3); }, 0},
        {"data/Common/Cars.ini", [](const std::string&, const std::string& n) { return n; }, 1},
    };
    const fs::path shot = Dir() / "shot.png";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(Game());
        fs::copy(KORVU_TEST_DATA_SET, Game(), fs::copy_options::recursive);
        fs::remove(Game() / "korvu04.img");
        const fs::path path = Game() / c.file;
        const std::string whole = Slurp(path);
        ASSERT_FALSE(whole.empty());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.damage(whole, noise);
        const auto before = DataSetStamps(Game());
        EXPECT_EQ(Run("offscreen",
                      "--autopilot --laps 1 --opponents 3 --seed 7 --screenshot " + Quote(shot.string()) +
                          " --screenshot-after 2",
                      kDamagedRace),
                  c.exitCode)
            << m_kOutput;
        EXPECT_EQ(Changed(before, DataSetStamps(Game())), "");
        EXPECT_EQ(LinesNaming(m_kOutput, c.file), 1u) << m_kOutput;
        if (c.exitCode != 0) {
            EXPECT_NE(m_kOutput.find("the race cannot start"), std::string::npos) << m_kOutput;
        }
    }
}

// A data file that is no file (a named pipe in place of the track table) is
// named once as such and taken as missing: the game says why the race cannot
// start and ends, rather than waiting on the pipe for ever.
TEST_F(GameEndToEndTest, ADataFileThatIsNoFileIsNamedOnceAndTheGameEnds)
{
    fs::remove(Game() / "korvu04.img");
    const fs::path table = Game() / "data" / "Common" / "Track.ini";
    ASSERT_TRUE(fs::remove(table));
    ASSERT_TRUE(test_support::MakeNamedPipe(table));
    const fs::path shot = Dir() / "shot.png";
    EXPECT_EQ(Run("offscreen", "--screenshot " + Quote(shot.string()), kNoRace), 1) << m_kOutput;
    EXPECT_EQ(LinesNaming(m_kOutput, "data/Common/Track.ini"), 1u) << m_kOutput;
    EXPECT_EQ(LinesNaming(m_kOutput, "data/Common/Track.ini: not a regular file"), 1u) << m_kOutput;
    EXPECT_NE(m_kOutput.find("the race cannot start"), std::string::npos) << m_kOutput;
    EXPECT_TRUE(fs::is_fifo(table));
}

// A damaged archive beside the data folder and damaged sounds: the game plays
// on the loose files, silent where a sound is damaged, and names each file
// once on the terminal with what it does instead.
TEST_F(GameEndToEndTest, SaysADamagedArchiveAndDamagedSoundsOnce)
{
    std::ofstream(Game() / "korvu04.img", std::ios::binary | std::ios::trunc) << std::string(1000, '\x5A');
    // The car's engine sounds, loaded as the race loads.
    const char* const sounds[] = {"data/sound/kestrel_idle.wav", "data/sound/kestrel_high.wav"};
    for (const char* sound : sounds) {
        ASSERT_TRUE(fs::exists(Game() / sound)) << sound;
        std::ofstream(Game() / sound, std::ios::binary | std::ios::trunc) << std::string(300, '\x33');
    }
    const fs::path shot = Dir() / "shot.png";
    ASSERT_EQ(Run("offscreen", "--test-driver --screenshot " + Quote(shot.string()) + " --screenshot-after 2",
                  kToPicture),
              0)
        << m_kOutput;
    EXPECT_EQ(LinesNaming(m_kOutput, "korvu04.img: cannot be mounted"), 1u) << m_kOutput;
    EXPECT_NE(m_kOutput.find("the game reads the loose files of its data folder alone"), std::string::npos)
        << m_kOutput;
    for (const char* sound : sounds) {
        EXPECT_EQ(LinesNaming(m_kOutput, std::string(sound) + ": damaged"), 1u) << sound << "\n" << m_kOutput;
        EXPECT_EQ(LinesNaming(m_kOutput, sound), 1u) << sound << "\n" << m_kOutput;
    }
}

// A second copy started while one runs (here: while its lock is held) says
// so on the terminal, with the lock's path, before its box waits for the OK;
// the box answered, it ends with 1.
TEST_F(GameEndToEndTest, SaysASecondCopyOnTheTerminalToo)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v flock >/dev/null"), 0)
        << "xdotool or flock is not installed (make deps installs them)";
    const fs::path runtime = Game() / "home" / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path lock = runtime / "Korvu04.lock";
    const fs::path log = Dir() / "game.log";
    const fs::path display = Game() / "home" / "displayfd";
    // Once the line is said, the box (the one window besides the root) is
    // answered with Return, the pointer in it.
    const std::string answer =
        "until grep -q 'copy of the game is running' " + Quote(log.string()) +
        " 2>/dev/null; do kill -0 $game 2>/dev/null || exit; sleep 0.1; done; "
        "export DISPLAY=:$(head -n1 " +
        Quote(display.string()) +
        "); root=$(xdotool search --maxdepth 0 --classname '' | head -n1); box=; "
        "until [ -n \"$box\" ]; do kill -0 $game 2>/dev/null || exit; sleep 0.1; "
        "box=$(xdotool search --classname '' 2>/dev/null | grep -vx \"$root\" | head -n1); done; "
        "xdotool mousemove --window \"$box\" 10 10 key Return";
    const std::string command = "KORVU_GAME_TIMEOUT=" + std::to_string(kNoRace) + " flock " +
                                Quote(lock.string()) + " bash " + Quote(KORVU_RUN_GAME) + " x11 " +
                                Quote(Game().string()) + " " + Quote(KORVU_GAME_EXE) + " " +
                                Quote(log.string()) + " & game=$!; (" + answer + "); wait $game";
    const int status = std::system(command.c_str());
    m_kOutput = Slurp(log);
    EXPECT_EQ((status >> 8) & 0xFF, 1) << m_kOutput;
    EXPECT_EQ(LinesNaming(m_kOutput, "korvu04: Another copy of the game is running (it holds " +
                                         lock.string() + "); this one ends"),
              1u)
        << m_kOutput;
}

namespace {

// What the first-start cases damage in their copy of the data set.
enum EDamage {
    DATA_SET_SETTINGS,
    PLAYER_SETTINGS,
    LANGUAGE_FILES
};

// The first start's question (whether to make a saved game) and the main
// menu in a real X window, each captured in a run of its own from a fresh
// copy of the data set with the damage done: both read in words, the same as
// from intact files (their frames match the golden ones: a label shown as
// its number, or not at all, does not), and the damaged files are named once
// on the terminal and kept as they are. The game's output in output.
void ExpectWordsOnAFirstStart(const fs::path& game, const fs::path& dir, EDamage what, std::string& output)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    std::string noise(3000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 151 + 7) % 256);
    const fs::path settings = game / "home" / "config" / "korvu04" / "korvu04.ini";
    const fs::path dataSetSettings = game / "korvu04.ini";
    const std::vector<std::string> texts = {"data/text/english/Langstrings.INI",
                                            "data/text/english/Langstrings2.INI",
                                            "data/text/english/MCStrings.INI"};
    const auto damage = [&] {
        fs::remove_all(game);
        fs::copy(KORVU_TEST_DATA_SET, game, fs::copy_options::recursive);
        if (what == DATA_SET_SETTINGS)
            std::ofstream(dataSetSettings, std::ios::binary | std::ios::trunc) << noise;
        if (what == PLAYER_SETTINGS) {
            fs::create_directories(settings.parent_path());
            std::ofstream(settings, std::ios::binary) << noise;
        }
        if (what == LANGUAGE_FILES)
            for (const std::string& file : texts)
                std::ofstream(game / file, std::ios::binary | std::ios::trunc);
    };
    const auto namedOnce = [&] {
        if (what == LANGUAGE_FILES) {
            for (const std::string& file : texts)
                EXPECT_EQ(LinesNaming(output, file + ": holds no texts"), 1u) << file << "\n" << output;
            return;
        }
        // The player's copy (made from the data set's on a first start) and,
        // when the data set's own stands in damaged, that one too.
        EXPECT_EQ(LinesNaming(output, settings.string() + ": damaged"), 1u) << output;
        EXPECT_EQ(LinesNaming(output, "korvu04.ini"), what == DATA_SET_SETTINGS ? 2u : 1u) << output;
        // Kept as they were.
        EXPECT_EQ(Slurp(settings), noise);
        if (what == DATA_SET_SETTINGS) {
            EXPECT_EQ(Slurp(dataSetSettings), noise);
        }
    };
    const fs::path log = dir / "game.log";

    // The question captured as it stands, then the game is closed.
    damage();
    const fs::path question = dir / "question.png";
    const std::string asked =
        "KORVU_END_ON='korvu04: screen ' KORVU_GAME_TIMEOUT=" + std::to_string(kToPicture) + " bash " +
        Quote(KORVU_RUN_GAME) + " x11 " + Quote(game.string()) + " " + Quote(KORVU_GAME_EXE) + " " +
        Quote(log.string()) + " --capture-on-open WinMemoryCard " + Quote(question.string());
    int status = std::system(asked.c_str());
    output = Slurp(log);
    // Closed as a player closes the window once the question is shown.
    EXPECT_EQ((status >> 8) & 0xFF, 0) << output;
    TestImage image;
    ASSERT_TRUE(ReadPng(question.string(), image)) << output;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // The question's text in the box, the hints in the bar below, in the
    // words intact files give them.
    EXPECT_GT(WhiteIn(image, 90, 115, 550, 365, 200), 1000u) << "no question in the box";
    EXPECT_GT(WhiteIn(image, 0, 440, 640, 480, 200), 200u) << "no hints under the box";
    std::string why;
    EXPECT_TRUE(MatchesGolden("main", "first-question-x11", HalvedPart(image, 0, 0, 640, 480),
                              kMenuPanelTolerance, why))
        << why;
    namedOnce();

    // The main menu, reached with the driver's keys from a first start again
    // and captured as it opens, then the game is closed.
    damage();
    const fs::path menu = dir / "main-menu.png";
    const std::string driver = fs::path(KORVU_RUN_GAME).parent_path() / "drive-menus.sh";
    const std::string played =
        "bash " + Quote(driver) + " " + Quote(game.string()) + " " + Quote(log.string()) +
        " capture & driver=$!; KORVU_END_ON='korvu04: screen ' KORVU_GAME_TIMEOUT=" +
        std::to_string(kToPicture) + " bash " + Quote(KORVU_RUN_GAME) + " x11 " + Quote(game.string()) + " " +
        Quote(KORVU_GAME_EXE) + " " + Quote(log.string()) + " --screen-lines --capture-on-open WinMain " +
        Quote(menu.string()) + "; rc=$?; kill $driver 2>/dev/null; wait; exit $rc";
    status = std::system(played.c_str());
    output = Slurp(log);
    EXPECT_EQ((status >> 8) & 0xFF, 0) << output;
    ASSERT_TRUE(ReadPng(menu.string(), image)) << "no capture of the main menu\n" << output;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    EXPECT_TRUE(
        MatchesGolden("main", "main-menu-x11",
                      HalvedPart(image, kMenuPanelLeft, kMenuPanelTop, kMenuPanelWidth, kMenuPanelHeight),
                      kMenuPanelTolerance, why))
        << why;
    namedOnce();
}

} // namespace

// The first start with the data set's settings file damaged (and no
// settings of the player's yet), and with empty language files.
TEST_F(GameEndToEndTest, TheFirstQuestionIsLabelledWithDamagedSettingsOrTexts)
{
    for (const EDamage what : {DATA_SET_SETTINGS, LANGUAGE_FILES}) {
        SCOPED_TRACE(what == DATA_SET_SETTINGS ? "damaged data set settings" : "empty language files");
        ExpectWordsOnAFirstStart(Game(), Dir(), what, m_kOutput);
    }
}

// The first start with a damaged settings file of the player's.
TEST_F(GameEndToEndTest, TheFirstQuestionIsLabelledWithADamagedSettingsFileOfThePlayers)
{
    ExpectWordsOnAFirstStart(Game(), Dir(), PLAYER_SETTINGS, m_kOutput);
}

// Menu scenes that cannot be loaded (random bytes in every one): in a real X
// window the game shows why on a black screen instead of a black screen
// alone, says it on the terminal, and Escape ends it with 1.
TEST_F(GameEndToEndTest, AMenuSceneThatCannotBeLoadedShowsWhyAndEndsWithOne)
{
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
        << "xdotool is not installed (make deps installs it)";
    std::string noise(2000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 151 + 7) % 256);
    std::size_t damaged = 0;
    for (const auto& entry : fs::directory_iterator(Game() / "data" / "menu"))
        if (entry.path().extension() == ".nif") {
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << noise;
            ++damaged;
        }
    ASSERT_GT(damaged, 10u);
    // The capture waiting for the first question is taken of the failure;
    // once it is written, Escape.
    const fs::path shot = Dir() / "failure.png";
    const fs::path log = Dir() / "game.log";
    const fs::path display = Game() / "home" / "displayfd";
    const std::string escape = "until grep -q '^korvu04: screen ' " + Quote(log.string()) +
                               " 2>/dev/null; do kill -0 $game 2>/dev/null || exit; sleep 0.1; done; "
                               "DISPLAY=:$(head -n1 " +
                               Quote(display.string()) + ") xdotool key Escape";
    const std::string command = "KORVU_GAME_TIMEOUT=" + std::to_string(kNoRace) + " bash " +
                                Quote(KORVU_RUN_GAME) + " x11 " + Quote(Game().string()) + " " +
                                Quote(KORVU_GAME_EXE) + " " + Quote(log.string()) +
                                " --capture-on-open WinMemoryCard " + Quote(shot.string()) + " & game=$!; (" +
                                escape + "); wait $game";
    const int status = std::system(command.c_str());
    m_kOutput = Slurp(log);
    EXPECT_EQ((status >> 8) & 0xFF, 1) << m_kOutput;
    EXPECT_EQ(LinesNaming(m_kOutput, "the game cannot go on"), 1u) << m_kOutput;
    TestImage image;
    ASSERT_TRUE(ReadPng(shot.string(), image)) << m_kOutput;
    std::size_t white = 0, upper = 0;
    CountWhiteText(image, white, upper);
    EXPECT_GT(white, 1000u) << "no reason on the screen";
    EXPECT_EQ(upper, white);
}
