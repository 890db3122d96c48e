// A car's drawn part made at its creation: the graphical vehicle's root
// becomes the car's node and the model only shapes the physics; with the
// physics skin option the car keeps its model and an empty graphical vehicle
// follows it. The car's light states, wheels and car light follow its frames.
#include "../graphics/DrawnCarFixture.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFileSystem.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleLighting.h"
#include "vehicle/physics/GlowableObject.h"

#include <gtest/gtest.h>

namespace {

class VehicleGraphicsTest : public DrawnCarTest {};

TEST_F(VehicleGraphicsTest, DrawnCarReplacesTheModelAndFollowsTheCar)
{
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetOwner(), car);
    EXPECT_EQ(car->GetNode(), graphics->GetRootNode());
    EXPECT_EQ(graphics->GetRootNode()->GetParent(), m_spRoot.Get());
    EXPECT_EQ(FindObjectByName(m_spRoot, "Racer", 0), nullptr);
    EXPECT_EQ(graphics->GetLevel(), Level());

    // Braking lights the brake lamp; the car light exists after a drawn
    // frame. The lamps follow when a near camera draws the car.
    Level()->SetPhysicsEnabled(true);
    NiPointer<NiCamera> camera = new NiCamera;
    car->GetControls().m_fBrake = 1.0f;
    car->Update(level_test::Frame(Level(), 0.0f));
    EXPECT_FALSE(graphics->GetLODInfo().m_aGlowables[0]->IsOn());
    EXPECT_TRUE(car->OnVisible(car->GetNode(), camera));
    EXPECT_TRUE(graphics->GetLODInfo().m_aGlowables[0]->IsOn());
    ASSERT_NE(graphics->GetLighting()->GetCarLight(), nullptr);
    car->GetControls().m_fBrake = 0.0f;
    car->Update(level_test::Frame(Level(), 0.02f));
    EXPECT_TRUE(car->OnVisible(car->GetNode(), camera));
    EXPECT_FALSE(graphics->GetLODInfo().m_aGlowables[0]->IsOn());

    // Water under the car reaches the drawn car's effect inputs.
    car->SetInWater(true);
    EXPECT_EQ(graphics->m_aucWater[3], 1);
}

TEST_F(VehicleGraphicsTest, PhysicsSkinKeepsTheModel)
{
    EditGlobalVehicleOptions().m_bUsePhysicsSkin = true;
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    ASSERT_NE(graphics, nullptr);
    EXPECT_STREQ(graphics->GetName().GetChars(), "GraphicalVehicle 0");
    EXPECT_EQ(graphics->GetRootNode(), nullptr);
    EXPECT_STREQ(car->GetNode()->GetName(), "Racer");
    car->Update(level_test::Frame(Level(), 0.0f));
}

} // namespace
