// Bookkeeping shared by the images renderers keep copies of (textures, palettes,
// blit sources): the renderer record, each owner's list of them and the
// process-wide list of live owners of one kind.
#pragma once

class NiRenderer;

// A renderer's record of an owner (its surface or its copy of the image), made
// and linked by the renderer. Self is the record class of the owner, which
// declares the destructor that unlinks it from the owner it is linked into.
template <class Owner, class Self>
class NiRendererRecord {
public:
    explicit NiRendererRecord(NiRenderer* renderer) : m_pkRenderer(renderer) {}
    virtual ~NiRendererRecord() = default;
    NiRendererRecord(const NiRendererRecord&) = delete;
    NiRendererRecord& operator=(const NiRendererRecord&) = delete;

    NiRenderer* GetRenderer() const { return m_pkRenderer; }
    Self* GetNext() const { return m_pkNext; }

protected:
    friend struct NiRendererRecordList;
    NiRenderer* m_pkRenderer;
    Owner* m_pkOwner = nullptr;
    Self* m_pkNext = nullptr;
};

// An owner's singly linked renderer records (NiRendererRecord), newest first.
struct NiRendererRecordList {
    // The first record whose renderer is the given one, or null.
    template <class Record>
    static Record* Find(Record* head, const NiRenderer* renderer)
    {
        for (Record* record = head; record; record = record->m_pkNext) {
            if (record->m_pkRenderer == renderer)
                return record;
        }
        return nullptr;
    }

    // Links a record at the head, first taking it from any owner it is linked into.
    template <class Owner, class Record>
    static void Add(Owner* owner, Record*& head, Record* record)
    {
        if (!record)
            return;
        if (record->m_pkOwner)
            record->m_pkOwner->RemoveRendererData(record);
        record->m_pkOwner = owner;
        record->m_pkNext = head;
        head = record;
    }

    // Unlinks a record; an absent record changes nothing.
    template <class Record>
    static void Remove(Record*& head, Record* record)
    {
        for (Record** link = &head; *link; link = &(*link)->m_pkNext) {
            if (*link == record) {
                *link = record->m_pkNext;
                record->m_pkNext = nullptr;
                record->m_pkOwner = nullptr;
                return;
            }
        }
    }

    // Deletes every record. Each is unlinked before it dies, so its destructor
    // finds nothing to do.
    template <class Record>
    static void DeleteAll(Record*& head)
    {
        while (Record* record = head) {
            head = record->m_pkNext;
            record->m_pkNext = nullptr;
            record->m_pkOwner = nullptr;
            delete record;
        }
    }
};

// The process-wide doubly linked list of live objects of one kind, oldest
// first. An object type has members m_pkPrev and m_pkNext and befriends this helper.
struct NiLiveObjectList {
    template <class T>
    static void Append(T* object, T*& head, T*& tail)
    {
        object->m_pkPrev = tail;
        object->m_pkNext = nullptr;
        if (tail)
            tail->m_pkNext = object;
        else
            head = object;
        tail = object;
    }

    template <class T>
    static void Unlink(T* object, T*& head, T*& tail)
    {
        if (object->m_pkPrev)
            object->m_pkPrev->m_pkNext = object->m_pkNext;
        else
            head = object->m_pkNext;
        if (object->m_pkNext)
            object->m_pkNext->m_pkPrev = object->m_pkPrev;
        else
            tail = object->m_pkPrev;
    }
};
