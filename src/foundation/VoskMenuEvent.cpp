// Menu events (see VoskMenuEvent.h).
#include "foundation/VoskMenuEvent.h"

CVoskMenuEvent::~CVoskMenuEvent() = default;

// The temporary counted pointer keeps the event referenced while Add runs.
void AddMenuEvent(CVoskMenuEventList& list, CVoskMenuEvent* event) { list.Add(CVoskRCPtr<CVoskMenuEvent>(event)); }
