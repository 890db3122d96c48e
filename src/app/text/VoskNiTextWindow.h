// Text window: a console-like list of font-text lines in a rectangle. Lines
// are appended at the bottom and the oldest leave at the top; with history
// kept they are hidden instead of deleted and the window can scroll back.
// Pictures shown with the window move with it.
#pragma once

#include "app/text/VoskNiFontText.h"
#include "app/text/VoskNiScreenPolyBitmap.h"
#include "engine/render/NiRect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskNiTextWindow : public CVoskRC {
public:
    explicit CVoskNiTextWindow(std::uint32_t renderMode);
    ~CVoskNiTextWindow() override;

    // Appends a line (only while enabled).
    void AddLine(const char* text);
    // Moves the window's lower-left corner, with its lines and pictures.
    void SetPosition(float x, float y);
    // Scrolls by n lines (history only), clamped to the lines there are.
    void Scroll(std::int32_t n);
    void ScrollToTop();
    // Draws the window's pictures, then its shown lines.
    void Render();

    // Moves every line down by n line spacings (up for negative n).
    void MoveLines(std::int32_t n);
    // Shows exactly the lines first shown .. first shown + visible count - 1.
    void UpdateLineVisibility();

    void SetEnabled(bool enabled) { m_ucEnabled = enabled ? 1 : 0; }
    void SetKeepHistory(bool keep) { m_ucKeepHistory = keep ? 1 : 0; }
    void SetFont(CVoskNiFont* font) { m_spFont = font; }
    void SetTextScale(float scale) { m_fTextScale = scale; }
    void SetLineSpacing(float spacing) { m_fLineSpacing = spacing; }
    void SetVisibleLineCount(std::uint32_t count) { m_uiVisibleLines = count; }
    void SetColor(float red, float green, float blue, float alpha);
    void SetRect(const NiRect<float>& rect) { m_kRect = rect; }

    const NiRect<float>& GetRect() const { return m_kRect; }
    std::uint32_t GetLineCount() const { return m_kLineIds.GetSize(); }
    std::int32_t GetFirstShownLine() const { return m_iFirstShown; }
    // The font text of line i, or null.
    CVoskNiFontText* GetLine(std::uint32_t index) const;
    CVoskNiFontTextMgr& GetTextManager() { return m_kTexts; }
    // The pictures shown with the window; CVoskNiScreenPolyBitmap::Create
    // takes it as the owner list.
    CVoskNiScreenPolyBitmap::OwnerList& GetBitmaps() { return m_kBitmaps; }

private:
    CVoskNiFontTextMgr m_kTexts;
    CVoskNiScreenPolyBitmap::OwnerList m_kBitmaps;
    [[maybe_unused]] std::uint8_t m_ucFlag = 1; // set, never read
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t m_uiVisibleLines = 10;
    float m_fLineSpacing = 0.0f;
    CVoskRCPtr<CVoskNiFont> m_spFont;
    std::uint8_t m_ucEnabled = 0;
    float m_fTextScale = 1.0f;
    std::uint8_t m_ucKeepHistory = 0;
    CVoskArray<std::uint32_t> m_kLineIds;
    std::int32_t m_iFirstShown = 0;
    NiRect<float> m_kRect{0.0f, 1.0f, 1.0f, 0.0f};
    std::uint32_t m_uiRenderMode;
};
