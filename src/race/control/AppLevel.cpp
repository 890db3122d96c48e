/*
 * Adds to the race level the chunk at which the race starts. The first query that finds race
 * chunks searches the track's detection phantoms for start lines and keeps the result for later
 * calls.
 */
#include "race/control/AppLevel.h"

#include "level/VoskRaceChunkSystem.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

namespace {

const VoskString kStartFunction("Start");
const VoskString kStartFinishFunction("StartFinish");

} // namespace

CAppLevel::CAppLevel(CVoskTrafficGeneratorBase* traffic, std::uint32_t word) : CRaceGameLevel(traffic, word)
{
}

CAppLevel::~CAppLevel() = default;

void CAppLevel::Update(const CVoskGameFrameContext& context) { CRaceGameLevel::Update(context); }

std::int32_t CAppLevel::GetStartChunkIndex()
{
    if (m_iStartChunkIndex != START_NOT_COMPUTED)
        return m_iStartChunkIndex;
    const CVoskRaceChunkSystem* chunks = RaceChunkSystemOf(this);
    if (!chunks)
        return START_NONE; // not fixed: the chunks may come later
    std::int32_t start = START_NONE;
    // Without the phantom type the result is -1, and it is kept, so the first query with chunks
    // present has to come after the phantoms are made.
    if (const CAppVehicleDetectionPhantomObjectType* type =
            CAppVehicleDetectionPhantomObjectType::FindIn(this))
        for (std::uint32_t i = 0; i < type->GetPhantomCount(); ++i) {
            const CAppVehicleDetectionPhantomObject* phantom = type->GetPhantom(i);
            if (phantom &&
                (phantom->GetFunction() == kStartFunction || phantom->GetFunction() == kStartFinishFunction))
                start = chunks->FindNearestChunk(phantom->GetPosition()); // the last one decides
        }
    // A search without a match is stored as well, so it is not repeated.
    m_iStartChunkIndex = start;
    return m_iStartChunkIndex;
}
