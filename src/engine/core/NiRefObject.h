// Root of every engine object: an intrusive reference count that destroys the
// object on its last release, a process-wide count of live engine objects, and
// the counted smart pointer NiPointer that owners hold their links through.
#pragma once

class NiRefObject {
public:
    NiRefObject();
    // A copy is a new object: its count starts at 0 and it is counted as live.
    NiRefObject(const NiRefObject&);
    NiRefObject& operator=(const NiRefObject&) { return *this; }
    virtual ~NiRefObject();

    void IncRefCount() { ++m_uiRefCount; }
    // Drops one reference; the object is destroyed at once when none is left.
    void DecRefCount()
    {
        if (--m_uiRefCount == 0)
            delete this;
    }
    unsigned int GetRefCount() const { return m_uiRefCount; }

    // Number of engine objects constructed and not yet destroyed, process-wide;
    // read at start and exit to report leaks.
    static unsigned int GetTotalObjectCount();

protected:
    unsigned int m_uiRefCount;
};

// Releases one reference of a counted engine object (null is ignored).
inline void NiRefObjectRelease(NiRefObject* object)
{
    if (object)
        object->DecRefCount();
}

// Intrusive counted pointer. Null is allowed everywhere and never counted.
template <class T>
class NiPointer {
public:
    NiPointer(T* object = nullptr) : m_pObject(object)
    {
        if (m_pObject)
            m_pObject->IncRefCount();
    }
    NiPointer(const NiPointer& other) : NiPointer(other.m_pObject) {}
    template <class U>
    NiPointer(const NiPointer<U>& other) : NiPointer(static_cast<U*>(other))
    {
    }
    // Taking over another pointer's reference changes no count.
    NiPointer(NiPointer&& other) noexcept : m_pObject(other.m_pObject) { other.m_pObject = nullptr; }
    ~NiPointer()
    {
        if (m_pObject)
            m_pObject->DecRefCount();
    }

    // The new object gains its reference before the old one loses its own, so
    // assigning an object to the pointer that already holds it is safe.
    NiPointer& operator=(T* object)
    {
        if (object)
            object->IncRefCount();
        T* old = m_pObject;
        m_pObject = object;
        if (old)
            old->DecRefCount();
        return *this;
    }
    NiPointer& operator=(const NiPointer& other) { return *this = other.m_pObject; }
    template <class U>
    NiPointer& operator=(const NiPointer<U>& other)
    {
        return *this = static_cast<U*>(other);
    }
    NiPointer& operator=(NiPointer&& other) noexcept
    {
        if (this != &other) {
            T* old = m_pObject;
            m_pObject = other.m_pObject;
            other.m_pObject = nullptr;
            if (old)
                old->DecRefCount();
        }
        return *this;
    }

    operator T*() const { return m_pObject; }
    T* Get() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }
    T* operator->() const { return m_pObject; }

    // Comparisons go through the conversion to T*: member overloads would be
    // ambiguous with their C++20 rewritten forms.

private:
    T* m_pObject;
};
