// A link to a scene object that does not keep it alive and reads null once
// the object is gone: the object clears every such link to it when it dies.
// For the links that animation and skinning keep to nodes they do not own.
#pragma once

class NiAVObject;

class NiWeakLink {
public:
    NiWeakLink() = default;
    NiWeakLink(NiAVObject* object) { Set(object); }
    NiWeakLink(const NiWeakLink& other) { Set(other.m_pkObject); }
    NiWeakLink& operator=(const NiWeakLink& other)
    {
        Set(other.m_pkObject);
        return *this;
    }
    NiWeakLink& operator=(NiAVObject* object)
    {
        Set(object);
        return *this;
    }
    ~NiWeakLink() { Set(nullptr); }

    NiAVObject* Get() const { return m_pkObject; }
    operator NiAVObject*() const { return m_pkObject; }
    NiAVObject* operator->() const { return m_pkObject; }
    void Set(NiAVObject* object);

private:
    friend class NiAVObject;

    NiAVObject* m_pkObject = nullptr;
    // The other links to the same object.
    NiWeakLink* m_pkPrev = nullptr;
    NiWeakLink* m_pkNext = nullptr;
};
