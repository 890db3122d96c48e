// The simple text menu: its lines and their kinds, the keys that move the
// highlight and change lines, the pulse of the highlighted line, the
// result each ending line gives, the settings a concrete menu reads and
// saves, and links between lines and definitions that die first.
#include "menu/game/quickstart/SimpleMenuTestSupport.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskLog.h"
#include "menu/game/quickstart/SimpleMenuBase.h"
#include "menu/game/quickstart/SimpleMenuBuildStamp.h"
#include "menu/game/quickstart/SimpleMenuDef.h"
#include "menu/game/quickstart/SimpleMenuItem.h"
#include "menu/game/quickstart/SimpleMenuState.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace simplemenu_test;

CVoskArray<VoskString> Texts(std::initializer_list<const char*> texts)
{
    CVoskArray<VoskString> out;
    for (const char* text : texts)
        out.Add(VoskString(text));
    return out;
}

// A concrete menu with the lines the test gives and a log of its hooks.
class TestMenu : public CSimpleMenuBase {
public:
    using Builder = std::function<void(TestMenu&)>;
    // The builder may be null, which gives a menu without lines. It runs inside BuildMenu during
    // Start, not here, so what it captures by reference must still be alive when Run is called.
    explicit TestMenu(Builder build) : CSimpleMenuBase(VoskString("TestMenu"), 7), m_build(std::move(build))
    {
    }
    VoskString GetIniSection() override { return VoskString("Test Menu"); }
    VoskString GetTitle() override { return VoskString("Test title"); }
    void BuildMenu() override
    {
        log += "build ";
        if (m_build)
            m_build(*this);
    }
    // Runs after BuildMenu, so the list already holds the lines the builder marked as saved; other
    // lines are not passed to the settings.
    void LoadSettings() override
    {
        log += "load ";
        LoadItemTexts(items.data(), static_cast<std::uint32_t>(items.size()));
    }
    void SaveSettings() override
    {
        log += "save ";
        SaveItemTexts(items.data(), static_cast<std::uint32_t>(items.size()));
    }
    void ApplySettings() override { log += "apply "; }
    // The definition takes the line, while items keeps a plain pointer to it, so that list is good
    // for as long as the definition holds its lines.
    void Add(CSimpleMenuDefItem* item, bool saved = false)
    {
        GetMenuDef()->AddItem(item);
        if (saved)
            items.push_back(item);
    }
    CSimpleMenuDefState* State() const { return dynamic_cast<CSimpleMenuDefState*>(GetSubState()); }

    // One word and a blank per hook, in call order: "build load " once started, "build load apply
    // save " once a line has ended the menu.
    std::string log;
    std::vector<CSimpleMenuDefItem*> items;

private:
    Builder m_build;
};

class SimpleMenuStateTest : public SimpleMenuTest {
protected:
    void Run(TestMenu* made)
    {
        menu = made;
        menu->Start();
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }
    CSimpleMenuItem* Page() const { return menu->State()->GetPage(); }
    std::int32_t Selected() const { return Page()->GetSelectedIndex(); }
    CVoskRCPtr<TestMenu> menu;
};

} // namespace

TEST(SimpleMenuDefTest, ItemsBuildTheirChoicesAndReadThemBack)
{
    CVoskRCPtr<CSimpleMenuDefItem> yesNo(CSimpleMenuBase::CreateYesNoItem(VoskString("Sure")));
    CVoskRCPtr<CSimpleMenuDefItem> onOff(CSimpleMenuBase::CreateOnOffItem(VoskString("Lights")));
    EXPECT_STREQ(yesNo->GetText().GetChars(), "No");
    EXPECT_STREQ(onOff->GetText().GetChars(), "Off");
    EXPECT_FALSE(CSimpleMenuBase::IsItemOn(yesNo.Get()));
    yesNo->SetText(VoskString("YES"));
    onOff->SetText(VoskString("on"));
    EXPECT_TRUE(CSimpleMenuBase::IsItemOn(yesNo.Get()));
    EXPECT_TRUE(CSimpleMenuBase::IsItemOn(onOff.Get()));
    // Texts compare exactly for the position, without case for the id.
    EXPECT_EQ(onOff->GetCurrentIndex(), -1);

    CVoskRCPtr<CSimpleMenuDefItem> laps(CSimpleMenuBase::CreateNumberItem(VoskString("Laps"), 3, 4));
    EXPECT_STREQ(laps->GetText().GetChars(), "4");
    ASSERT_EQ(laps->GetChoices().GetSize(), 3u);
    EXPECT_STREQ(laps->GetChoices()[2].GetChars(), "6");
    EXPECT_EQ(laps->GetValues()[2], 6);

    // A name maps to the number paired with it, so "fast" gives 9 in spite of its case; a text
    // that is in no pair gives 0.
    CVoskIntPairList modes(VoskString("Mode"));
    modes.Add(new CVoskIntPair(VoskString("Slow"), 5));
    modes.Add(new CVoskIntPair(VoskString("Fast"), 9));
    CVoskRCPtr<CSimpleMenuDefItem> mode(CSimpleMenuBase::CreateListItem(modes));
    EXPECT_STREQ(mode->GetName().GetChars(), "Mode");
    EXPECT_STREQ(mode->GetText().GetChars(), "Slow");
    mode->SetText(VoskString("fast"));
    EXPECT_EQ(CSimpleMenuBase::GetChoiceId(mode.Get(), modes), 9);
    mode->SetText(VoskString("Warp"));
    EXPECT_EQ(CSimpleMenuBase::GetChoiceId(mode.Get(), modes), 0);

    // The number is read from the front of the text: the leading blank is skipped, reading stops
    // at the first letter, no digits give 0, and values too large for 32 bits stop at the nearest
    // limit.
    const struct {
        const char* text;
        std::int32_t value;
    } numbers[] = {{"12", 12},
                   {" 7x", 7},
                   {"", 0},
                   {"abc", 0},
                   {"-3", -3},
                   {"99999999999999", INT_MAX},
                   {"-99999999999999", INT_MIN}};
    for (const auto& n : numbers) {
        laps->SetText(VoskString(n.text));
        EXPECT_EQ(CSimpleMenuBase::GetItemInt(laps.Get()), n.value) << n.text;
    }

    // Both lines have the same name, so the search has to return the first one. Unlike the choice
    // texts above, names must match in case too.
    CSimpleMenuDef def(VoskString("T"));
    def.AddItem(new CSimpleMenuDefItem(VoskString("Run")));
    def.AddItem(new CSimpleMenuDefItem(VoskString("Run")));
    EXPECT_EQ(def.FindItem("Run"), def.GetItem(0));
    EXPECT_EQ(def.FindItem("run"), nullptr);
    EXPECT_FALSE(def.ActivateSelected());
    def.GetItem(1)->SetSelected(true);
    EXPECT_TRUE(def.ActivateSelected());
}

TEST(SimpleMenuItemTest, ListsWrapSlidersStopAndSwitchesFlip)
{
    // With no choices the index stays at -1 and the line shows its bare name, whichever way it is
    // turned.
    CSimpleMenuItemToggleList empty(VoskString("Car"), CVoskArray<VoskString>(), -1);
    EXPECT_STREQ(empty.GetText().GetChars(), "Car");
    empty.OnLeft();
    empty.OnRight();
    EXPECT_EQ(empty.GetIndex(), -1);
    EXPECT_STREQ(empty.GetText().GetChars(), "Car");

    // An index of -1 means nothing is chosen yet. The first step right goes to Noon (0), then
    // Night (1), then round to 0, and left from there wraps to Night.
    CSimpleMenuItemToggleList list(VoskString("Time"), Texts({"Noon", "Night"}), -1);
    EXPECT_STREQ(list.GetText().GetChars(), "Time");
    list.OnRight();
    EXPECT_STREQ(list.GetText().GetChars(), "Time : Noon");
    list.OnRight();
    list.OnRight();
    EXPECT_EQ(list.GetIndex(), 0);
    list.OnLeft();
    EXPECT_STREQ(list.GetText().GetChars(), "Time : Night");

    // Start 9, range 0 to 10, step 3: 9 + 3 would be 12 and stops at 10. Five steps left then go
    // 7, 4, 1, 0, 0.
    CSimpleMenuItemSlider slider(VoskString("Volume"), 9, 0, 10, 3);
    slider.OnRight();
    EXPECT_EQ(slider.GetValue(), 10);
    slider.OnRight();
    EXPECT_STREQ(slider.GetText().GetChars(), "Volume: 10");
    for (int i = 0; i < 5; ++i)
        slider.OnLeft();
    EXPECT_EQ(slider.GetValue(), 0);
    // INT_MAX - 1 plus a step of INT_MAX does not fit in 32 bits, so this checks that the slider
    // stops at its upper end instead of wrapping to a negative number.
    CSimpleMenuItemSlider extreme(VoskString("Far"), INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX);
    extreme.OnRight();
    EXPECT_EQ(extreme.GetValue(), INT_MAX);
    extreme.SetRange(0, 5);
    EXPECT_EQ(extreme.GetValue(), 5);
    EXPECT_STREQ(extreme.GetText().GetChars(), "Far: 2147483647") << "the range leaves the text";

    CSimpleMenuItemToggle toggle(VoskString("Fog"), false);
    EXPECT_STREQ(toggle.GetText().GetChars(), "Fog: OFF");
    toggle.OnLeft();
    EXPECT_STREQ(toggle.GetText().GetChars(), "Fog: ON");
    toggle.OnRight();
    EXPECT_FALSE(toggle.GetValue());
}

TEST(SimpleMenuItemTest, PagesMoveTheirHighlightRoundAndLinesOutliveWhatTheyPointAt)
{
    CVoskRCPtr<CSimpleMenuItem> page(new CSimpleMenuItem(VoskString("Title")));
    EXPECT_EQ(page->SelectNext(), nullptr);
    EXPECT_EQ(page->SelectPrevious(), nullptr);
    EXPECT_EQ(page->GetSelectedIndex(), 0);
    for (const char* name : {"a", "b", "c"})
        page->AddChild(new CSimpleMenuItem(VoskString(name)), nullptr);
    EXPECT_EQ(page->SelectPrevious(), page->GetChild(2));
    EXPECT_EQ(page->SelectNext(), page->GetChild(0));

    // A line the definition item made stays safe once the item is gone.
    CVoskRCPtr<CSimpleMenuItem> line;
    CVoskRCPtr<CSimpleMenuItem> toggle;
    {
        // The lines are held outside this block and the definition items inside it, so the items
        // die first. Their end has to clear the pointer in the line, or OnSelect and OnLeft below
        // would reach freed memory.
        CVoskRCPtr<CSimpleMenuDefItem> item(new CSimpleMenuDefItem(VoskString("Go")));
        CVoskRCPtr<CSimpleMenuDefItem> choice(CSimpleMenuBase::CreateOnOffItem(VoskString("Sound")));
        line = new CActionItem(item.Get());
        toggle = new CToggleItem(choice.Get());
        item->SetUiItem(line.Get());
        choice->SetUiItem(toggle.Get());
        EXPECT_EQ(toggle->GetText(), VoskString("Sound : Off"));
    }
    EXPECT_EQ(line->OnSelect(), CSimpleMenuItem::ANSWER_STAY);
    EXPECT_EQ(toggle->OnLeft(), CSimpleMenuItem::ANSWER_STAY);
    EXPECT_EQ(static_cast<CActionItem*>(line.Get())->GetDefItem(), nullptr);

    // A line kept after its page is gone has no parent.
    CVoskRCPtr<CSimpleMenuItem> kept(page->GetChild(1));
    page = nullptr;
    EXPECT_EQ(kept->GetParent(), nullptr);
}

TEST_F(SimpleMenuStateTest, ShowsTheDefinitionOverThePictureWithTheSettingsFont)
{
    StartWithFonts();
    Run(new TestMenu([](TestMenu& m) {
        m.Add(new CSimpleMenuDefItem(VoskString("Start")));
        m.Add(CSimpleMenuBase::CreateOnOffItem(VoskString("Traffic")));
    }));
    EXPECT_EQ(menu->log, "build load ");
    CVoskIniSection* section = app->GetMainSettings()->FindSection("Test Menu");
    ASSERT_TRUE(section);
    EXPECT_STREQ(section->GetString("Font", "").GetChars(), "ArialSmall");
    EXPECT_STREQ(section->GetString("Bitmap", "").GetChars(), "Menu.tga");

    CSimpleMenuDefState* state = menu->State();
    ASSERT_TRUE(state);
    EXPECT_STREQ(state->GetName().GetChars(), "SimpleMenuState");
    ASSERT_TRUE(state->GetFont());
    EXPECT_STREQ(state->GetFont()->GetName().GetChars(), "ArialSmall");
    ASSERT_TRUE(state->GetBackground());
    EXPECT_EQ(state->GetBackground(),
              app->GetScreenBitmaps().GetOrCreate("data/bitmaps/Menu.tga", NiRect<float>{}, 0, 0, 0, 0))
        << "the picture comes from the application's cache";
    ASSERT_EQ(Page()->GetChildCount(), 2u);
    EXPECT_TRUE(dynamic_cast<CActionItem*>(Page()->GetChild(0)));
    EXPECT_TRUE(dynamic_cast<CToggleItem*>(Page()->GetChild(1)));
    EXPECT_STREQ(Page()->GetChild(1)->GetText().GetChars(), "Traffic : Off");

    const int before = renderer->draws;
    Frame(menu.Get());
    // The picture, the title and both lines, in pass 1 only.
    EXPECT_EQ(renderer->draws - before, 4);
    // Title first, then the lines one spacing apart, centred on half height.
    const float top = 3 * CSimpleMenuItem::kLineSpacing / 2 + 0.5f;
    // Title and two lines make three texts, so the title sits one and a half spacings above the
    // middle, and the second line, two spacings lower, half a spacing below it. Y grows upward.
    EXPECT_FLOAT_EQ(Page()->GetFontText().GetY(), top);
    EXPECT_FLOAT_EQ(Page()->GetChild(1)->GetFontText().GetY(), top - 2 * CSimpleMenuItem::kLineSpacing);
    EXPECT_FLOAT_EQ(Page()->GetChild(1)->GetFontText().GetX(), 0.5f);
    EXPECT_FLOAT_EQ(Page()->GetFontText().GetScale(), CSimpleMenuItem::kTextSize);
}

TEST_F(SimpleMenuStateTest, AMissingFontFallsBackToTheDefaultAndNoFontDrawsNoText)
{
    StartWithFonts(false, true);
    Run(new TestMenu([](TestMenu& m) { m.Add(new CSimpleMenuDefItem(VoskString("Start"))); }));
    ASSERT_TRUE(menu->State()->GetFont());
    EXPECT_STREQ(menu->State()->GetFont()->GetName().GetChars(), "deffont");
    // The menu is let go first, so that its state no longer holds a font when the fonts are
    // released.
    menu = nullptr;

    app->GetFontManager()->ReleaseFonts();
    Run(new TestMenu([](TestMenu& m) { m.Add(new CSimpleMenuDefItem(VoskString("Start"))); }));
    EXPECT_FALSE(menu->State()->GetFont());
    EXPECT_FALSE(Page()->IsTextCreated());
    const int before = renderer->draws;
    Frames(menu.Get(), 8);
    EXPECT_EQ(renderer->draws - before, 8) << "only the picture";
    Tap(KEYB_RETURN);
    EXPECT_TRUE(menu->IsFinished());
}

TEST_F(SimpleMenuStateTest, WithoutLinesOnlyTheTitleShowsAndKeysDoNothing)
{
    StartWithFonts();
    Run(new TestMenu(nullptr));
    for (std::int32_t key : {KEYB_DOWN, KEYB_UP, KEYB_LEFT, KEYB_RIGHT, KEYB_RETURN, KEYB_BACK})
        Tap(key);
    EXPECT_FALSE(menu->IsFinished());
    EXPECT_EQ(Page(), menu->State()->GetRoot());
    EXPECT_EQ(Page()->GetChildCount(), 0u);
    const int before = renderer->draws;
    Frame(menu.Get());
    EXPECT_EQ(renderer->draws - before, 2) << "the picture and the title";
}

TEST_F(SimpleMenuStateTest, ArrowsWrapAndChangeLinesAndReturnChoosesOnRelease)
{
    StartWithFonts();
    // This local hides the fixture's clock of the same name within the test. The builder fills it
    // in during Run, so it is null until then.
    CSimpleMenuDefItem* time = nullptr;
    Run(new TestMenu([&](TestMenu& m) {
        m.Add(new CSimpleMenuDefItem(VoskString("Go")));
        time = CSimpleMenuBase::CreateNumberItem(VoskString("Laps"), 3, 1);
        m.Add(time);
        m.Add(new CSimpleMenuDefItem(VoskString("Other")));
    }));
    Tap(KEYB_UP);
    EXPECT_EQ(Selected(), 2) << "up on the first line";
    Tap(KEYB_DOWN);
    EXPECT_EQ(Selected(), 0) << "down on the last line";
    Tap(KEYB_DOWN);
    // The laps are 1, 2 and 3 and start at 1: left wraps to 3, then two steps right give 1 and 2.
    Tap(KEYB_LEFT);
    EXPECT_STREQ(time->GetText().GetChars(), "3");
    Tap(KEYB_RIGHT);
    Tap(KEYB_RIGHT);
    EXPECT_STREQ(time->GetText().GetChars(), "2");
    // Return on a choice line does nothing; Backspace leaves no page.
    Tap(KEYB_RETURN);
    Tap(KEYB_BACK);
    EXPECT_FALSE(menu->IsFinished());
    // Held, nothing is chosen yet; let go, the line ends the menu.
    Tap(KEYB_UP);
    // The highlight is back on Go. Return stays down across three frames and is then released, and
    // the frame after the release is the one that lets the handler see it.
    Key(KEYB_RETURN, true);
    Frames(menu.Get(), 3);
    EXPECT_FALSE(menu->IsFinished());
    Key(KEYB_RETURN, false);
    Frame(menu.Get());
    EXPECT_TRUE(menu->IsFinished());
    EXPECT_EQ(menu->log, "build load apply save ");
}

TEST_F(SimpleMenuStateTest, TheHighlightedLineRestsFiveUpdatesThenPulsesOnceASecond)
{
    StartWithFonts();
    Run(new TestMenu([](TestMenu& m) {
        m.Add(new CSimpleMenuDefItem(VoskString("A")));
        m.Add(new CSimpleMenuDefItem(VoskString("B")));
    }));
    CSimpleMenuState* state = menu->State();
    const float* color = Page()->GetChild(0)->GetFontText().GetColor();
    // Updates an eighth of a second apart from the start at time 0.
    auto update = [&] {
        // The state is updated directly, without drawing, so the colours seen are those the update
        // itself sets. A step of 0.125 has an exact float value, so the sums stay exact.
        time += 0.125f;
        app->SetFrame(time, 0.125f);
        state->Update();
    };
    for (int i = 0; i < CSimpleMenuState::kInertUpdates; ++i) {
        update();
        EXPECT_EQ(color[3], 1.0f);
        EXPECT_EQ(color[0], 1.0f);
    }
    // Fading out until a second has passed, then in again from 0.
    const float alphas[] = {0.5f, 0.25f, 0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f};
    // With p as the seconds into the pulse, alpha is 2p up to half a second and 2(1 - p) after it.
    // The five resting updates end at 0.625, so the first one here is at 0.75 and gives 0.5; 1.0
    // gives 0. At 1.125 a new pulse starts with p = 0, hence the second 0, and at 1.625 p is 0.5
    // and alpha 1.
    for (float alpha : alphas) {
        update();
        EXPECT_FLOAT_EQ(color[3], alpha) << time;
    }
    EXPECT_FLOAT_EQ(color[0], 0.8f);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    // Only the highlighted line pulses; the others take the line colour when
    // drawn.
    EXPECT_EQ(Page()->GetChild(1)->GetFontText().GetColor()[3], 1.0f);
    // Drawing gives line B its colour but must leave the highlighted line's alpha at the 0.75 the
    // last update set.
    state->Render(1);
    EXPECT_FLOAT_EQ(Page()->GetChild(1)->GetFontText().GetColor()[0], 0.5f);
    EXPECT_FLOAT_EQ(Page()->GetFontText().GetColor()[1], 0.0f) << "the title is red";
    EXPECT_FLOAT_EQ(color[3], 0.75f);
}

TEST_F(SimpleMenuStateTest, EndingLinesGiveTheirResultsAndTheSettingsComeBackAndAreKept)
{
    StartWithFonts();
    CVoskIniSection* section = app->GetMainSettings()->GetSection("Test Menu");
    // The entry has to be there before the menu starts, since the lines are filled from it during
    // Start. On differs from the item's default Off, so finding On later proves that it was read.
    section->AddEntry("Sound", "On");
    const struct {
        const char* line;
        std::uint32_t result;
    } endings[] = {{"Quit", 1}, {"Start", 0}, {"Back", 0}};
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.line);
        CSimpleMenuDefItem* sound = nullptr;
        Run(new TestMenu([&](TestMenu& m) {
            const VoskString name(ending.line);
            if (name == VoskString("Quit"))
                m.Add(new CSimpleMenuDefItemQuit(name, &m));
            else if (name == VoskString("Start"))
                m.Add(new CSimpleMenuDefItemStart(name, &m));
            else
                m.Add(new CSimpleMenuDefItemBack(name, &m));
            sound = CSimpleMenuBase::CreateOnOffItem(VoskString("Sound"));
            m.Add(sound, true);
            m.Add(CSimpleMenuBase::CreateYesNoItem(VoskString("Sure")), true);
        }));
        // No ending in the table gives 5, so a result of 0 later must have been set by the line
        // and is not a leftover.
        menu->SetResult(5);
        EXPECT_STREQ(sound->GetText().GetChars(), "On");
        // Down to Sound, right from On round to Off, up to the ending line and Return: the menu's
        // end must save the change.
        Tap(KEYB_DOWN);
        Tap(KEYB_RIGHT);
        Tap(KEYB_UP);
        Tap(KEYB_RETURN);
        ASSERT_TRUE(menu->IsFinished());
        EXPECT_EQ(menu->GetResult(), ending.result);
        EXPECT_STREQ(section->GetString("Sound", "").GetChars(), "Off");
        EXPECT_STREQ(section->GetString("Sure", "").GetChars(), "No");
        // The run just saved Off; the next ending needs On again to start from.
        section->FindEntry("Sound")->SetValue("On");
        // The ending line outlives the menu safely.
        CVoskRCPtr<CSimpleMenuDef> def(menu->GetMenuDef());
        menu->Stop();
        menu = nullptr;
        ASSERT_TRUE(def.IsValid());
        def->GetItem(0)->OnSelect();
    }
}

TEST_F(SimpleMenuStateTest, EachMenuLogsItsTitleAndTheBuildStamp)
{
    const std::string logs = (Dir() / "logs").string();
    // The folder is set and created before the menu starts, because the lines looked for are
    // logged as it starts.
    VoskSetLogFolder(logs);
    std::filesystem::create_directories(logs);
    StartWithFonts();
    Run(new TestMenu(nullptr));
    std::ifstream in(logs + "/Error.log");
    std::stringstream text;
    text << in.rdbuf();
    // The log folder is not part of the fixture, so the test puts it back by hand once the file is
    // read.
    VoskSetLogFolder("");
    EXPECT_NE(text.str().find("Build Description: Test title"), std::string::npos) << text.str();
    // The stamp is the game's build date and time (compiled in its own
    // source, which need not be built on the day this test was).
    const std::string stamp = std::string(SimpleMenuBuildDate()) + " " + SimpleMenuBuildTime();
    EXPECT_EQ(std::strlen(SimpleMenuBuildDate()), 11u) << SimpleMenuBuildDate();
    EXPECT_NE(text.str().find("Build Date & Time: " + stamp), std::string::npos) << text.str();
}

TEST_F(SimpleMenuStateTest, StoppingTheMenuTakesItsKeysAway)
{
    StartWithFonts();
    Run(new TestMenu([](TestMenu& m) { m.Add(new CSimpleMenuDefItem(VoskString("Go"))); }));
    // This reference keeps the handler alive past the menu and its state; keys is a plain pointer
    // to the same object.
    CVoskRCPtr<CAppActionHandler> handler(menu->State()->GetActionHandler());
    auto* keys = dynamic_cast<CSimpleMenuActionHandler*>(handler.Get());
    ASSERT_TRUE(keys);
    const std::int32_t up = keys->GetAction(CSimpleMenuActionHandler::ACTION_UP)->GetId();
    EXPECT_TRUE(GetInputManager()->FindAction(up));
    menu->Stop();
    menu = nullptr;
    // Held past its state, the handler reads input without it.
    Key(KEYB_RETURN, true);
    // One update sees the press and the next the release. Return acts on release, so the second
    // ProcessInput is the one that would call into the state that is gone.
    GetInputManager()->Update(time += 0.02f);
    handler->ProcessInput();
    Key(KEYB_RETURN, false);
    GetInputManager()->Update(time += 0.02f);
    handler->ProcessInput();
    // The actions last as long as the handler: dropping this last reference is what removes them
    // from the input manager.
    handler = nullptr;
    EXPECT_FALSE(GetInputManager()->FindAction(up));
}
