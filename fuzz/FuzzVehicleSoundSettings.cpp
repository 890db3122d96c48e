// A car's sound loader over mutated sound settings: the input is split at NUL
// bytes into the car's settings file and its damage, particle, skid, fire and
// turbo files (a missing part keeps a working file). Loading succeeds or
// leaves the car silent; impacts, updates and switching off then keep the
// shared impact count in bounds.
#include "../tests/app/SndFakeBackEnd.h"
#include "FuzzCommon.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The order is the order of the parts in the input; kDefaults, parts and given use the same index.
const char* const kFiles[6] = {"VehicleSettings.ini", "DamageSettings.ini",       "ParticlesSettings.ini",
                               "SkidSettings.ini",    "EngineOnFireSettings.ini", "TurboSettings.ini"};
// IMPACT and LOOP are the two sound types registered in LLVMFuzzerInitialize, so a default file
// names only sounds that exist.
const char* const kDefaults[6] = {
    "[General]\nDamageSoundEnabled=1\n",
    ("[General]\nMinimalTimeTreshold=0.5\n[DiscreteImpactTresholds]\n0=2\n1=5\n2=10\n"
     "[Default]\nCOUNT=4\n0=IMPACT\n1=IMPACT\n2=IMPACT\nSlide=IMPACT\n"),
    "[General]\nDust=LOOP\nWater=LOOP\n",
    "[SkidSounds]\nSkidding=LOOP\n",
    "[EngineOnFireSteps]\nCOUNT=2\n0=A\n1=B\n[A]\nSound=LOOP\nMinimalDamage=0.2\n[B]\nSound=LOOP\n",
    "[Sounds]\nIgniting=IMPACT\nStreaming=LOOP\n"};

std::string s_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_folder = (std::filesystem::temp_directory_path() / ("korvu-fuzz-vsound-" + std::to_string(::getpid())))
                   .string();
    std::filesystem::create_directories(s_folder + "/data/Sound");
    VfsAddPrefixDirectory("file:", (s_folder + "/").c_str());
    auto* engine = new CFakeSndEngine;
    CSndEngine::InstallInstance(engine);
    engine->Initialize(0, 1 << 20, false);
    CVoskRCPtr<CVoskIniFile> types(new CVoskIniFakeFile(
        "types.ini", "[SndTypeGeneral]\nNrSndTypes=2\n[SndType0]\nName=IMPACT\nFileName=impact\nVolume=1\n"
                     "PreloadOnSndTypeCreate=0\n[SndType1]\nName=LOOP\nFileName=loop\nVolume=1\n"
                     "PreloadOnSndTypeCreate=0\n"));
    engine->LoadSoundTypes(types.Get(), "Sound", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[6];
    bool given[6] = {};
    std::size_t part = 0;
    // A NUL ends a part and marks it given even when it is empty. "A", NUL, NUL, "B" gives part 0
    // "A", part 1 empty and part 2 "B"; parts 3 to 5 take their defaults. A sixth NUL ends the
    // loop, and what follows it is ignored.
    for (std::size_t i = 0; i < size && part < 6; ++i) {
        if (data[i] == 0) {
            given[part++] = true;
            continue;
        }
        parts[part].push_back(static_cast<char>(data[i]));
        given[part] = true;
    }
    for (int i = 0; i < 6; ++i) {
        const std::string path = s_folder + "/data/Sound/" + kFiles[i];
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            const std::string& text = given[i] ? parts[i] : std::string(kDefaults[i]);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        // Drops what the ini system may keep of the previous input's file, under the relative name
        // used for opening it.
        CVoskIniFileSystem::CloseFile((std::string("data/Sound/") + kFiles[i]).c_str());
    }
    CVoskIniFileSystem::PurgeUnused();
    CAudibleVehicle::ResetImpactCount();
    {
        // Declared first in the block, so destroyed last: body, wall and settings go before the
        // handle to the car that body names as its owner.
        CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
        auto* car = static_cast<CVehicle*>(hold.Get());
        CPhysicalObject body, wall;
        body.SetOwner(car);
        auto* audible = new CAudibleVehicle(car, 0);
        CVoskRCPtr<CVoskIniFile> settings;
        CVoskIniFileSystem::OpenRef(settings, "data/Sound/VehicleSettings.ini");
        const bool loaded = audible->Load(settings.Get(), 0);
        FUZZ_CHECK(loaded == audible->IsLoaded());
        // The car gets the audible part even after a failed load, so the calls below also run on a
        // silent one.
        car->SetAudible(audible);
        // Six hits 0.3 apart in time, at 0, 3, 6, 9, 12 and 15 along the normal; the default
        // limits 2, 5 and 10 are all passed on the way. The fourth also has 40 across the normal,
        // as a sliding hit.
        for (int i = 0; i < 6; ++i) {
            CPhysicalCollisionEvent hit;
            hit.m_fTime = i * 0.3f;
            hit.m_pkObject0 = &body;
            hit.m_pkObject1 = &wall;
            hit.m_kNormal = NiPoint3(1, 0, 0);
            hit.m_kRelativeVelocity = NiPoint3(i * 3.0f, i == 3 ? 40.0f : 0.0f, 0);
            audible->OnCollision(hit);
            audible->SetSurface(i & 1);
            audible->SetDustSurface(i & 2);
            audible->Update(i * 0.05f);
            audible->SoundHorn();
            audible->StartTurbo();
            // Only one car is in play, so the shared count can be at most 1.
            FUZZ_CHECK(CAudibleVehicle::GetImpactCount() >= 0 && CAudibleVehicle::GetImpactCount() <= 1);
        }
        audible->SetActive(false);
        FUZZ_CHECK(CAudibleVehicle::GetImpactCount() == 0);
        audible->SetActive(true);
        audible->Suspend();
    }
    // Checked after the block has let go of the car, which was switched on again and then
    // suspended.
    FUZZ_CHECK(CAudibleVehicle::GetImpactCount() == 0);
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
