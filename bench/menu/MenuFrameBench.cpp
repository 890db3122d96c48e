// A menu frame: a window of 300 controls made from a generated scene, each
// with a transition queued before its idle at the start, then 10,000 frames
// in which one control per frame flips Enabled (its transition, then the new
// state's looping idle) and the level updates every control's animations.
// Measured beside a plain loop that sets the same scene nodes to the same
// times with the engine's node update, keeping each node's range by hand.
// Goal: at most 1.5 times the plain loop.
#include "../BenchCount.h"
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Controls on both sides and the modulus of the flip order. Each one flips every 300 frames, 5 s
// apart, which leaves room for a 0.5 s transition and then several rounds of the 1 s idle.
constexpr int kControls = 300;
const int kFrames = BenchWork<int>(10000, 60);
constexpr float kDelta = 1.0f / 60.0f;

// Mean seconds an iteration, set at the end of each benchmark. They stay 0 when a benchmark is not
// run or gives up early, and main then prints no ratio.
double g_fMenu = 0.0;
double g_fPlain = 0.0;

// Ranges in frames, 30 to the second: 60,75 is 2.0 to 2.5 s. The plain loop holds the same ranges
// in seconds, so a change here must be made there too.
const char* const kAnimations =
    "[Animations]\r\nEnabled=0,30\r\nVisible=30,60\r\nEnabled_TO_Visible=60,75\r\n"
    "Visible_TO_Enabled=75,90\r\n";

// Its name is the Type the control nodes' texts ask for; the two strings must stay equal for the
// controls to be made.
class PlainType : public CVoskMenuControlType {
public:
    PlainType() : CVoskMenuControlType(VoskString("ControlPlain")) {}
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        return new CVoskMenuControl(name, this);
    }
};

class WindowType : public CVoskMenuWindowType {
public:
    WindowType() : CVoskMenuWindowType(VoskString("AppWindow")) {}
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        return new CVoskMenuWindow(name, this);
    }
};

// A control's scene node: a group with two parts under it.
NiNode* MakeControlNode(int i, const char* text)
{
    auto* node = new NiNode;
    node->SetName(VoskString::Format("Btn%d", i).GetChars());
    // The plain loop passes null: its nodes need no settings, as no level reads them.
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    for (int part = 0; part < 2; ++part)
        node->AttachChild(new NiNode);
    return node;
}

void BM_MenuFrame(benchmark::State& state)
{
    CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
    // Both types have to be known to the level before CreateAllNow makes objects from the nodes'
    // texts.
    level->RegisterGameObjectType(new WindowType);
    level->RegisterGameObjectType(new PlainType);
    NiPointer<NiNode> root(new NiNode);
    auto* window = new NiNode;
    window->AddExtraData(new NiStringExtraData("[General]\r\nType=AppWindow\r\nName=Win\r\n"));
    root->AttachChild(window);
    for (int i = 0; i < kControls; ++i) {
        // The animations come last because they open a section of their own; a property added
        // after them would land in [Animations].
        const VoskString text = VoskString::Format(
            "[General]\r\nType=ControlPlain\r\nName=Btn%d\r\n[Properties]\r\nVisible=1\r\n%s", i,
            kAnimations);
        window->AttachChild(MakeControlNode(i, text.GetChars()));
    }
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    std::vector<CVoskMenuControl*> controls;
    {
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
    }
    // A window is a control as well, so the first cast lets it through and the second keeps it
    // out; otherwise the list would hold 301.
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
        if (auto* control = VoskMenuCast<CVoskMenuControl>(level->GetObjectAt(i)))
            if (!VoskMenuCast<CVoskMenuWindow>(control))
                controls.push_back(control);
    // The frame loop indexes by f % kControls, so a shorter list would be read past its end.
    if (controls.size() != static_cast<std::size_t>(kControls)) {
        state.SkipWithError("the window's controls were not made");
        return;
    }
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    context.m_fDelta = kDelta;
    double seconds = 0.0;
    for (auto _ : state) {
        // Untimed. Flipping the requested value, not the committed one, makes each call ask for a
        // real change even if the last request has not been taken up yet.
        for (CVoskMenuControl* control : controls) // a transition before each idle
            control->SetEnabled(!control->GetEnabled().GetRequested());
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            CVoskMenuControl* control = controls[static_cast<std::size_t>(f % kControls)];
            control->SetEnabled(!control->GetEnabled().GetRequested());
            // The clock runs on over the iterations, since the context lives outside the loop.
            context.m_fTime += kDelta;
            level->Update(context);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fMenu = seconds / static_cast<double>(state.iterations());
}

// The same nodes, times kept by hand: each node plays a range once, then
// loops the idle range of its state.
void BM_PlainNodeTimes(benchmark::State& state)
{
    struct SRange {
        float start, end;
    };
    // In seconds, indexed by state: 0 and 1 are the idles, 2 and 3 the transitions leading to
    // them.
    const SRange ranges[] = {
        {0.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 2.5f}, {2.5f, 3.0f}}; // idle on/off, to off/on
    struct SNode {
        NiPointer<NiNode> node;
        bool enabled = true;
        bool inTransition = false;
        float time = 0.0f;
    };
    std::vector<SNode> nodes(kControls);
    NiPointer<NiNode> window(new NiNode);
    for (int i = 0; i < kControls; ++i) {
        nodes[static_cast<std::size_t>(i)].node = MakeControlNode(i, nullptr);
        window->AttachChild(nodes[static_cast<std::size_t>(i)].node);
    }
    // The state changes first, so the range is picked by the new one: an enabled node turns off
    // and starts at 2.0 s. A flip during a transition starts the opposite one from its beginning.
    auto flip = [&](SNode& n) {
        n.enabled = !n.enabled;
        n.inTransition = true;
        n.time = ranges[n.enabled ? 3 : 2].start;
    };
    double seconds = 0.0;
    for (auto _ : state) {
        for (SNode& n : nodes)
            flip(n);
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            flip(nodes[static_cast<std::size_t>(f % kControls)]);
            for (SNode& n : nodes) {
                n.time += kDelta;
                // Chosen before the state below changes, so the overrun is measured against the
                // range that was playing.
                const SRange& range = ranges[n.inTransition ? (n.enabled ? 3 : 2) : (n.enabled ? 0 : 1)];
                if (n.time > range.end) {
                    if (n.inTransition) {
                        n.inTransition = false;
                        // A finished transition enters the idle at its exact start and drops the
                        // overshoot: past 2.5 s a disabled node goes to 1.0 s.
                        n.time = ranges[n.enabled ? 0 : 1].start;
                    } else {
                        // The loop keeps its overshoot: 2.01 s becomes 1.01 s. One subtraction is
                        // enough, as a step of 1/60 s is far shorter than the range.
                        n.time -= range.end - range.start;
                    }
                }
                n.node->Update(n.time, true);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainNodeTimes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "A menu frame: 300 controls, one Enabled flip per frame with its transition and idle, 10,000 frames "
        "per\niteration, beside a plain loop setting the same nodes to the same times with the node update. "
        "Goal: at most 1.5 x the plain loop.\n");
    // Both times are needed; the check also keeps the ratio from dividing by zero when only one
    // benchmark ran.
    if (g_fMenu > 0.0 && g_fPlain > 0.0)
        std::printf("menu frame %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n", 1e3 * g_fMenu,
                    1e3 * g_fPlain, g_fMenu / g_fPlain);
    return result;
}
