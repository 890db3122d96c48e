// The name-entry and choice controls at their work:
// - carousel stepping: 100,000 MenuRight steps on a 24-item simple carousel
//   whose strip scrolls 10 frames per item in 0.1 s, seven 1/60 s frames of
//   the carousel's update per step, beside a plain loop that computes the same
//   target items and frames (the wrap over the extra position included) and
//   sets the strip node to the same times with the node update;
// - grid typing: 100,000 typed keys (letters, and backspaces that keep the
//   text below its 8 characters) on a 6 x 6 edit grid whose text cells show
//   their characters through menu texts and whose cells play their
//   highlight animations, two 1/60 s frames per key, beside a plain loop that finds
//   the same cells, edits the same text, rebuilds the same text cells and
//   sets the highlighted cells' nodes to the same times.
// Both drive the control's own update, as the menu level's frame calls it:
// the level's walk over its objects is the menu frame benchmark's subject.
// Goals: at most 1.5 x (carousel) and 2 x (grid) the plain loops.
#include "../BenchCount.h"
#include "../BenchMain.h"

#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiScene.h"
#include "app/text/VoskNiFont.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlEditGrid.h"
#include "menu/framework/text/VoskMenuText.h"
#include "platform/input/InputKeyText.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kSteps = BenchWork<int>(100000, 300);
constexpr int kFramesPerStep = 7;
constexpr int kItems = 24;
constexpr int kFramesPerItem = 10;
constexpr float kScrollTime = 0.1f;
const int kKeys = BenchWork<int>(100000, 300);
constexpr float kDelta = 1.0f / 60.0f;

double g_fCarousel = 0.0;
double g_fPlainCarousel = 0.0;
double g_fGrid = 0.0;
double g_fPlainGrid = 0.0;

class WindowType : public CVoskMenuWindowType {
public:
    WindowType() : CVoskMenuWindowType(VoskString("AppWindow")) {}
    CVoskMenuControl* CreateControlObject(const VoskString& name) override
    {
        return new CVoskMenuWindow(name, this);
    }
};

// A menu level over a window node holding the given control nodes, its
// objects made from the nodes' texts.
CVoskRCPtr<CVoskMenuLevel> MakeLevel(const std::vector<NiNode*>& controls, NiPointer<NiNode>& root)
{
    CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
    level->RegisterGameObjectType(new WindowType);
    level->RegisterNodeTypes();
    root = new NiNode;
    auto* window = new NiNode;
    window->AddExtraData(new NiStringExtraData("[General]\r\nType=AppWindow\r\nName=Win\r\n"));
    root->AttachChild(window);
    for (NiNode* control : controls)
        window->AttachChild(control);
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(new CVoskGameLevelStateCreateObjects(level.Get()));
    creation->SetProcessAllChildren(true);
    creation->CreateAllNow(nullptr);
    return level;
}

template <class T>
T* FindControl(CVoskMenuLevel* level)
{
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
        if (auto* control = VoskMenuCast<T>(level->GetObjectAt(i)))
            return control;
    return nullptr;
}

// A strip: a group with three item models under it.
NiNode* MakeStrip()
{
    auto* strip = new NiNode;
    strip->SetName("Strip");
    for (int part = 0; part < 3; ++part)
        strip->AttachChild(new NiNode);
    return strip;
}

void BM_CarouselSteps(benchmark::State& state)
{
    auto* node = new NiNode;
    node->SetName("CrsCar");
    node->AddExtraData(new NiStringExtraData(
        VoskString::Format(
            "[General]\r\nType=ControlCarouselSimple\r\n[Properties]\r\nVisible=1\r\nCarousel=Strip\r\n"
            "ItemCount=%d\r\nFramesPerItem=%d\r\nScrollTime=%d\r\n",
            kItems, kFramesPerItem, static_cast<int>(kScrollTime * 100.0f))
            .GetChars()));
    node->AttachChild(MakeStrip());
    NiPointer<NiNode> root;
    CVoskRCPtr<CVoskMenuLevel> level = MakeLevel({node}, root);
    auto* carousel = FindControl<CVoskMenuControlCarouselSimple>(level.Get());
    if (!carousel) {
        state.SkipWithError("the carousel was not made");
        return;
    }
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    context.m_fDelta = kDelta;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
            for (int f = 0; f < kFramesPerStep; ++f) {
                context.m_fTime += kDelta;
                carousel->Update(context);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fCarousel = seconds / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(carousel->GetCurrentItem().GetCommitted());
}

void BM_PlainCarouselSteps(benchmark::State& state)
{
    // The strip in the same place of a scene: root, window, carousel node.
    NiPointer<NiNode> root(new NiNode);
    auto* window = new NiNode;
    auto* control = new NiNode;
    NiPointer<NiNode> strip(MakeStrip());
    root->AttachChild(window);
    window->AttachChild(control);
    control->AttachChild(strip);
    root->Update(0.0f, true);
    const float speed = static_cast<float>(kFramesPerItem) / (kScrollTime * 30.0f);
    int item = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; step < kSteps; ++step) {
            const int target = item + 1 >= kItems ? 0 : item + 1;
            const int from = item;
            const int to = target == 0 && item == kItems - 1 ? kItems : target;
            const float endTime = static_cast<float>(to * kFramesPerItem / 30.0);
            float time = static_cast<float>(from * kFramesPerItem / 30.0);
            bool scrolling = true;
            strip->Update(time, true);
            for (int f = 0; f < kFramesPerStep; ++f) {
                if (scrolling) {
                    time += kDelta * speed;
                    if (time > endTime) {
                        scrolling = false;
                        item = target;
                        time = static_cast<float>(target * kFramesPerItem / 30.0);
                    }
                }
                strip->Update(time, true);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlainCarousel = seconds / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(item);
}

// --- Grid typing.

const char* const kFontIni =
    "[GENERAL]\nTEXTURE=deffont\nNAME=deffont\nXSpacing=0\nTexXSize=256\nTexYSize=256\n"
    "[TEXCOORDS]\nG65=65,0,0,16,32\nG66=66,16,0,32,32\nG32=32,32,0,40,32\nCOUNT=3\n";
// Highlights of 2 frames (1/15 s): keys two frames apart (1/30 s) leave
// each cell time to play its Select and Deselect before it is typed again.
const char* const kCellAnimations = "Select=0,2\r\nSelected=2,4\r\nDeselect=4,6\r\n";
constexpr int kFramesPerKey = 2;
const char* const kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789~";
// Nine letters (the ninth finds the text full) and three backspaces (the
// grid's last character), over.
const std::int32_t kKeySequence[] = {KEYB_G, KEYB_R, KEYB_I, KEYB_D,    KEYB_T,    KEYB_Y,
                                     KEYB_P, KEYB_E, KEYB_S, KEYB_BACK, KEYB_BACK, KEYB_BACK};
constexpr int kKeySequenceLength = static_cast<int>(sizeof(kKeySequence) / sizeof(kKeySequence[0]));

// A cell node holding a four-vertex placeholder for its menu text; with
// text set, the placeholder carries the text's node settings.
NiNode* MakeCell(const VoskString& name, const char* text)
{
    auto* cell = new NiNode;
    cell->SetName(name.GetChars());
    auto* holder = new NiNode;
    holder->SetName((name + "Txt").GetChars());
    auto* positions = new NiPoint3[4]{NiPoint3(0.0f, 1.0f, 0.0f), NiPoint3(1.0f, 1.0f, 0.0f),
                                      NiPoint3(1.0f, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 0.0f)};
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    holder->AttachChild(
        new NiTriShape(new NiTriShapeData(4, positions, nullptr, nullptr, new NiPoint2[4]{}, 2, triangles)));
    if (text)
        holder->AddExtraData(new NiStringExtraData(text));
    cell->AttachChild(holder);
    return cell;
}

CVoskRCPtr<CVoskNiFont> MakeFont()
{
    CVoskRCPtr<CVoskIniFile> file(new CVoskIniFakeFile(VoskString("deffont"), VoskString(kFontIni)));
    return CVoskRCPtr<CVoskNiFont>(CVoskNiFont::Read("deffont", *file, nullptr));
}

void BM_GridTyping(benchmark::State& state)
{
    auto* node = new NiNode;
    node->SetName("GrdName");
    node->AddExtraData(new NiStringExtraData(
        (std::string("[General]\r\nType=ControlEditGrid\r\n[Properties]\r\nVisible=1\r\nCharacters=") +
         kCharacters + "\r\n[Animations]\r\n" + kCellAnimations)
            .c_str()));
    for (int i = 0; i < 8; ++i)
        node->AttachChild(MakeCell(VoskString::Format("GrdNameChar_%02d", i), "[General]\r\nType=Text\r\n"));
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            node->AttachChild(
                MakeCell(VoskString::Format("GrdNameCell_%02d_%02d", c, r), "[General]\r\nType=Text\r\n"));
    NiPointer<NiNode> root;
    CVoskRCPtr<CVoskMenuLevel> level = MakeLevel({node}, root);
    CVoskRCPtr<CVoskNiFont> font(MakeFont());
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
        if (auto* text = VoskMenuCast<CVoskMenuText>(level->GetObjectAt(i))) {
            text->GetGenerator().GetSettings().spFont = font;
            text->GetGenerator().MarkDirty(true, true, true);
        }
    auto* grid = FindControl<CVoskMenuControlEditGrid>(level.Get());
    if (!grid) {
        state.SkipWithError("the grid was not made");
        return;
    }
    grid->Refresh();
    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    context.m_fDelta = kDelta;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kKeys; ++k) {
            grid->HandleInputEvent(nullptr, kKeySequence[k % kKeySequenceLength], false);
            for (int f = 0; f < kFramesPerKey; ++f) {
                context.m_fTime += kDelta;
                grid->Update(context);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fGrid = seconds / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(grid->GetText().GetLength());
}

// A cell's highlight kept by hand: the range playing and its time.
struct SPlainCell {
    NiPointer<NiNode> node;
    CVoskRCPtr<CVoskMenuTextGenerator> text;
    char shown = 0;
    bool selected = false;
    int range = -1; // -1 none, 0 Select, 1 Selected (loops), 2 Deselect
    float time = 0.0f;
};

void BM_PlainGridTyping(benchmark::State& state)
{
    const float ranges[3][2] = {
        {0.0f, 2.0f / 30.0f}, {2.0f / 30.0f, 4.0f / 30.0f}, {4.0f / 30.0f, 6.0f / 30.0f}};
    CVoskRCPtr<CVoskNiFont> font(MakeFont());
    std::vector<SPlainCell> cells(36);
    std::vector<SPlainCell> textCells(8);
    // The cells in the same place of a scene: root, window, grid node.
    NiPointer<NiNode> root(new NiNode);
    auto* window = new NiNode;
    auto* holder = new NiNode;
    root->AttachChild(window);
    window->AttachChild(holder);
    for (std::vector<SPlainCell>* list : {&cells, &textCells}) {
        for (SPlainCell& cell : *list) {
            cell.node = MakeCell(VoskString("Cell"), nullptr);
            holder->AttachChild(cell.node);
            cell.text = new CVoskMenuTextGenerator(VoskString("Cell"));
            cell.text->AttachToNode(cell.node->GetAt(0));
            cell.text->GetSettings().spFont = font;
        }
    }
    auto show = [](SPlainCell& cell, char c) {
        if (cell.shown == c)
            return;
        cell.shown = c;
        cell.text->SetText(VoskString(c, 1));
        cell.text->SetTextID(-1);
        cell.text->BuildText();
    };
    auto highlight = [&ranges](SPlainCell& cell, bool on) {
        if (cell.selected == on)
            return;
        cell.selected = on;
        cell.range = on ? 0 : 2;
        cell.time = ranges[cell.range][0];
        cell.node->Update(cell.time, true);
    };
    auto advance = [&ranges](SPlainCell& cell) {
        if (cell.range < 0)
            return;
        cell.time += kDelta;
        if (cell.time > ranges[cell.range][1]) {
            if (cell.range == 0) {
                cell.range = 1;
                cell.time = ranges[1][0];
            } else if (cell.range == 1) {
                cell.time -= ranges[1][1] - ranges[1][0];
            } else {
                cell.range = -1;
                cell.time = ranges[2][1];
            }
        }
        cell.node->Update(cell.time, true);
    };
    for (int i = 0; i < 36; ++i)
        show(cells[static_cast<std::size_t>(i)], kCharacters[i]);
    std::string text;
    int cursor = 0;
    std::size_t textCursor = 0;
    highlight(cells[0], true);
    highlight(textCells[0], true);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < kKeys; ++k) {
            const std::int32_t key = kKeySequence[k % kKeySequenceLength];
            const char c =
                key == KEYB_BACK ? '~' : static_cast<char>(InputStandardKeyText(VoskKeyScanCode(key), false));
            const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            int index = -1;
            for (int i = 0; kCharacters[i] && index < 0; ++i)
                if (kCharacters[i] == upper)
                    index = i;
            bool edited = false;
            if (index >= 0) {
                highlight(cells[static_cast<std::size_t>(cursor)], false);
                cursor = index;
                highlight(cells[static_cast<std::size_t>(cursor)], true);
                if (c == '~') {
                    edited = !text.empty();
                    if (edited)
                        text.pop_back();
                } else if (text.size() < 8) {
                    text.push_back(c);
                    edited = true;
                }
            }
            if (edited) {
                for (std::size_t i = 0; i < textCells.size(); ++i)
                    show(textCells[i], i < text.size() ? text[i] : ' ');
                if (textCursor < textCells.size())
                    highlight(textCells[textCursor], false);
                textCursor = text.size();
                if (textCursor < textCells.size())
                    highlight(textCells[textCursor], true);
            }
            for (int f = 0; f < kFramesPerKey; ++f)
                for (std::vector<SPlainCell>* list : {&cells, &textCells})
                    for (SPlainCell& cell : *list)
                        advance(cell);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_fPlainGrid = seconds / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(text.size());
}

BENCHMARK(BM_CarouselSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCarouselSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGridTyping)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Carousel stepping: 100,000 MenuRight steps of a 24-item simple carousel (10 frames per item in 0.1 "
        "s, "
        "seven\n1/60 s frames a step) beside a plain loop setting the strip to the same times. Goal: at most "
        "1.5 x.\nGrid typing: 100,000 typed keys on a 6 x 6 edit grid with an 8-character text, two frames a "
        "key, "
        "beside a\nplain loop doing the same cell look-ups, text edits, text-cell rebuilds and highlight "
        "times. "
        "Goal: at most 2 x.\n");
    if (g_fCarousel > 0.0 && g_fPlainCarousel > 0.0)
        std::printf("carousel %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x)\n", 1e3 * g_fCarousel,
                    1e3 * g_fPlainCarousel, g_fCarousel / g_fPlainCarousel);
    if (g_fGrid > 0.0 && g_fPlainGrid > 0.0)
        std::printf("grid typing %.2f ms, plain loop %.2f ms: %.3f x (goal at most 2 x)\n", 1e3 * g_fGrid,
                    1e3 * g_fPlainGrid, g_fGrid / g_fPlainGrid);
    return result;
}
