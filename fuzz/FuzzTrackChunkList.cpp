// Scene files holding chunk lists: clean failure or lists that round trip
// (absolute positions rewritten relative, or the save refused) and that the
// chunk system builds its ring from.
#include "FuzzTrackRecord.h"
#include "engine/scene/NiNode.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/VoskGameLevel.h"
#include "level/VoskRaceChunkSystem.h"

#include <algorithm>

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
        // The chunk system takes the list from a scene with a root per entry
        // (a few at most) and builds its ring, or says why not.
        const std::uint32_t count = std::min<std::uint32_t>(list->GetCount(), 64);
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        for (std::uint32_t i = 0; i < count; ++i) {
            NiNode* chunk = new NiNode;
            chunk->SetName(VoskString::Format("ChunkRoot[%02u]", i).GetChars());
            root->AttachChild(chunk);
        }
        list->SetName("ChunkDefList");
        root->AttachChild(list);
        root->Update(0.0f);
        CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
        CVoskRaceChunkSystem system(true);
        system.Init(root, nullptr, level.Get());
        FUZZ_CHECK(system.GetChunkCount() == 0 || system.GetChunkCount() == static_cast<std::int32_t>(count));
        FUZZ_CHECK(system.GetChunkCount() > 0 || count == 0 || !system.GetBuildDiagnostic().IsEmpty());
        FUZZ_CHECK(list->GetParent() == nullptr);
    });
}
