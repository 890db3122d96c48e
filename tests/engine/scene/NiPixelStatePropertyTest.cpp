/*
 * Checks seven render-state property classes: alpha, z-buffer, stencil, wireframe, dither, shade
 * and specular. PropertyFile builds the bytes of a file with one property, LoadOne turns them into
 * an object and SaveOne writes an object back, so records can be compared byte for byte as well as
 * field by field. Properties made in memory serve to check construction, flag bits, copying,
 * comparison and debug lines. Alpha packs most of its settings into the flag word, the four on/off
 * classes use bit 0 of it, and stencil keeps its settings in fields of their own.
 */
#include "PropertyTestSupport.h"

#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiDitherProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiShadeProperty.h"
#include "engine/scene/NiSpecularProperty.h"
#include "engine/scene/NiStencilProperty.h"
#include "engine/scene/NiWireframeProperty.h"
#include "engine/scene/NiZBufferProperty.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using proptest::LoadOne;
using proptest::MemberLines;
using proptest::PropertyFile;
using proptest::SaveOne;
using Lines = std::vector<std::string>;

namespace {

// The classes of this family: their stream name, type id, constructed flag
// word and default instance.
struct ClassCase {
    const char* name;
    unsigned int type;
    std::uint16_t flags;
    NiProperty* (*getDefault)();
};

// GetDefault returns a pointer to its own class, so a lambda per row converts it to NiProperty*
// and gives the rows one common signature. The alpha word 0x00EC has blending (bit 0) off, 0xEC >>
// 1 & 0xF = 6 as source mode and 0xEC >> 5 & 0xF = 7 as destination mode; 0x0003 turns on both
// z-buffer switches.
const ClassCase kClasses[] = {
    {"NiAlphaProperty", NiProperty::ALPHA, 0x00EC,
     [] { return static_cast<NiProperty*>(NiAlphaProperty::GetDefault()); }},
    {"NiZBufferProperty", NiProperty::ZBUFFER, 0x0003,
     [] { return static_cast<NiProperty*>(NiZBufferProperty::GetDefault()); }},
    {"NiStencilProperty", NiProperty::STENCIL, 0x0000,
     [] { return static_cast<NiProperty*>(NiStencilProperty::GetDefault()); }},
    {"NiWireframeProperty", NiProperty::WIREFRAME, 0x0000,
     [] { return static_cast<NiProperty*>(NiWireframeProperty::GetDefault()); }},
    {"NiDitherProperty", NiProperty::DITHER, 0x0000,
     [] { return static_cast<NiProperty*>(NiDitherProperty::GetDefault()); }},
    {"NiShadeProperty", NiProperty::SHADE, 0x0001,
     [] { return static_cast<NiProperty*>(NiShadeProperty::GetDefault()); }},
    {"NiSpecularProperty", NiProperty::SPECULAR, 0x0000,
     [] { return static_cast<NiProperty*>(NiSpecularProperty::GetDefault()); }},
};

// The fields of a stencil record after the flag word: one enable byte, then function, reference,
// mask, fail action, z-fail action, pass action and draw mode as 32-bit words, 1 + 7 * 4 = 29
// bytes. The values differ from the constructed ones, so a field that is not read or copied shows
// up in a comparison.
void StencilFields(SceneFileBuilder& b) { b.U8(1).U32(2).U32(0x55).U32(0xF0F0).U32(5).U32(1).U32(2).U32(3); }

} // namespace

// For each class, makes one object through its registered loader and compares it with the class's
// default instance, so the two ways of getting an untouched property must agree. Settings that the
// flag word does not show are checked by hand after the loop.
TEST(NiPixelStatePropertyTest, StreamCreatedAndDefaultInstancesAreConstructedOnes)
{
    // FindLoader below can only find registered classes, and the default table is filled from
    // getters, so both calls come before the loop.
    NiRegisterEngineClasses();
    NiPropertyState::CreateDefaults();
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        NiStream::CreateFunction create = NiStream::FindLoader(c.name);
        ASSERT_NE(create, nullptr);
        NiPointer<NiObject> object = create();
        ASSERT_STREQ(object->GetTypeRecord()->GetName(), c.name);
        // Compares record addresses, so the class must derive from NiProperty directly; a class in
        // between would fail.
        EXPECT_EQ(object->GetTypeRecord()->GetBaseRecord(), &NiProperty::ms_kTypeRecord);
        NiProperty* property = static_cast<NiProperty*>(object.Get());
        EXPECT_EQ(property->GetType(), c.type);
        EXPECT_EQ(property->GetFlags(), c.flags);

        NiProperty* def = c.getDefault();
        EXPECT_EQ(NiPropertyState::GetDefault(c.type), def);
        EXPECT_TRUE(def->IsSameAs(property));
        EXPECT_EQ(def->GetFlags(), c.flags);
    }

    // The alpha reference and sort group are stored outside the flag word, so the 0x00EC check
    // above says nothing about them.
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    EXPECT_EQ(alpha->GetTestRef(), 0);
    EXPECT_EQ(alpha->GetSortGroup(), 1u);
    EXPECT_EQ(NiZBufferProperty().GetTestFunction(), NiZBufferProperty::TEST_LESSEQUAL);

    NiPointer<NiStencilProperty> stencil = new NiStencilProperty;
    EXPECT_FALSE(stencil->GetStencilOn());
    EXPECT_EQ(stencil->GetStencilFunction(), NiStencilProperty::TEST_GREATER);
    EXPECT_EQ(stencil->GetStencilReference(), 0u);
    EXPECT_EQ(stencil->GetStencilMask(), 0xFFFFFFFFu);
    EXPECT_EQ(stencil->GetStencilFailAction(), NiStencilProperty::ACTION_KEEP);
    EXPECT_EQ(stencil->GetStencilPassZFailAction(), NiStencilProperty::ACTION_KEEP);
    EXPECT_EQ(stencil->GetStencilPassAction(), NiStencilProperty::ACTION_INCREMENT);
    EXPECT_EQ(stencil->GetDrawMode(), NiStencilProperty::DRAW_CCW_OR_BOTH);
}

// A state sorts a property into a slot by its type. Dither and specular have no slot, so setting
// them has no effect and the state goes on answering the class default; alpha has one and is
// returned as set.
TEST(NiPixelStatePropertyTest, StatesHoldAlphaButAlwaysAnswerDefaultDitherAndSpecular)
{
    NiRegisterEngineClasses();
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    NiPointer<NiDitherProperty> dither = new NiDitherProperty;
    NiPointer<NiSpecularProperty> specular = new NiSpecularProperty;
    dither->SetDithering(true);
    specular->SetSpecular(true);
    state->SetProperty(alpha);
    state->SetProperty(dither);
    state->SetProperty(specular);
    EXPECT_EQ(state->GetProperty(NiProperty::ALPHA), alpha.Get());
    EXPECT_EQ(state->GetProperty(NiProperty::DITHER), NiDitherProperty::GetDefault());
    EXPECT_EQ(state->GetProperty(NiProperty::SPECULAR), NiSpecularProperty::GetDefault());
    EXPECT_EQ(state->GetProperty(NiProperty::ZBUFFER), NiZBufferProperty::GetDefault());
}

// Pins the bit layout of the flag words, which is also written directly through SetFlagBit16 and
// SetFlagField16; moving a bit would break such callers as well as saved files.
TEST(NiPixelStatePropertyTest, FlagWordAccessorsUseTheirBits)
{
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetFlags(0);
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHASAT);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVDESTALPHA);
    alpha->SetAlphaTesting(true);
    alpha->SetTestMode(NiAlphaProperty::TEST_NEVER);
    alpha->SetNoSorter(true);
    // Bit 0 is blending, bits 1 to 4 the source mode (10), bits 5 to 8 the destination mode (9),
    // bit 9 testing, bits 10 to 12 the test function (7) and bit 13 the no-sorter switch: 0x0001 +
    // 0x0014 + 0x0120 + 0x0200 + 0x1C00 + 0x2000 = 0x3F35.
    EXPECT_EQ(alpha->GetFlags(), 0x0001 | (10 << 1) | (9 << 5) | 0x0200 | (7 << 10) | 0x2000);
    EXPECT_EQ(alpha->GetSrcBlendMode(), NiAlphaProperty::ALPHA_SRCALPHASAT);
    EXPECT_EQ(alpha->GetDestBlendMode(), NiAlphaProperty::ALPHA_INVDESTALPHA);
    EXPECT_EQ(alpha->GetTestMode(), NiAlphaProperty::TEST_NEVER);
    EXPECT_TRUE(alpha->GetNoSorter());

    // The way game code builds a blended property.
    NiPointer<NiAlphaProperty> blended = new NiAlphaProperty;
    blended->SetFlagBit16(true, 0);
    // The arguments are value, unshifted mask and shift. The constructed word already holds 6 and
    // 7 in these fields, so writing them again changes nothing and only bit 0 is new: 0x00EC
    // becomes 0x00ED.
    blended->SetFlagField16(NiAlphaProperty::ALPHA_SRCALPHA, 0xF, 1);
    blended->SetFlagField16(NiAlphaProperty::ALPHA_INVSRCALPHA, 0xF, 5);
    blended->SetFlagBit16(false, 13);
    EXPECT_EQ(blended->GetFlags(), 0x00ED);

    NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
    // Starts from 0x0003: dropping the test switch, bit 0, leaves 0x0002, and dropping the write
    // switch, bit 1, leaves 0.
    z->SetZBufferTest(false);
    EXPECT_EQ(z->GetFlags(), 0x0002);
    z->SetZBufferWrite(false);
    EXPECT_EQ(z->GetFlags(), 0x0000);
}

// Each record loads, keeps every stored field, compares equal to a property
// built by hand, and saves to the same bytes.
TEST(NiPixelStatePropertyTest, RecordsLoadAndSaveByteForByte)
{
    struct Case {
        const char* className;
        std::uint16_t flags;
        // Writes what follows the flag word; nullptr for a class whose record ends there.
        std::function<void(SceneFileBuilder&)> fields;
        std::function<NiProperty*()> expected;
    };
    // Some stored words hold bits that the comparison ignores, such as 0x8000 for dither. The
    // hand-built object lacks that bit and still compares equal, while the flag and byte checks
    // prove that the bit survives loading and saving.
    const Case cases[] = {
        {"NiAlphaProperty", 0xFFFF, [](SceneFileBuilder& b) { b.U8(0x80); },
         [] {
             NiAlphaProperty* p = new NiAlphaProperty;
             p->SetFlags(0xFFFF);
             p->SetTestRef(0x80);
             return p;
         }},
        {"NiZBufferProperty", 0x0002, [](SceneFileBuilder& b) { b.U32(7); },
         [] {
             NiZBufferProperty* p = new NiZBufferProperty;
             p->SetZBufferTest(false);
             p->SetTestFunction(NiZBufferProperty::TEST_NEVER);
             return p;
         }},
        {"NiStencilProperty", 0x1234, StencilFields,
         [] {
             NiStencilProperty* p = new NiStencilProperty;
             p->SetFlags(0x1234);
             p->SetStencilOn(true);
             p->SetStencilFunction(NiStencilProperty::TEST_EQUAL);
             p->SetStencilReference(0x55);
             p->SetStencilMask(0xF0F0);
             p->SetStencilFailAction(NiStencilProperty::ACTION_INVERT);
             p->SetStencilPassZFailAction(NiStencilProperty::ACTION_ZERO);
             p->SetStencilPassAction(NiStencilProperty::ACTION_REPLACE);
             p->SetDrawMode(NiStencilProperty::DRAW_BOTH);
             return p;
         }},
        {"NiWireframeProperty", 0x0001, nullptr,
         [] {
             NiWireframeProperty* p = new NiWireframeProperty;
             p->SetWireframe(true);
             return p;
         }},
        {"NiDitherProperty", 0x8001, nullptr,
         [] {
             NiDitherProperty* p = new NiDitherProperty;
             p->SetDithering(true);
             return p;
         }},
        {"NiShadeProperty", 0x0000, nullptr,
         [] {
             NiShadeProperty* p = new NiShadeProperty;
             p->SetSmooth(false);
             return p;
         }},
        {"NiSpecularProperty", 0x0001, nullptr,
         [] {
             NiSpecularProperty* p = new NiSpecularProperty;
             p->SetSpecular(true);
             return p;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // No name or version is given, so the helper's defaults apply: the name Prop and the
        // version that SaveOne writes.
        std::string bytes = PropertyFile(c.className, c.flags, c.fields);
        NiPointer<NiObject> loaded = LoadOne(bytes);
        ASSERT_NE(loaded, nullptr) << NiStream::GetLastErrorMessage();
        NiProperty* property = static_cast<NiProperty*>(loaded.Get());
        EXPECT_EQ(property->GetFlags(), c.flags);
        EXPECT_STREQ(property->GetName(), "Prop");
        NiPointer<NiProperty> expected = c.expected();
        // Names take part in the comparison, so the hand-built object needs the name the file
        // gave.
        expected->SetName("Prop");
        EXPECT_TRUE(expected->IsSameAs(property));
        // Saves the loaded object, not the hand-built one, so ignored flag bits must come out as
        // they went in.
        EXPECT_EQ(SaveOne(property), bytes);
    }
}

// The sort group belongs to the object in memory only: it is not written, and a load leaves the
// constructed value 1.
TEST(NiPixelStatePropertyTest, AlphaRecordIsOneByteAndLeavesTheSortGroup)
{
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetSortGroup(4);
    // The empty name matches the unnamed object; the helper's own default name would make the
    // bytes differ.
    EXPECT_EQ(SaveOne(alpha), PropertyFile(
                                  "NiAlphaProperty", 0x00EC, [](SceneFileBuilder& b) { b.U8(0); },
                                  SceneFileBuilder::kVersion, ""));

    NiPointer<NiObject> loaded =
        LoadOne(PropertyFile("NiAlphaProperty", 0x00ED, [](SceneFileBuilder& b) { b.U8(9); }));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(static_cast<NiAlphaProperty*>(loaded.Get())->GetSortGroup(), 1u);
    EXPECT_EQ(static_cast<NiAlphaProperty*>(loaded.Get())->GetTestRef(), 9);
}

TEST(NiPixelStatePropertyTest, ZBufferTestFunctionIsStoredFrom4105)
{
    auto withTest = [](SceneFileBuilder& b) { b.U32(NiZBufferProperty::TEST_GREATER); };
    // An older file ends the record after the flag word and keeps the
    // constructed function; saving writes it.
    NiPointer<NiObject> old =
        LoadOne(PropertyFile("NiZBufferProperty", 0x0001, nullptr, NiMakeVersion(4, 1, 0, 4)));
    ASSERT_NE(old, nullptr) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(static_cast<NiZBufferProperty*>(old.Get())->GetTestFunction(),
              NiZBufferProperty::TEST_LESSEQUAL);
    EXPECT_EQ(SaveOne(old), PropertyFile("NiZBufferProperty", 0x0001, [](SceneFileBuilder& b) { b.U32(3); }));

    NiPointer<NiObject> current =
        LoadOne(PropertyFile("NiZBufferProperty", 0x0001, withTest, NiMakeVersion(4, 1, 0, 5)));
    ASSERT_NE(current, nullptr) << NiStream::GetLastErrorMessage();
    EXPECT_EQ(static_cast<NiZBufferProperty*>(current.Get())->GetTestFunction(),
              NiZBufferProperty::TEST_GREATER);
}

// The number passed with each file is the size of the class's own fields after the flag word, such
// as 1 for the alpha reference and 0 for shade. It has to change with the record layout.
TEST(NiPixelStatePropertyTest, TruncatedRecordsFailTheLoad)
{
    proptest::ExpectTruncationsFail(
        PropertyFile("NiAlphaProperty", 0x00EC, [](SceneFileBuilder& b) { b.U8(1); }), 1, "alpha");
    proptest::ExpectTruncationsFail(
        PropertyFile("NiZBufferProperty", 3, [](SceneFileBuilder& b) { b.U32(1); }), 4, "z-buffer");
    proptest::ExpectTruncationsFail(PropertyFile("NiStencilProperty", 0, StencilFields), 29, "stencil");
    proptest::ExpectTruncationsFail(PropertyFile("NiShadeProperty", 1, nullptr), 0, "shade");
}

// A copy takes over more than a file stores, such as the sort group, and more than a comparison
// sees, such as unused flag bits. Those are therefore checked one by one beside IsSameAs.
TEST(NiPixelStatePropertyTest, CopiesKeepEveryFieldAndFlagBit)
{
    // Makes a copy carry its source's name; the comparison includes names, and the alpha property
    // below is called Glass.
    proptest::CopyNameModeGuard names(NiObject::COPY_NAME_SAME);
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetName("Glass");
    // Sets the unused bits 14 and 15, the no-sorter bit and everything from bit 0 to bit 9,
    // leaving the test function 0.
    alpha->SetFlags(0xE3FF);
    alpha->SetTestRef(200);
    alpha->SetSortGroup(4);
    NiPointer<NiObject> alphaCopy = alpha->Copy();
    NiAlphaProperty* a = static_cast<NiAlphaProperty*>(alphaCopy.Get());
    ASSERT_NE(a, alpha.Get());
    EXPECT_EQ(a->GetFlags(), 0xE3FF);
    EXPECT_EQ(a->GetTestRef(), 200);
    EXPECT_EQ(a->GetSortGroup(), 4u);
    EXPECT_TRUE(alpha->IsSameAs(a));

    NiPointer<NiZBufferProperty> z = new NiZBufferProperty;
    z->SetFlags(0x00F0);
    // This number names no function; the setter and the copy must pass it on without clamping.
    z->SetTestFunction(99);
    NiPointer<NiObject> zCopy = z->Copy();
    EXPECT_EQ(static_cast<NiZBufferProperty*>(zCopy.Get())->GetFlags(), 0x00F0);
    EXPECT_EQ(static_cast<NiZBufferProperty*>(zCopy.Get())->GetTestFunction(), 99u);

    NiPointer<NiObject> stencil = LoadOne(PropertyFile("NiStencilProperty", 0x1234, StencilFields));
    ASSERT_NE(stencil, nullptr);
    NiPointer<NiObject> stencilCopy = stencil->Copy();
    EXPECT_TRUE(stencil->IsSameAs(stencilCopy));
    // The stencil comparison ignores the flag word, so the word needs its own check.
    EXPECT_EQ(static_cast<NiProperty*>(stencilCopy.Get())->GetFlags(), 0x1234);
    EXPECT_EQ(SaveOne(stencilCopy), SaveOne(stencil));

    // All four objects exist before the first pass, but each is owned only once its own pass wraps
    // it in a NiPointer, so leaving the loop early would leak the rest.
    for (NiProperty* p :
         {static_cast<NiProperty*>(new NiWireframeProperty), static_cast<NiProperty*>(new NiDitherProperty),
          static_cast<NiProperty*>(new NiShadeProperty), static_cast<NiProperty*>(new NiSpecularProperty)}) {
        NiPointer<NiProperty> source = p;
        source->SetFlags(0xABCD);
        NiPointer<NiObject> copy = source->Copy();
        EXPECT_NE(copy.Get(), source.Get());
        EXPECT_STREQ(copy->GetTypeRecord()->GetName(), source->GetTypeRecord()->GetName());
        EXPECT_EQ(static_cast<NiProperty*>(copy.Get())->GetFlags(), 0xABCD);
    }
}

// Each row changes one thing in a freshly made property; the last column tells whether it must
// still equal an unchanged one. Rows with true mark what the comparison skips: the no-sorter bit,
// unused bits and the whole stencil flag word.
TEST(NiPixelStatePropertyTest, ComparisonLooksOnlyAtTheListedFields)
{
    using Case = proptest::ComparisonCase;
    auto alpha = [] { return new NiAlphaProperty; };
    auto z = [] { return new NiZBufferProperty; };
    auto stencil = [] { return new NiStencilProperty; };
    auto shade = [] { return new NiShadeProperty; };
    // Toggling with XOR alters the bits whatever their constructed value. The inner lambda
    // captures bits by value because it is called after flip has returned.
    auto flip = [](std::uint16_t bits) {
        return [bits](NiProperty* p) { p->SetFlags(p->GetFlags() ^ bits); };
    };
    auto asAlpha = [](NiProperty* p) { return static_cast<NiAlphaProperty*>(p); };
    auto asStencil = [](NiProperty* p) { return static_cast<NiStencilProperty*>(p); };
    // The mode rows flip a single bit of a field: 0x0002 turns source mode 6 into 7, 0x0100 turns
    // destination mode 7 into 15, and 0x1000 turns test function 0 into 4. The masks 0xFFFC and
    // 0xFFFE cover everything except the bits that the z-buffer and the on/off classes use.
    const Case cases[] = {
        {"alpha no-sort bit", alpha, flip(0x2000), true},
        {"alpha unused bits", alpha, flip(0xC000), true},
        {"alpha blend bit", alpha, flip(0x0001), false},
        {"alpha source mode", alpha, flip(0x0002), false},
        {"alpha destination mode", alpha, flip(0x0100), false},
        {"alpha test bit", alpha, flip(0x0200), false},
        {"alpha test function", alpha, flip(0x1000), false},
        {"alpha sort group", alpha, [&](NiProperty* p) { asAlpha(p)->SetSortGroup(4); }, false},
        {"alpha reference", alpha, [&](NiProperty* p) { asAlpha(p)->SetTestRef(1); }, false},
        {"alpha name", alpha, [](NiProperty* p) { p->SetName("x"); }, false},
        {"z-buffer other bits", z, flip(0xFFFC), true},
        {"z-buffer test bit", z, flip(0x0001), false},
        {"z-buffer write bit", z, flip(0x0002), false},
        {"z-buffer function", z,
         [](NiProperty* p) { static_cast<NiZBufferProperty*>(p)->SetTestFunction(0); }, false},
        {"stencil flag word", stencil, flip(0xFFFF), true},
        {"stencil enable", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilOn(true); }, false},
        {"stencil function", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilFunction(0); }, false},
        {"stencil reference", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilReference(1); }, false},
        {"stencil mask", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilMask(1); }, false},
        {"stencil fail", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilFailAction(1); }, false},
        {"stencil z-fail", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilPassZFailAction(1); },
         false},
        {"stencil pass", stencil, [&](NiProperty* p) { asStencil(p)->SetStencilPassAction(1); }, false},
        {"stencil draw mode", stencil, [&](NiProperty* p) { asStencil(p)->SetDrawMode(1); }, false},
        {"switch other bits", shade, flip(0xFFFE), true},
        {"switch bit", shade, flip(0x0001), false},
    };
    proptest::ExpectComparisons(cases);
    // Different classes with the same flag word differ.
    NiPointer<NiWireframeProperty> wire = new NiWireframeProperty;
    NiPointer<NiSpecularProperty> spec = new NiSpecularProperty;
    EXPECT_FALSE(wire->IsSameAs(spec));
}

// Compares the member lines of each class in order. A value without a name is not an error:
// alpha's destination mode, the stencil fail action and the draw mode then give an empty line,
// while the z-buffer function prints NULL.
TEST(NiPixelStatePropertyTest, DebugLinesNameMembersAndEnumerations)
{
    struct Case {
        const char* what;
        std::function<NiProperty*()> make;
        Lines lines;
    };
    const Case cases[] = {
        {"alpha constructed",
         [] { return new NiAlphaProperty; },
         {"m_bAlpha = false", "m_destBlend = ALPHA_INVSRCALPHA"}},
        {"alpha blending to one",
         [] {
             NiAlphaProperty* p = new NiAlphaProperty;
             p->SetAlphaBlending(true);
             p->SetDestBlendMode(NiAlphaProperty::ALPHA_ONE);
             return p;
         },
         {"m_bAlpha = true", "m_destBlend = ALPHA_ONE"}},
        {"alpha unnamed mode",
         [] {
             NiAlphaProperty* p = new NiAlphaProperty;
             // 11 still fits the four-bit field but lies one past ALPHA_SRCALPHASAT, which is 10.
             p->SetDestBlendMode(11);
             return p;
         },
         {"m_bAlpha = false", ""}},
        {"z-buffer constructed",
         [] { return new NiZBufferProperty; },
         {"m_bZTest = true", "m_bZWrite = true", "m_eTest = TEST_LESSEQUAL"}},
        {"z-buffer function 0 and no write",
         [] {
             NiZBufferProperty* p = new NiZBufferProperty;
             p->SetZBufferWrite(false);
             p->SetTestFunction(0);
             return p;
         },
         {"m_bZTest = true", "m_bZWrite = false", "m_eTest = TEST_ALWAYS"}},
        {"z-buffer unnamed function",
         [] {
             NiZBufferProperty* p = new NiZBufferProperty;
             p->SetTestFunction(8);
             return p;
         },
         {"m_bZTest = true", "m_bZWrite = true", "m_eTest = NULL"}},
        {"stencil constructed",
         [] { return new NiStencilProperty; },
         {"m_bEnable = 0", "m_uiRef = 0", "m_uiMask = 4294967295", "m_eTest = TEST_GREATER",
          "m_eFailAct = ACTION_KEEP", "m_eZFailAct = ACTION_KEEP", "m_ePassAct = ACTION_INCREMENT",
          "m_eDrawMode = DRAW_CCW_OR_BOTH"}},
        {"stencil function 0 and unnamed values",
         [] {
             NiStencilProperty* p = new NiStencilProperty;
             p->SetStencilOn(true);
             p->SetStencilReference(7);
             // Function 0 means TEST_NEVER for stencil but TEST_ALWAYS for the z-buffer, so
             // numbers must not be carried from one class to the other.
             p->SetStencilFunction(0);
             p->SetStencilFailAction(6);
             p->SetStencilPassZFailAction(NiStencilProperty::ACTION_INVERT);
             p->SetStencilPassAction(NiStencilProperty::ACTION_DECREMENT);
             p->SetDrawMode(4);
             return p;
         },
         {"m_bEnable = 1", "m_uiRef = 7", "m_uiMask = 4294967295", "m_eTest = TEST_NEVER", "",
          "m_eZFailAct = ACTION_INVERT", "m_ePassAct = ACTION_DECREMENT", ""}},
        {"wireframe", [] { return new NiWireframeProperty; }, {"m_bWireframe = false"}},
        {"dither",
         [] {
             NiDitherProperty* p = new NiDitherProperty;
             p->SetDithering(true);
             return p;
         },
         {"m_bDither = true"}},
        {"shade", [] { return new NiShadeProperty; }, {"m_bSmooth = true"}},
        {"specular", [] { return new NiSpecularProperty; }, {"m_bSpec = false"}},
    };
    for (const Case& c : cases) {
        NiPointer<NiProperty> property = c.make();
        EXPECT_EQ(MemberLines(property), c.lines) << c.what;
    }
}

// The file gives an empty name, so what sets the object apart from the default is bit 0, which is
// set in a constructed shade property and clear in the file.
TEST(NiPixelStatePropertyTest, FlatShadingFromAFileDiffersFromTheDefault)
{
    NiPointer<NiObject> loaded =
        LoadOne(PropertyFile("NiShadeProperty", 0x0000, nullptr, SceneFileBuilder::kVersion, ""));
    ASSERT_NE(loaded, nullptr);
    NiShadeProperty* shade = static_cast<NiShadeProperty*>(loaded.Get());
    EXPECT_FALSE(shade->GetSmooth());
    EXPECT_EQ(MemberLines(shade), Lines{"m_bSmooth = false"});
    EXPECT_FALSE(shade->IsSameAs(NiShadeProperty::GetDefault()));
}
