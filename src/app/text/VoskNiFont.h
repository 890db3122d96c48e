// Bitmap fonts: a glyph texture and a font ini file that places each 8-bit
// character in it, with letter spacing and optional kerning pairs, and the
// four render properties every character quad is drawn with. The font
// manager keeps the application's loaded fonts by file name.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;
class CVoskNiEngineServices;
class NiAlphaProperty;
class NiTexturingProperty;
class NiVertexColorProperty;
class NiZBufferProperty;

class CVoskNiFont : public CVoskRC {
public:
    // Texture coordinates of a glyph's rectangle (top row vTop).
    struct Glyph {
        float uLeft = 0.0f;
        float vTop = 0.0f;
        float uRight = 0.0f;
        float vBottom = 0.0f;
        std::uint8_t code = 0;
        std::uint8_t defined = 0;

        float RectWidth() const { return uRight - uLeft; }
        float RectHeight() const { return vBottom - vTop; }
    };

    static constexpr float DEFAULT_SPACING = 0.0015f;
    static constexpr float ASPECT_FACTOR = 0.75f;
    // Height of a glyph of scale 1 in screen units.
    static constexpr float GLYPH_HEIGHT = 0.0333f;

    ~CVoskNiFont() override;

    // Reads the font file (kind "ini") and its texture (kind "bitmaps", the
    // texture name with ".NIF"); null when the file or a required entry is
    // missing. A missing texture leaves the font without one.
    static CVoskNiFont* Load(const char* fileName, CVoskNiEngineServices* services);
    // The same from a font file already read; the file stays the caller's.
    static CVoskNiFont* Read(const char* fileName, CVoskIniFile& file, CVoskNiEngineServices* services);

    // Screen size of the character at the scale; (0, 0) for a glyph that is
    // undefined or has no extent.
    void GetGlyphSize(unsigned char c, float scale, float& width, float& height) const;
    const Glyph& GetGlyph(unsigned char c) const { return m_akGlyphs[c]; }
    // The kerning byte of the pair; 0 without a kerning table.
    std::uint8_t GetKerning(unsigned char first, unsigned char second) const
    {
        return m_pucKerning ? m_pucKerning[first * 256 + second] : 0;
    }
    bool HasKerning() const { return m_pucKerning != nullptr; }

    const VoskString& GetName() const { return m_sName; }
    const VoskString& GetFileName() const { return m_sFileName; }
    const VoskString& GetTextureName() const { return m_sTextureName; }
    float GetTextureWidth() const { return m_fTexWidth; }
    float GetTextureHeight() const { return m_fTexHeight; }
    float GetSpacing() const { return m_fSpacing; }
    float GetAspectFactor() const { return m_fAspect; }

    NiTexturingProperty* GetTexturingProperty() const { return m_spTexturing; }
    NiZBufferProperty* GetZBufferProperty() const { return m_spZBuffer; }
    NiVertexColorProperty* GetVertexColorProperty() const { return m_spVertexColor; }
    NiAlphaProperty* GetAlphaProperty() const { return m_spAlpha; }

private:
    explicit CVoskNiFont(const char* fileName);

    bool ReadGeneral(CVoskIniFile& file, CVoskNiEngineServices* services);
    bool ReadTexCoords(CVoskIniFile& file);
    bool ReadKerning(CVoskIniFile& file);
    void CreateRenderProperties(const VoskString& textureName, CVoskNiEngineServices* services);

    VoskString m_sName;
    Glyph m_akGlyphs[256];
    std::uint8_t* m_pucKerning = nullptr; // 256 x 256 bytes, or none
    VoskString m_sFileName;
    VoskString m_sTextureName;
    float m_fTexWidth = 0.0f;
    float m_fTexHeight = 0.0f;
    NiPointer<NiTexturingProperty> m_spTexturing;
    NiPointer<NiZBufferProperty> m_spZBuffer;
    NiPointer<NiVertexColorProperty> m_spVertexColor;
    NiPointer<NiAlphaProperty> m_spAlpha;
    float m_fSpacing = DEFAULT_SPACING;
    float m_fAspect = ASPECT_FACTOR;
};

class CVoskNiFontMgr : public CVoskRC {
public:
    CVoskNiFontMgr() = default;
    ~CVoskNiFontMgr() override;

    // The font loaded from that file (name compared ignoring case), else a
    // newly loaded one that the manager keeps; null when loading fails.
    CVoskNiFont* GetOrLoadFont(const char* fileName, CVoskNiEngineServices* services);
    // The first font whose own name matches, ignoring case.
    CVoskNiFont* FindFont(const char* name) const;
    // FindFont, else the font named "deffont", else null.
    CVoskNiFont* FindFontOrDefault(const char* name) const;

    std::uint32_t GetFontCount() const { return m_kFonts.GetSize(); }
    CVoskNiFont* GetFontAt(std::uint32_t index) const { return m_kFonts[index].Get(); }
    // Drops every font (the application's shut-down).
    void ReleaseFonts() { m_kFonts.RemoveAll(true); }

private:
    CVoskArray<CVoskRCPtr<CVoskNiFont>> m_kFonts;
};
