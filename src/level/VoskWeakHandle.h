// Weak handles to objects that do not own what they point at: the object keeps
// a small counted anchor and clears it when it dies, so every handle made from
// it reads null from then on. Holding a weak handle never keeps the object
// alive and never deletes it.
#pragma once

#include "foundation/VoskRC.h"

template <class T>
class CVoskWeakAnchor : public CVoskRC {
public:
    explicit CVoskWeakAnchor(T* object) : m_pObject(object) {}
    T* Get() const { return m_pObject; }
    void Clear() { m_pObject = nullptr; }

private:
    T* m_pObject;
};

template <class T>
class CVoskWeakHandle {
public:
    CVoskWeakHandle() = default;
    CVoskWeakHandle(T* object) { *this = object; }

    CVoskWeakHandle& operator=(T* object)
    {
        m_spAnchor = object ? object->GetWeakAnchor() : nullptr;
        return *this;
    }

    T* Get() const { return m_spAnchor.IsValid() ? m_spAnchor->Get() : nullptr; }
    T* operator->() const { return Get(); }
    bool IsNull() const { return Get() == nullptr; }
    void Reset() { m_spAnchor.Release(); }

    friend bool operator==(const CVoskWeakHandle& a, const CVoskWeakHandle& b) { return a.Get() == b.Get(); }

private:
    CVoskRCPtr<CVoskWeakAnchor<T>> m_spAnchor;
};
