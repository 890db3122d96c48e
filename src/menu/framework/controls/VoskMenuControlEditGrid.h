// The edit grid: a name entered on a grid of characters, as on a console
// pad. The direction actions move a cursor over the grid's cells (wrapping
// at every edge), MenuSelect types the character under it into a text of at
// most "TextLength" characters shown in a row of text cells, and the
// "BackSpace" character deletes the last one. Each cell is a scene node of
// the grid's scene ("<Name>Cell_<col>_<row>", "<Name>Char_<i>") that plays
// its own copy of the grid's "Select", "Selected" and "Deselect"
// animations, and shows its character through the menu texts below it.
#pragma once

#include "engine/core/NiRefObject.h"
#include "menu/framework/VoskMenuControlInteractive.h"

#include <cstdint>

class CVoskMenuControlEditGrid;
class NiNode;

// A cell of the grid or of the text row.
class CVoskMenuControlEditGridCell : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    // The cell's animations play on node (null: a cell that shows nothing).
    CVoskMenuControlEditGridCell(CVoskMenuControlEditGrid* grid, NiNode* node, std::int32_t column,
                                 std::int32_t row);
    ~CVoskMenuControlEditGridCell() override;

    // Highlights ("Select", then "Selected" looping) when not highlighted.
    void Select();
    // "Deselect" when highlighted.
    void Deselect();
    // Shows c in every menu text at or below the cell's node.
    void ShowCharacter(char c);
    void Update(const CVoskGameFrameContext& context);

    NiNode* GetNode() const { return m_spNode; }
    CVoskMenuAnimationManager* GetAnimations() const { return m_spAnimations.Get(); }
    std::int32_t GetColumn() const { return m_iColumn; }
    std::int32_t GetRow() const { return m_iRow; }
    char GetCharacter() const { return m_cCharacter; }
    bool IsSelected() const { return m_ucSelected != 0; }

private:
    CVoskRCPtr<CVoskMenuAnimationManager> m_spAnimations;
    CVoskGameObjectWeak m_kGrid;
    NiPointer<NiNode> m_spNode;
    std::int32_t m_iColumn;
    std::int32_t m_iRow;
    char m_cCharacter = 0;
    std::uint8_t m_ucSelected = 0;
};

// A cell's copy of one of the grid's own animations, by name; nothing when
// the grid has none of that name (or has died).
class CVoskMenuAnimationEditGridRef : public CVoskMenuAnimationNameRef {
public:
    CVoskMenuAnimationEditGridRef(CVoskMenuControlEditGrid* grid, const VoskString& name, bool loop,
                                  bool yield, bool hurry);
    CVoskMenuAnimation* GetAnimation() override;
    void OnStop() override { m_spAnimation.Release(); }

private:
    VoskString m_sName;
    CVoskGameObjectWeak m_kGrid;
    CVoskRCPtr<CVoskMenuAnimation> m_spAnimation;
};

class CVoskMenuControlEditGrid : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

        // Cells the grid and the text row hold at most each (the array limit).
        static constexpr std::int32_t kMaxCells = 65535;

    CVoskMenuControlEditGrid(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlEditGrid() override;

    // The grid's animations, the children, then every cell's animations.
    void Update(const CVoskGameFrameContext& context) override;
    void UnlinkAll() override;
    // Builds the cells from the scene and shows the characters and the text.
    void Refresh() override;
    // A key whose character is on the grid moves the cursor to it and types
    // it; Tab moves the focus; other keys go to the window.
    bool HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift) override;
    // The directions move the cursor, MenuSelect types.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;

    // Moves the cursor to the cell of c (case ignored) when c is on the grid.
    void MoveCursorTo(char c);
    // Types c (as given), or deletes for "BackSpace", after the typed events.
    void TypeCharacter(char c);
    // The first index of c on the grid (case ignored), or -1; characters
    // beyond the grid's cells are not on it.
    std::int32_t IndexOfChar(char c) const;

    bool AddCursorEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kCursorEvents, event); }
    bool AddTypedEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kTypedEvents, event); }
    char GetLastChar() const { return m_cLastChar; }
    void SetLastChar(char c) { m_cLastChar = c; }
    const VoskString& GetText() const { return m_sText; }
    std::int32_t GetCursorColumn() const { return m_iCursorColumn; }
    std::int32_t GetCursorRow() const { return m_iCursorRow; }
    std::int32_t GetTextCursor() const { return m_iTextCursor; }
    std::uint32_t GetGridCellCount() const { return m_aGridCells.GetSize(); }
    CVoskMenuControlEditGridCell* GetGridCell(std::uint32_t i) const { return m_aGridCells[i].Get(); }
    std::uint32_t GetTextCellCount() const { return m_aTextCells.GetSize(); }
    CVoskMenuControlEditGridCell* GetTextCell(std::uint32_t i) const { return m_aTextCells[i].Get(); }

    // The counts in use: "ColCount" and "RowCount" of at least 1 whose
    // product fits the cells, "TextLength" within 0 and the cells.
    std::int32_t GetColumns() const;
    std::int32_t GetRows() const;
    std::int32_t GetTextLength() const;

    CVoskMenuPropertyChar& GetBackSpace() { return m_kBackSpace; }
    CVoskMenuPropertyString& GetCharacters() { return m_kCharacters; }
    CVoskMenuPropertyInt& GetColCount() { return m_kColCount; }
    CVoskMenuPropertyInt& GetRowCount() { return m_kRowCount; }
    CVoskMenuPropertyInt& GetTextLengthProperty() { return m_kTextLength; }

private:
    // The cell under the cursor, or null.
    CVoskMenuControlEditGridCell* CursorCell() const;
    void MoveCursor(std::int32_t column, std::int32_t row);
    // Rebuilds the cells when the counts changed since they were built.
    void KeepCellsCurrent();
    void ShowText();

    CVoskMenuPropertyChar m_kBackSpace;
    CVoskMenuPropertyString m_kCharacters;
    CVoskMenuPropertyInt m_kColCount;
    CVoskMenuPropertyInt m_kRowCount;
    std::int32_t m_iCursorColumn = 0;
    std::int32_t m_iCursorRow = 0;
    CVoskArray<CVoskRCPtr<CVoskMenuControlEditGridCell>> m_aGridCells;
    CVoskMenuPropertyInt m_kTextLength;
    VoskString m_sText;
    std::int32_t m_iTextCursor = 0;
    CVoskArray<CVoskRCPtr<CVoskMenuControlEditGridCell>> m_aTextCells;
    char m_cFill = ' ';
    CVoskMenuEventList m_kCursorEvents;
    char m_cLastChar = 0;
    CVoskMenuEventList m_kTypedEvents;
    // The counts the cells were built with; built once Refresh has run.
    std::int32_t m_iBuiltColumns = 0;
    std::int32_t m_iBuiltRows = 0;
    std::int32_t m_iBuiltTextLength = 0;
    std::uint8_t m_ucBuilt = 0;
};

class CVoskMenuControlEditGridType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlEditGridType(const VoskString& name = VoskString("ControlEditGrid"));
    ~CVoskMenuControlEditGridType() override;
    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
