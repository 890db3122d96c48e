// The handler record that properties, windows and controls call back
// through, and the event lists that hold them. A handler is bound to its
// target by a weak handle: a target that has died is skipped, never called.
#pragma once

#include "foundation/VoskArray.h"
#include "level/VoskWeakHandle.h"
#include "menu/framework/VoskMenuObject.h"

#include <functional>
#include <type_traits>
#include <utility>

class CVoskGameObject;
class CVoskMenuNode;

class CVoskMenuEvent : public CVoskMenuObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    using Handler = std::function<void(CVoskMenuNode*)>;

    // No handler: Invoke does nothing.
    CVoskMenuEvent() = default;
    ~CVoskMenuEvent() override;

    // Calls method on target while target lives; a null target or method
    // gives an event without handler. T needs GetWeakAnchor (game objects
    // and menu nodes have it).
    template <class T>
    static CVoskMenuEvent* Bind(T* target, void (T::*method)(CVoskMenuNode*))
    {
        auto* event = new CVoskMenuEvent;
        if (target && method) {
            CVoskWeakHandle<Anchored<T>> weak(target);
            event->m_kHandler = [weak, method](CVoskMenuNode* argument) {
                if (Anchored<T>* object = weak.Get())
                    (static_cast<T*>(object)->*method)(argument);
            };
        }
        return event;
    }
    // Calls callable (target, argument) while target lives.
    template <class T, class F>
    static CVoskMenuEvent* BindCallable(T* target, F&& callable)
    {
        auto* event = new CVoskMenuEvent;
        if (target) {
            CVoskWeakHandle<Anchored<T>> weak(target);
            event->m_kHandler = [weak, fn = std::forward<F>(callable)](CVoskMenuNode* argument) {
                if (Anchored<T>* object = weak.Get())
                    fn(*static_cast<T*>(object), argument);
            };
        }
        return event;
    }

    bool HasHandler() const { return static_cast<bool>(m_kHandler); }
    void Invoke(CVoskMenuNode* argument);

private:
    // The class whose anchor T's weak handles hold (a game object's, for
    // every menu node).
    template <class T>
    using Anchored = std::remove_pointer_t<decltype(std::declval<T*>()->GetWeakAnchor()->Get())>;

    Handler m_kHandler;
};

using CVoskMenuEventList = CVoskArray<CVoskRCPtr<CVoskMenuEvent>>;

// Appends a counted reference to the event (null stays null); false with a
// diagnostic when the list is full.
bool AddMenuEvent(CVoskMenuEventList& list, CVoskMenuEvent* event);

// Calls the list's events in list order, each held for its call. Entries
// are read by index on each step, so an event a handler appends is called
// in the same walk. owner is the object that holds the list: once a handler
// has destroyed it the walk stops, the list being gone with it (null: a list
// no handler can destroy).
void InvokeMenuEvents(const CVoskMenuEventList& list, CVoskMenuNode* argument, CVoskGameObject* owner);
