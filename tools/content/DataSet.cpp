// The demo data set's description and its making (see the header).
#include "DataSet.h"

#include "AIData.h"
#include "ArchivePacker.h"
#include "CarMaker.h"
#include "ContentWriters.h"
#include "FontAtlas.h"
#include "GameTables.h"
#include "MenuControlScenes.h"
#include "MenuMaker.h"
#include "OverlayMaker.h"
#include "SceneMaker.h"
#include "ShadowModelMaker.h"
#include "TrackEffects.h"
#include "TrackLights.h"
#include "TrackLook.h"
#include "TrackMaker.h"
#include "TrackObjects.h"
#include "VideoMaker.h"
#include "menus/AfterRaceScenes.h"
#include "menus/FrontEndSelectScenes.h"
#include "menus/OptionsMediaScenes.h"
#include "menus/QuickStartContent.h"

#include "app/frame/AppStartUpSettings.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskFileProvider.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "physics/NiVoskPhysicsStreamable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace content {

namespace {

// A small deterministic noise source (fixed seed, no library state).
struct Noise {
    // The whole state of the generator. Two sources with the same seed give the same numbers,
    // which keeps the made sounds equal from run to run.
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed) {}
    double Next()
    {
        // A linear congruential step; the unsigned overflow is the intended modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped, as they are the least random ones of such a generator. The
        // upper 24 are scaled to -1 up to, but not including, 1. A state of 0 steps to 1013904223,
        // which gives 3960563 / 2^24 = 0.236 and so about -0.53.
        return double(state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

// Clamping comes before the scaling, so a loud wave is cut flat instead of wrapping round in 16
// bits. Full scale is 32000, a little below the type's limit: 0.5 becomes 16000 and 1.7 becomes
// 32000.
std::int16_t Sample(double v) { return std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0)); }

// --- Sounds: each a generator of mono or stereo samples.

struct SoundSpec {
    const char* file;
    int rate;
    int channels;
    // The length is cut down to whole frames in MakeSound: 0.05 s at 22050 Hz is 1102.5 and gives
    // 1102 frames.
    double seconds;
    // Called once for each channel of each frame, with t in seconds from the start of the sound.
    // The noise source moves on with every Next, so a wave that uses it depends on the calls made
    // before.
    std::function<double(double t, int channel, Noise& noise)> wave;
    // A wave of time alone (no noise) is computed in parts on several threads.
    bool ofTimeAlone = false;
};

const std::vector<SoundSpec>& Sounds()
{
    // Static, so the elements stay in place for the whole run: MakeDataSet's threads keep
    // references to them, and it later looks up the name of a failed sound by the same index.
    static const std::vector<SoundSpec> sounds = {
        {"tone440.wav", 22050, 1, 1.0,
         [](double t, int, Noise&) { return 0.5 * std::sin(2 * kPi * 440 * t); }},
        {"click.wav", 22050, 1, 0.05, [](double t, int, Noise& n) { return n.Next() * std::exp(-t * 80.0); }},
        {"horn.wav", 22050, 1, 0.6,
         [](double t, int, Noise&) {
             // Two sines of 350 and 440 Hz can add up to 2, so 0.4 keeps the peak at 0.8. The last
             // factor ramps the volume up over the first 0.02 s, which avoids a click at the
             // start.
             return 0.4 * (std::sin(2 * kPi * 350 * t) + std::sin(2 * kPi * 440 * t)) * std::min(1.0, t * 50);
         }},
        // One whole number of engine cycles, so the loop joins without a click.
        {"engine.wav", 22050, 1, 0.5,
         [](double t, int, Noise&) {
             // A 60 Hz sawtooth with a 120 Hz sine on top. In 0.5 s they make 30 and 60 whole
             // cycles, so a change of pitch or length has to keep both counts whole.
             const double phase = std::fmod(t * 60.0, 1.0);
             return 0.6 * (phase * 2.0 - 1.0) * 0.7 + 0.3 * std::sin(2 * kPi * 120 * t);
         }},
        {"wind.wav", 22050, 1, 2.0,
         [](double t, int, Noise& n) { return 0.3 * n.Next() * (0.6 + 0.4 * std::sin(2 * kPi * 0.5 * t)); }},
        {"menumove.wav", 22050, 1, 0.08,
         [](double t, int, Noise&) { return 0.5 * std::sin(2 * kPi * 880 * t) * (1.0 - t / 0.08); }},
        {"menuselect.wav", 22050, 1, 0.15,
         [](double t, int, Noise&) {
             // The pitch steps up at 0.07 s while one straight fade runs to zero at the sound's
             // end, 0.15 s. The divisor has to follow the seconds field if the length changes.
             return 0.5 * std::sin(2 * kPi * (t < 0.07 ? 660 : 990) * t) * (1.0 - t / 0.15);
         }},
        // A cheat taken: three rising notes.
        {"cheater.wav", 22050, 1, 0.36,
         [](double t, int, Noise&) {
             static const double notes[3] = {523.25, 659.25, 783.99};
             // Each note lasts 0.12 s and has its own fade. At t = 0.30 the step is 2, local is
             // 0.06 and the fade stands at 0.5. The min keeps a time at the very end from indexing
             // past the third note.
             const int step = std::min(2, int(t / 0.12));
             const double local = t - 0.12 * step;
             return 0.45 * std::sin(2 * kPi * notes[step] * t) * (1.0 - local / 0.12);
         }},
        // Falling where the confirmation rises; the refusal a low buzz; the
        // start a rising three-note chime.
        {"menucancel.wav", 22050, 1, 0.15,
         [](double t, int, Noise&) {
             // The same shape as menuselect.wav with its two pitches swapped.
             return 0.5 * std::sin(2 * kPi * (t < 0.07 ? 990 : 660) * t) * (1.0 - t / 0.15);
         }},
        {"menudenied.wav", 22050, 1, 0.2,
         [](double t, int, Noise&) {
             // A square wave: the first half of each 140 Hz cycle is +1 and the second half -1,
             // before the volume and the fade.
             const double phase = std::fmod(t * 140.0, 1.0);
             return 0.4 * (phase < 0.5 ? 1.0 : -1.0) * (1.0 - t / 0.2);
         }},
        {"menustart.wav", 22050, 1, 0.6,
         [](double t, int, Noise&) {
             // Three notes of 0.2 s under one common fade, where cheater.wav lets each note fade
             // by itself.
             const double pitch = t < 0.2 ? 523.25 : t < 0.4 ? 659.25 : 783.99;
             return 0.5 * std::sin(2 * kPi * pitch * t) * (1.0 - t / 0.6);
         }},
        // Four bars of a chord progression, stereo, loops cleanly.
        {"music.wav", 44100, 2, 4.0,
         [](double t, int channel, Noise&) {
             static const double roots[4] = {220.0, 174.61, 261.63, 196.0};
             // One bar a second: t = 1.5 falls in bar 1 and plays the root 174.61. The min guards
             // the array at the end of the four seconds.
             const int bar = std::min(3, int(t));
             const double r = roots[bar];
             // A pulse twice a second: the volume is 1.0 at the start of each half second and
             // falls to 0.2 in its middle.
             const double env = 0.6 + 0.4 * std::cos(2 * kPi * std::fmod(t, 0.5) / 0.5);
             // The chord is split over the channels: the left has the root and its fifth (1.5),
             // the right the major third (1.25) and the octave (2). Each side can reach 1.5, which
             // the factor 0.25 below brings to at most 0.375.
             const double voice =
                 channel == 0 ? std::sin(2 * kPi * r * t) + 0.5 * std::sin(2 * kPi * r * 1.5 * t)
                              : std::sin(2 * kPi * r * 1.25 * t) + 0.5 * std::sin(2 * kPi * r * 2 * t);
             return 0.25 * voice * env;
         },
         true},
    };
    return sounds;
}

bool MakeSound(const std::string& folder, const SoundSpec& spec)
{
    const int frames = int(spec.seconds * spec.rate);
    // One block for all channels, interleaved: channel c of frame i is at i * channels + c, the
    // order WriteWave puts out.
    std::vector<std::int16_t> samples(std::size_t(frames) * std::size_t(spec.channels));
    // Fills the frames from "from" up to but not including "to". Several calls may run at once
    // because their ranges do not overlap and the vector is not resized meanwhile.
    auto make = [&](int from, int to) {
        // Every call starts the noise afresh from the same seed. A noisy wave cut into parts would
        // therefore repeat the same noise in each part, which is why only waves marked ofTimeAlone
        // are split.
        Noise noise(12345);
        for (int i = from; i < to; ++i)
            for (int c = 0; c < spec.channels; ++c)
                samples[std::size_t(i) * std::size_t(spec.channels) + std::size_t(c)] =
                    Sample(spec.wave(double(i) / spec.rate, c, noise));
    };
    if (spec.ofTimeAlone) {
        constexpr int kParts = 4;
        // Threads take parts 1 to 3 and the calling thread does part 0. For music.wav, 176400
        // frames give four parts of 44100. Multiplying before dividing spreads any remainder, so
        // the parts meet without gaps and the last ends exactly at frames.
        std::vector<std::thread> parts;
        for (int k = 1; k < kParts; ++k)
            parts.emplace_back(make, frames * k / kParts, frames * (k + 1) / kParts);
        make(0, frames / kParts);
        // The parts must all be finished before the samples are written, and a std::thread
        // destroyed without a join would end the program.
        for (std::thread& part : parts)
            part.join();
    } else {
        make(0, frames);
    }
    return WriteWave(folder + "/" + spec.file, spec.rate, spec.channels, samples);
}

// --- Sound types: one ini file per batch.

struct SoundTypeSpec {
    // The type's own name, apart from the wave file's: several types may share one file, as TONE
    // and sirene both use tone440.
    const char* name;
    const char* file; // without extension
    // NORMAL or STREAMED in the lists below; STREAMED is used for the menu music.
    const char* playback;
    float volume;
    int priority;
    float minRange;
    float maxRange;
    // Group names from SoundGroups, separated by commas when a type belongs to more than one, as
    // in "SFX,GAMESOUND".
    const char* groups;
    bool preload;
};

IniText SoundTypes(const std::vector<SoundTypeSpec>& types)
{
    IniText ini;
    // The count is taken from the list, so it agrees with the sections SndType0, SndType1 and so
    // on that follow. An empty list gives this section alone, with a count of 0.
    ini.Add("SndTypeGeneral").lines = {{"NrSndTypes", std::to_string(types.size())}};
    for (std::size_t i = 0; i < types.size(); ++i) {
        const SoundTypeSpec& t = types[i];
        IniText::Section& s = ini.Add("SndType" + std::to_string(i));
        s.lines = {{"Name", t.name},
                   {"FileName", t.file},
                   {"PreloadOnSndTypeCreate", t.preload ? "1" : "0"},
                   {"UnloadOnSndSourceDestroy", "0"},
                   {"Volume", IniNumber(t.volume)},
                   {"Reverb", "0"},
                   {"Priority", std::to_string(t.priority)},
                   {"PlaybackType", t.playback},
                   {"RangeInMeters", "0"},
                   {"MinRange", IniNumber(t.minRange)},
                   {"MaxRange", IniNumber(t.maxRange)},
                   {"SndGroups", t.groups}};
    }
    return ini;
}

// --- Images.

Image Gradient(std::uint32_t w, std::uint32_t h)
{
    // Both sides must be at least 2, since the colours are divided by width - 1 and height - 1.
    Image image(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.At(x, y);
            // Red rises from 0 to 255 across the picture, green does so downwards and blue runs
            // against red. In a width of 128, x = 64 gives red 128 and blue 127.
            p[0] = std::uint8_t(x * 255 / (w - 1));
            p[1] = std::uint8_t(y * 255 / (h - 1));
            p[2] = std::uint8_t(255 - x * 255 / (w - 1));
            p[3] = 255;
        }
    }
    return image;
}

Image Stripes(std::uint32_t w, std::uint32_t h)
{
    Image image(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.At(x, y);
            // Diagonal bands: pixels with x + y from 0 to 7 are on, 8 to 15 off, and so on. The
            // off bands are half transparent, which only formats with an alpha channel can keep.
            const bool on = ((x + y) / 8) % 2 == 0;
            p[0] = on ? 250 : 30;
            p[1] = on ? 210 : 30;
            p[2] = on ? 40 : 30;
            p[3] = on ? 255 : 128;
        }
    }
    return image;
}

// --- Ini files of the application frame.

// The game's start-up settings of a section, as key=value lines.
std::vector<std::pair<std::string, std::string>> StartUpLines(const char* section)
{
    std::vector<std::pair<std::string, std::string>> lines;
    // Keeps the order of the settings table and compares section names exactly. A section without
    // settings gives an empty list.
    for (const SAppStartUpSetting& setting : AppStartUpSettings())
        if (std::string(setting.pcSection) == section)
            lines.emplace_back(setting.pcKey, setting.pcValue);
    return lines;
}

IniText MainSettings()
{
    IniText ini;
    // This has to stay the last section until the start-up lines below are added, because they go
    // to sections.back().
    ini.Add("General").lines = {{"DisableSound", "0"},
                                {"ScreenShotMode", "0"},
                                {"EnableScreenShot", "0"},
                                {"GlobalWaypointDebugFlag", "0"},
                                {"GlobalFogEnabledFlag", "1"},
                                // The hull effect is off; its bitmap is in the data set.
                                {"EffectHullType", "0"},
                                {"EffectHullBitmap", "e_bonus_repair.tga"},
                                // The start-up show plays the intro videos.
                                {"DisableIntro", "0"},
                                // A race opens with the track's introduction
                                // flight before the line-up.
                                {"EnableLevelIntroduction", "1"}};
    // The language, the start-up modes and the fonts are the game's own
    // start-up settings, which it also takes when this file cannot be read.
    for (const auto& line : StartUpLines("General"))
        ini.sections.back().lines.push_back(line);
    // The title screen waits half a minute for start, then fades into the
    // intro videos again.
    // The start-up modes: the front-end menus, then a race.
    ini.Add("Boot").lines = StartUpLines("Boot");
    ini.Add("SplashScreen").lines = {{"WaitTime", "30"}, {"FadeTime", "1.5"}};
    // The card's messages stay a second: the start-up loads the saved game
    // behind the scenes, through messages nobody sees.
    ini.Add("MemoryCardPC").lines = {
        {"MessageTime", "1"}, {"ActionMessageTime", "1"}, {"ActionDelayTime", "0.5"}};
    ini.Add("RenderOptionsGeneral").lines = {{"MipMapByDefault", "1"}};
    ini.Add("RenderOptionsPC").lines = {{"WorldSpaceEnvMapping", "1"}, {"ShowDialog", "0"}};
    ini.Add("Fonts").lines = StartUpLines("Fonts");
    // The race's settings at their defaults.
    ini.Add("GlobalPhysicsOptionsPC").lines = {{"RayCastCars", "1"},     {"PhysicsFrameRate", "60"},
                                               {"MinDeltaT", "0.01"},    {"InitializeSimulationTime", "-1"},
                                               {"Gravity", "0,0,-9.81"}, {"SimulateFixedTimeStep", "1"}};
    ini.Add("Optimize").lines = {{"CoronaRayCastAllowed", "1"}, {"CoronaVisibilityPercentage", "100"}};
    ini.Add("ChunkSystem").lines = {
        {"IgoreUnknownChunks", "1"}, {"UploadUnknownNodes", "0"}, {"UploadUnknownGeometry", "0"}};
    AddDedicatedObjectSettings(ini, false);
    AddGameDataSettings(ini);
    AddQuickStartSettings(ini);
    return ini;
}

IniText SoundGroups()
{
    static const char* const groups[] = {"SFX",   "MUSIC",  "WIND",   "GAMESOUND",
                                         "TURBO", "VOICES", "GAMEFX", "MUSIC_FADE"};
    IniText ini;
    // Three section references are held at once while sections are still being added. That works
    // because a deque's push_back leaves references to its elements valid; with a vector they
    // could dangle.
    IniText::Section& list = ini.Add("SndGroups");
    // The count is written by hand and must match the groups array and the loop limit. It goes in
    // first and is turned to the end below: Count, Group0 ... Group7 becomes Group0 ... Group7,
    // Count.
    list.lines.push_back({"Count", "8"});
    IniText::Section& volumes = ini.Add("SndGroupVolumes");
    IniText::Section& pitches = ini.Add("SndGroupPitch");
    for (int i = 0; i < 8; ++i) {
        list.lines.push_back({"Group" + std::to_string(i), groups[i]});
        // Volume and pitch are keyed by the group's own name, unlike the list, which is keyed by
        // number.
        volumes.lines.push_back({groups[i], "1"});
        pitches.lines.push_back({groups[i], "1"});
    }
    // The group names are the first Count lines of the section.
    std::rotate(list.lines.begin(), list.lines.begin() + 1, list.lines.end());
    return ini;
}

IniText PreloadList()
{
    // The files named here are made elsewhere in this data set, such as the font files in
    // MakeDataSet's font loop and demo.nif with the demo scene. Renaming one there means changing
    // its entry here too.
    IniText ini;
    ini.Add("Batch0").lines = {{"Destination", "INIRawText"},
                               {"DefaultFolder", "ini"},
                               {"0", "deffont.ini"},
                               {"1", "smallfont.ini"}};
    ini.Add("Batch1").lines = {{"Destination", "TextureCache"},
                               {"DefaultFolder", "bitmaps"},
                               {"0", "deffont.nif"},
                               {"1", "gradient.tga"},
                               {"2", "stripes.bmp"}};
    ini.Add("Batch2").lines = {{"Destination", "MiscNifCache"},
                               {"DefaultFolder", "nif"},
                               {"DefaultParam", "VOSK_ROOT_OBJECT_NAME"},
                               {"0", "demo.nif"}};
    ini.Add("Batch3").lines = {
        {"Destination", "PhysicsGeomCache"}, {"DefaultFolder", "nif"}, {"0", "demo.nif,,RedBox"}};
    return ini;
}

// The cars' detail levels at their defaults: distances and the level each
// piece of work needs.
IniText UpdateStateSettingsIni()
{
    IniText ini;
    ini.Add("distances").lines = {{"Min", "0.000000"},
                                  {"Low", "125.000000"},
                                  {"Medium", "300.000000"},
                                  {"High", "450.000000"},
                                  {"Max", "600.000000"}};
    // The levels on the right are the names of the distances above, written in lower case;
    // "unknown" is none of them.
    ini.Add("switches").lines = {
        {"Lighting", "medium"},     {"SkidMarkNew", "medium"}, {"SkidMarkExisting", "medium"},
        {"Shadow", "low"},          {"Effects", "low"},        {"Driver", "low"},
        {"UpdateLights", "medium"}, {"UpdateWheels", "low"},   {"UpdateDriver", "low"},
        {"FixedDetail", "unknown"}};
    return ini;
}

// The skid marks' rubber: dark across the mark, lighter at its edges, 256
// texels along it (the marks repeat it every eight points).
Image SkidTexture()
{
    Image image(32, 256);
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            std::uint8_t* p = image.At(x, y);
            // Distance in texels to the nearer side, the same from left and right: x = 0 and x =
            // 31 give 0, x = 15 and x = 16 give 15.
            const int edge = int(x < 16 ? x : 31 - x);
            // A grey from 20 to 30 in a fixed pattern, so the rubber has some grain without a
            // noise source.
            p[0] = p[1] = p[2] = std::uint8_t(20 + (y * 7 + x * 3) % 11);
            // Opacity grows from 60 at the sides towards the middle. From edge 14 on the sum
            // passes 255 (60 + 14 * 14 = 256), and without the min the cast would wrap it to 0 and
            // make the middle transparent.
            p[3] = std::uint8_t(std::min(255, 60 + edge * 14));
        }
    return image;
}

// The hull effect's bitmap: a green cross on a soft disc.
Image HullBitmap()
{
    Image image(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint8_t* p = image.At(x, y);
            const int dx = int(x) - 32, dy = int(y) - 32;
            // Two crossing bars, each 11 texels wide (-5 to 5) and 43 long (-21 to 21) about the
            // point 32, 32.
            const bool cross =
                (std::abs(dx) < 6 && std::abs(dy) < 22) || (std::abs(dy) < 6 && std::abs(dx) < 22);
            p[0] = cross ? 40 : 255;
            p[1] = 255;
            p[2] = cross ? 40 : 255;
            // The disc fades with the square of the distance: 255 at the centre, 155 at 20 texels
            // and nothing from 32 on. In the corners the value is far below zero, and the max
            // stops it wrapping round to a visible alpha.
            p[3] = std::uint8_t(std::max(0, 255 - (dx * dx + dy * dy) / 4));
        }
    return image;
}

bool SaveScene(NiObject* object, const std::string& file, std::string& error)
{
    // The file name is below the mounted root, so MountOutput must have run. The error is set only
    // on failure and otherwise keeps its old text.
    NiStream stream;
    stream.InsertObject(object);
    if (stream.Save(("file:" + file).c_str()))
        return true;
    error = file + ": " + NiStream::GetLastErrorMessage();
    return false;
}

// Moves root's old data folder aside and deletes it on another thread (the
// result waits for that); the files beside it that are made again are
// removed, so they are written anew rather than truncated in place.
std::future<void> RemoveOldDataSet(const std::string& root)
{
    const std::filesystem::path base(root);
    // Beside the data folder and so normally on the same disk, where a rename takes no copying. It
    // is also outside "data", so ListDataFiles does not pick it up.
    const std::filesystem::path aside = base / ".data-being-removed";
    std::error_code error;
    // A run that was cut short may have left this folder behind, and a rename onto a folder with
    // files in it would fail.
    std::filesystem::remove_all(aside, error);
    for (const std::string& top : {std::string("korvu04.ini"), std::string(ArchiveBaseName()) + ".img",
                                   std::string(ArchiveBaseName()) + ".idx"})
        std::filesystem::remove(base / top, error);
    std::filesystem::rename(base / "data", aside, error);
    // Comes here when there is no old data folder, as on a first run, or when the rename fails.
    // Then the folder is deleted on the spot, which does nothing if it is missing, and the empty
    // future leaves nothing to wait for.
    if (error) {
        std::filesystem::remove_all(base / "data", error);
        return {};
    }
    // The path is captured by value, since this function returns before the thread is done. A
    // future from std::async waits in its destructor, so the deletion ends at the latest when the
    // caller drops it.
    return std::async(std::launch::async, [aside] {
        std::error_code ignored;
        std::filesystem::remove_all(aside, ignored);
    });
}

} // namespace

// Makes the further tracks, each design in both directions, and stops at the first failure, with
// the reason in "failed". The output must be mounted, as the names go through WriteIni and
// SaveScene. "ahead" may be null; then nothing is packed early.
bool MakeMoreTracks(const std::string& root, std::string& failed, PackAhead* ahead)
{
    // MakeTrackAndCar and UseDataSetServices make the same four calls, so in one MakeDataSet run
    // they happen three times and registering has to bear repetition.
    NiVoskChunkListStreamable::RegisterStreamable();
    NiVoskWaypointsStreamable::RegisterStreamable();
    NiVoskShadowSkinStreamable::RegisterStreamable();
    NiVoskPhysicsStreamable::RegisterStreamable();
    for (const TrackDesign& design : TrackDesigns())
        for (bool reverse : {false, true}) {
            // The first design is made here only in reverse, so three designs would give five
            // tracks. It is recognised by address, which relies on TrackDesigns() returning the
            // same container on each call.
            if (&design == &TrackDesigns().front() && !reverse)
                continue;
            // TrackIni and MakeTrackScene get no design as an argument, so this object has to stay
            // alive around both calls.
            TrackScope scope(design, reverse);
            // The settings first: writing them makes the track's folder.
            const std::string stem =
                std::string("data/tracks/") + design.stem + "/" + TrackFileStem(design, reverse);
            if (!WriteIni(stem + ".ini", TrackIni(false))) {
                failed = stem + ".ini";
                return false;
            }
            if (!SaveScene(MakeTrackScene(TrackVariant::Stored).root, stem + ".opt", failed))
                return false;
            if (ahead)
                ahead->Add(root + "/" + stem + ".opt");
        }
    return true;
}

// Makes the main track, the cars and what belongs to them. Unlike MakeMoreTracks it goes on after
// a failure and makes the rest; the result is then false and "failed" names the first thing that
// went wrong. The output must be mounted first.
bool MakeTrackAndCar(const std::string& root, std::string& failed, PackAhead* ahead)
{
    bool ok = true;
    // Keeps only the first failure. The name comes in by reference, so in calls such as
    // check(SaveScene(..., error), error) the text that SaveScene has just written is what is read
    // here.
    auto check = [&](bool made, const std::string& name) {
        if (!made && ok) {
            ok = false;
            failed = name;
        }
    };
    NiVoskChunkListStreamable::RegisterStreamable();
    NiVoskWaypointsStreamable::RegisterStreamable();
    NiVoskShadowSkinStreamable::RegisterStreamable();
    NiVoskPhysicsStreamable::RegisterStreamable();
    std::string error;
    for (const TrackTexture& texture : TrackTextures())
        check(WritePixelDataFile(texture.file, texture.image, true), texture.file);
    check(SaveScene(MakeTrackProps(), kTrackPropsFile, error), error);
    // The plain scene is saved before AddStoredRecords works on the same scene object. In the
    // other order both files would hold the stored records.
    TrackScene track = MakeTrackScene(TrackVariant::Plain);
    check(SaveScene(track.root, kTrackSceneFile, error), error);
    if (ahead)
        ahead->Add(root + "/" + kTrackSceneFile);
    AddStoredRecords(track);
    check(SaveScene(track.root, kTrackStoredSceneFile, error), error);
    if (ahead)
        ahead->Add(root + "/" + kTrackStoredSceneFile);
    check(WriteIni(kTrackIniFile, TrackIni(false)), kTrackIniFile);
    // The Track table's demo record: its scene and settings in the track's
    // own folder, as the "Tracks" kind finds them (the same bytes as the
    // stored scene and the day settings).
    check(WriteIni(kTableTrackIniFile, TrackIni(false)), kTableTrackIniFile);
    {
        // Copies the stored scene saved above, so it must come after that save. It must also
        // follow the settings file just written, because copy_file makes no folders and WriteIni
        // does.
        std::error_code copyError;
        std::filesystem::copy_file(root + "/" + kTrackStoredSceneFile, root + "/" + kTableTrackSceneFile,
                                   std::filesystem::copy_options::overwrite_existing, copyError);
        check(!copyError, kTableTrackSceneFile);
    }
    check(WriteIni(kTrackNightIniFile, TrackIni(true)), kTrackNightIniFile);
    check(WriteIni("data/ini/material.ini", MaterialIni()), "material.ini");
    check(WriteIni("data/ini/specular.ini", SpecularIni()), "specular.ini");
    check(WriteIni(kEffectFadeFile, EffectFadeIni()), kEffectFadeFile);
    check(WriteTrackLightFiles(root, error), error);
    check(WriteTrackLookFiles(root, error), error);
    check(WriteTrackObjectFiles(error), error);
    check(SaveScene(MakeCarModel(), kCarModelFile, error), error);
    check(WriteIni("data/vehicle/UpdateStateSettings.ini", UpdateStateSettingsIni()),
          "UpdateStateSettings.ini");
    // WriteTga and WriteWave take a full path and so get the root in front, while WriteIni and
    // SaveScene take names below the mounted root.
    check(WriteTga(root + "/data/bitmaps/skidtexture.tga", SkidTexture()), "skidtexture.tga");
    check(WriteTga(root + "/data/bitmaps/e_bonus_repair.tga", HullBitmap()), "e_bonus_repair.tga");
    check(SaveScene(MakeShadowModel(), kShadowModelFile, error), error);
    for (const auto& [name, ini] : CarIniFiles())
        check(WriteIni(name, ini), name);
    // The ini files made the car folder.
    check(SaveScene(MakeCheapTrafficScene(), kCheapTrafficFile, error), error);
    for (const auto& [file, scene] : RaceCarScenes())
        check(SaveScene(scene, file.c_str(), error), error);
    for (const auto& [file, scene] : GraphicalCarScenes())
        check(SaveScene(scene, file.c_str(), error), error);
    for (const auto& [file, image] : CarLampTextures())
        check(WriteTga(root + "/" + file, image), file);
    for (const auto& [name, ini] : AIFiles())
        check(WriteIni(name, ini), name);
    for (const CarSample& sample : CarSamples())
        check(WriteWave(root + "/" + sample.file, sample.rate, 1, sample.samples), sample.file);
    return ok;
}

std::vector<std::string> ListDataFiles(const std::string& root)
{
    std::vector<std::string> files;
    const std::filesystem::path base(root);
    // Without a data folder the list is empty; the iterator below would throw on a missing folder.
    if (!std::filesystem::is_directory(base / "data"))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base / "data")) {
        // Folders themselves are left out. Paths are relative to the root with forward slashes on
        // each platform, such as "data/ini/preload.ini".
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(base).generic_string());
    }
    // A folder is walked in no fixed order, so sorting gives the archive the same file order on
    // every run.
    std::sort(files.begin(), files.end());
    return files;
}

void UseDataSetServices()
{
    NiRegisterEngineClasses();
    NiVoskChunkListStreamable::RegisterStreamable();
    NiVoskWaypointsStreamable::RegisterStreamable();
    NiVoskShadowSkinStreamable::RegisterStreamable();
    NiVoskPhysicsStreamable::RegisterStreamable();
    // Ini files are written through the file-provider stack.
    static const bool s_bProvider = [] {
        // Runs once in the life of the program, as the start value of a static, so a second call
        // of this function does not push a second provider.
        VoskPushFileProvider(new CVoskNiFileCreator);
        return true;
    }();
    (void)s_bProvider;
}

// Makes the whole data set: the old one is moved away, the root mounted, sounds and videos started
// on other threads and the rest made here. Then the threads are waited for, and the archive is
// packed only if everything worked. A failure does not stop the making of later files; "error"
// keeps the first one.
bool MakeDataSet(const std::string& root, std::string& error)
{
    UseDataSetServices();
    // The old data set is moved aside and deleted while the new one is made.
    std::future<void> oldDataGone = RemoveOldDataSet(root);
    // The only early return. By now the old data folder has already been moved aside or deleted.
    if (!MountOutput(root)) {
        error = root;
        return false;
    }
    const std::string data = root + "/data";
    // Files packed for the archive as they are made, while the rest is made.
    PackAhead ahead;
    bool ok = true;
    // Used from this thread alone, as "ok" and "error" have no lock. The background tasks return
    // their result instead, and it is checked when they are collected.
    auto check = [&](bool made, const std::string& name) {
        if (!made && ok) {
            ok = false;
            error = name;
        }
    };

    // Sounds and videos are made (and packed for the archive) on other
    // threads while the rest is made; each is a file of its own.
    std::filesystem::create_directories(data + "/sound");
    std::filesystem::create_directories(data + "/video");
    // Declared after "data" and "ahead", which the tasks use by reference. Locals are destroyed in
    // reverse order and these futures wait in their destructors, so the tasks end before what they
    // use is gone, even when an exception leaves the function.
    std::vector<std::future<bool>> sounds;
    for (const SoundSpec& sound : Sounds())
        sounds.push_back(std::async(std::launch::async, [&data, &sound, &ahead] {
            if (!MakeSound(data + "/sound", sound))
                return false;
            // Only after the file is written in full. This runs on several threads at once, while
            // the main thread calls Add on the same object.
            ahead.PackNow(data + "/sound/" + sound.file);
            return true;
        }));
    // Videos of the boot sequence: a few frames of known colours each.
    const struct {
        const char* file;
        std::vector<std::uint32_t> colours;
    } videos[] = {
        {"intro.avi",
         {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x000000,
          0x000000}},
        {"leader1.avi", {0x202020, 0x404040, 0x606060, 0x808080, 0xA0A0A0}},
        {"leader2.avi", {0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x00FFFF}},
        // The extras' film: dusk falling over the road.
        {"nightrun.avi", {0xE08040, 0xC06038, 0x904830, 0x603028, 0x302020, 0x101018, 0x101018, 0x2030A0}},
    };
    // Must come after "videos", as each task holds a reference to its entry there.
    std::vector<std::future<bool>> videoFiles;
    for (const auto& video : videos)
        videoFiles.push_back(std::async(std::launch::async, [&data, &video, &ahead] {
            // Each colour held for three frames: 0.3 s at the videos' rate.
            VideoSpec spec;
            // The ten colours of intro.avi become 30 frames, which is 3 s; a colour listed twice
            // in a row stands for six frames.
            for (std::uint32_t colour : video.colours)
                spec.frames.insert(spec.frames.end(), 3, colour);
            if (!WriteAvi(data + "/video/" + video.file, spec))
                return false;
            ahead.PackNow(data + "/video/" + video.file);
            return true;
        }));

    // The track first: its scenes are the largest files to pack.
    std::filesystem::create_directories(data + "/nif");
    {
        // Shared by both calls below. Its text is copied into "error" only if it belongs to the
        // first failure.
        std::string failed;
        check(MakeTrackAndCar(root, failed, &ahead), failed);
        check(MakeMoreTracks(root, failed, &ahead), failed);
    }
    // This file lies beside the data folder, not in it. So ListDataFiles does not list it for the
    // archive, and RemoveOldDataSet has to delete it by name.
    check(WriteIni("korvu04.ini", MainSettings()), "korvu04.ini");
    check(WriteIni("data/ini/preload.ini", PreloadList()), "preload.ini");
    for (const auto& [name, ini] : GameDataFiles())
        check(WriteIni(name, ini), name);

    // Fonts: the default font and a smaller one, from the system's free fonts.
    const FontSpec fonts[] = {
        {"deffont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24, 512, true},
        {"smallfont", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 14, 256, false},
        // The quick-start menus' font.
        {"ArialSmall", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 22, 512, true},
    };
    // Each font gives a pair of files with the same stem, such as data/ini/deffont.ini and
    // data/bitmaps/deffont.nif. The atlas is saved without mipmaps. If a font cannot be made, the
    // loop still goes on and the error names the font's source file.
    for (const FontSpec& font : fonts) {
        Image atlas;
        IniText ini;
        check(MakeFont(font, atlas, ini), font.ttf);
        check(WriteIni("data/ini/" + font.name + ".ini", ini), font.name + ".ini");
        check(WritePixelDataFile("data/bitmaps/" + font.name + ".nif", atlas, false), font.name + ".nif");
        ahead.Add(data + "/bitmaps/" + font.name + ".nif");
    }

    // Textures in the formats the image readers take.
    check(WriteTga(data + "/bitmaps/gradient.tga", Gradient(128, 128)), "gradient.tga");
    // The BMP has 24 bits a pixel and loses the stripes' alpha; stripes.nif below holds the same
    // picture with alpha and mipmaps.
    check(WriteBmp(data + "/bitmaps/stripes.bmp", Stripes(64, 64)), "stripes.bmp");
    check(WriteTga(data + "/bitmaps/Menu.tga", QuickStartMenuPicture()), "Menu.tga");
    check(WritePixelDataFile("data/bitmaps/stripes.nif", Stripes(64, 64), true), "stripes.nif");

    // The sounds' ini files.
    check(WriteIni("data/sound/soundgroups.ini", SoundGroups()), "soundgroups.ini");
    // The place in the list gives the section number: CLICK is SndType0, HORN is SndType1. An
    // entry put in the middle therefore renumbers the ones after it.
    check(
        WriteIni(
            "data/sound/soundeffects.ini",
            SoundTypes(
                {{"CLICK", "click", "NORMAL", 1.0f, 10, 1.0f, 30.0f, "SFX", true},
                 {"HORN", "horn", "NORMAL", 0.8f, 20, 2.0f, 60.0f, "SFX,GAMESOUND", false},
                 {"ENGINE", "engine", "NORMAL", 0.7f, 50, 3.0f, 80.0f, "GAMESOUND", true},
                 {"WIND", "wind", "NORMAL", 0.4f, 5, 1.0f, 40.0f, "WIND", false},
                 {"TONE", "tone440", "NORMAL", 0.5f, 1, 1.0f, 20.0f, "GAMEFX", false},
                 {"sirene", "tone440", "NORMAL", 0.6f, 30, 3.0f, 80.0f, "GAMESOUND", true},
                 {"KESTREL_IDLE", "kestrel_idle", "NORMAL", 0.8f, 60, 3.0f, 80.0f, "GAMESOUND", true},
                 {"KESTREL_LOW", "kestrel_low", "NORMAL", 0.8f, 60, 3.0f, 80.0f, "GAMESOUND", true},
                 {"KESTREL_HIGH", "kestrel_high", "NORMAL", 0.8f, 60, 3.0f, 80.0f, "GAMESOUND", true},
                 {"CAR_IMPACT_LIGHT", "car_impact_light", "NORMAL", 0.8f, 40, 3.0f, 80.0f, "GAMESOUND",
                  false},
                 {"CAR_IMPACT_MEDIUM", "car_impact_medium", "NORMAL", 0.9f, 40, 3.0f, 80.0f, "GAMESOUND",
                  false},
                 {"CAR_IMPACT_HEAVY", "car_impact_heavy", "NORMAL", 1.0f, 40, 3.0f, 80.0f, "GAMESOUND",
                  false},
                 {"CAR_SLIDE", "car_slide", "NORMAL", 0.7f, 30, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_DUST", "car_dust", "NORMAL", 0.5f, 20, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_WATER", "car_water", "NORMAL", 0.5f, 20, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_SKID", "car_skid", "NORMAL", 0.6f, 30, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_FIRE_LOW", "car_fire_low", "NORMAL", 0.5f, 20, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_FIRE_MEDIUM", "car_fire_medium", "NORMAL", 0.6f, 20, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_FIRE_HIGH", "car_fire_high", "NORMAL", 0.7f, 20, 3.0f, 80.0f, "GAMESOUND", false},
                 {"CAR_TURBO_IGNITE", "car_turbo_ignite", "NORMAL", 0.7f, 30, 3.0f, 80.0f, "GAMESOUND",
                  false},
                 {"CAR_TURBO_STREAM", "car_turbo_stream", "NORMAL", 0.6f, 30, 3.0f, 80.0f, "GAMESOUND",
                  false}})),
        "soundeffects.ini");
    // Several names share a wave: MENU_SELECT and Confirm both play menuselect, and Focus is
    // menumove at a lower volume than Selection (0.6 against 0.8).
    check(WriteIni("data/sound/soundmenu.ini",
                   SoundTypes({{"MENU_MOVE", "menumove", "NORMAL", 0.8f, 10, 1.0f, 10.0f, "SFX", true},
                               {"MENU_SELECT", "menuselect", "NORMAL", 0.9f, 10, 1.0f, 10.0f, "SFX", true},
                               // Heard in the menus and in races alike.
                               {"CHEATER", "cheater", "NORMAL", 0.9f, 90, 1.0f, 10.0f, "SFX", false},
                               // The menus' one-shots and the title screen's start sound.
                               {"Confirm", "menuselect", "NORMAL", 0.9f, 10, 1.0f, 10.0f, "SFX", true},
                               {"Cancel", "menucancel", "NORMAL", 0.9f, 10, 1.0f, 10.0f, "SFX", true},
                               {"Denied", "menudenied", "NORMAL", 0.9f, 10, 1.0f, 10.0f, "SFX", true},
                               {"Selection", "menumove", "NORMAL", 0.8f, 10, 1.0f, 10.0f, "SFX", true},
                               {"Focus", "menumove", "NORMAL", 0.6f, 10, 1.0f, 10.0f, "SFX", true},
                               {"Start", "menustart", "NORMAL", 1.0f, 20, 1.0f, 10.0f, "SFX", true}})),
          "soundmenu.ini");
    // The music is in two groups, MUSIC and MUSIC_FADE, and is not preloaded.
    check(WriteIni("data/sound/soundmusic.ini", SoundTypes({{"MUSIC_MENU", "music", "STREAMED", 0.8f, 100,
                                                             1.0f, 10.0f, "MUSIC,MUSIC_FADE", false}})),
          "soundmusic.ini");
    // No types at all: the file holds only the general section with a count of 0.
    check(WriteIni("data/sound/soundeffectsmute.ini", SoundTypes({})), "soundeffectsmute.ini");

    // The demo scene, its external sequence, and a copy of the scene as an
    // older version of the file format writes it.
    {
        const DemoScene scene = MakeDemoScene();
        std::filesystem::create_directories(data + "/nif");
        // A new stream for each object, so the external sequence and the scene end up in files of
        // their own.
        auto save = [&](NiObject* object, const std::string& file) {
            NiStream stream;
            stream.InsertObject(object);
            check(stream.Save(("file:" + file).c_str()), file + ": " + NiStream::GetLastErrorMessage());
        };
        save(scene.externalSequence, kDemoSequenceFile);
        save(scene.root, "data/nif/demo.nif");
        // Works from the demo.nif saved just above, so it has to come after that save.
        check(WriteOlderSceneFile(data + "/nif/demo.nif", data + "/nif/demoold.nif"), "demoold.nif");
    }

    // The menu fixture windows and their external menu ini.
    {
        std::string menuError;
        check(WriteMenuFixtures(root, menuError), menuError);
        check(WriteMenuControlScenes(root, menuError), menuError);
        check(WriteOverlayScenes(root, menuError), menuError);
        check(WriteAfterRaceScenes(root, menuError), menuError);
        check(WriteOptionsMediaScenes(root, menuError), menuError);
        check(WriteFrontEndSelectContent(MenuTrackCards(), MenuCarCards(), menuError), menuError);
    }

    // Each get waits for its task, and the results are in the order of Sounds(), so the index
    // finds the right name. This has to be done before the data folder is listed for the archive,
    // or half-written files could be packed.
    for (std::size_t i = 0; i < sounds.size(); ++i)
        check(sounds[i].get(), Sounds()[i].file);
    for (std::size_t i = 0; i < videoFiles.size(); ++i)
        check(videoFiles[i].get(), videos[i].file);

    // The same data packed into the archive beside the folders.
    if (ok)
        check(PackArchive(root, ListDataFiles(root), root + "/" + ArchiveBaseName(), &ahead), "archive");
    // Reached after failures too, so the file system and the sync function are put back in either
    // case. It comes last because the writers above need the mounted root.
    UnmountOutput();
    return ok;
}

} // namespace content
