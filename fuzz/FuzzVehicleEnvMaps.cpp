// The track's environment-map modifiers read from a mutated section text
// (counts, keys, items, strengths, flags), then applied to the texture
// effects of a small model: malformed entries are skipped, never read past.
#include "FuzzCommon.h"

#include "app/scene/EnvMapModifier.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFile.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <cstdint>
#include <string>

namespace {

// Swallows the level log, which malformed entries could otherwise flood over many runs.
void Quiet(const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    VoskSetLevelLogSink(&Quiet, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 8192)
        return 0;
    // The fixed header guarantees that the section exists, which the check below relies on. The
    // text is later passed as a C string, so whatever follows a NUL byte in the input is ignored.
    const std::string text = "[EnvMapPCModifiers]\n" + std::string(reinterpret_cast<const char*>(data), size);
    CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(nullptr, 0);
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    auto* type = new CVoskGameObjectGraphicalVehicleType;
    level->RegisterGameObjectType(type);
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("track"), VoskString(text.c_str()));
    const CVoskIniSection* section = ini->FindSection("EnvMapPCModifiers");
    FUZZ_CHECK(section != nullptr);
    type->LoadEnvMapModifiers(section, context);
    // A count written in the text must not be believed beyond the entries present: a section with
    // three entries may yield at most three modifiers, even if it asks for a thousand.
    FUZZ_CHECK(type->GetEnvMapModifierCount() <= section->GetEntryCount());

    NiPointer<NiNode> model = new NiNode;
    model->SetName("Body");
    for (const char* file : {"chrome.tga", "env_glass.bmp", ""}) {
        NiPointer<NiTextureEffect> effect = new NiTextureEffect;
        effect->SetEffectTexture(NiSourceTexture::Create(file));
        model->AttachChild(effect);
        // Every modifier runs on each effect in list order, so a later one works on whatever the
        // earlier ones left behind.
        for (std::uint32_t m = 0; m < type->GetEnvMapModifierCount(); ++m)
            type->GetEnvMapModifier(m)->Apply(effect, model);
    }
    return 0;
}
