// A 256-entry colour palette of palette-format pixel data, with the renderers'
// copies of it and the process-wide list of all palettes. Every renderer is asked
// to build its copy as soon as the palette is made.
#pragma once

#include "engine/core/NiObject.h"
#include "engine/image/NiPixelFormat.h"
#include "engine/texture/NiRendererRecords.h"

class NiRenderer;

class NiPalette : public NiObject {
public:
    NiDeclareTypeRecord

        // A renderer's copy of the palette, made and linked by the renderer. Its
        // destructor unlinks it from the palette it was linked into.
        class RendererData : public NiRendererRecord<NiPalette, RendererData> {
    public:
        using NiRendererRecord::NiRendererRecord;
        ~RendererData() override;
    };

    // A palette with these 256 entries; asks every renderer for its copy.
    NiPalette(bool alpha, const NiPalEntry* entries);
    ~NiPalette() override;
    NiPalette(const NiPalette&) = delete;
    NiPalette& operator=(const NiPalette&) = delete;

    // An empty palette for the scene-file loader (alpha false, entries zero).
    static NiObject* CreateObject();

    bool GetAlpha() const { return m_bAlpha; }
    unsigned int GetRevision() const { return m_uiRevision; }
    const NiPalEntry* GetEntries() const { return m_akEntries; }
    // Overwrites the alpha flag and all 256 entries; the revision becomes 1.
    void ReplaceEntries(bool alpha, const NiPalEntry* entries);

    // Asks every renderer in the renderer list to build its copy.
    void CreateRendererDataOnAll();
    // The first record whose renderer is the given one, or null.
    RendererData* FindRendererData(const NiRenderer* renderer) const;
    // Links a renderer's record at the head of the list.
    void AddRendererData(RendererData* data);
    // Unlinks a record; an absent record changes nothing.
    void RemoveRendererData(RendererData* data);
    // Deletes every renderer record.
    void DeleteRendererData();

    // Process-wide list of live palettes, oldest first.
    static NiPalette* GetListHead() { return ms_pkListHead; }
    static NiPalette* GetListTail() { return ms_pkListTail; }
    NiPalette* GetListNext() const { return m_pkNext; }
    NiPalette* GetListPrev() const { return m_pkPrev; }

    // Record: u8 alpha flag, u32 entry count (256; read and not used), 256 x 4
    // bytes red, green, blue, alpha. Reading asks every renderer for its copy.
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

private:
    friend struct NiLiveObjectList;

    NiPalette();
    void AddToList();

    bool m_bAlpha = false;
    unsigned int m_uiRevision = 1;
    NiPalEntry m_akEntries[256] = {};
    RendererData* m_pkRendererData = nullptr;
    NiPalette* m_pkPrev = nullptr;
    NiPalette* m_pkNext = nullptr;

    static NiPalette* ms_pkListHead;
    static NiPalette* ms_pkListTail;
};
