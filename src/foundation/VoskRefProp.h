// Objects with a separate reference record, and the handle that counts that
// record. A handle reads null once its object was deleted directly; the last
// handle to release a live object (or to be set to null) deletes it;
// reassigning to another object, or to a handle of a deleted one, never
// deletes.
#pragma once

#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskObjectWithRefProp;

// The counted record of one object; outlives it while handles remain.
class CVoskObjectRefProp : public CVoskRC {
public:
    explicit CVoskObjectRefProp(CVoskObjectWithRefProp* owner) : m_pOwner(owner) {}

    CVoskObjectWithRefProp* GetOwner() const { return m_pOwner; }
    void ClearOwner() { m_pOwner = nullptr; }
    bool IsOwnerGone() const { return m_pOwner == nullptr; }

private:
    CVoskObjectWithRefProp* m_pOwner;
};

class CVoskObjectWithRefProp : public CVoskObjectVirtualNoCopy {
public:
    CVoskObjectWithRefProp() = default;
    ~CVoskObjectWithRefProp() override;

    // Creates the record on first need; the object holds one reference to it.
    CVoskObjectRefProp* CreateRefProp();
    void GetRefProp(CVoskRCPtr<CVoskObjectRefProp>& out);
    CVoskObjectRefProp* PeekRefProp() const { return m_pRefProp; }

    // Number of handles that refer to this object.
    std::int32_t GetHandleRefCount() const;

    // Deletes an object directly; its handles then read null.
    static void Delete(CVoskObjectWithRefProp* object);

private:
    CVoskObjectRefProp* m_pRefProp = nullptr;
};

// Handle to a CVoskObjectWithRefProp-derived T.
template <class T>
class CVoskRefPropPtr {
public:
    CVoskRefPropPtr() = default;
    CVoskRefPropPtr(T* object) : m_pRec(Reference(object)) {}
    CVoskRefPropPtr(const CVoskRefPropPtr& o) : m_pRec(o.m_pRec)
    {
        if (m_pRec)
            m_pRec->AddRef();
    }
    CVoskRefPropPtr(CVoskRefPropPtr&& o) noexcept : m_pRec(o.m_pRec) { o.m_pRec = nullptr; }
    ~CVoskRefPropPtr() { Release(); }

    // Null releases (see Release): clearing a handle does not leak its object.
    CVoskRefPropPtr& operator=(T* object)
    {
        if (!object)
            Release();
        else
            Replace(Reference(object));
        return *this;
    }
    // A record whose owner is gone is not taken over: the handle becomes null
    // (by the plain rule). A null handle releases as null does.
    CVoskRefPropPtr& operator=(const CVoskRefPropPtr& o)
    {
        if (this == &o)
            return *this;
        CVoskObjectRefProp* rec = o.m_pRec;
        if (!rec) {
            Release();
        } else if (!rec->IsOwnerGone()) {
            rec->AddRef();
            Replace(rec);
        } else {
            Replace(nullptr);
        }
        return *this;
    }
    CVoskRefPropPtr& operator=(CVoskRefPropPtr&& o) noexcept
    {
        if (this == &o)
            return *this;
        CVoskObjectRefProp* rec = o.m_pRec;
        o.m_pRec = nullptr;
        if (!rec) {
            Release();
            return *this;
        }
        if (rec->IsOwnerGone()) {
            rec->Release();
            rec = nullptr;
        }
        Replace(rec);
        return *this;
    }

    // Owning release: when this is the last handle of a live object, the
    // object is deleted. The handle is null afterwards.
    void Release()
    {
        CVoskObjectRefProp* rec = m_pRec;
        if (!rec)
            return;
        m_pRec = nullptr;
        CVoskObjectWithRefProp* owner = rec->GetOwner();
        if (owner && rec->GetRefCount() == 2) {
            rec->ClearOwner();
            delete owner;
        }
        rec->Release();
    }

    // Drops this handle's reference without ever deleting the object (the
    // caller takes it over); returns the object (null when gone).
    T* Forget()
    {
        CVoskObjectRefProp* rec = m_pRec;
        if (!rec)
            return nullptr;
        m_pRec = nullptr;
        T* object = static_cast<T*>(rec->GetOwner());
        rec->Release();
        return object;
    }

    T* Get() const
    {
        if (!m_pRec)
            return nullptr;
        return static_cast<T*>(m_pRec->GetOwner());
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool IsNull() const { return !m_pRec || m_pRec->IsOwnerGone(); }
    bool IsValid() const { return !IsNull(); }
    CVoskObjectRefProp* GetRecord() const { return m_pRec; }

    friend bool operator==(const CVoskRefPropPtr& a, const CVoskRefPropPtr& b)
    {
        return a.m_pRec == b.m_pRec;
    }
    friend bool operator==(const CVoskRefPropPtr& a, const T* p) { return a.Get() == p; }

private:
    static CVoskObjectRefProp* Reference(T* object)
    {
        if (!object)
            return nullptr;
        CVoskObjectRefProp* rec = object->CreateRefProp();
        rec->AddRef();
        return rec;
    }
    // Stores an already referenced record (or null), releasing the old one by
    // the plain rule (never deletes the object it referred to).
    void Replace(CVoskObjectRefProp* rec)
    {
        CVoskObjectRefProp* old = m_pRec;
        m_pRec = rec;
        if (old)
            old->Release();
    }

    CVoskObjectRefProp* m_pRec = nullptr;
};
