// The cars' physics template names.
#include "foundation/VoskIniFile.h"
#include "support/EngineFileFixture.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

#include <gtest/gtest.h>

namespace {

// Settings files are read through the engine's file creator, as in the game.
class PhysicsOptionsTest : public EngineFileTest {};

TEST_F(PhysicsOptionsTest, TemplateNameComesFromTheCarsPhysicsSection)
{
    WriteFile("data/Vehicle/Muscle_3.ini", "[physics]\r\nphysicstemplatename=heavy\r\n");
    WriteFile("data/Vehicle/Plain_1.ini", "[body]\r\nmass=1000\r\n");
    VoskString name;
    EXPECT_TRUE(CGOPhysicalVehicle::ReadPhysicsTemplateName(name, VoskString("Muscle"), 3));
    EXPECT_STREQ(name.GetChars(), "heavy");
    EXPECT_FALSE(CGOPhysicalVehicle::ReadPhysicsTemplateName(name, VoskString("Plain"), 1));
    EXPECT_FALSE(CGOPhysicalVehicle::ReadPhysicsTemplateName(name, VoskString("Missing"), 2));
    EXPECT_TRUE(name.IsEmpty());
}

} // namespace
