// Property state and the process-wide slot and default tables.
#include "engine/scene/NiPropertyState.h"

#include "engine/scene/NiProperty.h"

// Assigns each property type a slot in a state and fills new states from one shared table of
// default properties. The constructor needs a fixed order: the slot table first, then the defaults
// fetched through the registered getters, then the copy of those defaults into the slots. The
// static tables serve all states alike. They are constant-initialised, so a getter registered
// while other static objects are being constructed is not overwritten afterwards.
constinit int NiPropertyState::ms_aiSlotTable[MAX_TYPES] = {-1, -1, -1, -1, -1, -1, -1,
                                                            -1, -1, -1, -1, -1, -1};
constinit bool NiPropertyState::ms_bSlotTableBuilt = false;
constinit NiProperty* NiPropertyState::ms_apkDefaults[MAX_TYPES] = {};
constinit bool NiPropertyState::ms_bDefaultsComplete = false;
constinit NiPropertyState::DefaultGetter NiPropertyState::ms_apfnDefaultGetters[MAX_TYPES] = {};

namespace {

// Releases the default table at exit, from the last type to the first.
struct DefaultTableRelease {
    // The constexpr constructor is what allows constinit on the object below.
    constexpr DefaultTableRelease() = default;
    ~DefaultTableRelease();
};
constinit DefaultTableRelease s_kDefaultTableRelease;

} // namespace

NiPropertyState::NiPropertyState()
{
    // The loop below reads the table directly and not through GetSlot. Without this call every
    // entry would still be -1 and no slot would be filled.
    BuildSlotTable();
    CreateDefaults();
    for (unsigned int type = 0; type < MAX_TYPES; ++type) {
        int slot = ms_aiSlotTable[type];
        if (slot >= 0)
            m_aspSlots[slot] = ms_apkDefaults[type];
    }
}

// The base is default-constructed on purpose: only the slots are taken from the other state,
// nothing of its base part.
NiPropertyState::NiPropertyState(const NiPropertyState& other) : NiRefObject()
{
    for (unsigned int slot = 0; slot < MAX_SLOTS; ++slot)
        m_aspSlots[slot] = other.m_aspSlots[slot];
}

NiPropertyState::~NiPropertyState()
{
    // The test comes before the decrement, so the body sees 8 down to 0 and the unsigned counter
    // ends the loop without a wrapped index.
    for (unsigned int slot = MAX_SLOTS; slot-- > 0;)
        m_aspSlots[slot] = nullptr;
}

void NiPropertyState::SetProperty(NiProperty* property)
{
    if (!property)
        return;
    unsigned int type = property->GetType();
    // GetSlot indexes its table without a range check, so the type is checked here first.
    if (type >= MAX_TYPES)
        return;
    int slot = GetSlot(type);
    if (slot >= 0)
        m_aspSlots[slot] = property;
}

// The type must be below MAX_TYPES. The property's own type is not compared with it.
void NiPropertyState::SetPropertyOfType(unsigned int type, NiProperty* property)
{
    int slot = GetSlot(type);
    if (slot >= 0)
        m_aspSlots[slot] = property;
}

bool NiPropertyState::HoldsSameProperties(const NiPropertyState& other) const
{
    for (unsigned int slot = 0; slot < MAX_SLOTS; ++slot)
        if (m_aspSlots[slot] != other.m_aspSlots[slot])
            return false;
    return true;
}

void NiPropertyState::SetToDefaults()
{
    CreateDefaults();
    for (unsigned int type = 0; type < MAX_TYPES; ++type) {
        int slot = ms_aiSlotTable[type];
        if (slot >= 0)
            m_aspSlots[slot] = ms_apkDefaults[type];
    }
}

void NiPropertyState::BuildSlotTable()
{
    if (ms_bSlotTableBuilt)
        return;
    // Dither, renderer-specific, specular and fade have no slot; the other
    // nine are numbered in type order.
    int next = 0;
    // Slots are handed out without gaps: if one of types 0 to 2 has no slot, the other two take 0
    // and 1, and type 3, if it has one, takes 2. Thirteen types less four give the nine of
    // MAX_SLOTS.
    for (unsigned int type = 0; type < MAX_TYPES; ++type) {
        bool noSlot = type == NiProperty::DITHER || type == NiProperty::RENDERER_SPECIFIC ||
                      type == NiProperty::SPECULAR || type == NiProperty::FADE;
        ms_aiSlotTable[type] = noSlot ? -1 : next++;
    }
    ms_bSlotTableBuilt = true;
}

void NiPropertyState::CreateDefaults()
{
    if (ms_bDefaultsComplete)
        return;
    for (unsigned int type = 0; type < MAX_TYPES; ++type) {
        NiProperty* property = ms_apfnDefaultGetters[type] ? ms_apfnDefaultGetters[type]() : nullptr;
        // The new reference is taken before the old one is dropped, so a getter that returns the
        // property already in the table cannot bring its count to zero.
        if (property)
            property->IncRefCount();
        NiProperty* old = ms_apkDefaults[type];
        ms_apkDefaults[type] = property;
        if (old)
            old->DecRefCount();
    }
    ms_bDefaultsComplete = true;
    // A class whose default does not exist yet leaves the table to be
    // completed by a later call.
    for (unsigned int type = 0; type < MAX_TYPES; ++type) {
        // One null entry is enough to keep the flag false, and the next call then asks all getters
        // again.
        if (!ms_apkDefaults[type]) {
            ms_bDefaultsComplete = false;
            break;
        }
    }
}

void NiPropertyState::SetDefaultGetter(unsigned int type, DefaultGetter getter)
{
    if (type >= MAX_TYPES)
        return;
    ms_apfnDefaultGetters[type] = getter;
    // The table takes the new default at its next fill.
    ms_bDefaultsComplete = false;
}

NiPropertyState::DefaultGetter NiPropertyState::GetDefaultGetter(unsigned int type)
{
    return type < MAX_TYPES ? ms_apfnDefaultGetters[type] : nullptr;
}

void NiPropertyState::ReleaseDefaults()
{
    ms_bDefaultsComplete = false;
    for (unsigned int type = MAX_TYPES; type-- > 0;) {
        NiProperty* property = ms_apkDefaults[type];
        // The entry is cleared before the release, so code run by the property's destruction finds
        // null in the table and not a dying object.
        ms_apkDefaults[type] = nullptr;
        if (property)
            property->DecRefCount();
    }
}

DefaultTableRelease::~DefaultTableRelease() { NiPropertyState::ReleaseDefaults(); }
