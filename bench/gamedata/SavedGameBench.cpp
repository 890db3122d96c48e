// Writing and reading a saved game with 40 tracks of five highscores each
// (about 3.5 KB) through a save buffer, beside a plain loop that copies the
// same fields into and out of a byte vector with memcpy. Goal: at most 5 x
// the plain copy and under 50 microseconds a round trip.
#include "../BenchMain.h"

#include "foundation/VoskIniFile.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

void BM_PlainMemcpyLoop(benchmark::State& state)
{
    SPlainFields fields;
    SPlainFields back;
    std::size_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint8_t> buffer;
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
        bytes = buffer.size();
        benchmark::DoNotOptimize(back);
        seconds += Seconds(std::chrono::steady_clock::now() - start);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    g_fPlain = 1e6 * seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_WriteAndReadSave)->Iterations(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMemcpyLoop)->Iterations(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "A saved game with 40 tracks of five highscores written into a save buffer and read back, 10,000\n"
        "times, beside copying the same fields into and out of a byte vector with memcpy. Goal:\n"
        "BM_WriteAndReadSave at most 5 x BM_PlainMemcpyLoop and under 50 us a round trip.\n");
    if (g_fSave > 0.0 && g_fPlain > 0.0)
        std::printf("save round trip %.2f us, plain copy %.2f us: %.2f x (goal at most 5 x, under 50 us)\n",
                    g_fSave, g_fPlain, g_fSave / g_fPlain);
    return result;
}
