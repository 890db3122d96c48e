// Scene files holding shadow skins: clean failure or skins that round trip and
// hand their sets to a chunk ring, every index inside the vertices. The bytes
// are also read as the chunk sets the cooked cache keeps: refused with a
// reason, or sets inside the skin that write back to the same bytes.
#include "FuzzTrackRecord.h"
#include "level/ShadowSkin.h"
#include "level/VoskRaceChunkSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    NiVoskShadowSkinStreamable::RegisterStreamable();
    return 0;
}

namespace {

void FuzzCookedSets(const std::uint8_t* data, std::size_t size)
{
    static CVoskRCPtr<CShadowSkin> s_spSkin = [] {
        CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
        for (int i = 0; i < 30; ++i)
            skin->m_aVertices.Add(NiPoint3(static_cast<float>(i), 0.0f, 0.0f));
        return skin;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<CVoskRCPtr<CShadowSkinTriangles>> sets;
    std::string why;
    if (!DecodeShadowSkinSets(bytes, s_spSkin.Get(), 4, sets, why)) {
        FUZZ_CHECK(!why.empty() && sets.empty());
        return;
    }
    FUZZ_CHECK(sets.size() == 4);
    std::vector<const CShadowSkinTriangles*> read;
    for (const auto& set : sets) {
        for (std::int32_t t : set->m_aTriangles)
            FUZZ_CHECK(t >= 0 && t % 3 == 0 && t + 2 < 30);
        read.push_back(set.Get());
    }
    FUZZ_CHECK(EncodeShadowSkinSets(read) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzCookedSets(data, size);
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
