// The application object from creation to deletion: start-up order and states,
// the frame's update and render passes, shut-down order and the main settings
// file written back.
#include "app/InputTestSupport.h"

#include "app/display/VoskNiRendererSettings.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/AppState.h"
#include "app/frame/Application.h"
#include "app/frame/NiApplication.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "platform/window/PlatformWindow.h"
#include "support/EngineFileFixture.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_trace;
int g_finishAfter = 3;

class TraceRenderer : public StubRenderer {
public:
    explicit TraceRenderer(bool fullScreen)
    {
        g_trace.push_back(fullScreen ? "renderer full" : "renderer window");
    }
    ~TraceRenderer() override { g_trace.push_back("renderer released"); }
    bool PresentFrame() override
    {
        ++presents;
        return true;
    }
    int presents = 0;
};

NiPointer<NiRenderer> CreateTraceRenderer(unsigned int fullScreen, unsigned int, unsigned int, std::uint32_t,
                                          gfx::Window window, gfx::Window, const NiDX7DeviceDesc*)
{
    return window ? NiPointer<NiRenderer>(new TraceRenderer(fullScreen == 1)) : NiPointer<NiRenderer>();
}

NiPointer<NiRenderer> CreateNoRenderer(unsigned int, unsigned int, unsigned int, std::uint32_t, gfx::Window,
                                       gfx::Window, const NiDX7DeviceDesc*)
{
    return NiPointer<NiRenderer>();
}

// Finishes after g_finishAfter updates; starts the frame timer in its first.
class CountingState : public CAppState {
public:
    CountingState() : CAppState(VoskString("counting"), 7) {}
    void DoUpdate() override
    {
        auto* app = static_cast<CApplication*>(GetApplication());
        if (++m_updates == 1)
            app->GetFrameTimer(false);
        if (m_updates >= g_finishAfter)
            SetFinished(true);
    }
    void DoRender(std::uint32_t pass) override
    {
        auto* app = static_cast<CApplication*>(GetApplication());
        g_trace.push_back("pass " + std::to_string(pass) + " state " +
                          std::to_string(app->GetStartupState()));
    }
    int m_updates = 0;
};

// Never finishes: its second update closes the window, as a player does in
// the middle of a race. Its stop tells whether the application was whole.
class ClosingState : public CAppState {
public:
    ClosingState() : CAppState(VoskString("closing"), 8) {}
    void DoUpdate() override
    {
        if (++m_updates == 2)
            GetApplication()->PostQuit();
    }
    void OnStop() override
    {
        auto* app = dynamic_cast<CApplication*>(GetApplication());
        g_trace.push_back(std::string("root stopped") +
                          (app && app->GetRenderer() ? ", renderer there" : "") +
                          (app && app->GetDataManager() ? ", data there" : ""));
    }
    int m_updates = 0;
};
bool g_closingRoot = false;

// The main settings as the application holds them once made: the language,
// the start-up modes, the first font and a key of the file's own.
std::string g_settingsRead;

class TraceApp : public CApplication {
public:
    TraceApp() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini")
    {
        g_trace.push_back("constructed");
        const CVoskIniFile* ini = GetMainSettings();
        g_settingsRead = ini ? std::string(ini->GetString("General", "Language", "-").GetChars()) + " " +
                                   ini->GetString("Boot", "Menu Mode", "-").GetChars() + " " +
                                   ini->GetString("Boot", "Game Mode", "-").GetChars() + " " +
                                   ini->GetString("Fonts", "0", "-").GetChars() + " " +
                                   ini->GetString("General", "Mine", "-").GetChars()
                             : "none";
    }
    ~TraceApp() override { g_trace.push_back("destroyed"); }
    bool CreateRenderer() override
    {
        g_trace.push_back("create renderer");
        return CApplication::CreateRenderer();
    }
    bool CreateCamera() override
    {
        g_trace.push_back("create camera");
        return CApplication::CreateCamera();
    }
    bool CreateScene() override
    {
        g_trace.push_back("create scene");
        return CApplication::CreateScene();
    }
    void ConfigureInput(CVoskInputManager& manager) override
    {
        g_trace.push_back(std::string("input") + (GetFrameRateDisplay() ? " after display" : ""));
        CApplication::ConfigureInput(manager);
    }
    void LoadFonts(CVoskNiFontMgr* fonts) override
    {
        g_trace.push_back("fonts in state " + std::to_string(GetStartupState()));
        CApplication::LoadFonts(fonts);
    }
    void PrepareDevices() override
    {
        g_trace.push_back(std::string("devices, cursor ") +
                          (plat::GetCursorCounter() < 0 ? "hidden" : "shown"));
    }
    void GrabKeyboard() override
    {
        g_trace.push_back("keyboard");
        CApplication::GrabKeyboard();
    }
    void InitializeSound() override
    {
        g_trace.push_back("sound in state " + std::to_string(GetStartupState()));
        CApplication::InitializeSound();
    }
    void CreateRootState(CVoskRCPtr<CAppState>& out) override
    {
        g_trace.push_back("root state");
        if (g_closingRoot)
            out = new ClosingState;
        else
            out = new CountingState;
    }
    void Terminate() override
    {
        g_trace.push_back("terminate");
        CApplication::Terminate();
    }
    void ShutdownAppData() override
    {
        g_trace.push_back("shutdown data");
        CApplication::ShutdownAppData();
    }
    void ShutdownInput() override
    {
        g_trace.push_back("shutdown input");
        CApplication::ShutdownInput();
    }
    void ShutdownSound() override
    {
        g_trace.push_back("shutdown sound");
        CApplication::ShutdownSound();
    }
};

NiApplication* CreateTraceApp() { return new TraceApp; }

class ApplicationRunTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The program's entry makes every file an engine file; so do the tests.
        UseEngineFileCreator();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
        InputLayerUseScript(&script);
        script.AddKeyboard();
        g_trace.clear();
        g_finishAfter = 3;
        g_closingRoot = false;
        NiApplication::ResetFrameState();
        NiSetApplicationFactory(&CreateTraceApp);
        VoskNiSetRendererCreator(&CreateTraceRenderer);
    }
    void TearDown() override
    {
        plat::FlushMessages();
        plat::CollectDestroyedWindows();
        NiSetApplicationFactory(nullptr);
        VoskNiSetRendererCreator(nullptr);
        InputLayerUseScript(nullptr);
        unsetenv("XDG_RUNTIME_DIR");
        TempDirTest::TearDown();
    }
    CInputScript script;
};

TEST_F(ApplicationRunTest, StartUpFrameAndShutDownOrder)
{
    WriteFile("Korvu04.ini", "[General]\r\nDisableSound=1\r\n");
    EXPECT_EQ(RunApplication(nullptr, "PC", 1), 0);
    const std::vector<std::string> expected = {
        "constructed",
        "create renderer",
        "renderer full",
        "create camera",
        "create scene",
        "input after display",
        "fonts in state 3",
        "devices, cursor hidden",
        "keyboard",
        "sound in state 3",
        "root state",
        // Two frames render both passes (state 5 in pass 0); the third update
        // finishes the root state, which is stopped and the program ends.
        "pass 0 state 5",
        "pass 1 state 4",
        "pass 0 state 5",
        "pass 1 state 4",
        "terminate",
        "destroyed",
        "renderer released",
    };
    EXPECT_EQ(g_trace, expected);
    EXPECT_EQ(GetApplication(), nullptr);
    EXPECT_EQ(NiApplication::GetCloseCount(), 0u);

    // Without a settings folder the main settings file is the data set's:
    // read, its defaults kept in memory, never written.
    EXPECT_EQ(ReadFile("Korvu04.ini"), "[General]\r\nDisableSound=1\r\n");
}

// The window closed while the root state runs: the state tree stops while
// the application is whole (a race left this way writes its results with
// data and renderer there), before the application goes.
TEST_F(ApplicationRunTest, ClosingTheWindowStopsTheStatesBeforeTearDown)
{
    WriteFile("Korvu04.ini", "[General]\r\nDisableSound=1\r\n");
    g_closingRoot = true;
    EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
    const std::vector<std::string> tail(g_trace.end() - std::min<std::size_t>(g_trace.size(), 4),
                                        g_trace.end());
    const std::vector<std::string> expected = {"terminate", "root stopped, renderer there, data there",
                                               "destroyed", "renderer released"};
    EXPECT_EQ(tail, expected);
}

TEST_F(ApplicationRunTest, WithoutASettingsFolderNoSettingsAreWritten)
{
    g_finishAfter = 1;
    EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
    EXPECT_FALSE(std::filesystem::exists(Dir() / "Korvu04.ini"));

    // A settings file that is not text is never overwritten with defaults.
    const std::string damaged = std::string("[General]\r\nDisableSound=1\r\n\0\x01\x02garbage", 33);
    WriteFile("Korvu04.ini", damaged);
    g_trace.clear();
    EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
    EXPECT_EQ(ReadFile("Korvu04.ini"), damaged);
    EXPECT_EQ(g_trace.back(), "renderer released");
}

// With a settings folder (the game's executable sets one) the settings are
// made there from the data set's copy on the first start and written there;
// the data set's copy is never touched. A copy the player made read-only is
// read, never replaced, and said so once.
TEST_F(ApplicationRunTest, SettingsLiveInThePlayersFolder)
{
    g_finishAfter = 1;
    const std::string dataSet = "[General]\r\nDisableSound=1\r\n";
    WriteFile("Korvu04.ini", dataSet);
    AppSetSettingsFolder(VoskString((Dir() / "config" / "korvu04").string().append("/").c_str()));
    EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
    EXPECT_EQ(ReadFile("Korvu04.ini"), dataSet);
    const std::string made = ReadFile("config/korvu04/korvu04.ini");
    EXPECT_NE(made.find("DisableSound=1"), std::string::npos) << made;
    EXPECT_NE(made.find("MipMapByDefault=1"), std::string::npos) << made;

    const std::string mine = "[General]\r\nDisableSound=1\r\nMine=1\r\n";
    WriteFile("config/korvu04/korvu04.ini", mine);
    const std::filesystem::path path = Dir() / "config/korvu04/korvu04.ini";
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    AppSetSettingsFolder(VoskString());
    EXPECT_EQ(ReadFile("config/korvu04/korvu04.ini"), mine);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_EQ(ReadFile("Korvu04.ini"), dataSet);
    const std::size_t first = said.find("read-only");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("read-only", first + 1), std::string::npos) << said;
}

// Settings that cannot be read start the game with its own start-up
// settings (English, the full menus, the menus' fonts) where no readable
// copy of the data set's stands in for them; what parses of the damaged
// file read is kept, and a readable file, or none at all, gets nothing
// added.
TEST_F(ApplicationRunTest, UnreadableSettingsStartWithTheGamesOwnStartUpSettings)
{
    g_finishAfter = 1;
    const std::string dataSet = "[General]\r\nLanguage=3\r\nMine=data\r\n[Boot]\r\nMenu Mode=1\r\n";
    const std::string damaged = std::string("[General]\r\nMine=own\r\n\0\x01\x02garbage", 28);
    const std::string own = "1 0 0 deffont.ini";
    struct Case {
        const char* name;
        bool folder;
        const char* player;  // the player's file (with a settings folder); null: none
        const char* dataSet; // the data set's copy; null: none
        std::string read;
    };
    const Case cases[] = {
        {"player's damaged, data set's read", true, "damaged", "good", "3 1 - - data"},
        {"both damaged", true, "damaged", "damaged", own + " own"},
        {"player's damaged, no data set's", true, "damaged", nullptr, own + " -"},
        {"data set's damaged, no folder", false, nullptr, "damaged", own + " own"},
        {"data set's read, no folder", false, nullptr, "good", "3 1 - - data"},
        {"none at all", false, nullptr, nullptr, "- - - - -"},
    };
    const std::filesystem::path folder = Dir() / "config" / "korvu04";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::remove(Dir() / "Korvu04.ini");
        if (c.dataSet)
            WriteFile("Korvu04.ini", std::string(c.dataSet) == "good" ? dataSet : damaged);
        if (c.folder) {
            std::filesystem::create_directories(folder);
            if (c.player)
                WriteFile("config/korvu04/korvu04.ini", damaged);
            AppSetSettingsFolder(VoskString((folder.string() + "/").c_str()));
        }
        g_settingsRead.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
        testing::internal::GetCapturedStderr();
        AppSetSettingsFolder(VoskString());
        EXPECT_EQ(g_settingsRead, c.read);
        // Damaged files are kept as they are.
        if (c.player) {
            EXPECT_EQ(ReadFile("config/korvu04/korvu04.ini"), damaged);
        }
        if (c.dataSet) {
            EXPECT_EQ(ReadFile("Korvu04.ini"), std::string(c.dataSet) == "good" ? dataSet : damaged);
        }
    }
}

TEST_F(ApplicationRunTest, NoRendererEndsStartUpWithoutLoop)
{
    VoskNiSetRendererCreator(&CreateNoRenderer);
    // A game that cannot start ends with a failure code.
    EXPECT_EQ(RunApplication(nullptr, "", 1), 1);
    // Start-up stops at the renderer; terminate and destruction still run.
    const std::vector<std::string> expected = {"constructed", "create renderer", "terminate", "destroyed"};
    EXPECT_EQ(g_trace, expected);
}

TEST_F(ApplicationRunTest, NoApplicationAndSecondInstance)
{
    NiSetApplicationFactory(nullptr);
    EXPECT_EQ(RunApplication(nullptr, "", 1), 1);
    EXPECT_TRUE(g_trace.empty());
    // While an application object exists a second run is refused at once.
    NiSetApplicationFactory(&CreateTraceApp);
    {
        TraceApp app;
        g_trace.clear();
        EXPECT_EQ(RunApplication(nullptr, "", 1), 1);
        EXPECT_TRUE(g_trace.empty());
    }
}

TEST_F(ApplicationRunTest, BareApplicationQuitsOnItsFirstFrame)
{
    struct Bare : CApplication {
        Bare() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini") {}
        void OnIdle() override
        {
            ++frames;
            CApplication::OnIdle();
        }
        int frames = 0;
    };
    static int s_frames = 0;
    NiSetApplicationFactory([]() -> NiApplication* {
        struct Counted : Bare {
            ~Counted() override { s_frames = frames; }
        };
        return new Counted;
    });
    EXPECT_EQ(RunApplication(nullptr, "", 1), 0);
    EXPECT_EQ(s_frames, 1);
}

TEST_F(ApplicationRunTest, ShutDownsRepeatSafely)
{
    plat::RegisterWindowClass(NI_APPLICATION_CLASS, &NiApplication::WindowProc);
    TraceApp app;
    ASSERT_NE(app.GetAppWindow()->Create(1), nullptr);
    ASSERT_TRUE(app.Initialize());
    app.Shutdown();
    app.Shutdown();
    app.ShutdownInput();
    app.ShutdownSound();
    EXPECT_FALSE(app.GetEmbeddedInputManager().IsInitialized());
    app.Terminate();
    app.Terminate();
}

} // namespace

// The player's folders: the variable when it names an absolute folder, else
// the one under HOME, else none.
TEST(AppUserFolderTest, VariableElseHomeElseNone)
{
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    struct Case {
        const char* variable;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/x", "/home/p", "/var/x/korvu04/"},
        {"/var/x/", "/home/p", "/var/x/korvu04/"},
        {"relative", "/home/p", "/home/p/.cache/korvu04/"},
        {nullptr, "/home/p", "/home/p/.cache/korvu04/"},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        if (c.variable)
            setenv("KORVU_TEST_FOLDER", c.variable, 1);
        else
            unsetenv("KORVU_TEST_FOLDER");
        setenv("HOME", c.home, 1);
        EXPECT_STREQ(AppUserFolder("KORVU_TEST_FOLDER", ".cache", "korvu04").GetChars(), c.expected)
            << (c.variable ? c.variable : "(unset)") << " " << c.home;
    }
    unsetenv("KORVU_TEST_FOLDER");
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
    else
        unsetenv("HOME");
}
