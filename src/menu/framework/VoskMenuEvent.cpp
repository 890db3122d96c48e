// Menu events (see VoskMenuEvent.h).
#include "menu/framework/VoskMenuEvent.h"

#include "level/VoskGameObject.h"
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

void InvokeMenuEvents(const CVoskMenuEventList& list, CVoskMenuNode* argument, CVoskGameObject* owner)
{
    const CVoskGameObjectWeak alive(owner);
    // The size is read on each step: events appended by a handler are
    // called in this walk.
    for (std::uint32_t i = 0; i < list.GetSize(); ++i) {
        const CVoskRCPtr<CVoskMenuEvent> event(list[i]);
        if (event.IsValid())
            event->Invoke(argument);
        if (owner && !alive.Get())
            return; // the list died with its owner
    }
}
