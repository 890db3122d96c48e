// The engine-sound file of the sound benchmarks: kLayers layers over kGears
// gears, every curve kPoints points.
#pragma once

#include <cmath>
#include <string>

namespace bench_car {

// Builds the text of an engine ini file in memory, the same on every call. EngineFile nests layer,
// gear and curve, giving 4 x 5 x 16 = 320 curves, and takes each y from PointY. A curve's index
// picks both its name and its wave, so the order of the names matters.
constexpr int kLayers = 4;
constexpr int kGears = 5;
constexpr int kPoints = 8;

// Curve points: x 0, 14, 28 ... 98; y a wave that differs per layer, gear and curve.
inline int PointY(int layer, int gear, int curve, int i)
{
    // The sine keeps y within 10 to 110 and the cast drops the fraction: with layer, gear and
    // curve 0, i = 1 gives 92.2, so 92.
    return static_cast<int>(60.0 + 50.0 * std::sin(0.7 * i + layer + 0.3 * gear + 0.5 * curve));
}

inline std::string EngineFile()
{
    static const char* const kNames[16] = {
        "VolumeUp",      "VolumeDown",      "PitchUp",       "PitchDown",
        "CutOffFreqUp",  "CutOffFreqDown",  "ResonanceUp",   "ResonanceDown",
        "DistortionUp",  "DistortionDown",  "MixLowPassUp",  "MixLowPassDown",
        "MixBandPassUp", "MixBandPassDown", "MixOriginalUp", "MixOriginalDown"};
    // Both RPM lists hold five fixed entries to match kGears; changing kGears means changing them
    // too.
    std::string s = "[general]\nNrGears=" + std::to_string(kGears) +
                    "\nIs3DSound=1\nMinRPMRanges=800,1500,2000,2500,3000\n"
                    "MaxRPMRanges=5000,5500,6000,6000,6500\nNrLayers=" +
                    std::to_string(kLayers) + "\n";
    for (int l = 0; l < kLayers; ++l) {
        s += "[Layer" + std::to_string(l) + "]\nSoundNamePCM=pcm\nSoundNameVAG=ENGINE\nEnabled=1\n";
        for (int g = 0; g < kGears; ++g) {
            s += "[Layer" + std::to_string(l) + "_Gear" + std::to_string(g) + "]\n";
            for (int c = 0; c < 16; ++c) {
                std::string xs, ys;
                for (int i = 0; i < kPoints; ++i) {
                    xs += (i ? "," : "") + std::to_string(i * 14);
                    // The pitch pair, curves 2 and 3, moves down by 60 to lie round zero: 92
                    // becomes 32.
                    ys += (i ? "," : "") + std::to_string(PointY(l, g, c, i) - (c == 2 || c == 3 ? 60 : 0));
                }
                s += std::string("Nr") + kNames[c] + "CtrlPoints=" + std::to_string(kPoints) + "\nX" +
                     kNames[c] + "CtrlPoints=" + xs + "\nY" + kNames[c] + "CtrlPoints=" + ys + "\n";
            }
            s += "RpmPopsBorder=90\nRpmPopsBorderRand=50\nRpmPopsBorderAmount=25\nRpmPopsDescendRand=0\n"
                 "RpmPopsDescendAmount=75\nCutOffFreqRandomness=10\n";
        }
    }
    return s;
}

} // namespace bench_car
