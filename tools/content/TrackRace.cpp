// The race on a track (see TrackRace.h). The grid stands on the start
// straight behind the line, so the first crossing starts every car's race;
// the line and the checkpoints are thin slabs across the whole road and its
// verges, barrier to barrier.
#include "TrackRace.h"
#include "SceneMaker.h"

#include "engine/geometry/NiTriShape.h"

#include <cstdio>
#include <string>

namespace content {

namespace {

// A detection phantom: the same number and function in every play mode.
void AddRaceLine(NiNode* group, const std::string& name, float s, int number, const char* function)
{
    std::string text = "[General]\r\nType=VehicleDetectionPhantomObject\r\n";
    for (const char* mode : kRacePlayModeSections)
        text += std::string("[") + mode + "]\r\nid=" + std::to_string(number) + "\r\nfunction=" + function +
                "\r\n";
    text += "[Physics]\r\nfeed=hull\r\n";
    NiPointer<NiNode> line = MakeTextNode(name, text, group);
    line->SetTranslate(TrackFrameAt(s).centre);
    line->SetRotate(TrackFacing(s, false));
    // 2 m deep, 4 m high, as wide as the barriers.
    const float across = kBarrierOffset - 4.0f;
    line->AttachChild(MakeBoxShape((name + "Volume").c_str(), NiPoint3(-across, -10.0f, -5.0f),
                                   NiPoint3(across, 10.0f, 35.0f)));
}

} // namespace

void AddTrackRace(TrackScene& track)
{
    // Driven the other way, the grid stands as far beyond the line, facing
    // back, its columns mirrored, and the checkpoints count from the far end.
    const bool reverse = CurrentTrack().reverse;
    const float gridFirst = reverse ? 2.0f * kStartFinishDistance - kGridFirstDistance : kGridFirstDistance;
    const float gridStep = reverse ? -kGridStep : kGridStep;
    NiNode* group = MakeTextNode("RaceMarkers", "", track.scenery);
    for (int place = 0; place < kGridPlaces; ++place) {
        const float s = gridFirst - gridStep * static_cast<float>(place);
        const float lateral = (place % 2 == 0) != reverse ? -kGridColumnOffset : kGridColumnOffset;
        char name[32];
        std::snprintf(name, sizeof name, "PlayerStart%02d", place + 1);
        NiPointer<NiNode> marker = MakeTextNode(
            name,
            "[General]\r\nType=PlayerStart\r\n[playerstart]\r\nstartorder=" + std::to_string(place + 1) +
                "\r\ncarname=" + (place == 0 ? "kestrel" : "heron") + "\r\n",
            group);
        marker->SetTranslate(TrackFrameAt(s).Across(lateral, 6.0f));
        marker->SetRotate(TrackFacing(s, reverse));
    }
    // The cop waits on the right verge of the start straight.
    const float copAt = 800.0f;
    NiPointer<NiNode> cop =
        MakeTextNode("CopStart01", "[General]\r\nType=Cop\r\n[Cop]\r\nType=State\r\n", group);
    cop->SetTranslate(TrackFrameAt(copAt).Across((reverse ? -1.0f : 1.0f) * (kRoadHalfWidth + 22.0f), 6.0f));
    cop->SetRotate(TrackFacing(copAt, reverse));

    AddRaceLine(group, "StartFinishLine", kStartFinishDistance, 0, "StartFinish");
    for (int i = 0; i < 2; ++i)
        AddRaceLine(group, "CheckPoint" + std::to_string(i + 1), kCheckPointDistances[reverse ? 1 - i : i],
                    i + 1, "CheckPoint");
}

} // namespace content
