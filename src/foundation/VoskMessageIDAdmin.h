// Numeric ids for message names handed out at run time: game objects register a
// message name once, keep its id and compare incoming message ids with it.
#pragma once

#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

// A registered message: its id and name.
struct SVoskMessageID {
    std::int32_t m_iId;
    VoskString m_sName;
};

// The registry of message ids: a fixed range (1..9999) and the range that
// registration draws from (10001..19999), with the records kept in name order
// (names compared without regard to case) and in id order.
class CVoskMessageIDAdmin : public CVoskRC {
public:
    struct SRange {
        std::int32_t m_iFirst;
        std::int32_t m_iLast;
        std::int32_t m_iNext; // -1 until the first id is given
    };

    CVoskMessageIDAdmin();
    ~CVoskMessageIDAdmin() override;

    // The process-wide registry, created by its first caller and kept to the end.
    static CVoskMessageIDAdmin* GetInstance();

    // A new record with the next registration id (10001, 10002, ...). It always goes
    // into the id order; into the name order only when no record has that name yet,
    // so a name registered twice gets two ids and the first one is found by name.
    // Null when the record cannot be stored.
    const SVoskMessageID* Register(const char* name);

    const SVoskMessageID* FindByName(const char* name) const;
    const SVoskMessageID* FindById(std::int32_t id) const;

    const SRange& GetFixedRange() const { return m_FixedRange; }
    const SRange& GetRegisterRange() const { return m_RegisterRange; }

private:
    SRange m_FixedRange;
    SRange m_RegisterRange;
    CVoskSortedArray<SVoskMessageID*> m_aByName;
    CVoskSortedArray<SVoskMessageID*> m_aById;
};
