// The renderer's table of vertex buffers by geometry data: every key stays
// found through growth and through removals that shift later entries of a
// run back, checked against a std::map after each step.
#include "engine/render/NiGeometryBufferTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

namespace {

// Keys and buffers are only compared, never followed: plain addresses do.
const NiGeometryData* Key(std::uintptr_t n) { return reinterpret_cast<const NiGeometryData*>(n * 16); }
gfx::VertexBuffer* Buffer(std::uintptr_t n) { return reinterpret_cast<gfx::VertexBuffer*>(n * 16 + 8); }

void ExpectSame(NiGeometryBufferTable& table,
                const std::map<const NiGeometryData*, gfx::VertexBuffer*>& model, std::uintptr_t keys)
{
    ASSERT_EQ(table.Size(), model.size());
    for (std::uintptr_t n = 1; n <= keys; ++n) {
        auto found = model.find(Key(n));
        gfx::VertexBuffer** slot = table.Find(Key(n));
        if (found == model.end()) {
            EXPECT_EQ(slot, nullptr) << n;
        } else {
            ASSERT_NE(slot, nullptr) << n;
            EXPECT_EQ(*slot, found->second) << n;
        }
    }
    std::size_t visited = 0;
    table.ForEach([&](const NiGeometryData* key, gfx::VertexBuffer* buffer) {
        ++visited;
        auto found = model.find(key);
        ASSERT_NE(found, model.end());
        EXPECT_EQ(buffer, found->second);
    });
    EXPECT_EQ(visited, model.size());
}

TEST(NiGeometryBufferTableTest, KeepsEveryKeyThroughGrowthAndRemovals)
{
    NiGeometryBufferTable table;
    std::map<const NiGeometryData*, gfx::VertexBuffer*> model;
    EXPECT_EQ(table.Find(Key(1)), nullptr);
    EXPECT_EQ(table.Remove(Key(1)), nullptr);
    // Inserts and removes in a mixed order, with removals of absent keys, so
    // that runs of colliding keys form, wrap the end of the array and lose
    // entries at their start, middle and end.
    constexpr std::uintptr_t kKeys = 600;
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int step = 0; step < 6000; ++step) {
        const std::uintptr_t n = 1 + next() % kKeys;
        if (next() % 3 != 0) {
            if (!model.count(Key(n))) {
                table.Insert(Key(n), Buffer(n));
                model[Key(n)] = Buffer(n);
            }
        } else {
            auto found = model.find(Key(n));
            EXPECT_EQ(table.Remove(Key(n)), found == model.end() ? nullptr : found->second);
            if (found != model.end())
                model.erase(found);
        }
        if (step % 500 == 0)
            ExpectSame(table, model, kKeys);
    }
    ExpectSame(table, model, kKeys);
    // A found slot is the entry itself: writing through it replaces the buffer.
    auto some = model.begin();
    *table.Find(some->first) = Buffer(9999);
    some->second = Buffer(9999);
    ExpectSame(table, model, kKeys);
    // Every key out, then the table is usable again after clearing.
    for (std::uintptr_t n = 1; n <= kKeys; ++n)
        table.Remove(Key(n));
    model.clear();
    ExpectSame(table, model, kKeys);
    table.Insert(Key(3), Buffer(3));
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(Key(3)), nullptr);
    table.Insert(Key(3), Buffer(3));
    ASSERT_NE(table.Find(Key(3)), nullptr);
    EXPECT_EQ(*table.Find(Key(3)), Buffer(3));
}

} // namespace
