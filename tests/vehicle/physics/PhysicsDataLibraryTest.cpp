// The vehicle parameter sets: "metaphysics.ini", the car files and the templates.
#include "vehicle/physics/PhysicsDataLibrary.h"
#include "foundation/VoskIniFileSystem.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes small ini files into the test's data folder, loads the parameter library from them and
// checks which values reach the templates. "metaphysics.ini" lists the cars, each car's section
// lists one file per upgrade level, and each level becomes one template. Values that are missing,
// malformed or out of range are replaced or limited on the way. The library is a shared instance
// that reads its files on loading, so a test writes them first, then calls Load.
class PhysicsDataLibraryTest : public EngineFileTest {
protected:
    void TearDown() override
    {
        // Left alive, the shared library would hand the next test this test's sets instead of
        // reading the files that test has written.
        DestroyPhysicsDataLibrary();
        EngineFileTest::TearDown();
    }
    void WriteMeta(const std::string& text) { WriteFile("data/vehicle/metaphysics.ini", text); }
    CPhysicsDataLibrary* Load()
    {
        CPhysicsDataLibrary* library = CPhysicsDataLibrary::GetOrCreate();
        EXPECT_TRUE(library->IsLoaded());
        return library;
    }
};

TEST_F(PhysicsDataLibraryTest, CarListedTwiceGetsOneSetAndLevelsReadTheirFiles)
{
    // Racer stands twice in the list of three, so two sets are expected. Lonely has no section of
    // its own.
    WriteMeta("[VEHICLES]\ncount=3\n0=Racer\n1=Racer\n2=Lonely\n[Racer]\nnumupgrades=2\nupgrade0=racer0.ini\n"
              "upgrade1=racer1.ini\n");
    // GearCount=2.9 is cut to 2, so only Gear0 and Gear1 are read; Gear2 lies beyond the count and
    // its template slot keeps the built-in 1.3. The boost factor 0.5 is raised to its lower bound
    // of 1.
    WriteFile("data/vehicle/racer0.ini",
              "[GENERAL]\nMass=1200\nMaxTurboBoostFactor=0.5\n[GEARBOXDATA]\n"
              "GearCount=2.9\nGear0=-3\nGear1=3\nGear2=2\n[ENGINEDATA]\nMaxRPM=6000\n");
    // The boost factor 7 is held to its upper bound of 5. InertiaX stays 1, but the 2 and the 0 do
    // not survive: the template gets 1.8 and 1.7. A spline entry counts only with exactly two
    // numbers, and entry 9 is read although numpoints says 2.
    WriteFile("data/vehicle/racer1.ini",
              "[GENERAL]\nMass=1100\nMaxTurboBoostFactor=7\nInertiaX=1\nInertiaY=2\n"
              "InertiaZ=0\n[GEARBOXDATA]\nGearCount=0\nGear0=9\n"
              "[SPLINE_ENGINEPOWER]\nnumpoints=2\n0=0.1,0.2\n1=0.3\n2=1,2,3\n9=0.9,0.8\n");
    CPhysicsDataLibrary* library = Load();
    ASSERT_EQ(library->GetSetCount(), 2u);
    CPhysicsDataSet* racer = library->FindSet("Racer");
    ASSERT_NE(racer, nullptr);
    EXPECT_EQ(library->FindSet("racer"), nullptr); // names compare exactly
    ASSERT_EQ(racer->GetTemplateCount(), 2u);
    const CPhysicalVehicleTemplate* t0 = racer->GetTemplate(0);
    EXPECT_FLOAT_EQ(t0->m_fMass, 1200.0f);
    EXPECT_FLOAT_EQ(t0->m_fMaxTurboBoostFactor, 1.0f);
    EXPECT_EQ(t0->m_iGearCount, 2);
    EXPECT_FLOAT_EQ(t0->m_afGearRatios[1], 3.0f);
    EXPECT_FLOAT_EQ(t0->m_afGearRatios[2], 1.3f); // not read
    EXPECT_FLOAT_EQ(racer->GetValue(0, "ENGINEDATA", "MaxRPM", -1), 6000.0f);
    // The unread gear is missing from the level's raw elements as well, not just from the
    // template.
    EXPECT_EQ(racer->GetLevel(0)->FindElement("GEARBOXDATA", "Gear2"), nullptr);
    const CPhysicalVehicleTemplate* t1 = racer->GetTemplate(1);
    EXPECT_FLOAT_EQ(t1->m_fMaxTurboBoostFactor, 5.0f);
    EXPECT_EQ(t1->m_iInertiaMode, 1);
    EXPECT_EQ(t1->m_kInertia, NiPoint3(1.0f, 1.8f, 1.7f));
    EXPECT_EQ(t1->m_iGearCount, 0);
    EXPECT_FLOAT_EQ(t1->m_akEnginePower[0].x, 0.1f);
    EXPECT_FLOAT_EQ(t1->m_akEnginePower[0].y, 0.2f);
    EXPECT_FLOAT_EQ(t1->m_akEnginePower[1].x, 0.0f); // one number
    EXPECT_FLOAT_EQ(t1->m_akEnginePower[2].y, 0.0f); // three numbers
    EXPECT_FLOAT_EQ(t1->m_akEnginePower[9].x, 0.9f); // beyond numpoints
    // Level index equal to the count is invalid.
    EXPECT_EQ(racer->GetTemplate(2), nullptr);
    CPhysicalVehicleTemplate untouched;
    EXPECT_FALSE(racer->ApplyToTemplate(2, untouched));
    // The last argument comes back when the level does not exist, so a caller can tell a missing
    // value from a real one.
    EXPECT_FLOAT_EQ(racer->GetValue(2, "GENERAL", "Mass", -1.0f), -1.0f);
    CPhysicsDataSet* lonely = library->FindSet("Lonely");
    ASSERT_NE(lonely, nullptr);
    // A listed car without a section still gets a set, with no levels and no templates, rather
    // than being dropped.
    EXPECT_EQ(lonely->GetLevelCount(), 0);
    EXPECT_EQ(lonely->GetTemplateCount(), 0u);
}

TEST_F(PhysicsDataLibraryTest, ZeroOrBadDivisorsTakeTheBuiltInValues)
{
    // The level count is limited to kMaxLevels, so 1000 does not create a thousand levels; only
    // level 0 names a file here.
    WriteMeta("[VEHICLES]\ncount=1\n0=Broken\n[Broken]\nnumupgrades=1000\nupgrade0=broken.ini\n");
    // Zero, negative, infinite and not-a-number values cannot serve as divisors, so they give way
    // to the built-in values instead of the nearest bound. The gear count is treated differently:
    // 1e9 is held to 8.
    WriteFile("data/vehicle/broken.ini", "[GENERAL]\nMass=-5\n[ENGINEDATA]\nMaxRPM=nan\nMaxSpeed=0\n"
                                         "[SUSPENSION]\nFwheelSpringConst=0\nRwheelSpringConst=inf\n"
                                         "[GEARBOXDATA]\nGearCount=1e9\n");
    CPhysicsDataSet* set = Load()->FindSet("Broken");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetLevelCount(), int(CPhysicsDataSet::kMaxLevels));
    const CPhysicalVehicleTemplate* t = set->GetTemplate(0);
    EXPECT_FLOAT_EQ(t->m_fMass, 1500.0f);
    EXPECT_FLOAT_EQ(t->m_fMaxRPM, 5500.0f);
    EXPECT_FLOAT_EQ(t->m_fMaxSpeed, 400.0f);
    EXPECT_FLOAT_EQ(t->m_afSpringConstant[0], 80000.0f);
    EXPECT_FLOAT_EQ(t->m_afSpringConstant[3], 80000.0f);
    EXPECT_EQ(t->m_iGearCount, 8);
}

TEST_F(PhysicsDataLibraryTest, ValuesOutsideTheirPhysicalRangeAreHeldToIt)
{
    WriteMeta("[VEHICLES]\ncount=1\n0=Wild\n[Wild]\nnumupgrades=1\nupgrade0=wild.ini\n");
    // The mass is tiny but positive, so it is raised to the bound of 10 and not replaced by the
    // built-in 1500. FrontBrake=nan becomes 0.
    WriteFile("data/vehicle/wild.ini", "[GENERAL]\nMass=1e-30\nCenterMassX=-1e30\nFrontBrake=nan\n"
                                       "[ENGINEDATA]\nEngineHP=1e30\nMaxRevSpeed=-40\n"
                                       "[SUSPENSION]\nFwheelSpringConst=1e30\nFwheelDampening=-5\n"
                                       "RwheelDampening=300\n");
    // The complaint is printed while the file loads, so the capture has to start before Load. It
    // ends before the first ASSERT, which could otherwise return with stderr still captured.
    testing::internal::CaptureStderr();
    CPhysicsDataSet* set = Load()->FindSet("Wild");
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(set, nullptr);
    const CPhysicalVehicleTemplate* t = set->GetTemplate(0);
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->m_fMass, 10.0f);
    EXPECT_FLOAT_EQ(t->m_kMassCenterShift.x, -100.0f);
    EXPECT_FLOAT_EQ(t->m_fFrontBrake, 0.0f);
    EXPECT_FLOAT_EQ(t->m_fEngineHP, 5000.0f);
    EXPECT_FLOAT_EQ(t->m_afSpringConstant[0], 1.0e7f);
    EXPECT_FLOAT_EQ(t->m_afReboundDampening[0], 0.0f);
    EXPECT_FLOAT_EQ(t->m_afReboundDampening[2], 300.0f); // in range: as written
    EXPECT_FLOAT_EQ(t->m_fMaxRevSpeed, -40.0f);          // a reverse speed is negative
    // The file is named once on the terminal, with its first fault.
    const std::string line = "korvu04: The car physics file data/vehicle/wild.ini is damaged: ";
    // A match at position 0 means that the output starts with the line; the search from position 1
    // shows that it is not repeated, although several values in the file are bad.
    EXPECT_EQ(said.rfind(line, 0), 0u) << said;
    EXPECT_EQ(said.find(line, 1), std::string::npos) << said;
}

TEST_F(PhysicsDataLibraryTest, NoMetaphysicsGivesAnEmptyLibraryAndNamesStayInside)
{
    // Without the file the library still counts as loaded, which Load checks, and simply holds no
    // sets.
    EXPECT_EQ(Load()->GetSetCount(), 0u);
    EXPECT_TRUE(IsSafeDataFileName("cars/racer.ini"));
    // Refused are steps to the parent folder, at the start or further in, absolute paths and drive
    // prefixes; plain subfolders pass.
    EXPECT_FALSE(IsSafeDataFileName("../racer.ini"));
    EXPECT_FALSE(IsSafeDataFileName("a/../../b.ini"));
    EXPECT_FALSE(IsSafeDataFileName("/etc/passwd"));
    EXPECT_FALSE(IsSafeDataFileName("c:racer.ini"));
}

} // namespace
