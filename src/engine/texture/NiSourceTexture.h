// Source textures: textures made from an image file (read by the renderer
// through the image converter when it builds its record) or from pixel data in
// memory. Scene files share file textures through the texture file-name map.
#pragma once

#include "engine/image/NiPixelData.h"
#include "engine/texture/NiTexture.h"

class NiSourceTexture : public NiTexture {
public:
    NiDeclareTypeRecord

        // A texture of an image file; the image is not read here. While the
        // precache switch is on every renderer builds its record at once, and a
        // renderer that cannot makes the answer null.
        static NiPointer<NiSourceTexture>
        Create(const char* fileName, const FormatPreferences& preferences = FormatPreferences());
    // A texture showing the pixel data (held counted), precached like Create.
    static NiPointer<NiSourceTexture>
    CreateFromPixelData(NiPixelData* pixelData, const FormatPreferences& preferences = FormatPreferences());
    // An empty texture for the scene-file loader.
    static NiObject* CreateObject();

    ~NiSourceTexture() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void FinishStreamLoad() override;

    // The first renderer record's size, else level 0 of the pixel data, else 0.
    unsigned int GetWidth() const override;
    unsigned int GetHeight() const override;

    // Reads the image at the load path through the current converter,
    // offering the pixel data held for reuse; none when the read fails.
    virtual void LoadPixelData();
    virtual void DestroyPixelData();

    // Asks every renderer, in list order, to build its record; false when one
    // cannot (the walk stops there).
    bool PrecacheOnAllRenderers();

    // The file name as given or stored; null for textures of pixel data.
    const char* GetFileName() const { return m_pcFileName; }
    // Where the image is read from: the file name, or the file a scene load
    // located for it.
    const char* GetLoadPath() const { return m_pcLoadPath; }
    NiPixelData* GetPixelData() const { return m_spPixelData; }

    // A fixed image is not checked for changed pixels once a renderer's
    // surface holds it; clear it for pixel data that is rewritten.
    bool GetFixedImage() const { return m_bFixedImage; }
    void SetFixedImage(bool fixed) { m_bFixedImage = fixed; }

    // A texture read when a renderer first draws it: the scene loads' precache
    // passes leave it alone, so one that is never drawn holds no pixels.
    bool GetReadWhenDrawn() const { return m_bReadWhenDrawn; }
    void SetReadWhenDrawn(bool later) { m_bReadWhenDrawn = later; }

protected:
    NiSourceTexture();
    explicit NiSourceTexture(const FormatPreferences& preferences);

    // Shrinks the pixel data by the texture-quality reduction factor.
    void ReducePixelData();

    char* m_pcFileName = nullptr;
    char* m_pcLoadPath = nullptr;
    NiPointer<NiPixelData> m_spPixelData;
    bool m_bFixedImage = true;
    bool m_bReadWhenDrawn = false;
};

// Cube-map kinds known only by their type records.
class NiSourceCubeMap : public NiSourceTexture {
public:
    NiDeclareTypeRecord

        private : NiSourceCubeMap() = delete;
};
