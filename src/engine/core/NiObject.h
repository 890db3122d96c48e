// Base of every engine class: run-time type tests, graph copying through a copy
// map, and the virtual protocol of scene-file streaming, comparison and debug
// description that every engine class implements.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/core/NiTArray.h"
#include "engine/core/NiTypeRecord.h"

class NiStream;
class NiObjectCopyMap;

class NiObject : public NiRefObject {
public:
    // How copies of named objects are named while NiObject::Copy runs.
    enum CopyNameMode : unsigned int {
        COPY_NAME_NONE = 0,   // the copy has no name
        COPY_NAME_SAME = 1,   // the copy has the source's name
        COPY_NAME_UNIQUE = 2, // the source's name followed by '$'
    };

    NiObject();
    ~NiObject() override;

    static const NiTypeRecord ms_kTypeRecord;

    // The class's own type record; every class overrides it.
    virtual const NiTypeRecord* GetTypeRecord() const;
    // A copy made while a copy operation runs. This version shares the object:
    // classes that do not override it are not copied.
    virtual NiObject* CreateCopy();
    // Reads the class's record from a scene file; this part registers the
    // object with the stream, which gives it its link id.
    virtual void ReadFromStream(NiStream& stream);
    // Replaces the link ids queued while reading by the linked objects.
    virtual void ResolveLinks(NiStream& stream);
    // Enters the object into the stream's save map; false when it was there
    // already (derived classes then leave their links alone).
    virtual bool RegisterForSave(NiStream& stream);
    // Writes the class's record; this part writes the class name.
    virtual void WriteToStream(NiStream& stream) const;
    // Deep comparison; this part compares the class names.
    virtual bool IsSameAs(const NiObject* other) const;
    // Appends heap-allocated text lines (new char[]) describing the object;
    // the array's owner frees them with delete[].
    virtual void AppendDebugStrings(NiTArray<char*>& strings) const;
    // Second pass of a copy operation, called on the source objects to fill
    // links whose copies did not exist yet during CreateCopy.
    virtual void FixUpCopy();
    // Called once on every object of a scene file after all links are resolved.
    virtual void FinishStreamLoad();

    // True when the object's class is the given class or derives from it.
    bool DerivesFrom(const NiTypeRecord* record) const { return GetTypeRecord()->DerivesFrom(record); }
    bool IsExactType(const NiTypeRecord* record) const { return GetTypeRecord() == record; }

    // Copies the object graph below this object; the copy is returned
    // uncounted, for the caller to take into an NiPointer.
    NiObject* Copy();
    // Records (this source, copy) in the running copy operation's map.
    void AddToCopyMap(NiObject* copy);
    // The copy of a source object made by the running copy operation; null
    // when it has none or no copy operation runs.
    static NiObject* GetCopyOf(NiObject* source);

    static unsigned int GetCopyNameMode();
    static void SetCopyNameMode(unsigned int mode);

private:
    static NiObjectCopyMap* ms_pkCopyMap;
    static unsigned int ms_uiCopyNameMode;
};

// Class tests: the object's class is T or derives from it / is exactly T.
template <class T>
inline bool NiIsKindOf(const NiObject* object)
{
    return object && object->DerivesFrom(&T::ms_kTypeRecord);
}

template <class T>
inline bool NiIsExactKindOf(const NiObject* object)
{
    return object && object->IsExactType(&T::ms_kTypeRecord);
}

// Checked down-cast: null unless the object is a T.
template <class T>
inline T* NiDynamicCast(NiObject* object)
{
    return NiIsKindOf<T>(object) ? static_cast<T*>(object) : nullptr;
}

template <class T>
inline const T* NiDynamicCast(const NiObject* object)
{
    return NiIsKindOf<T>(object) ? static_cast<const T*>(object) : nullptr;
}

// Appends one debug line formatted like printf, allocated at its formatted
// length (new char[]).
void NiAppendDebugString(NiTArray<char*>& strings, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
