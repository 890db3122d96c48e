// The menu text generator: turns an 8-bit text into one triangle shape with
// a textured quad per drawn character, laid out in lines inside the
// rectangle a scene's four-vertex placeholder shape gives (top-left corner
// at vertex 4, right edge to vertex 3, down edge to vertex 1). The text thus
// sits on any plane of a menu scene and moves with its node. Owners change
// settings through the setters (or write them and mark the generator) and
// call BuildText, which rebuilds only what is dirty.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "menu/framework/VoskMenuObject.h"

#include <cstdint>

class CVoskIniSection;
class CVoskNiFont;
class CVoskNiFontMgr;
class NiAVObject;
class NiAlphaProperty;
class NiMaterialProperty;
class NiTriShape;

// The settings a text is laid out and drawn with.
struct SVoskMenuTextSettings {
    std::int32_t iAlignment = 0; // 0 left, 1 right, 2 centred; others left
    bool bBilerp = true;
    NiPoint2 kCharSpacing{0.0f, 0.0f}; // in line heights
    bool bClip = false;
    NiColorA kColor{1.0f, 1.0f, 1.0f, 1.0f};
    char cLineBreak = '~';
    NiPoint2 kDisplacement{0.0f, 0.0f}; // in line heights
    bool bFixedBlending = true;
    bool bFixedColor = true;
    CVoskRCPtr<CVoskNiFont> spFont;
    std::int32_t iLines = 1;
    float fScale = 1.0f;
    VoskString sText;
    std::int32_t iTextId = -1; // -1: sText
    bool bWordWrap = false;
};

class CVoskMenuTextGenerator : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    // Characters drawn at most: four vertices each must stay below the
    // 16-bit vertex count and indices.
    static constexpr std::uint32_t kMaxCharacters = 16383;
    static constexpr std::int32_t kMaxLines = 150;

    explicit CVoskMenuTextGenerator(const VoskString& ownerName);
    ~CVoskMenuTextGenerator() override;

    // Reads the settings keys of section, adding each missing key with its
    // default; "Font" is looked up in fonts ("deffont" when not loaded).
    void ReadSettings(CVoskIniSection* section, CVoskNiFontMgr* fonts);
    // Takes the first four-vertex triangle shape among node's children as
    // the placeholder. Attaching to the shape already taken keeps the
    // rectangle read the first time (the shape then holds the text).
    void AttachToNode(NiAVObject* node);
    // Rebuilds the geometry and render properties the dirty flags ask for.
    void BuildText();

    void SetText(const VoskString& text);
    void SetTextID(std::int32_t id);
    void SetWordWrap(bool wrap);

    // For owners that keep their own copies of the settings: write them, then
    // mark what they need rebuilt.
    SVoskMenuTextSettings& GetSettings() { return m_kSettings; }
    const SVoskMenuTextSettings& GetSettings() const { return m_kSettings; }
    void MarkDirty(bool text, bool properties, bool newArrays);

    // End (exclusive) of the line starting at start of text, of length count.
    std::uint32_t FindLineEnd(const char* text, std::uint32_t count, std::uint32_t start) const;
    // Width of text[start, end) as a line starting at start, at line height h.
    float MeasureRun(const char* text, std::uint32_t start, std::uint32_t end, float h) const;

    NiTriShape* GetShape() const { return m_spShape; }
    const VoskString& GetOwnerName() const { return m_sOwnerName; }
    const NiPoint3& GetOrigin() const { return m_kOrigin; }
    const NiPoint3& GetRightAxis() const { return m_kRight; }
    const NiPoint3& GetDownAxis() const { return m_kDown; }
    float GetBoxWidth() const { return m_fBoxWidth; }
    float GetBoxHeight() const { return m_fBoxHeight; }
    float GetLineHeight() const { return m_fLineHeight; }
    // Quads written by the last build.
    std::uint32_t GetQuadCount() const { return m_uiQuads; }
    // The text the last build laid out.
    const VoskString& GetShownText() const { return m_sShown; }
    bool IsTextDirty() const { return m_bTextDirty; }
    bool ArePropertiesDirty() const { return m_bPropertiesDirty; }

private:
    void BuildGeometry();
    void BuildProperties();

    SVoskMenuTextSettings m_kSettings;
    VoskString m_sOwnerName;
    VoskString m_sShown;
    NiPointer<NiTriShape> m_spShape;
    NiPointer<NiAlphaProperty> m_spAlpha;
    NiPointer<NiMaterialProperty> m_spMaterial;
    NiPoint3 m_kOrigin{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kRight{0.0f, 0.0f, 0.0f};
    NiPoint3 m_kDown{0.0f, 0.0f, 0.0f};
    float m_fBoxWidth = 0.0f;
    float m_fBoxHeight = 0.0f;
    float m_fLineHeight = 0.0f;
    std::uint32_t m_uiQuads = 0;
    bool m_bTextDirty = true;
    bool m_bPropertiesDirty = true;
    bool m_bNewArrays = true;
};
