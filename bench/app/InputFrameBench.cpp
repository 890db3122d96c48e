// One frame of input: every device read and 200 bound actions updated, with the
// frame's events delivered. Measured on scripted devices and on the real back end
// (SDL, with two virtual pads), beside a flat hand-written loop that reads the same
// key states and evaluates 200 two-key actions over plain arrays.
#include "../BenchMain.h"

#include "app/input/AppInputEvents.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "platform/input/InputScript.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kActions = 200;

// 200 actions: each one or two combos of one or two controls of any device.
void BindActions(CVoskInputManager& manager)
{
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < kActions; ++i) {
        CVoskRCPtr<CVoskBindedAction> action = manager.CreateAction(3000 + i, "Bench");
        const std::uint32_t combos = 1 + next(2);
        for (std::uint32_t c = 0; c < combos; ++c) {
            CVoskInputDevice* device = manager.GetDeviceAt(next(manager.GetDeviceCount()));
            const auto& controls = device->GetControls();
            const std::int32_t combo = action->AddCombo(controls[next(controls.GetSize())].Get());
            if (next(2))
                action->AddControlToCombo(controls[next(controls.GetSize())].Get(), combo);
        }
    }
}

class CCountingSink : public CVoskInputEventSink {
public:
    void OnKeyDown(CVoskInputDevice*, CVoskInputProperty*) override { ++events; }
    void OnActionPressed(CVoskBindedAction*) override { ++events; }
    std::uint64_t events = 0;
};

void RunFrames(benchmark::State& state, CVoskInputManager& manager, std::uint8_t* keys)
{
    CCountingSink sink;
    float time = 0.0f;
    std::uint32_t frame = 0;
    for (auto _ : state) {
        if (keys)
            keys[0x1E] = (++frame & 8) ? 0x80 : 0; // a key that comes and goes
        time += 0.01f;
        manager.Update(time);
        DispatchInputEvents(manager, sink);
    }
    benchmark::DoNotOptimize(sink.events);
}

void BM_InputFrameScripted(benchmark::State& state)
{
    CInputScript script;
    CInputScript::Device& keyboard = script.AddKeyboard();
    script.AddMouse();
    script.AddJoystick();
    script.AddJoystick();
    InputLayerUseScript(&script);
    {
        CVoskInputManager manager;
        manager.Initialize(nullptr, nullptr);
        BindActions(manager);
        RunFrames(state, manager, keyboard.aucKeys);
    }
    InputLayerUseScript(nullptr);
}
BENCHMARK(BM_InputFrameScripted);

void BM_InputFrameSdl(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    {
        CVoskInputManager manager;
        manager.Initialize(nullptr, nullptr);
        BindActions(manager);
        RunFrames(state, manager, nullptr);
        state.counters["devices"] = manager.GetDeviceCount();
        manager.Shutdown();
    }
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
        if (SDL_JoystickIsVirtual(i))
            SDL_JoystickDetachVirtual(i);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}
BENCHMARK(BM_InputFrameSdl);

// The flat reference: 106 key bytes to floats, then 200 actions of two keys.
void BM_ReferenceFlatLoop(benchmark::State& state)
{
    std::uint8_t keys[256] = {};
    std::vector<float> now(KEYB_COUNT, 0.0f);
    std::vector<float> before(KEYB_COUNT, 0.0f);
    std::vector<int> first(kActions);
    std::vector<int> second(kActions);
    for (int i = 0; i < kActions; ++i) {
        first[i] = (i * 7) % KEYB_COUNT;
        second[i] = (i * 13 + 5) % KEYB_COUNT;
    }
    std::vector<std::uint8_t> changed(kActions);
    std::uint32_t frame = 0;
    for (auto _ : state) {
        keys[0x1E] = (++frame & 8) ? 0x80 : 0;
        before.swap(now);
        for (int k = 0; k < KEYB_COUNT; ++k)
            now[k] = (keys[VoskKeyScanCode(k)] & 0x80) ? 1.0f : 0.0f;
        for (int i = 0; i < kActions; ++i) {
            const bool pressed = now[first[i]] > 0.001f && now[second[i]] > 0.001f;
            const bool was = before[first[i]] > 0.001f && before[second[i]] > 0.001f;
            changed[i] = pressed != was;
        }
        benchmark::DoNotOptimize(changed.data());
    }
}
BENCHMARK(BM_ReferenceFlatLoop);

// The like-for-like reference: a plain SDL program reading the same devices
// (keyboard, mouse and the two virtual pads) each frame into one value per
// control, and updating 200 actions of the same shape over the same controls
// (one or two combos of one or two controls, drawn with the same generator
// over the same devices), counting the presses and releases.
void BM_ReferenceSdlFrame(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    std::vector<SDL_Joystick*> pads;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickIsVirtual(i))
            pads.push_back(SDL_JoystickOpen(i));
    // The devices and control counts the manager finds, in its order.
    struct Device {
        std::uint16_t kind;
        std::size_t first, count; // the device's values in the value array
        SDL_Joystick* pad;
    };
    std::vector<Device> devices;
    std::size_t values = 0;
    {
        CVoskInputManager manager;
        manager.Initialize(nullptr, nullptr);
        std::size_t padIndex = 0;
        for (std::uint32_t d = 0; d < manager.GetDeviceCount(); ++d) {
            CVoskInputDevice* device = manager.GetDeviceAt(d);
            const std::size_t count = device->GetControls().GetSize();
            SDL_Joystick* pad = nullptr;
            if (device->GetKind() == VOSK_DEVICE_JOYSTICK || device->GetKind() == VOSK_DEVICE_PAD)
                pad = padIndex < pads.size() ? pads[padIndex++] : nullptr;
            devices.push_back({device->GetKind(), values, count, pad});
            values += count;
        }
        manager.Shutdown();
    }
    // The actions: the same draws as BindActions, as indices into the values.
    struct Combo {
        std::size_t a, b; // b == a for a combo of one control
    };
    std::vector<std::vector<Combo>> actions(kActions);
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < kActions && !devices.empty(); ++i) {
        const std::uint32_t combos = 1 + next(2);
        for (std::uint32_t c = 0; c < combos; ++c) {
            const Device& device = devices[next(std::uint32_t(devices.size()))];
            const std::size_t a = device.first + next(std::uint32_t(device.count));
            std::size_t b = a;
            if (next(2))
                b = device.first + next(std::uint32_t(device.count));
            actions[std::size_t(i)].push_back({a, b});
        }
    }
    std::vector<float> now(values, 0.0f);
    std::vector<std::uint8_t> pressed(kActions, 0);
    std::uint64_t events = 0;
    for (auto _ : state) {
        SDL_PumpEvents();
        int keyCount = 0;
        const Uint8* keys = SDL_GetKeyboardState(&keyCount);
        int dx = 0, dy = 0;
        const Uint32 buttons = SDL_GetRelativeMouseState(&dx, &dy);
        for (const Device& device : devices) {
            float* out = now.data() + device.first;
            switch (device.kind) {
            case VOSK_DEVICE_KEYBOARD:
                for (std::size_t k = 0; k < device.count; ++k)
                    out[k] = keys[(k + 4) % std::size_t(keyCount)] ? 1.0f : 0.0f;
                break;
            case VOSK_DEVICE_MOUSE:
                for (std::size_t k = 0; k < device.count; ++k)
                    out[k] = k == 0 ? float(dx) : k == 1 ? float(dy) : (buttons >> (k - 2)) & 1 ? 1.0f : 0.0f;
                break;
            default: {
                if (!device.pad)
                    break;
                const std::size_t axes = std::size_t(SDL_JoystickNumAxes(device.pad));
                const std::size_t count = std::size_t(SDL_JoystickNumButtons(device.pad));
                for (std::size_t k = 0; k < device.count; ++k) {
                    if (k < axes)
                        out[k] = float(SDL_JoystickGetAxis(device.pad, int(k))) / 32767.0f;
                    else if (k - axes < count)
                        out[k] = SDL_JoystickGetButton(device.pad, int(k - axes)) ? 1.0f : 0.0f;
                }
                break;
            }
            }
        }
        for (std::size_t i = 0; i < actions.size(); ++i) {
            bool down = false;
            for (const Combo& combo : actions[i])
                down = down || (now[combo.a] > 0.5f && now[combo.b] > 0.5f);
            events += down != (pressed[i] != 0);
            pressed[i] = down;
        }
    }
    benchmark::DoNotOptimize(events);
    state.counters["devices"] = double(devices.size());
    for (SDL_Joystick* pad : pads)
        SDL_JoystickClose(pad);
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
        if (SDL_JoystickIsVirtual(i))
            SDL_JoystickDetachVirtual(i);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}
BENCHMARK(BM_ReferenceSdlFrame);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Input frame: all devices read, 200 actions updated and the frame's events\n"
        "delivered. Goal: under 50 us per frame. References: a flat loop over plain\n"
        "arrays (106 keys, 200 two-key actions), the least any input code must do; and\n"
        "BM_ReferenceSdlFrame beside BM_InputFrameSdl: plain SDL reading the same devices\n"
        "(keyboard, mouse, two virtual pads) and updating 200 actions of the same shape.\n");
}
