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

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Input frame: all devices read, 200 actions updated and the frame's events\n"
        "delivered. Goal: under 50 us per frame. Reference: a flat loop over plain\n"
        "arrays (106 keys, 200 two-key actions), the least any input code must do.\n");
}
