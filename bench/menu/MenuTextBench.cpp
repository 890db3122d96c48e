// Text layout: 10,000 rebuilds of an 80-character label text whose number
// changes each time (same length, so the generator reuses its arrays) on a
// panel tilted in the scene, as menu panels are, beside a plain loop that
// writes the same quads from the same glyph table into preallocated arrays
// (each corner along the panel's two edges; the last text's quads of both
// are compared). The heap's live blocks are tallied before and after the
// rebuilds, and the shape's data must stay the same object (its arrays
// reused). Goal: at most 1.5 times the plain loop, and no block kept per
// rebuild of equal length.
#include "../BenchMain.h"

#include "app/text/VoskNiFont.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskMem.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRebuilds = 10000;
constexpr int kLength = 80;

double g_fText = 0.0;
double g_fPlain = 0.0;
double g_fBlocksPerRebuild = -1.0;
bool g_bArraysReused = false;
// The last text's corners, written by each side.
std::vector<NiPoint3> g_kLabelCorners;
std::vector<NiPoint3> g_kPlainCorners;

// The panel: its top-left corner at the origin, its top edge 100 units long
// turned 15 degrees out of the screen, its left edge 1 unit tilted back by
// 20 degrees.
const NiPoint3 kPanelRight(96.5926f, 0.0f, 25.8819f);
const NiPoint3 kPanelDown(0.0f, 0.9397f, 0.3420f);

// Live blocks of every heap.
std::uint64_t LiveBlocks()
{
    static std::vector<VoskMem::HeapSiteStat> table(VoskMem::kMaxHeapSites);
    const std::uint32_t sites = VoskMem::GatherHeapStatistics(table.data(), VoskMem::kMaxHeapSites);
    std::uint64_t blocks = 0;
    for (std::uint32_t i = 0; i < sites; ++i)
        blocks += table[i].blocks;
    return blocks;
}

CVoskNiFont* MakeFont()
{
    std::string text =
        "[GENERAL]\nTEXTURE=bench\nNAME=bench\nXSpacing=0\nTexXSize=256\nTexYSize=256\n[TEXCOORDS]\n";
    int count = 0;
    for (int c = 32; c < 127; ++c, ++count) {
        const int x = (c - 32) % 16 * 16;
        const int y = (c - 32) / 16 * 32;
        text += "G" + std::to_string(c) + "=" + std::to_string(c) + "," + std::to_string(x) + "," +
                std::to_string(y) + "," + std::to_string(x + 8 + c % 7) + "," + std::to_string(y + 31) + "\n";
    }
    text += "COUNT=" + std::to_string(count) + "\n";
    CVoskRCPtr<CVoskIniFile> file(new CVoskIniFakeFile(VoskString("bench"), VoskString(text.c_str())));
    return CVoskNiFont::Read("bench", *file, nullptr);
}

// The label's text: a counter padded to 80 characters (both sides draw all
// 80).
void TextOf(int i, char* out)
{
    std::snprintf(out, kLength + 1,
                  "Score %08d of the season, lap time %06d, best %06d, rank %04d...........", i,
                  i * 7 % 1000000, i * 13 % 1000000, i % 10000);
}

NiNode* MakePlaceholder()
{
    auto* node = new NiNode;
    auto* positions =
        new NiPoint3[4]{kPanelDown, kPanelDown + kPanelRight, kPanelRight, NiPoint3(0.0f, 0.0f, 0.0f)};
    node->AttachChild(new NiTriShape(new NiTriShapeData(4, positions, nullptr, nullptr, new NiPoint2[4]{}, 2,
                                                        new std::uint16_t[6]{0, 1, 2, 0, 2, 3})));
    return node;
}

void BM_LabelRebuild(benchmark::State& state)
{
    CVoskRCPtr<CVoskNiFont> font(MakeFont());
    NiPointer<NiNode> node(MakePlaceholder());
    CVoskRCPtr<CVoskMenuTextGenerator> generator(new CVoskMenuTextGenerator(VoskString("Bench")));
    generator->AttachToNode(node);
    generator->GetSettings().spFont = font;
    char text[kLength + 1];
    TextOf(0, text);
    generator->SetText(VoskString(text));
    generator->BuildText();
    VoskString next;
    const NiGeometryData* data = generator->GetShape()->GetModelData();
    double seconds = 0.0;
    std::int64_t kept = 0;
    for (auto _ : state) {
        const std::int64_t before = static_cast<std::int64_t>(LiveBlocks());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kRebuilds; ++i) {
            TextOf(i, text);
            generator->GetSettings().sText = text; // the label's own copy, as UpdateText writes it
            generator->MarkDirty(true, false, false);
            generator->BuildText();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        kept += static_cast<std::int64_t>(LiveBlocks()) - before;
        benchmark::DoNotOptimize(generator->GetQuadCount());
    }
    g_fText = seconds / static_cast<double>(state.iterations());
    g_fBlocksPerRebuild = static_cast<double>(kept) / (static_cast<double>(state.iterations()) * kRebuilds);
    g_bArraysReused = generator->GetShape()->GetModelData() == data;
    const NiGeometryData* last = generator->GetShape()->GetModelData();
    g_kLabelCorners.assign(last->GetVertices(), last->GetVertices() + last->GetVertexCount());
    state.counters["blocks_kept_per_rebuild"] = g_fBlocksPerRebuild;
}

// The same quads: glyph widths from the font's table, one line from the
// panel's top-left corner, each corner along the panel's edges, positions,
// texture coordinates and colours written into fixed arrays.
void BM_PlainQuads(benchmark::State& state)
{
    CVoskRCPtr<CVoskNiFont> font(MakeFont());
    std::vector<NiPoint3> positions(4 * (kLength + 1));
    std::vector<NiPoint2> uvs(4 * (kLength + 1));
    std::vector<NiColorA> colors(4 * (kLength + 1));
    const float panelHeight = kPanelDown.Length();
    const NiPoint3 right = kPanelRight / kPanelRight.Length();
    const NiPoint3 top(0.0f, 0.0f, 0.0f);
    const NiPoint3 bottom = top + panelHeight * (kPanelDown / panelHeight);
    const float h = panelHeight;
    const float texWidth = font->GetTextureWidth();
    const float texHeight = font->GetTextureHeight();
    char text[kLength + 1];
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kRebuilds; ++i) {
            TextOf(i, text);
            float x = 0.0f;
            for (int c = 0; c < kLength; ++c) {
                const CVoskNiFont::Glyph& g = font->GetGlyph(static_cast<unsigned char>(text[c]));
                const float w = g.RectWidth() * texWidth / (g.RectHeight() * texHeight) * h;
                const NiPoint3 leftStep = x * right;
                const NiPoint3 rightStep = (x + w) * right;
                const int v = 4 * c;
                positions[v] = bottom + leftStep;
                positions[v + 1] = bottom + rightStep;
                positions[v + 2] = top + rightStep;
                positions[v + 3] = top + leftStep;
                uvs[v] = NiPoint2(g.uLeft, g.vBottom);
                uvs[v + 1] = NiPoint2(g.uRight, g.vBottom);
                uvs[v + 2] = NiPoint2(g.uRight, g.vTop);
                uvs[v + 3] = NiPoint2(g.uLeft, g.vTop);
                for (int k = 0; k < 4; ++k)
                    colors[v + k] = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
                x += w;
            }
            benchmark::ClobberMemory();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(positions.data());
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
    g_kPlainCorners.assign(positions.begin(), positions.begin() + 4 * kLength);
}

// Whether both sides wrote the same corners for the last text (to float
// rounding).
bool SameQuads()
{
    if (g_kLabelCorners.size() != g_kPlainCorners.size() || g_kLabelCorners.empty())
        return false;
    for (std::size_t i = 0; i < g_kLabelCorners.size(); ++i)
        if ((g_kLabelCorners[i] - g_kPlainCorners[i]).Length() > 1e-3f)
            return false;
    return true;
}

BENCHMARK(BM_LabelRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Text layout: 10,000 rebuilds of an 80-character label text with a changing number (equal length) on "
        "a\ntilted panel, beside a plain loop writing the same quads from the same glyph table into fixed "
        "arrays. Goal: at "
        "most "
        "1.5 x the\nplain loop and no heap block kept per rebuild.\n");
    if (g_fText > 0.0 && g_fPlain > 0.0)
        std::printf(
            "text layout %.2f ms, plain loop %.2f ms: %.3f x (goal at most 1.5 x); %.3f heap blocks kept per "
            "rebuild (goal 0), arrays %s, %s\n",
            1e3 * g_fText, 1e3 * g_fPlain, g_fText / g_fPlain, g_fBlocksPerRebuild,
            g_bArraysReused ? "reused" : "remade", SameQuads() ? "the same quads" : "QUADS DIFFER");
    return result;
}
