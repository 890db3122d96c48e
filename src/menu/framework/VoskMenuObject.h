// The menu framework's class records and the counted base of its non-node
// objects (properties, animations, animation references, fields, events).
// The records are data as much as types: each names its class and its base,
// so a menu class test walks the chain the same way the engine's does.
#pragma once

#include "engine/core/NiTypeRecord.h"
#include "foundation/VoskRC.h"

// Declares the menu record of a class and the override that returns it.
#define VoskMenuDeclareTypeRecord                                                                            \
    static const NiTypeRecord ms_kMenuTypeRecord;                                                            \
    const NiTypeRecord* GetTypeRecord() const override { return &ms_kMenuTypeRecord; }

// Defines the record of a class derived from `baseclass`, in the class's source.
#define VoskMenuImplementTypeRecord(classname, baseclass)                                                    \
    constinit const NiTypeRecord classname::ms_kMenuTypeRecord(#classname, &baseclass::ms_kMenuTypeRecord,   \
                                                               sizeof(classname))

// Defines the record of a root class (no base record).
#define VoskMenuImplementRootTypeRecord(classname)                                                           \
    constinit const NiTypeRecord classname::ms_kMenuTypeRecord(#classname, nullptr, sizeof(classname))

// Counted; a new object has no references. Every non-node object answers
// with this class's record: the records of derived classes exist for tests
// and diagnostics, not for down-casts.
class CVoskMenuObject : public CVoskRC {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    CVoskMenuObject() = default;
    ~CVoskMenuObject() override;

    const NiTypeRecord* GetTypeRecord() const { return &ms_kMenuTypeRecord; }
};

// Case-blind equality of menu names (nodes, types, properties, animations,
// sections, keys); null reads as the empty text.
bool VoskMenuNamesEqual(const char* a, const char* b);
