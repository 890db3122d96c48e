// Texture precache pass, texture-quality stack and reduction rule, forced mipmaps.
#include "engine/texture/NiTextureServices.h"
#include "engine/core/NiTextureFileMap.h"

#include "engine/core/NiStream.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskCompare.h"

#include <algorithm>
#include <vector>

namespace {

int s_iPrecacheSteps = -1;

std::vector<unsigned int>& QualityStack()
{
    static std::vector<unsigned int> s_kStack;
    return s_kStack;
}

bool s_bLowOverride = false;
bool s_bNormalOverride = false;

// Textures larger than this in either direction always get mipmaps.
constexpr std::uint32_t kMipmapWidthLimit = 4096;
constexpr std::uint32_t kMipmapHeightLimit = 4096;

// File names compared as paths: ASCII case ignored, '/' equal to '\'.
int ComparePaths(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = *a == '/' ? '\\' : VoskFoldLower(*a);
        unsigned char cb = *b == '/' ? '\\' : VoskFoldLower(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

struct PendingTexture {
    const char* m_pcName;
    NiPointer<NiSourceTexture> m_spTexture;
};

} // namespace

unsigned int VoskPrecacheTextureFiles()
{
    NiTStringMap<NiPointer<NiTexture>>* map = NiGetTextureFileMap();
    // The entries are held while the pass runs: a renderer that reads an
    // image stored as a scene file purges the map during its load.
    std::vector<PendingTexture> pending;
    NiTMapIterator pos = map->GetFirstPos();
    while (pos) {
        const char* name = nullptr;
        NiPointer<NiTexture> texture;
        map->GetNext(pos, name, texture);
        NiSourceTexture* source = NiDynamicCast<NiSourceTexture>(texture.Get());
        if (source && !source->GetRendererData() && !source->GetReadWhenDrawn())
            pending.push_back({name, source});
    }
    // The map's names are used only here, before any renderer runs.
    std::stable_sort(pending.begin(), pending.end(), [](const PendingTexture& a, const PendingTexture& b) {
        return ComparePaths(a.m_pcName, b.m_pcName) < 0;
    });

    const int steps = s_iPrecacheSteps;
    NiStream::ProgressCallback callback = NiStream::GetLoadProgressCallback();
    const bool progress = steps > 0 && callback;
    unsigned int calls = 0;
    int lastStep = -1;

    unsigned int failures = 0;
    const unsigned int count = static_cast<unsigned int>(pending.size());
    for (unsigned int i = 0; i < count; ++i) {
        if (!pending[i].m_spTexture->PrecacheOnAllRenderers())
            ++failures;
        if (progress && calls < static_cast<unsigned int>(steps)) {
            int step = static_cast<int>((static_cast<unsigned int>(steps) * i) / count);
            if (step > lastStep) {
                callback();
                ++calls;
                lastStep = step;
            }
        }
    }
    while (progress && calls < static_cast<unsigned int>(steps)) {
        callback();
        ++calls;
    }
    return failures;
}

void VoskSetPrecacheProgressSteps(int steps) { s_iPrecacheSteps = steps; }

int VoskGetPrecacheProgressSteps() { return s_iPrecacheSteps; }

unsigned int PushTextureQuality(unsigned int level)
{
    unsigned int previous = GetTextureQuality();
    QualityStack().push_back(level);
    return previous;
}

void PopTextureQuality()
{
    std::vector<unsigned int>& stack = QualityStack();
    if (!stack.empty())
        stack.pop_back();
}

unsigned int GetTextureQuality()
{
    const std::vector<unsigned int>& stack = QualityStack();
    return stack.empty() ? 0 : stack.back();
}

void SetTextureQualityOverrides(bool low, bool normal)
{
    s_bLowOverride = low;
    s_bNormalOverride = normal;
}

bool IsTextureQualityLowOverride() { return s_bLowOverride; }

bool IsTextureQualityNormalOverride() { return s_bNormalOverride; }

bool IsTextureQualityForced() { return s_bLowOverride || s_bNormalOverride; }

std::uint32_t GetTextureReductionFactor(std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t smaller = width < height ? width : height;
    const std::uint32_t larger = width < height ? height : width;
    unsigned int level = GetTextureQuality();
    if (level > 0 && s_bLowOverride)
        --level;
    // The quality level counts only while an override is set; the cap on the
    // larger side below holds for every texture.
    if (!IsTextureQualityForced())
        level = 0;

    std::uint32_t factor = 1;
    switch (level) {
    case 0:
        factor = 1;
        break;
    case 1:
        factor = smaller > 64 ? 2 : 1;
        break;
    case 2:
        factor = smaller <= 32 ? 1 : smaller <= 64 ? 2 : 4;
        break;
    case 3:
    case 4:
        factor = smaller <= 8 ? 1 : smaller <= 32 ? 2 : smaller <= 128 ? 4 : 8;
        break;
    default:
        factor = 1;
        break;
    }
    // The larger side ends at about 256 texels at most.
    if (larger / factor > 256)
        factor = larger >> 8;
    return factor;
}

bool ForceTextureMipmaps(std::uint32_t width, std::uint32_t height)
{
    return width > kMipmapWidthLimit || height > kMipmapHeightLimit;
}
