// Property state: the render state an object inherits, one property for each
// of the nine kinds a state holds, the engine's default property of its kind
// where no ancestor supplies one. Also the process-wide table from property
// type to slot and the table of default properties.
#pragma once

#include "engine/core/NiRefObject.h"

class NiProperty;

class NiPropertyState : public NiRefObject {
public:
    enum : unsigned int {
        MAX_TYPES = 13, // property type ids 0 to 12
        MAX_SLOTS = 9,  // kinds a state holds
    };

    // Where each class's code keeps its default property; the default table
    // takes the properties from these getters.
    using DefaultGetter = NiProperty* (*)();

    // A state holding the default property of every kind.
    NiPropertyState();
    // A state holding the same properties as the other.
    NiPropertyState(const NiPropertyState& other);
    NiPropertyState& operator=(const NiPropertyState&) = delete;
    ~NiPropertyState() override;

    // Puts the property into the slot of its own type; null and types
    // without a slot change nothing.
    void SetProperty(NiProperty* property);
    // Puts the property (may be null) into the slot of the given type.
    void SetPropertyOfType(unsigned int type, NiProperty* property);
    // The slot's property, or the default of a type without a slot.
    NiProperty* GetProperty(unsigned int type) const
    {
        int slot = ms_aiSlotTable[type];
        return slot >= 0 ? m_aspSlots[slot].Get() : ms_apkDefaults[type];
    }
    // True when both states hold the same property objects in every slot.
    bool HoldsSameProperties(const NiPropertyState& other) const;
    // Every slot back to the default of its type.
    void SetToDefaults();

    // One-time set-up of the slot table and the default table; both run from
    // the constructor and may be called directly.
    static void BuildSlotTable();
    static void CreateDefaults();

    // The slot of a type, or -1 for a type that no state holds.
    static int GetSlot(unsigned int type)
    {
        if (!ms_bSlotTableBuilt)
            BuildSlotTable();
        return ms_aiSlotTable[type];
    }
    // The default property of a type (null until the table is filled).
    static NiProperty* GetDefault(unsigned int type) { return ms_apkDefaults[type]; }

    // Registers where the default property of a type is found; each property
    // class does this once at start-up.
    static void SetDefaultGetter(unsigned int type, DefaultGetter getter);
    static DefaultGetter GetDefaultGetter(unsigned int type);
    // Releases the default table, last type first; runs at exit.
    static void ReleaseDefaults();

private:
    NiPointer<NiProperty> m_aspSlots[MAX_SLOTS];

    static int ms_aiSlotTable[MAX_TYPES];
    static bool ms_bSlotTableBuilt;
    static NiProperty* ms_apkDefaults[MAX_TYPES]; // each holds a reference
    static bool ms_bDefaultsComplete;
    static DefaultGetter ms_apfnDefaultGetters[MAX_TYPES];
};
