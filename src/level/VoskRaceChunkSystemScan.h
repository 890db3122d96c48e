// The one walk over a track scene when its chunks are built: ignored subtrees
// are skipped, game objects left alone except chunk delimiters (which become
// delimiters), landmarks collected with their chunk ranges, and static
// geometry outside the recognised chunk patterns counted (and, when the main
// settings file asks, handed to the renderer as static geometry).
#pragma once

#include "app/scene/VoskNiObjectIterator.h"
#include "level/VoskRaceChunkSystem.h"

#include <cstdint>

class CVoskGameLevel;
class NiNode;

class CVoskRaceChunkSystemIteratorStaticGeom : public CVoskNiObjectIterator {
public:
    CVoskRaceChunkSystemIteratorStaticGeom(CVoskRaceChunkSystem* system, CVoskGameLevel* level,
                                           bool building);

    void Visit(NiAVObject* object, bool& descend) override;
    void VisitNode(NiNode* node, bool& descend);

    std::int32_t GetUnknownGeometryCount() const { return m_iUnknownGeometry; }
    std::int32_t GetUnknownNodeCount() const { return m_iUnknownNodes; }

    // "CHC" (any case) and only a number 0..4999.
    static bool ParseChunkCode(const char* name, std::int32_t* number = nullptr);
    // "Ch" and a number 0..50, then later "Tex" and a number.
    static bool ParseChunkTextureName(const char* name, std::int32_t* number = nullptr);
    // The "LandmarkRange%d" sections of a node text (ten missing numbers in a
    // row end the search); a range whose end is not above its start wraps.
    static void ReadLandmarkRanges(const CVoskIniFile& text, CVoskArray<CVoskRaceChunkSystem::SRange>& out);
    // The main settings file's three keys are read once per run; tests reset.
    static void ResetSettings();

private:
    // True when the object lies inside recognised chunk geometry (it is then
    // the chunk's own, not unknown).
    bool IsInsideChunkGeometry() const;
    void CountUnknown(NiAVObject* object, bool node);

    CVoskRaceChunkSystem* m_pkSystem;
    CVoskGameLevel* m_pkLevel;
    std::int32_t m_iUnknownGeometry = 0;
    std::int32_t m_iUnknownNodes = 0;
};

// Runs the walk over the scene for the chunk system.
void ScanStaticGeometry(CVoskRaceChunkSystem* system, CVoskGameLevel* level, NiNode* sceneRoot);
