// The quick-start menu's frame on the OpenGL back end at 640x480: the menu
// with its eleven lines over its picture in the data set's font, 10,000
// frames of its input pass, update and two render passes
// (BM_QuickStartMenuFrame), beside drawing the same picture and font texts
// directly, the highlighted line's pulse set as the menu sets it
// (BM_DirectTexts). Goal: at most 1.3 times the direct draw.
#include "MenuBenchScenes.h"

#include "FontAtlas.h"
#include "menus/QuickStartContent.h"

#include "app/text/VoskNiScreenPolyBitmap.h"
#include "engine/image/NiDevImageConverter.h"
#include "menu/flow/AppStateFakeMenu.h"
#include "menu/game/quickstart/SimpleMenuState.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
// Frames of one iteration: the figure's 10,000, and a short run the speed
// guard takes (software GL makes a frame cost milliseconds of wall time).
constexpr int kFrames = 10000;
constexpr int kGuardFrames = 500;

struct QuickStartMenu : menu_bench::MenuStateScreen<CAppStateFakeMenu> {
    bool Make()
    {
        if (!MakeApp() || !app->GetFontManager()->GetOrLoadFont("ArialSmall.ini", app))
            return false;
        menu = new CAppStateFakeMenu;
        menu->Start();
        // Past the updates in which the highlight rests.
        for (int frame = 0; frame < 10; ++frame)
            Frame();
        return State() && State()->GetBackground() && State()->GetPage()->GetChildCount() == 11;
    }
    CSimpleMenuState* State() const { return dynamic_cast<CSimpleMenuState*>(menu->GetSubState()); }
};

void BM_QuickStartMenuFrame(benchmark::State& state)
{
    QuickStartMenu screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer, font or picture");
        return;
    }
    menu_bench::RunFrames(state, static_cast<int>(state.range(0)), [&] { screen.Frame(); });
}

// The menu's picture and its laid-out texts, drawn with their own cameras:
// the highlighted line's alpha set from the same clock each frame.
void BM_DirectTexts(benchmark::State& state)
{
    QuickStartMenu screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer, font or picture");
        return;
    }
    CSimpleMenuState* menu = screen.State();
    CVoskNiScreenPolyBitmap* picture = menu->GetBackground();
    std::vector<CVoskNiFontText*> texts{&menu->GetPage()->GetFontText()};
    for (std::uint32_t i = 0; i < menu->GetPage()->GetChildCount(); ++i)
        texts.push_back(&menu->GetPage()->GetChild(i)->GetFontText());
    CVoskNiFontText& highlighted = *texts[1];
    NiRenderer* renderer = screen.renderer;
    float time = screen.time;
    float start = time;
    menu_bench::RunFrames(state, static_cast<int>(state.range(0)), [&] {
        time += QuickStartMenu::kDelta;
        float t = time - start;
        if (t > 1.0f) {
            start = time;
            t = 0.0f;
        }
        highlighted.SetColor(0.8f, 0.8f, 1.0f,
                             std::clamp(t < 0.5f ? t / 0.5f : 1.0f - (t - 0.5f) / 0.5f, 0.0f, 1.0f));
        menu_bench::Clear(renderer);
        picture->Render();
        for (CVoskNiFontText* text : texts)
            text->Render();
    });
}

BENCHMARK(BM_QuickStartMenuFrame)->Arg(kFrames)->Arg(kGuardFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectTexts)->Arg(kFrames)->Arg(kGuardFrames)->Unit(benchmark::kMillisecond);

// The menu's font and picture as the content maker makes them, and the
// track and car lists of the data set's settings.
bool WriteMenuFiles(std::string& error)
{
    content::Image atlas;
    content::IniText font;
    const content::FontSpec spec{"ArialSmall", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 22, 512,
                                 true};
    content::IniText settings;
    settings.Add("Active Data").lines = {{"TrackIds", "1"}, {"CarIds", "1,2"}};
    if (content::MakeFont(spec, atlas, font) && content::WriteIni("data/ini/ArialSmall.ini", font) &&
        content::WritePixelDataFile("data/bitmaps/ArialSmall.nif", atlas, false) &&
        content::WriteTga("data/bitmaps/Menu.tga", content::QuickStartMenuPicture()) &&
        content::WriteIni("Korvu04.ini", settings))
        return true;
    error = "cannot write the menu's font, picture or settings";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    NiImageConverter::SetConverter(new NiDevImageConverter);
    return menu_bench::RunOverMenuScenes(
        argc, argv, "korvu-bench-quickstart", kWidth, kHeight,
        "The quick-start menu's frame at 640x480 on the OpenGL back end, 10,000 frames per iteration\n"
        "(/500: the speed guard's short run).\n"
        "BM_QuickStartMenuFrame: the menu with its eleven lines over its picture in the data set's "
        "font:\n"
        "its input pass, update and two render passes.\n"
        "Reference BM_DirectTexts: the same picture and laid-out texts drawn directly with their own\n"
        "cameras, the highlighted line's pulse set as the menu sets it. Goal: at most 1.3x.\n",
        WriteMenuFiles);
}
