// Physics options from the main settings file.
#include "foundation/VoskIniFile.h"
#include "physics/GlobalPhysicsOptions.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

namespace {

// Settings files are read through the engine's file creator, as in the game.
class PhysicsOptionsTest : public EngineFileTest {};

TEST_F(PhysicsOptionsTest, SectionIsReadAndDefaultsAdded)
{
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("Korvu04.ini"),
        VoskString("[GlobalPhysicsOptionsPC]\nRayCastCars=0\nGravity=1,2\nMinDeltaT=0.02\n"));
    GlobalPhysicsOptions options;
    options.Read(*ini);
    EXPECT_FALSE(options.m_bRayCastCars);
    EXPECT_FLOAT_EQ(options.m_fMinDeltaT, 0.02f);
    EXPECT_FLOAT_EQ(options.m_fPhysicsFrameRate, 60.0f);
    EXPECT_EQ(options.m_afGravity[2], -9.81f); // two items: the default gravity
    EXPECT_STREQ(options.m_kSourceName.GetChars(), "Korvu04.ini");
    EXPECT_STREQ(ini->GetString("GlobalPhysicsOptionsPC", "SimulateFixedTimeStep", "?").GetChars(), "1");
    EXPECT_STREQ(ini->GetString("GlobalPhysicsOptionsPC", "InitializeSimulationTime", "?").GetChars(),
                 "-1.00");

    CVoskRCPtr<CVoskIniFile> three = new CVoskIniFakeFile(
        VoskString("x.ini"), VoskString("[GlobalPhysicsOptionsPC]\nGravity=0, 1.5 ,-3\n"));
    options.Read(*three);
    EXPECT_FLOAT_EQ(options.m_afGravity[1], 1.5f);
    EXPECT_FLOAT_EQ(options.m_afGravity[2], -3.0f);
}

} // namespace
