// Scene-file reading and writing of the engine's math value types; kept apart so
// the value headers stay free of the stream.
#include "engine/core/NiColor.h"
#include "engine/core/NiMatrix3.h"
#include "engine/core/NiStream.h"

void NiMatrix3::ReadFromStream(NiStream& stream) { stream.ReadArray(&m_pEntry[0][0], 9); }
void NiMatrix3::WriteToStream(NiStream& stream) const { stream.WriteArray(&m_pEntry[0][0], 9); }

void NiColor::ReadFromStream(NiStream& stream) { stream.ReadArray(&r, 3); }
void NiColor::WriteToStream(NiStream& stream) const { stream.WriteArray(&r, 3); }

void NiColorA::ReadFromStream(NiStream& stream) { stream.ReadArray(&r, 4); }
void NiColorA::WriteToStream(NiStream& stream) const { stream.WriteArray(&r, 4); }
