// A menu window's frame on the OpenGL back end at 640x480: the demo data
// set's test window (labels, buttons, a check box, options and a spinning
// lit logo) in a menu level, its second button focussed, 2,000 frames of the
// level's update and its drawing pass (BM_TestWindowFrame), beside drawing
// the same scene directly with the window's own camera through the renderer
// (BM_DirectTestScene). Only the menu scenes are written, no fonts, so the
// labels lay out no glyphs on either side. Goal: at most 1.2 times the
// direct draw.
#include "MenuBenchScenes.h"

#include "app/scene/VoskNiScene.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 2000;
constexpr float kDelta = 1.0f / 60.0f;

using menu_bench::BenchApp;
using menu_bench::Clear;

// The window kind of the test screen: one field per control of the scene.
class TestWindowType : public CVoskMenuWindowType {
public:
    TestWindowType() : CVoskMenuWindowType(VoskString("AppWindow")) {}
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        auto* window = new CVoskMenuWindow(name, this);
        for (const auto& field : fields)
            window->AddControlField(field.get());
        made = window;
        return window;
    }
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    CVoskMenuWindow* made = nullptr;
};

struct TestScreen {
    NiPointer<NiDX7Renderer> renderer;
    std::unique_ptr<BenchApp> app;
    CVoskRCPtr<CVoskMenuLevel> level;
    TestWindowType* windowType = nullptr;
    float time = 0.0f;

    bool Make()
    {
        renderer = bench_gl::CreateRenderer();
        if (!renderer)
            return false;
        app = std::make_unique<BenchApp>();
        app->SetRenderer(renderer);
        level = new CVoskMenuLevel;
        level->RegisterNodeTypes();
        level->LoadFonts(Context());
        windowType = new TestWindowType;
        for (const char* name : content::kMenuTestControls)
            windowType->fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
        level->RegisterGameObjectType(windowType);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        VoskString error;
        if (!scene->Load((std::string("file:") + content::kMenuTestFile).c_str(), error, false))
            return false;
        level->SetScene(scene.Get());
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(app.get());
        CVoskMenuWindow* window = Window();
        if (!window)
            return false;
        window->CollectCameras(app.get());
        // Focus on the second button, as after one move down the ring.
        window->FocusNextDown();
        window->FocusNextDown();
        for (int frame = 0; frame < 60; ++frame)
            Frame();
        return Camera() != nullptr;
    }
    CVoskMenuWindow* Window() const { return windowType ? windowType->made : nullptr; }
    NiCamera* Camera() const
    {
        CVoskNiCamera* camera = Window() ? Window()->GetCameras().GetCurrent() : nullptr;
        return camera ? camera->GetCamera() : nullptr;
    }
    CVoskGameFrameContext Context() const
    {
        CVoskGameFrameContext context;
        context.m_pkApplication = app.get();
        context.m_pkLevel = level.Get();
        context.m_fTime = time;
        context.m_fDelta = kDelta;
        return context;
    }
    void Frame()
    {
        time += kDelta;
        app->SetFrame(time, kDelta);
        const CVoskGameFrameContext context = Context();
        level->Update(context);
        Clear(renderer);
        level->UpdatePasses(context, 0);
    }
    ~TestScreen()
    {
        level = nullptr;
        app.reset();
        renderer = nullptr;
        NiDX7Devices::Shutdown();
    }
};

void BM_TestWindowFrame(benchmark::State& state)
{
    TestScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer, test scene or window camera");
        return;
    }
    menu_bench::RunFrames(state, kFrames, [&] { screen.Frame(); });
}

// The same scene, as the window has shown it, drawn directly with the
// window's camera, without the level or the window.
void BM_DirectTestScene(benchmark::State& state)
{
    TestScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer, test scene or window camera");
        return;
    }
    NiCamera* camera = screen.Camera();
    menu_bench::RunFrames(state, kFrames, [&] {
        Clear(screen.renderer);
        camera->RenderScene();
    });
}

BENCHMARK(BM_TestWindowFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectTestScene)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return menu_bench::RunOverMenuScenes(
        argc, argv, "korvu-bench-test-window", kWidth, kHeight,
        "A menu window's frame at 640x480 on the OpenGL back end, 2,000 frames per iteration.\n"
        "BM_TestWindowFrame: the test window in a menu level, its second button focussed: the level's\n"
        "update (controls, animations, the spinning logo) and its drawing pass.\n"
        "Reference BM_DirectTestScene: the same scene, as the window has shown it, drawn directly with\n"
        "the window's camera through the renderer. Goal: at most 1.2x.");
}
