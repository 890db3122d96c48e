// Writing and reading a saved game with 40 tracks of five highscores each
// (about 3.5 KB) through a save buffer, beside a plain loop that copies the
// same fields into and out of a byte vector with memcpy. Goal: at most 5 x
// the plain copy and under 50 microseconds a round trip. And the saved game
// on disk as the game keeps it (the fields written and checked by reading
// them back, a temporary file flushed, the old save renamed to the backup,
// the new one into place, the folder flushed; then read back and checked),
// beside stdio doing the same with the same durability: the same fields
// copied with memcpy, fwrite, fsync of the file, the same two renames and
// fsync of the folder; fread and memcpy back. Goals: write at most 1.3 x,
// read at most 1.5 x, two flushes a save.
#include "../BenchMain.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "platform/system/PlatformFileSync.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double g_fSave = 0.0;
double g_fPlain = 0.0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Forty tracks, every other table empty.
class CBenchDatabase : public CAppFixedDatabase {
protected:
    void OpenTableFile(const CFixedTable& table, CVoskRCPtr<CVoskIniFile>& out) override
    {
        std::string text;
        if (table.GetName() == "Track") {
            text = "[Track]\nTrackCount=40\n";
            for (int i = 0; i < 40; ++i)
                text += "[Track" + std::to_string(i) + "]\nId=" + std::to_string(i + 1) + "\n";
        }
        out = new CVoskIniFakeFile(table.GetFileName(), VoskString(text.c_str()));
    }
};

double Clock() { return 0.0; }

struct SGame {
    CBenchDatabase db;
    CAppGameData game;
    SGame()
    {
        CAppGameData::SetClock(&Clock);
        db.Load();
        game.Init(db);
        for (int track = 1; track <= 40; ++track)
            for (int i = 0; i < 5; ++i)
                game.GetHighscores().GetTrackHighscores(track)->Insert(30.0f + i + track * 0.5f,
                                                                       VoskString("Player name"));
    }
};

SGame& Game()
{
    static SGame s_kGame;
    return s_kGame;
}

void BM_WriteAndReadSave(benchmark::State& state)
{
    SGame& g = Game();
    std::uint32_t bytes = 0;
    bool ok = true;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CVoskMemoryCardPC::CSaveGamePC save;
        ok = g.game.Write(save) && ok;
        ok = g.game.Read(save, g.db) && ok;
        bytes = save.GetSize();
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    if (!ok)
        state.SkipWithError("a round trip failed");
    state.counters["bytes"] = bytes;
    g_fSave = 1e6 * seconds / static_cast<double>(state.iterations());
}

// The same fields as the save, copied one by one with memcpy.
struct SPlainFields {
    std::uint32_t words[66] = {};
    std::uint8_t flags[134] = {};
    struct SEntry {
        char name[12] = "Player name";
        float time = 31.0f;
    } entries[40][5];
};

template <class T>
void Put(std::vector<std::uint8_t>& out, const T& value)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

template <class T>
void Take(const std::vector<std::uint8_t>& in, std::size_t& at, T& value)
{
    std::memcpy(&value, in.data() + at, sizeof value);
    at += sizeof value;
}

// The fields one by one into a byte vector, and back out.
void PutFields(std::vector<std::uint8_t>& buffer, const SPlainFields& fields)
{
    for (std::uint32_t word : fields.words)
        Put(buffer, word);
    for (std::uint8_t flag : fields.flags)
        Put(buffer, flag);
    for (auto& list : fields.entries) {
        Put(buffer, std::uint32_t(5));
        for (auto& entry : list) {
            Put(buffer, std::uint32_t(11));
            Put(buffer, entry.name);
            Put(buffer, entry.time);
        }
    }
}

void TakeFields(const std::vector<std::uint8_t>& buffer, SPlainFields& back)
{
    std::size_t at = 0;
    for (std::uint32_t& word : back.words)
        Take(buffer, at, word);
    for (std::uint8_t& flag : back.flags)
        Take(buffer, at, flag);
    for (auto& list : back.entries) {
        std::uint32_t count;
        Take(buffer, at, count);
        for (auto& entry : list) {
            std::uint32_t length;
            Take(buffer, at, length);
            Take(buffer, at, entry.name);
            Take(buffer, at, entry.time);
        }
    }
}

void BM_PlainMemcpyLoop(benchmark::State& state)
{
    SPlainFields fields;
    SPlainFields back;
    std::size_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint8_t> buffer;
        PutFields(buffer, fields);
        TakeFields(buffer, back);
        bytes = buffer.size();
        benchmark::DoNotOptimize(back);
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    g_fPlain = 1e6 * seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_WriteAndReadSave)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMemcpyLoop)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// The folder the saves go to, mounted as the game mounts the player's
// settings folder.
struct SSaveFolder {
    std::filesystem::path dir;
    SSaveFolder()
    {
        char pattern[] = "/tmp/korvu_bench_save_XXXXXX";
        dir = mkdtemp(pattern);
        VfsAddPrefixDirectory("save:", (dir.string() + "/").c_str());
    }
    ~SSaveFolder() { std::filesystem::remove_all(dir); }
};

SSaveFolder& SaveFolder()
{
    static SSaveFolder s_kFolder;
    return s_kFolder;
}

int g_iFlushes = 0;
bool CountedSync(const char* path)
{
    ++g_iFlushes;
    PlatformSetSyncFunction(nullptr);
    const bool ok = PlatformSyncPath(path);
    PlatformSetSyncFunction(&CountedSync);
    return ok;
}

double g_fDiskWrite = 0.0, g_fDiskRead = 0.0, g_fStdioWrite = 0.0, g_fStdioRead = 0.0;

bool FlushPath(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The game's save: the fields written and checked, the file replaced with
// its two flushes.
bool GameSave(SGame& g, CVoskMemoryCardPC& card)
{
    return WriteSavedGame(card, g.game, g.db, "save:SaveGame.dat") != nullptr;
}

// As the memory-card window loads: fetched from the card, then read.
bool GameLoad(SGame& g, CVoskMemoryCardPC& card, CAppGameData& read)
{
    SSavedGameFetch fetch = FetchSavedGame(card, read, "save:SaveGame.dat");
    return ReadSavedGame(card, fetch, read, g.db, "save:SaveGame.dat").m_eResult == SSavedGameLoad::READ;
}

// The same fields to a byte vector (as the plain loop), then stdio with the
// game's durability: fwrite, fsync of the file, the old file renamed to the
// backup, the new one into place, fsync of the folder.
bool StdioSave(const SPlainFields& fields)
{
    const std::string folder = SaveFolder().dir.string();
    const std::string file = folder + "/Plain.dat", temp = folder + "/Plain.~dat",
                      backup = folder + "/Plain.bak";
    std::vector<std::uint8_t> buffer;
    PutFields(buffer, fields);
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    const std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    bool ok = out && std::fwrite(&size, 4, 1, out) == 1 && std::fwrite(buffer.data(), 1, size, out) == size &&
              std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    ok = out && std::fclose(out) == 0 && ok;
    std::rename(file.c_str(), backup.c_str());
    return std::rename(temp.c_str(), file.c_str()) == 0 && FlushPath(folder.c_str()) && ok;
}

bool StdioLoad(SPlainFields& back)
{
    const std::string file = SaveFolder().dir.string() + "/Plain.dat";
    std::FILE* in = std::fopen(file.c_str(), "rb");
    std::uint32_t size = 0;
    std::vector<std::uint8_t> buffer;
    bool ok = false;
    if (in && std::fread(&size, 4, 1, in) == 1 && size < (1u << 20)) {
        buffer.resize(size);
        ok = std::fread(buffer.data(), 1, size, in) == size;
    }
    if (in)
        std::fclose(in);
    if (!ok)
        return false;
    TakeFields(buffer, back);
    benchmark::DoNotOptimize(back);
    return true;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Rounds of the game's operation and stdio's, in alternating order (the
// disk's state moves with the machine's load); the figure reports its own
// side's time, the printed ratio the medians.
void DiskRounds(benchmark::State& state, bool gameSide, bool write)
{
    SGame& g = Game();
    SaveFolder();
    CVoskMemoryCardPC card;
    CAppGameData read(g.game);
    SPlainFields fields, back;
    bool ok = GameSave(g, card) && StdioSave(fields);
    std::vector<double> game, plain;
    g_iFlushes = 0;
    std::uint64_t round = 0;
    for (auto _ : state) {
        double times[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            const bool gameNow = (k == 0) == (round % 2 == 0);
            const auto start = std::chrono::steady_clock::now();
            if (gameNow) {
                if (write)
                    PlatformSetSyncFunction(&CountedSync);
                ok = (write ? GameSave(g, card) : GameLoad(g, card, read)) && ok;
                PlatformSetSyncFunction(nullptr);
            } else {
                ok = (write ? StdioSave(fields) : StdioLoad(back)) && ok;
            }
            times[gameNow ? 0 : 1] = Seconds(std::chrono::steady_clock::now() - start);
        }
        ++round;
        game.push_back(times[0]);
        plain.push_back(times[1]);
        state.SetIterationTime(gameSide ? times[0] : times[1]);
    }
    if (!ok)
        state.SkipWithError("a save or load failed");
    if (write && gameSide)
        state.counters["flushes/save"] = double(g_iFlushes) / double(state.iterations());
    (write ? g_fDiskWrite : g_fDiskRead) = 1e6 * Median(game);
    (write ? g_fStdioWrite : g_fStdioRead) = 1e6 * Median(plain);
}

void BM_SaveToDisk(benchmark::State& state) { DiskRounds(state, true, true); }
void BM_StdioSaveToDisk(benchmark::State& state) { DiskRounds(state, false, true); }
void BM_LoadFromDisk(benchmark::State& state) { DiskRounds(state, true, false); }
void BM_StdioLoadFromDisk(benchmark::State& state) { DiskRounds(state, false, false); }

BENCHMARK(BM_SaveToDisk)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdioSaveToDisk)->Iterations(40)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFromDisk)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdioLoadFromDisk)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "A saved game with 40 tracks of five highscores written into a save buffer and read back, 10,000\n"
        "times, beside copying the same fields into and out of a byte vector with memcpy. Goal:\n"
        "BM_WriteAndReadSave at most 5 x BM_PlainMemcpyLoop and under 50 us a round trip. The saved game\n"
        "written to disk (two flushes) and read back, beside stdio with the same flushes and renames:\n"
        "BM_SaveToDisk at most 1.3 x BM_StdioSaveToDisk, BM_LoadFromDisk at most 1.5 x "
        "BM_StdioLoadFromDisk.\n");
    if (g_fSave > 0.0 && g_fPlain > 0.0)
        std::printf("save round trip %.2f us, plain copy %.2f us: %.2f x (goal at most 5 x, under 50 us)\n",
                    g_fSave, g_fPlain, g_fSave / g_fPlain);
    if (g_fDiskWrite > 0.0 && g_fStdioWrite > 0.0)
        std::printf(
            "save to disk %.1f us, stdio %.1f us (medians of alternating rounds): %.2f x (goal at most "
            "1.3 x)\n",
            g_fDiskWrite, g_fStdioWrite, g_fDiskWrite / g_fStdioWrite);
    if (g_fDiskRead > 0.0 && g_fStdioRead > 0.0)
        std::printf(
            "load from disk %.1f us, stdio %.1f us (medians of alternating rounds): %.2f x (goal at most "
            "1.5 x)\n",
            g_fDiskRead, g_fStdioRead, g_fDiskRead / g_fStdioRead);
    return result;
}
