// Textures: the scene's handles on images that renderers sample. The base
// carries the format preferences a renderer chooses its surface by, the list
// of renderer-side records and the process-wide texture list; scene files
// share source textures by file name through the stream's texture map.
#pragma once

#include "engine/core/NiObjectNET.h"
#include "engine/texture/NiRendererRecords.h"

#include <cstdint>

class NiRenderer;

class NiTexture : public NiObjectNET {
public:
    NiDeclareTypeRecord

        // What the renderer should choose for the texture's surface. The values of
        // the pixel layout and alpha mode are the renderer's to interpret.
        class FormatPreferences {
    public:
        enum : unsigned int {
            PIXEL_LAYOUT_DEFAULT = 5,
            MIPMAP_NO = 0,
            MIPMAP_YES = 1,
            MIPMAP_DEFAULT = 2, // follow NiTexture::GetDefaultMipmapping
            ALPHA_DEFAULT = 3,
        };

        constexpr FormatPreferences() = default;
        constexpr FormatPreferences(unsigned int pixelLayout, unsigned int mipmapMode, unsigned int alphaMode)
            : m_uiPixelLayout(pixelLayout), m_uiMipmapMode(mipmapMode), m_uiAlphaMode(alphaMode)
        {
        }
        constexpr bool operator==(const FormatPreferences&) const = default;

        unsigned int m_uiPixelLayout = PIXEL_LAYOUT_DEFAULT;
        unsigned int m_uiMipmapMode = MIPMAP_DEFAULT;
        unsigned int m_uiAlphaMode = ALPHA_DEFAULT;
    };

    // A renderer's record of the texture (its surface), made and linked by the
    // renderer. Its destructor unlinks it from the texture it was linked into.
    class RendererData : public NiRendererRecord<NiTexture, RendererData> {
    public:
        using NiRendererRecord::NiRendererRecord;
        ~RendererData() override;

        // Size of the renderer's image.
        virtual unsigned int GetWidth() const = 0;
        virtual unsigned int GetHeight() const = 0;

        NiTexture* GetTexture() const { return m_pkOwner; }
    };

    ~NiTexture() override;

    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;

    const FormatPreferences& GetFormatPreferences() const { return m_kPreferences; }
    void SetFormatPreferences(const FormatPreferences& preferences) { m_kPreferences = preferences; }
    // A byte the environment-map modifiers of a track set on their textures.
    std::uint8_t GetModifierFlag() const { return m_ucModifierFlag; }
    void SetModifierFlag(std::uint8_t flag) { m_ucModifierFlag = flag; }

    // Renderer records: the head of the list, the record of one renderer, and
    // linking (at the head) and unlinking; an absent record changes nothing.
    RendererData* GetRendererData() const { return m_pkRendererData; }
    RendererData* FindRendererData(const NiRenderer* renderer) const;
    void AddRendererData(RendererData* data);
    void RemoveRendererData(RendererData* data);
    // Deletes every renderer record.
    void DeleteRendererData();

    // Process-wide default for preferences whose mipmap mode is MIPMAP_DEFAULT
    // (false at start-up).
    static void SetDefaultMipmapping(bool mipmap) { ms_bDefaultMipmapping = mipmap; }
    static bool GetDefaultMipmapping() { return ms_bDefaultMipmapping; }

    // Process-wide precache switch (on at start-up): while it is on, making a
    // source texture asks every renderer to build its record at once. Scene
    // loads turn it off and precache the textures they read in one pass after.
    static void SetPrecache(bool precache) { ms_bPrecache = precache; }
    static bool GetPrecache() { return ms_bPrecache; }

    // Process-wide list of live textures, oldest first.
    static NiTexture* GetListHead() { return ms_pkListHead; }
    static NiTexture* GetListTail() { return ms_pkListTail; }
    NiTexture* GetListNext() const { return m_pkNext; }
    NiTexture* GetListPrev() const { return m_pkPrev; }

protected:
    NiTexture();
    explicit NiTexture(const FormatPreferences& preferences);

    FormatPreferences m_kPreferences;

private:
    friend struct NiLiveObjectList;

    void AddToList();

    RendererData* m_pkRendererData = nullptr;
    std::uint8_t m_ucModifierFlag = 0;
    NiTexture* m_pkPrev = nullptr;
    NiTexture* m_pkNext = nullptr;

    static NiTexture* ms_pkListHead;
    static NiTexture* ms_pkListTail;
    static bool ms_bDefaultMipmapping;
    static bool ms_bPrecache;
};
