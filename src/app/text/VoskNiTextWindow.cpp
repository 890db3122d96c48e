// Text window.
#include "app/text/VoskNiTextWindow.h"

// Keeps a list of text lines and shows a run of them in a rectangle, together with its pictures.
// The text manager owns the line objects, while m_kLineIds holds their ids in order of arrival, so
// both must gain and lose lines together. m_iFirstShown is the index of the line at the top; when
// it changes, MoveLines shifts the lines to match. Font, rectangle, scale and spacing are read
// when a line is added, so they should be set before AddLine.
CVoskNiTextWindow::CVoskNiTextWindow(std::uint32_t renderMode)
    : m_kTexts(renderMode), m_uiRenderMode(renderMode)
{
}

CVoskNiTextWindow::~CVoskNiTextWindow()
{
    m_kLineIds.RemoveAll(true);
    m_spFont = nullptr;
    // Unlinks the pictures while m_kBitmaps still exists; left to the member's own destruction,
    // they would reach back into a list that is going away.
    CVoskNiScreenPolyBitmap::ReleaseOwnerList(m_kBitmaps);
}

void CVoskNiTextWindow::SetColor(float red, float green, float blue, float alpha)
{
    m_afColor[0] = red;
    m_afColor[1] = green;
    m_afColor[2] = blue;
    m_afColor[3] = alpha;
}

CVoskNiFontText* CVoskNiTextWindow::GetLine(std::uint32_t index) const
{
    return index < m_kLineIds.GetSize() ? m_kTexts.FindText(m_kLineIds[index]) : nullptr;
}

void CVoskNiTextWindow::AddLine(const char* text)
{
    if (!m_ucEnabled)
        return;
    const std::int32_t n = static_cast<std::int32_t>(m_kLineIds.GetSize());
    // The new line's slot, counted from the top shown line: with 3 lines and the first one on top
    // it is 3, so the line goes three spacings below the top one.
    const std::int32_t shown = n - m_iFirstShown;

    CVoskRCPtr<CVoskNiFontText> line = new CVoskNiFontText(m_uiRenderMode);
    const float x = m_kRect.m_left + 0.05f;
    const float y =
        m_kRect.m_top - CVoskNiFont::GLYPH_HEIGHT * m_fTextScale - float(shown) * m_fLineSpacing - 0.05f;
    line->Set(text, m_spFont.Get(), x, y, CVoskNiFontText::ALIGN_LEFT, m_fTextScale, m_afColor[0],
              m_afColor[1], m_afColor[2], m_afColor[3], 0.0f, 0.0f, 0.0f,
              NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f}, CVoskNiFontText::CLIP_NONE);
    // The id must be set before AddText, since the window finds the line again only by that id.
    line->SetId(m_kTexts.TakeNextId());
    if (!m_kTexts.AddText(line.Get()))
        return;
    if (!m_kLineIds.Add(line->GetId())) {
        // Takes the text back out, so the manager does not go on drawing a line the window cannot
        // reach.
        m_kTexts.RemoveText(line->GetId());
        return;
    }

    if (m_ucKeepHistory && std::int32_t(m_uiVisibleLines) + m_iFirstShown < n) {
        const std::int32_t old = m_iFirstShown;
        const std::int32_t count = static_cast<std::int32_t>(m_kLineIds.GetSize());
        const std::int32_t first = count - std::int32_t(m_uiVisibleLines);
        m_iFirstShown = first > 0 ? first : 0;
        MoveLines(old - m_iFirstShown);
        UpdateLineVisibility();
    }

    // The window is full. With 10 visible lines and 10 present, the new line sits in slot 10, just
    // below the last; the top line goes and the rest move up one. The test on n keeps the very
    // first line from removing itself when the visible count is 0.
    if (shown >= std::int32_t(m_uiVisibleLines) && n > 0) {
        if (m_ucKeepHistory) {
            if (CVoskNiFontText* first = GetLine(std::uint32_t(m_iFirstShown)))
                first->SetShown(false);
            ++m_iFirstShown;
        } else {
            // The index does not advance here: after the removal the next line slides into the
            // same place.
            const std::uint32_t index = std::uint32_t(m_iFirstShown);
            m_kTexts.RemoveText(m_kLineIds[index]);
            m_kLineIds.RemoveAt(index);
        }
        MoveLines(-1);
    }
}

void CVoskNiTextWindow::MoveLines(std::int32_t n)
{
    if (n == 0)
        return;
    for (std::uint32_t i = 0; i < m_kLineIds.GetSize(); ++i) {
        if (CVoskNiFontText* line = GetLine(i))
            line->SetPosition(line->GetX(), line->GetY() - float(n) * m_fLineSpacing);
    }
}

void CVoskNiTextWindow::UpdateLineVisibility()
{
    for (std::uint32_t i = 0; i < m_kLineIds.GetSize(); ++i) {
        if (CVoskNiFontText* line = GetLine(i)) {
            const std::int64_t index = i;
            // The sum is made in 64 bits, so a very large visible count cannot overflow it.
            line->SetShown(index >= m_iFirstShown && index < std::int64_t(m_iFirstShown) + m_uiVisibleLines);
        }
    }
}

void CVoskNiTextWindow::Scroll(std::int32_t n)
{
    const std::int32_t count = static_cast<std::int32_t>(m_kLineIds.GetSize());
    if (count == 0 || !m_ucKeepHistory)
        return;
    const std::int32_t old = m_iFirstShown;
    std::int64_t wanted = std::int64_t(old) + n;
    if (wanted > count - 1)
        wanted = count - 1;
    if (wanted < 0)
        wanted = 0;
    m_iFirstShown = static_cast<std::int32_t>(wanted);
    if (m_iFirstShown != old)
        MoveLines(old - m_iFirstShown);
    UpdateLineVisibility();
}

void CVoskNiTextWindow::ScrollToTop() { Scroll(-m_iFirstShown); }

void CVoskNiTextWindow::SetPosition(float x, float y)
{
    // Lines and pictures shift by the difference from the old corner, so they keep their places
    // relative to the window.
    const float dx = x - m_kRect.m_left;
    const float dy = y - m_kRect.m_bottom;
    for (std::uint32_t i = 0; i < m_kLineIds.GetSize(); ++i) {
        if (CVoskNiFontText* line = GetLine(i))
            line->SetPosition(line->GetX() + dx, line->GetY() + dy);
    }
    for (const CVoskRCPtr<CVoskNiScreenPolyBitmap>& bitmap : m_kBitmaps) {
        const NiRect<float>& rect = bitmap->GetRect();
        bitmap->SetPosition(rect.m_left + dx, rect.m_bottom + dy);
    }
    m_kRect.m_right += dx;
    m_kRect.m_top += dy;
    m_kRect.m_left = x;
    m_kRect.m_bottom = y;
}

void CVoskNiTextWindow::Render()
{
    for (const CVoskRCPtr<CVoskNiScreenPolyBitmap>& bitmap : m_kBitmaps)
        bitmap->Render();
    m_kTexts.Render();
}
