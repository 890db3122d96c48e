// The race's heads-up overlay over a scene whose element node texts come
// from the input (extra keys for every named element, a few free nodes of
// any type and name, the camera left out on request), with [Overlay] of its
// settings from the input, run for 1,000 frames of a race info scripted by
// the input (speed, gear, lap, position, wrong way, damage, nitro, money,
// frame length) with the groups switched and the countdown posed on the
// way. No fault, the time texts always eight characters, the money text
// always a "$ " value, and only the data folder's scene file opened.
#include "FuzzCommon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "menu/hud/AppOverlayLevel.h"
#include "menu/hud/OverlayElement.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kFrames = 1000;
constexpr int kFreeNodes = 4;

using Indicators = CAppOverlayControllerIndicators;

// Opens only the overlay scene files of the data folder.
class CheckingCreator : public CVoskFileBaseCreator {
public:
    // Each name must begin with the nine characters "data/nif/" and pass the path test before the
    // engine's creator gets it, so an input that leads the overlay to another folder fails here
    // and not in the loader.
    CVoskFileBase* Open(const char* name, int mode) override
    {
        FUZZ_CHECK(name && std::strncmp(name, "data/nif/", 9) == 0 && VfsIsSafeRelative(name));
        return m_spEngine->Open(name, mode);
    }
    CVoskRCPtr<CVoskFileBaseCreator> m_spEngine{new CVoskNiFileCreator};
};

// A race car whose values the script sets.
class ScriptedCar : public CAppPlayerVehicle {
public:
    // Info updates are off and Update is empty, so a frame of the car's own does not replace what
    // Set wrote.
    ScriptedCar() : CAppPlayerVehicle(VoskString("car"), nullptr) { SetInfoUpdateEnabled(false); }
    void Update(const CVoskGameFrameContext&) override {}
    // Reads b[0] to b[7], so the caller must have eight readable bytes at b. Some bytes serve
    // twice: b[5] is both lap time and damage, and bit 2 of b[4] asks for money while it is also
    // the lowest bit of the remaining fraction.
    void Set(const std::uint8_t* b)
    {
        m_kVelocity = NiPoint3(static_cast<float>(static_cast<std::int8_t>(b[0])) * 3.0f, 0.0f, 0.0f);
        // The remainder keeps the sign of the byte, so gears run from -9 to 9; laps (-7 to 7) and
        // positions (-11 to 11) below go negative in the same way.
        m_iCurrentGear = static_cast<std::int8_t>(b[1]) % 10;
        CAppPlayerVehicleInfo& info = GetRaceInfo();
        info.m_iLapsDone = static_cast<std::int8_t>(b[2]) % 8;
        info.m_iPosition = static_cast<std::int8_t>(b[3]) % 12;
        info.m_bWrongWay = (b[4] & 1) != 0;
        if (b[4] & 2)
            info.AddLapTime(static_cast<float>(b[5]) * 0.7f);
        // The damage part is there only after EnableDamage, which the script may leave out; the
        // value reaches 255 / 200 = 1.275, past a full 1.
        if (GetDamage())
            GetDamage()->m_fDamage = static_cast<float>(b[5]) / 200.0f;
        info.m_fTurboReserve = static_cast<float>(static_cast<std::int8_t>(b[6])) / 100.0f;
        info.m_fTimeLimit = static_cast<float>(b[7]);
        info.m_fRemainingFraction = static_cast<float>(b[4] >> 2) / 63.0f;
        // The top bit of b[6] picks the factor, so money lies between -25,500,000 and 255,000 and
        // fits 32 bits. The same bit makes the turbo reserve negative.
        if (b[4] & 4)
            SetMoney(static_cast<std::int32_t>(b[7]) * (b[6] & 0x80 ? -100000 : 1000));
    }
};

const char* const kDefaults[] = {
    // [Overlay] of the settings file.
    "[Overlay]\r\nMoneyVelocity=1000\r\nLapBlinkPeriod=0.5\r\nPositionGlowPeriod=0\r\n",
    // The frames' script, read round.
    "\x0a\x02\x00\x03\x01\x20\x30\x40\x10\x03\xff\x01\x02\x00\x07\x81\xc8\x05\x09",
    // Keys every named element's node text ends with.
    "Font=deffont\r\n",
    "[General]\r\nType=OverlayElementAnimableText\r\n[Properties]\r\nOverlayEntity=speedtext\r\n",
    ("[General]\r\nType=OverlayElementAnimable\r\n[Properties]\r\nOverlayEntity=CountDown\r\n"
     "[Animations]\r\nRun=30,0\r\n"),
    "[General]\r\nType=LocatorType\r\n",
    "[General]\r\nType=Text\r\n[Properties]\r\nText=GO\r\n",
};
// Part 0 is the settings, part 1 the script, part 2 the shared keys and the rest one text for each
// free node; kDefaults must keep that order and count.
constexpr int kParts = 3 + kFreeNodes;

// Each name serves as node name, overlay entity and first text, and the checks in the frame loop
// compare with "CurrentTime", "LastTime" and "AmountOfMoney" as spelled here.
const char* const kTexts[] = {"CurrentLap",         "LapCount",        "LapLabel",         "LapSlash",
                              "PositionCount",      "CurrentPosition", "PositionLabel",    "PositionSlash",
                              "AmountOfMoneyLabel", "AmountOfMoney",   "SpeedText",        "SpeedTypeText",
                              "CurrentGear",        "CurrentTime",     "CurrentTimeLabel", "LastTime",
                              "LastTimeLabel",      "BestTime",        "BestTimeLabel",    "Remark",
                              "TurboText",          "DamageText"};
const char* const kAnimations[] = {"Speed", "Turbo", "Damage", "WrongWay", "CountDown"};

// Makes a unit square in the x-z plane from two triangles that share the corners 0 and 2. The
// shape takes over the three arrays, which is why they are made with new[] and not freed here.
NiTriShape* TextPlace()
{
    auto* positions =
        new NiPoint3[4]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 0, 1), NiPoint3(0, 0, 1)};
    auto* uvs = new NiPoint2[4]{};
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    return new NiTriShape(4, positions, nullptr, nullptr, uvs, 2, triangles);
}

// The parent's reference keeps the node alive, so the returned pointer is good only as long as the
// parent holds it.
NiNode* Node(const std::string& name, const std::string& text, NiNode* parent)
{
    auto* node = new NiNode;
    node->SetName(name.c_str());
    node->AddExtraData(new NiStringExtraData(text.c_str()));
    node->AttachChild(TextPlace());
    parent->AttachChild(node);
    return node;
}

std::string s_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    s_folder = FuzzDataFolder("menuhud", "data/nif");
    VoskPushFileProvider(new CheckingCreator);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    std::string script = parts[1];
    // The frame loop reads eight bytes at a time and divides by size() - 7, which a shorter script
    // would turn into zero or a wrapped number.
    if (script.size() < 8)
        script.resize(8, '\x01');
    const bool withCamera = (static_cast<std::uint8_t>(script[0]) & 0x40) == 0;

    {
        // The scene lives in this block only: the overlay further down has to read it back from
        // the saved file, through CheckingCreator.
        NiPointer<NiNode> root(new NiNode);
        root->SetName("Scene Root");
        if (withCamera) {
            NiPointer<NiCamera> camera = new NiCamera;
            root->AttachChild(camera);
        }
        for (const char* name : kTexts)
            Node(name,
                 std::string(
                     "[General]\r\nType=OverlayElementAnimableText\r\n[Properties]\r\nOverlayEntity=") +
                     name + "\r\nText=" + name + "\r\n" + parts[2],
                 root);
        // The shared keys come before [Animations], with a line end between them, so that keys
        // without a final line end cannot swallow the section's header.
        for (const char* name : kAnimations)
            Node(name,
                 std::string("[General]\r\nType=OverlayElementAnimable\r\n[Properties]\r\nOverlayEntity=") +
                     name + "\r\n" + parts[2] + "\r\n[Animations]\r\nRun=0,30\r\n",
                 root);
        // These texts are wholly the input's, so a free node may claim an entity that a named node
        // has already; the default with "CountDown" does.
        for (int i = 0; i < kFreeNodes; ++i)
            Node("Free" + std::to_string(i), parts[3 + i], root);
        NiStream stream;
        stream.InsertObject(root);
        FUZZ_CHECK(stream.Save("data/nif/FuzzHud.nif"));
    }

    {
        CVoskRCPtr<CRaceGameLevel> race(new CRaceGameLevel(nullptr, 0));
        auto* car = new ScriptedCar;
        race->AddGameObject(car);
        if (static_cast<std::uint8_t>(script[1]) & 0x80)
            car->EnableDamage();
        CVoskRCPtr<CVoskIniFile> settings(
            new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString(parts[0].c_str())));
        CVoskRCPtr<CAppOverlayLevel> overlay(new CAppOverlayLevel);
        overlay->CreateIndicators(settings.Get(), car);
        CVoskGameFrameContext context;
        context.m_pkLevel = overlay.Get();
        overlay->Initialize(context);
        const bool loaded = overlay->LoadOverlay(VoskString("FuzzHud.nif"));
        overlay->Finalize(context, false);
        // The camera alone decides whether loading succeeds: no element text, however odd, may
        // make it fail. The frames run in both cases.
        FUZZ_CHECK(loaded == withCamera);
        Indicators* hud = overlay->GetIndicators();
        // The race may drop the car halfway, so the loop reaches it through this weak handle and
        // not through the raw pointer.
        CVoskGameObjectWeak kCar(car);
        float time = 0.0f;
        for (int f = 0; f < kFrames; ++f) {
            // The start never passes size() - 8, so eight bytes always remain. A script of 19
            // bytes starts at 0, 8, 4 (16 % 12) and then 0 again, repeating every three frames.
            const std::size_t at = (static_cast<std::size_t>(f) * 8) % (script.size() - 7);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(script.data() + at);
            // The car may have gone (the overlay then idles).
            if (auto* alive = static_cast<ScriptedCar*>(kCar.Get()))
                alive->Set(bytes);
            // Frames last 0 to 15 sixtieths of a second; a zero step leaves the time where it was.
            const float delta = static_cast<float>(bytes[7] % 16) / 60.0f;
            time += delta;
            if (bytes[0] % 37 == 0)
                overlay->ShowGroup(
                    static_cast<CAppOverlayLevelBase::Group>(bytes[1] % CAppOverlayLevelBase::GROUP_COUNT),
                    (bytes[2] & 1) != 0);
            // The pose runs from -2.56 to 2.54, so both ends of a 0 to 1 range are overrun.
            overlay->SetCountDownPosition(static_cast<float>(static_cast<std::int8_t>(bytes[3])) / 50.0f);
            context.m_fTime = time;
            context.m_fDelta = delta;
            overlay->Update(context);
            overlay->UpdatePasses(context, 0);
            overlay->UpdatePasses(context, 1);
            if (f == kFrames / 2 && (bytes[5] & 1))
                race->RemoveGameObject(car); // the car goes: the overlay idles
            // A text not yet written still shows its node's name. Only "CurrentTime" needs that
            // exception, as "LastTime" happens to have eight characters itself.
            for (std::int32_t id : {Indicators::TEXT_CURRENT_TIME, Indicators::TEXT_LAST_TIME})
                if (CVGOOverlayElementAnimableText* text = hud->GetTextElement(id))
                    FUZZ_CHECK(
                        text->GetShownText().GetLength() == 8 ||
                        text->GetShownText() ==
                            VoskString(id == Indicators::TEXT_CURRENT_TIME ? "CurrentTime" : "LastTime"));
            if (CVGOOverlayElementAnimableText* money = hud->GetTextElement(Indicators::TEXT_MONEY))
                FUZZ_CHECK(money->GetShownText() == VoskString("AmountOfMoney") ||
                           std::strncmp(money->GetShownText().GetChars(), "$ ", 2) == 0);
        }
        // The overlay was given the car, so it goes before the race that holds the car.
        overlay = nullptr;
        race = nullptr;
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
