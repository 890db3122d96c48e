// The device selection dialog's window: three drop-down lists with labels, a
// check box and OK / Cancel, drawn with SDL and a system font, used with
// keyboard and mouse. It shows what its controller describes and reports the
// player's changes back; the choices themselves live with the controller.
#pragma once

#include <string>
#include <vector>

namespace devdlg {

struct ListView {
    std::string label;
    std::vector<std::string> items;
    int selection = -1;
};

struct View {
    std::string title;
    ListView lists[3];
    std::string checkText;
    bool checked = false;
};

class Controller {
public:
    virtual ~Controller() = default;
    // The dialog as it stands now (asked again after every change).
    virtual void Describe(View& view) = 0;
    virtual void Select(int list, int item) = 0;
    // A double click on an item; true when it confirms the dialog.
    virtual bool Activate(int list, int item) = 0;
    virtual void SetCheck(bool checked) = 0;
};

enum class Outcome {
    Ok,
    Cancel,
    Unavailable, // no window could be opened
};

// Runs the dialog modally until OK, Cancel or the window is closed.
Outcome RunDialog(Controller& controller);
// True when windows can be shown to a player (not under the offscreen or
// dummy video drivers).
bool HasDisplay();
// A modal error box; on stderr where no display is there.
void ShowMessage(const char* caption, const char* text);

} // namespace devdlg
