// Menu events (see VoskMenuEvent.h).
#include "menu/framework/VoskMenuEvent.h"

CVoskMenuEvent::~CVoskMenuEvent() = default;

void AddMenuEvent(CVoskMenuEventList& list, CVoskMenuEvent* event)
{
    list.Add(CVoskRCPtr<CVoskMenuEvent>(event));
}
