// Track objects made from a mutated node text and a mutated settings text
// (the bonus tuning, the dedicated-object modifiers and the track's ini),
// then 300 frames with two car doubles driving through them. Input: one byte
// choosing the type, one byte of run flags (play mode, option switch), the
// node text, a NUL, the settings text.
#include "FuzzCommon.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskGameObjectPhysics.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalObject.h"
#include "support/CubeShape.h"
#include "trackside/TracksideTypes.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The first input byte picks an entry by its remainder, so with these 11 types a byte of 13 gives
// index 2, "Trigger". Adding or moving entries changes what existing inputs mean.
const char* const kTypes[] = {"SpawnPoint",
                              "DedicatedObject",
                              "Trigger",
                              "TriggerVehicleRespawn",
                              "TriggerVehicleSurface",
                              "EnvironmentalSoundTrigger",
                              "Animation",
                              "IntroCameraAnimation",
                              "GOTimeControllerAnimation",
                              "Water",
                              "Arrow"};

NiTriShape* Cube(float h) { return MakeCubeShape(h); }

// Attaches a named node to the parent, with the text as string extra data unless it is empty, and
// a cube as child if the size is above zero. The result is a plain pointer: a caller that needs
// the node after it may have left its parent must hold its own reference.
NiNode* Node(NiNode* parent, const char* name, const std::string& text, const NiPoint3& at, float cube)
{
    auto* node = new NiNode;
    node->SetName(name);
    node->SetTranslate(at);
    if (!text.empty())
        node->AddExtraData(new NiStringExtraData(text.c_str()));
    if (cube > 0.0f)
        node->AttachChild(Cube(cube));
    parent->AttachChild(node);
    return node;
}

void Write(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // anything reads it back. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A car double with a box body and a driver (human or not).
CVehicle* Car(CRaceGameLevel* level, NiNode* root, const char* name, bool human)
{
    NiNode* node = Node(root, name, "[Physics]\r\nfeed=box\r\nmass=1000\r\n", NiPoint3(0, -300, 12), 10.0f);
    // Brings the new node's world transform up to date before the physics is created from it.
    root->Update(0.0f, true);
    auto* car = new CVehicle(VoskString(name), nullptr);
    car->SetNode(node, 1);
    auto* physics = new CVoskGameObjectPhysics;
    car->SetPhysics(physics);
    CVoskRCPtr<CVoskIniFile> ini(
        new CVoskIniFakeFile(VoskString(name), VoskString("[Physics]\r\nfeed=box\r\n")));
    // Comes after SetNode and SetPhysics, so the car already has its node and its physics object
    // when the body is made.
    physics->Create(car, ini.Get(), level, nullptr, 0x10000);
    car->SetHumanPlayer(human);
    // The checks at the end of a run read GetDamage() without a null test, so both cars need this.
    car->EnableDamage();
    level->AddGameObject(car);
    // The flag chooses the driver's class as well as the car's human mark, so the two always
    // agree.
    CVehicleDriver* driver = human ? new CAppHumanVehicleDriver(VoskString("driver"), nullptr)
                                   : new CVehicleDriver(VoskString("driver"), nullptr);
    driver->SetVehicle(car);
    level->AddGameObject(driver);
    return car;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two bytes are needed for the type and the flags; the texts after them may be empty.
    if (size < 2 || size > 8192)
        return 0;
    // Runs once per process, on the first input of acceptable size. The process id in the folder
    // name keeps fuzzers running side by side from overwriting each other's files.
    static const std::filesystem::path dir = [] {
        const auto d =
            std::filesystem::temp_directory_path() / ("korvu-fuzz-trackside-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "data" / "nif");
        std::filesystem::create_directories(d / "data" / "ini");
        // From here on relative paths such as "data/ini/bonus.ini" lead into this folder, so the
        // models saved below need this step first.
        std::filesystem::current_path(d);
        NiRegisterEngineClasses();
        VoskPushFileProvider(new CVoskNiFileCreator);
        VfsAddPrefixDirectory("file:", "./");
        GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
        // Bonus models and the arrows' model, written by the stream.
        for (const char* kind :
             {"RepairSmall", "RepairBig", "MoneyBig", "NitroSmall", "NitroBig", "arrows"}) {
            NiPointer<NiNode> model = new NiNode;
            model->SetName(kind);
            model->AddExtraData(new NiStringExtraData("[BonusProperties]\r\nRepairPercentage=15\r\n"));
            auto* part = new NiNode;
            part->SetName("ArrowLeft");
            model->AttachChild(part);
            NiStream saver;
            saver.InsertObject(model);
            saver.Save((std::string("data/nif/") + kind + ".nif").c_str());
        }
        return d;
    }();

    const std::uint8_t choice = data[0];
    const std::uint8_t flags = data[1];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    // Only the first NUL splits. "a=1", NUL, "b=2" gives node text "a=1" and settings "b=2";
    // without a NUL everything is node text and the settings are empty.
    const std::size_t split = rest.find('\0');
    const std::string nodeText = rest.substr(0, split);
    const std::string settings = split == std::string::npos ? std::string() : rest.substr(split + 1);
    Write(dir / "data" / "ini" / "bonus.ini", settings);
    // The path is the same for each input while the content changes, so the file system must let
    // go of the file read for an earlier input before the level asks for it again.
    CVoskIniFileSystem::CloseFile("data/ini/bonus.ini");
    CVoskIniFileSystem::PurgeUnused();
    {
        CVoskRCPtr<CRaceGameLevel> level(new CRaceGameLevel(nullptr, 0));
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        level->LoadMaterials();

        // The settings text serves twice: on disk as the bonus file and here in memory as both the
        // main settings and the track's ini.
        CVoskRCPtr<CVoskIniFile> settingsIni(
            new CVoskIniFakeFile(VoskString("track.ini"), VoskString(settings.c_str())));
        STracksideSetup setup;
        // The low two bits are the play mode and the next bit is the switch: flags of 6 give play
        // mode 2 with the switch at 1.
        setup.m_iPlayMode = flags & 3;
        setup.m_uiSecondOptionSwitch = (flags >> 2) & 1;
        setup.m_pkMainSettings = settingsIni.Get();
        setup.m_pkTrackIni = settingsIni.Get();
        // Must come before the creation step below, which needs the types to make objects from the
        // nodes.
        RegisterTracksideTypes(level.Get(), setup);

        // The fuzzed node on the cars' line, typed by the choice; a floor, a
        // gate target, a lamp post and a corona holder around it.
        const std::string typed = std::string("[General]\r\nType=") +
                                  kTypes[choice % (sizeof kTypes / sizeof kTypes[0])] + "\r\n" + nodeText;
        // Held: a type may take the node out of the scene.
        NiPointer<NiNode> fuzzed = Node(root, "fuzz", typed, NiPoint3(0, 0, 10), 8.0f);
        // A controller with empty key data, so types that look for an animation on the node find
        // one without any keys.
        NiPointer<NiKeyframeData> keys = new NiKeyframeData;
        auto* controller = new NiKeyframeController;
        controller->SetData(keys);
        controller->SetTargetObject(fuzzed);
        Node(root, "Gate", "[General]\r\nType=Animation\r\n", NiPoint3(100, 0, 0), 0.0f);
        Node(root, "Floor", "[Physics]\r\nfeed=box\r\ntype=floor\r\n", NiPoint3(0, 0, -50), 0.0f)
            ->AttachChild(Cube(40.0f));
        // World transforms must be current before objects are created from the nodes.
        root->Update(0.0f, true);

        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->CreateAllNow(nullptr);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        level->Finalize(context, false);
        creation.Release();

        // Added after creation and Finalize, so the creation step never meets the cars' nodes.
        CVehicle* cars[2] = {Car(level.Get(), root, "human", true),
                             Car(level.Get(), root, "computer", false)};
        level->SetPhysicsEnabled(true);
        const char* events[] = {"on", "off", "toggle", "Collide", "MOVETOEND"};
        for (int frame = 0; frame < 300; ++frame) {
            // The cars move from y = -300 to 298 in steps of 2 and reach the fuzzed node's y = 0
            // at frame 150, one at x = 0 and the other at x = 15.
            const float y = -300.0f + 2.0f * static_cast<float>(frame);
            for (int c = 0; c < 2; ++c)
                if (CVoskGameObjectPhysics* physics = cars[c]->GetPhysics())
                    if (CPhysicalObject* body = physics->GetPhysicalObject())
                        body->BeamTo(NiPoint3(c * 15.0f, y, 12.0f), NiMatrix3::IDENTITY);
            // Time comes from the frame number rather than a running sum, so no rounding error
            // builds up; the whole run covers five seconds.
            context.m_fTime = static_cast<float>(frame) / 60.0f;
            context.m_fDelta = 1.0f / 60.0f;
            // True at frames 30, 90, 150, 210 and 270, where frame / 60 is 0 to 4, so each event
            // is sent once. The object is looked up anew each time because it may be gone by then.
            if (frame % 60 == 30)
                if (CVoskGameObject* object = CVoskGameObjectNiNodeExtraData::FindGameObject(fuzzed))
                    object->ReceiveEvent(nullptr, VoskString(events[(frame / 60) % 5]));
            level->Update(context);
            level->UpdatePasses(context, 0);
            level->UpdatePasses(context, 1);
        }
        for (CVehicle* car : cars) {
            FUZZ_CHECK(std::isfinite(car->GetNitro()) && car->GetNitro() >= 0.0f && car->GetNitro() <= 1.0f);
            // A NaN fails these comparisons too, so damage needs no separate test for being
            // finite. The cars are plain pointers, so this has to happen while the level still
            // exists.
            FUZZ_CHECK(car->GetDamage()->m_fDamage >= 0.0f && car->GetDamage()->m_fDamage <= 1.0f);
        }
    }
    return 0;
}
