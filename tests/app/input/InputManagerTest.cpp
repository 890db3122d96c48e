/*
 * Checks controls, actions and the manager without hardware, using a test device whose values are
 * set directly. The first tests drive one control through BeginUpdate and UpdateControlValue,
 * which together form its frame: the threshold, key repeat and simulated analog ramps all depend
 * on the times passed there. The later ones register a creator with the manager and build actions
 * from four controls, so a whole frame runs from control values to combos to the list of changed
 * actions. Reference counts are checked too, because actions are shared between the manager and
 * their users.
 */
#include "app/InputTestSupport.h"

#include "app/input/VoskInputAction.h"
#include "app/input/VoskInputManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ThresholdCase {
    float value;
    bool pressed;
};

TEST(InputControlTest, PressedOnlyStrictlyAboveThreshold)
{
    CTestInputDevice device;
    CVoskInputProperty* control = device.AddControl(7);
    // The comparison is strict, so 0.001 itself is not a press. The sign matters as well: -1.0 is
    // far from zero but does not count.
    const ThresholdCase cases[] = {
        {0.0f, false}, {0.001f, false}, {0.0011f, true}, {1.0f, true}, {-1.0f, false}};
    for (const ThresholdCase& c : cases) {
        // Returning to 0 can itself be a crossing, as it is after the 0.0011 case. BeginUpdate
        // then empties the list of changes, so only the step to c.value is counted.
        device.UpdateControlValue(control, 0.0f);
        device.BeginUpdate(0.0f);
        device.UpdateControlValue(control, c.value);
        EXPECT_EQ(control->IsNewlyPressed(), c.pressed) << c.value;
        EXPECT_EQ(device.GetChangedControls().GetSize(), c.pressed ? 1u : 0u) << c.value;
    }
    EXPECT_EQ(device.FindControl(8), nullptr);
    // An id the device lacks gives 0 instead of failing.
    EXPECT_EQ(device.UpdateControl(8, 1.0f), 0.0f);
}

TEST(InputControlTest, DisabledDeviceReadsZero)
{
    CTestInputDevice device;
    CVoskInputProperty* control = device.AddControl(1);
    control->SetValue(1.0f);
    EXPECT_EQ(device.GetControlValue(1), 1.0f);
    // The key is still at 1 when the device is disabled. Current and previous value both read 0,
    // so no edge appears.
    device.SetEnabled(false);
    EXPECT_EQ(control->GetValue(), 0.0f);
    EXPECT_EQ(control->GetPreviousValue(), 0.0f);
    EXPECT_FALSE(control->IsNewlyPressed());
    EXPECT_EQ(device.GetControlValue(1), 0.0f);
    // A disabled device records no crossings.
    device.BeginUpdate(0.1f);
    device.UpdateControlValue(control, 0.0f);
    EXPECT_TRUE(device.GetChangedControls().IsEmpty());
}

TEST(InputControlTest, RepeatPulsesAfterDelayThenEveryInterval)
{
    CTestInputDevice device;
    CVoskInputProperty* key = device.AddControl(0);
    key->SetRepeat(true);
    std::vector<int> pulses;
    for (int frame = 1; frame <= 102; ++frame) {
        device.BeginUpdate(frame * 0.01f);
        if (device.UpdateControlValue(key, 1.0f) > VOSK_INPUT_THRESHOLD)
            pulses.push_back(frame);
    }
    ASSERT_EQ(pulses.size(), 4u);
    EXPECT_EQ(pulses[0], 1);
    // The delay is 0.6 s by default and the interval 0.2 s. At 0.01 s per frame that is 60 frames
    // after the first pulse, then 20 each. A frame of tolerance covers rounding in the times.
    EXPECT_NEAR(pulses[1], 61, 1);
    EXPECT_NEAR(pulses[2], 81, 1);
    EXPECT_NEAR(pulses[3], 101, 1);
    // Each pulse is a press and a release edge.
    device.BeginUpdate(1.03f);
    device.UpdateControlValue(key, 0.0f);
    // After a release the next press counts at once, without waiting for the delay or the
    // interval.
    device.BeginUpdate(1.04f);
    device.UpdateControlValue(key, 1.0f);
    EXPECT_TRUE(key->IsNewlyPressed());
}

TEST(InputControlTest, SimulatedAnalogRampsAndClamps)
{
    CTestInputDevice device;
    CVoskInputProperty* key = device.AddControl(0);
    key->SetSimulatedAnalog(true);
    // The rates are units per second, first for rising and then for falling. 25 frames make 0.25
    // s, which at 2.0 gives 0.5. Falling from there at 4.0 takes 0.125 s, or about 13 frames.
    key->SetRates(2.0f, 4.0f);
    float t = 0.0f;
    for (int i = 0; i < 25; ++i) {
        t += 0.01f;
        device.BeginUpdate(t);
        device.UpdateControlValue(key, 1.0f);
    }
    EXPECT_NEAR(key->GetValue(), 0.5f, 0.01f);
    int frames = 0;
    // The frame limit keeps the loop from running forever if the value fails to reach 0.
    while (key->GetValue() > 0.0f && frames < 100) {
        t += 0.01f;
        device.BeginUpdate(t);
        device.UpdateControlValue(key, 0.0f);
        ++frames;
        EXPECT_GE(key->GetValue(), 0.0f);
    }
    EXPECT_NEAR(frames, 13, 1);
    // Full scale needs 50 frames, so the other 150 test that the value stays at exactly 1.
    for (int i = 0; i < 200; ++i) {
        t += 0.01f;
        device.BeginUpdate(t);
        device.UpdateControlValue(key, 1.0f);
        EXPECT_LE(key->GetValue(), 1.0f);
    }
    EXPECT_EQ(key->GetValue(), 1.0f);
}

// Actions over controls of a test device registered with the manager.
class InputActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The creator must be registered before CreateDevices, which asks it for devices until it
        // returns null. The assertions stop a test before it uses a device that was not made.
        manager.RegisterCreator(VOSK_DEVICE_PAD, new Creator());
        manager.CreateDevices();
        ASSERT_TRUE(manager.HasDevice(VOSK_DEVICE_PAD, 0));
        ASSERT_FALSE(manager.HasDevice(VOSK_DEVICE_PAD, 1));
        device = static_cast<CTestInputDevice*>(manager.GetDevice(VOSK_DEVICE_PAD, 0));
        // The id equals the index in controls, which lets Frame address the controls by loop
        // counter.
        for (int id = 0; id < 4; ++id)
            controls[id] = device->AddControl(id);
    }

    // One device, then none.
    struct Creator : CBaseCreator<CVoskInputDevice> {
        int made = 0;
        CVoskInputDevice* Create() override { return made++ == 0 ? new CTestInputDevice : nullptr; }
    };

    // Sets the four control values and runs the manager's frame.
    void Frame(float a, float b, float c, float d)
    {
        time += 0.01f;
        const float values[] = {a, b, c, d};
        for (int i = 0; i < 4; ++i)
            device->SetNext(i, values[i]);
        manager.Update(time);
    }

    bool Changed(CVoskBindedAction* action) const
    {
        for (const auto& a : manager.GetChangedActions())
            if (a.Get() == action)
                return true;
        return false;
    }

    CVoskInputManager manager;
    CTestInputDevice* device = nullptr;
    CVoskInputProperty* controls[4] = {};
    float time = 0.0f;
};

TEST_F(InputActionTest, ComboNeedsAllControlsAndAlternativesAny)
{
    CVoskRCPtr<CVoskBindedAction> both = manager.CreateAction(100, "SteerLeft");
    // The inner call runs first: it creates a combo with control 0, and its result tells the outer
    // call which combo gets control 1.
    both->AddControlToCombo(controls[1], both->AddCombo(controls[0]));
    CVoskRCPtr<CVoskBindedAction> either = manager.CreateAction(101, "SteerRight");
    either->AddCombo(controls[2]);
    either->AddCombo(controls[3]);

    Frame(1, 0, 1, 1);
    EXPECT_FALSE(both->IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_TRUE(either->IsNewlyPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_TRUE(Changed(either.Get()));

    Frame(1, 1, 1, 0); // second key of the combo; one alternative let go
    EXPECT_TRUE(both->IsNewlyPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_TRUE(Changed(both.Get()));
    EXPECT_TRUE(either->IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_FALSE(either->IsNewlyReleased(VOSK_INPUT_THRESHOLD));
    EXPECT_FALSE(Changed(either.Get()));

    Frame(1, 1, 1, 0);
    EXPECT_FALSE(both->IsNewlyPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_TRUE(manager.GetChangedActions().IsEmpty());

    // Control 1 is still down, but losing control 0 is enough to release the combo. The other
    // action loses its last pressed alternative, so both are listed as changed.
    Frame(0, 1, 0, 0);
    EXPECT_TRUE(both->IsNewlyReleased(VOSK_INPUT_THRESHOLD));
    EXPECT_TRUE(either->IsNewlyReleased(VOSK_INPUT_THRESHOLD));
    EXPECT_EQ(manager.GetChangedActions().GetSize(), 2u);
}

TEST_F(InputActionTest, ValueIsLargestComboOfSmallestControl)
{
    CVoskRCPtr<CVoskBindedAction> action = manager.CreateAction(102, "Throttle");
    action->AddControlToCombo(controls[1], action->AddCombo(controls[0]));
    action->AddCombo(controls[2]);
    // The combo is worth its weaker control, min(0.3, 0.8) = 0.3, and the action takes the best
    // combo, max(0.3, 0.2) = 0.3. Raising control 2 to 0.5 makes the second combo win.
    Frame(0.3f, 0.8f, 0.2f, 0);
    EXPECT_FLOAT_EQ(action->GetValue(), 0.3f);
    Frame(0.3f, 0.8f, 0.5f, 0);
    EXPECT_FLOAT_EQ(action->GetValue(), 0.5f);

    CVoskRCPtr<CVoskBindedAction> none = manager.CreateAction(103, "Brake");
    EXPECT_FALSE(none->IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_EQ(none->GetValue(), 0.0f);
    // An action without combos is not pressed, while a combo without controls is pressed at 1.0.
    // No alternative holds in the first case, and no condition fails in the second.
    CVoskPropertyCombo empty;
    EXPECT_TRUE(empty.IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_EQ(empty.GetValue(), 1.0f);
    // A combo over a control the device lacks never counts as pressed.
    CVoskRCPtr<CVoskBindedAction> missing = manager.CreateAction(104, "Turbo");
    // The null control must not be dropped silently, since that would leave an empty combo, which
    // counts as pressed.
    missing->AddCombo(nullptr);
    Frame(1, 1, 1, 1);
    EXPECT_FALSE(missing->IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_EQ(missing->GetValue(), 0.0f);
}

TEST_F(InputActionTest, FindCreateAndRemove)
{
    CVoskRCPtr<CVoskBindedAction> a = manager.CreateAction(1001, "MenuLeft");
    CVoskRCPtr<CVoskBindedAction> b = manager.CreateAction(1002, "MenuRight");
    CVoskRCPtr<CVoskBindedAction> c = manager.CreateAction(1003, "MenuUp");
    EXPECT_EQ(manager.FindAction(1003), c.Get());
    EXPECT_EQ(manager.FindAction(1001), a.Get()); // wraps round from the last hit
    EXPECT_EQ(manager.FindAction(5), nullptr);
    // The id alone decides here. The name "other" is ignored because action 1002 already exists.
    EXPECT_EQ(manager.FindOrCreateAction(1002, "other").Get(), b.Get());
    CVoskRCPtr<CVoskBindedAction> d = manager.FindOrCreateAction(1004, "MenuDown");
    EXPECT_EQ(manager.GetActions().GetSize(), 4u);

    // Same id, other name: not removed; the name compares without case.
    CVoskRCPtr<CVoskBindedAction> impostor = new CVoskBindedAction(1002, "MenuLeft");
    const std::int32_t refs = impostor->GetRefCount();
    manager.RemoveAction(impostor.Get());
    EXPECT_EQ(impostor->GetRefCount(), refs); // nothing released that was not taken
    EXPECT_EQ(manager.GetActions().GetSize(), 4u);
    // Removal matches id and name, not the object, so a separate action can stand for the
    // registered one. The manager gives up its reference to b and not one to this object.
    CVoskRCPtr<CVoskBindedAction> same = new CVoskBindedAction(1002, "MENURIGHT");
    manager.RemoveAction(same.Get());
    ASSERT_EQ(manager.GetActions().GetSize(), 3u);
    // The remaining actions keep their order, so c moves from index 2 to 1.
    EXPECT_EQ(manager.GetActions()[1].Get(), c.Get());
    EXPECT_EQ(b->GetRefCount(), 1); // only the test holds it now
    EXPECT_EQ(manager.FindAction(1002), nullptr);
}

TEST_F(InputActionTest, OutputsAndActionsOutliveDevices)
{
    CVoskRCPtr<CVoskInputProperty> output = new CVoskInputProperty(0, device);
    device->AddOutputControl(output.Get());
    CVoskRCPtr<CVoskOutputAction> boost = new CVoskOutputAction(1, "Boost");
    boost->AddControl(output.Get());
    ASSERT_TRUE(manager.AddOutputAction(boost.Get()));
    // The value is passed on to the output's raw value at once, with no frame in between.
    boost->SetValue(0.7f);
    EXPECT_EQ(output->GetRawValue(), 0.7f);
    EXPECT_EQ(manager.FindOutputAction(1), boost.Get());
    manager.ResetOutputs();
    EXPECT_EQ(output->GetRawValue(), 0.0f);
    manager.RemoveOutputAction(boost.Get());
    EXPECT_EQ(manager.FindOutputAction(1), nullptr);

    CVoskRCPtr<CVoskBindedAction> held = manager.CreateAction(105, "NextCamera");
    held->AddCombo(controls[0]);
    Frame(1, 0, 0, 0);
    EXPECT_TRUE(held->IsPressed(VOSK_INPUT_THRESHOLD));
    manager.Shutdown();
    // A second shutdown must find nothing left to release.
    manager.Shutdown();
    // The handler's action stays readable: its controls no longer point at the device.
    EXPECT_FALSE(held->IsPressed(VOSK_INPUT_THRESHOLD));
    EXPECT_EQ(held->GetValue(), 0.0f);
    // The manager has dropped its reference, so the test's pointer is the last one keeping the
    // action alive.
    EXPECT_EQ(held->GetRefCount(), 1);
}

} // namespace
