// The race results screen's frame on the OpenGL back end at 640x480: the
// after-race menu with the demo data set's background, navigation and
// results windows, the results window current and shown over a run of four
// racers; 2,000 frames in which the window fills its header and its twelve
// row labels from the run and the state runs its input pass, update and two
// render passes (BM_RaceResultsFrame), beside drawing the same three scenes
// with their own cameras and the menu's alpha accumulator and setting the
// same texts on the window's seventeen labels directly (BM_DirectResults).
// Goal: at most 1.25 times the direct draw.
#include "MenuBenchScenes.h"

#include "menus/AfterRaceScenes.h"

#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/WinBackground.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/afterrace/WinRaceResults.h"

#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 2000;

// The after-race menu over the renderer, its results window current and
// shown over a single race of four racers.
struct ResultsScreen : menu_bench::MenuStateScreen<CAppStateMenuFinalize> {
    bool Make()
    {
        if (!MakeApp(true))
            return false;
        CAppDataManager* data = GetGameData();
        if (!data)
            return false;
        CAppLeagueData& league = data->GetLeagueData();
        league.AddRace()->m_uiTrackId = 1;
        for (std::uint32_t racer = 1; racer <= 4; ++racer) {
            CAppLeagueRacerData* record = league.AddRacer(racer == 2 ? 3 : racer);
            record->SetPosition(5 - racer);
            record->SetRaceTime(120.0f + static_cast<float>(racer));
            record->SetBestLap(40.0f + static_cast<float>(racer) * 0.5f);
        }
        menu = new CAppStateMenuFinalize;
        menu->CreateWindows();
        menu->Start();
        menu->SetScreen(CAppStateMenuFinalize::SCREEN_RESULTS);
        return OpenWindow(menu->GetRaceResultsWindow());
    }
};

void BM_RaceResultsFrame(benchmark::State& state)
{
    ResultsScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the results did not open");
        return;
    }
    CWinRaceResults* results = screen.menu->GetRaceResultsWindow();
    menu_bench::RunFrames(state, kFrames, [&] {
        results->OnShowBegin();
        screen.Frame();
    });
}

// The same three scenes drawn with their own cameras and the menu's
// accumulator, the window's label texts set on the labels directly.
void BM_DirectResults(benchmark::State& state)
{
    ResultsScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the results did not open");
        return;
    }
    CWinRaceResults* results = screen.menu->GetRaceResultsWindow();
    const std::vector<NiCamera*> cameras = menu_bench::WindowCameras(
        {screen.menu->GetBackgroundWindow(), screen.menu->GetNavigationWindow(), results});
    if (cameras.empty()) {
        state.SkipWithError("a window without its camera");
        return;
    }
    // Every label the window fills: its text, or its text id.
    struct SLabel {
        CVoskMenuControlLabel* label;
        VoskString text;
        std::int32_t textId;
    };
    std::vector<SLabel> labels;
    for (CVoskMenuControlField* field : results->GetMenuWindow()->GetControlFields())
        if (auto* label = field->GetControlAs<CVoskMenuControlLabel>())
            labels.push_back({label, label->GetText().GetRequested(), label->GetTextId().GetRequested()});
    NiRenderer* renderer = screen.renderer;
    menu_bench::RunFrames(state, kFrames, [&] {
        for (const SLabel& label : labels) {
            if (label.textId >= 0)
                SetLabelTextId(label.label, label.textId);
            else
                SetLabelText(label.label, label.text);
        }
        menu_bench::Clear(renderer);
        menu_bench::DrawScenes(renderer, cameras, screen.menu->GetMenuAccumulator());
    });
}

BENCHMARK(BM_RaceResultsFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectResults)->Unit(benchmark::kMillisecond);

// The after-race scenes, written into the benchmark's folder.
bool WriteResultsScenes(std::string& error) { return content::WriteAfterRaceScenes(".", error); }

} // namespace

int main(int argc, char** argv)
{
    // The after-race scenes beside the standing windows'.
    return menu_bench::RunOverMenuScenes(
        argc, argv, "korvu-bench-results", kWidth, kHeight,
        "The race results screen's frame at 640x480 on the OpenGL back end, 2,000 frames per iteration.\n"
        "BM_RaceResultsFrame: the after-race menu with the background and navigation windows under the\n"
        "results window over four racers: the window fills its header and twelve row labels from the run,\n"
        "then the state's input pass, update and two render passes.\n"
        "Reference BM_DirectResults: the same three window scenes drawn directly with their own cameras\n"
        "and the menu's alpha accumulator, the same texts set on its seventeen labels directly.\n"
        "Goal: at most 1.25x.",
        WriteResultsScenes);
}
