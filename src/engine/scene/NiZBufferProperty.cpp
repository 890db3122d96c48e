// Z-buffer property: construction values, record, copy, comparison and debug lines.
#include "engine/scene/NiZBufferProperty.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiPropertyClass.h"

// Holds the depth state in two places: the on/off switches for test and write in the inherited
// flag word, and the comparison in m_eTest. The base class handles the common record, and the code
// here adds the test function after it, so reading and writing must keep that order.
NiImplementTypeRecord(NiZBufferProperty, NiProperty);

namespace {
NiPropertyDefault<NiZBufferProperty> s_kDefault(NiProperty::ZBUFFER);

// Files before this version store no test function.
constexpr unsigned int VERSION_TEST_FUNCTION = NiMakeVersion(4, 1, 0, 5);
} // namespace

NiZBufferProperty::NiZBufferProperty() : m_eTest(TEST_LESSEQUAL)
{
    // 0x0001 | 0x0002 gives 0x0003; plain assignment leaves the other bits clear.
    m_usFlags = ZBUFFER_TEST_MASK | ZBUFFER_WRITE_MASK;
}

NiZBufferProperty::~NiZBufferProperty() = default;

NiObject* NiZBufferProperty::CreateObject() { return new NiZBufferProperty; }

NiZBufferProperty* NiZBufferProperty::GetDefault() { return NiPropertyDefault<NiZBufferProperty>::Get(); }

NiObject* NiZBufferProperty::CreateCopy()
{
    NiZBufferProperty* copy = new NiZBufferProperty;
    CopyInto(copy);
    copy->m_usFlags = m_usFlags;
    copy->m_eTest = m_eTest;
    return copy;
}

void NiZBufferProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    // For an older file nothing is read and m_eTest keeps its value, TEST_LESSEQUAL on a newly
    // built object.
    if (stream.GetFileVersion() >= VERSION_TEST_FUNCTION)
        stream.Read(m_eTest);
}

void NiZBufferProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_eTest);
}

bool NiZBufferProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    const NiZBufferProperty* z = static_cast<const NiZBufferProperty*>(other);
    // Other flag bits are masked out, so flag words 0x0003 and 0x0007 compare as equal.
    const unsigned int compared = ZBUFFER_TEST_MASK | ZBUFFER_WRITE_MASK;
    return (m_usFlags & compared) == (z->m_usFlags & compared) && m_eTest == z->m_eTest;
}

void NiZBufferProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendBoolDebugString(strings, "m_bZTest", GetZBufferTest());
    NiAppendBoolDebugString(strings, "m_bZWrite", GetZBufferWrite());
    static const char* const s_apcTestNames[TEST_MAX_MODES] = {
        "TEST_ALWAYS",  "TEST_LESS",     "TEST_EQUAL",        "TEST_LESSEQUAL",
        "TEST_GREATER", "TEST_NOTEQUAL", "TEST_GREATEREQUAL", "TEST_NEVER",
    };
    // Neither the setter nor the stream limits m_eTest, so a value of 8 or more must not index the
    // table and prints as NULL.
    if (m_eTest < TEST_MAX_MODES)
        NiAppendDebugString(strings, "%s = %s", "m_eTest", s_apcTestNames[m_eTest]);
    else
        NiAppendDebugString(strings, "%s = NULL", "m_eTest");
}
