// Blit sources: images that a renderer copies to the screen unchanged, read
// from a file or held as pixel data, with the renderers' copies of them and
// the process-wide list of all blit sources.
#pragma once

#include "engine/core/NiObject.h"
#include "engine/image/NiPixelData.h"
#include "engine/texture/NiRendererRecords.h"

class NiRenderer;

class NiBltSource : public NiObject {
public:
    NiDeclareTypeRecord

        // A renderer's copy of the image, made and linked by the renderer. Its
        // destructor unlinks it from the blit source it was linked into.
        class RendererData : public NiRendererRecord<NiBltSource, RendererData> {
    public:
        using NiRendererRecord::NiRendererRecord;
        ~RendererData() override;

        virtual unsigned int GetWidth() const = 0;
        virtual unsigned int GetHeight() const = 0;

        NiBltSource* GetSource() const { return m_pkOwner; }
    };

    ~NiBltSource() override;
    NiBltSource(const NiBltSource&) = delete;
    NiBltSource& operator=(const NiBltSource&) = delete;

    // An empty blit source for the scene-file loader.
    static NiObject* CreateObject();
    // A blit source of pixel data held in memory.
    static NiPointer<NiBltSource> Create(NiPixelData* pixels);

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // The first renderer record's size, else level 0 of the pixel data, else 0.
    unsigned int GetWidth() const;
    unsigned int GetHeight() const;

    const char* GetFileName() const { return m_pcFileName; }
    const char* GetLoadPath() const { return m_pcLoadPath; }
    NiPixelData* GetPixelData() const { return m_spPixelData; }

    RendererData* GetRendererData() const { return m_pkRendererData; }
    RendererData* FindRendererData(const NiRenderer* renderer) const;
    // Links a renderer's record at the head of the list.
    void AddRendererData(RendererData* data);
    // Unlinks a record; an absent record changes nothing.
    void RemoveRendererData(RendererData* data);
    void DeleteRendererData();

    // Process-wide list of live blit sources, oldest first.
    static NiBltSource* GetListHead() { return ms_pkListHead; }
    static NiBltSource* GetListTail() { return ms_pkListTail; }
    NiBltSource* GetListNext() const { return m_pkNext; }
    NiBltSource* GetListPrev() const { return m_pkPrev; }

private:
    friend struct NiLiveObjectList;

    NiBltSource();

    char* m_pcFileName = nullptr;
    char* m_pcLoadPath = nullptr;
    NiPointer<NiPixelData> m_spPixelData;
    RendererData* m_pkRendererData = nullptr;
    NiBltSource* m_pkPrev = nullptr;
    NiBltSource* m_pkNext = nullptr;

    static NiBltSource* ms_pkListHead;
    static NiBltSource* ms_pkListTail;
};
