// Detection lines: their number and function per play mode, and which cars
// they tell when driven through.
#include "vehicle/RaceLevelTestSupport.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds detection lines from settings text and moves cars by hand, so a test decides both what a
// line is set to do and the exact path on which it is crossed. No engine or driver moves the cars
// here: Drive() places them and then runs a frame, in which the lines can notice them.
class DetectionPhantomTest : public trackside_test::RaceLevelTest {
protected:
    // Gives null when the object made is not a detection line, which is why callers assert the
    // result. They set the play mode section on the type before calling.
    CAppVehicleDetectionPhantomObject* Line(CAppVehicleDetectionPhantomObjectType* type, const char* name,
                                            const std::string& text, const NiPoint3& at = NiPoint3(0, 0, 0))
    {
        // The caller's text must consist of whole sections and end with a line break, because the
        // physics section is appended right behind it.
        const std::string typed = "[General]\r\nType=VehicleDetectionPhantomObject\r\n" + text;
        return dynamic_cast<CAppVehicleDetectionPhantomObject*>(
            Make(type, Cube(name, typed + "[Physics]\r\nfeed=box\r\n", at, 20.0f)));
    }
    // Makes the car itself instead of leaving that to Car(), so the test keeps the derived type
    // and can reach its race info.
    CAppPlayerVehicle* RaceCar(const char* name, const NiPoint3& at)
    {
        auto* car = new CAppPlayerVehicle(VoskString(name), nullptr);
        Car(name, at, false, false, car);
        return car;
    }
    // Drives each car in turn along the y axis through the lines, the
    // others parked aside.
    void Drive(const std::vector<CVehicle*>& cars, float fromY, float toY, int frames = 60)
    {
        // Both ends are included, so 60 frames give 61 positions. From -200 to 200 the car moves
        // 400 / 60 = 6.7 units a frame, a small step against the line's 20.
        for (std::size_t k = 0; k < cars.size(); ++k)
            for (int i = 0; i <= frames; ++i) {
                const float y = fromY + (toY - fromY) * static_cast<float>(i) / static_cast<float>(frames);
                // The cars not on their turn are set aside in each frame too, the second at x =
                // 550 and the third at x = 600, clear of the lines at x = 0 and of each other.
                for (std::size_t other = 0; other < cars.size(); ++other)
                    Place(cars[other],
                          other == k ? NiPoint3(0.0f, y, 0.0f)
                                     : NiPoint3(500.0f + 50.0f * static_cast<float>(other), fromY, 0.0f));
                Frame();
            }
    }
};

TEST_F(DetectionPhantomTest, PlayModeSectionGivesNumberAndFunction)
{
    EXPECT_STREQ(CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode("Race").GetChars(), "singlerace");
    EXPECT_STREQ(CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode("TimeTrial").GetChars(),
                 "TimeTrial");
    EXPECT_STREQ(CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode("Duel").GetChars(), "duel");
    EXPECT_STREQ(CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode("VersusCop").GetChars(),
                 "copvsracer");
    // The mode name is matched with its case: "Race" has a section, "race" has none.
    EXPECT_TRUE(CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode("race").IsEmpty());

    const std::string text =
        "[copvsracer]\r\nid=2\r\nfunction=CheckPoint\r\n[singlerace]\r\nfunction=None\r\n";
    struct Case {
        const char* section;
        int number;
        const char* function;
    };
    // The singlerace section has no id and so gives number 0. For duel the text has no section at
    // all, and both values fall back.
    const Case cases[] = {
        {"copvsracer", 2, "CheckPoint"}, {"singlerace", 0, "None"}, {"duel", 0, "None"}, {"", 0, "None"}};
    for (const Case& c : cases) {
        // A new type for each case, since the section is set on the type and the count below
        // expects a single line.
        auto* type = new CAppVehicleDetectionPhantomObjectType;
        type->SetPlayModeSection(VoskString(c.section));
        CAppVehicleDetectionPhantomObject* line =
            Line(type, (std::string("line_") + c.section).c_str(), text, NiPoint3(5, 7, 0));
        ASSERT_NE(line, nullptr) << c.section;
        EXPECT_EQ(line->GetNumber(), c.number) << c.section;
        EXPECT_STREQ(line->GetFunction().GetChars(), c.function) << c.section;
        EXPECT_EQ(line->GetPosition().x, 5.0f);
        EXPECT_EQ(line->GetPosition().y, 7.0f);
        ASSERT_EQ(type->GetPhantomCount(), 1u);
        EXPECT_EQ(type->GetPhantom(0), line);
    }
}

TEST_F(DetectionPhantomTest, OnlyRaceCarsWithTheirInfoOnAreTold)
{
    Floor();
    // Both lines share this type and so the singlerace section; they differ in whether their text
    // has it.
    auto* type = new CAppVehicleDetectionPhantomObjectType;
    type->SetPlayModeSection(VoskString("singlerace"));
    ASSERT_NE(Line(type, "start", "[singlerace]\r\nfunction=StartFinish\r\n"), nullptr);
    ASSERT_NE(Line(type, "silent", "[TimeTrial]\r\nfunction=StartFinish\r\n", NiPoint3(0, 300, 0)), nullptr);

    CAppPlayerVehicle* racer = RaceCar("racer", NiPoint3(-60, -200, 0));
    CAppPlayerVehicle* cop = RaceCar("cop", NiPoint3(0, -200, 0));
    // The cop is of the same class as the racer; this switch alone sets them apart.
    cop->SetInfoUpdateEnabled(false);
    CVehicle* traffic = Car("traffic", NiPoint3(60, -200, 0), false);
    Drive({racer, cop, traffic}, -200.0f, 200.0f);
    // Laps done starts at -1, as the cop's untouched info shows, so 0 means that counting has
    // begun and not that a lap was driven.
    EXPECT_EQ(racer->GetRaceInfo().m_iLapsDone, 0) << "the first crossing opens lap counting";
    EXPECT_GT(racer->GetRaceInfo().m_fRaceStartTime, 0.0f);
    EXPECT_EQ(cop->GetRaceInfo().m_iLapsDone, -1) << "a cop's info is never updated";
    EXPECT_FALSE(cop->GetRaceInfo().IsInitialized());

    // A line without a section for the play mode never reacts.
    Drive({racer, cop, traffic}, 200.0f, 400.0f);
    // This drive passes y = 300, where the second line stands, and does not meet the first one
    // again. Had the second line acted as a finish, a lap time would have been stored.
    EXPECT_FALSE(racer->IsPhantomPending());
    EXPECT_EQ(racer->GetRaceInfo().m_iLapsDone, 0);
    EXPECT_TRUE(racer->GetRaceInfo().GetLapTimes().empty());
}

} // namespace
