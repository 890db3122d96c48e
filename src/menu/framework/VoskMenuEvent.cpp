// Menu events (see VoskMenuEvent.h).
#include "menu/framework/VoskMenuEvent.h"

#include "level/VoskLevelLog.h"

VoskMenuImplementTypeRecord(CVoskMenuEvent, CVoskMenuObject);

CVoskMenuEvent::~CVoskMenuEvent() = default;

void CVoskMenuEvent::Invoke(CVoskMenuNode* argument)
{
    if (m_kHandler)
        m_kHandler(argument);
}

bool AddMenuEvent(CVoskMenuEventList& list, CVoskMenuEvent* event)
{
    if (list.Add(CVoskRCPtr<CVoskMenuEvent>(event)))
        return true;
    // The refused reference was dropped again: a new event nobody else holds
    // has died with it.
    VoskLevelLog("Menu event list is full (%u entries): the handler is left out", list.GetSize());
    return false;
}

void InvokeMenuEvents(const CVoskMenuEventList& list, CVoskMenuNode* argument)
{
    const std::uint32_t count = list.GetSize();
    if (count == 0)
        return;
    // Most lists hold a handful of handlers: their copy lives on the stack.
    constexpr std::uint32_t kOnStack = 8;
    CVoskMenuEvent* local[kOnStack];
    CVoskMenuEvent** events = count <= kOnStack ? local : new CVoskMenuEvent*[count];
    for (std::uint32_t i = 0; i < count; ++i) {
        events[i] = list[i].Get();
        if (events[i])
            events[i]->AddRef();
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (CVoskMenuEvent* event = events[i]) {
            event->Invoke(argument);
            event->Release();
        }
    }
    if (events != local)
        delete[] events;
}
