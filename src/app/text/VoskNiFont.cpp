// Bitmap fonts and the font manager.
#include "app/text/VoskNiFont.h"

#include "app/frame/VoskNiEngineServices.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskMem.h"

#include <cstring>

namespace {

// Path kinds of font files and their textures.
const char* const FONT_FILE_KIND = "ini";
const char* const FONT_TEXTURE_KIND = "bitmaps";

// Blending source alpha over inverse source alpha; alpha test greater than 0.
constexpr std::uint16_t FONT_ALPHA_FLAGS = 0x12ED;
// Texture colour times vertex colour.
constexpr unsigned int APPLY_MODULATE = 2;

// Without engine services the name itself is the path and the kind is ignored.
VoskString ResolvePath(CVoskNiEngineServices* services, const char* name, const char* kind)
{
    return services ? services->ResolvePath(name, kind) : VoskString(name);
}

// A texel coordinate at the texel's centre, as a fraction of the size; 0 for
// a texture without size.
float TexelCentre(int texel, float size) { return size > 0.0f ? (float(texel) + 0.5f) / size : 0.0f; }

} // namespace

CVoskNiFont::CVoskNiFont(const char* fileName) : m_sFileName(fileName) {}

CVoskNiFont::~CVoskNiFont()
{
    // The table is raw memory from VoskMem::Alloc, so it goes back through VoskMem::Free; the
    // other members release what they hold themselves.
    if (m_pucKerning)
        VoskMem::Free(m_pucKerning);
}

CVoskNiFont* CVoskNiFont::Load(const char* fileName, CVoskNiEngineServices* services)
{
    if (!fileName)
        return nullptr;
    const VoskString path = ResolvePath(services, fileName, FONT_FILE_KIND);
    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::GetFile(file, path.GetChars());
    // Read runs only on a file that was delivered, so the report below can tell a missing file
    // from one whose contents were refused.
    CVoskNiFont* font = file.Get() ? Read(fileName, *file, services) : nullptr;
    if (!font)
        VoskReportLoadFailure("font", path.GetChars(),
                              file.Get() ? "not a font description" : "missing or unreadable");
    return font;
}

CVoskNiFont* CVoskNiFont::Read(const char* fileName, CVoskIniFile& file, CVoskNiEngineServices* services)
{
    if (!fileName)
        return nullptr;
    CVoskNiFont* font = new CVoskNiFont(fileName);
    // The order matters: ReadTexCoords divides by the texture size that ReadGeneral stores. The
    // first failure ends the chain.
    if (!font->ReadGeneral(file, services) || !font->ReadTexCoords(file) || !font->ReadKerning(file)) {
        // Never handed out: nothing else holds it.
        delete font;
        return nullptr;
    }
    return font;
}

// TEXTURE, NAME, TexXSize and TexYSize are required; XSpacing falls back to DEFAULT_SPACING. The
// render properties come last, so a refused section never asks the cache for a texture.
bool CVoskNiFont::ReadGeneral(CVoskIniFile& file, CVoskNiEngineServices* services)
{
    const CVoskIniSection* general = file.FindSection("GENERAL");
    if (!general)
        return false;
    const CVoskIniEntry* texture = general->FindEntry("TEXTURE");
    if (!texture)
        return false;
    m_sTextureName = texture->GetValue();
    const CVoskIniEntry* name = general->FindEntry("NAME");
    if (!name)
        return false;
    m_sName = name->GetValue();
    const CVoskIniEntry* spacing = general->FindEntry("XSpacing");
    m_fSpacing = spacing ? spacing->GetFloat() : DEFAULT_SPACING;
    const CVoskIniEntry* width = general->FindEntry("TexXSize");
    if (!width)
        return false;
    m_fTexWidth = float(width->GetInt());
    const CVoskIniEntry* height = general->FindEntry("TexYSize");
    if (!height)
        return false;
    m_fTexHeight = float(height->GetInt());
    CreateRenderProperties(m_sTextureName, services);
    return true;
}

// Builds the four properties once per font. Every quad drawn with the font attaches these same
// objects, so a change to one shows in all texts that use it. Without services or a cache the base
// texture is null.
void CVoskNiFont::CreateRenderProperties(const VoskString& textureName, CVoskNiEngineServices* services)
{
    const VoskString path = ResolvePath(services, (textureName + ".NIF").GetChars(), FONT_TEXTURE_KIND);
    CVoskNiTextureCache* cache = services ? services->GetTextureCache() : nullptr;
    // Fonts are loaded at start-up and many are drawn only on some screens:
    // each reads its texture when it is first drawn.
    NiTexture* texture = cache ? cache->Load(path.GetChars(), true) : nullptr;

    m_spTexturing = new NiTexturingProperty;
    m_spTexturing->SetBaseTexture(texture);
    m_spTexturing->SetApplyMode(APPLY_MODULATE);
    m_spTexturing->SetBaseFilterMode(NiTexturingProperty::FILTER_NEAREST);

    // The vertex colours feed the emissive term, the only one this lighting mode uses, so a text's
    // colour does not depend on scene lights.
    m_spVertexColor = new NiVertexColorProperty;
    m_spVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    m_spVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);

    // With the test off, text covers whatever was drawn before it, yet it still writes its own
    // depth.
    m_spZBuffer = new NiZBufferProperty;
    m_spZBuffer->SetZBufferTest(false);
    m_spZBuffer->SetZBufferWrite(true);

    m_spAlpha = new NiAlphaProperty;
    m_spAlpha->SetFlags(FONT_ALPHA_FLAGS);
    m_spAlpha->SetTestRef(0);
}

// A line holds the character code, then left, top, right and bottom in texels. In a texture 256
// wide, a left of 10 becomes 10.5 / 256 = 0.041. The COUNT entry has to exist, but the section's
// own entry count drives the loop.
bool CVoskNiFont::ReadTexCoords(CVoskIniFile& file)
{
    const CVoskIniSection* coords = file.FindSection("TEXCOORDS");
    if (!coords || !coords->FindEntry("COUNT"))
        return false;
    // Every line but the last: the last is the count line.
    const std::uint32_t count = coords->GetEntryCount();
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const CVoskIniEntry* entry = coords->GetEntryAt(i);
        // The cast keeps the low 8 bits and so the index within the 256 glyphs: 321 lands on 65.
        // For a code listed twice the later line wins.
        const std::uint8_t code = static_cast<std::uint8_t>(entry->GetListInt(0));
        Glyph& glyph = m_akGlyphs[code];
        glyph.uLeft = TexelCentre(entry->GetListInt(1), m_fTexWidth);
        glyph.vTop = TexelCentre(entry->GetListInt(2), m_fTexHeight);
        glyph.uRight = TexelCentre(entry->GetListInt(3), m_fTexWidth);
        glyph.vBottom = TexelCentre(entry->GetListInt(4), m_fTexHeight);
        glyph.code = code;
        glyph.defined = 1;
    }
    return true;
}

// Kerning is optional: without the section no table is made and GetKerning answers 0. Only a
// failed allocation returns false, and Read then discards the font.
bool CVoskNiFont::ReadKerning(CVoskIniFile& file)
{
    const CVoskIniSection* kerning = file.FindSection("KERNING");
    if (!kerning)
        return true;
    if (!m_pucKerning) {
        m_pucKerning = static_cast<std::uint8_t*>(VoskMem::Alloc(256 * 256));
        if (!m_pucKerning)
            return false;
    }
    // Pairs the section does not list must read as 0.
    std::memset(m_pucKerning, 0, 256 * 256);
    for (std::uint32_t i = 0; i < kerning->GetEntryCount(); ++i) {
        const CVoskIniEntry* entry = kerning->GetEntryAt(i);
        const std::uint8_t first = static_cast<std::uint8_t>(entry->GetListInt(0));
        const std::uint8_t second = static_cast<std::uint8_t>(entry->GetListInt(1));
        // One row of 256 bytes per first character: the pair 65, 86 sits at 65 * 256 + 86 = 16726.
        m_pucKerning[first * 256 + second] = static_cast<std::uint8_t>(entry->GetListInt(2));
    }
    return true;
}

void CVoskNiFont::GetGlyphSize(unsigned char c, float scale, float& width, float& height) const
{
    width = 0.0f;
    height = 0.0f;
    const Glyph& glyph = m_akGlyphs[c];
    // A glyph without height or a texture without size has no proportions.
    if (!glyph.defined || glyph.RectHeight() == 0.0f || m_fTexHeight <= 0.0f || m_fTexWidth <= 0.0f)
        return;
    height = GLYPH_HEIGHT * scale;
    // Turns the ratio of texture fractions back into a ratio of texels, then applies the aspect
    // factor. A glyph of 16 x 32 texels in a 256 x 128 texture gives 0.0625 / 0.25 = 0.25, times
    // 256 / 128 = 0.5, times 0.75 = 0.375, so at scale 1 it is 0.375 * 0.0333 = 0.0125 wide.
    width = (glyph.RectWidth() / glyph.RectHeight()) / m_fTexHeight * m_fTexWidth * m_fAspect * height;
}

CVoskNiFontMgr::~CVoskNiFontMgr() { m_kFonts.RemoveAll(true); }

// The search compares the name as it was passed in, not the resolved path, so two spellings of one
// path count as two fonts. A failed load is not remembered: the next call tries the file again.
CVoskNiFont* CVoskNiFontMgr::GetOrLoadFont(const char* fileName, CVoskNiEngineServices* services)
{
    if (!fileName)
        return nullptr;
    for (const CVoskRCPtr<CVoskNiFont>& font : m_kFonts) {
        if (VoskCompareText(font->GetFileName().GetChars(), fileName, 0) == 0)
            return font.Get();
    }
    CVoskNiFont* font = CVoskNiFont::Load(fileName, services);
    if (!font)
        return nullptr;
    if (!m_kFonts.Add(CVoskRCPtr<CVoskNiFont>(font))) {
        delete font;
        return nullptr;
    }
    return font;
}

CVoskNiFont* CVoskNiFontMgr::FindFont(const char* name) const
{
    if (!name)
        return nullptr;
    for (const CVoskRCPtr<CVoskNiFont>& font : m_kFonts) {
        if (VoskCompareText(font->GetName().GetChars(), name, 0) == 0)
            return font.Get();
    }
    return nullptr;
}

// A null name also ends at the default. "deffont" is matched against the NAME entry of the loaded
// fonts, not a file name, so that font must have been loaded before.
CVoskNiFont* CVoskNiFontMgr::FindFontOrDefault(const char* name) const
{
    CVoskNiFont* font = FindFont(name);
    return font ? font : FindFont("deffont");
}
