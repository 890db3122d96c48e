// Writes the starting corpus of every fuzz target, made with the project's own
// writers: saved scenes, archives from the archive writer, packed streams from
// the packer, image files and texts. Usage: fuzz_seeds <folder>.
#include "CarMaker.h"
#include "ContentWriters.h"
#include "DataSet.h"
#include "FuzzCookedSoup.h"
#include "FuzzGameData.h"
#include "TrackMaker.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/ImageFileBuilder.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/device/NiDX7ProbeCache.h"
#include "engine/scene/NiNode.h"
#include "engine/support/TestScenes.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameChecksums.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskWaypointSystem.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalSurface.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/support/AviWriter.h"
#include "support/MemoryBinaryStream.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The root of the corpus, set in main before the first seeder runs. It is absolute, so it does not
// depend on the working directory, which ArchiveSeeds changes for a while.
fs::path s_out;

// One folder for each target, one file for each seed. Writing the same target and name again
// replaces the earlier file, so names have to differ within a target. The bytes go out by the
// string's length, so zero bytes inside a seed are kept.
void Seed(const char* target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = s_out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Copies the raw bytes through stream buffer iterators, which skip no white space. A file that
// cannot be opened reads as an empty string, so a caller gets an empty part instead of an error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Little-endian on every machine, since the bytes are cut out by shifts: 300 is 0x12C and gives 2C
// 01 00 00. The length leads of archives, saves and multi-part seeds are made with it.
std::string U32(std::uint32_t v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Annotated scenes for the level's creation state, saved by the stream.
NiPointer<NiNode> SeedNode(const char* name, const char* text)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName(name);
    // A null text leaves the node without string extra data, which is not the same as a node with
    // an empty text; the scene root is made this way.
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    return node;
}

void LevelSeeds()
{
    NiPointer<NiNode> root = SeedNode("Scene Root", nullptr);
    NiPointer<NiNode> body = SeedNode("body", "[General]\r\nType=Physics\r\nProcessChildren=1\r\n");
    body->AttachChild(SeedNode("part", "[General]\r\nType=Thing\r\nPasses=1\r\n[Viz]\r\nType=1\r\n"));
    body->AttachChild(SeedNode("xgone", "[General]\r\nType=Thing\r\n"));
    root->AttachChild(body);
    NiPointer<NiNode> refused = SeedNode("refused", "[General]\r\nType=Refuser\r\nProcessChildren=1\r\n");
    refused->AttachChild(SeedNode("inner", "[General]\r\nType=Thing\r\n"));
    root->AttachChild(refused);
    root->AttachChild(SeedNode("odd", "[General]\r\nType=Unknown\r\n"));
    root->AttachChild(
        SeedNode("road", "[Viz]\r\nIsRoad=1\r\nIsShadowReceiver=2\r\n[PHYSICS]\r\nActive=1\r\n"));
    for (int i = 0; i < 12; ++i)
        root->AttachChild(SeedNode("thing", "[General]\r\nType=Thing\r\n"));
    NiStream stream;
    stream.InsertObject(root);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    if (stream.SaveToStream())
        Seed("FuzzLevelCreation", "track", output.Written());
    // The output is declared after the stream and so destroyed first; detaching it here keeps the
    // stream from holding a pointer to a dead object. The other savers follow the same order.
    stream.SetOutputStream(nullptr);
}

void SceneSeeds()
{
    for (const testscenes::Scene& scene : testscenes::MakeTestScenes())
        Seed("FuzzSceneFile", scene.name, scene.bytes);
}

// Each seed starts with one byte that tells the kind of image: 0 for BMP, 1 for DDS, 2 for TGA, 3
// for SGI and 4 for a scene file with stored pixels. The rest is the file as its maker returns it.
void ImageSeeds()
{
    using namespace image_test;
    BmpSpec bmp;
    bmp.width = 5;
    bmp.height = 3;
    // The 45 pattern bytes are enough for 5 x 3 pixels of three bytes. The leading byte is built
    // by count, because a literal "\0" would convert to an empty string and add nothing.
    Seed("FuzzImageReaders", "bmp", std::string(1, '\0') + MakeBmp(bmp, Pattern(45, 1)));
    DdsSpec dds;
    dds.caps = 0x401008;
    dds.mipmapCount = 4;
    Seed("FuzzImageReaders", "dds", std::string(1, '\1') + MakeDds(dds, Pattern(56, 1)));
    TgaSpec tga;
    tga.width = 5;
    tga.height = 3;
    tga.imageType = 10;
    Seed("FuzzImageReaders", "tga", std::string(1, '\2') + MakeTga(tga, "", Bytes(Pattern(45, 2))));
    SgiSpec sgi;
    sgi.x = 6;
    sgi.y = 3;
    sgi.z = 4;
    // 72 bytes of pixels are 6 x 3 x 4, the three sizes set above; changing one of them means
    // changing this count as well.
    Seed("FuzzImageReaders", "sgi", std::string(1, '\3') + MakeSgi(sgi, Pattern(72, 1)));
    // Stored pixel data, as a scene file holding it.
    for (const NiPixelFormat* format :
         {&NiPixelFormat::RGBA32, &NiPixelFormat::RGB24, &NiPixelFormat::BUMP16}) {
        // The file name ends in the format's bits for one pixel, so formats in this list need
        // different depths or one seed overwrites another.
        NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, *format, 0);
        // i * 13 is cut to its low byte, so the values climb and wrap: byte 19 is 247 and byte 20
        // is 260 - 256 = 4. Neighbouring bytes always differ.
        for (std::uint32_t i = 0; i < pixels->GetTotalSizeInBytes(); ++i)
            pixels->GetPixels(0)[i] = static_cast<std::uint8_t>(i * 13);
        NiStream stream;
        stream.InsertObject(pixels);
        MemoryBinaryStream output;
        stream.SetOutputStream(&output);
        if (stream.SaveToStream())
            Seed("FuzzImageReaders", "nif-" + std::to_string(format->GetBitsPerPixel()),
                 std::string(1, '\4') + output.Written());
        stream.SetOutputStream(nullptr);
    }
}

void DxtSeeds()
{
    const auto blocks = image_test::Pattern(16 * 16, 7);
    // The kind is both the first byte of the seed and part of its name: kind 1 gives '1' + 1 = '2'
    // and the name "dxt2". The braces build a string of exactly three characters, so a kind of
    // zero stays in it.
    for (char kind : {'\0', '\1', '\2'})
        Seed("FuzzDxt", std::string("dxt") + char('1' + kind), std::string{kind, 15, 15} + Bytes(blocks));
}

void LzssSeeds()
{
    // Repeated text for the packer to find: 300 times one letter, then a three-letter group four
    // times. The whole is 31 + 300 + 12 = 343 bytes long.
    const std::string text = "[Race]\r\nLaps=3\r\nTrack=Harbour\r\n" + std::string(300, 'a') + "abcabcabcabc";
    // Compress is not told the size of this buffer, so the room has to be enough even for text
    // that grows: twice the length plus 64, here 750 bytes.
    std::string packed(text.size() * 2 + 64, '\0');
    CVoskLzssCodec codec;
    const int n = codec.Compress(packed.data(), text.data(), static_cast<int>(text.size()));
    // Nothing is written when packing fails. The leading byte is the smallest number of 97-byte
    // units that exceeds the text: 343 / 97 + 1 = 4, and 4 x 97 = 388. Only the n bytes Compress
    // produced follow, not the whole buffer.
    if (n > 0)
        Seed("FuzzLzss", "text",
             std::string(1, static_cast<char>(text.size() / 97 + 1)) + packed.substr(0, n));
}

// A probe cache file for the fuzz target's key: the first three formats, the
// third of them never paired in one pass.
void ProbeCacheSeeds()
{
    const std::uint8_t support[NiDX7ProbeCache::OP_COUNT] = {2, 2, 2, 0, 2};
    NiDX7ProbeCache::Outcome o;
    o.m_uiFlags = 0x10 | 0x20;
    // Fills the table and the three counters together, so that they agree. Of the nine pairs of an
    // op with support 2, the six with f2 below 2 become single pass and the three with f2 = 2 are
    // counted as multi-pass; op 3 has support 0, so its nine pairs are counted as invalid.
    for (std::uint32_t op = 0; op < NiDX7ProbeCache::OP_COUNT; ++op)
        for (std::uint32_t f1 = 0; f1 < 3; ++f1)
            for (std::uint32_t f2 = 0; f2 < 3; ++f2) {
                std::uint8_t& e = o.m_aaaucPairing[op][f1][f2];
                // Set before the flag is added: the entry keeps the op's support value, and the
                // branch below tests that value when the pair is not single pass.
                e = support[op];
                if (op != 3 && f2 != 2) {
                    e |= NiDX7ProbeCache::PAIR_SINGLE_PASS;
                    ++o.m_uiVertexFirstSingle;
                } else if (e) {
                    ++o.m_uiMultiPass;
                } else {
                    ++o.m_uiInvalid;
                }
            }
    Seed("FuzzProbeCache", "probe",
         NiDX7ProbeCache::Encode("multitexture probe 1\nVendor\nRenderer\n4.5", o));
}

// The cooked tree of the fuzz target's soup, as the physics kit writes it
// (the body the target seals), and the whole record.
void PhysicsCookedSeeds()
{
    const SFuzzCookedSoup soup = FuzzCookedSoup();
    const fs::path folder = fs::temp_directory_path() / ("korvu-seeds-cooked-" + std::to_string(getpid()));
    // Has to come before any shape is made: the kit writes its cooked files here while it builds,
    // and those files, not the shapes, are what this seeder is after. Each shape is therefore
    // deleted at once.
    PhysKitSetCookedFolder(folder.c_str());
    PhysKitDeleteShape(PhysKitCreateSoupShape(soup.vertices.data(), soup.VertexCount(), soup.indices.data(),
                                              soup.TriangleCount(), false));
    const std::vector<float> gathered = FuzzGatheredSoup();
    // The key's second number is 2 for the fixed soup and 3 for the movable one, so the two
    // records have different keys. The gathered floats are x, y, z in a row, hence a third of
    // their count as points.
    for (const bool movable : {false, true})
        PhysKitDeleteShape(physkit::cooked::MakeSoupShape(physkit::cooked::SKey{1, movable ? 3u : 2u},
                                                          gathered.data(), std::uint32_t(gathered.size() / 3),
                                                          movable));
    // Unset before the folder is removed, so later physics work in this process does not turn to a
    // folder that is gone.
    PhysKitSetCookedFolder(nullptr);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string record = ReadAll(entry.path());
        // The extension tells the two kinds of file apart. Soup seeds are named from character 28
        // of the stem on, which drops the part in front; a stem shorter than 28 characters would
        // make substr throw.
        if (entry.path().extension() == ".soup") {
            Seed("FuzzPhysicsCooked", "soup-body-" + entry.path().stem().string().substr(28),
                 FuzzSoupBody(record));
            continue;
        }
        Seed("FuzzPhysicsCooked", "tree-body", FuzzTreeBody(record));
        Seed("FuzzPhysicsCooked", "tree-record", record);
    }
    fs::remove_all(folder);
}

// A car file and an engine-sound file, written by the ini writer.
void VehicleSeeds()
{
    // Starts from an empty text: GetSection and the GetOrAdd calls create what they name, so the
    // file holds just the settings below and is laid out by the project's own writer.
    CVoskIniFakeFile car("car.ini", "");
    car.GetSection("GENERAL")->GetOrAddFloat("Mass", 1200.0f);
    car.GetSection("GENERAL")->GetOrAddFloat("MaxTurboBoostFactor", 1.5f);
    car.GetSection("ENGINEDATA")->GetOrAddFloat("MaxRPM", 6500.0f);
    car.GetSection("GEARBOXDATA")->GetOrAddInt("GearCount", 5);
    // GearCount above and this loop have to name the same number of gears. The values fall by 0.5:
    // Gear0 = 3.0, Gear1 = 2.5, down to Gear4 = 1.0.
    for (int g = 0; g < 5; ++g)
        car.GetSection("GEARBOXDATA")
            ->GetOrAddFloat(VoskString::Format("Gear%d", g).GetChars(), 3.0f - 0.5f * g);
    car.GetSection("WHEELDATA")->GetOrAddFloat("WheelRadius", 3.2f);
    car.GetSection("SPLINE_ENGINEPOWER")->GetOrAddInt("numpoints", 3);
    // The points are keyed by plain numbers from 0 up to numpoints - 1, each with its two values
    // in one string: "0,0.3", "0.4,0.6" and "0.8,0.9".
    for (int i = 0; i < 3; ++i)
        car.GetSection("SPLINE_ENGINEPOWER")
            ->GetOrAddString(VoskString::Format("%d", i).GetChars(),
                             VoskString::Format("%g,%g", 0.4 * i, 0.3 + 0.3 * i).GetChars());
    CVoskIniStringWriter carText;
    if (car.Write(carText))
        Seed("FuzzVehicleParameters", "car", std::string(carText.GetData(), carText.GetLength()));

    // The middle parts of the key names: "VolumeUp" gives NrVolumeUpCtrlPoints,
    // XVolumeUpCtrlPoints and YVolumeUpCtrlPoints. The names come in eight pairs of Up and Down.
    static const char* const kCurves[16] = {
        "VolumeUp",      "VolumeDown",      "PitchUp",       "PitchDown",
        "CutOffFreqUp",  "CutOffFreqDown",  "ResonanceUp",   "ResonanceDown",
        "DistortionUp",  "DistortionDown",  "MixLowPassUp",  "MixLowPassDown",
        "MixBandPassUp", "MixBandPassDown", "MixOriginalUp", "MixOriginalDown"};
    CVoskIniFakeFile engine("engine.ini", "");
    CVoskIniSection* general = engine.GetSection("general");
    general->GetOrAddInt("NrGears", 2);
    general->GetOrAddBool("Is3DSound", false);
    general->GetOrAddString("MinRPMRanges", "800,1500");
    general->GetOrAddString("MaxRPMRanges", "6000,6500");
    general->GetOrAddInt("NrLayers", 2);
    // Two layers with two gears give four sections such as Layer0_Gear1, each with 16 x 3 curve
    // keys and 6 more, 54 in all. The second layer is written in full but not enabled.
    for (int l = 0; l < 2; ++l) {
        CVoskIniSection* layer = engine.GetSection(VoskString::Format("Layer%d", l).GetChars());
        layer->GetOrAddString("SoundNamePCM", "engine_low");
        layer->GetOrAddString("SoundNameVAG", "engine_low");
        layer->GetOrAddBool("Enabled", l == 0);
        for (int g = 0; g < 2; ++g) {
            CVoskIniSection* gear = engine.GetSection(VoskString::Format("Layer%d_Gear%d", l, g).GetChars());
            for (const char* curve : kCurves) {
                // The count has to match the three values in the X and Y lists below; the last Y
                // value is negative, so the curve also goes below zero.
                gear->GetOrAddInt(VoskString::Format("Nr%sCtrlPoints", curve).GetChars(), 3);
                gear->GetOrAddString(VoskString::Format("X%sCtrlPoints", curve).GetChars(), "0,50,100");
                gear->GetOrAddString(VoskString::Format("Y%sCtrlPoints", curve).GetChars(), "10,60,-20");
            }
            for (const char* key : {"RpmPopsBorder", "RpmPopsBorderRand", "RpmPopsBorderAmount",
                                    "RpmPopsDescendRand", "RpmPopsDescendAmount", "CutOffFreqRandomness"})
                gear->GetOrAddInt(key, 50);
        }
    }
    CVoskIniStringWriter engineText;
    if (engine.Write(engineText))
        Seed("FuzzVehicleEngineSound", "engine", std::string(engineText.GetData(), engineText.GetLength()));
}

// A track's start markers and detection lines: a grid, a cop place, a start
// line and two checkpoints in the single race, one byte of play mode first.
void StartMarkerSeeds()
{
    const std::string nul(1, '\0');
    const std::string race(1, '\0'); // play mode "Race"
    // The grid places are listed with start order 2 before 1, so a grid that kept the order of the
    // scene would fail the target's order check. The second has no car name, and the target still
    // expects one to be set. Six nodes follow the play mode byte: two grid places, a cop place and
    // three lines.
    Seed("FuzzVehicleStartMarkers", "track",
         race + "[General]\r\nType=PlayerStart\r\n[playerstart]\r\nstartorder=2\r\ncarname=red\r\n" + nul +
             "[General]\r\nType=PlayerStart\r\n[playerstart]\r\nstartorder=1\r\n" + nul +
             "[General]\r\nType=Cop\r\n[Cop]\r\nType=FBI\r\n" + nul +
             "[General]\r\nType=VehicleDetectionPhantomObject\r\n[singlerace]\r\nfunction=StartFinish\r\n"
             "[Physics]\r\nfeed=box\r\n" +
             nul +
             "[General]\r\nType=VehicleDetectionPhantomObject\r\n[singlerace]\r\nid=1\r\nfunction="
             "CheckPoint\r\n[copvsracer]\r\nfunction=None\r\n" +
             nul +
             "[General]\r\nType=VehicleDetectionPhantomObject\r\n[singlerace]\r\nid=2\r\nfunction="
             "CheckPoint\r\n");
}

// A car's sound settings files and a car made by name, the parts split at NUL
// bytes as the targets read them.
// The AI's files as the demo race writes them: game file, opponent file,
// cornering table, track file.
void AISeeds()
{
    const std::string nul(1, '\0');
    Seed("FuzzAISettings", "defaults", "");
    std::string curves = "[car]\nCurveSpeedCount=40\nCurveSpeedFactor=1.0\n";
    // Forty entries, as CurveSpeedCount says. The first eight are 30, then the value is 4 * i:
    // entry 8 is 32 and entry 39 is 156, so the table never falls as the index grows.
    for (int i = 0; i < 40; ++i)
        curves += "CurveSpeed" + std::to_string(i) + "=" + std::to_string(i < 8 ? 30 : 4 * i) + "\n";
    curves += "MaxDeceleration=-0.3\nWPLookAheadCount=6\nDampingMinSpeedForward=100\nDriveSystemType=1\n";
    const std::string catchup =
        "[CatchupDifficulty1]\nMaxChunksAhead=15\n[CatchupDifficulty2]\nMaxChunksBehind=10\n"
        "[CatchupDifficulty3]\nCatchupVariableShiftTime=20\n";
    Seed("FuzzAISettings", "race",
         "[GoalsOfDefaultDriver]\nCount=1\n0=Drive, "
         "1.0\n[Handbrake]\nUse=1\nDurationSecs=0.3\nMinSpeedKmph=90\n"
         "[GoalDrive]\nUseCatchup=1\n[Phantom]\nMaxSpeed=20.0\n" +
             catchup + nul + "[Goals]\nCount=1\n0=Drive, 1.0\n[General]\nName=Rival\n" + nul + curves + nul +
             catchup);
    // This seed has a fifth part after the track file, with the cop settings. Several limits are
    // zero or equal (SpeedRange=0, BashRange=0, both irritation thresholds 2), so ranges without
    // width are covered.
    Seed("FuzzAISettings", "cops",
         "[GoalsOfDefaultDriver]\nCount=1\n0=Drive, 1.0\n" + nul +
             "[Goals]\nCount=5\n0=Drive, 1.0\n1=BashByOpponent, 2.0\n2=Cutoff, 1.0\n3=Hinder, 1.0\n"
             "4=BreakFree, 1.0\n[GoalBashByOpponent]\nMinIrritationThreshold=2\nMaxIrritationThreshold=2\n"
             "[GoalHinder]\nSpeedRange=0\n" +
             nul + curves + nul + catchup + nul +
             "[Cops]\nStandStill=1\nDebugDistance=0\n[Goals]\nCount=6\n0=Patrol, 1.0\n1=StandStill, 1.0\n"
             "2=Push, 1.0\n3=Bash, 1.0\n4=BreakFree, 1.0\n5=Drive, 0.2\n[GoalBash]\nBashRange=0\n"
             "[GoalBreakFree]\nRespawnTimeBehind=0\n[GoalStandStill]\nScanDistance=50\n");
}

// The traffic generator's track settings and the traffic car's file.
void TrafficSeeds()
{
    const std::string nul(1, '\0');
    Seed("FuzzAITraffic", "defaults", "");
    Seed("FuzzAITraffic", "two types",
         "[Traffic]\nEnabled=1\nSpawnDistance=8\nRemoveDistance=6\nMaxDensity=3\nMaxInvisibleTime=1.5\n"
         "MinSpawnTime=0.2\nMaxSpawnTime=0.6\n[TrafficTypes]\nCount=2\n0=sedan,1,12.7,20.9,SedanEngine\n"
         "1=missing,2,5,9\n" +
             nul + "[physics]\nphysicscheapfilename=sedanbox.nif\n[high]\ngraphicsinifilename=sedan_g.ini\n");
}

void VehicleCoreSeeds()
{
    const std::string nul(1, '\0');
    Seed("FuzzVehicleSoundSettings", "defaults", "");
    // Six parts in the order of kFiles in the target. The sounds are called IMPACT and LOOP
    // because those are the two types the target registers; another name would match no sound.
    Seed("FuzzVehicleSoundSettings", "all",
         "[General]\nDamageSoundEnabled=1\nSkidSoundEnabled=1\n" + nul +
             "[General]\nSlideMaximumTreshold=0.2\nMinimalTimeTreshold=0.5\n[DiscreteImpactTresholds]\n0="
             "2\n1=5\n"
             "2=10\nCOUNT=3\n[Default]\nCOUNT=4\n0=IMPACT\n1=IMPACT\n2=IMPACT\nSlide=IMPACT\n" +
             nul + "[General]\nDust=LOOP\nWater=LOOP\n" + nul +
             "[General]\nSkidTreshold=0.2\n[SkidSettings]\nSkidMaxVolume=100\n[SkidSounds]\nSkidding=LOOP\n" +
             nul +
             "[EngineOnFireSteps]\nCOUNT=3\n0=A\n1=B\n2=C\n[A]\nSound=LOOP\nMinimalDamage=0.1\n[B]\nSound="
             "LOOP\n"
             "MinimalDamage=0.5\n[C]\nSound=LOOP\nVolume=80\nMinimalDamage=0.9\n" +
             nul + "[Sounds]\nIgniting=IMPACT\nStreaming=LOOP\n");
    Seed("FuzzVehicleCreation", "defaults", "");
    Seed("FuzzVehicleCreation", "car",
         "[physics]\nphysicsniffilename=fuzzcar.nif\nphysicstemplatename=none\n[high]\ngraphicsinifilename=g."
         "ini\n"
         "[audio]\naudibleinifilename=VehicleSettings.ini\n[DamageRegistration]\nMinImpulse=2\nMaxImpulse="
         "40\n" +
             nul + "[Physics]\nfeed=hull\nmass=900\n" + nul + "[General]\nType=wheel\n" + nul +
             "[General]\nType=WHEEL\n" + nul + "[General]\nType=wheel\n" + nul + "[General]\nType=body\n");
}

// Effect placeholders of a car: the NUL-separated parts of
// FuzzVehicleEffectScan.cpp (update-state settings, the node texts, a script
// of frame inputs).
void VehicleEffectScanSeeds()
{
    // A part is known by its place, not by a name: two separators in a row make an empty part. The
    // siren seed uses this to keep its siren node in the fifth part, the place it has in the words
    // seed.
    const std::string nul(1, '\0');
    Seed("FuzzVehicleEffectScan", "defaults", "");
    Seed("FuzzVehicleEffectScan", "words",
         "[distances]\nLow=nan\nMedium=-5\nHigh=1e30\n[switches]\nFixedDetail=MIN\nShadow=none\n" + nul +
             "[General]\nType=Corona\nisSFX=1\nprocessChilds=1\nmovetoroot=0\n" + nul +
             "[General]\nType=ParticleSystem\nisSFX=true\nsfxname=dust grass\nprocessChilds=1\n" + nul +
             "[General]\nType=corona\nisSFX=1\nsfxname=indicator RIGHT\n" + nul +
             "[General]\nType=SIRENE\nisSFX=1\n" + nul +
             "[General]\nType=ParticleSystem\nisSFX=1\nsfxname=enginefire\n" + nul +
             "[General]\nType=Corona\nisSFX=1\n" + nul +
             "[General]\nType=ParticleSystem\nisSFX=1\nsfxname=watersplash\n" + nul + "\xff\x10\x3f\x7e");
    // A running siren with odd ids and connections, a looped part without
    // length and ranges without seconds.
    Seed("FuzzVehicleEffectScan", "siren",
         "[switches]\nFixedDetail=max\n" + nul + nul + nul + nul +
             "[General]\nType=Sirene\nisSFX=1\n[sirene]\nenabled=1\ncoronaontime=0.05\ncoronaswitchtime=0\n"
             "[sound]\n3d=0\n" +
             nul + nul + nul + nul + "\x08\x48\x2b\x0c\x8f\x18\x00\x29" + nul +
             "[General]\nType=Corona\n[sirene]\nid=-4\n" + nul +
             "[sirene]\nglowable=1\nconnectioncount=7\nconnectedtocorona=1,0,5,-1\n" + nul +
             "[General]\nType=AnimVehiclePart\n[AnimVehiclePart]\nStart=40\nEnd=10\nAnimType=Looped\n"
             "ForceWholeFrames=1\nDuration=0\nSpeed=-1\n" +
             nul + "LOOK_FORWARD=0, 30, 0\nTURN_BACKWARD=75, 61\nLOOK_BACKWARD=31,60,1e-40\n");
}

// Graphical vehicles: the NUL-separated parts of FuzzVehicleGraphics.cpp
// (settings, four wheel texts, two lamp texts, the body, a placeholder), and
// environment-map modifier sections.
void VehicleGraphicsSeeds()
{
    const std::string nul(1, '\0');
    Seed("FuzzVehicleGraphics", "defaults", "");
    // Several counts go beyond the entries that follow: three colour sets with only the first and
    // last present, two colours in a set that lists none, forty particle systems with one named.
    // Scale is negative and WheelSizeFactor is zero.
    Seed(
        "FuzzVehicleGraphics", "car",
        "[lod_0]\nlodfilename=fuzzgv.nif\nlodnodename=FUZZ\n[colorsets]\nsetcount=3\n[colorset_0]"
        "\narraycount=2\n"
        "[colorset_2]\narraycount=1\ncolor_1=9,9\n[Wheels]\nScale=-2\nWheelSizeFactor=0\nFrontUpDeviation=3\n"
        "[collisionparticlesystems]\ncount=40\nparticlesystem_0=c\n[c]\ninifile=c.ini\n"
        "[LightingDayTime]\nAmbientEnabled=1\nVertexColorMultiply=2\n" +
            nul + "[General]\nType=GraphicalWheel\n[wheel]\noffsetfromphysics=1,2\n" + nul +
            "[General]\nType=graphicalwheel\n" + nul + "[General]\nType=wheel\n" + nul +
            "[General]\nType=graphicalwheel\n" + nul + "[general]\nglowable=true\n" + nul +
            "[general]\nglowable=1\n[glowobject]\nlightname=indicator right\n" + nul +
            "[Lighting]\nShadowType=Volume\n" + nul + "[General]\nType=Corona\nisSFX=1\n");
    Seed("FuzzVehicleEnvMaps", "entries", "Count=2\n0=chrome*,env.bmp,0.5,1\n1=*glass,env2.bmp\n");
    Seed("FuzzVehicleEnvMaps", "malformed", "Count=3\n0=a\n1=a,b,c,d,e,f,g\n=x\nz=1\n2=*,t.tga,nan,1,0,1\n");
}

void TextSeeds()
{
    Seed("FuzzIniText", "ini", "; comment\r\n[Section]\r\nKey = 12\r\nName=car\r\n\r\n[Track]\nLaps=3\n");
    Seed("FuzzIniText", "userdata", "[Game]\nMode=Race\n[Section]\nKey=value with spaces\n");
    // The glyph keys are not in the order of their numbers and COUNT comes after them, so a reader
    // cannot rely on either order. COUNT matches the three G lines.
    Seed("FuzzFontFile", "font",
         "[GENERAL]\nTEXTURE=deffont\nNAME=deffont\nXSpacing=0.0015\nTexXSize=256\nTexYSize=256\n"
         "[TEXCOORDS]\nG65=65,1,1,16,30\nG32=32,18,1,24,30\nG84=84,26,1,40,30\nCOUNT=3\n"
         "[KERNING]\nK0=65,86,-2\n");
    Seed("FuzzNumbers", "keys", "0,0;0.5,12;1.25e2,-4;-3.5 7");
    VehicleSeeds();
    AISeeds();
    TrafficSeeds();
}

void ArchiveSeeds()
{
    const fs::path work = fs::temp_directory_path() / "korvu-fuzz-seeds";
    fs::create_directories(work);
    // Kept so that the working directory can be put back; both branches below do it, since the
    // work folder is removed at the end.
    const fs::path before = fs::current_path();
    fs::current_path(work);
    VfsShutdown();
    VfsAddPrefixDirectory("file:", "./");
    const std::string packable = archive_test::Compressible(3000, 5);
    if (archive_test::WriteArchive113("seed", {{"data/ini/A.ini", "[Race]\r\nLaps=3\r\n"},
                                               {"data/p.bin", packable, true},
                                               {"readme.txt", "x"}})) {
        // Read while the working directory is still the work folder, as the names are relative.
        const std::string index = ReadAll("seed.IDX"), image = ReadAll("seed.IMG");
        fs::current_path(before);
        // The index is led by its length and the image takes the rest, so the two can be split
        // without a separator, which might also occur in the packed bytes.
        Seed("FuzzArchive", "archive113", U32(static_cast<std::uint32_t>(index.size())) + index + image);
    } else {
        fs::current_path(before);
    }
    // The "file:" prefix points to the current directory, so it is dropped once the work is done.
    // Seeders that run later and need a prefix add their own, as ChecksumSeeds does.
    VfsShutdown();
    fs::remove_all(work);
}

void PathSeeds()
{
    Seed("FuzzPath", "ini", "data/ini/game.ini");
    Seed("FuzzPath", "nif", "Data\\Nif\\CAR.nif");
    Seed("FuzzPath", "up", "../outside.txt");
}

// The physics surface record and images, made by their own writers.
void PhysicsSeeds()
{
    // A tetrahedron: four corners and four triangles. Each triangle runs counter-clockwise seen
    // from outside, so its normal points outwards; 0, 2, 1 lies in the plane z = 0 and its normal
    // is -z.
    const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::uint32_t t[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    // The hull is built from the points alone and gets no triangles; the soup needs the index
    // list, four triangles of three.
    unsigned char* hull = PhysicsImageBuild(PHYSICS_IMAGE_HULL, v, 4, nullptr, 0);
    unsigned char* soup = PhysicsImageBuild(PHYSICS_IMAGE_MOVABLE_SOUP, v, 4, t, 4);
    // An image can hold zero bytes, so its size has to be asked for and cannot be found by looking
    // for an end.
    Seed("FuzzPhysicsImage", "hull", std::string(reinterpret_cast<char*>(hull), PhysicsImageGetSize(hull)));
    Seed("FuzzPhysicsImage", "soup", std::string(reinterpret_cast<char*>(soup), PhysicsImageGetSize(soup)));
    NiVoskPhysicsStreamable::RegisterStreamable();
    NiPointer<NiVoskPhysicsStreamable> record = new NiVoskPhysicsStreamable();
    record->AddEntry(VoskString("hull"), hull);
    record->AddEntry(VoskString("soup"), soup);
    NiStream stream;
    stream.InsertObject(record);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    if (stream.SaveToStream())
        Seed("FuzzPhysicsRecord", "record", output.Written());
    stream.SetOutputStream(nullptr);
    // The same record listed twice as a top object: its surfaces are handed
    // to the world once.
    NiStream twice;
    twice.InsertObject(record);
    twice.InsertObject(record);
    MemoryBinaryStream twiceOutput;
    twice.SetOutputStream(&twiceOutput);
    if (twice.SaveToStream())
        Seed("FuzzPhysicsRecord", "record-twice", twiceOutput.Written());
    twice.SetOutputStream(nullptr);
    // Freed last: the record was given these pointers and is saved twice above, so the images stay
    // until both saves are done.
    PhysicsImageFree(hull);
    PhysicsImageFree(soup);
}

// Saves one object as a scene stream and returns the bytes, or an empty string when saving fails.
// The callers pass the result on unchecked, so a failed save shows as a seed without the scene's
// bytes.
std::string SaveRecord(NiObject* record)
{
    NiStream stream;
    stream.InsertObject(record);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    const bool ok = stream.SaveToStream();
    stream.SetOutputStream(nullptr);
    return ok ? output.Written() : std::string();
}

// The three track records, made by their own writers: a small waypoint ring
// with side links, a chunk list with colour points, a split shadow skin.
void TrackSeeds()
{
    NiVoskWaypointsStreamable::RegisterStreamable();
    NiVoskChunkListStreamable::RegisterStreamable();
    NiVoskShadowSkinStreamable::RegisterStreamable();

    NiPointer<NiVoskWaypointsStreamable> waypoints = new NiVoskWaypointsStreamable;
    waypoints->SetName("WaypointCollection");
    CVoskGameObjectWaypoint* w[6];
    // Six waypoints in two lanes: the even ones have road 0 and y = 0, the odd ones road 1 and y =
    // 3. i / 2 puts each pair in one chunk, so waypoints 4 and 5 are in chunk 2.
    for (int i = 0; i < 6; ++i) {
        w[i] = new CVoskGameObjectWaypoint;
        w[i]->m_sNumber = static_cast<std::int16_t>(i);
        w[i]->m_sChunk = static_cast<std::int16_t>(i / 2);
        w[i]->m_cRoad = static_cast<std::int8_t>(i % 2);
        w[i]->m_usFlags =
            CVoskGameObjectWaypoint::WT_ALLOW_RACERS | CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
        w[i]->m_kPosition = NiPoint3(10.0f * static_cast<float>(i), 3.0f * static_cast<float>(i % 2), 0.0f);
        waypoints->AddWaypoint(w[i]);
    }
    // A second loop, since the links point both ways round the ring and need all six waypoints to
    // exist. A step of two stays in the lane, and + 4 is - 2 modulo 6: waypoint 5 has next 1,
    // previous 3, left 4 and no right.
    for (int i = 0; i < 6; ++i) {
        w[i]->m_pkNext = w[(i + 2) % 6];
        w[i]->m_pkPrev = w[(i + 4) % 6];
        w[i]->m_pkLeft = (i % 2) ? w[i - 1] : nullptr;
        w[i]->m_pkRight = (i % 2) ? nullptr : w[i + 1];
    }
    Seed("FuzzTrackWaypoints", "ring", SaveRecord(waypoints));

    NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
    list->SetName("ChunkDefList");
    list->SetPositionMode(NiVoskChunkListStreamable::MARKER_RELATIVE_FLAGS);
    for (int i = 0; i < 3; ++i) {
        CVoskRCPtr<CChunkColorList> colours;
        // The middle entry gets no colour list, so the record holds a null list between two filled
        // ones.
        if (i != 1) {
            colours = new CChunkColorList;
            colours->m_aPoints.Add(SChunkColorPoint{static_cast<std::int16_t>(i), 2, 3, 200, 100, 50, 1});
            colours->m_aPoints.Add(SChunkColorPoint{-40, 5, 0, 0, 0, 255, 0});
        }
        list->AddEntry(NiPoint3(100.0f * static_cast<float>(i), 0.0f, 5.0f), colours.Get());
    }
    Seed("FuzzTrackChunkList", "relative", SaveRecord(list));

    NiPointer<NiVoskShadowSkinStreamable> skin = new NiVoskShadowSkinStreamable;
    for (int i = 0; i < 12; ++i)
        skin->m_aVertices.Add(NiPoint3(10.0f * static_cast<float>(i), static_cast<float>(i % 3), 0.0f));
    // Chunk c puts 3c into its first set and 6 + 3c into its second, so the four sets hold 0, 3, 6
    // and 9: the starts of the four groups of three among the twelve vertices.
    for (int c = 0; c < 2; ++c) {
        CVoskRCPtr<CShadowSkinTriangles> first = new CShadowSkinTriangles;
        CVoskRCPtr<CShadowSkinTriangles> second = new CShadowSkinTriangles;
        first->m_aTriangles.Add(3 * c);
        second->m_aTriangles.Add(6 + 3 * c);
        skin->m_aFirstSets.Add(first);
        skin->m_aSecondSets.Add(second);
    }
    Seed("FuzzTrackShadowSkin", "two-chunks", SaveRecord(skin));
    std::vector<const CShadowSkinTriangles*> sets;
    // The sets go in by chunk, first before second, so the order is first 0, second 0, first 1,
    // second 1. The pointers are borrowed from the skin, which has to live until the encoding is
    // done.
    for (int c = 0; c < 2; ++c) {
        sets.push_back(skin->m_aFirstSets[c].Get());
        sets.push_back(skin->m_aSecondSets[c].Get());
    }
    Seed("FuzzTrackShadowSkin", "cooked-sets", EncodeShadowSkinSets(sets));
}

// A shadow model as the content maker writes it: a root holding "ShadowNode"
// with two box-like parts, followed by two light positions (6 floats).
void ShadowSeeds()
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("ShadowRoot");
    NiNode* node = new NiNode;
    node->SetName("ShadowNode");
    root->AttachChild(node);
    const float parts[2][6] = {{-20, -40, 2, 20, 10, 14}, {-18, 10, 2, 18, 38, 12}};
    for (const auto& b : parts) {
        auto* p = new NiPoint3[8];
        // The three low bits of i choose the low or high side for x, y and z, which gives the
        // eight corners of the box. Corner 5 is binary 101: x and z high, y low, so (20, -40, 14)
        // for the first box.
        for (int i = 0; i < 8; ++i)
            p[i] = NiPoint3((i & 1) ? b[3] : b[0], (i & 2) ? b[4] : b[1], (i & 4) ? b[5] : b[2]);
        // Eight vertices but only one triangle, over corners 0, 1 and 2, which lies in the bottom
        // face of the box.
        node->AttachChild(new NiTriShape(8, p, nullptr, nullptr, nullptr, 1, new std::uint16_t[3]{0, 1, 2}));
    }
    const float lights[6] = {100.0f, 50.0f, 5000.0f, -2000.0f, 10.0f, 300.0f};
    std::string bytes = SaveRecord(root);
    // The floats go in as they lie in memory, 24 bytes at the very end, so their byte order is
    // that of the machine that makes the seeds.
    bytes.append(reinterpret_cast<const char*>(lights), sizeof(lights));
    Seed("FuzzShadowCaster", "two-parts", bytes);
}

// Small AVI videos from the test writer: exact pixels and a compressed codec.
void VideoSeeds()
{
    // A clock count in the name keeps two runs apart, so one does not remove the files of the
    // other.
    const fs::path work = fs::temp_directory_path() /
                          ("korvu-fuzz-video-seeds-" +
                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(work);
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    for (const char* codec : {"rawvideo", "mjpeg"}) {
        const fs::path file = work / (std::string(codec) + ".avi");
        // A codec the writer cannot use is left out and the other one still gets its seeds. The
        // same file serves two targets.
        if (WriteTestAvi(file.string(), 8, 6, 25, colours, codec)) {
            Seed("FuzzVideo", codec, ReadAll(file));
            Seed("FuzzMenuVideoState", codec, ReadAll(file));
        }
    }
    fs::remove_all(work);
}

} // namespace

// Node texts of the level's object types, written by the ini writer; the
// first byte picks the type (see FuzzLevelObjects.cpp).
void LevelObjectSeeds()
{
    // The first number picks the type in the target, so it has to follow the target's numbering;
    // several texts can share a type, as the first three do.
    const struct {
        char type;
        const char* name;
        const char* text;
    } nodes[] = {
        {0, "crate", "[Physics]\r\nfeed=hull\r\nmass=20\r\nMassCenterShift=0,0,-1\r\n"},
        {0, "gate",
         "[Physics]\r\n[Constraint]\r\ntype=rotator\r\nlimitzrot=1\r\nposx=-5\r\nbreakforce=100\r\n"},
        {0, "floor", "[Physics]\r\nfeed=triangles\r\ntype=floor\r\nIsDrivable=0\r\n"},
        {1, "entity", "[Physics]\r\nfeed=box\r\ntype=frozen\r\nTrackOptSkinID=sign\r\n"},
        {2, "zone", "[Physics]\r\ntype=none\r\nRemoveGraphics=0\r\n"},
        {3, "dummy", "[Dummy]\r\nName=noname\r\n"},
        {4, "replace",
         "[Replace]\r\nFileName=props/tree.nif\r\nObjectName=tree\r\nShareGeometry=0\r\n"
         "[RandomTransform]\r\nMinRandomRotateZ=0\r\nMaxRandomRotateZ=360\r\n"},
        {5, "startend",
         "[Physics]\r\n[SPOStartEnd]\r\ntype=rotate\r\nzval=90\r\nresettime=0.1\r\nrespawn=1\r\n"},
        {6, "simwait", "[Physics]\r\n[SPOSimWait]\r\nforce=10\r\nforcedelta=3\r\nzdir=1\r\n"},
    };
    for (const auto& node : nodes) {
        // Each text is read in and written out again, so the seed has the layout of the project's
        // ini writer and not that of the literal above. The table-driven seeders below do the
        // same.
        CVoskIniFakeFile file("node", VoskString(node.text));
        CVoskIniStringWriter writer;
        if (file.Write(writer))
            Seed("FuzzLevelObjects", node.name,
                 std::string(1, node.type) + std::string(writer.GetData(), writer.GetLength()));
    }
}

// Particle node texts of the kinds the demo track uses, written by the ini
// writer (see FuzzParticleSystem.cpp).
void ParticleSeeds()
{
    const struct {
        const char* name;
        const char* text;
    } nodes[] = {
        {"smoke",
         "[General]\r\nType=ParticleSystem\r\n[ParticleSystem]\r\nLayerCount=2\r\nMaximumNumber=40\r\n"
         "[ParticleSystem1]\r\nBlendMode=1\r\n[Particle]\r\nStartColorRGBA=255,128,0,255\r\n"},
        {"sparks",
         "[ParticleSystem]\r\nGroundPlaneType=1\r\nGroundPlaneZ=0\r\nStretchTime=0.1\r\n"
         "DirectionXYZ=0,0,1\r\n[Particle]\r\nMaximumAngle=60\r\nColorJitter=3\r\n"
         "[ExtraColorSet0]\r\nStartColorRGBA=1,1,0,1\r\n[ExtraColorSet1]\r\nEndColorRGBA=1,0,0,0\r\n"},
        {"dust", "[ParticleSystem]\r\nCollideResponse=toggle\r\nMaxEnableCount=3\r\nEnable=0\r\n"
                 "MinimumLifeTime=1\r\nMaximumLifeTime=2\r\nInterpolatePosition=2\r\nFaceNormal=0,0,1\r\n"
                 "[ParticleSystemEnableAnimation]\r\nValues=0,1,1,0\r\nDuration=1\r\n"},
    };
    for (const auto& node : nodes) {
        CVoskIniFakeFile file("node", VoskString(node.text));
        CVoskIniStringWriter writer;
        if (file.Write(writer))
            Seed("FuzzParticleSystem", node.name, std::string(writer.GetData(), writer.GetLength()));
    }
}

// Track ini texts with the look sections, written by the ini writer (see
// FuzzTrackLook.cpp).
void TrackLookSeeds()
{
    // InputIntensity and OutputAlpha are lists of four values each. In "night" the intensity 0.2
    // comes twice, with 0.1 and then 0.4 as alpha, so the curve jumps there over a step of zero
    // width, where a slope cannot be worked out by division.
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"defaults", "[Specular]\r\nm_RedFactor=0.30\r\nm_GreenFactor=0.59\r\nm_BlueFactor=0.11\r\n"
                     "InputIntensity=0.0, 0.5, 0.51, 1.0\r\nOutputAlpha=0.0, 0.0, 0.51, 1.0\r\n"
                     "[ChunkBatching]\r\nUseBatching=1\r\nRenderSmart=1\r\nCombineChunks=4\r\n"
                     "[MorphColor]\r\nMorphColorRGB=255, 255, 255\r\nUse=0\r\nCurrentValue=1.00\r\n"},
        {"night", "[Specular]\r\nInputIntensity=0, 0.2, 0.2, 1\r\nOutputAlpha=0, 0.1, 0.4, 0.9\r\n"
                  "[ChunkBatching]\r\nRenderBatchesSeparately=0\r\nHideBatches=1\r\nCombineChunks=101\r\n"
                  "[MorphColor]\r\nMorphColorRGB=60, 80, 160\r\nUse=1\r\nMorphOverLightingAllowed=1\r\n"
                  "CurrentValue=0.45\r\n"},
    };
    for (const auto& file : files) {
        CVoskIniFakeFile ini("track", VoskString(file.text));
        CVoskIniStringWriter writer;
        if (ini.Write(writer))
            Seed("FuzzTrackLook", file.name, std::string(writer.GetData(), writer.GetLength()));
    }
}

// Node effect texts, one or more per effect type, written by the ini writer
// after the byte that chooses the type (see FuzzNodeEffects.cpp).
void NodeEffectSeeds()
{
    // The texts use slots 0 to 8, and "beacon-corona" uses 2 + 9 = 11, which is 2 again modulo
    // nine, the slot of "beacon".
    const struct {
        char slot;
        const char* name;
        const char* text;
    } nodes[] = {
        {0, "bolt",
         "[Effect]\r\nInitiallyEnabled=1\r\nTargetName=.\\Target\r\nSourceName=..\\Source\r\n[BOLT]\r\n"
         "NrPoints=12\r\nNrSkins=3\r\nSmoothMovement=1\r\nAmplitudeVectorSpace=WS\r\n"
         "AmplitudeVector=0,0,1\r\nCullDistanceMeters=100\r\n[BoltSkin1]\r\nFrequency=5\r\n"},
        {0, "bolt-strip",
         "[Effect]\r\nInitiallyEnabled=1\r\nTargetName=Target\r\n[BOLT]\r\nSingleStrip=1\r\nNrPoints=2\r\n"
         "AmplitudeVectorSpace=cs\r\n[BoltSkin0]\r\nCloneMaterialFrom=BoltMaterial0\r\n"},
        {1, "windows",
         "[Effect]\r\nInitiallyEnabled=1\r\nTargetName=Target\r\n[GlowAnimation]\r\nValues=0,1,0.2\r\n"
         "Duration=2\r\n[EffectEvents]\r\nnight=on\r\n"},
        {2 + 9, "beacon-corona",
         "[Effect]\r\nInitiallyEnabled=1\r\n[CoronaEnableAnimation]\r\nValues=1,0\r\nInterpolate=0\r\n"
         "[CORONA]\r\nColor.R=255\r\nVisibilityTest=ZBuffer\r\n"},
        {2, "beacon",
         "[Effect]\r\nInitiallyEnabled=1\r\n[CoronaEnableAnimation]\r\nValuesAZ=azaz\r\nDuration=1\r\n"},
        {3, "lamp",
         "[Effect]\r\nInitiallyEnabled=1\r\n[LightEnableAnimation]\r\nValues=0,1\r\n"
         "[LightDimmerAnimation]\r\nValues=0.5,1\r\nCycleType=1\r\n[AffectedNodes]\r\nClear=1\r\n"
         "AffectedNode0=..\\Holder\r\nAffectedNode4=Target\r\nAutoUpdate=1\r\nAutoUpdateRadius=200\r\n"},
        {4, "windmill",
         "[Effect]\r\nInitiallyEnabled=1\r\n[Animation]\r\nStartDelay=2\r\nStopDelay=1\r\n"
         "MaxAnimationTime=3\r\nCycleType=1\r\nFrequency=2\r\n"},
        {4, "windmill-range",
         "[Effect]\r\nInitiallyEnabled=1\r\nVizType=dynamic\r\n[Animation]\r\nUseGameTime=0\r\n"
         "AnimType=Looped\r\nStart=10\r\nDuration=31\r\n"},
        {5, "sign",
         "[Physics]\r\nfeed=box\r\nmass=5\r\nMaxCollisionsWithVehicles=0\r\n[EffectFade]\r\n"
         "DelayBeforeFade=0.5\r\nFadeTime=1\r\nMaxSimulationTime=2\r\n[EffectEvents]\r\nCollide=hit\r\n"},
        {6, "hum",
         "[Effect]\r\nInitiallyEnabled=1\r\n[Sound]\r\nSoundType=HUM\r\nDuration=2\r\nLooping=1\r\n"},
        {7, "relay", "[EffectEvents]\r\nfire=toggle\r\n[Effect]\r\nVizType=ignore\r\n"},
        {8, "envmap",
         "[Effect]\r\nEffectChildrenAction=Remove\r\n[EffectNiProperties]\r\nZBufferWrite=0\r\n"},
    };
    for (const auto& node : nodes) {
        CVoskIniFakeFile file("node", VoskString(node.text));
        CVoskIniStringWriter writer;
        if (file.Write(writer))
            Seed("FuzzNodeEffects", node.name,
                 std::string(1, node.slot) + std::string(writer.GetData(), writer.GetLength()));
    }
}

// Lamp, sun and sky texts of the kinds the demo track uses, written by the
// ini writer; the first byte chooses the kind (see FuzzLightsNodeText.cpp).
void LightsSeeds()
{
    const struct {
        const char* name;
        // Unsigned, because 0x84 is 132 and does not fit a signed char; the cast on writing keeps
        // the same eight bits.
        std::uint8_t kind;
        const char* text;
    } nodes[] = {
        {"lamp", 0x00,
         "[General]\r\nType=Corona\r\n[CORONA]\r\nVisibilityTest=RayCast\r\nRayCastZBias=0.5\r\n"},
        {"lamp-replaced", 0x42,
         "[CORONA]\r\nRemoveChildren=1\r\nOverrideLightColor=1\r\nColor.R=255\r\nColor.G=200\r\n"
         "InfluenceDistanceOnSize.Constant=0.2\r\nMinSize=0.05\r\nMinOpacity=0.1\r\n"},
        {"sign", 0x84,
         "[CORONA]\r\nVisibilityTest=ZBuffer\r\nOverrideLightDirection=1\r\nDirection.X=-1\r\n"
         "Enable=0\r\nFadeInSpeed=3\r\n"},
        {"sun", 0x01,
         "[General]\r\nType=Sun\r\n[LIGHTING]\r\nDynamic=1\r\nCastRuntimeNiLightingOnDynamic=1\r\n"},
        {"sky", 0x02,
         "[SkyBox]\r\nFilename=data\\nif\\sky.nif\r\nRotate=90\r\nHeight=-50\r\n"
         "[SkyBox4]\r\nFilename=night.nif\r\n"},
    };
    for (const auto& node : nodes) {
        CVoskIniFakeFile file("node", VoskString(node.text));
        CVoskIniStringWriter writer;
        if (file.Write(writer))
            Seed("FuzzLightsNodeText", node.name,
                 std::string(1, char(node.kind)) + std::string(writer.GetData(), writer.GetLength()));
    }
}

// Track-object node texts and settings texts, written by the ini writer: the
// type byte, the run flags byte, the node text, a NUL, the settings text (see
// FuzzTracksideObjects.cpp).
void TracksideSeeds()
{
    // One settings text serves all the track objects. One wildcard is open at the end ("fu*") and
    // one at the front ("*zz"), and the numbered sections 0 and 150 are far apart, so a reader
    // that stops at the first gap misses the second.
    const char* const settings =
        "[BonusPropertiesRace]\r\nRespawnTime=4.5\r\nCarBonusThresh=700\r\nHoverRadius=50\r\n"
        "[BonusFiles]\r\nNitroBig=NitroBig.nif\r\n[WaypointSystem]\r\nFlipRoadSide=1\r\n"
        "[DedicatedObjectSettings0]\r\nWildCard=fu*\r\nDelayBeforeFade=0.5\r\nFadeTime=1\r\n"
        "[DedicatedObjectSettings150]\r\nWildCard=*zz\r\nMaxCollisionsWithVehicles=2\r\nMass=50\r\n";
    const struct {
        char type;
        const char* name;
        const char* text;
    } nodes[] = {
        {0, "nitro", "[SpawnProperties]\r\nSpawnThis=NitroBig\r\n"},
        {0, "repair", "[SpawnProperties]\r\nSpawnThis=repairbig\r\n"},
        {1, "cone",
         "[General]\r\nPhysics=1\r\nCollisionTrigger=1\r\nTrigger=1\r\nWater=1\r\nTimeAnimation=1\r\n"
         "Lantern=1\r\n[Physics]\r\nfeed=box\r\nRemoveGraphics=0\r\n[lantern]\r\nhasCoronas=1\r\n"
         "coronacount=2\r\n[TriggerTargets]\r\n1=Gate\r\n[Animation]\r\nUseGameTime=0\r\n"
         "AnimType=Looped\r\nDuration=31\r\n"},
        {2, "trigger",
         "[Physics]\r\nfeed=box\r\n[Trigger]\r\nCustomValue=stop\r\n[TriggerTargets]\r\n1=Gate\r\n"},
        {3, "respawn",
         "[Physics]\r\nfeed=box\r\n[Optional]\r\nRespawnAtWayPoint=2\r\nDirection=Backward\r\n"},
        {4, "ford", "[Physics]\r\nfeed=box\r\n[Surface]\r\nType=water\r\n"},
        {5, "tunnel", "[Properties]\r\nReverbType=3\r\n"},
        {6, "windmill", ""},
        {7, "intro", ""},
        {8, "arm",
         "[Animation]\r\nUseGameTime=0\r\nAnimType=Forwards\r\nStart=30\r\nDuration=61\r\nLifeTime=1\r\n"},
        {9, "pond", "[Water]\r\nwaveamp=5\r\nwavetime=5\r\n"},
        {10, "arrow",
         "[ReplaceNormal]\r\nFileName=arrows.nif\r\nObjectName=ArrowLeft\r\n"
         "[ReplaceReversed]\r\nFileName=arrows.nif\r\nObjectName=ArrowLeft\r\n"},
    };
    CVoskIniFakeFile settingsFile("settings", VoskString(settings));
    CVoskIniStringWriter settingsWriter;
    if (!settingsFile.Write(settingsWriter))
        return;
    const std::string settingsText(settingsWriter.GetData(), settingsWriter.GetLength());
    for (const auto& node : nodes) {
        CVoskIniFakeFile file("node", VoskString(node.text));
        CVoskIniStringWriter writer;
        // The NUL after the node text is the border to the settings, so a node text must not hold
        // one itself. The settings were written once, before the loop, and every seed ends in the
        // same copy.
        if (file.Write(writer))
            Seed("FuzzTracksideObjects", node.name,
                 std::string(1, node.type) + std::string(1, '\0') +
                     std::string(writer.GetData(), writer.GetLength()) + std::string(1, '\0') + settingsText);
    }
}

// Checksum files as the card writes them beside the save the target's
// inputs stand beside: after one save, after two, and one of four records as
// earlier versions of the game kept.
void ChecksumSeeds()
{
    const fs::path folder = fs::temp_directory_path() / ("korvu-seeds-sums-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    VfsAddPrefixDirectory("seedcard:", (folder.string() + "/").c_str());
    CVoskMemoryCardPC card;
    // Puts the bytes into a new save buffer and saves that under one fixed name. The && stops at
    // the first failure, so Save is not called with a buffer that was not filled.
    const auto save = [&card](const std::string& bytes) {
        std::unique_ptr<CVoskSaveGame> buffer(card.CreateSaveGame());
        return buffer->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) &&
               card.Save(*buffer, "seedcard:SaveGame.dat", 2, 99999);
    };
    if (save(FuzzChecksumSavePayload()))
        Seed("FuzzGameDataChecksums", "one-save", ReadAll(folder / "SaveGame.sum"));
    // Without the old save and its checksum file the next two saves start from nothing, so no
    // record of the first seed is carried into them.
    fs::remove(folder / "SaveGame.dat");
    fs::remove(folder / "SaveGame.sum");
    // The payload is saved second, so the save left on the card is the one the target's inputs
    // stand beside, and the earlier one is only history in the checksum file.
    if (save("an earlier save") && save(FuzzChecksumSavePayload())) {
        const std::string two = ReadAll(folder / "SaveGame.sum");
        Seed("FuzzGameDataChecksums", "two-saves", two);
        CSavedGameChecksums sums;
        if (sums.Parse(two)) {
            // A copy, since Add changes the records while the loop runs over them.
            std::vector<CSavedGameChecksums::SRecord> records = sums.GetRecords();
            for (CSavedGameChecksums::SRecord record : records) {
                // Flipping every bit always gives another checksum, so each added record differs
                // from the one it was made from.
                record.crc = ~record.crc;
                sums.Add(record);
            }
            Seed("FuzzGameDataChecksums", "four-records", sums.Format());
        }
    }
    fs::remove_all(folder);
}

// Saved games of the data set's tables (new game and one with progress), the
// card files that hold them, and the tables' texts joined at "%%" lines.
void GameDataSeeds()
{
    CFuzzDatabase db;
    db.Load();
    CAppGameData game;
    game.Init(db);
    // Captures the game by reference and uses a new save each time, so each call gives the state
    // at that moment: first the new game, then the one with progress. The fresh bytes have to be
    // taken before the changes below.
    auto written = [&] {
        CVoskMemoryCardPC::CSaveGamePC save;
        game.Write(save);
        return std::string(reinterpret_cast<const char*>(save.GetData()), save.GetSize());
    };
    const std::string fresh = written();
    Seed("FuzzGameDataSaveGame", "new", fresh);
    game.GetHighscores().GetTrackHighscores(1)->Insert(33.5f, VoskString("Cy"));
    game.GetChampionship().m_aaucRaceWon[0][1] = 1;
    game.SetName(0, VoskString("Player"));
    const std::string progress = written();
    Seed("FuzzGameDataSaveGame", "progress", progress);
    // The card's target: a first byte for the checksum file beside the save
    // (none, one naming it, one naming another save), then the save's file.
    const std::string freshFile = U32(static_cast<std::uint32_t>(fresh.size())) + fresh;
    const std::string progressFile = U32(static_cast<std::uint32_t>(progress.size())) + progress;
    Seed("FuzzGameDataMemoryCard", "save", std::string(1, '\0') + freshFile);
    Seed("FuzzGameDataMemoryCard", "progress", std::string(1, '\0') + progressFile);
    Seed("FuzzGameDataMemoryCard", "progress-checked", std::string(1, '\1') + progressFile);
    Seed("FuzzGameDataMemoryCard", "progress-another", std::string(1, '\3') + progressFile);
    ChecksumSeeds();
    std::string tables;
    const std::vector<std::string> dataSet = FuzzDataSetTableTexts();
    // The separator goes in front of each text but the first, so 13 tables have 12 separators. The
    // index runs to 13 whatever the data set holds, so FuzzDataSetTableTexts has to return at
    // least that many.
    for (int i = 0; i < 13; ++i)
        tables += std::string(i ? "\n%%\n" : "") + dataSet[i];
    Seed("FuzzGameDataTables", "tables", tables);
}

// Whole tracks and cars as the content maker writes them: each part but the
// last led by its length (the targets' split). The track scene beside its
// settings (day and night), and the small track-object scenes for speed; the
// two demo cars' settings, physics parameters, graphics settings and scene.
void RaceSeeds()
{
    const fs::path folder = fs::temp_directory_path() / ("korvu-seeds-race-" + std::to_string(::getpid()));
    std::string failed;
    for (const char* sub : {"data/nif", "data/ini", "data/bitmaps", "data/sound", "data/vehicle"})
        fs::create_directories(folder / sub);
    // Settings files are written as the game writes them: through the engine's file creator.
    VoskPushFileProvider(new CVoskNiFileCreator);
    // MakeTrackAndCar runs only when the mount has worked. The unmount comes in either case; after
    // it the files are read by their real paths, which need no mount.
    const bool made =
        content::MountOutput(folder.string()) && content::MakeTrackAndCar(folder.string(), failed);
    content::UnmountOutput();
    if (made) {
        auto file = [&](const std::string& name) { return ReadAll(folder / name); };
        // Puts a part's length before it. The last part of a seed goes without, since it takes all
        // the bytes left.
        auto lead = [](const std::string& part) {
            return U32(static_cast<std::uint32_t>(part.size())) + part;
        };
        const std::string day = file(content::kTrackIniFile);
        Seed("FuzzRaceTrack", "day", lead(day) + file(content::kTrackSceneFile));
        Seed("FuzzRaceTrack", "night",
             lead(file(content::kTrackNightIniFile)) + file(content::kTrackSceneFile));
        Seed("FuzzRaceTrack", "props", lead(day) + file(content::kTrackPropsFile));
        Seed("FuzzRaceTrack", "objects", lead(day) + file("data/nif/trackobjects.nif"));
        // Player 1, two opponents and a fugitive in a race; player 1 alone in
        // a time trial with its ghost.
        const std::string race = std::string("\0\0\1\x1d", 4) + std::string("\1\0\0\0\1", 5) +
                                 std::string("\3\1\0\0\1", 5) + std::string("\4\2\0\0\1", 5) +
                                 std::string("\5\3\4\0\1", 5);
        // The race text is 24 bytes: a header of 4 and four cars of 5. The pieces are built with
        // explicit lengths because they contain zero bytes, where a plain literal would be cut
        // short.
        Seed("FuzzRaceSetUp", "race", lead(day) + race);
        Seed("FuzzRaceSetUp", "timetrial",
             lead(file(content::kTrackNightIniFile)) + std::string("\1\3\2\x08", 4) +
                 std::string("\1\0\0\0\1", 5));
        // The views' settings: a car section with its chase, bumper and
        // circling cameras and the marker colours and sizes.
        const std::string director = "[kestrel]\r\nStandardCam=camKestrel\r\nBumberCam=bumpKestrel\r\n"
                                     "RotationCam=camRotationDefault\r\n[camKestrel]\r\n"
                                     "NumberOfAlternatePositions=2\r\nCollisionConeRatio=0.5\r\n"
                                     "RelativePositionY=-80\r\n[bumpKestrel]\r\nZOffset=8\r\n"
                                     "[CrashCamera]\r\nEnableEffect=1\r\nUseTiltFactor=0.2\r\n"
                                     "[Overlay Single player]\r\nRace=Overlay.nif\r\n"
                                     "[Indicators Racer]\r\nLap=1\r\nPosition=1\r\nCountdown=1\r\nTime=1\r\n";
        const std::string markers = "[COLOR]\r\ndamage_color=1,0,0\r\nmarker_color_1=1,1,0\r\n"
                                    "health_color_9=0,1,0\r\n[SCALE]\r\nMIN_DIST=10\r\nNEAR_DIST=100\r\n"
                                    "FAR_DIST=1000\r\n";
        Seed("FuzzRaceCameras", "views", lead(director) + markers);
        // Four zero bytes, the length of an empty first part, with nothing after them: both texts
        // are empty.
        Seed("FuzzRaceCameras", "empty", lead(std::string()));
        // Track-side replay cameras: one of each type, overlapping ranges, a
        // placed one, angles past a turn and a section past the waypoints.
        Seed("FuzzRaceReplayCameras", "cameras",
             "[ReplayCam3]\r\nRange=4\r\nType=Static View\r\nVector=1,-1,0.5\r\nDistance=30\r\nAngle=-1\r\n"
             "[ReplayCam5]\r\nRange=6\r\nType=Static Zoom\r\nFactor=2\r\nIsVectorPosition=1\r\n"
             "Vector=12.5,-3,4\r\n[ReplayCam12]\r\nType=Dynamic View\r\nDisableClipping=1\r\n"
             "[ReplayCam20]\r\nType=Dynamic Rail\r\nRange=-3\r\nAngle=1e30\r\n"
             "[ReplayCam30]\r\nType=Crane\r\nVector=nan,inf\r\nDistance=1e38\r\n[ReplayCam99]\r\nRange="
             "200\r\n");
        // Three led texts and then the scene. The car's name starts each file name, so for a car
        // "x" the files are x_0.ini, xphys0.ini, x_graphics.ini and x_race.nif.
        for (const char* car : {content::kCarName, content::kSecondCarName}) {
            const std::string base = std::string("data/vehicle/") + car;
            Seed("FuzzRaceCar", car,
                 lead(file(base + "_0.ini")) + lead(file(base + "phys0.ini")) +
                     lead(file(base + "_graphics.ini")) + file(base + "_race.nif"));
        }
    } else {
        std::fprintf(stderr, "fuzz_seeds: the demo track cannot be made: %s\n", failed.c_str());
    }
    // The form with an error code does not throw, so a folder that cannot be removed does not end
    // the run before the next seeder.
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// The quick-start menus: keys, [Fake Menu], [Fake Menu Options], then the
// track, car and police-car lists, each part ended by a NUL.
void QuickStartSeeds()
{
    // Every part gets a NUL after it, the last one too, so an empty part still takes its place.
    // "first-run" is six NULs with "1" and "1,2" among them, 10 bytes in all.
    auto seed = [](const char* name, std::initializer_list<std::string> parts) {
        std::string bytes;
        for (const std::string& part : parts)
            bytes += part + std::string(1, '\0');
        Seed("FuzzMenuQuickStart", name, bytes);
    };
    seed("first-run", {"", "", "", "1", "1,2", ""});
    seed("race-of-four", {std::string("\x01\x01\x01\x01\x03"), "Set Racer Count=4\r\nTimeOfDay=Night\r\n",
                          "Music=On\r\n", "1", "1,2", ""});
    seed("duel", {"", "Play Mode=Duel\r\nPlayer2 car=Heron\r\n", "", "1", "2,1", ""});
    // The police list has 7 and 2 while the only car is 1, so no police car can be found among the
    // cars.
    seed("chase-no-cop-car", {"", "Play Mode=VersusCop\r\n", "Player1IsCop=On\r\n", "1", "1", "7,2"});
    seed("empty-lists", {"", "Select Race=Nowhere\r\n", "", "", "", ""});
}

// Takes the output folder as its only argument and returns 2 when the argument count is wrong.
// Otherwise the result is 0 even if a seeder left out a file, so a caller who needs the whole
// corpus has to look at the files.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    s_out = fs::absolute(argv[1]);
    SceneSeeds();
    LevelSeeds();
    PhysicsSeeds();
    TrackSeeds();
    ImageSeeds();
    DxtSeeds();
    LzssSeeds();
    ProbeCacheSeeds();
    PhysicsCookedSeeds();
    TextSeeds();
    ArchiveSeeds();
    PathSeeds();
    VideoSeeds();
    LevelObjectSeeds();
    ParticleSeeds();
    ShadowSeeds();
    TrackLookSeeds();
    NodeEffectSeeds();
    LightsSeeds();
    TracksideSeeds();
    VehicleCoreSeeds();
    VehicleGraphicsSeeds();
    VehicleEffectScanSeeds();
    StartMarkerSeeds();
    GameDataSeeds();
    RaceSeeds();
    QuickStartSeeds();
    return 0;
}
