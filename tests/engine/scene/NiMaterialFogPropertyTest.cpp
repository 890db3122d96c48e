/*
 * Covers four property classes, for materials, vertex colours, fog and renderer-specific data,
 * from construction through records, copies and comparison to debug lines. Most tests run a table:
 * a row names a class, a way to build or change an instance and the result expected, and a loop
 * applies it. MaterialFields and MaterialFromFields go together, one writing the values as a
 * record and the other setting them by hand, so a loaded material can be compared with a built
 * one. Material indices and the count of live renderer data are shared by the whole process, so
 * tests compare them with a starting value.
 */
#include "PropertyTestSupport.h"
#include "support/StubRenderer.h"

#include "engine/render/NiRenderer.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiRendererSpecificProperty.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using proptest::LoadOne;
using proptest::MemberLines;
using proptest::PropertyFile;
using proptest::SaveOne;
using Lines = std::vector<std::string>;

namespace {

// A renderer that records the materials it is told to purge, with the index
// and class each still had at that moment.
class PurgeRecorder : public StubRenderer {
public:
    // Index and class name are copied out during the call because the material is gone when a test
    // looks at the entry. The pointer is an address to compare and must not be followed.
    struct Purge {
        NiMaterialProperty* material;
        unsigned int index;
        std::string className;
    };
    void PurgeMaterial(NiMaterialProperty* material) override
    {
        m_akPurges.push_back({material, material->GetIndex(), material->GetTypeRecord()->GetName()});
    }
    std::vector<Purge> m_akPurges;
};

// Renderer data that counts its live instances and copies.
class CountedData : public NiRendererSpecificProperty::RendererData {
public:
    // Construction and destruction keep the live count in step, so a leak or a double deletion
    // shows as a wrong number at the end of a test.
    explicit CountedData(int value) : m_iValue(value) { ++s_iLive; }
    ~CountedData() override { --s_iLive; }
    // The added 100 tells a clone from its original: data made with 1 is cloned as 101. The clone
    // goes through the counting constructor too.
    RendererData* Clone() const override { return new CountedData(m_iValue + 100); }
    int m_iValue;
    // Shared by all tests in the program, so a test should note the value first and check
    // differences from it.
    static inline int s_iLive = 0;
};

void MaterialFields(SceneFileBuilder& b)
{
    // Writes 1/16 to 12/16, four colours of three floats, then shininess and alpha: 14 floats or
    // 56 bytes. Sixteenths are exact in a float, so equality tests hold, and as the colour values
    // all differ, a swapped component would show.
    for (int i = 1; i <= 12; ++i)
        b.F32(static_cast<float>(i) / 16.0f);
    b.F32(12.5f).F32(0.25f);
}

// Has to be kept in step with MaterialFields, value for value. The result carries no reference
// yet, so the caller must put it in a smart pointer to have it freed.
NiMaterialProperty* MaterialFromFields()
{
    NiMaterialProperty* m = new NiMaterialProperty;
    m->SetAmbientColor(NiColor(1 / 16.0f, 2 / 16.0f, 3 / 16.0f));
    m->SetDiffuseColor(NiColor(4 / 16.0f, 5 / 16.0f, 6 / 16.0f));
    m->SetSpecularColor(NiColor(7 / 16.0f, 8 / 16.0f, 9 / 16.0f));
    m->SetEmittance(NiColor(10 / 16.0f, 11 / 16.0f, 12 / 16.0f));
    m->SetShineness(12.5f);
    m->SetAlpha(0.25f);
    return m;
}

} // namespace

TEST(NiMaterialFogPropertyTest, StreamCreatedAndDefaultInstancesAreConstructedOnes)
{
    // Both calls have to come before the table: its last column reads the default instances while
    // it is being initialised, and the loaders looked up in the loop must be registered.
    NiRegisterEngineClasses();
    NiPropertyState::CreateDefaults();
    struct Case {
        const char* name;
        unsigned int type;
        NiProperty* def;
    } cases[] = {
        {"NiMaterialProperty", NiProperty::MATERIAL, NiMaterialProperty::GetDefault()},
        {"NiVertexColorProperty", NiProperty::VERTEX_COLOR, NiVertexColorProperty::GetDefault()},
        {"NiFogProperty", NiProperty::FOG, NiFogProperty::GetDefault()},
        {"NiRendererSpecificProperty", NiProperty::RENDERER_SPECIFIC,
         NiRendererSpecificProperty::GetDefault()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NiStream::CreateFunction create = NiStream::FindLoader(c.name);
        ASSERT_NE(create, nullptr);
        NiPointer<NiObject> object = create();
        ASSERT_STREQ(object->GetTypeRecord()->GetName(), c.name);
        // Comparing record addresses proves that NiProperty is the direct base; a class in between
        // would have a record of its own.
        EXPECT_EQ(object->GetTypeRecord()->GetBaseRecord(), &NiProperty::ms_kTypeRecord);
        NiProperty* property = static_cast<NiProperty*>(object.Get());
        EXPECT_EQ(property->GetType(), c.type);
        EXPECT_EQ(property->GetFlags(), 0);
        EXPECT_EQ(NiPropertyState::GetDefault(c.type), c.def);
        // The shared default and the instance just made by the loader function must agree, which
        // would fail if an earlier test had altered the default.
        EXPECT_TRUE(c.def->IsSameAs(property));
    }

    NiPointer<NiMaterialProperty> m = new NiMaterialProperty;
    EXPECT_EQ(m->GetAmbientColor(), NiColor(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m->GetDiffuseColor(), NiColor(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(m->GetSpecularColor(), NiColor::BLACK);
    EXPECT_EQ(m->GetEmittance(), NiColor::BLACK);
    EXPECT_EQ(m->GetShineness(), 4.0f);
    EXPECT_EQ(m->GetAlpha(), 1.0f);
    EXPECT_EQ(m->GetRevisionID(), 1u);
    EXPECT_EQ(m->GetRendererData(), 0u);

    NiPointer<NiVertexColorProperty> v = new NiVertexColorProperty;
    EXPECT_EQ(v->GetSourceMode(), NiVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(v->GetLightingMode(), NiVertexColorProperty::LIGHTING_E_A_D);

    NiPointer<NiFogProperty> f = new NiFogProperty;
    EXPECT_FALSE(f->GetFog());
    EXPECT_EQ(f->GetFogFunction(), NiFogProperty::FOG_Z_LINEAR);
    EXPECT_EQ(f->GetDepth(), 1.0f);
    EXPECT_EQ(f->GetFogColor(), NiColor::BLACK);

    EXPECT_EQ(NiRendererSpecificProperty::GetDefault()->GetRendererData(), nullptr);
}

TEST(NiMaterialFogPropertyTest, MaterialIndicesCountEveryMaterial)
{
    proptest::CopyNameModeGuard names(NiObject::COPY_NAME_SAME);
    NiPointer<NiMaterialProperty> a = new NiMaterialProperty, b = new NiMaterialProperty,
                                  c = new NiMaterialProperty;
    // Declarators in one declaration are initialised from left to right, so a, b and c take
    // consecutive indices.
    EXPECT_EQ(b->GetIndex(), a->GetIndex() + 1);
    EXPECT_EQ(c->GetIndex(), a->GetIndex() + 2);

    a->SetDiffuseColor(NiColor(1, 0, 0));
    a->SetAlpha(0.5f);
    NiPointer<NiObject> copyObject = a->Copy();
    NiMaterialProperty* copy = static_cast<NiMaterialProperty*>(copyObject.Get());
    // The copy takes the next free index, and its revision starts over at 1 although two setter
    // calls had raised the source's to 3. The fields are carried over all the same.
    EXPECT_EQ(copy->GetIndex(), a->GetIndex() + 3);
    EXPECT_EQ(copy->GetRevisionID(), 1u);
    EXPECT_EQ(copy->GetDiffuseColor(), NiColor(1, 0, 0));
    EXPECT_TRUE(a->IsSameAs(copy));

    // A loaded material takes the next index too.
    NiPointer<NiObject> loaded = LoadOne(PropertyFile("NiMaterialProperty", 0, MaterialFields));
    ASSERT_NE(loaded, nullptr);
    // One more than the copy's index. Any material built between these steps would shift the
    // number, so the order of the test must be kept.
    EXPECT_EQ(static_cast<NiMaterialProperty*>(loaded.Get())->GetIndex(), a->GetIndex() + 4);
}

TEST(NiMaterialFogPropertyTest, MaterialRevisionStartsAtOneAndCountsSetterCalls)
{
    NiPointer<NiObject> loaded = LoadOne(PropertyFile("NiMaterialProperty", 0, MaterialFields));
    ASSERT_NE(loaded, nullptr);
    NiMaterialProperty* m = static_cast<NiMaterialProperty*>(loaded.Get());
    // Reading the fields from a record does not count as setter calls, so a loaded material starts
    // at 1 like a constructed one.
    EXPECT_EQ(m->GetRevisionID(), 1u);
    m->SetDiffuseColor(NiColor(1, 1, 1));
    EXPECT_EQ(m->GetRevisionID(), 2u);

    const std::function<void(NiMaterialProperty*)> setters[] = {
        [](NiMaterialProperty* p) { p->SetAmbientColor(NiColor::WHITE); },
        [](NiMaterialProperty* p) { p->SetDiffuseColor(NiColor::WHITE); },
        [](NiMaterialProperty* p) { p->SetSpecularColor(NiColor::WHITE); },
        [](NiMaterialProperty* p) { p->SetEmittance(NiColor::WHITE); },
        [](NiMaterialProperty* p) { p->SetShineness(10.0f); },
        [](NiMaterialProperty* p) { p->SetAlpha(0.5f); },
    };
    NiPointer<NiMaterialProperty> fresh = new NiMaterialProperty;
    // The loop raises this before each comparison, so the six setters take the revision from 1 to
    // 7, one step per call.
    unsigned int expected = 1;
    for (const auto& set : setters) {
        set(fresh);
        EXPECT_EQ(fresh->GetRevisionID(), ++expected);
    }
    // Setting the same value again still counts as a change.
    fresh->SetAlpha(0.5f);
    // The last setter in the table had already set alpha to 0.5, so this call changes no value and
    // still moves the revision from 7 to 8.
    EXPECT_EQ(fresh->GetRevisionID(), 8u);
}

TEST(NiMaterialFogPropertyTest, DestroyingAMaterialPurgesItFromEveryRenderer)
{
    NiPointer<PurgeRecorder> first = new PurgeRecorder, second = new PurgeRecorder;
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    // Kept apart from the smart pointer, which is cleared below, so that the recorded address can
    // be compared once the material is gone.
    NiMaterialProperty* address = material;
    unsigned int index = material->GetIndex();
    EXPECT_TRUE(first->m_akPurges.empty());

    // The material dies with the last reference, here held by a node.
    NiPointer<NiNode> node = new NiNode;
    // The node's property list takes a reference of its own, so clearing the local pointer
    // afterwards must not cause a purge yet.
    node->AttachProperty(material);
    material = nullptr;
    EXPECT_TRUE(first->m_akPurges.empty());
    node = nullptr;

    // Each renderer hears of the material exactly once, however many there are.
    for (PurgeRecorder* r : {first.Get(), second.Get()}) {
        ASSERT_EQ(r->m_akPurges.size(), 1u);
        EXPECT_EQ(r->m_akPurges[0].material, address);
        EXPECT_EQ(r->m_akPurges[0].index, index);
        // The name shows that the purge is sent while the object is still a whole material. Sent
        // from a base class destructor, the virtual type lookup would no longer give the
        // material's own record.
        EXPECT_EQ(r->m_akPurges[0].className, "NiMaterialProperty");
    }

    // A renderer that is gone hears nothing.
    second = nullptr;
    {
        // Dies at the closing brace. The remaining renderer goes from one recorded purge to two,
        // and its count also shows that losing the other renderer did not disturb it.
        NiPointer<NiMaterialProperty> other = new NiMaterialProperty;
    }
    EXPECT_EQ(first->m_akPurges.size(), 2u);
    // Other properties do not purge.
    {
        NiPointer<NiFogProperty> fog = new NiFogProperty;
    }
    EXPECT_EQ(first->m_akPurges.size(), 2u);
}

TEST(NiMaterialFogPropertyTest, RecordsLoadAndSaveByteForByte)
{
    // One row describes the same property twice, as record fields and as setter calls. The fields
    // function may be empty, as it is for the class that stores none of its own, and ownBytes
    // counts only what that function writes.
    struct Case {
        const char* className;
        std::uint16_t flags;
        std::function<void(SceneFileBuilder&)> fields;
        std::size_t ownBytes;
        std::function<NiProperty*()> expected;
    };
    const Case cases[] = {
        {"NiMaterialProperty", 0xBEEF, MaterialFields, 56,
         [] { return static_cast<NiProperty*>(MaterialFromFields()); }},
        {"NiVertexColorProperty", 0x0100, [](SceneFileBuilder& b) { b.U32(2).U32(0); }, 8,
         [] {
             // The record's two words, 2 and 0, are the source mode and the lighting mode in that
             // order. The flag word 0x0100 is not repeated here because the comparison of vertex
             // colour properties ignores it.
             NiVertexColorProperty* p = new NiVertexColorProperty;
             p->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
             p->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
             return static_cast<NiProperty*>(p);
         }},
        {"NiFogProperty", 0x000B, [](SceneFileBuilder& b) { b.F32(250.0f).F32(0.5f).F32(0.25f).F32(0.125f); },
         16,
         [] {
             // The flag word 0x000B has bits 0, 1 and 3 set. Bit 1 is the fog switch and bits 3
             // and 4 hold the function, here 1 for range squared. Bit 0 has no setter call here,
             // which does no harm because the comparison leaves it out.
             NiFogProperty* p = new NiFogProperty;
             p->SetFog(true);
             p->SetFogFunction(NiFogProperty::FOG_RANGE_SQ);
             p->SetDepth(250.0f);
             p->SetFogColor(NiColor(0.5f, 0.25f, 0.125f));
             return static_cast<NiProperty*>(p);
         }},
        {"NiRendererSpecificProperty", 0x0007, nullptr, 0,
         [] { return static_cast<NiProperty*>(new NiRendererSpecificProperty); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // For NiFogProperty, with 13 letters and 16 bytes of fields, the sum is 36 + 4 + 4 + 4 +
        // 13 + 16 + 2 + 16 + 8 = 103. The three fours are the version, the count and the length in
        // front of the class name.
        std::string bytes = PropertyFile(c.className, c.flags, c.fields);
        // The record ends where the fields end: header line 36, version,
        // count, class name, named part 16, flag word, fields, top level 8.
        EXPECT_EQ(bytes.size(), 36u + 4 + 4 + 4 + std::strlen(c.className) + 16 + 2 + c.ownBytes + 8);
        NiPointer<NiObject> loaded = LoadOne(bytes);
        ASSERT_NE(loaded, nullptr) << NiStream::GetLastErrorMessage();
        NiProperty* property = static_cast<NiProperty*>(loaded.Get());
        EXPECT_EQ(property->GetFlags(), c.flags);
        NiPointer<NiProperty> expected = c.expected();
        // Names are compared too, and the loaded record carries this one, so the property built by
        // hand needs it before IsSameAs can hold.
        expected->SetName("Prop");
        EXPECT_TRUE(expected->IsSameAs(property));
        // Bytes are compared as well because IsSameAs skips some of what is stored, such as the
        // material's flag word.
        EXPECT_EQ(SaveOne(property), bytes);
        proptest::ExpectTruncationsFail(bytes, c.ownBytes, c.className);
    }
}

TEST(NiMaterialFogPropertyTest, CopiesKeepStreamedFieldsAndCloneRendererData)
{
    // The loaded sources have a name, and a differing name makes IsSameAs fail, so copies have to
    // keep it for the checks below.
    proptest::CopyNameModeGuard names(NiObject::COPY_NAME_SAME);
    for (const char* name : {"NiMaterialProperty", "NiVertexColorProperty", "NiFogProperty"}) {
        SCOPED_TRACE(name);
        std::function<void(SceneFileBuilder&)> fields;
        // Turned into a std::string so that the text is compared; comparing two char pointers
        // would compare addresses.
        if (std::string(name) == "NiMaterialProperty")
            fields = MaterialFields;
        else if (std::string(name) == "NiVertexColorProperty")
            fields = [](SceneFileBuilder& b) { b.U32(1).U32(0); };
        else
            fields = [](SceneFileBuilder& b) { b.F32(3.0f).F32(1).F32(0).F32(1); };
        NiPointer<NiObject> source = LoadOne(PropertyFile(name, 0xF0F3, fields));
        ASSERT_NE(source, nullptr);
        NiPointer<NiObject> copy = source->Copy();
        ASSERT_NE(copy.Get(), source.Get());
        EXPECT_TRUE(source->IsSameAs(copy));
        // The flag word 0xF0F3 sets bits that IsSameAs does not look at. Saving both and comparing
        // the bytes catches a copy that lost them.
        EXPECT_EQ(SaveOne(copy), SaveOne(source));
    }

    NiPointer<NiRendererSpecificProperty> specific = new NiRendererSpecificProperty;
    specific->SetFlags(0x0042);
    NiPointer<NiObject> bare = specific->Copy();
    // With no data set, the copy stays without data too, so there is nothing to clone; the flags
    // are still carried over.
    EXPECT_EQ(static_cast<NiRendererSpecificProperty*>(bare.Get())->GetRendererData(), nullptr);
    EXPECT_EQ(static_cast<NiRendererSpecificProperty*>(bare.Get())->GetFlags(), 0x0042);

    // Everything below is measured from this value, which need not be zero if other tests have
    // left instances alive.
    int live = CountedData::s_iLive;
    // The property takes ownership of the raw pointer: the test does not delete it, and the count
    // still returns to its start at the end.
    specific->SetRendererData(new CountedData(1));
    {
        NiPointer<NiObject> copy = specific->Copy();
        auto* data = static_cast<CountedData*>(
            static_cast<NiRendererSpecificProperty*>(copy.Get())->GetRendererData());
        ASSERT_NE(data, nullptr);
        EXPECT_NE(data, specific->GetRendererData());
        // 1 + 100 shows that the data came from Clone. Sharing the source's pointer would give 1,
        // and would have two properties deleting the same object.
        EXPECT_EQ(data->m_iValue, 101);
        // One instance belongs to the source and one to the copy. When the block ends the copy
        // takes its own along, leaving one.
        EXPECT_EQ(CountedData::s_iLive, live + 2);
    }
    EXPECT_EQ(CountedData::s_iLive, live + 1);
    specific->SetRendererData(new CountedData(2)); // the old data goes
    EXPECT_EQ(CountedData::s_iLive, live + 1);
    specific = nullptr;
    EXPECT_EQ(CountedData::s_iLive, live);
}

TEST(NiMaterialFogPropertyTest, ComparisonLooksOnlyAtTheListedFields)
{
    using Case = proptest::ComparisonCase;
    auto material = [] { return new NiMaterialProperty; };
    auto vertex = [] { return new NiVertexColorProperty; };
    auto fog = [] { return new NiFogProperty; };
    auto specific = [] { return new NiRendererSpecificProperty; };
    // Exclusive or changes each of the given bits whatever it was before. The inner function holds
    // the mask by value because it is called after this one has returned.
    auto flip = [](std::uint16_t bits) {
        return [bits](NiProperty* p) { p->SetFlags(p->GetFlags() ^ bits); };
    };
    // Wraps a change written for materials so that it fits the table's general signature. The cast
    // is unchecked, so it may be used only in rows whose maker builds a material; fg does the same
    // for fog.
    auto mat = [](std::function<void(NiMaterialProperty*)> f) {
        return [f](NiProperty* p) { f(static_cast<NiMaterialProperty*>(p)); };
    };
    auto fg = [](std::function<void(NiFogProperty*)> f) {
        return [f](NiProperty* p) { f(static_cast<NiFogProperty*>(p)); };
    };
    // The last column says whether the changed property must still compare equal. The fog rows
    // cover the whole flag word between them: 0x0001 and 0xFFE4 are ignored, while 0x0002, 0x0008
    // and 0x0010, the switch and the two function bits, count. A new field in a class needs a row
    // here.
    const Case cases[] = {
        {"material flag word", material, flip(0xFFFF), true},
        {"material revision and renderer word", material, mat([](NiMaterialProperty* m) {
             // Setting the value it already has raises the revision without touching a compared
             // field, so this row tests the revision and the renderer word alone.
             m->SetShineness(m->GetShineness());
             m->SetRendererData(9);
         }),
         true},
        {"material ambient blue", material,
         mat([](NiMaterialProperty* m) { m->SetAmbientColor(NiColor(0.5f, 0.5f, 0.25f)); }), false},
        {"material diffuse red", material,
         mat([](NiMaterialProperty* m) { m->SetDiffuseColor(NiColor(0, 0.5f, 0.5f)); }), false},
        {"material specular green", material,
         mat([](NiMaterialProperty* m) { m->SetSpecularColor(NiColor(0, 1, 0)); }), false},
        {"material emissive", material, mat([](NiMaterialProperty* m) { m->SetEmittance(NiColor(0, 0, 1)); }),
         false},
        {"material shininess", material, mat([](NiMaterialProperty* m) { m->SetShineness(4.5f); }), false},
        {"material opacity", material, mat([](NiMaterialProperty* m) { m->SetAlpha(0.0f); }), false},
        {"vertex colour flag word", vertex, flip(0xFFFF), true},
        {"vertex colour source", vertex,
         [](NiProperty* p) { static_cast<NiVertexColorProperty*>(p)->SetSourceMode(1); }, false},
        {"vertex colour lighting", vertex,
         [](NiProperty* p) { static_cast<NiVertexColorProperty*>(p)->SetLightingMode(0); }, false},
        {"fog bit 0", fog, flip(0x0001), true},
        {"fog bits 2 and 5 to 15", fog, flip(0xFFE4), true},
        {"fog switch", fog, flip(0x0002), false},
        {"fog function low", fog, flip(0x0008), false},
        {"fog function high", fog, flip(0x0010), false},
        {"fog depth", fog, fg([](NiFogProperty* f) { f->SetDepth(2.0f); }), false},
        {"fog colour", fog, fg([](NiFogProperty* f) { f->SetFogColor(NiColor(0, 0, 0.001f)); }), false},
        {"renderer-specific flags and data", specific,
         [](NiProperty* p) {
             // Changes the flags and the data together: since the result must still be equal, one
             // row is enough for both.
             p->SetFlags(0xFFFF);
             static_cast<NiRendererSpecificProperty*>(p)->SetRendererData(new CountedData(5));
         },
         true},
        {"renderer-specific name", specific, [](NiProperty* p) { p->SetName("marker"); }, false},
    };
    proptest::ExpectComparisons(cases);
}

TEST(NiMaterialFogPropertyTest, DebugLinesNameMembersAndEnumerations)
{
    struct Case {
        const char* what;
        std::function<NiProperty*()> make;
        Lines lines;
    };
    // Binds flags and depth now and returns a maker that builds the property when the loop calls
    // it. Both are held by value, since the outer call has ended by then.
    auto fogWith = [](std::uint16_t flags, float depth) {
        return [flags, depth] {
            NiFogProperty* f = new NiFogProperty;
            // The raw word is set instead of using the setters so that a function without a name
            // can be reached. The function is bits 3 and 4: 0x000A gives 1 with the switch on,
            // 0x0010 gives 2 and 0x0019 gives 3, both with the switch off.
            f->SetFlags(flags);
            f->SetDepth(depth);
            f->SetFogColor(NiColor(0.25f, 1.0f, 0.0625f));
            return static_cast<NiProperty*>(f);
        };
    };
    // Colours are printed to three places, and several of the sixteenths are exact ties there. The
    // expected text has them rounded to the even digit: 0.0625 becomes 0.062, while 0.1875 becomes
    // 0.188.
    const Case cases[] = {
        {"material constructed",
         [] { return static_cast<NiProperty*>(new NiMaterialProperty); },
         {"m_amb = (0.500,0.500,0.500)", "m_diff = (0.500,0.500,0.500)", "m_spec = (0.000,0.000,0.000)",
          "m_emit = (0.000,0.000,0.000)", "m_fShine = 4", "m_fAlpha = 1"}},
        {"material from fields",
         [] { return static_cast<NiProperty*>(MaterialFromFields()); },
         {"m_amb = (0.062,0.125,0.188)", "m_diff = (0.250,0.312,0.375)", "m_spec = (0.438,0.500,0.562)",
          "m_emit = (0.625,0.688,0.750)", "m_fShine = 12.5", "m_fAlpha = 0.25"}},
        {"vertex colour constructed",
         [] { return static_cast<NiProperty*>(new NiVertexColorProperty); },
         {"m_eSource = SOURCE_IGNORE", "m_eLighting = LIGHTING_E_A_D"}},
        {"vertex colour named and unnamed",
         [] {
             NiVertexColorProperty* v = new NiVertexColorProperty;
             v->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
             // No enumerator is known for this value, so its line comes out empty but is not
             // dropped, and the lines after it would keep their places.
             v->SetLightingMode(2);
             return static_cast<NiProperty*>(v);
         },
         {"m_eSource = SOURCE_AMB_DIFF", ""}},
        {"vertex colour unnamed source",
         [] {
             NiVertexColorProperty* v = new NiVertexColorProperty;
             // The same check for the other member: an unnamed source leaves an empty first line
             // and does not affect the lighting line.
             v->SetSourceMode(3);
             v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
             return static_cast<NiProperty*>(v);
         },
         {"", "m_eLighting = LIGHTING_E"}},
        {"fog on, linear",
         fogWith(0x0002, 1.0f),
         {"m_bFog = true", "m_fDepth = 1", "m_uiFunc = FOG_Z_LINEAR", "m_color = (0.250,1.000,0.062)"}},
        {"fog on, range squared",
         fogWith(0x000A, 0.75f),
         {"m_bFog = true", "m_fDepth = 0.75", "m_uiFunc = FOG_RANGE_SQ", "m_color = (0.250,1.000,0.062)"}},
        {"fog off, vertex alpha",
         fogWith(0x0010, 1.0f),
         {"m_bFog = false", "m_fDepth = 1", "m_uiFunc = FOG_VERTEX_ALPHA", "m_color = (0.250,1.000,0.062)"}},
        {"fog function 3",
         fogWith(0x0019, 1.0f),
         {"m_bFog = false", "m_fDepth = 1", "", "m_color = (0.250,1.000,0.062)"}},
        {"renderer-specific", [] { return static_cast<NiProperty*>(new NiRendererSpecificProperty); }, {}},
    };
    for (const Case& c : cases) {
        // The maker returns an object without a reference, so the smart pointer is what frees it
        // at the end of each pass.
        NiPointer<NiProperty> property = c.make();
        // Order and number of lines count as well as their text, so the renderer-specific
        // property, with an empty list, must add no member lines at all.
        EXPECT_EQ(MemberLines(property), c.lines) << c.what;
    }
}
