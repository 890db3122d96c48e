// The AI driver's settings: the goal list, the car's cornering table and the
// handbrake, with the defaults written back and bad values taken in range.
#include "../AITestSupport.h"

#include "ai/goals/AIGoalDrive.h"
#include "ai/goals/AIVehicleDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how a driver turns AI.ini and CurveData.INI into its goal list, handbrake limits and
// cornering table. A test that needs file contents writes them first, then lets a driver without a
// car load them and compares its fields with the converted values. LoadSettings takes in both
// files, using the curve section named after the car, while ReadCurveData reads just one curve
// section, so one driver can be led through several in a row. Speeds are km/h in the files and m/s
// in the driver.
class DriverSettingsTest : public ai_test::AIFilesTest {
protected:
    CAIVehicleDriver* Driver()
    {
        auto* driver = new CAIVehicleDriver(VoskString("ai"), nullptr);
        Level()->AddGameObject(driver);
        return driver;
    }
};

TEST_F(DriverSettingsTest, MissingFilesGiveTheDefaultsInMemory)
{
    CAIVehicleDriver* driver = Driver();
    EXPECT_TRUE(driver->LoadSettings(VoskString("kestrel")));
    EXPECT_TRUE(driver->IsLoaded());
    // Handbrake: 30 km/h is below the clamp; 50 km/h in m/s.
    EXPECT_NEAR(driver->m_fHandbrakeMinSpeed, 50.0f / 3.6f, 1e-4f);
    EXPECT_FLOAT_EQ(driver->m_fHandbrakeDuration, 0.3f);
    EXPECT_TRUE(driver->m_bHandbrakeUse);
    // One goal, the plain drive goal.
    ASSERT_EQ(driver->GetGoalManager().GetComposite()->GetCount(), 1u);
    EXPECT_NE(dynamic_cast<CAIGoalDrive*>(driver->GetGoalManager().GetComposite()->GetAt(0)), nullptr);
    // Table: one class of 0 km/h scaled by the clamped factor.
    ASSERT_EQ(driver->GetCurveSpeeds().size(), 1u);
    EXPECT_FLOAT_EQ(driver->GetCurveSpeeds()[0], 0.0f);
    EXPECT_FLOAT_EQ(driver->m_fMaxDeceleration, -1.0f);
    EXPECT_EQ(driver->m_iLookAheadCount, 8);
    EXPECT_FLOAT_EQ(driver->m_fDampingMinSpeedBackward, 3.0f);

    EXPECT_EQ(ReadIni("AI.ini"), "") << "the data set gains no file";
    EXPECT_EQ(ReadIni("CurveData.INI"), "");
    // The text kept in memory holds the default as it was before clamping: MinSpeedKmph stays 30
    // here although the driver works with 50 km/h.
    const std::string ai = IniInMemory("AI.ini");
    for (const char* line : {"Count=1", "0=Drive, 1.0", "[Handbrake]", "MinSpeedKmph=30.000000",
                             "[GoalDrive]", "MinWeight=0.350000", "UseCatchup=1", "CheckAllowRacerFlag=1"})
        EXPECT_NE(ai.find(line), std::string::npos) << line << " in\n" << ai;
    const std::string curves = IniInMemory("CurveData.INI");
    for (const char* line : {"[kestrel]", "CurveSpeedFactor=0.050000", "CurveSpeedCount=1",
                             "MaxDeceleration=-1.000000", "WPLookAheadCount=8", "DriveSystemType=0"})
        EXPECT_NE(curves.find(line), std::string::npos) << line << " in\n" << curves;
}

TEST_F(DriverSettingsTest, TableRepeatsMissingEntriesAndASecondLoadGivesTheSameTable)
{
    // CurveSpeed1 and CurveSpeed2 are absent and repeat entry 0, so 50 km/h times the factor 2,
    // over 3.6, gives 27.78 m/s three times.
    Ini("CurveData.INI", "[car]\nCurveSpeedCount=3\nCurveSpeedFactor=2.0\nCurveSpeed0=50\n"
                         "DriveSystemType=7\nMaxDeceleration=-4\n[other]\nDriveSystemType=-3\n");
    // Both handbrake values lie above their limits: 400 km/h comes down to 300, which is 83.33
    // m/s, and 3 s to 1 s. The last goal has no blank after its comma and must still parse.
    Ini("AI.ini", "[Goals]\nCount=3\n0=Bash, 2.5\n1=Drive, 0.5\n2=drive,2\n[Handbrake]\nMinSpeedKmph=400\n"
                  "DurationSecs=3\n");
    CAIVehicleDriver* driver = Driver();
    driver->LoadSettings(VoskString("car"));
    const std::vector<float> expected(3, 50.0f * 2.0f / 3.6f);
    ASSERT_EQ(driver->GetCurveSpeeds().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(driver->GetCurveSpeeds()[i], expected[i], 1e-4f);
    // The type is held between 0 and 1: 7 ends at 1 here, and the -3 of the other section ends at
    // 0 below.
    EXPECT_EQ(driver->m_iDriveSystemType, 1);
    EXPECT_FLOAT_EQ(driver->m_fMaxDeceleration, -4.0f);
    EXPECT_NEAR(driver->m_fHandbrakeMinSpeed, 300.0f / 3.6f, 1e-3f);
    EXPECT_FLOAT_EQ(driver->m_fHandbrakeDuration, 1.0f);
    // "Bash" has no class in the base driver; both drives do (name without case).
    CAIGoalComposite* goals = driver->GetGoalManager().GetComposite();
    // The skipped entry leaves no gap: entries 1 and 2 of the file sit at 0 and 1, in file order.
    ASSERT_EQ(goals->GetCount(), 2u);
    EXPECT_FLOAT_EQ(static_cast<CAIGoal*>(goals->GetAt(0))->m_fWeight, 0.5f);
    EXPECT_FLOAT_EQ(static_cast<CAIGoal*>(goals->GetAt(1))->m_fWeight, 2.0f);

    // A load has to replace the table; adding to it would leave 6 entries here instead of 3.
    driver->LoadSettings(VoskString("car"));
    EXPECT_EQ(driver->GetCurveSpeeds().size(), 3u) << "not doubled";
    driver->ReadCurveData(VoskString("other"));
    EXPECT_EQ(driver->m_iDriveSystemType, 0);
}

TEST_F(DriverSettingsTest, BadCountsAndDecelerationsAreTakenInRange)
{
    // A positive deceleration has its sign turned, 3 to -3, and 0 falls back to -1, so both end up
    // negative.
    Ini("CurveData.INI", "[a]\nCurveSpeedCount=100000\nCurveSpeedFactor=1\nCurveSpeed0=50\n"
                         "WPLookAheadCount=5000\nMaxDeceleration=3\n"
                         "[b]\nCurveSpeedCount=0\nMaxDeceleration=0\nCurveSpeed0=nonsense\n"
                         "[c]\nCurveSpeedCount=-4\nWPLookAheadCount=-2\nCurveSpeedFactor=nan\n");
    // No entries follow the count, yet the list is expected to reach kMaxGoalCount: an absent
    // entry still gives a goal, and the cap alone bounds the list.
    Ini("AI.ini", "[Goals]\nCount=99999\n");
    CAIVehicleDriver* driver = Driver();
    driver->LoadSettings(VoskString("a"));
    EXPECT_EQ(driver->GetCurveSpeeds().size(), std::size_t(CAIVehicleDriver::kMaxCurveSpeedCount));
    EXPECT_EQ(driver->m_iLookAheadCount, CAIVehicleDriver::kMaxLookAheadCount);
    EXPECT_FLOAT_EQ(driver->m_fMaxDeceleration, -3.0f);
    EXPECT_EQ(driver->GetGoalManager().GetComposite()->GetCount(),
              std::uint32_t(CAIVehicleDriver::kMaxGoalCount));

    // The same driver comes from section a with a full table, so the empty one also shows that
    // earlier entries are dropped.
    driver->ReadCurveData(VoskString("b"));
    EXPECT_TRUE(driver->GetCurveSpeeds().empty());
    EXPECT_FLOAT_EQ(driver->m_fMaxDeceleration, -1.0f);
    // An empty table corners at the default speed.
    EXPECT_NEAR(driver->CurveSpeedOfClass(driver->CurveClassOfRadius(500.0f, true)), 100.0f / 3.6f, 1e-4f);

    // Negative counts end at 0: -4 gives an empty table and -2 a look-ahead count of 0.
    driver->ReadCurveData(VoskString("c"));
    EXPECT_TRUE(driver->GetCurveSpeeds().empty());
    EXPECT_EQ(driver->m_iLookAheadCount, 0);
}

TEST_F(DriverSettingsTest, CurveClassesAndTheirRadii)
{
    Ini("CurveData.INI", "[car]\nCurveSpeedCount=10\nCurveSpeedFactor=1\n");
    CAIVehicleDriver* driver = Driver();
    driver->ReadCurveData(VoskString("car"));
    // The expected class is half the square root of the radius, rounded down: 99 gives 9.95 / 2,
    // so 4, and 144 gives 12 / 2 = 6. The sign is ignored, so -120 counts as 120. Clamping stops
    // at 9, the last of the 10 classes. Unclamped, 5000 gives 35, and 1e30 stops at 1000000
    // because the plain result would not fit an int.
    struct {
        float radius;
        int clamped, unclamped;
    } cases[] = {{0.0f, 0, 0},   {99.0f, 4, 4},   {100.0f, 5, 5},   {143.9f, 5, 5},
                 {144.0f, 6, 6}, {-120.0f, 5, 5}, {5000.0f, 9, 35}, {1e30f, 9, 1000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(driver->CurveClassOfRadius(c.radius, true), c.clamped) << c.radius;
        EXPECT_EQ(driver->CurveClassOfRadius(c.radius, false), c.unclamped) << c.radius;
    }
    // The way back is four times the class squared, the smallest radius of that class: 4 * 25 =
    // 100. Class 30 is first clamped to 9, giving 4 * 81 = 324, and a negative class gives 0 with
    // or without clamping.
    EXPECT_FLOAT_EQ(driver->RadiusOfCurveClass(5, true), 100.0f);
    EXPECT_FLOAT_EQ(driver->RadiusOfCurveClass(30, true), 324.0f);
    EXPECT_FLOAT_EQ(driver->RadiusOfCurveClass(-2, false), 0.0f);
    EXPECT_FLOAT_EQ(driver->RadiusOfCurveClass(-2, true), 0.0f);
}

} // namespace
