// Key data objects and text keys: byte layouts of every key kind through
// scene files, round trips compared with IsSameAs, truncated and corrupt
// files, morph targets, range keys, debug lines and text keys.
#include "AnimationTestSupport.h"

#include "engine/animation/NiTextKeyExtraData.h"

#include <cstring>

using namespace animtest;

namespace {

class KeyDataTest : public ::testing::Test {
protected:
    void SetUp() override { NiRegisterEngineClasses(); }
};

// Fills every streamed float of count keys with distinct values (times
// ascending).
NiAnimKey* FilledKeys(NiKeyContent content, NiKeyType type, unsigned int count)
{
    NiAnimKey* keys = Create<NiAnimKey>(content, type, count);
    for (unsigned int i = 0; i < count; ++i) {
        NiAnimKey* key = NiAnimKey::At(keys, i);
        float* f = reinterpret_cast<float*>(key);
        const unsigned int floats = key->m_uiSize / 4;
        for (unsigned int j = 2; j < floats; ++j)
            f[j] = 0.25f * float(j) + float(i);
        key->m_fTime = float(i);
    }
    NiKeyOps::ComputeDerived(content, type, keys, count);
    return keys;
}

NiObject* DataWith(NiKeyContent content, NiKeyType type, unsigned int count)
{
    NiAnimKey* keys = count ? FilledKeys(content, type, count) : nullptr;
    switch (content) {
    case KEY_FLOAT: {
        NiFloatData* data = new NiFloatData;
        data->ReplaceAnim(static_cast<NiFloatKey*>(keys), count, type);
        return data;
    }
    case KEY_POS: {
        NiPosData* data = new NiPosData;
        data->ReplaceAnim(static_cast<NiPosKey*>(keys), count, type);
        return data;
    }
    case KEY_ROT: {
        NiKeyframeData* data = new NiKeyframeData;
        data->ReplaceRotKeys(static_cast<NiRotKey*>(keys), count, type);
        return data;
    }
    default: {
        NiColorData* data = new NiColorData;
        data->ReplaceAnim(static_cast<NiColorKey*>(keys), count, type);
        return data;
    }
    }
}

// A one-key Euler track with keys on X and Z.
NiEulerRotKey* EulerTrack()
{
    NiEulerRotKey* euler = Create<NiEulerRotKey>(KEY_ROT, KEYTYPE_EULER, 1);
    euler->m_uiAxisOrder = 2;
    euler->m_apkKeys[0] = static_cast<NiFloatKey*>(FilledKeys(KEY_FLOAT, KEYTYPE_TCB, 3));
    euler->m_uiNumKeys[0] = 3;
    euler->m_eType[0] = KEYTYPE_TCB;
    euler->m_apkKeys[2] = LinearFloats({{0.5f, 1}, {1.5f, 2}});
    euler->m_uiNumKeys[2] = 2;
    euler->m_eType[2] = KEYTYPE_LINEAR;
    return euler;
}

// Every prefix of a file shorter than the whole fails to load, cleanly.
void ExpectEveryPrefixFails(const std::string& bytes)
{
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        NiStream stream;
        EXPECT_FALSE(Load(stream, bytes.substr(0, length))) << "prefix of " << length << " bytes";
    }
}

} // namespace

// The bytes one key adds to a saved group, per key kind, and the round trip.
TEST_F(KeyDataTest, KeyLayoutsRoundTrip)
{
    struct Case {
        NiKeyContent content;
        NiKeyType type;
        std::size_t keyBytes;
    };
    const Case cases[] = {
        {KEY_FLOAT, KEYTYPE_LINEAR, 8},  {KEY_FLOAT, KEYTYPE_BEZIER, 16}, {KEY_FLOAT, KEYTYPE_TCB, 20},
        {KEY_POS, KEYTYPE_LINEAR, 16},   {KEY_POS, KEYTYPE_BEZIER, 40},   {KEY_POS, KEYTYPE_TCB, 28},
        {KEY_ROT, KEYTYPE_LINEAR, 20},   {KEY_ROT, KEYTYPE_BEZIER, 20},   {KEY_ROT, KEYTYPE_TCB, 32},
        {KEY_COLOR, KEYTYPE_LINEAR, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "content " << c.content << " type " << c.type);
        NiPointer<NiObject> one = DataWith(c.content, c.type, 1);
        NiPointer<NiObject> three = DataWith(c.content, c.type, 3);
        const std::string oneBytes = sceneio::SaveObjects({one});
        std::string threeBytes;
        NiPointer<NiObject> loaded = RoundTrip<NiObject>(three, &threeBytes);
        EXPECT_EQ(threeBytes.size() - oneBytes.size(), 2 * c.keyBytes);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->IsSameAs(three));
        EXPECT_EQ(sceneio::SaveObjects({loaded}), threeBytes);
    }
}

TEST_F(KeyDataTest, KeyframeDataWithEulerRotation)
{
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplaceRotKeys(EulerTrack(), 1, KEYTYPE_EULER);
    data->ReplacePosKeys(static_cast<NiPosKey*>(FilledKeys(KEY_POS, KEYTYPE_BEZIER, 2)), 2, KEYTYPE_BEZIER);
    data->ReplaceScaleKeys(LinearFloats({{0, 1}, {2, 3}}), 2, KEYTYPE_LINEAR);
    std::string bytes;
    NiPointer<NiKeyframeData> loaded = RoundTrip<NiKeyframeData>(data, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(data));
    EXPECT_EQ(sceneio::SaveObjects({loaded}), bytes);
    ExpectEveryPrefixFails(bytes);

    // The Euler axes get range keys where they hold keys.
    loaded->EnsureRangeKeys({0, 4});
    unsigned int count;
    NiKeyType type;
    NiEulerRotKey* euler = static_cast<NiEulerRotKey*>(loaded->GetRotKeys(count, type));
    EXPECT_EQ(euler->m_uiNumKeys[0], 4u); // 0, 1, 2 and 4
    EXPECT_EQ(euler->m_uiNumKeys[1], 0u);
    EXPECT_EQ(euler->m_uiNumKeys[2], 4u); // 0, 0.5, 1.5 and 4
    EXPECT_EQ(loaded->GetNumPosKeys(), 3u);
    EXPECT_EQ(loaded->GetNumScaleKeys(), 3u);
    EXPECT_FALSE(loaded->IsSameAs(data));
}

TEST_F(KeyDataTest, GroupRecordsAsTheFileHoldsThem)
{
    // A count of 0 is four bytes and no key type: the next object follows.
    SceneFileBuilder b;
    b.Object("NiFloatData").U32(0);
    b.Object("NiPosData").U32(1).U32(KEYTYPE_LINEAR).F32(0.5f).F32(1).F32(2).F32(3);
    b.Object("NiFloatData").U32(3).U32(KEYTYPE_NONE); // base type: no key bytes
    b.TopLevel({0, 1, 2});
    NiStream stream;
    ASSERT_TRUE(Load(stream, b.Build())) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(static_cast<NiFloatData*>(stream.GetObjectAt(0))->GetNumKeys(), 0u);
    NiPosData* pos = static_cast<NiPosData*>(stream.GetObjectAt(1));
    unsigned int count;
    NiKeyType type;
    NiPosKey* keys = pos->GetAnim(count, type);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(type, KEYTYPE_LINEAR);
    ExpectNear(keys->m_Pos, NiPoint3(1, 2, 3));
    EXPECT_EQ(static_cast<NiFloatData*>(stream.GetObjectAt(2))->GetNumKeys(), 0u);
}

// Key types without a loader and corrupt counts fail the load with the
// stream's error, having allocated nothing in proportion to the count.
TEST_F(KeyDataTest, BadKeyTypesAndCountsFailTheLoad)
{
    struct Case {
        const char* className;
        std::uint32_t count, type;
        unsigned int error;
    };
    const Case cases[] = {
        {"NiFloatData", 1, KEYTYPE_EULER, NiStream::ERROR_BAD_RECORD},
        {"NiPosData", 1, 9, NiStream::ERROR_BAD_RECORD},
        {"NiColorData", 1, KEYTYPE_BEZIER, NiStream::ERROR_BAD_RECORD},
        {"NiFloatData", 0xFFFFFFFFu, KEYTYPE_TCB, NiStream::ERROR_BAD_RECORD},
        {"NiFloatData", 0x40000000u, KEYTYPE_LINEAR, NiStream::ERROR_TRUNCATED},
        // An Euler record whose X axis names key type 0x40000000.
        {"NiKeyframeData", 0xFFFFFFF0u, KEYTYPE_EULER, NiStream::ERROR_BAD_RECORD},
    };
    for (const Case& c : cases) {
        SceneFileBuilder b;
        b.Object(c.className).U32(c.count).U32(c.type).F32(0).F32(1).F32(2).F32(3).U32(0).U32(0);
        b.TopLevel({0});
        NiStream stream;
        EXPECT_FALSE(Load(stream, b.Build())) << c.className << " type " << c.type;
        EXPECT_EQ(NiStream::GetLastError(), c.error) << NiStream::GetLastErrorMessage();
    }

    // An Euler axis order outside the table is refused.
    SceneFileBuilder euler;
    euler.Object("NiKeyframeData").U32(1).U32(KEYTYPE_EULER).U32(9).U32(0).U32(0).U32(0).U32(0).U32(0);
    euler.TopLevel({0});
    NiStream stream;
    EXPECT_FALSE(Load(stream, euler.Build()));
    EXPECT_EQ(NiStream::GetLastError(), unsigned(NiStream::ERROR_BAD_RECORD));
}

TEST_F(KeyDataTest, MorphData)
{
    NiPointer<NiMorphData> data = new NiMorphData;
    data->SetTargets(2, 3);
    data->SetRelativeTargets(true);
    data->GetTarget(0)->m_aVerts[1] = NiPoint3(1, 2, 3);
    data->GetTarget(1)->m_aVerts[2] = NiPoint3(-1, 0, 5);
    data->ReplaceTargetKeys(1, LinearFloats({{0, 0}, {1, 1}}), 2, KEYTYPE_LINEAR);
    std::string bytes;
    NiPointer<NiMorphData> loaded = RoundTrip<NiMorphData>(data, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(data));
    EXPECT_TRUE(loaded->GetRelativeTargets());
    EXPECT_EQ(loaded->GetTarget(0)->m_uiNumKeys, 0u);
    EXPECT_EQ(loaded->GetTarget(0)->m_aVerts[1], NiPoint3(1, 2, 3));
    EXPECT_EQ(sceneio::SaveObjects({loaded}), bytes);
    ExpectEveryPrefixFails(bytes);

    // The keyless target was written with type 0 right after its count.
    const std::size_t record = bytes.find("NiMorphData") + std::strlen("NiMorphData");
    std::uint32_t words[5];
    std::memcpy(words, bytes.data() + record, sizeof(words));
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 3u);
    std::memcpy(words, bytes.data() + record + 9, 8);
    EXPECT_EQ(words[0], 0u); // count
    EXPECT_EQ(words[1], 0u); // type

    // Range keys: a keyless target first gets a zero key at time 0, which
    // already marks the range's begin.
    loaded->EnsureRangeKeys({0, 2});
    EXPECT_EQ(loaded->GetTarget(0)->m_uiNumKeys, 1u);
    EXPECT_EQ(loaded->GetTarget(0)->m_eType, KEYTYPE_LINEAR);
    EXPECT_EQ(loaded->GetTarget(1)->m_uiNumKeys, 3u);

    // Corrupt target and vertex counts fail at the end of the file.
    for (std::uint32_t targets : {0xFFFFFFFFu, 5u}) {
        SceneFileBuilder b;
        b.Object("NiMorphData").U32(targets).U32(0x7FFFFFFFu).U8(0).U32(0).U32(0).F32(1);
        b.TopLevel({0});
        NiStream stream;
        EXPECT_FALSE(Load(stream, b.Build()));
    }
}

TEST_F(KeyDataTest, CopiesShareAndEmptyObjectsCompareEqual)
{
    NiPointer<NiUVData> uv = new NiUVData;
    EXPECT_EQ(uv->CreateCopy(), uv.Get());
    NiPointer<NiUVData> other = new NiUVData;
    EXPECT_TRUE(uv->IsSameAs(other));
    uv->ReplaceAnim(NiUVData::V_TILING, LinearFloats({{0, 1}}), 1, KEYTYPE_LINEAR);
    EXPECT_FALSE(uv->IsSameAs(other));
    NiPointer<NiUVData> loaded = RoundTrip<NiUVData>(uv);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(uv));

    NiTArray<char*> lines;
    other->AppendDebugStrings(lines);
    std::string text;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        text += lines.GetAt(i);
        text += "\n";
        delete[] lines.GetAt(i);
    }
    EXPECT_NE(text.find("m_uiNumUOffsetKeys = 0\nm_uiNumUTilingKeys = 0\nm_uiNumVOffsetKeys = 0\n"
                        "m_uiNumVTilingKeys = 0\n"),
              std::string::npos)
        << text;
}

TEST_F(KeyDataTest, TextKeys)
{
    const std::string longText(5000, 'x');
    NiTextKeyExtraData::Key keys[] = {
        {0.0f, const_cast<char*>("start")},
        {0.5f, nullptr},
        {1.0f, const_cast<char*>(longText.c_str())},
        {2.0f, const_cast<char*>("morph:a")},
    };
    NiPointer<NiTextKeyExtraData> text = new NiTextKeyExtraData;
    text->SetKeys(keys, 4);
    std::string bytes;
    NiPointer<NiTextKeyExtraData> loaded = RoundTrip<NiTextKeyExtraData>(text, &bytes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(text));
    ASSERT_EQ(loaded->GetNumKeys(), 4u);
    EXPECT_EQ(loaded->GetKeys()[1].m_pcText, nullptr);
    EXPECT_EQ(std::string(loaded->GetKeys()[2].m_pcText), longText);
    EXPECT_EQ(sceneio::SaveObjects({loaded}), bytes);
    ExpectEveryPrefixFails(bytes);

    // A copy owns its texts.
    NiPointer<NiTextKeyExtraData> copy = static_cast<NiTextKeyExtraData*>(text->CreateCopy());
    EXPECT_NE(copy->GetKeys()[0].m_pcText, text->GetKeys()[0].m_pcText);
    text = nullptr;
    EXPECT_STREQ(copy->GetKeys()[3].m_pcText, "morph:a");

    // One character differs: unequal.
    keys[3].m_pcText = const_cast<char*>("morph:b");
    NiPointer<NiTextKeyExtraData> changed = new NiTextKeyExtraData;
    changed->SetKeys(keys, 4);
    EXPECT_FALSE(changed->IsSameAs(copy));
    EXPECT_FALSE(changed->IsSameAs(nullptr));

    // No keys: a count of 0 and an empty list.
    NiPointer<NiTextKeyExtraData> empty = RoundTrip<NiTextKeyExtraData>(new NiTextKeyExtraData);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetNumKeys(), 0u);
    EXPECT_EQ(empty->GetKeys(), nullptr);

    // A corrupt count fails at the end of the file.
    SceneFileBuilder b;
    b.Object("NiTextKeyExtraData").U32(SceneFileBuilder::kNull).U32(0).U32(0xFFFFFFFFu).F32(0).String("a");
    b.TopLevel({0});
    NiStream stream;
    EXPECT_FALSE(Load(stream, b.Build()));
}
