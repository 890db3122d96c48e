// Scene files holding chunk lists: clean failure or lists that round trip
// (absolute positions rewritten relative, or the save refused).
#include "FuzzTrackRecord.h"
#include "level/NiVoskChunkListStreamable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    NiVoskChunkListStreamable::RegisterStreamable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzTrackRecord<NiVoskChunkListStreamable>(data, size, [](NiVoskChunkListStreamable* list) {
        FUZZ_CHECK(list->GetPositionMode() >= -4 && list->GetPositionMode() <= -1);
        for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
            FUZZ_CHECK(list->GetEntry(i).m_iIndex == static_cast<std::int32_t>(i));
            const CChunkColorList* colours = list->GetEntry(i).m_spColors.Get();
            FUZZ_CHECK(!colours || colours->m_aPoints.GetSize() > 0);
        }
    });
}
