// The scene colour morph of a time of day: the pre-lit vertex colours of the
// scene and the lit points of the chunk colour lists are tinted by a morph
// colour and strength, optionally brightened back (over lighting). Every morph
// starts from the saved unmorphed colours, so applying another value replaces
// the tint instead of compounding it, and switching off restores them exactly.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"

#include <cstdint>
#include <vector>

class CChunkColorList;
class CVoskIniFile;
class CVoskIniSection;
class NiGeometryData;
class NiNode;

// What the first Apply with the morph in use collects: one element per
// distinct geometry data (shared data is morphed once) and each colour list
// with its saved copy.
class VoskNiSceneColorMorpherData {
public:
    class CGeomElement : public CVoskRC {
    public:
        explicit CGeomElement(NiGeometryData* data);
        ~CGeomElement() override;

        NiPointer<NiGeometryData> m_spData;
        // The unmorphed colours. A plain vector: the morph streams through
        // these every apply, and the pool heap's placement of blocks this
        // size halves the speed of that stream.
        std::vector<NiColorA> m_aSaved;
        std::uint8_t m_ucFinite = 1; // every saved component is a finite number
    };
    struct SColorListPair {
        CVoskRCPtr<CChunkColorList> m_spLive;
        CVoskRCPtr<CChunkColorList> m_spSaved;
    };

    explicit VoskNiSceneColorMorpherData(NiNode* root);
    ~VoskNiSceneColorMorpherData();
    VoskNiSceneColorMorpherData(const VoskNiSceneColorMorpherData&) = delete;
    VoskNiSceneColorMorpherData& operator=(const VoskNiSceneColorMorpherData&) = delete;

    // Walks the node's subtree (skipping nodes whose text has [General]
    // "ExcludeFromColorMorph" on) and adds its geometry data and colour lists.
    void CollectGeometry(NiNode* node);

    NiPointer<NiNode> m_spRoot;
    CVoskSortedArray<CVoskRCPtr<CGeomElement>> m_aElements;
    CVoskArray<CGeomElement*, std::int32_t> m_aInOrder; // the same, in the order found
    CVoskArray<SColorListPair, std::int32_t> m_aColorLists;
};

class VoskNiSceneColorMorpher {
public:
    VoskNiSceneColorMorpher();
    ~VoskNiSceneColorMorpher();
    VoskNiSceneColorMorpher(const VoskNiSceneColorMorpher&) = delete;
    VoskNiSceneColorMorpher& operator=(const VoskNiSceneColorMorpher&) = delete;

    // "MorphColorRGB" (0..255 each), and with the morph section's own keys
    // "Use" and "CurrentValue", else "MorphUsed" and "MorphCurrentValue";
    // "MorphOverLightingAllowed". Missing keys are added with the current
    // values.
    void ReadSettings(CVoskIniSection* section, bool morphSectionKeys);
    // Section "MorphColor" of the file; saves the file when asked and keys
    // were added.
    void ReadFromIni(CVoskIniFile* file, bool save);

    NiColorA MorphColour(const NiColorA& colour) const;
    // MorphColour over an array.
    void MorphColours(const NiColorA* in, NiColorA* out, std::uint32_t count) const;
    // A colour-list point's bytes through the morph.
    void MorphBytes(const std::uint8_t in[3], std::uint8_t out[3]) const;

    // In use: morphs the scene (collecting it on the first call). Not in use:
    // restores what an earlier call morphed and forgets it.
    void Apply(NiNode* sceneRoot);

    NiColorA m_kColor = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
    std::uint8_t m_ucUsed = 0;
    std::uint8_t m_ucOverLightingAllowed = 1;
    float m_fCurrentValue = 1.0f;

    const VoskNiSceneColorMorpherData* GetData() const { return m_pkData; }

private:
    VoskNiSceneColorMorpherData* m_pkData = nullptr;
};
