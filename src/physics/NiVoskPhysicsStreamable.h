// The scene-file record that carries pre-built collision surfaces: a list of
// {compact surface image, name} entries after the scene object's own data.
//
// Record data after the base object: u32 entry count, then per entry u32 byte
// size, the image, u32 name length, the name (no terminating zero).
#pragma once

#include "engine/scene/NiAVObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class NiVoskPhysicsStreamable : public NiAVObject {
public:
    NiDeclareTypeRecord;

    struct Entry {
        unsigned char* m_pucData = nullptr; // owned, 16-byte aligned
        VoskString m_kName;
    };

    // Longest surface name a record may hold.
    static constexpr std::uint32_t MAX_NAME_LENGTH = 4096;

    NiVoskPhysicsStreamable();
    ~NiVoskPhysicsStreamable() override;

    static NiObject* CreateObject();
    // Registers the class with the scene-file stream (through the engine
    // layer's registration hook).
    static void RegisterStreamable();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;

    std::uint32_t GetEntryCount() const { return m_kEntries.GetSize(); }
    const Entry* GetEntry(std::uint32_t index) const;
    // Appends a copy of a checked image under the name; false for a bad image.
    bool AddEntry(const VoskString& name, const unsigned char* image);
    // Hands the entry's image over to the caller, the entry keeping none.
    unsigned char* TakeEntryData(std::uint32_t index);

private:
    void FreeEntries();
    CVoskArray<Entry, std::int32_t> m_kEntries;
};

// Adds the physics scene-file classes to the registration hook.
void RegisterPhysicsSceneClasses();
