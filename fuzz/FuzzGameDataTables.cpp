// The fixed database over mutated table texts (seeded with the data set's):
// the input is split into the thirteen table texts at each "%%" line;
// loading and key resolution must not crash, a load fails exactly when it
// says why, and every resolved key names a record of its target table.
#include "FuzzCommon.h"
#include "FuzzGameData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool HoldsRecord(const CFixedDatabase& db, const VoskString& table, const CFixedRecord* record)
{
    const CFixedTable* target = db.FindTable(table.GetChars());
    if (!target)
        return false;
    for (std::uint32_t i = 0; i < target->GetRecordCount(); ++i)
        if (target->GetRecordAt(i) == record)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (texts.size() < 13) {
        const std::size_t cut = input.find("\n%%\n", start);
        texts.push_back(input.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 4;
    }
    CFuzzDatabase db(texts);
    // A load fails exactly when a table the race needs did not load whole,
    // and says which.
    const bool loaded = db.Load();
    FUZZ_CHECK(loaded == db.GetLoadError().IsEmpty());
    FUZZ_CHECK(!db.Load());
    for (std::uint32_t t = 0; t < db.GetTableCount(); ++t) {
        const CFixedTable* table = db.GetTableAt(t);
        FUZZ_CHECK(table->GetRecordCount() <= CFixedTable::kMaxRecords);
        for (std::uint32_t r = 0; r < table->GetRecordCount(); ++r) {
            const auto& properties = table->GetRecordAt(r)->GetProperties();
            for (std::uint32_t p = 0; p < properties.GetSize(); ++p) {
                if (auto* key = dynamic_cast<const CFixedPropFK*>(properties[p].Get())) {
                    if (key->GetRecord())
                        FUZZ_CHECK(HoldsRecord(db, key->GetTargetTable(), key->GetRecord()));
                } else if (auto* keys = dynamic_cast<const CFixedPropFKList*>(properties[p].Get())) {
                    for (std::uint32_t i = 0; i <= keys->GetCount(); ++i)
                        if (const CFixedRecord* record = keys->GetRecord(i))
                            FUZZ_CHECK(HoldsRecord(db, keys->GetTargetTable(), record));
                }
            }
        }
    }
    const CFixedTable* tracks = db.GetTrackTable();
    for (std::uint32_t i = 0; i < tracks->GetRecordCount(); ++i)
        (void)db.GetTrackAt(i)->MatchesNifName("demo");
    return 0;
}
