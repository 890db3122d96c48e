// Human input: the human driver's input reading, one driver on keys and one on
// a pad stick, 100,000 frames per iteration on the scripted devices (the keys
// and the stick change, and the devices are read, every 25 frames in both
// loops), beside a plain loop that reads the
// same device controls and applies the same steering, pedal and turbo
// formulas, in the same run. Goal: at most 2 times the plain loop and under 5
// microseconds per frame.
#include "../BenchMain.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "level/RaceGameLevel.h"
#include "platform/input/InputScript.h"
#include "support/HumanDriverBindings.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kFrames = 100000;
// An iteration has 100,000 / 25 = 4000 device changes. The pattern has 8 phases, so it repeats
// every 200 frames and fits 500 times.
constexpr int kChangeEvery = 25;
constexpr float kFrame = 1.0f / 60.0f;

// Stays 0 when its benchmark did not run; main divides by kFrames to get the time per frame.
double g_fDriver = 0.0; // seconds per iteration
double g_fPlain = 0.0;

// Keys and stick of the pattern at frame f.
struct SInputPattern {
    bool left, right, throttle, turbo;
    std::int32_t stickX;
};

// Phases 1 and 2 hold left, 4 and 5 right, 6 both, and 0, 3 and 7 neither. Frame 130 is phase 5:
// right, throttle and turbo down, with the stick at 32768 + 7000 = 39768. Over the phases the
// stick runs from 4768 to 53768.
SInputPattern PatternAt(int f)
{
    const int phase = (f / kChangeEvery) % 8;
    SInputPattern p;
    p.left = phase == 1 || phase == 2 || phase == 6;
    p.right = phase == 4 || phase == 5 || phase == 6;
    p.throttle = phase != 3;
    p.turbo = phase == 5;
    p.stickX = 32768 + (phase - 4) * 7000;
    return p;
}

// The input manager over a scripted keyboard and pad, and a race level with
// two race cars.
struct SInputRig {
    // Declared before the manager, so it outlives it: members are destroyed in reverse order, and
    // the manager reads devices that live in the script.
    CInputScript script;
    CInputScript::Device* keys = nullptr;
    CInputScript::Device* pad = nullptr;
    CVoskInputManager manager;
    // Only its address is used, as the window handle for Initialize.
    int window = 0;
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    // Plain pointers that the destructor does not delete; they are not to be used once the level
    // has been released.
    CAppPlayerVehicle* cars[2] = {};
    CAppHumanVehicleDriver* drivers[2] = {};
    float time = 0.0f;

    SInputRig()
    {
        // The script must be in place, with its keyboard and pad added, before the manager
        // initializes, so that the manager finds these devices and GetDevice can return them
        // below.
        InputLayerUseScript(&script);
        keys = &script.AddKeyboard();
        pad = &script.AddJoystick();
        manager.Initialize(nullptr, &window);
        SetInputManager(&manager);
        level->SetRaceRunning(1);
        for (int i = 0; i < 2; ++i) {
            cars[i] = new CAppPlayerVehicle(VoskString::Format("car%d", i), nullptr);
            cars[i]->GetRaceInfo().m_fTurboReserve = 1.0f;
            cars[i]->GetRaceInfo().m_bTurboUnlimited = true;
            level->AddGameObject(cars[i]);
            // Driver 0 gets the first keyboard and driver 1 the first joystick, so one pattern
            // drives both kinds of steering.
            drivers[i] = test_support::CreateHumanTestDriver(
                cars[i], i, manager.GetDevice(i == 0 ? VOSK_DEVICE_KEYBOARD : VOSK_DEVICE_JOYSTICK, 0));
        }
    }
    ~SInputRig()
    {
        // Undoes the constructor backwards. The level goes while the manager is still installed,
        // the global pointer is cleared before the manager shuts down, and the script is detached
        // last.
        level.Release();
        SetInputManager(nullptr);
        manager.Shutdown();
        InputLayerUseScript(nullptr);
    }
    // Sets the pattern on the devices and reads them.
    void Apply(int f)
    {
        const SInputPattern p = PatternAt(f);
        // The script takes scan codes, so the key constants are translated here, while FindControl
        // takes them as they are.
        keys->SetKey(VoskKeyScanCode(KEYB_LEFT), p.left);
        keys->SetKey(VoskKeyScanCode(KEYB_RIGHT), p.right);
        keys->SetKey(VoskKeyScanCode(KEYB_UP), p.throttle);
        keys->SetKey(VoskKeyScanCode(KEYB_LSHIFT), p.turbo);
        pad->kJoystick.lX = p.stickX;
        // DirectInput marks a pressed button by the high bit of its byte. Button 0 is the one the
        // plain loop reads as JOY_BUTTON1.
        pad->kJoystick.rgbButtons[0] = p.throttle ? 0x80 : 0;
        // Advances one frame per call although calls are 25 frames apart, so the manager sees time
        // grow by 1/60 s with each read, across iterations too.
        time += kFrame;
        manager.Update(time);
    }
};

// Runs both drivers every frame on the values of the last Apply. The rig is built once, so the
// drivers carry their steering state from one iteration into the next.
void BM_HumanReadInput(benchmark::State& state)
{
    SInputRig rig;
    CVoskGameFrameContext context;
    context.m_pkLevel = rig.level.Get();
    context.m_fDelta = kFrame;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            // Placed before the reading, so frame 0 already sees phase 0. Its cost falls inside
            // the timed part here and in the plain loop alike.
            if (f % kChangeEvery == 0)
                rig.Apply(f);
            for (int i = 0; i < 2; ++i)
                rig.drivers[i]->ReadInput(context);
        }
        benchmark::DoNotOptimize(rig.drivers[0]->GetSteeringState());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fDriver = seconds / static_cast<double>(state.iterations());
}

// The same reading and formulas written out over the device controls.
void BM_PlainInputLoop(benchmark::State& state)
{
    SInputRig rig;
    // The controls, found once.
    CVoskInputDevice* keys = rig.manager.GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    CVoskInputDevice* pad = rig.manager.GetDevice(VOSK_DEVICE_JOYSTICK, 0);
    // Each action has an arrow key and a letter key. The pattern presses only the arrows, but both
    // are read every frame.
    const CVoskInputProperty* keyLeft[2] = {keys->FindControl(KEYB_LEFT), keys->FindControl(KEYB_A)};
    const CVoskInputProperty* keyRight[2] = {keys->FindControl(KEYB_RIGHT), keys->FindControl(KEYB_D)};
    const CVoskInputProperty* keyUp[2] = {keys->FindControl(KEYB_UP), keys->FindControl(KEYB_W)};
    const CVoskInputProperty* keyTurbo = keys->FindControl(KEYB_LSHIFT);
    const CVoskInputProperty* padLeft = pad->FindControl(JOY_LEFT);
    const CVoskInputProperty* padRight = pad->FindControl(JOY_RIGHT);
    const CVoskInputProperty* padThrottle = pad->FindControl(JOY_BUTTON1);
    // The larger value wins, so one pressed key of the pair is enough.
    auto either = [](const CVoskInputProperty* const(&pair)[2]) {
        return std::max(pair[0]->GetValue(), pair[1]->GetValue());
    };
    double seconds = 0.0;
    float sink = 0.0f;
    // The frame time, speed and car tuning as run-time values, as the driver has them.
    float dt = kFrame, speed = 0.0f, steerIn = 1.0f, steerBack = 1.0f, speedOffset = 0.0f, buildUp = 0.15f,
          rate = 1.0f, lock = 1.0f;
    // Makes the compiler treat these constants as unknown. Otherwise it could work out parts of
    // the formulas in advance, such as the branch for zero speed, and the loop would do less than
    // it spells out.
    benchmark::DoNotOptimize(dt);
    benchmark::DoNotOptimize(buildUp);
    benchmark::DoNotOptimize(rate);
    benchmark::DoNotOptimize(lock);
    benchmark::DoNotOptimize(speed);
    benchmark::DoNotOptimize(steerIn);
    benchmark::DoNotOptimize(steerBack);
    benchmark::DoNotOptimize(speedOffset);
    for (auto _ : state) {
        // Unlike the drivers, the plain loop starts each iteration centred and with no key held.
        float keyState = 0.0f, hold = 0.0f, padState = 0.0f, lastAxis = 0.0f, ramp[2] = {0.0f, 0.0f};
        int held = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            if (f % kChangeEvery == 0)
                rig.Apply(f);
            // Keys: build-up and centring within the lock.
            const bool left = either(keyLeft) > 0.001f;
            const bool right = either(keyRight) > 0.001f;
            // Three cases: one key held steers, no key held centres, and both held (phase 6) match
            // neither branch, so the steering and the hold time stay as they were.
            if (left != right) {
                const int direction = left ? 1 : 2;
                // A new direction restarts the hold time, so the build-up begins again from its
                // slow end.
                if (direction != held) {
                    held = direction;
                    hold = 0.0f;
                }
                hold += dt;
                // True while steering away from the side the state is still on; the step then
                // takes the full rate at once instead of building up.
                const bool counter = left ? keyState > 0.01f : keyState < -0.01f;
                // With buildUp at 0.15 the divisor is 0.15 s, so h reaches 1 after about nine
                // frames. On the first frame h is 0.0167 / 0.15 = 0.111, and the step is (0.95 *
                // 0.0123 + 0.05) / 60, about 0.001.
                const float h =
                    std::min(1.0f, hold / (0.15f + (1.0f - std::fabs(keyState)) * (buildUp - 0.15f)));
                const float step = (counter ? 1.0f : 0.95f * h * h + 0.05f) * rate * dt;
                keyState += left ? -step : step;
            } else if (!left) {
                held = 0;
                hold = 0.0f;
                // Within one step of the centre the state snaps to 0, so it cannot swing from side
                // to side: 0.01 becomes 0, while 0.5 becomes 0.483.
                keyState =
                    std::fabs(keyState) <= rate * dt ? 0.0f : keyState - std::copysign(rate * dt, keyState);
            }
            keyState = std::clamp(keyState, -lock, lock);
            // Stick: centre zone and blend toward the axis.
            float a = padRight->GetValue() - padLeft->GetValue();
            // A small deflection counts as zero only once it has stopped moving. The first frame
            // inside the zone still uses the axis value, and the next frame with the same value
            // takes 0. Outside the zone lastAxis keeps its old value.
            if (std::fabs(a) <= 0.25f) {
                const bool resting = std::fabs(a - lastAxis) <= 0.0001f;
                lastAxis = a;
                if (resting)
                    a = 0.0f;
            }
            // Picks the return factor when the state is farther out than the axis, else the
            // steering-in factor.
            const float k = (std::fabs(padState) > std::fabs(a) ? steerBack : steerIn) * 0.018434782f;
            const float s = std::fabs(speed);
            // Zero speed would divide by zero, so it takes the cap of 20 directly. Then m = 20 *
            // 0.018434782 = 0.369.
            const float q = s > 0.0f ? std::min(20.0f, (s + speedOffset) / s) : 20.0f;
            const float m = std::clamp(q * k, 0.0f, 1.0f);
            // The power ties the blend to elapsed time: two half-length frames leave the same
            // remainder as one full frame. For m = 0.369 and 1/60 s, w is about 0.34, so the state
            // covers a third of the way to the axis.
            const float w = 1.0f - std::pow(1.0f - m, dt * 54.245285f);
            padState = std::clamp(padState + (a - padState) * w, -1.0f, 1.0f);
            // Pedals and turbo.
            const float throttles[2] = {either(keyUp), padThrottle->GetValue()};
            // Index 0 is the keys, index 1 the pad. A held pedal rises in a straight line to 1
            // over 0.35 s, about 21 frames; letting go, as in phase 3, puts it back to 0 at once.
            for (int i = 0; i < 2; ++i) {
                if (throttles[i] > 0.001f) {
                    ramp[i] += dt;
                    sink += ramp[i] > 0.35f ? 1.0f : ramp[i] / 0.35f;
                } else {
                    ramp[i] = 0.0f;
                }
            }
            sink += keyTurbo->GetValue() > 0.0f ? 1.0f : 0.0f;
            // Feeding each result into the sum keeps the compiler from dropping the work.
            sink += keyState + padState;
        }
        benchmark::DoNotOptimize(sink);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_HumanReadInput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInputLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "The human driver's input reading (a driver on keys and one on a pad stick), 100,000 frames per "
        "iteration on\nscripted devices, beside a plain loop reading the same controls with the same "
        "formulas. Goal: at most 2 x\nthe plain loop and under 5 microseconds per frame.\n");
    // Needs both times, so a filtered run prints no ratio. As an example, 0.05 s per iteration
    // prints as 0.5 us/frame.
    if (g_fDriver > 0.0 && g_fPlain > 0.0)
        std::printf("driver %.3f us/frame, plain loop %.3f us/frame: %.3f x (goal at most 2 x, under 5 us)\n",
                    1e6 * g_fDriver / kFrames, 1e6 * g_fPlain / kFrames, g_fDriver / g_fPlain);
    return result;
}
