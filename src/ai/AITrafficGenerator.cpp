// The traffic generator (see AITrafficGenerator.h).
#include "ai/AITrafficGenerator.h"

void CAITrafficGenerator::Update(const CVoskGameFrameContext&) { ++m_uiUpdates; }
