// Accumulator base: the camera binding.
#include "engine/render/NiAccumulator.h"

// Holds the one camera being drawn as a busy mark: a second start fails until the finish clears
// it.
NiImplementTypeRecord(NiAccumulator, NiObject);

NiObject* NiAccumulator::CreateCopy() { return this; }

bool NiAccumulator::StartCollecting(NiCamera* camera)
{
    if (m_pkCamera)
        return false;
    m_pkCamera = camera;
    return true;
}

void NiAccumulator::FinishCollecting() { m_pkCamera = nullptr; }
