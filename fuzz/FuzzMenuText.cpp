// The menu text generator over any bytes: the first bytes choose the
// rectangle (zero, negative or degenerate corners included), "Lines",
// "Scale", spacing, alignment, wrap, clip, line-break character and a font
// with kerning, without, or without a texture size; the rest is the text.
// Laid out twice (array reuse) and once shorter. Every vertex is finite and
// every index lies below the vertex count.
#include "FuzzCommon.h"
#include "app/text/VoskNiFont.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Both size and kerning are pasted in as raw ini text. The size part has to end with a newline, or
// the [TEXCOORDS] header would join its last line; the kerning part brings its own section header
// and may be empty. COUNT has to match the number of G entries above it.
CVoskNiFont* MakeFont(const char* name, const char* size, const char* kerning)
{
    const std::string text = std::string("[GENERAL]\nTEXTURE=") + name + "\nNAME=" + name + "\nXSpacing=0\n" +
                             size +
                             "[TEXCOORDS]\nG65=65,0,0,16,32\nG66=66,16,0,32,32\nG32=32,32,0,40,32\n"
                             "G105=105,40,0,48,32\nG0=0,48,0,48,32\nG255=255,48,0,60,0\nCOUNT=6\n" +
                             kerning;
    CVoskRCPtr<CVoskIniFile> file(new CVoskIniFakeFile(VoskString(name), VoskString(text.c_str())));
    return CVoskNiFont::Read(name, *file, nullptr);
}

// Consumes four bytes and moves data and size past them, so the order of calls fixes the input
// layout. With fewer than four bytes left it returns 0 and leaves them unread: a 50-byte input
// fills the twelve corner floats with 48 bytes, all four integers become 0, and the last 2 bytes
// are text. Any bit pattern can come out, NaN and infinity included.
float TakeFloat(const std::uint8_t*& data, std::size_t& size)
{
    float value = 0.0f;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

std::int32_t TakeInt(const std::uint8_t*& data, std::size_t& size)
{
    std::int32_t value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

// Having no shape or no triangle data is accepted as a valid result, so it returns without a
// check. When there are triangles but no vertices, any index fails.
void CheckShape(const CVoskMenuTextGenerator& generator)
{
    NiTriShape* shape = generator.GetShape();
    auto* data = shape ? NiDynamicCast<NiTriShapeData>(shape->GetModelData()) : nullptr;
    if (!data)
        return;
    const std::uint16_t vertices = data->GetVertexCount();
    for (std::uint16_t i = 0; i < vertices; ++i) {
        const NiPoint3& p = data->GetVertices()[i];
        FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    const std::uint16_t* list = data->GetTriList();
    for (std::uint32_t i = 0; list && i < 3u * data->GetTriangleCount(); ++i)
        FUZZ_CHECK(list[i] < vertices);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VoskSetLevelLogSink(&FuzzQuietLog, nullptr);
    // Built on the first input and shared by all later ones, so a run must leave the fonts
    // unchanged for inputs to stay repeatable.
    static CVoskRCPtr<CVoskNiFont> fonts[3] = {
        CVoskRCPtr<CVoskNiFont>(MakeFont("kerned", "TexXSize=256\nTexYSize=256\n",
                                         "[KERNING]\nK0=65,66,-2\nK1=66,65,200\nK2=32,105,9\n")),
        CVoskRCPtr<CVoskNiFont>(MakeFont("plain", "TexXSize=256\nTexYSize=256\n", "")),
        CVoskRCPtr<CVoskNiFont>(MakeFont("flat", "TexXSize=0\nTexYSize=0\n", "")),
    };

    NiPoint3 corners[4];
    for (NiPoint3& corner : corners) {
        corner.x = TakeFloat(data, size);
        corner.y = TakeFloat(data, size);
        corner.z = TakeFloat(data, size);
    }
    const std::int32_t lines = TakeInt(data, size);
    const std::int32_t scale = TakeInt(data, size);
    const std::int32_t spacing = TakeInt(data, size);
    const std::int32_t flags = TakeInt(data, size);

    NiPointer<NiNode> node(new NiNode);
    // Corners go in input order; the two triangles 0,1,2 and 0,2,3 share the diagonal from corner
    // 0 to corner 2.
    auto* positions = new NiPoint3[4]{corners[0], corners[1], corners[2], corners[3]};
    node->AttachChild(new NiTriShape(new NiTriShapeData(4, positions, nullptr, nullptr, new NiPoint2[4]{}, 2,
                                                        new std::uint16_t[6]{0, 1, 2, 0, 2, 3})));
    CVoskRCPtr<CVoskMenuTextGenerator> generator(new CVoskMenuTextGenerator(VoskString("Fuzz")));
    generator->AttachToNode(node);
    SVoskMenuTextSettings& s = generator->GetSettings();
    s.iLines = lines;
    // The remainder keeps the sign, so the scale runs from -999.99 to 999.99; an input of 250
    // gives 2.5.
    s.fScale = static_cast<float>(scale % 100000) * 0.01f;
    // Each byte is read as signed hundredths, from -1.28 to 1.27: 0xFF becomes -1 and then -0.01.
    // The low two bytes are the character spacing, the high two the displacement.
    s.kCharSpacing = NiPoint2(static_cast<float>(static_cast<std::int8_t>(spacing & 0xFF)) * 0.01f,
                              static_cast<float>(static_cast<std::int8_t>((spacing >> 8) & 0xFF)) * 0.01f);
    s.kDisplacement = NiPoint2(static_cast<float>(static_cast<std::int8_t>((spacing >> 16) & 0xFF)) * 0.01f,
                               static_cast<float>(static_cast<std::int8_t>((spacing >> 24) & 0xFF)) * 0.01f);
    // Negative flags give a negative remainder, so alignments from -4 to 4 reach the generator:
    // flags of -256 shift to -1 and stay -1.
    s.iAlignment = (flags >> 8) % 5;
    s.bWordWrap = (flags & 1) != 0;
    s.bClip = (flags & 2) != 0;
    s.bFixedColor = (flags & 4) == 0;
    s.bFixedBlending = (flags & 8) == 0;
    s.cLineBreak = static_cast<char>(flags >> 16);
    // The cast to unsigned comes before the modulo because a negative remainder would index before
    // the array; flags of -16 shift to -1, become 4294967295 and pick font 0.
    s.spFont = fonts[static_cast<std::uint32_t>(flags >> 4) % 3];
    // The input has no terminator, so it is copied into a std::string first; c_str() then ends the
    // text at the first zero byte.
    s.sText = VoskString(std::string(reinterpret_cast<const char*>(data), size).c_str());

    generator->MarkDirty(true, true, false);
    generator->BuildText();
    CheckShape(*generator);
    generator->MarkDirty(true, false, false); // the same text: arrays reused
    generator->BuildText();
    CheckShape(*generator);
    // One byte would halve to an empty text, so the shorter layout needs at least two.
    if (size > 1) {
        generator->SetText(VoskString(std::string(reinterpret_cast<const char*>(data), size / 2).c_str()));
        generator->BuildText();
        CheckShape(*generator);
    }
    return 0;
}
