// Edit grid (see VoskMenuControlEditGrid.h).
#include "menu/framework/controls/VoskMenuControlEditGrid.h"

#include "engine/scene/NiNode.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/controls/VoskMenuCharacterSet.h"
#include "menu/framework/text/VoskMenuText.h"

#include <algorithm>
#include <vector>

// Keeps two arrays of cells, one for the characters on offer and one for the entered text, and
// turns actions and keys into edits of m_sText. Refresh builds both arrays; MoveCursorTo,
// OnActionPressed and TypeCharacter begin with KeepCellsCurrent, so changed counts rebuild the
// cells before an index is used. From there MoveCursor shifts the highlight, TypeCharacter edits
// the text and ShowText repaints the row. Menu events run in the middle of this and may destroy
// the grid or change its counts, so code that continues after them holds a weak handle and checks
// the counts again.
VoskMenuImplementTypeRecord(CVoskMenuControlEditGridCell, CVoskMenuObject);
VoskMenuImplementTypeRecord(CVoskMenuControlEditGrid, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlEditGridType, CVoskMenuControlInteractiveType);

namespace {

// (value + count + step) mod count, for a count of at least 1.
std::int32_t WrapCursor(std::int32_t value, std::int32_t count, std::int32_t step)
{
    // The sum is taken in 64 bits so that a large count cannot overflow. With 6 columns, 0
    // stepping by -1 gives 5 and 5 stepping by 1 gives 0; the second modulo brings a negative
    // remainder back into range.
    const std::int64_t n = count;
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(value) + n + step) % n + n) % n);
}

} // namespace

// --- Cells.

CVoskMenuControlEditGridCell::CVoskMenuControlEditGridCell(CVoskMenuControlEditGrid* grid, NiNode* node,
                                                           std::int32_t column, std::int32_t row)
    : m_spAnimations(new CVoskMenuAnimationManager), m_kGrid(grid), m_spNode(node), m_iColumn(column),
      m_iRow(row)
{
    m_spAnimations->SetNode(node);
}

// The manager is reference counted and may outlive the cell, so its queue is emptied here instead
// of relying on its destruction.
CVoskMenuControlEditGridCell::~CVoskMenuControlEditGridCell() { m_spAnimations->Clear(); }

void CVoskMenuControlEditGridCell::Select()
{
    // Without this guard a repeated call would queue the highlight animations a second time.
    if (m_ucSelected)
        return;
    m_ucSelected = 1;
    auto* grid = static_cast<CVoskMenuControlEditGrid*>(m_kGrid.Get());
    m_spAnimations->Queue(new CVoskMenuAnimationEditGridRef(grid, VoskString("Select"), false, false, false));
    m_spAnimations->Queue(new CVoskMenuAnimationEditGridRef(grid, VoskString("Selected"), true, true, false));
}

void CVoskMenuControlEditGridCell::Deselect()
{
    if (!m_ucSelected)
        return;
    m_ucSelected = 0;
    auto* grid = static_cast<CVoskMenuControlEditGrid*>(m_kGrid.Get());
    m_spAnimations->Queue(
        new CVoskMenuAnimationEditGridRef(grid, VoskString("Deselect"), false, false, false));
}

void CVoskMenuControlEditGridCell::ShowCharacter(char c)
{
    // A cell starts with character 0, so the first fill space still counts as a change and gets
    // built. The character is stored before the node test, which lets GetCharacter answer for a
    // cell without a node.
    if (c == m_cCharacter)
        return;
    m_cCharacter = c;
    if (!m_spNode)
        return;
    const VoskString text(c, 1);
    // Walks the subtree with an explicit stack instead of recursion. A node that carries a menu
    // text still has its children visited, so nested texts change too.
    std::vector<NiNode*> pending{m_spNode.Get()};
    while (!pending.empty()) {
        NiNode* node = pending.back();
        pending.pop_back();
        if (auto* menuText =
                VoskMenuCast<CVoskMenuText>(CVoskGameObjectNiNodeExtraData::FindGameObject(node))) {
            CVoskMenuTextGenerator& generator = menuText->GetGenerator();
            generator.SetText(text);
            generator.SetTextID(-1);
            generator.BuildText();
        }
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                pending.push_back(child);
    }
}

void CVoskMenuControlEditGridCell::Update(const CVoskGameFrameContext& context)
{
    // This extra reference keeps the manager alive until its update returns, even if an
    // animation's end leads to the cell being dropped.
    CVoskRCPtr<CVoskMenuAnimationManager> animations(m_spAnimations);
    animations->Update(context);
}

CVoskMenuAnimationEditGridRef::CVoskMenuAnimationEditGridRef(CVoskMenuControlEditGrid* grid,
                                                             const VoskString& name, bool loop, bool yield,
                                                             bool hurry)
    : CVoskMenuAnimationNameRef(name, loop, yield, hurry), m_sName(name), m_kGrid(grid)
{
}

// Makes a fresh copy on each call, because cells sharing the grid's animation would also share its
// time. The member keeps the returned raw pointer alive until the next call or OnStop. A dead
// grid, a missing manager or an unknown name gives null.
CVoskMenuAnimation* CVoskMenuAnimationEditGridRef::GetAnimation()
{
    m_spAnimation.Release();
    auto* grid = static_cast<CVoskMenuControlEditGrid*>(m_kGrid.Get());
    CVoskMenuAnimationManager* own = grid ? grid->GetAnimationManager() : nullptr;
    const CVoskMenuAnimation* shared = own ? own->FindAnimation(m_sName.GetChars()) : nullptr;
    if (!shared)
        return nullptr;
    // The same range and duration, with a time of its own for this cell.
    const double frames =
        std::abs(static_cast<double>(shared->GetEndFrame()) - static_cast<double>(shared->GetStartFrame()));
    // Frames 0 to 60 at speed 1.0 give 60 / 30 = 2.0. The absolute difference lets a range that
    // runs backwards work too, and a single frame or a speed that is not positive gives 0 instead
    // of a division by zero.
    const double duration = frames > 0.0 && shared->GetSpeed() > 0.0f
                                ? frames / (static_cast<double>(shared->GetSpeed()) * 30.0)
                                : 0.0;
    m_spAnimation = new CVoskMenuAnimation(shared->GetName(), shared->GetStartFrame(), shared->GetEndFrame(),
                                           static_cast<float>(duration));
    return m_spAnimation.Get();
}

// --- Grid.

CVoskMenuControlEditGrid::CVoskMenuControlEditGrid(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_kBackSpace("BackSpace", '~', false),
      m_kCharacters("Characters", VoskString(kMenuDefaultCharacters), false),
      m_kColCount("ColCount", 6, false), m_kRowCount("RowCount", 6, false),
      m_kTextLength("TextLength", 8, false)
{
    for (CVoskMenuPropertyBase* property : std::initializer_list<CVoskMenuPropertyBase*>{
             &m_kBackSpace, &m_kCharacters, &m_kColCount, &m_kRowCount, &m_kTextLength})
        property->SetOwner(this);
}

CVoskMenuControlEditGrid::~CVoskMenuControlEditGrid() = default;

void CVoskMenuControlEditGrid::UnlinkAll()
{
    // Clearing the built flag along with the cells stops KeepCellsCurrent from building them again
    // until Refresh is called.
    m_aGridCells.RemoveAll(true);
    m_aTextCells.RemoveAll(true);
    m_ucBuilt = 0;
    CVoskMenuControlInteractive::UnlinkAll();
}

std::int32_t CVoskMenuControlEditGrid::GetColumns() const
{
    return std::clamp(m_kColCount.GetRequested(), 1, kMaxCells);
}

std::int32_t CVoskMenuControlEditGrid::GetRows() const
{
    // The row limit depends on the columns in use: 300 columns allow 65535 / 300 = 218 rows.
    // GetColumns is at least 1, so the division is valid and the upper bound never falls below 1.
    return std::clamp(m_kRowCount.GetRequested(), 1, kMaxCells / GetColumns());
}

std::int32_t CVoskMenuControlEditGrid::GetTextLength() const
{
    return std::clamp(m_kTextLength.GetRequested(), 0, kMaxCells);
}

std::int32_t CVoskMenuControlEditGrid::IndexOfChar(char c) const
{
    // The limit is the number of cells, so on a 6 x 6 grid a character at position 36 or later is
    // reported as -1 even though the string holds it.
    return VoskMenuIndexOfChar(m_kCharacters.GetRequested(), c,
                               static_cast<std::uint32_t>(GetColumns()) *
                                   static_cast<std::uint32_t>(GetRows()));
}

void CVoskMenuControlEditGrid::Update(const CVoskGameFrameContext& context)
{
    // The base update may run code that destroys this grid, so the members are touched again only
    // if the handle still resolves.
    CVoskGameObjectWeak self(this);
    CVoskMenuControlInteractive::Update(context);
    if (!self.Get())
        return;
    for (auto* cells : {&m_aGridCells, &m_aTextCells}) {
        for (std::uint32_t i = 0; i < cells->GetSize(); ++i) {
            // Holds the cell during its update, since a rebuild meanwhile would drop the array's
            // reference; the size is read again at each step for the same reason.
            CVoskRCPtr<CVoskMenuControlEditGridCell> cell((*cells)[i]);
            if (cell.IsValid())
                cell->Update(context);
        }
    }
}

void CVoskMenuControlEditGrid::Refresh()
{
    const std::int32_t columns = GetColumns();
    const std::int32_t rows = GetRows();
    const std::int32_t textLength = GetTextLength();
    if (columns != m_kColCount.GetRequested() || rows != m_kRowCount.GetRequested())
        VoskLevelLog("Edit grid '%s': %d x %d cells asked, %d x %d used", GetName().GetChars(),
                     m_kColCount.GetRequested(), m_kRowCount.GetRequested(), columns, rows);
    const VoskString characters = m_kCharacters.GetRequested();
    const std::int32_t cells = columns * rows;
    if (characters.GetLength() > cells)
        VoskLevelLog("Edit grid '%s': %d characters for %d cells, the rest is left off the grid",
                     GetName().GetChars(), characters.GetLength(), cells);
    NiAVObject* scene = GetSceneNode();
    auto findCell = [scene](const VoskString& name) {
        return scene ? NiDynamicCast<NiNode>(scene->FindByName(name.GetChars())) : nullptr;
    };

    m_aTextCells.RemoveAll(true);
    for (std::int32_t i = 0; i < textLength; ++i) {
        NiNode* node =
            findCell(VoskString::Format("%sChar_%02u", GetName().GetChars(), static_cast<unsigned>(i)));
        // A refused cell ends the row early. ShowText goes by the array's real size, not by the
        // text length.
        if (!m_aTextCells.Add(
                CVoskRCPtr<CVoskMenuControlEditGridCell>(new CVoskMenuControlEditGridCell(this, node, i, 0))))
            break;
    }
    m_aGridCells.RemoveAll(true);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            // Names put the column first, but cells are stored row by row: with 6 columns, column
            // 2 of row 1 is "Cell_02_01" at index 1 * 6 + 2 = 8. A missing node still gets a cell,
            // which keeps the later indices in step with the character string.
            NiNode* node = findCell(VoskString::Format("%sCell_%02u_%02u", GetName().GetChars(),
                                                       static_cast<unsigned>(c), static_cast<unsigned>(r)));
            m_aGridCells.Add(
                CVoskRCPtr<CVoskMenuControlEditGridCell>(new CVoskMenuControlEditGridCell(this, node, c, r)));
        }
    }
    // CursorCell computes its index from these counts, so they have to be recorded before the
    // cursor's cell is selected below.
    m_iBuiltColumns = columns;
    m_iBuiltRows = rows;
    m_iBuiltTextLength = textLength;
    m_ucBuilt = 1;

    // The old text cursor may point into the new row; deselecting there does nothing, because new
    // cells start unselected.
    ShowText();
    for (std::uint32_t i = 0; i < m_aGridCells.GetSize(); ++i)
        m_aGridCells[i]->ShowCharacter(i < static_cast<std::uint32_t>(characters.GetLength())
                                           ? characters[static_cast<int>(i)]
                                           : m_cFill);
    // A cursor outside smaller counts moves to the grid's last column or row.
    m_iCursorColumn = std::clamp(m_iCursorColumn, 0, columns - 1);
    m_iCursorRow = std::clamp(m_iCursorRow, 0, rows - 1);
    // Highlights directly instead of through MoveCursor, so a rebuild runs no cursor events even
    // when the clamp moved the cursor.
    if (CVoskMenuControlEditGridCell* cell = CursorCell())
        cell->Select();
}

void CVoskMenuControlEditGrid::KeepCellsCurrent()
{
    // Compares the counts in use, not those asked for: ColCount going from 0 to 1 stays at 1
    // column and rebuilds nothing. New characters with the same counts are not noticed here and
    // show after a Refresh.
    if (m_ucBuilt && (GetColumns() != m_iBuiltColumns || GetRows() != m_iBuiltRows ||
                      GetTextLength() != m_iBuiltTextLength))
        Refresh();
}

CVoskMenuControlEditGridCell* CVoskMenuControlEditGrid::CursorCell() const
{
    const std::int64_t index = static_cast<std::int64_t>(m_iCursorRow) * m_iBuiltColumns + m_iCursorColumn;
    return index >= 0 && index < m_aGridCells.GetSize()
               ? m_aGridCells[static_cast<std::uint32_t>(index)].Get()
               : nullptr;
}

void CVoskMenuControlEditGrid::MoveCursor(std::int32_t column, std::int32_t row)
{
    // The old cell must be deselected before the members change, because CursorCell reads them.
    // Events come last so that handlers see the new position, and a caller that goes on afterwards
    // must check that the grid still exists.
    if (CVoskMenuControlEditGridCell* cell = CursorCell())
        cell->Deselect();
    m_iCursorColumn = column;
    m_iCursorRow = row;
    if (CVoskMenuControlEditGridCell* cell = CursorCell())
        cell->Select();
    InvokeMenuEvents(m_kCursorEvents, this, this);
}

void CVoskMenuControlEditGrid::MoveCursorTo(char c)
{
    KeepCellsCurrent();
    const std::int32_t index = IndexOfChar(c);
    if (index < 0)
        return;
    // Index 8 with 6 columns is column 2, row 1. Cursor events run even when the cursor is already
    // there, unlike for the direction actions.
    MoveCursor(index % GetColumns(), index / GetColumns());
}

bool CVoskMenuControlEditGrid::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    KeepCellsCurrent();
    std::int32_t column = m_iCursorColumn;
    std::int32_t row = m_iCursorRow;
    switch (action) {
    case ACTION_LEFT:
        column = WrapCursor(column, GetColumns(), -1);
        break;
    case ACTION_RIGHT:
        column = WrapCursor(column, GetColumns(), 1);
        break;
    case ACTION_UP:
        row = WrapCursor(row, GetRows(), -1);
        break;
    case ACTION_DOWN:
        row = WrapCursor(row, GetRows(), 1);
        break;
    case ACTION_SELECT: {
        const VoskString& characters = m_kCharacters.GetRequested();
        const std::int64_t index = static_cast<std::int64_t>(m_iCursorRow) * GetColumns() + m_iCursorColumn;
        // Past the end of the string the cell shows the fill character, so that is what gets
        // typed; TypeCharacter ignores it unless the grid also offers it.
        TypeCharacter(index < characters.GetLength() ? characters[static_cast<int>(index)] : m_cFill);
        return true;
    }
    default:
        return CVoskMenuControlInteractive::OnActionPressed(action, extra);
    }
    // On a grid one cell wide or high the wrap returns to the same place, and then no events run.
    if (column != m_iCursorColumn || row != m_iCursorRow)
        MoveCursor(column, row);
    return true;
}

bool CVoskMenuControlEditGrid::HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift)
{
    const char c = VoskMenuKeyCharacter(device, key, shift, m_kBackSpace.GetRequested());
    if (IndexOfChar(c) < 0)
        return CVoskMenuControlInteractive::HandleInputEvent(device, key, shift);
    // Cursor events run inside MoveCursorTo and may remove the grid before the character is typed.
    CVoskGameObjectWeak self(this);
    MoveCursorTo(c);
    if (self.Get())
        TypeCharacter(c);
    return true;
}

void CVoskMenuControlEditGrid::TypeCharacter(char c)
{
    KeepCellsCurrent();
    const std::int32_t index = IndexOfChar(c);
    if (index < 0)
        return;
    // Handlers see the grid's own spelling: typing 'a' on a grid that holds 'A' reports 'A', while
    // the text receives 'a'.
    const char onGrid = m_kCharacters.GetRequested()[index];
    m_cLastChar = onGrid;
    CVoskGameObjectWeak self(this);
    // Runs before the length checks, so handlers also hear of a character that a full text then
    // refuses. A handler vetoes by setting the last character to one that is not on the grid;
    // setting another grid character does not replace what is typed.
    InvokeMenuEvents(m_kTypedEvents, this, this);
    if (!self.Get() || IndexOfChar(m_cLastChar) < 0)
        return; // removed, or the character was vetoed
    m_cLastChar = onGrid;
    KeepCellsCurrent(); // a handler may have changed the counts
    if (VoskMenuSameChar(c, m_kBackSpace.GetRequested())) {
        if (m_sText.IsEmpty())
            return;
        m_sText = m_sText.Mid(0, m_sText.GetLength() - 1);
    } else {
        // With a length of 8 the ninth character is dropped. Testing with >= also covers a text
        // left longer than a TextLength lowered since.
        if (m_sText.GetLength() >= GetTextLength())
            return;
        m_sText += c;
    }
    ShowText();
}

void CVoskMenuControlEditGrid::ShowText()
{
    for (std::uint32_t i = 0; i < m_aTextCells.GetSize(); ++i)
        m_aTextCells[i]->ShowCharacter(
            i < static_cast<std::uint32_t>(m_sText.GetLength()) ? m_sText[static_cast<int>(i)] : m_cFill);
    // The previous cursor can lie one past the last cell, or further after the row shrank, hence
    // the range check before deselecting.
    if (m_iTextCursor >= 0 && static_cast<std::uint32_t>(m_iTextCursor) < m_aTextCells.GetSize())
        m_aTextCells[static_cast<std::uint32_t>(m_iTextCursor)]->Deselect();
    // The highlight marks where the next character goes: "JOE" in 8 cells selects cell 3, and a
    // full row selects none.
    m_iTextCursor = m_sText.GetLength();
    if (static_cast<std::uint32_t>(m_iTextCursor) < m_aTextCells.GetSize())
        m_aTextCells[static_cast<std::uint32_t>(m_iTextCursor)]->Select();
}

CVoskMenuControlEditGridType::CVoskMenuControlEditGridType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}
CVoskMenuControlEditGridType::~CVoskMenuControlEditGridType() = default;
CVoskMenuControl* CVoskMenuControlEditGridType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlEditGrid(name, this);
}
