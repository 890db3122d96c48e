// The championship screens of the demo data set (see LeagueScenes.h).
#include "menus/LeagueScenes.h"

#include "GameTables.h"
#include "MenuMaker.h"
#include "SceneMaker.h"
#include "menus/MenuCaptions.h"

namespace content {

namespace {

const NiColorA kLeaguePanelLow(0.08f, 0.18f, 0.32f, 1.0f);
const NiColorA kLeaguePanelHigh(0.14f, 0.30f, 0.48f, 1.0f);
const NiColorA kLeagueRowLow(0.05f, 0.12f, 0.22f, 1.0f);
const NiColorA kLeagueRowHigh(0.10f, 0.22f, 0.36f, 1.0f);
// Every screen's controls stand at this depth (14 from the camera: x within
// 8.1, z within 6.0).
constexpr float kDepth = 4.0f;

// The focus links of entry i (1-based) of a column of count named prefix.
std::string ColumnLinks(const char* prefix, int i, int count)
{
    std::string links;
    if (i > 1)
        links += "NextUp=" + std::string(prefix) + std::to_string(i - 1) + "\r\n";
    if (i < count)
        links += "NextDown=" + std::string(prefix) + std::to_string(i + 1) + "\r\n";
    return links;
}

// Four championship buttons above each other, each with its count of
// completed leagues and its lock text beside it.
NiPointer<NiNode> ChampionshipScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinChampionship", window);
    const float y = kDepth;
    window->AttachChild(
        Panel("Panel", -7.0f, -4.4f, 7.0f, 4.4f, y + 0.2f, kLeaguePanelLow, kLeaguePanelHigh));
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        const float z0 = 2.6f - 1.9f * static_cast<float>(i - 1);
        // A cup's name fills its button in every language ("Zilveren beker").
        Button(("BtnChampionship" + n).c_str(), ("LblChampionship" + n).c_str(), 400 + i - 1, nullptr, -6.5f,
               z0, 7.0f, y, ColumnLinks("BtnChampionship", i, 4), window);
        Label(("LblChampionship" + n + "Value").c_str(), "", 0.8f, z0 + 0.2f, 2.8f, z0 + 1.2f, y - 0.1f,
              window);
        Label(("LblChampionship" + n + "Locked").c_str(), "", 3.0f, z0 + 0.2f, 6.5f, z0 + 1.2f, y - 0.1f,
              window);
    }
    return root;
}

// The championship's title, its four league buttons (each with its
// completed mark) and the focussed league's number and description.
NiPointer<NiNode> LeagueScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinLeague", window);
    const float y = kDepth;
    window->AttachChild(
        Panel("Panel", -7.0f, -4.6f, 7.0f, 4.8f, y + 0.2f, kLeaguePanelLow, kLeaguePanelHigh));
    Label("LblLeagueTitle", "Alignment=2\r\n", -6.5f, 3.8f, 6.5f, 4.6f, y - 0.1f, window);
    for (int i = 1; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        const float z0 = 2.0f - 1.6f * static_cast<float>(i - 1);
        // The league's button fits "Competitie 1", its mark "Completed".
        Button(("BtnLeague" + n).c_str(), ("LblLeague" + n).c_str(), 2635 + i - 1, nullptr, -6.5f, z0, 6.2f,
               y, ColumnLinks("BtnLeague", i, 4), window);
        Label(("LblLeagueCompleted" + n).c_str(), "TextID=2211\r\n", 0.0f, z0 + 0.2f, 6.0f, z0 + 1.2f,
              y - 0.1f, window);
    }
    Label("LblLeagueInfo", "", -6.5f, -3.0f, 6.5f, -2.3f, y - 0.1f, window);
    Label("LblInfo", "", -6.5f, -4.2f, 6.5f, -3.3f, y - 0.1f, window);
    return root;
}

// A text carousel of the given items: its face, the item's text on a
// placeholder and its title (a text id) on the left.
void TextCarousel(const char* name, int titleId, const CarouselItems& items, float z0, bool visible,
                  const std::string& links, NiNode* window)
{
    const float y = kDepth;
    std::string text = ControlText("ControlCarouselText", name,
                                   std::string("Visible=") + (visible ? "1" : "0") +
                                       "\r\nItemCount=" + std::to_string(items.count) +
                                       "\r\nLooping=1\r\nTextNode=TxtItem\r\nFont=deffont\r\n" + links);
    text += items.keys;
    text += "[Animations]\r\nEnabled=0,0\r\nFocussed=10,10\r\n";
    NiPointer<NiNode> carousel = MakeTextNode(name, text, window);
    carousel->AttachChild(Panel("Face", -6.5f, z0, 6.5f, z0 + 1.1f, y, NiColorA(0.25f, 0.25f, 0.3f, 1.0f),
                                NiColorA(0.4f, 0.4f, 0.45f, 1.0f)));
    NiPointer<NiNode> place = MakeTextNode("TxtItem", "", carousel);
    place->AttachChild(MakeTextPlace(-1.0f, z0 + 0.1f, 6.0f, z0 + 1.0f, y - 0.1f));
    Label((std::string(name) + "Title").c_str(), TextIdKey(titleId), -6.0f, z0 + 0.1f, -1.5f, z0 + 1.0f,
          y - 0.1f, carousel);
    AttachPositionKeys(carousel, {{0.0f, NiPoint3(0.0f, 0.0f, 0.0f)},
                                  {10.0f / 30.0f, NiPoint3(0.0f, -0.4f, 0.0f)},
                                  {11.0f / 30.0f, NiPoint3(0.0f, -0.4f, 0.0f)}});
}

// The track and direction carousels (the kind carousel hidden) above five
// rows of name and time.
NiPointer<NiNode> HighscoreScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinHighscore", window);
    const float y = kDepth;
    window->AttachChild(
        Panel("Panel", -7.0f, -4.8f, 7.0f, 4.8f, y + 0.2f, kLeaguePanelLow, kLeaguePanelHigh));
    TextCarousel("CrsType", caption::kKind, ItemTextIds({caption::kBestLaps, caption::kRaces}), 3.6f, false,
                 "", window);
    std::vector<int> tracks;
    for (const MenuCard& card : MenuTrackCards())
        tracks.push_back(TrackNameTextId(card.id));
    TextCarousel("CrsTrack", caption::kTrack, ItemTextIds(tracks), 3.6f, true, "NextDown=CrsDirection\r\n",
                 window);
    TextCarousel("CrsDirection", caption::kDirection, ItemTextIds({caption::kForward, caption::kReverse}),
                 2.3f, true, "NextUp=CrsTrack\r\n", window);
    for (int row = 1; row <= 5; ++row) {
        const std::string n = std::to_string(row);
        const float top = 1.8f - 1.25f * static_cast<float>(row - 1);
        window->AttachChild(Panel(("Row" + n).c_str(), -6.7f, top - 1.0f, 6.7f, top, y + 0.1f, kLeagueRowLow,
                                  kLeagueRowHigh));
        Label(("LblHighscore" + n).c_str(), "", -6.5f, top - 0.9f, 1.0f, top - 0.1f, y - 0.1f, window);
        Label(("LblHighscore" + n + "Value").c_str(), "", 1.5f, top - 0.9f, 6.5f, top - 0.1f, y - 0.1f,
              window);
    }
    return root;
}

// The standings: championship, race and track above four rows of name,
// previous total, points won and total.
NiPointer<NiNode> LeagueResultsScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinLeagueResults", window);
    const float y = kDepth;
    window->AttachChild(
        Panel("Panel", -7.0f, -4.6f, 7.0f, 5.0f, y + 0.2f, kLeaguePanelLow, kLeaguePanelHigh));
    Label("LblChampionship", "", -6.5f, 4.0f, 6.5f, 4.8f, y - 0.1f, window);
    // The track's name takes the wider part ("Circuit : Ovale du port").
    Label("LblRace", "", -6.5f, 3.1f, -1.0f, 3.9f, y - 0.1f, window);
    Label("LblTrack", "", -0.8f, 3.1f, 6.5f, 3.9f, y - 0.1f, window);
    // The number columns as wide as their longest heads ("Course", "Gesamt").
    const float columns[3][2] = {{-1.2f, 1.3f}, {1.4f, 3.9f}, {4.0f, 6.6f}};
    Label("LblHeadPrevious", TextIdKey(caption::kBefore), columns[0][0], 1.9f, columns[0][1], 2.7f, y - 0.1f,
          window);
    Label("LblHeadWon", TextIdKey(caption::kRacePoints), columns[1][0], 1.9f, columns[1][1], 2.7f, y - 0.1f,
          window);
    Label("LblHeadTotal", TextIdKey(caption::kTotal), columns[2][0], 1.9f, columns[2][1], 2.7f, y - 0.1f,
          window);
    for (int row = 1; row <= 4; ++row) {
        const std::string name = "LblRacer" + std::to_string(row);
        const float top = 1.5f - 1.4f * static_cast<float>(row - 1);
        window->AttachChild(Panel(("Row" + std::to_string(row)).c_str(), -6.7f, top - 1.1f, 6.7f, top,
                                  y + 0.1f, kLeagueRowLow, kLeagueRowHigh));
        Label(name.c_str(), "", -6.5f, top - 1.0f, -1.4f, top - 0.1f, y - 0.1f, window);
        Label((name + "Previous").c_str(), "", columns[0][0], top - 1.0f, columns[0][1], top - 0.1f, y - 0.1f,
              window);
        Label((name + "Won").c_str(), "", columns[1][0], top - 1.0f, columns[1][1], top - 0.1f, y - 0.1f,
              window);
        Label((name + "Total").c_str(), "", columns[2][0], top - 1.0f, columns[2][1], top - 0.1f, y - 0.1f,
              window);
    }
    return root;
}

// The league's verdict: one line on a panel.
NiPointer<NiNode> CompletedScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinLeagueCompleted", window);
    const float y = kDepth;
    window->AttachChild(Panel("Panel", -6.0f, -1.6f, 6.0f, 1.6f, y + 0.1f,
                              NiColorA(0.35f, 0.12f, 0.05f, 0.9f), NiColorA(0.80f, 0.45f, 0.08f, 0.9f)));
    // Two lines for the longer verdicts ("Liga nicht geschafft. Versuch es
    // noch einmal!").
    Label("LblCompleted", "Alignment=2\r\nLines=2\r\nWordWrap=1\r\n", -5.5f, -1.0f, 5.5f, 1.0f, y - 0.1f,
          window);
    return root;
}

// The unlock: the info line above, a frame for the track's picture, a frame
// holding the node the car's model is put on, and the name below.
NiPointer<NiNode> UnlockScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = MenuWindowScene("WinUnlock", window);
    const float y = kDepth;
    // Two lines for the bonuses' longer sentences.
    Label("LblInfo", "Alignment=2\r\nLines=2\r\nWordWrap=1\r\n", -6.5f, 2.9f, 6.5f, 4.9f, y - 0.1f, window);
    Form("FrmUnlockedTrack", false,
         Panel("Picture", -4.0f, -2.2f, 4.0f, 2.8f, y, NiColorA(0.2f, 0.2f, 0.25f, 1.0f)), window);
    NiPointer<NiNode> car =
        Form("FrmUnlockedCar", false,
             Panel("Stage", -4.0f, -2.2f, 4.0f, -1.8f, y + 0.5f, NiColorA(0.3f, 0.3f, 0.35f, 1.0f)), window);
    MakeTextNode("NulUnlockedCar", "", car);
    Label("LblName", "Alignment=2\r\n", -6.5f, -3.6f, 6.5f, -2.6f, y - 0.1f, window);
    return root;
}

} // namespace

std::vector<std::pair<std::string, NiPointer<NiNode>>> LeagueScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuChampionshipFile, ChampionshipScene());
    scenes.emplace_back(kMenuLeagueFile, LeagueScene());
    scenes.emplace_back(kMenuHighscoreFile, HighscoreScene());
    scenes.emplace_back(kMenuLeagueResultsFile, LeagueResultsScene());
    scenes.emplace_back(kMenuCompletedFile, CompletedScene());
    scenes.emplace_back(kMenuUnlockFile, UnlockScene());
    return scenes;
}

} // namespace content
