// The track's look settings from a mutated ini text: the specular curve of
// [Specular], the batching keys of [ChunkBatching] and the colour morph of
// [MorphColor]. Curves stay ascending pairs of numbers, the chunk grouping
// within its range, and no colour comes out as NaN.
#include "FuzzCommon.h"

#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskBatchMgr.h"
#include "level/VoskNiSceneColorMorpher.h"
#include "level/VoskSpecularInfo.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bounds the work spent on one input.
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The ini gets a bare C string, so the text ends at the first NUL byte even if the input goes
    // on.
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("track"), VoskString(text.c_str())));

    CVoskSpecularParams params;
    const CVoskIniSection* specular = ini->FindSection("Specular");
    // The default for both keys is empty text, and the curve must still end up with at least one
    // pair.
    params.SetCurve(CVoskIniSection::QueryString(specular, "InputIntensity", "").GetChars(),
                    CVoskIniSection::QueryString(specular, "OutputAlpha", "").GetChars());
    FUZZ_CHECK(params.m_aInput.GetSize() == params.m_aOutput.GetSize() && params.m_aInput.GetSize() > 0);
    for (std::uint32_t i = 0; i < params.m_aInput.GetSize(); ++i) {
        FUZZ_CHECK(std::isfinite(params.m_aInput[i]) && std::isfinite(params.m_aOutput[i]));
        // Equal neighbours are allowed, so Evaluate can meet a step of zero width and must not
        // turn it into 0/0.
        FUZZ_CHECK(i == 0 || params.m_aInput[i] >= params.m_aInput[i - 1]);
    }
    // Includes brightnesses below 0 and above 1. Only NaN fails here; the size of the result is
    // not checked.
    for (float b : {-1.0f, 0.0f, 0.3f, 0.5f, 0.505f, 0.75f, 1.0f, 2.0f})
        FUZZ_CHECK(!std::isnan(params.Evaluate(b)));

    NiPointer<NiNode> root = new NiNode;
    // The batching settings are read from the node rather than the ini object, so the same text is
    // hung on the root as extra data.
    root->AddExtraData(new NiStringExtraData(text.c_str()));
    SBatchingSettings batching;
    batching.Read(root);
    FUZZ_CHECK(batching.m_iCombineChunks >= 1 && batching.m_iCombineChunks <= 100);

    VoskNiSceneColorMorpher morph;
    morph.ReadFromIni(ini.Get(), false);
    for (int over = 0; over < 2; ++over) {
        // Set after ReadFromIni, so both states of the switch are run whatever the text says.
        morph.m_ucOverLightingAllowed = static_cast<std::uint8_t>(over);
        // From black to white, with alpha at 1, 0.5 and 0, so a division by brightness or alpha
        // would show up as NaN.
        for (const NiColorA& c : {NiColorA(0.0f, 0.0f, 0.0f, 1.0f), NiColorA(0.3f, 0.3f, 0.3f, 1.0f),
                                  NiColorA(0.5f, 0.1f, 0.1f, 0.5f), NiColorA(1.0f, 1.0f, 1.0f, 0.0f)}) {
            const NiColorA out = morph.MorphColour(c);
            FUZZ_CHECK(!std::isnan(out.r) && !std::isnan(out.g) && !std::isnan(out.b) && !std::isnan(out.a));
        }
        const std::uint8_t in[3] = {200, 100, 0};
        std::uint8_t bytes[3];
        // Bytes cannot hold NaN, so this call only has to run; its result is not compared.
        morph.MorphBytes(in, bytes);
    }
    return 0;
}
