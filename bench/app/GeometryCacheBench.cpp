// Geometry cache: handing out a copy of a cached 2,000-triangle car against
// reading the car from its scene file each time (goal: a cached copy at least
// 20 times faster), and the preload of a batch list into a cache in MB/s of
// scene files read. Both sides bring the new graph up to date and release the
// previous one inside the timed loop, as a caller that replaces a car does.
#include "../BenchMain.h"

#include "app/frame/VoskPreload.h"
#include "app/scene/SceneClassRegistration.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Prepare writes this many cars and lists them in the preload batch. The legend in main says 8 in
// plain text, so a change here needs the same change there.
constexpr int kCarFiles = 8;

// Made by Prepare and removed at the end of main; every scene file and the batch list of a run lie
// under it.
std::filesystem::path g_folder;
// Total size on disk of the saved cars, summed by Prepare; BM_PreloadBatch turns it into its byte
// rate.
std::uint64_t g_batchBytes = 0;

// A car of 20 parts of 100 triangles each (a 5 x 10 grid of quads), every
// part with its material and settings text.
NiPointer<NiNode> MakeCar(int seed)
{
    // The root's name is what BM_LoadEachTime and PrintRatio ask LoadObjectFromNif for, so the two
    // must stay the same.
    NiPointer<NiNode> car = new NiNode;
    car->SetName("Car");
    for (int part = 0; part < 20; ++part) {
        NiPointer<NiNode> node = new NiNode;
        char name[32];
        std::snprintf(name, sizeof(name), "Part%02d", part);
        node->SetName(name);
        node->AddExtraData(new NiStringExtraData("[CarLook]\nColorIndex=1\n"));
        // 6 x 11 points bound 5 x 10 quads, and two triangles per quad give the 100 triangles
        // passed to the shape below. Changing either number means changing the literal 100 in both
        // places.
        const int w = 6;
        const int h = 11;
        NiPoint3* positions = new NiPoint3[w * h];
        NiPoint3* normals = new NiPoint3[w * h];
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Part p spans x from 5p to 5p + 5, so neighbouring parts meet at an edge: part 0
                // covers 0 to 5 and part 1 covers 5 to 10. The seed sets only z, which makes the
                // files differ in content but not in shape.
                positions[y * w + x] = NiPoint3(float(x + part * 5), float(y), float(seed));
                normals[y * w + x] = NiPoint3::UNIT_Z;
            }
        }
        std::uint16_t* list = new std::uint16_t[100 * 3];
        int t = 0;
        for (int y = 0; y + 1 < h; ++y) {
            for (int x = 0; x + 1 < w; ++x) {
                // The quad's first corner, with points stored row by row. For x = 1, y = 2 it is
                // 13, and the quad becomes the triangles 13, 14, 19 and 19, 14, 20. The largest
                // index is 65, well within 16 bits.
                const std::uint16_t a = static_cast<std::uint16_t>(y * w + x);
                const std::uint16_t quad[6] = {a,
                                               static_cast<std::uint16_t>(a + 1),
                                               static_cast<std::uint16_t>(a + w),
                                               static_cast<std::uint16_t>(a + w),
                                               static_cast<std::uint16_t>(a + 1),
                                               static_cast<std::uint16_t>(a + w + 1)};
                for (std::uint16_t i : quad)
                    list[t++] = i;
            }
        }
        NiPointer<NiTriShape> shape = new NiTriShape(static_cast<std::uint16_t>(w * h), positions, normals,
                                                     nullptr, nullptr, 100, list);
        shape->AttachProperty(new NiMaterialProperty);
        node->AttachChild(shape);
        car->AttachChild(node);
    }
    return car;
}

void Prepare()
{
    RegisterSceneFileClasses();
    // The clock value in the name keeps the folders of separate runs apart.
    g_folder =
        std::filesystem::temp_directory_path() /
        ("korvu_app_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(g_folder / "cars");
    // Must come before the first Save: the relative paths used from here on, such as
    // cars/car0.nif, are resolved against this folder.
    VfsAddPrefixDirectory("file:", (g_folder.string() + "/").c_str());
    VoskPushFileProvider(new CVoskNiFileCreator);
    std::string list = "[Batch0]\nDestination=Cars\nDefaultFolder=cars\n";
    for (int i = 0; i < kCarFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "car%d.nif", i);
        NiStream saver;
        NiPointer<NiNode> car = MakeCar(i);
        saver.InsertObject(car);
        saver.Save((std::string("cars/") + name).c_str());
        // Read after Save, through the real path. file_size throws when there is no file, so a
        // save that wrote nothing ends the run here.
        g_batchBytes += std::filesystem::file_size(g_folder / "cars" / name);
        // Entries carry the bare file name, as in 0=car0.nif, because DefaultFolder already names
        // the cars folder.
        list += std::to_string(i) + "=" + name + "\n";
    }
    // The stream is a temporary, so the list is flushed and closed at the end of this statement,
    // before a benchmark reads it.
    std::ofstream(g_folder / "PreLoad.INI") << list;
}

void BM_CachedCopy(benchmark::State& state)
{
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("Bench", false, false);
    NiPointer<NiNode> out;
    // Fills the cache outside the timed loop, so that the file read is not counted as part of a
    // copy.
    cache->Get("cars/car0.nif", nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false);
    for (auto _ : state) {
        // With 1,000 cars per iteration, the milliseconds reported per iteration read directly as
        // microseconds per car: 3 ms means 3 us each.
        for (int i = 0; i < 1000; ++i) {
            cache->Get("cars/car0.nif", nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false);
            benchmark::DoNotOptimize(out.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel("copies");
}

void BM_LoadEachTime(benchmark::State& state)
{
    NiPointer<NiNode> out;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            LoadObjectFromNif("cars/car0.nif", nullptr, "Car", out);
            benchmark::DoNotOptimize(out.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.SetLabel("loads (reference)");
}

// Turns the entries of a batch list into cache requests. m_spCache must be set before Load is
// called, since HandleEntry uses it unchecked.
class CachePreload : public CVoskPreload {
public:
    void HandleEntry(const VoskString& path, const VoskString&, const VoskString&, int& errors) override
    {
        // Held only for the call: the cache keeps its own entry, and what was handed out is
        // released on return.
        NiPointer<NiNode> out;
        if (!m_spCache->Get(path.GetChars(), nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false))
            ++errors;
    }
    CVoskRCPtr<CVoskNiGeometryCache> m_spCache;
};

void BM_PreloadBatch(benchmark::State& state)
{
    for (auto _ : state) {
        // A new cache each time round makes every iteration read the files again; a kept one would
        // already hold them from the second iteration on. Releasing the cache at the end of the
        // body is timed as well.
        CachePreload preload;
        preload.m_spCache = new CVoskNiGeometryCache("Preload", false, false);
        int cursor = 0;
        preload.Load("PreLoad.INI", cursor);
        benchmark::DoNotOptimize(preload.m_spCache->GetEntryCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_batchBytes));
}

BENCHMARK(BM_CachedCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEachTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreloadBatch)->Unit(benchmark::kMillisecond);

// The ratio of the goal, measured once before the detailed runs.
void PrintRatio()
{
    using Clock = std::chrono::steady_clock;
    // A cache of its own, filled by one Get before the clock starts, so both loops below time
    // 1,000 cars in a settled state.
    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("Ratio", false, false);
    NiPointer<NiNode> out;
    cache->Get("cars/car0.nif", nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false);
    auto start = Clock::now();
    for (int i = 0; i < 1000; ++i)
        cache->Get("cars/car0.nif", nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false);
    const double copies = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (int i = 0; i < 1000; ++i)
        LoadObjectFromNif("cars/car0.nif", nullptr, "Car", out);
    const double loads = std::chrono::duration<double>(Clock::now() - start).count();
    // The ratio is load time over copy time: 60 ms of loads against 2 ms of copies prints 30.0x.
    std::printf(
        "1,000 cached copies %.1f ms, 1,000 loads %.1f ms: a copy is %.1fx faster (goal: at least 20x)\n",
        copies * 1e3, loads * 1e3, loads / copies);
}

// Where the time of each side goes: making the graph (copying it, or reading
// it from its file), bringing it up to date (states, transforms, bounds) and
// releasing the previous one. A copy has the last two to do as a load does,
// so they bound the ratio a copy can reach.
// Each phase its own function, so that a profile of this run splits the same way.
__attribute__((noinline)) NiPointer<NiNode> SplitCopy(NiNode* master) { return CloneNode(master); }

// Returns null when the file can't be loaded, is empty or doesn't start with a node. The returned
// pointer takes its reference before the local stream is destroyed, and that destruction counts as
// reading time.
__attribute__((noinline)) NiPointer<NiNode> SplitRead(const char* fileName)
{
    NiStream stream;
    if (!stream.Load(fileName) || stream.GetObjectCount() == 0)
        return nullptr;
    return NiDynamicCast<NiNode>(stream.GetObjectAt(0));
}

// Needs a node that is not null; the load loop checks before calling.
__attribute__((noinline)) void SplitUpdate(NiNode* node)
{
    node->UpdateEffectState();
    node->UpdatePropertyState();
    node->Update(0.0f, true);
}

__attribute__((noinline)) void SplitRelease(NiPointer<NiNode>& previous, NiPointer<NiNode>& next)
{
    // Drops the old graph's reference, which frees it if that was the last. Clearing next then
    // leaves previous as the holder of the new graph, so the following call is the one that frees
    // it, inside its own timed span.
    previous = next;
    next = nullptr;
}

// Times the three phases for copies and then for loads, and derives the bound from them. If a load
// takes 40 + 5 + 5 us and a copy's update and release take 5 + 5 us, the bound is 50 / 10 = 5.0x.
void PrintSplit()
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRuns = 1000;
    auto since = [](Clock::time_point from, Clock::time_point to) {
        // Dividing each span by the run count makes the sums below averages per car: 1,000 spans
        // of 12 us add 0.012 each and end at 12.
        return std::chrono::duration<double, std::micro>(to - from).count() / kRuns;
    };

    CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("Split", false, false);
    NiPointer<NiNode> out;
    cache->Get("cars/car0.nif", nullptr, VOSK_ROOT_OBJECT_NAME, out, "", false);
    // A plain pointer into the cache's only entry, so the cache has to outlive the copy loop.
    NiNode* master = cache->GetEntryAt(0)->m_spNode;
    double copyMake = 0, copyUpdate = 0, copyRelease = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        NiPointer<NiNode> copy = SplitCopy(master);
        const auto t1 = Clock::now();
        SplitUpdate(copy);
        const auto t2 = Clock::now();
        SplitRelease(out, copy);
        const auto t3 = Clock::now();
        copyMake += since(t0, t1);
        copyUpdate += since(t1, t2);
        copyRelease += since(t2, t3);
    }
    double loadMake = 0, loadUpdate = 0, loadRelease = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        NiPointer<NiNode> node = SplitRead("cars/car0.nif");
        const auto t1 = Clock::now();
        // A failed read leaves node null; the update is skipped, and the release below then just
        // empties out.
        if (node)
            SplitUpdate(node);
        const auto t2 = Clock::now();
        SplitRelease(out, node);
        const auto t3 = Clock::now();
        loadMake += since(t0, t1);
        loadUpdate += since(t1, t2);
        loadRelease += since(t2, t3);
    }
    std::printf("per car, copy: copying %.1f us + update %.1f us + releasing the previous %.1f us\n",
                copyMake, copyUpdate, copyRelease);
    std::printf("per car, load: reading %.1f us + update %.1f us + releasing the previous %.1f us\n",
                loadMake, loadUpdate, loadRelease);
    // A load's release also frees the geometry data it read; a copy shares the
    // master's.
    std::printf(
        "a copy updates and releases its graph as a load does: even copying in no time, a copy would be "
        "at most %.1fx faster than a load\n",
        (loadMake + loadUpdate + loadRelease) / (copyUpdate + copyRelease));
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first, as everything after it reads the files it writes.
    Prepare();
    PrintRatio();
    PrintSplit();
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Geometry cache: 1,000 copies of a cached 2,000-triangle car per run, beside loading it from its\n"
        "scene file each time (the reference); preload of 8 such files in MB/s of scene file.\n");
    // Teardown runs after the last benchmark and in this order: INI files, then the file system
    // that served them, then the folder it pointed to. The result is kept above so that this
    // happens before returning.
    CVoskIniFileSystem::PurgeUnused();
    VfsShutdown();
    std::filesystem::remove_all(g_folder);
    return result;
}
