// Stencil property: construction values, record, copy, comparison and debug lines.
#include "engine/scene/NiStencilProperty.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiPropertyClass.h"

// Holds the stencil settings in plain fields and copies, saves, loads, compares and prints them.
// Each of these methods lists the fields by hand, so a new field has to be added to all of them.
// Loading and saving must also keep the same field order, after the base class's part.
NiImplementTypeRecord(NiStencilProperty, NiProperty);

namespace {
NiPropertyDefault<NiStencilProperty> s_kDefault(NiProperty::STENCIL);
} // namespace

// The test starts switched off, but the other fields already hold usable settings: all mask bits
// set, and an increment when the test passes. Turning the switch on puts these into effect unless
// they are changed first.
NiStencilProperty::NiStencilProperty()
    : m_bEnable(0), m_eTest(TEST_GREATER), m_uiRef(0), m_uiMask(0xFFFFFFFFu), m_eFailAct(ACTION_KEEP),
      m_eZFailAct(ACTION_KEEP), m_ePassAct(ACTION_INCREMENT), m_eDrawMode(DRAW_CCW_OR_BOTH)
{
}

NiStencilProperty::~NiStencilProperty() = default;

NiObject* NiStencilProperty::CreateObject() { return new NiStencilProperty; }

NiStencilProperty* NiStencilProperty::GetDefault() { return NiPropertyDefault<NiStencilProperty>::Get(); }

NiObject* NiStencilProperty::CreateCopy()
{
    NiStencilProperty* copy = new NiStencilProperty;
    CopyInto(copy);
    copy->m_usFlags = m_usFlags;
    copy->m_bEnable = m_bEnable;
    copy->m_eTest = m_eTest;
    copy->m_uiRef = m_uiRef;
    copy->m_uiMask = m_uiMask;
    copy->m_eFailAct = m_eFailAct;
    copy->m_eZFailAct = m_eZFailAct;
    copy->m_ePassAct = m_ePassAct;
    copy->m_eDrawMode = m_eDrawMode;
    return copy;
}

void NiStencilProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    // The field's type selects the Read that is used: the switch is a single byte and the rest are
    // unsigned ints. Changing a field's type can therefore change the record's layout.
    stream.Read(m_bEnable);
    stream.Read(m_eTest);
    stream.Read(m_uiRef);
    stream.Read(m_uiMask);
    stream.Read(m_eFailAct);
    stream.Read(m_eZFailAct);
    stream.Read(m_ePassAct);
    stream.Read(m_eDrawMode);
}

void NiStencilProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_bEnable);
    stream.Write(m_eTest);
    stream.Write(m_uiRef);
    stream.Write(m_uiMask);
    stream.Write(m_eFailAct);
    stream.Write(m_eZFailAct);
    stream.Write(m_ePassAct);
    stream.Write(m_eDrawMode);
}

bool NiStencilProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    const NiStencilProperty* s = static_cast<const NiStencilProperty*>(other);
    // The switch is compared as a raw byte: 1 and 2 both mean on, yet two properties holding them
    // are not the same.
    return m_bEnable == s->m_bEnable && m_eTest == s->m_eTest && m_uiRef == s->m_uiRef &&
           m_uiMask == s->m_uiMask && m_eFailAct == s->m_eFailAct && m_eZFailAct == s->m_eZFailAct &&
           m_ePassAct == s->m_ePassAct && m_eDrawMode == s->m_eDrawMode;
}

void NiStencilProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    // The cast gives the byte the unsigned int type that the format expects.
    NiAppendDebugString(strings, "%s = %u", "m_bEnable", static_cast<unsigned int>(m_bEnable));
    NiAppendDebugString(strings, "%s = %u", "m_uiRef", m_uiRef);
    NiAppendDebugString(strings, "%s = %u", "m_uiMask", m_uiMask);

    // The enum value is the index, so the strings must stay in enum order; entry 4 belongs to
    // TEST_GREATER. The field's name goes into the format's own %s.
    static const char* const s_apcTests[TEST_MAX] = {
        "%s = TEST_NEVER",   "%s = TEST_LESS",     "%s = TEST_EQUAL",        "%s = TEST_LESSEQUAL",
        "%s = TEST_GREATER", "%s = TEST_NOTEQUAL", "%s = TEST_GREATEREQUAL", "%s = TEST_ALWAYS",
    };
    // One table serves the fail, depth-fail and pass actions, which share the same enum.
    static const char* const s_apcActions[ACTION_MAX] = {
        "%s = ACTION_KEEP",      "%s = ACTION_ZERO",      "%s = ACTION_REPLACE",
        "%s = ACTION_INCREMENT", "%s = ACTION_DECREMENT", "%s = ACTION_INVERT",
    };
    static const char* const s_apcDrawModes[DRAW_MAX] = {
        "%s = DRAW_CCW_OR_BOTH",
        "%s = DRAW_CCW",
        "%s = DRAW_CW",
        "%s = DRAW_BOTH",
    };
    // The table size goes along with the value because neither the setters nor loading limit the
    // number to the enum's range.
    NiAppendEnumDebugString(strings, "m_eTest", m_eTest, s_apcTests, TEST_MAX);
    NiAppendEnumDebugString(strings, "m_eFailAct", m_eFailAct, s_apcActions, ACTION_MAX);
    NiAppendEnumDebugString(strings, "m_eZFailAct", m_eZFailAct, s_apcActions, ACTION_MAX);
    NiAppendEnumDebugString(strings, "m_ePassAct", m_ePassAct, s_apcActions, ACTION_MAX);
    NiAppendEnumDebugString(strings, "m_eDrawMode", m_eDrawMode, s_apcDrawModes, DRAW_MAX);
}
