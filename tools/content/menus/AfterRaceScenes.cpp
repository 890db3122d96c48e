// The after-race screens of the demo data set (see AfterRaceScenes.h).
#include "menus/AfterRaceScenes.h"

#include "MenuMaker.h"
#include "SceneMaker.h"
#include "menus/MenuCaptions.h"

#include <cstring>

namespace content {

namespace {

constexpr float kFrame = 1.0f / 30.0f;

const NiColorA kPanelLow(0.08f, 0.25f, 0.30f, 1.0f);
const NiColorA kPanelHigh(0.12f, 0.40f, 0.45f, 1.0f);

// The outcome: a banner across the view; one player's text in the middle,
// two players' texts on each half, in smaller letters that wrap onto a
// second line (the longer outcomes are wider than half the view).
NiPointer<NiNode> FinishRaceScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinFinishRace", window);
    const float y = 4.0f; // depth 14: x within 8.1, z within 6.0
    window->AttachChild(Panel("Banner", -8.0f, -1.4f, 8.0f, 1.4f, y + 0.1f,
                              NiColorA(0.45f, 0.12f, 0.05f, 0.9f), NiColorA(0.85f, 0.45f, 0.08f, 0.9f)));
    Label("LblResult", "", -7.0f, 2.0f, 7.0f, 3.0f, y - 0.1f, window);
    Label("LblInfo", "", -7.0f, -3.0f, 7.0f, -2.0f, y - 0.1f, window);
    Label("LblSinglePlayer", "Alignment=2\r\n", -7.9f, -0.6f, 7.9f, 0.6f, y - 0.1f, window);
    const char* const half = "Alignment=2\r\nLines=2\r\nWordWrap=1\r\n";
    Label("LblMultiPlayer1", half, -7.9f, -0.8f, -0.1f, 0.8f, y - 0.1f, window);
    Label("LblMultiPlayer2", half, 0.1f, -0.8f, 7.9f, 0.8f, y - 0.1f, window);
    return root;
}

// The results: championship, race and track above the column headers, then
// four rows of name, total time and lap time.
NiPointer<NiNode> RaceResultsScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinRaceResults", window);
    const float y = 4.0f;
    window->AttachChild(Panel("Panel", -7.0f, -4.6f, 7.0f, 5.0f, y + 0.1f, kPanelLow, kPanelHigh));
    Label("LblChampionship", "", -6.5f, 4.0f, 6.5f, 4.8f, y - 0.1f, window);
    // The track's name takes the wider part ("Circuit : Ovale du port").
    Label("LblRace", "", -6.5f, 3.1f, -1.0f, 3.9f, y - 0.1f, window);
    Label("LblTrack", "", -0.8f, 3.1f, 6.5f, 3.9f, y - 0.1f, window);
    // The time columns as wide as their longest head ("Meilleur tour").
    Label("LblTotalTime", "TextID=3006\r\n", -1.4f, 1.9f, 2.4f, 2.7f, y - 0.1f, window);
    Label("LblLapTime", "TextID=3007\r\n", 2.5f, 1.9f, 6.6f, 2.7f, y - 0.1f, window);
    for (int row = 0; row < 4; ++row) {
        const float top = 1.5f - 1.4f * static_cast<float>(row);
        const std::string name = "LblRacer" + std::to_string(row + 1);
        window->AttachChild(Panel(("Row" + std::to_string(row + 1)).c_str(), -6.7f, top - 1.1f, 6.7f, top, y,
                                  NiColorA(0.05f, 0.15f, 0.2f, 1.0f), NiColorA(0.1f, 0.3f, 0.35f, 1.0f)));
        Label(name.c_str(), "", -6.5f, top - 1.0f, -1.6f, top - 0.1f, y - 0.1f, window);
        Label((name + "TotalTime").c_str(), "", -1.4f, top - 1.0f, 2.4f, top - 0.1f, y - 0.1f, window);
        Label((name + "LapTime").c_str(), "", 2.5f, top - 1.0f, 6.6f, top - 0.1f, y - 0.1f, window);
    }
    return root;
}

// The name entry: title and prompt, the name typed so far, and the wheel:
// a strip of the characters that slides so the current one stands in the
// marked box (one keyframe per character, and one more for the wrap drawn
// like the first).
NiPointer<NiNode> InputNameScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinInputName", window);
    const float y = 4.0f;
    window->AttachChild(Panel("Panel", -7.0f, -4.0f, 7.0f, 4.4f, y + 0.1f, kPanelLow, kPanelHigh));
    Label("LblTitle", "TextID=3057\r\nAlignment=2\r\n", -6.5f, 3.3f, 6.5f, 4.2f, y - 0.1f, window);
    Label("LblInfo", "Alignment=2\r\n", -6.5f, 2.2f, 6.5f, 3.1f, y - 0.1f, window);
    window->AttachChild(Panel("NameField", -4.0f, 0.4f, 4.0f, 1.8f, y, NiColorA(0.02f, 0.05f, 0.08f, 1.0f)));
    Label("LblSelectionName", "Alignment=2\r\n", -3.8f, 0.5f, 3.8f, 1.7f, y - 0.1f, window);

    const int count = static_cast<int>(std::strlen(kNameWheelItems));
    const float spacing = 1.6f;
    NiPointer<NiNode> edit = MakeTextNode(
        "EdtSelectionName",
        ControlText("ControlEdit", "EdtSelectionName",
                    std::string("Visible=1\r\nItems=") + kNameWheelItems +
                        "\r\nBackSpace=~\r\nLooping=1\r\nCarousel=NulWheel\r\nLabel=LblSelectionName\r\n"
                        "ScrollTime=3\r\n"),
        window);
    // The box marking the character under the wheel.
    edit->AttachChild(Panel("Marker", -0.8f, -2.55f, 0.8f, -1.25f, y, NiColorA(0.95f, 0.75f, 0.15f, 1.0f)));
    edit->AttachChild(
        Panel("Track", -8.5f, -2.4f, 8.5f, -1.4f, y + 0.05f, NiColorA(0.03f, 0.1f, 0.12f, 1.0f)));
    NiPointer<NiNode> wheel = MakeTextNode("NulWheel", "", edit);
    for (int i = 0; i <= count; ++i) {
        const char c = kNameWheelItems[i % count];
        const float x = spacing * static_cast<float>(i);
        // The end key and the delete key read as words of the language.
        const std::string text = c == '>'   ? TextIdKey(caption::kWheelEnd)
                                 : c == '~' ? TextIdKey(caption::kWheelDelete)
                                            : "Text=" + std::string(1, c) + "\r\n";
        Label(("LblWheel" + std::to_string(i)).c_str(), text + "Alignment=2\r\n", x - 0.75f, -2.3f, x + 0.75f,
              -1.5f, y - 0.2f, wheel);
    }
    AttachPositionKeys(wheel,
                       {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                        {static_cast<float>(count) * kFrame, NiPoint3(-spacing * count, 0.0f, 0.0f)},
                        {static_cast<float>(count + 1) * kFrame, NiPoint3(-spacing * count, 0.0f, 0.0f)}});
    return root;
}

} // namespace

std::vector<std::pair<std::string, NiPointer<NiNode>>> AfterRaceScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuFinishRaceFile, FinishRaceScene());
    scenes.emplace_back(kMenuRaceResultsFile, RaceResultsScene());
    scenes.emplace_back(kMenuInputNameFile, InputNameScene());
    return scenes;
}

bool WriteAfterRaceScenes(const std::string&, std::string& error)
{
    return SaveScenes(AfterRaceScenes(), error);
}

} // namespace content
