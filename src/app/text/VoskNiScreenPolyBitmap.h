// Screen bitmaps: an image file of any size shown flat in a screen rectangle
// through a camera of its own, cut into power-of-two tiles (at most 256 a
// side), each with its own texture and screen polygon. Also the colour
// reader for ini values ParseColorA.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "engine/render/NiRect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>
#include <vector>

class NiCamera;
class NiMaterialProperty;
class NiPixelData;
class NiScreenPolygon;
class NiSourceTexture;

class CVoskNiScreenPolyBitmap : public CVoskRC {
public:
    // The list that holds a bitmap (counted) and finds it by file name. A
    // bitmap keeps a plain pointer to its list: the list's holder releases it
    // with ReleaseOwnerList, which unlinks every bitmap first.
    using OwnerList = CVoskArray<CVoskRCPtr<CVoskNiScreenPolyBitmap>>;

    struct CTile {
        NiPointer<NiSourceTexture> m_spTexture;
        NiPointer<NiPixelData> m_spPixels;
        NiPointer<NiScreenPolygon> m_spPolygon;
        NiPointer<NiMaterialProperty> m_spMaterial;
        std::uint32_t m_uiX = 0; // offset of the tile in the image, pixels from the left
        std::uint32_t m_uiY = 0; // and from the top
        std::uint32_t m_uiWidth = 0;
        std::uint32_t m_uiHeight = 0;
    };

    static constexpr float ASPECT_FACTOR = 4.0f / 3.0f;
    // Largest tile side.
    static constexpr std::uint32_t MAX_TILE = 256;

    // The bitmap of that file in the list (name compared ignoring case), or
    // a new one appended to it; null when the image cannot be read.
    static CVoskNiScreenPolyBitmap* Create(OwnerList& owner, const char* fileName, const NiRect<float>& rect,
                                           float red, float green, float blue, float alpha);
    // Unlinks every bitmap of the list and empties it.
    static void ReleaseOwnerList(OwnerList& owner);

    ~CVoskNiScreenPolyBitmap() override;

    // Places the tiles in the rectangle; a negative top keeps the image's
    // proportions from the width.
    void SetRect(const NiRect<float>& rect);
    // Moves the rectangle's lower-left corner, keeping its size.
    void SetPosition(float x, float y);
    void Render();
    void SetRGB(std::uint32_t tile, float red, float green, float blue);
    void SetAlpha(std::uint32_t tile, float alpha);

    const VoskString& GetName() const { return m_sName; }
    const NiRect<float>& GetRect() const { return m_kRect; }
    std::uint32_t GetColumnCount() const { return m_uiColumns; }
    std::uint32_t GetRowCount() const { return m_uiRows; }
    std::uint32_t GetTileCount() const { return static_cast<std::uint32_t>(m_kTiles.size()); }
    // Tiles row by row, the bottom row first.
    const CTile& GetTile(std::uint32_t index) const { return *m_kTiles[index]; }
    NiCamera* GetCamera() const { return m_spCamera; }
    std::uint32_t GetImageWidth() const { return m_uiImageWidth; }
    std::uint32_t GetImageHeight() const { return m_uiImageHeight; }

    // Power-of-two pieces of a side: as many of 256 as fit, then one of each
    // smaller power the rest holds.
    static std::vector<std::uint32_t> SplitSide(std::uint32_t size);

private:
    CVoskNiScreenPolyBitmap(const VoskString& name, NiPixelData* image, const NiColorA& color,
                            NiCamera* camera, const NiRect<float>& rect, OwnerList* owner);
    void CreateTiles();
    static void CopyTilePixels(const NiPixelData& image, CTile& tile);

    OwnerList* m_pkOwner;
    VoskString m_sName;
    std::vector<CTile*> m_kTiles;
    std::uint32_t m_uiColumns = 0;
    std::uint32_t m_uiRows = 0;
    float m_fAlpha;
    NiPointer<NiCamera> m_spCamera;
    std::uint8_t m_ucShown = 0;
    NiPointer<NiPixelData> m_spImage;
    NiRect<float> m_kRect;
    std::uint32_t m_uiImageWidth = 0;
    std::uint32_t m_uiImageHeight = 0;
    // Rotation about the pivot (the construction rectangle's bottom and left)
    // for a 4:3 screen; nothing turns a bitmap, so corners go on unrotated.
    [[maybe_unused]] float m_fAngle = 0.0f;
    [[maybe_unused]] float m_afPivot[2];
    [[maybe_unused]] float m_fAspect = ASPECT_FACTOR;
};

// Scale modes of ParseColorA.
enum : int {
    COLOR_SCALE_AUTO = 0,  // values above 1.001 are taken as 0..255
    COLOR_SCALE_255 = 255, // values are 0..255
};

// Four floats "r,g,b,a" of the text, scaled by the mode.
NiColorA ParseColorA(const char* text, int scaleMode);
