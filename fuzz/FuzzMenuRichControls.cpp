// The rich menu controls (carousels, the character wheel, the edit grid, the
// slider, the progress bar with its items, the state control) made from node
// texts that come from the input ("ItemCount", "Items", "Characters",
// "ColCount", "RowCount", "TextLength", "CurrentItem", "FramesPerItem",
// "ScrollTime", "Count", "Position", "Progress", "Index", ...), then driven
// by 500 menu actions, typed keys, pointer picks, property changes,
// refreshes, removals and frames of odd lengths. No fault, no read past an
// array, no division by zero, and the grid's cursor stays on its cells.
#include "FuzzCommon.h"
#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlEditGrid.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/controls/VoskMenuControlProgress.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "menu/framework/controls/VoskMenuControlState.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One control to build: its name is given to the scene node and to the window's field alike, and
// each child becomes an empty node under it.
struct SControlNode {
    const char* name;
    const char* type;
    std::vector<const char*> children;
};

// The controls of the fuzzed window, each with the child nodes its settings
// may name; the label receives the wheel's text.
const SControlNode kControls[] = {
    {"CrsPlain", "ControlCarousel", {}},
    {"CrsSimple", "ControlCarouselSimple", {"Strip"}},
    {"CrsText", "ControlCarouselText", {"Txt"}},
    {"EdtName", "ControlEdit", {"Wheel"}},
    {"GrdName",
     "ControlEditGrid",
     {"GrdNameCell_00_00", "GrdNameCell_01_00", "GrdNameChar_00", "GrdNameChar_01"}},
    {"LblName", "ControlLabel", {}},
    {"SldVolume", "ControlSlider", {"Thumb"}},
    {"PrgBar", "ControlProgress", {}},
    {"PrgItem0", "ControlProgressItem", {}},
    {"PrgItem1", "ControlProgressItem", {}},
    {"StaLamp", "ControlState", {}},
};
constexpr int kControlCount = static_cast<int>(sizeof(kControls) / sizeof(kControls[0]));
// Part 0 holds the action bytes and part 1 + i the node text of kControls[i], so a control added
// to the table needs a default at the same place.
constexpr int kParts = 1 + kControlCount;

// Several defaults already contradict themselves, such as a slider at position 9 with a count of
// 0, a state 5 of 3 states and a progress item with index -3, so those cases are met even before
// the input changes a text.
const char* const kDefaults[kParts] = {
    "\x01\x12\x23\x34\x45\x56\x67\x78\x89\x9a\xab\xbc\xcd\xde\xef\xf0",
    "[Properties]\r\nItemCount=5\r\nCurrentItem=2\r\n[Animations]\r\nFocussed_ITEM2_TO_Focussed_ITEM3=0,"
    "10\r\n",
    "[Properties]\r\nCarousel=Strip\r\nItemCount=4\r\nFramesPerItem=10\r\nScrollTime=-20\r\n",
    "[Properties]\r\nTextNode=Txt\r\nItemCount=3\r\nText0=Red\r\nText1=Green\r\nTextID2=4\r\n",
    "[Properties]\r\nCarousel=Wheel\r\nItems=AB~\r\nLabel=LblName\r\nCurrentItem=z\r\n",
    "[Properties]\r\nColCount=0\r\nRowCount=3\r\nTextLength=2\r\nCharacters=ABCDEFGHIJ\r\n"
    "[Animations]\r\nSelect=0,10\r\nSelected=10,20,50\r\nDeselect=20,0\r\n",
    "[Properties]\r\nText=Hi\r\n",
    "[Properties]\r\nCount=0\r\nPosition=9\r\nThumb=Thumb\r\nScrollTime=-1\r\n",
    "[Properties]\r\nProgress=12\r\n",
    "[Properties]\r\nProgressControl=PrgBar\r\nIndex=0\r\n",
    "[Properties]\r\nProgressControl=PrgBar\r\nIndex=-3\r\n",
    "[Properties]\r\nStateCount=3\r\nCurrentState=5\r\n[Animations]\r\n2_TO_5=0,10\r\n5=10,20,50\r\n",
};

// The index must lie within the table. The result may be null, for a control that was not made or
// has been removed, so the steps ask again each time and do not keep the pointer.
CVoskMenuControl* ControlOf(const std::vector<std::unique_ptr<CVoskMenuControlField>>& fields, int index)
{
    return fields[static_cast<std::size_t>(index)] ? fields[static_cast<std::size_t>(index)]->GetControl()
                                                   : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    VoskSetLevelLogSink(&FuzzQuietLog, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    const std::string& actions = parts[0];

    // The window type gets raw pointers to these fields, and they are read again after the level
    // is gone, so they are declared before the level and outlive it. Each is allocated on its own,
    // which keeps its address when the vector grows.
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    for (const SControlNode& control : kControls)
        fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(control.name)));

    NiPointer<NiNode> root(new NiNode);
    root->SetName("Scene Root");
    auto* windowNode = new NiNode;
    windowNode->SetName("ScrFuzz");
    windowNode->AddExtraData(new NiStringExtraData("[General]\r\nType=AppWindow\r\nName=WinFuzz\r\n"
                                                   "[Properties]\r\nVisible=1\r\n"));
    root->AttachChild(windowNode);
    for (int i = 0; i < kControlCount; ++i) {
        auto* node = new NiNode;
        node->SetName(kControls[i].name);
        // The input's text follows the type line directly, so it has to open its own [Properties]
        // section, and it may add further keys to [General] before that.
        const std::string text =
            std::string("[General]\r\nType=") + kControls[i].type + "\r\n" + parts[1 + i];
        node->AddExtraData(new NiStringExtraData(text.c_str()));
        for (const char* childName : kControls[i].children) {
            auto* child = new NiNode;
            child->SetName(childName);
            node->AttachChild(child);
        }
        windowNode->AttachChild(node);
    }

    CVoskRCPtr<CVoskMenuLevel> level(new CVoskMenuLevel);
    auto* windowType = new menu_test::PlainWindowType;
    CVoskMenuWindow* window = nullptr;
    // The type reports the window it makes through this pointer, so window stays null if creation
    // makes none; hence the test before RefreshControls.
    windowType->made = &window;
    for (auto& field : fields)
        windowType->fields.push_back(field.get());
    // The types, the window's fields and the scene must all be in place before CreateAllNow, which
    // walks the nodes and makes their objects in one go.
    level->RegisterGameObjectType(windowType);
    level->RegisterNodeTypes();
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    {
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
    }
    CVoskGameObjectWeak windowHandle(window);
    if (window)
        window->RefreshControls();

    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    // Zero, negative, huge and infinite frame lengths are all in the list; the slider's scroll
    // time is drawn from it too.
    const float deltas[] = {0.0f,  0.01f, 0.1f, 1.0f, 1.0e9f, std::numeric_limits<float>::infinity(),
                            -0.5f, 0.03f};
    const std::int32_t values[] = {0,
                                   1,
                                   -1,
                                   3,
                                   7,
                                   36,
                                   1000,
                                   100000,
                                   std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min()};
    for (std::size_t step = 0; step < 500; ++step) {
        // Each step takes two bytes and reads the actions round. With 16 bytes step 8 starts over;
        // with an odd length, say 3, the steps read bytes 0 and 1, 2 and 0, then 1 and 2, so a
        // byte changes its role from round to round. No actions at all count as zeros.
        const auto byte = [&actions, step](std::size_t offset) {
            return actions.empty() ? std::uint8_t{0}
                                   : static_cast<std::uint8_t>(actions[(step * 2 + offset) % actions.size()]);
        };
        const std::uint8_t a = byte(0);
        const std::uint8_t b = byte(1);
        // One byte picks both control and action. For a = 0x23 (35), 35 % 11 = 2 gives CrsText and
        // 35 >> 3 = 4 gives the pointer pick; b = 0x34 (52) then gives values[2], which is -1.
        CVoskMenuControl* control = ControlOf(fields, a % kControlCount);
        const std::int32_t value = values[b % 10];
        switch ((a >> 3) % 12) {
        case 0:
        case 1:
        case 2:
            // Reaches the five actions numbered from ACTION_LEFT on; three of the twelve cases
            // lead here, so moves are more frequent than the other steps.
            if (control)
                control->OnActionPressed(CVoskMenuControl::ACTION_LEFT + b % 5, 0);
            break;
        case 3:
            if (control)
                control->HandleInputEvent(nullptr, b % KEYB_COUNT, b & 0x80);
            break;
        case 4:
            // The pointer text is set before the press, so that the press finds this item number;
            // it may be negative or far beyond the control's items.
            level->SetPointerText(VoskString::Format("[Mouse]\r\nItem=%d\r\n", value));
            if (control)
                control->OnPointerPressed(0, 0, 0);
            break;
        case 5:
            // This setting belongs to the whole level and holds for all controls until a later
            // step changes it.
            level->SetImmediate(b & 1);
            break;
        case 6:
            // A screen changes the counts and items after the window has loaded.
            if (auto* simple = VoskMenuCast<CVoskMenuControlCarouselSimple>(control)) {
                // The last two decimal digits of b choose two values independently: b = 84 gives
                // values[4] = 7 as the count and values[8], the largest integer, as the frames per
                // item. The branches below use the same pair.
                simple->GetItemCount().Set(value);
                simple->GetFramesPerItem().Set(values[(b / 10) % 10]);
                simple->GetScrollTime().Set(static_cast<float>(value) * 0.01f);
            } else if (auto* plain = VoskMenuCast<CVoskMenuControlCarousel>(control)) {
                plain->GetItemCount().Set(value);
                // The step comes after the new count, so the target is judged against a count that
                // may be zero or negative.
                plain->StepTo(values[(b / 10) % 10]);
            } else if (auto* text = VoskMenuCast<CVoskMenuControlCarouselText>(control)) {
                text->GetItemCount().Set(value);
                text->SetCurrentItem(values[(b / 10) % 10]);
                // Writing the property directly goes past SetCurrentItem, so UpdateText can meet
                // an item outside the count.
                text->GetCurrentItem().Set(value);
                text->UpdateText();
            } else if (auto* edit = VoskMenuCast<CVoskMenuControlEdit>(control)) {
                // Gives two letters and "~": b = 30 makes "Ec~". The current item is the byte
                // itself, so it is often a character the list does not have.
                edit->GetItems().Set(VoskString::Format("%c%c~", 'A' + b % 26, 'a' + b % 7));
                edit->GetCurrentItem().Set(static_cast<char>(b));
                edit->SetLastChar(static_cast<char>(value));
            } else if (auto* slider = VoskMenuCast<CVoskMenuControlSlider>(control)) {
                // Count and position are set apart from each other, so the position may lie beyond
                // the count or below zero.
                slider->GetCount().Set(value);
                slider->GetPosition().Set(values[(b / 10) % 10]);
                slider->GetScrollTime().Set(deltas[b % 8]);
            } else if (auto* bar = VoskMenuCast<CVoskMenuControlProgress>(control)) {
                bar->GetProgress().Set(value);
            } else if (auto* item = VoskMenuCast<CVoskMenuControlProgressItem>(control)) {
                item->GetIndex().Set(value);
                item->GetSelected().Set(b & 1);
            } else if (auto* state = VoskMenuCast<CVoskMenuControlState>(control)) {
                state->GetStateCount().Set(values[(b / 10) % 10]);
                state->GetCurrentState().Set(value);
            } else if (auto* grid = VoskMenuCast<CVoskMenuControlEditGrid>(control)) {
                // Each change of counts rebuilds the cells at the next move, and
                // every refresh rebuilds them: counts of a few dozen keep 500
                // actions from making millions of cells (the node text may still
                // ask for the whole array limit, built once).
                grid->GetColCount().Set(value % 40);
                // The remainder keeps the sign: the smallest integer gives -8, the largest 7, and
                // 1000 gives 0, so the counts stay between -8 and 36 and still include zero and
                // negatives.
                grid->GetRowCount().Set(values[(b / 10) % 10] % 40);
                grid->GetTextLengthProperty().Set(values[(b / 3) % 10] % 40);
            }
            break;
        case 7:
            // A grid the node text made huge is refreshed at creation only.
            if (auto* grid = VoskMenuCast<CVoskMenuControlEditGrid>(control);
                grid && grid->GetGridCellCount() + grid->GetTextCellCount() > 4096)
                break;
            // The break for a huge grid leaves only the switch, so the cursor check after it still
            // runs in that step.
            if (control)
                control->Refresh();
            break;
        case 8:
            // One value of b in sixteen removes the control. It is not made again, so later steps
            // that pick it find null.
            if (control && (b & 15) == 0)
                level->RemoveGameObject(control);
            break;
        case 9:
            if (auto* grid = VoskMenuCast<CVoskMenuControlEditGrid>(control)) {
                // Moving to the character and typing it are separate calls, and bytes from 128 up
                // become negative where char is signed.
                grid->MoveCursorTo(static_cast<char>(b));
                grid->TypeCharacter(static_cast<char>(b));
            } else if (auto* edit = VoskMenuCast<CVoskMenuControlEdit>(control)) {
                edit->TurnTo(static_cast<char>(b));
                edit->SelectCharacter(static_cast<char>(b));
            }
            break;
        default:
            // The clock goes on by 0.02 whatever the frame length says, so an infinite or negative
            // step never spoils the time itself.
            context.m_fDelta = deltas[b % 8];
            context.m_fTime += 0.02f;
            level->Update(context);
            break;
        }
        // Index 4 is GrdName's place in kControls and has to follow it if the table is reordered.
        // The check runs after every step, whichever control the step acted on, until the grid is
        // removed.
        if (auto* grid = VoskMenuCast<CVoskMenuControlEditGrid>(ControlOf(fields, 4))) {
            // The cursor stays on the cells as built (changed counts rebuild
            // them only at the next move), whose last cell is the far corner.
            FUZZ_CHECK(grid->GetCursorColumn() >= 0 && grid->GetCursorRow() >= 0);
            // Without cells there is no corner to compare with, and only the lower bounds above
            // apply.
            if (const std::uint32_t cells = grid->GetGridCellCount()) {
                const CVoskMenuControlEditGridCell* corner = grid->GetGridCell(cells - 1);
                FUZZ_CHECK(grid->GetCursorColumn() <= corner->GetColumn() &&
                           grid->GetCursorRow() <= corner->GetRow());
            }
            // The text cursor must stand right behind the last character after every step, also
            // when the text length was just changed.
            FUZZ_CHECK(grid->GetTextCursor() == grid->GetText().GetLength());
        }
    }
    // The level goes while the fields are still alive, so the loop can see that each field has let
    // go of its control, whether the control was removed on the way or went with the level.
    level.Release();
    for (auto& field : fields)
        FUZZ_CHECK(field->GetControl() == nullptr);
    return 0;
}
