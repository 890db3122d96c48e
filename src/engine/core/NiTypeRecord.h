// Run-time type record of an engine class: its name (also its tag in scene
// files), the record of its direct base class and its instance size. One
// constant record per class, so class tests work before any code runs.
#pragma once

class NiTypeRecord {
public:
    constexpr NiTypeRecord(const char* name, const NiTypeRecord* baseRecord, unsigned int instanceSize)
        : m_pcName(name), m_pkBaseRecord(baseRecord), m_uiInstanceSize(instanceSize)
    {
    }

    const char* GetName() const { return m_pcName; }
    const NiTypeRecord* GetBaseRecord() const { return m_pkBaseRecord; }
    unsigned int GetInstanceSize() const { return m_uiInstanceSize; }

    // True when this record is the given one or reaches it through its bases.
    bool DerivesFrom(const NiTypeRecord* record) const
    {
        for (const NiTypeRecord* r = this; r; r = r->m_pkBaseRecord) {
            if (r == record)
                return true;
        }
        return false;
    }

    const char* m_pcName;
    const NiTypeRecord* m_pkBaseRecord;
    unsigned int m_uiInstanceSize;
};

// Declares a class's type record and its GetTypeRecord override; place in the
// public part of every engine class below NiObject.
#define NiDeclareTypeRecord                                                                                  \
    static const NiTypeRecord ms_kTypeRecord;                                                                \
    const NiTypeRecord* GetTypeRecord() const override { return &ms_kTypeRecord; }

// Defines the record of a class derived from `baseclass`, in the class's source.
#define NiImplementTypeRecord(classname, baseclass)                                                          \
    constinit const NiTypeRecord classname::ms_kTypeRecord(#classname, &baseclass::ms_kTypeRecord,           \
                                                           sizeof(classname))
