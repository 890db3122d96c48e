// Scene files holding shadow skins: clean failure or skins that round trip and
// hand their sets to a chunk ring, every index inside the vertices.
#include "FuzzTrackRecord.h"
#include "level/ShadowSkin.h"
#include "level/VoskRaceChunkSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    NiVoskShadowSkinStreamable::RegisterStreamable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzTrackRecord<NiVoskShadowSkinStreamable>(
        data, size, [size](NiVoskShadowSkinStreamable* stored) {
            const std::uint32_t vertices = stored->m_aVertices.GetSize();
            for (const auto* sets : {&stored->m_aFirstSets, &stored->m_aSecondSets})
                for (const auto& set : *sets)
                    for (std::int32_t t : set->m_aTriangles)
                        FUZZ_CHECK(t >= 0 && t % 3 == 0 && static_cast<std::uint32_t>(t) + 2 < vertices);
            CVoskRCPtr<CVoskRaceChunkSystem> system = new CVoskRaceChunkSystem(true);
            const int chunks = 1 + static_cast<int>(size % 4);
            for (int i = 0; i < chunks; ++i)
                system->AddChunk(NiPoint3(100.0f * static_cast<float>(i), static_cast<float>(i % 2), 0.0f));
            system->ComputeChunkPlanes();
            CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
            skin->m_spStream = stored;
            system->SetShadowSkin(skin.Get());
        });
}
