// The heads-up overlay: its scene loaded into its level, the elements bound
// by name and set every frame from the car (speed, gear, times, money, wrong
// way, lap, position, damage and nitro), the settings of [Overlay], and what
// happens without a scene, a camera or a car.
#include "menu/hud/AppOverlayLevel.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskLanguage.h"
#include "level/RaceGameLevel.h"
#include "menu/hud/HudTestSupport.h"
#include "menu/hud/OverlayElement.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hud_test;

namespace {

using Indicators = CAppOverlayControllerIndicators;

// A race car whose speed the test sets.
class HudCar : public CAppPlayerVehicle {
public:
    HudCar() : CAppPlayerVehicle(VoskString("car"), nullptr) { SetInfoUpdateEnabled(false); }
    void Update(const CVoskGameFrameContext&) override {}
    void SetSpeed(float metresPerSecond) { m_kVelocity = NiPoint3(0.0f, metresPerSecond, 0.0f); }
    void SetGear(std::int32_t gear) { m_iCurrentGear = gear; }
};

class OverlayTest : public OverlayFileTest {
protected:
    void SetUp() override
    {
        OverlayFileTest::SetUp();
        car = new HudCar;
        race->AddGameObject(car);
        // Four racers in the race's list.
        for (int i = 0; i < 4; ++i) {
            auto* driver = new CVoskGameObject(VoskString::Format("driver%d", i), nullptr);
            race->AddGameObject(driver);
            race->AddDriver(driver, i == 0);
        }
        Info().m_iLapsOfRace = 3;
    }
    void TearDown() override
    {
        overlay = nullptr;
        race = nullptr;
        OverlayFileTest::TearDown();
    }
    // The overlay of the scene saved under the name, loaded as the camera
    // property loads it.
    bool Load(NiNode* scene, const char* name = "Hud.nif")
    {
        Save(scene, name);
        overlay = new CAppOverlayLevel;
        overlay->CreateIndicators(settings.Get(), car);
        CVoskGameFrameContext context = level_test::Frame(overlay.Get(), 0.0f);
        overlay->Initialize(context);
        const bool loaded = overlay->LoadOverlay(VoskString(name));
        overlay->Finalize(context, false);
        return loaded;
    }
    void Frame(float time, float delta = 0.02f)
    {
        overlay->Update(level_test::Frame(overlay.Get(), time, delta));
    }
    Indicators* Hud() const { return overlay->GetIndicators(); }
    const char* Text(std::int32_t id) const { return Hud()->GetTextElement(id)->GetShownText().GetChars(); }
    CVGOOverlayElementAnimableText* TextElement(std::int32_t id) const { return Hud()->GetTextElement(id); }
    CVGOOverlayElementAnimable* Animation(std::int32_t id) const { return Hud()->GetAnimationElement(id); }
    CAppPlayerVehicleInfo& Info() { return car->GetRaceInfo(); }

    CVoskRCPtr<CRaceGameLevel> race = new CRaceGameLevel(nullptr, 0);
    HudCar* car = nullptr;
    CVoskRCPtr<CVoskIniFile> settings =
        new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString());
    CVoskRCPtr<CAppOverlayLevel> overlay;
};

} // namespace

// Every named element is bound, the settings are read with their defaults
// added, the camera covers the screen and the first texts are written.
TEST_F(OverlayTest, LoadBindsTheNamedElementsAndWritesTheFirstTexts)
{
    settings->GetSection("Overlay")->AddEntry("MoneyVelocity", "250");
    ASSERT_TRUE(Load(FullScene()));
    for (std::int32_t id = 0; id < Indicators::TEXT_COUNT; ++id)
        EXPECT_NE(Hud()->GetTextElement(id), nullptr) << id;
    for (std::int32_t id = 0; id < Indicators::ANIM_COUNT; ++id)
        EXPECT_NE(Hud()->GetAnimationElement(id), nullptr) << id;
    EXPECT_EQ(Hud()->GetElementCount(), 27u);
    EXPECT_EQ(Hud()->m_fMoneyVelocity, 250.0f);
    EXPECT_EQ(Hud()->m_fDamageDangerLevel, 0.75f);
    const CVoskIniSection* section = settings->FindSection("Overlay");
    for (const char* key :
         {"DamageBlinkPeriod", "DamageDangerLevel", "FinishedBlinkPeriod", "LapBlinkPeriod",
          "MoneyBlinkPeriod", "PositionGlowPeriod", "ResetBlinkPeriod", "TotalLossBlinkPeriod",
          "TurboBlinkPeriod", "TurboFullLevel", "WrongWayBlinkPeriod"})
        EXPECT_NE(section->FindEntry(key), nullptr) << key;
    EXPECT_EQ(Hud()->GetCamera()->GetViewPort(), (NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_STREQ(Text(Indicators::TEXT_LAP_COUNT), "3");
    EXPECT_STREQ(Text(Indicators::TEXT_POSITION_COUNT), "4");
    EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_LAP), "-");
    EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_POSITION), "-");
    EXPECT_STREQ(Text(Indicators::TEXT_LAST_TIME), "--:--:--");
    EXPECT_EQ(TextElement(Indicators::TEXT_SPEED_TYPE)->GetGenerator().GetSettings().iTextId, 30013);
    for (std::int32_t id : {Indicators::ANIM_WRONG_WAY, Indicators::ANIM_COUNTDOWN})
        EXPECT_FALSE(Animation(id)->m_bVisible) << id;
    EXPECT_FALSE(TextElement(Indicators::TEXT_REMARK)->m_bVisible);
    // The level's passes draw through the scene's camera (no renderer here).
    overlay->SetViewport(NiRect<float>{0.0f, 1.0f, 0.5f, 0.0f});
    EXPECT_EQ(Hud()->GetCamera()->GetViewPort(), (NiRect<float>{0.0f, 1.0f, 0.5f, 0.0f}));
    overlay->UpdatePasses(level_test::Frame(overlay.Get(), 0.0f), 0);
}

// Names are matched without case; a later element of a name replaces an
// earlier one; a text element named as an animation, and names of no id,
// bind nothing.
TEST_F(OverlayTest, BindingGoesByNameAndKind)
{
    NiPointer<NiNode> root = FullScene();
    ElementNode("OverlayElementAnimableText", "speed", root);
    ElementNode("OverlayElementAnimableText", "SPEEDTEXT", root, "Text=late\r\n");
    ElementNode("OverlayElementAnimable", "Unknown", root);
    ASSERT_TRUE(Load(root));
    EXPECT_STREQ(Text(Indicators::TEXT_SPEED), "late");
    EXPECT_STREQ(Animation(Indicators::ANIM_SPEED)->GetEntityName().GetChars(), "Speed");
    EXPECT_EQ(Hud()->GetElementCount(), 30u);
}

// No file, or a scene without a camera: Load fails, nothing is read or
// bound, and every later call does nothing.
TEST_F(OverlayTest, WithoutSceneOrCameraTheOverlayDoesNothing)
{
    for (bool file : {false, true}) {
        if (file)
            ASSERT_FALSE(Load(FullScene(false), "NoCamera.nif"));
        else {
            overlay = new CAppOverlayLevel;
            overlay->CreateIndicators(settings.Get(), car);
            EXPECT_FALSE(overlay->LoadOverlay(VoskString("Missing.nif")));
        }
        EXPECT_EQ(settings->FindSection("Overlay"), nullptr) << file;
        for (std::int32_t id = 0; id < Indicators::TEXT_COUNT; ++id)
            EXPECT_EQ(Hud()->GetTextElement(id), nullptr);
        for (std::uint32_t g = 0; g < CAppOverlayLevelBase::GROUP_COUNT; ++g)
            overlay->ShowGroup(static_cast<CAppOverlayLevelBase::Group>(g), true);
        overlay->SetCountDownPosition(0.5f);
        overlay->SetViewport(NiRect<float>{0.0f, 1.0f, 0.5f, 0.0f});
        Frame(1.0f);
        overlay->UpdatePasses(level_test::Frame(overlay.Get(), 1.0f), 0);
    }
    // Nor does a level that never made its controller.
    CVoskRCPtr<CAppOverlayLevel> bare = new CAppOverlayLevel;
    EXPECT_FALSE(bare->LoadOverlay(VoskString("Hud.nif")));
    bare->ShowGroup(CAppOverlayLevelBase::GROUP_LAP, true);
    bare->Update(level_test::Frame(bare.Get(), 1.0f));
}

// The speed in km/h (or mph) truncated, and the gears.
TEST_F(OverlayTest, SpeedAndGear)
{
    ASSERT_TRUE(Load(FullScene()));
    car->SetSpeed(27.78f);
    Frame(1.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_SPEED), "100");
    Hud()->SetMiles(true);
    Frame(1.1f);
    EXPECT_STREQ(Text(Indicators::TEXT_SPEED), "62");
    const struct {
        std::int32_t gear;
        const char* text;
    } gears[] = {{0, "r"}, {1, "n"}, {2, "1"}, {7, "6"}};
    for (const auto& g : gears) {
        car->SetGear(g.gear);
        Frame(2.0f);
        EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_GEAR), g.text) << g.gear;
    }
}

TEST(OverlayTimeText, MinutesSecondsAndHundredths)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {61.5f, "01:01:50"},  {0.0f, "--:--:--"},  {6001.0f, "00:01:00"},
        {59.99f, "00:59:99"}, {0.01f, "00:00:01"}, {-3.0f, "--:--:--"},
        {inf, "--:--:--"},    {-inf, "--:--:--"},  {std::numeric_limits<float>::quiet_NaN(), "--:--:--"},
        {3.0e7f, "--:--:--"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Indicators::TimeText(c.seconds).GetChars(), c.text) << c.seconds;
}

// From 0 to 250 at 1000 a second in 0.1 s frames, down again, and at once
// when the money group has just been shown.
TEST_F(OverlayTest, MoneyCountsTowardsTheCarsMoney)
{
    ASSERT_TRUE(Load(FullScene()));
    Frame(1.0f, 0.1f);
    EXPECT_STREQ(Text(Indicators::TEXT_MONEY), "$ 0");
    car->SetMoney(250);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        Frame(1.1f + 0.1f * static_cast<float>(i), 0.1f);
        shown.push_back(Text(Indicators::TEXT_MONEY));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"$ 100", "$ 200", "$ 250", "$ 250"}));
    car->SetMoney(120);
    Frame(2.0f, 0.125f);
    EXPECT_STREQ(Text(Indicators::TEXT_MONEY), "$ 125");
    // A paused frame moves nothing; the group shown jumps to the value.
    Frame(2.0f, 0.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_MONEY), "$ 125");
    overlay->ShowGroup(CAppOverlayLevelBase::GROUP_MONEY, true);
    car->SetMoney(2000000000);
    Frame(2.1f, 0.1f);
    EXPECT_STREQ(Text(Indicators::TEXT_MONEY), "$ 2000000000");
}

// The step is worked out in single precision, as the frame time is: 1000 a
// second over 0.05 s is a step of 50 exactly, where a double 0.05 would give
// 50.0000007 and show one less on the way down.
TEST_F(OverlayTest, MoneyStepsAreSinglePrecision)
{
    ASSERT_TRUE(Load(FullScene()));
    struct Case {
        std::int32_t from, to;
        std::vector<std::string> shown; // after frames of 0.05 s, 0.1 s, 0.1 s
    } cases[] = {
        {200, 0, {"$ 150", "$ 50", "$ 0"}},
        {0, 200, {"$ 50", "$ 150", "$ 200"}},
        {1000, 880, {"$ 950", "$ 880", "$ 880"}},
    };
    float t = 1.0f;
    for (const Case& c : cases) {
        overlay->ShowGroup(CAppOverlayLevelBase::GROUP_MONEY, true);
        car->SetMoney(c.from);
        Frame(t += 0.1f, 0.1f);
        ASSERT_STREQ(Text(Indicators::TEXT_MONEY), VoskString::Format("$ %d", c.from).GetChars());
        car->SetMoney(c.to);
        std::vector<std::string> shown;
        for (const float delta : {0.05f, 0.1f, 0.1f}) {
            Frame(t += delta, delta);
            shown.push_back(Text(Indicators::TEXT_MONEY));
        }
        EXPECT_EQ(shown, c.shown) << c.from << " to " << c.to;
    }
}

// The sign shows only after more than 0.2 s of going the wrong way without
// a break, blinking, and goes with the first right-way frame.
TEST_F(OverlayTest, WrongWayIsDebounced)
{
    ASSERT_TRUE(Load(FullScene()));
    CVGOOverlayElementAnimable* sign = Animation(Indicators::ANIM_WRONG_WAY);
    float t = 1.0f;
    auto run = [&](bool wrong, int frames) {
        Info().m_bWrongWay = wrong;
        for (int i = 0; i < frames; ++i)
            Frame(t += 0.05f, 0.05f);
    };
    run(true, 3); // 0.15 s
    run(false, 1);
    run(true, 3);
    EXPECT_FALSE(sign->m_bVisible) << "a flicker never shows the sign";
    run(true, 2); // 0.25 s
    EXPECT_TRUE(sign->m_bVisible);
    EXPECT_TRUE(sign->m_bBlinking);
    EXPECT_EQ(sign->m_iBlinkCount, -1);
    run(false, 1);
    EXPECT_FALSE(sign->m_bVisible);
    EXPECT_FALSE(sign->m_bBlinking);
}

// The lap from 1, held to the race's laps, blinking on each change; the last
// lap's time from the lap before, none where no time was recorded. On the
// grid, before the opening crossing of the line, the car is on its first lap.
TEST_F(OverlayTest, LapShowsFromOneUpToTheLapCount)
{
    ASSERT_TRUE(Load(FullScene()));
    const struct {
        std::int32_t lapsDone;
        const char* lap;
        const char* last;
    } laps[] = {{-1, "1", "--:--:--"},
                {0, "1", "--:--:--"},
                {1, "2", "01:01:50"},
                {2, "3", "--:--:--"},
                {7, "3", "--:--:--"}};
    Info().m_iLapsDone = 0;
    Info().AddLapTime(61.5f);
    for (const auto& c : laps) {
        Info().m_iLapsDone = c.lapsDone;
        Frame(5.0f);
        EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_LAP), c.lap) << c.lapsDone;
        EXPECT_STREQ(Text(Indicators::TEXT_LAST_TIME), c.last) << c.lapsDone;
        EXPECT_TRUE(TextElement(Indicators::TEXT_CURRENT_LAP)->m_bBlinking) << c.lapsDone;
        EXPECT_EQ(TextElement(Indicators::TEXT_CURRENT_LAP)->m_iBlinkCount, 2);
    }
}

// Reaching first place glows once; dropping to second stops a running glow.
TEST_F(OverlayTest, FirstPlaceGlows)
{
    ASSERT_TRUE(Load(FullScene()));
    CVGOOverlayElementAnimableText* place = TextElement(Indicators::TEXT_CURRENT_POSITION);
    Info().m_iPosition = 2;
    Frame(1.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_POSITION), "3");
    EXPECT_FALSE(place->m_bGlowing);
    Info().m_iPosition = 0;
    Frame(2.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_POSITION), "1");
    EXPECT_TRUE(place->m_bGlowing);
    EXPECT_EQ(place->m_iGlowCount, 1);
    // The elements run before the indicators in a frame: the glow starts at
    // the next one.
    Frame(2.1f);
    Frame(2.6f);
    EXPECT_NEAR(place->GetNode()->GetTranslate().x, 0.5f, 1e-4f);
    Info().m_iPosition = 1;
    Frame(2.7f);
    EXPECT_FALSE(place->m_bGlowing);
    EXPECT_EQ(place->GetNode()->GetTranslate().x, 0.0f);
    Info().m_iPosition = 9;
    Frame(2.8f);
    EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_POSITION), "4");
}

// Damage from the danger level blinks its text without end until it drops;
// more nitro blinks its text twice; the bars take the values.
TEST_F(OverlayTest, DamageAndNitroBarsAndWarnings)
{
    ASSERT_TRUE(Load(FullScene()));
    car->EnableDamage();
    CVGOOverlayElementAnimableText* damage = TextElement(Indicators::TEXT_DAMAGE);
    car->GetDamage()->m_fDamage = 0.8f;
    Frame(1.0f);
    EXPECT_TRUE(damage->m_bBlinking);
    EXPECT_EQ(damage->m_iBlinkCount, -1);
    EXPECT_NEAR(Animation(Indicators::ANIM_DAMAGE)->GetNode()->GetTranslate().x, 0.8f, 1e-4f);
    car->GetDamage()->m_fDamage = 0.5f;
    Frame(1.1f);
    EXPECT_FALSE(damage->m_bBlinking);
    CVGOOverlayElementAnimableText* turbo = TextElement(Indicators::TEXT_TURBO);
    Info().m_fTurboReserve = 0.6f;
    Frame(1.2f);
    EXPECT_TRUE(turbo->m_bBlinking);
    EXPECT_EQ(turbo->m_iBlinkCount, 2);
    EXPECT_NEAR(Animation(Indicators::ANIM_TURBO)->GetNode()->GetTranslate().x, 0.6f, 1e-4f);
    turbo->m_bBlinking = false;
    Info().m_fTurboReserve = 0.5f;
    Frame(1.3f);
    EXPECT_FALSE(turbo->m_bBlinking) << "less nitro does not blink";
}

// The groups switch their elements; the time-left group's label reads text
// 1018 and the current time counts what is left.
TEST_F(OverlayTest, GroupsSwitchTheirElements)
{
    ASSERT_TRUE(Load(FullScene()));
    overlay->ShowGroup(CAppOverlayLevelBase::GROUP_LAP, false);
    for (std::int32_t id : {Indicators::TEXT_LAP_COUNT, Indicators::TEXT_CURRENT_LAP,
                            Indicators::TEXT_LAP_LABEL, Indicators::TEXT_LAP_SLASH})
        EXPECT_FALSE(TextElement(id)->m_bVisible) << id;
    EXPECT_TRUE(TextElement(Indicators::TEXT_POSITION_LABEL)->m_bVisible);
    overlay->ShowGroup(CAppOverlayLevelBase::GROUP_COUNTDOWN, true);
    EXPECT_TRUE(Animation(Indicators::ANIM_COUNTDOWN)->m_bVisible);
    overlay->SetCountDownPosition(0.5f);
    EXPECT_NEAR(Animation(Indicators::ANIM_COUNTDOWN)->GetNode()->GetTranslate().x, 0.5f, 1e-4f);
    overlay->ShowGroup(CAppOverlayLevelBase::GROUP_TIME_LEFT, true);
    EXPECT_EQ(TextElement(Indicators::TEXT_CURRENT_TIME_LABEL)->GetGenerator().GetSettings().iTextId, 1018);
    Info().m_fTimeLimit = 90.0f;
    Info().m_fRemainingFraction = 0.5f;
    Frame(3.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_CURRENT_TIME), "00:45:00");
}

// A refused crossing of the line is remarked on for a few seconds, in the
// language's words.
TEST_F(OverlayTest, ARefusedLapIsRemarkedOnForAWhile)
{
    CVoskRCPtr<CVoskIniFile> texts(new CVoskIniFakeFile(
        VoskString("Langstrings.INI"),
        VoskString::Format("[TEXT]\n%d=RUNDE UNGUELTIG: FALSCHE RICHTUNG\n"
                           "%d=RUNDE UNGUELTIG: CHECKPOINT VERPASST\n",
                           Indicators::kTextLapRefusedWrongWay, Indicators::kTextLapRefusedCheckpoint)));
    CVoskLanguage::GetInstance().Clear();
    CVoskLanguage::GetInstance().Load(*texts);
    struct ClearTexts {
        ~ClearTexts() { CVoskLanguage::GetInstance().Clear(); }
    } clearTexts;
    ASSERT_TRUE(Load(FullScene()));
    CVGOOverlayElementAnimableText* remark = TextElement(Indicators::TEXT_REMARK);
    Info().SetCheckpointCount(2);
    CVoskGameFrameContext at = level_test::Frame(race.Get(), 10.0f);
    Info().OnFinishLine(at); // the opening crossing
    Frame(10.5f);
    EXPECT_FALSE(remark->m_bVisible);
    Info().OnFinishLine(at); // no checkpoint passed
    Frame(11.0f);
    EXPECT_TRUE(remark->m_bVisible);
    EXPECT_STREQ(Text(Indicators::TEXT_REMARK), "RUNDE UNGUELTIG: CHECKPOINT VERPASST");
    Frame(15.0f);
    EXPECT_FALSE(remark->m_bVisible);
    Info().OnCheckPoint(1, at);
    at.m_fTime = 20.0f;
    Info().OnFinishLine(at); // back over the line after the first checkpoint
    Frame(21.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_REMARK), "RUNDE UNGUELTIG: FALSCHE RICHTUNG");
}

// The overlay follows the car weakly: once the car is gone (or on its way
// out) a frame changes nothing.
TEST_F(OverlayTest, AGoneCarLeavesTheOverlayIdle)
{
    ASSERT_TRUE(Load(FullScene()));
    car->SetSpeed(10.0f);
    Frame(1.0f);
    EXPECT_STREQ(Text(Indicators::TEXT_SPEED), "36");
    car->SetSpeed(20.0f);
    race->RemoveGameObject(car);
    Frame(1.1f);
    race = nullptr;
    Frame(1.2f);
    EXPECT_STREQ(Text(Indicators::TEXT_SPEED), "36");
}
