// Property base: flag word, controller pass and the common record part.
#include "engine/scene/NiProperty.h"

#include "engine/scene/NiTimeController.h"

#include "engine/core/NiStream.h"

// Keeps the state that concrete properties share: the flag word starts at zero, and loading and
// saving handle it right after the base part.
NiImplementTypeRecord(NiProperty, NiObjectNET);

NiProperty::NiProperty() : m_usFlags(0) {}

NiProperty::~NiProperty() = default;

void NiProperty::RunControllers(float time)
{
    // The next link is read after the update, so a controller must stay alive through its own
    // UpdateAtTime.
    for (NiTimeController* c = GetControllers(); c; c = c->GetNext())
        c->UpdateAtTime(time);
}

void NiProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObjectNET::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

void NiProperty::ReadFromStream(NiStream& stream)
{
    NiObjectNET::ReadFromStream(stream);
    stream.Read(m_usFlags);
}

void NiProperty::WriteToStream(NiStream& stream) const
{
    NiObjectNET::WriteToStream(stream);
    // Must stay 16 bits wide and last here, matching ReadFromStream, or later fields load shifted.
    stream.Write(m_usFlags);
}
