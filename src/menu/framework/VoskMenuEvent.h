// The menus' handler record and the event lists that properties and windows
// call back through. Only the counted record and the list append live here so
// far; the bound handler comes with the menu framework.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

class CVoskMenuEvent : public CVoskRC {
public:
    CVoskMenuEvent() = default;
    ~CVoskMenuEvent() override;
};

using CVoskMenuEventList = CVoskArray<CVoskRCPtr<CVoskMenuEvent>>;

// Appends a counted reference to the event (null stays null) to the list.
void AddMenuEvent(CVoskMenuEventList& list, CVoskMenuEvent* event);
