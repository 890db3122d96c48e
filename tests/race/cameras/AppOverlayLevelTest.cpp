// The heads-up display's texts from the car's race info: the place counted
// from 1 out of the field, why a crossing of the line counted no lap, and
// values that are not numbers.
#include "race/cameras/AppOverlayLevel.h"

#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <gtest/gtest.h>

#include <limits>

using namespace level_test;

namespace {

using Indicators = CAppOverlayControllerIndicators;

struct HudField {
    HudField()
    {
        car = new CAppPlayerVehicle(VoskString("car"), nullptr);
        level->AddGameObject(car);
        // Four racers in the level's list.
        for (int i = 0; i < 4; ++i) {
            auto* driver = new CVoskGameObject(VoskString::Format("driver%d", i), nullptr);
            level->AddGameObject(driver);
            level->AddDriver(driver, i == 0);
        }
        hud = new Indicators(car);
        hud->ShowLap(true);
        hud->ShowPosition(true);
        hud->ShowCountdown(true);
        hud->ShowDamage(true);
        hud->ShowTurbo(true);
    }
    const char* Text(Indicators::Group group, float time = 1.0f)
    {
        hud->Update(Frame(level.Get(), time));
        return hud->GetGroupText(group).GetChars();
    }
    CAppPlayerVehicleInfo& Info() { return car->GetRaceInfo(); }

    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    CAppPlayerVehicle* car = nullptr;
    CVoskRCPtr<Indicators> hud;
};

} // namespace

// The race's places count from 0 for the leader; the display shows the
// place the results give, from 1.
TEST(HudTest, PositionCountsFromOneOutOfTheField)
{
    HudField field;
    const struct {
        std::int32_t place;
        const char* text;
    } cases[] = {{0, "POS 1/4"}, {1, "POS 2/4"}, {3, "POS 4/4"}, {-1, "POS 1/4"}, {9, "POS 4/4"}};
    for (const auto& c : cases) {
        field.Info().m_iPosition = c.place;
        EXPECT_STREQ(field.Text(Indicators::GROUP_POSITION), c.text) << c.place;
    }
}

// A crossing of the line that counted no lap says why, for a few seconds.
TEST(HudTest, ARefusedLapSaysWhyForAWhile)
{
    HudField field;
    field.Info().m_iLapsOfRace = 3;
    field.Info().SetCheckpointCount(2);
    CVoskGameFrameContext at = Frame(field.level.Get(), 10.0f);
    field.Info().OnFinishLine(at); // the opening crossing
    EXPECT_STREQ(field.Text(Indicators::GROUP_LAP, 10.5f), "LAP 1/3");
    field.Info().OnFinishLine(at); // no checkpoint passed
    EXPECT_STREQ(field.Text(Indicators::GROUP_LAP, 11.0f), "LAP 1/3  LAP NOT COUNTED: MISSED CHECKPOINT");
    EXPECT_STREQ(field.Text(Indicators::GROUP_LAP, 15.0f), "LAP 1/3");
    // Back over the line after the first checkpoint: the wrong way.
    field.Info().OnCheckPoint(1, at);
    at.m_fTime = 20.0f;
    field.Info().OnFinishLine(at);
    EXPECT_STREQ(field.Text(Indicators::GROUP_LAP, 21.0f), "LAP 1/3  LAP NOT COUNTED: WRONG WAY");
    // A counted lap clears it.
    field.Info().OnCheckPoint(1, at);
    field.Info().OnCheckPoint(2, at);
    at.m_fTime = 22.0f;
    field.Info().OnFinishLine(at);
    EXPECT_STREQ(field.Text(Indicators::GROUP_LAP, 22.5f), "LAP 2/3");
}

// Values that are not numbers show as 0 (no float becomes an int it cannot
// hold), and the countdown's quarter stays within its four texts.
TEST(HudTest, NotANumberShowsZeroAndTheCountdownStaysInItsTexts)
{
    HudField field;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    field.Info().m_fTurboReserve = nan;
    EXPECT_STREQ(field.Text(Indicators::GROUP_TURBO), "TURBO 0%");
    field.Info().m_fTurboReserve = -inf;
    EXPECT_STREQ(field.Text(Indicators::GROUP_TURBO), "TURBO 0%");
    field.Info().m_fTurboReserve = 0.5f;
    EXPECT_STREQ(field.Text(Indicators::GROUP_TURBO), "TURBO 50%");
    EXPECT_STREQ(field.Text(Indicators::GROUP_DAMAGE), "DAMAGE 0%");
    const struct {
        float position;
        const char* text;
    } countdown[] = {{nan, "3"}, {-inf, "3"}, {-5.0f, "3"}, {0.3f, "2"}, {0.99f, "GO"}, {inf, "GO"}};
    for (const auto& c : countdown) {
        field.hud->SetCountdownPosition(c.position);
        EXPECT_STREQ(field.Text(Indicators::GROUP_COUNTDOWN), c.text) << c.position;
    }
}
