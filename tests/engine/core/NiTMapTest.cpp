/*
 * Tests the hash map and its string-keyed variant. A walk goes through the buckets in ascending
 * order and through each chain from the newest entry, so the tests read a key's bucket from its
 * place in KeysInWalkOrder. Reference counts show what the map holds, and the string tests vary
 * the comparison mode, the bucket count and whether keys are copied.
 */
#include "engine/core/NiTMap.h"
#include "engine/core/NiObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Counted : public NiObject {
public:
    NiDeclareTypeRecord
};
NiImplementTypeRecord(Counted, NiObject);

template <class K, class V>
std::vector<K> KeysInWalkOrder(const NiTMap<K, V>& map)
{
    std::vector<K> keys;
    // GetNext fills key and val and moves pos on, so K and V both need a default constructor.
    for (NiTMapIterator pos = map.GetFirstPos(); pos;) {
        K key;
        V val;
        map.GetNext(pos, key, val);
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(NiTMapTest, KeysFallIntoBucketsByRemainderNewestFirst)
{
    NiTMap<unsigned int, int> map;
    EXPECT_EQ(map.GetHashSize(), 37u);
    map.SetAt(6, 60);
    map.SetAt(5, 50);
    map.SetAt(42, 420); // 42 % 37 == 5: same bucket as 5, in front of it
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(KeysInWalkOrder(map), (std::vector<unsigned int>{42, 5, 6}));

    int value = 0;
    EXPECT_TRUE(map.GetAt(5, value));
    EXPECT_EQ(value, 50);
    EXPECT_FALSE(map.GetAt(79, value)); // same bucket, no such key
}

TEST(NiTMapTest, ReplaceRemoveAndRemoveAll)
{
    // With 7 buckets, 1, 8 and 15 all leave remainder 1 and share one chain, while 2 stands alone
    // in the next bucket.
    NiTMap<int, int> map(7);
    for (int k : {1, 8, 15, 2})
        map.SetAt(k, k * 10);

    map.SetAt(8, 99);
    EXPECT_EQ(map.GetCount(), 4u);
    int value = 0;
    ASSERT_TRUE(map.GetAt(8, value));
    EXPECT_EQ(value, 99);

    EXPECT_TRUE(map.RemoveAt(8)); // middle of the chain 15, 8, 1
    EXPECT_FALSE(map.RemoveAt(8));
    EXPECT_EQ(map.GetCount(), 3u);
    EXPECT_EQ(KeysInWalkOrder(map), (std::vector<int>{15, 1, 2}));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetFirstPos(), nullptr);
    map.SetAt(3, 30);
    EXPECT_TRUE(map.GetAt(3, value));
}

TEST(NiTMapTest, PointerKeysUseTheWholeAddress)
{
    // Keeps the objects alive while the map knows them only by address. A freed object's address
    // could be used again, and two entries would then merge into one.
    std::vector<NiPointer<Counted>> objects;
    NiTMap<NiObject*, unsigned int> ids;
    for (unsigned int i = 0; i < 200; ++i) {
        objects.push_back(new Counted);
        ids.SetAt(objects.back(), i);
    }
    EXPECT_EQ(ids.GetCount(), 200u);
    for (unsigned int i = 0; i < 200; ++i) {
        unsigned int id = ~0u;
        ASSERT_TRUE(ids.GetAt(objects[i], id));
        EXPECT_EQ(id, i);
    }
}

TEST(NiTMapTest, CountedValuesAreHeldAndReleased)
{
    NiPointer<Counted> a = new Counted, b = new Counted;
    {
        NiTMap<int, NiPointer<Counted>> map;
        map.SetAt(1, a);
        map.SetAt(2, a);
        EXPECT_EQ(a->GetRefCount(), 3u);
        // Replacing a value releases the old one: a drops to its local pointer and entry 2, while
        // b gains entry 1.
        map.SetAt(1, b);
        EXPECT_EQ(a->GetRefCount(), 2u);
        EXPECT_EQ(b->GetRefCount(), 2u);
        EXPECT_TRUE(map.RemoveAt(2));
        EXPECT_EQ(a->GetRefCount(), 1u);

        // Storing again the object that only the map holds keeps it alive.
        bool alive = true;
        // Reports its destruction through a flag of the test. The flag is declared after the map
        // and ends before it, so the entry must be removed while the flag still exists.
        struct Watch : Counted {
            bool* m_pbAlive;
            explicit Watch(bool* alive) : m_pbAlive(alive) {}
            ~Watch() override { *m_pbAlive = false; }
        };
        map.SetAt(3, new Watch(&alive));
        NiPointer<Counted> held;
        ASSERT_TRUE(map.GetAt(3, held));
        Counted* raw = held;
        // The map's reference is now the only one. SetAt has to take the new reference before it
        // releases the old, or the object would be deleted in between.
        held = nullptr;
        map.SetAt(3, raw);
        EXPECT_TRUE(alive);
        EXPECT_EQ(raw->GetRefCount(), 1u);
        EXPECT_TRUE(map.RemoveAt(3));
        EXPECT_FALSE(alive);
    }
    EXPECT_EQ(b->GetRefCount(), 1u);
}

TEST(NiTStringMapTest, FindsKeysByMode)
{
    // A single bucket puts all keys in one chain, so only the equality test decides; with 37
    // buckets the hash must agree as well. Mode 2 hashes both slashes alike but not both cases, so
    // "a" finds "A" with one bucket and misses it with 37.
    struct Case {
        unsigned int mode;
        unsigned int hashSize;
        const char* stored;
        const char* looked;
        bool found;
    };
    // "a" hashes to bucket 97 % 37 = 23 and "A" to 65 % 37 = 28.
    const Case cases[] = {
        {0, 37, "Wheel", "Wheel", true},
        {0, 1, "Wheel", "wheel", false},
        {0, 37, "a\\b", "a/b", false},
        {1, 37, "Wheel", "wHEEL", true},
        {1, 37, "\xC9t\xE9", "\xE9t\xE9", false}, // ASCII-only folding
        {1, 1, "a\\b", "a/b", false},
        {2, 37, "data\\textures\\tex.bmp", "data/textures/tex.bmp", true},
        {2, 37, "data/tex.bmp", "data\\tex.bmp", true},
        {2, 37, "a", "A", false}, // different buckets
        {2, 1, "a", "A", true},   // one bucket: equality folds case
        {2, 1, "Data/Tex.BMP", "data\\tex.bmp", true},
        {2, 1, "data\\tex.bmp", "data\\tex.bm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " buckets " << c.hashSize << ": " << c.stored
                                        << " / " << c.looked);
        NiTStringMap<int> map(c.hashSize, true, c.mode);
        map.SetAt(c.stored, 7);
        int value = 0;
        EXPECT_EQ(map.GetAt(c.looked, value), c.found);
    }
}

TEST(NiTStringMapTest, HashIsTimes33SumOfMappedCharacters)
{
    // Exact mode adds characters as signed bytes: "ab" -> (97*33+98) % 37 = 6,
    // "b" -> 24, "\xE9" -> (2^32 - 23) % 37 = 21. Case-insensitive mode adds
    // lowered unsigned bytes: "AB" -> 6, "B" -> 24, "\xE9" -> 233 % 37 = 11.
    NiTStringMap<int> exact(37, false, NiTStringMap<int>::EXACT);
    NiTStringMap<int> folded(37, false, NiTStringMap<int>::CASE_INSENSITIVE);
    for (const char* key : {"b", "ab", "\xE9"})
        exact.SetAt(key, 0);
    for (const char* key : {"B", "AB", "\xE9"})
        folded.SetAt(key, 0);
    // Vectors of const char* would compare addresses, so the keys are turned into strings to
    // compare their text.
    auto asStrings = [](const std::vector<const char*>& keys) {
        return std::vector<std::string>(keys.begin(), keys.end());
    };
    // The buckets walked are 6, 21 and 24 here, and 6, 11 and 24 in the folded map. The keys were
    // added in another order, so the result comes from the hash.
    EXPECT_EQ(asStrings(KeysInWalkOrder(exact)), (std::vector<std::string>{"ab", "\xE9", "b"}));
    EXPECT_EQ(asStrings(KeysInWalkOrder(folded)), (std::vector<std::string>{"AB", "\xE9", "B"}));
}

TEST(NiTStringMapTest, CopiedKeysBelongToTheMap)
{
    NiTStringMap<int> copying(37, true, NiTStringMap<int>::CASE_INSENSITIVE);
    NiTStringMap<int> borrowing(37, false, NiTStringMap<int>::EXACT);
    char buffer[] = "Wheel";
    copying.SetAt(buffer, 1);
    borrowing.SetAt(buffer, 1);

    const char* key = nullptr;
    int value = 0;
    NiTMapIterator pos = borrowing.GetFirstPos();
    borrowing.GetNext(pos, key, value);
    // A borrowing map stores the caller's pointer itself, so the text must outlive the entry and
    // stay unchanged.
    EXPECT_EQ(key, buffer);
    pos = copying.GetFirstPos();
    copying.GetNext(pos, key, value);
    EXPECT_NE(key, buffer);

    // The copied key still reads "Wheel". The borrowing map is not searched after this, because
    // its key now reads "Xheel" but sits in the bucket of the old text.
    buffer[0] = 'X';
    EXPECT_TRUE(copying.GetAt("wheel", value));

    // Replacing stores the new spelling; passing the map's own key is safe.
    copying.SetAt("WHEEL", 2);
    EXPECT_EQ(copying.GetCount(), 1u);
    pos = copying.GetFirstPos();
    copying.GetNext(pos, key, value);
    EXPECT_STREQ(key, "WHEEL");
    copying.SetAt(key, 3);
    // Replacing an entry may free the key text it held, so key is fetched again before it is read.
    pos = copying.GetFirstPos();
    copying.GetNext(pos, key, value);
    EXPECT_STREQ(key, "WHEEL");
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(copying.RemoveAt(key));
    EXPECT_TRUE(copying.IsEmpty());
}
