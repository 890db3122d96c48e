// Reference-counted object and its counted pointer. Counts are plain (one
// thread); an object whose count is -1 is being destroyed, so references it
// takes and drops to itself meanwhile cannot destroy it a second time.
#pragma once

#include "foundation/VoskObject.h"

#include <cstdint>

class CVoskRC : public CVoskObjectVirtualNoCopy {
public:
    CVoskRC() = default;
    ~CVoskRC() override;

    CVoskRC* AddRef()
    {
        ++m_iRefCount;
        return this;
    }

    // Destroys the object when the count drops from 1. Inside the destruction
    // the count is negative, so further releases only count down.
    void Release()
    {
        if (--m_iRefCount == 0)
            Destroy();
    }

    // End of a release that has already counted down: mark as dying, delete.
    void Destroy()
    {
        m_iRefCount = -1;
        delete this;
    }

    std::int32_t GetRefCount() const { return m_iRefCount; }

protected:
    // A copy is a new object: it starts without references.
    CVoskRC(const CVoskRC&) : CVoskObjectVirtualNoCopy(), m_iRefCount(0) {}

private:
    std::int32_t m_iRefCount = 0;
};

// Counted pointer to a CVoskRC-derived T. Assignment adds the new reference
// before releasing the old one, so self-assignment is safe.
template <class T>
class CVoskRCPtr {
public:
    CVoskRCPtr() = default;
    CVoskRCPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CVoskRCPtr(const CVoskRCPtr& o) : CVoskRCPtr(o.m_p) {}
    CVoskRCPtr(CVoskRCPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~CVoskRCPtr()
    {
        if (m_p)
            m_p->Release();
    }

    CVoskRCPtr& operator=(T* p)
    {
        if (p)
            p->AddRef();
        T* old = m_p;
        m_p = p;
        if (old)
            old->Release();
        return *this;
    }
    CVoskRCPtr& operator=(const CVoskRCPtr& o) { return *this = o.m_p; }
    CVoskRCPtr& operator=(CVoskRCPtr&& o) noexcept
    {
        if (this != &o) {
            T* old = m_p;
            m_p = o.m_p;
            o.m_p = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }

    // Drops the reference and clears the pointer, so a later release or the
    // destructor cannot drop it a second time.
    void Release()
    {
        T* old = m_p;
        m_p = nullptr;
        if (old)
            old->Release();
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    bool IsNull() const { return m_p == nullptr; }
    bool IsValid() const { return m_p != nullptr; }

    friend bool operator==(const CVoskRCPtr& a, const CVoskRCPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const CVoskRCPtr& a, const T* p) { return a.m_p == p; }

private:
    T* m_p = nullptr;
};
