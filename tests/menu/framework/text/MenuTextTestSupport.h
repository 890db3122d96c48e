// Helpers of the menu text tests: a font read from text (no texture file),
// and a scene node holding a four-vertex placeholder rectangle.
#pragma once

#include "app/text/VoskNiFont.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"

#include <string>

namespace menu_test {

// 256 x 256 texels: 'A' and 'B' half as wide as high, 'i' and the space a
// quarter; extra lines go after the glyphs (a [KERNING] section, say).
inline std::string TextFontIni(const char* name = "deffont", const std::string& extra = "",
                               const char* size = "TexXSize=256\nTexYSize=256\n")
{
    return std::string("[GENERAL]\nTEXTURE=") + name + "\nNAME=" + name + "\nXSpacing=0\n" + size +
           "[TEXCOORDS]\nG65=65,0,0,16,32\nG66=66,16,0,32,32\nG32=32,32,0,40,32\nG105=105,40,0,48,32\n"
           "COUNT=4\n" +
           extra;
}

inline CVoskNiFont* MakeTextFont(const char* name = "deffont", const std::string& extra = "",
                                 const char* size = "TexXSize=256\nTexYSize=256\n")
{
    CVoskRCPtr<CVoskIniFile> file(
        new CVoskIniFakeFile(VoskString(name), VoskString(TextFontIni(name, extra, size).c_str())));
    return CVoskNiFont::Read(name, *file, nullptr);
}

// A node named name with one child shape whose four vertices span width
// along +X and height along +Y from the origin (vertex 4), in the stored
// order down-left, down-right, top-right, top-left.
inline NiNode* MakePlaceholderNode(const char* name, float width, float height, NiNode* parent = nullptr)
{
    auto* node = new NiNode;
    node->SetName(name);
    auto* positions = new NiPoint3[4]{NiPoint3(0.0f, height, 0.0f), NiPoint3(width, height, 0.0f),
                                      NiPoint3(width, 0.0f, 0.0f), NiPoint3(0.0f, 0.0f, 0.0f)};
    auto* uvs = new NiPoint2[4]{};
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    node->AttachChild(new NiTriShape(new NiTriShapeData(4, positions, nullptr, nullptr, uvs, 2, triangles)));
    if (parent)
        parent->AttachChild(node);
    return node;
}

inline NiTriShapeData* ShapeData(NiTriShape* shape)
{
    return shape ? NiDynamicCast<NiTriShapeData>(shape->GetModelData()) : nullptr;
}

} // namespace menu_test
