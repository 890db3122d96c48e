// The last game object cast to a class and the result, for casts that run
// every frame on objects that seldom change.
#pragma once

#include "level/VoskGameObject.h"

// The object is held by a weak handle, so one that died (and a new one at its
// address) is cast afresh.
template <class T>
struct SAICastMemo {
    CVoskGameObjectWeak m_kFrom;
    T* m_pkTo = nullptr;

    T* Cast(CVoskGameObject* object)
    {
        if (!object)
            return nullptr;
        if (m_kFrom.Get() != object) {
            m_kFrom = object;
            m_pkTo = dynamic_cast<T*>(object);
        }
        return m_pkTo;
    }
};
