// A player's vehicle action set from the controller preset: the player's
// action ids bound to the preset's controls on the device, the outputs the
// preset names on the pad's rumble, and the preset's analog flags and scales.
#include "gamedata/AppVehicleActionSet.h"

#include "app/InputTestSupport.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "gamedata/AppFixedDatabase.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

namespace {

class VehicleActionSetTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        InputLayerUseScript(&script);
        pad = &script.AddJoystick();
        pad->kJoystick.lX = 32768;
        manager.Initialize(nullptr, &window);
    }
    void TearDown() override
    {
        manager.Shutdown();
        InputLayerUseScript(nullptr);
        EngineFileTest::TearDown();
    }
    CPreset* Load(const std::string& section)
    {
        WriteFile("data/Common/Preset.ini",
                  "[Preset]\nPresetCount=1\n[Preset0]\nId=1\nPresetName=Pad\nPresetIniFileName=pad.ini\n");
        WriteFile("data/Common/pad.ini", "[Pad]\n" + section);
        db.Load(); // the race's Track and Cars tables are not written here
        CPreset* preset = db.FindPreset(1);
        EXPECT_TRUE(preset && preset->LoadBindings());
        return preset;
    }

    CInputScript script;
    CInputScript::Device* pad = nullptr;
    CVoskInputManager manager;
    int window = 0;
    CAppFixedDatabase db;
};

TEST_F(VehicleActionSetTest, PlayersActionsOnThePresetsControls)
{
    CPreset* preset = Load("DeviceId=joystick\nAnalogSteering=1\nAnalogSensitivity=0.7\n"
                           "PressureSensitiveFactor=0.8\nThrottle=BUTTON1\nSteerRight=RIGHT\n"
                           "Collide=X_AXIS\nInAir=X_AXIS\n");
    ASSERT_NE(preset, nullptr);
    CVoskInputDevice* device = manager.GetDevice(VOSK_DEVICE_JOYSTICK, 0);
    for (const std::int32_t player : {0, 1}) {
        SCOPED_TRACE(player);
        const CAppVehicleActionSet set = BuildVehicleActionSet(manager, *preset, player, device);
        EXPECT_EQ(set.m_iThrottle, 102 + 10 * player);
        EXPECT_TRUE(set.m_bAnalogSteering);
        EXPECT_TRUE(set.m_bJoystick);
        EXPECT_FALSE(set.m_bAnalogBrake);
        EXPECT_FLOAT_EQ(set.m_fSteeringSensitivity, 0.7f);
        EXPECT_FLOAT_EQ(set.m_fThrottleFullScale, 0.8f);
        CVoskBindedAction* throttle = manager.FindAction(set.m_iThrottle);
        ASSERT_NE(throttle, nullptr);
        EXPECT_EQ(throttle->GetComboCount(), 1u);
        ASSERT_NE(manager.FindAction(set.m_iHorn), nullptr) << "an unbound action still exists";
        EXPECT_EQ(manager.FindAction(set.m_iHorn)->GetComboCount(), 0u);
        ASSERT_NE(manager.FindOutputAction(set.m_iCollisionOutput), nullptr);
        EXPECT_EQ(manager.FindOutputAction(set.m_iTurboOutput), nullptr) << "not named by the preset";
    }
    // Built again: the player's actions are replaced, not doubled.
    BuildVehicleActionSet(manager, *preset, 0, device);
    EXPECT_EQ(manager.FindAction(102)->GetComboCount(), 1u);

    pad->kJoystick.rgbButtons[0] = 0x80;
    manager.Update(0.1f);
    EXPECT_TRUE(manager.FindAction(102)->IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_TRUE(manager.FindAction(112)->IsPressed(VOSK_INPUT_THRESHOLD));
    // Both players' airborne output is the one id 7 on the pad's rumble.
    manager.FindOutputAction(7)->SetValue(1.0f);
    manager.Update(0.2f);
    ASSERT_FALSE(pad->akRumble.empty());
    EXPECT_EQ(pad->akRumble.back().fStrength, 1.0f);
}

} // namespace
