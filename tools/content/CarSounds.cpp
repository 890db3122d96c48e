// The demo car's sounds (see CarMaker.h): the engine layers' looping samples,
// the race cars' other sounds, and their sound types.
#include "CarMaker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace content {

namespace {

// A short sound of a generator: mono, 22050 Hz.
template <class Wave>
CarSample Synth(const char* file, double seconds, Wave wave)
{
    // The frame count below is cut to a whole number: 0.25 s gives 5512 frames.
    CarSample sample{file, 22050, {}};
    // The seed is fixed, so each run writes the same samples, and all sounds made here start from
    // the same noise sequence.
    std::uint32_t noise = 4057u;
    const int frames = int(seconds * sample.rate);
    for (int i = 0; i < frames; ++i) {
        // The unsigned product wraps at 32 bits, which the generator relies on.
        noise = noise * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a generator repeat quickly. The result
        // runs from -0.5 to just under 0.5.
        const double n = double(noise >> 8) / double(1u << 24) - 0.5;
        const double v = wave(double(i) / sample.rate, n);
        // The clamp keeps the value within 30000 either way, so the cast to 16 bits can't
        // overflow.
        sample.samples.push_back(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000.0)));
    }
    return sample;
}

} // namespace

std::vector<CarSample> CarSamples()
{
    // Whole numbers of firing cycles in each loop, so it joins without a click.
    const struct {
        const char* file;
        // At 0.5 s the three layers hold 20, 40 and 80 full cycles. A new pitch or length has to
        // keep this product whole.
        double fundamental;
        double seconds;
        // Scales the noise: 0.15 gives at most 0.0225 either way, 0.5 gives 0.075.
        double rasp;
    } layers[3] = {{"data/sound/kestrel_idle.wav", 40.0, 0.5, 0.15},
                   {"data/sound/kestrel_low.wav", 80.0, 0.5, 0.3},
                   {"data/sound/kestrel_high.wav", 160.0, 0.5, 0.5}};
    std::vector<CarSample> samples;
    for (const auto& l : layers) {
        CarSample sample{l.file, 22050, {}};
        const int frames = int(l.seconds * sample.rate);
        // Two oscillators by rotation (the fundamental and its octave): no
        // sine per sample.
        const double step = 2 * kPi * l.fundamental / sample.rate;
        // Each pair is a point on the unit circle that starts at angle 0 and turns by a fixed step
        // per sample; its y is the sine.
        double c1 = std::cos(step), s1 = std::sin(step), x1 = 1.0, y1 = 0.0;
        double c2 = std::cos(2 * step), s2 = std::sin(2 * step), x2 = 1.0, y2 = 0.0;
        std::uint32_t noise = 977u;
        for (int i = 0; i < frames; ++i) {
            const double phase = std::fmod(double(i) / sample.rate * l.fundamental, 1.0);
            noise = noise * 1664525u + 1013904223u;
            const double grit = (double(noise >> 8) / double(1u << 24) - 0.5) * l.rasp * 0.3;
            // The short pulse fills 15 % of a cycle at 1.0 and the rest at -0.18, which nearly
            // cancels its mean. The parts add up to at most 0.975, so the clamp leaves them
            // unchanged.
            const double v = 0.45 * y1 + 0.25 * y2 + 0.2 * (phase < 0.15 ? 1.0 : -0.18) + grit;
            sample.samples.push_back(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000.0)));
            // Both new coordinates need the old x and y, so they are worked out before either is
            // overwritten.
            const double nx1 = x1 * c1 - y1 * s1, ny1 = x1 * s1 + y1 * c1;
            const double nx2 = x2 * c2 - y2 * s2, ny2 = x2 * s2 + y2 * c2;
            x1 = nx1;
            y1 = ny1;
            x2 = nx2;
            y2 = ny2;
        }
        samples.push_back(std::move(sample));
    }
    // The race cars' impacts, scrape, surfaces, skid, fire and turbo.
    const double pi = kPi;
    // Returns a wave that owns copies of pitch and decay, since it is called after thud has
    // returned. The decay brings the light hit down to about 1 % by its end (18 * 0.25 = 4.5).
    auto thud = [pi](double pitch, double decay) {
        return [=](double t, double n) {
            return (0.6 * std::sin(2 * pi * pitch * t) + 0.5 * n) * std::exp(-t * decay);
        };
    };
    // Heavier hits are lower, longer and fade more slowly.
    samples.push_back(Synth("data/sound/car_impact_light.wav", 0.25, thud(180.0, 18.0)));
    samples.push_back(Synth("data/sound/car_impact_medium.wav", 0.4, thud(120.0, 10.0)));
    samples.push_back(Synth("data/sound/car_impact_heavy.wav", 0.6, thud(70.0, 6.0)));
    samples.push_back(Synth("data/sound/car_slide.wav", 0.5, [](double, double n) { return 0.5 * n; }));
    samples.push_back(Synth("data/sound/car_dust.wav", 1.0, [](double, double n) { return 0.3 * n; }));
    // The noise swells between 0.4 and 1.0 of its level six times in the one second, so the swell
    // meets itself at the loop.
    samples.push_back(Synth("data/sound/car_water.wav", 1.0, [pi](double t, double n) {
        return 0.3 * n * (0.7 + 0.3 * std::sin(2 * pi * 6 * t));
    }));
    samples.push_back(Synth("data/sound/car_skid.wav", 0.5,
                            [pi](double t, double n) { return 0.4 * std::sin(2 * pi * 900 * t) + 0.2 * n; }));
    // The level is captured under its own name by an initialiser, because a structured binding
    // can't be captured directly before C++20.
    for (const auto& [file, level] :
         {std::pair{"data/sound/car_fire_low.wav", 0.2}, std::pair{"data/sound/car_fire_medium.wav", 0.35},
          std::pair{"data/sound/car_fire_high.wav", 0.5}})
        samples.push_back(Synth(file, 1.0, [level = level](double, double n) { return level * n; }));
    // The pitch rises at twice the rate in the formula, as t also multiplies the sweep: from 400
    // Hz to 1600 Hz at 0.3 s.
    samples.push_back(Synth("data/sound/car_turbo_ignite.wav", 0.3, [pi](double t, double) {
        return 0.5 * std::sin(2 * pi * (400 + 2000 * t) * t);
    }));
    samples.push_back(Synth("data/sound/car_turbo_stream.wav", 0.5, [pi](double t, double n) {
        return 0.3 * std::sin(2 * pi * 1200 * t) + 0.1 * n;
    }));
    return samples;
}

// Pairs each sound type with the file name of its sample, without folder and extension. The types
// are the names that EngineSound and VehicleSoundFiles write, so a new sample needs an entry here
// as well.
std::vector<std::pair<std::string, std::string>> CarSoundTypes()
{
    return {{"KESTREL_IDLE", "kestrel_idle"},
            {"KESTREL_LOW", "kestrel_low"},
            {"KESTREL_HIGH", "kestrel_high"},
            {"CAR_IMPACT_LIGHT", "car_impact_light"},
            {"CAR_IMPACT_MEDIUM", "car_impact_medium"},
            {"CAR_IMPACT_HEAVY", "car_impact_heavy"},
            {"CAR_SLIDE", "car_slide"},
            {"CAR_DUST", "car_dust"},
            {"CAR_WATER", "car_water"},
            {"CAR_SKID", "car_skid"},
            {"CAR_FIRE_LOW", "car_fire_low"},
            {"CAR_FIRE_MEDIUM", "car_fire_medium"},
            {"CAR_FIRE_HIGH", "car_fire_high"},
            {"CAR_TURBO_IGNITE", "car_turbo_ignite"},
            {"CAR_TURBO_STREAM", "car_turbo_stream"}};
}

} // namespace content
