// Font text: a string laid out with a bitmap font as one textured quad per
// character (aligned, coloured, optionally clipped to a rectangle and word
// wrapped) and drawn through a camera of its own, either as screen polygons
// or as triangle strips under a node the camera sees. The text manager keeps
// a list of texts with ids. Layout space: x right, y up, the screen 0..1.
#pragma once

#include "app/text/VoskNiFont.h"
#include "engine/core/NiRefObject.h"
#include "engine/render/NiRect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class NiCamera;
class NiNode;
class NiScreenPolygon;
class NiTriStrips;

class CVoskNiFontText : public CVoskRC {
public:
    enum RenderMode : std::uint32_t {
        RENDER_SCREEN_POLYGONS = 0,
        RENDER_TRI_STRIPS = 1,
    };
    enum Alignment : std::uint32_t {
        ALIGN_LEFT = 0,
        ALIGN_RIGHT = 1,
        ALIGN_CENTER = 2,
    };
    enum ClipMode : std::uint32_t {
        CLIP_NONE = 0,
        CLIP_HIDE = 1, // characters outside the rectangle are hidden
        CLIP_WRAP = 2, // hidden, and lines break at blanks before the right edge
    };

    // One character's quad; the index of a quad is its character's index.
    struct GlyphQuad {
        NiPointer<NiScreenPolygon> m_spPolygon;
        NiPointer<NiTriStrips> m_spStrips;
        std::uint8_t m_ucVisible = 0;
    };

    explicit CVoskNiFontText(std::uint32_t renderMode);
    ~CVoskNiFontText() override;

    // Stores everything, creates the camera and node on first use and lays
    // the text out.
    void Set(const char* text, CVoskNiFont* font, float x, float y, std::uint32_t alignment, float scale,
             float red, float green, float blue, float alpha, float fixedAdvance, float spacingX,
             float spacingY, const NiRect<float>& rect, std::uint32_t clipMode);
    // Lays the text out (an unchanged text only when marked dirty); false
    // while the text has no camera.
    bool SetText(const char* text);
    // Store a changed value and lay the text out again; true when nothing
    // changed.
    bool SetPosition(float x, float y);
    bool SetColor(float red, float green, float blue, float alpha);
    // Draws the text's camera while the text is shown.
    void Render();
    // A new node and camera (replacing any) looking at the layout space.
    void CreateCameraAndNode();

    void SetShown(bool shown) { m_ucShown = shown ? 1 : 0; }
    bool IsShown() const { return m_ucShown != 0; }
    std::uint32_t GetId() const { return m_uiId; }
    void SetId(std::uint32_t id) { m_uiId = id; }

    NiCamera* GetCamera() const { return m_spCamera; }
    NiNode* GetNode() const { return m_spNode; }
    const VoskString& GetText() const { return m_sText; }
    CVoskNiFont* GetFont() const { return m_spFont.Get(); }
    float GetX() const { return m_fX; }
    float GetY() const { return m_fY; }
    float GetScale() const { return m_fScale; }
    float GetLineHeight() const { return m_fLineHeight; }
    const NiRect<float>& GetRect() const { return m_kRect; }
    // Red, green, blue and alpha.
    const float* GetColor() const { return m_afColor; }
    std::uint32_t GetRenderMode() const { return m_uiRenderMode; }
    std::uint32_t GetQuadCount() const { return m_kQuads.GetSize(); }
    const GlyphQuad& GetQuad(std::uint32_t index) const { return m_kQuads[index]; }
    // The quad's corners in layout space, in the order (x, y), (x + w, y),
    // (x + w, y + h), (x, y + h); false without that quad.
    bool GetQuadCorners(std::uint32_t index, float (&corners)[4][2]) const;

private:
    void DetachGlyphs();
    void AttachVisibleGlyphs();
    void ComputeOrigin(float& x, float& y) const;
    std::uint32_t FindLineEnd(std::uint32_t start, float x) const;
    void PlaceGlyph(unsigned char c, std::uint32_t index, float x, float y, float& width, float& height);
    // Whether the quad lies wholly inside the rectangle (or nothing is clipped).
    bool IsInside(float x, float y, float width, float height) const;
    void ReleaseCameraAndNode();

    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiNode> m_spNode;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fScale = 1.0f;
    VoskString m_sText;
    CVoskRCPtr<CVoskNiFont> m_spFont;
    std::uint32_t m_uiAlignment = ALIGN_LEFT;
    float m_fFixedAdvance = 0.0f;
    float m_fSpacingX = 0.0f;
    float m_fSpacingY = 0.0f;
    NiRect<float> m_kRect{0.0f, 1.0f, 1.0f, 0.0f};
    std::uint32_t m_uiClipMode = CLIP_NONE;
    float m_fLineHeight = 20.0f;
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CVoskArray<GlyphQuad> m_kQuads;
    std::uint8_t m_ucDirty = 1;
    std::uint8_t m_ucShown = 1;
    std::uint32_t m_uiId = 0;
    std::uint32_t m_uiRenderMode;
};

// The default style new texts of a manager start from.
struct CVoskNiFontTextStyle {
    float m_fScale = 1.0f;
    CVoskRCPtr<CVoskNiFont> m_spFont;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    std::uint32_t m_uiAlignment = 0;
    float m_fFixedAdvance = 0.0f;
    float m_fSpacingX = 0.0f;
    std::uint32_t m_uiScreenWidth = 640;
    std::uint32_t m_uiScreenHeight = 480;
    std::uint32_t m_auiReserved[2] = {0, 0};
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class CVoskNiFontTextMgr : public CVoskObjectVirtual {
public:
    explicit CVoskNiFontTextMgr(std::uint32_t renderMode) : m_uiRenderMode(renderMode) {}
    ~CVoskNiFontTextMgr() override;
    CVoskNiFontTextMgr(const CVoskNiFontTextMgr&) = delete;
    CVoskNiFontTextMgr& operator=(const CVoskNiFontTextMgr&) = delete;

    // The next free id; each call hands out a new one.
    std::uint32_t TakeNextId() { return m_uiNextId++; }
    // Appends the text (counted); false when the list is full.
    bool AddText(CVoskNiFontText* text);
    // The first text with the id, or null.
    CVoskNiFontText* FindText(std::uint32_t id) const;
    // Removes and releases the first text with the id.
    void RemoveText(std::uint32_t id);
    // Draws every text.
    void Render();

    std::uint32_t GetTextCount() const { return m_kTexts.GetSize(); }
    CVoskNiFontText* GetTextAt(std::uint32_t index) const { return m_kTexts[index].Get(); }
    std::uint32_t GetRenderMode() const { return m_uiRenderMode; }
    CVoskNiFontTextStyle& GetDefaultStyle() { return m_kDefaultStyle; }

private:
    CVoskArray<CVoskRCPtr<CVoskNiFontText>> m_kTexts;
    CVoskNiFontTextStyle m_kDefaultStyle;
    std::uint32_t m_uiRenderMode;
    std::uint32_t m_uiNextId = 0;
};
