// The multitexture probe's cache: a renderer that takes the probe's outcome
// from the cache ends up exactly as one that drew the test passes (table,
// flags, reports, device states) without a single test draw; damaged, cut or
// foreign files are named once and probed over; the reader refuses every
// file it did not write for the same key.
#include "engine/render/device/NiDX7ProbeCache.h"
#include "FakeDeviceScope.h"
#include "engine/NiEngineRegistration.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pipeline = NiDX7TexturePipeline;
namespace Cache = NiDX7ProbeCache;

std::vector<std::string> s_kReports;
void KeepReport(const char* report) { s_kReports.emplace_back(report); }

// Everything the probe leaves behind.
struct Snapshot {
    std::uint8_t pairing[Pipeline::OP_COUNT][Pipeline::SLOT_COUNT][Pipeline::SLOT_COUNT] = {};
    std::uint32_t flags = 0;
    std::vector<std::string> reports;
    std::uint32_t stageStates[8][gfx::TSS_COUNT] = {};
    std::uint32_t renderStates[gfx::RS_COUNT] = {};
    bool texturesBound = false;
    std::uint32_t validateCalls = 0;
};

void ExpectSameOutcome(const Snapshot& a, const Snapshot& b)
{
    EXPECT_EQ(std::memcmp(a.pairing, b.pairing, sizeof(a.pairing)), 0);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.reports, b.reports);
    EXPECT_EQ(std::memcmp(a.stageStates, b.stageStates, sizeof(a.stageStates)), 0);
    EXPECT_EQ(std::memcmp(a.renderStates, b.renderStates, sizeof(a.renderStates)), 0);
    EXPECT_EQ(a.texturesBound, b.texturesBound);
}

class NiDX7ProbeCacheTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        NiRegisterEngineClasses();
        NiDX7Diagnostics::SetReportHook(&KeepReport);
    }
    void TearDown() override
    {
        NiDX7Diagnostics::SetReportHook(nullptr);
        Cache::SetFolder(std::string());
        TempDirTest::TearDown();
    }

    // A device that pairs some formats and operations and not others, with a
    // third stage (both variants run) and refusing trilinear pairs, so that
    // every part of the outcome is something other than its default.
    static void MixedDevice(gfx::FakeDeviceProfile& d)
    {
        d.driverIdentity = "Vendor\nRenderer one\n4.5";
        d.desc.maxTextureBlendStages = 8;
        d.validator = [](const gfx::FakeDevice& dev, std::uint32_t& passes) {
            passes = 1;
            if (dev.stageStates[1][gfx::TSS_COLOROP] == gfx::TOP_MODULATE2X)
                return gfx::Result(gfx::ERR_UNSUPPORTEDCOLOROPERATION);
            if (dev.stageStates[0][gfx::TSS_MIPFILTER] == gfx::TFP_LINEAR)
                return gfx::Result(gfx::ERR_CONFLICTINGTEXTUREFILTER);
            gfx::PixelFormat f;
            if (dev.textures[1] && gfx::Succeeded(dev.textures[1]->GetPixelFormat(f)) &&
                (f.flags & gfx::PF_FOURCC))
                passes = dev.stageStates[2][gfx::TSS_COLOROP] != gfx::TOP_DISABLE ? 1 : 2;
            return gfx::Result(gfx::OK);
        };
    }

    // Creates a renderer on the fake device and takes what its probe left.
    Snapshot Probe(const std::function<void(gfx::FakeDeviceProfile&)>& edit = MixedDevice)
    {
        Snapshot s;
        gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
        for (auto& driver : profile.drivers)
            for (auto& d : driver.devices)
                edit(d);
        FakeDeviceScope scope(std::move(profile));
        gfx::Window window = scope.system->CreateWindow(0, 0, 160, 120);
        s_kReports.clear();
        NiPointer<NiDX7Renderer> renderer =
            NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_STENCIL, window, nullptr, nullptr);
        EXPECT_NE(renderer, nullptr);
        if (!renderer)
            return s;
        const Pipeline* pipeline = renderer->GetTexturePipeline();
        for (std::uint32_t op = 0; op < Pipeline::OP_COUNT; ++op)
            for (std::uint32_t f1 = 0; f1 < Pipeline::SLOT_COUNT; ++f1)
                for (std::uint32_t f2 = 0; f2 < Pipeline::SLOT_COUNT; ++f2)
                    s.pairing[op][f1][f2] = pipeline->GetPairing(op, f1, f2);
        s.flags = pipeline->GetFlags();
        s.reports = s_kReports;
        const gfx::FakeDevice* device = scope.system->lastDevice;
        std::memcpy(s.stageStates, device->stageStates, sizeof(s.stageStates));
        std::memcpy(s.renderStates, device->renderStates, sizeof(s.renderStates));
        s.texturesBound = device->textures[0] || device->textures[1];
        s.validateCalls = device->validateCalls;
        renderer = nullptr;
        return s;
    }

    std::vector<std::filesystem::path> CacheFiles() const
    {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(Dir() / "cache"))
            for (const auto& entry : std::filesystem::directory_iterator(Dir() / "cache"))
                files.push_back(entry.path());
        return files;
    }
};

TEST_F(NiDX7ProbeCacheTest, CachedOutcomeIsTheDrawnOneWithoutTestDraws)
{
    const Snapshot drawn = Probe();
    ASSERT_GT(drawn.validateCalls, 100u);
    EXPECT_TRUE(CacheFiles().empty()); // no folder, no cache

    Cache::SetFolder((Dir() / "cache").string());
    const Snapshot first = Probe();
    ExpectSameOutcome(drawn, first);
    EXPECT_EQ(first.validateCalls, drawn.validateCalls);
    ASSERT_EQ(CacheFiles().size(), 1u);

    const Snapshot second = Probe();
    ExpectSameOutcome(drawn, second);
    EXPECT_EQ(second.validateCalls, 0u);
    // The outcome is worth caching: it is not the quick table.
    EXPECT_NE(drawn.flags & Pipeline::FLAG_VERTEX_LAST, 0u);
    EXPECT_EQ(drawn.flags & Pipeline::FLAG_MULTI_TRILINEAR, 0u);

    // Another driver, or another version of it, probes anew into a file of its own.
    const Snapshot other = Probe([](gfx::FakeDeviceProfile& d) {
        MixedDevice(d);
        d.driverIdentity = "Vendor\nRenderer one\n4.6";
    });
    EXPECT_EQ(other.validateCalls, drawn.validateCalls);
    EXPECT_EQ(CacheFiles().size(), 2u);

    // A device without names is never cached.
    const Snapshot unnamed = Probe([](gfx::FakeDeviceProfile& d) {
        MixedDevice(d);
        d.driverIdentity.clear();
    });
    EXPECT_EQ(unnamed.validateCalls, drawn.validateCalls);
    EXPECT_EQ(CacheFiles().size(), 2u);
}

TEST_F(NiDX7ProbeCacheTest, ChangedCapabilitiesProbeAgain)
{
    Cache::SetFolder((Dir() / "cache").string());
    Probe();
    // Same driver names, but without a third stage: vertex-last is never tried.
    const Snapshot fewer = Probe([](gfx::FakeDeviceProfile& d) {
        MixedDevice(d);
        d.desc.maxSimultaneousTextures = d.desc.maxTextureBlendStages;
    });
    EXPECT_GT(fewer.validateCalls, 0u);
    EXPECT_EQ(fewer.flags & Pipeline::FLAG_VERTEX_LAST, 0u);
    EXPECT_EQ(CacheFiles().size(), 2u);
}

TEST_F(NiDX7ProbeCacheTest, DamagedFilesAreNamedOnceAndProbedOver)
{
    Cache::SetFolder((Dir() / "cache").string());
    const Snapshot drawn = Probe();
    ASSERT_EQ(CacheFiles().size(), 1u);
    const std::filesystem::path file = CacheFiles()[0];
    const std::string good = ReadFile(std::filesystem::relative(file, Dir()).string());

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    const Case cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 7)},
        {"a byte changed", flipped},
        {"foreign", "P6\n16 16\n255\n" + std::string(600, '\x7f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh name each time: every damaged file is named once per process.
        Cache::SetFolder((Dir() / "cache" / c.name).string());
        Probe(); // writes the good file there
        const std::vector<std::filesystem::path> there = [&] {
            std::vector<std::filesystem::path> v;
            for (const auto& e : std::filesystem::directory_iterator(Dir() / "cache" / c.name))
                v.push_back(e.path());
            return v;
        }();
        ASSERT_EQ(there.size(), 1u);
        WriteFile(std::filesystem::relative(there[0], Dir()).string(), c.bytes);

        testing::internal::CaptureStderr();
        const Snapshot again = Probe();
        const Snapshot third = Probe();
        const std::string said = testing::internal::GetCapturedStderr();
        ExpectSameOutcome(drawn, again);
        EXPECT_EQ(again.validateCalls, drawn.validateCalls);
        EXPECT_EQ(third.validateCalls, 0u); // rewritten whole
        EXPECT_NE(said.find(there[0].string()), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
}

class NiDX7ProbeCacheDecodeTest : public ::testing::Test {
protected:
    const std::uint8_t support[Cache::OP_COUNT] = {2, 2, 2, 0, 2};
    const std::string key = "multitexture probe 1\nVendor\nRenderer\n4.5";

    // Two of three formats paired in one pass for every operation but 3.
    Cache::Outcome Sample() const
    {
        Cache::Outcome o;
        o.m_uiFlags = 0x10 | 0x20;
        for (std::uint32_t op = 0; op < Cache::OP_COUNT; ++op)
            for (std::uint32_t f1 = 0; f1 < 3; ++f1)
                for (std::uint32_t f2 = 0; f2 < 3; ++f2) {
                    std::uint8_t& e = o.m_aaaucPairing[op][f1][f2];
                    e = support[op];
                    if (op != 3 && f2 != 2) {
                        e |= Cache::PAIR_SINGLE_PASS;
                        ++o.m_uiVertexFirstSingle;
                    } else if (e) {
                        ++o.m_uiMultiPass;
                    } else {
                        ++o.m_uiInvalid;
                    }
                }
        return o;
    }

    // Recomputes the checksum of changed bytes (the reader must still refuse
    // what the probe could not have written).
    static std::string Resum(std::string bytes)
    {
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 0; i + 4 < bytes.size(); ++i)
            h = (h ^ std::uint8_t(bytes[i])) * 16777619u;
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] = char((h >> (8 * i)) & 0xFF);
        return bytes;
    }

    bool Decode(const std::string& bytes, std::string& why) const
    {
        Cache::Outcome out;
        return Cache::Decode(bytes.data(), bytes.size(), key, support, out, why);
    }
};

TEST_F(NiDX7ProbeCacheDecodeTest, ReadsBackWhatItWrote)
{
    const Cache::Outcome in = Sample();
    const std::string bytes = Cache::Encode(key, in);
    Cache::Outcome out;
    std::string why;
    ASSERT_TRUE(Cache::Decode(bytes.data(), bytes.size(), key, support, out, why)) << why;
    // Member by member: the bytes that pad the record are not part of it.
    EXPECT_EQ(out.m_uiFlags, in.m_uiFlags);
    EXPECT_EQ(out.m_uiVertexFirstSingle, in.m_uiVertexFirstSingle);
    EXPECT_EQ(out.m_uiVertexLastSingle, in.m_uiVertexLastSingle);
    EXPECT_EQ(out.m_uiMultiPass, in.m_uiMultiPass);
    EXPECT_EQ(out.m_uiInvalid, in.m_uiInvalid);
    EXPECT_EQ(std::memcmp(in.m_aaaucPairing, out.m_aaaucPairing, sizeof(in.m_aaaucPairing)), 0);
}

TEST_F(NiDX7ProbeCacheDecodeTest, RefusesEveryOtherFile)
{
    const std::string good = Cache::Encode(key, Sample());
    // Every shorter file, and every single changed byte.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string why;
        ASSERT_FALSE(Decode(good.substr(0, n), why)) << n;
        std::string changed = good;
        changed[n] ^= 0x01;
        ASSERT_FALSE(Decode(changed, why)) << n;
    }

    const std::size_t table = good.size() - 4 - 605;
    const std::size_t counts = table - 20;
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    auto edit = [&](std::size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return Resum(b);
    };
    Cache::Outcome vertexLast = Sample();
    vertexLast.m_uiFlags |= Cache::FLAG_VERTEX_LAST; // without more vertex-last pairs
    const Case cases[] = {
        {"another key", Cache::Encode(key + "!", Sample()), "another driver"},
        {"a byte too many", Resum(good + '\0'), "too many"},
        {"an entry without the operation's support", edit(table + 1, char(0x80)), "pairing"},
        {"an operation that cannot blend made two-pass", edit(table + 3 * 121, 2), "pairing"},
        {"a pair with no format", edit(table + 10, char(0x82)), "pairing"},
        {"a count that the table does not hold", edit(counts + 4, 9), "counts"},
        {"a flag the probe never sets", edit(counts, 1), "flags"},
        {"a choice the counts do not make", Cache::Encode(key, vertexLast), "counts"},
        {"a longer key than allowed",
         Resum(good.substr(0, 12) + std::string("\xff\xff\0\0", 4) + good.substr(16)), "key"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Decode(c.bytes, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

} // namespace
