// The race level's start chunk, found from the track's start line.
#include "race/control/AppLevel.h"
#include "level/LevelTestSupport.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "vehicle/RaceLevelTestSupport.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The eight points lie 45 degrees apart on a circle of radius 500, so point 2 is about (0, 500,
// 0). Neighbours are some 383 units apart.
NiPoint3 StartRingPoint(int i)
{
    const float a = 6.2831853f * static_cast<float>(i) / 8.0f;
    return NiPoint3(500.0f * std::cos(a), 500.0f * std::sin(a), 0.0f);
}

struct StartLine {
    const char* function;
    int nearChunk;
};

// A race level with lines near the given chunks of an 8-chunk ring; the
// chunks come with the visibility manager, installed on request.
struct StartTrack {
    // The type is registered with its play mode section before any line is made, as the function
    // of each line is written under that same section. Lines are made in the order given, which is
    // what "later" means in the test cases.
    explicit StartTrack(const std::vector<StartLine>& lines)
    {
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        auto* type = new CAppVehicleDetectionPhantomObjectType;
        type->SetPlayModeSection(VoskString("singlerace"));
        level->RegisterGameObjectType(type);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string text =
                "[General]\r\nType=VehicleDetectionPhantomObject\r\n[singlerace]\r\nfunction=" +
                std::string(lines[i].function) + "\r\n";
            NiNode* node = level_test::MakeNode(("line" + std::to_string(i)).c_str(), text.c_str(), root);
            // The offset is under 4 units, far less than the gap between chunks, so the nearest
            // chunk is never in doubt.
            node->SetTranslate(StartRingPoint(lines[i].nearChunk) + NiPoint3(3.0f, -2.0f, 0.0f));
            // Brings the node's world position up to date with the translation just set, before
            // the object is made from it.
            root->Update(0.0f, true);
            trackside_test::Make(level.Get(), type, node);
        }
    }
    void InstallChunks()
    {
        auto* viz = new CVoskRaceChunkVizMgr(true, false);
        level->SetVizMgr(viz, 0);
        for (int i = 0; i < 8; ++i)
            viz->GetChunkSystem()->AddChunk(StartRingPoint(i));
    }
    // Declared ahead of the level because the constructor needs it first; members are destroyed in
    // reverse, so the level goes before this reference.
    NiPointer<NiNode> root = level_test::MakeNode("Scene Root");
    CVoskRCPtr<CAppLevel> level = new CAppLevel(nullptr, 0);
};

TEST(AppLevelTest, StartChunkIsNearestToTheLastStartLine)
{
    struct Case {
        const char* name;
        std::vector<StartLine> lines;
        int start;
    };
    const Case cases[] = {
        {"start-finish line", {{"CheckPoint", 1}, {"StartFinish", 3}}, 3},
        {"the later line decides", {{"StartFinish", 5}, {"Start", 2}}, 2},
        {"the later line decides, other order", {{"Start", 2}, {"StartFinish", 5}}, 5},
        {"no start line", {{"Finish", 4}, {"CheckPoint", 6}}, -1},
        {"names match exactly", {{"start", 4}, {"startfinish", 6}}, -1},
    };
    for (const Case& c : cases) {
        StartTrack track(c.lines);
        track.InstallChunks();
        EXPECT_EQ(track.level->GetStartChunkIndex(), c.start) << c.name;
        // The second call must give the same answer, whether it is found again or remembered.
        EXPECT_EQ(track.level->GetStartChunkIndex(), c.start) << c.name << ", asked again";
    }
}

TEST(AppLevelTest, AskedBeforeTheChunksExistItAsksAgainLater)
{
    StartTrack track({{"StartFinish", 6}});
    // This -1 means only that there are no chunks yet. If it were kept as the final answer, the
    // call after InstallChunks would fail.
    EXPECT_EQ(track.level->GetStartChunkIndex(), -1);
    track.InstallChunks();
    EXPECT_EQ(track.level->GetStartChunkIndex(), 6);
}

} // namespace
