// Screen bitmaps and the ini colour reader.
#include "app/text/VoskNiScreenPolyBitmap.h"

#include "app/frame/VoskNiEngineServices.h"
#include "engine/image/NiImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskNumberText.h"
#include "foundation/VoskValueList.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns an image file into a grid of textured screen polygons and draws them through a camera that
// belongs to the bitmap. Create searches the owner list first, and only for a new name reads the
// file and runs the constructor, which builds the tiles, hands their polygons to the camera,
// places them and colours them. Image rows count from the top while m_kTiles starts with the
// bottom row, so CreateTiles flips the row order and SetRect relies on that. Later moves and
// colour changes write straight into the polygons' vertices and colours, which Render then draws.
constexpr unsigned int APPLY_MODULATE = 2;

} // namespace

// Takes the largest power of two that still fits, over and over, from 256 down to 1. A side of 300
// gives 256, 32, 8, 4 and a side of 640 gives 256, 256, 128. The pieces add up exactly to the
// side, so tiles need no padding; a side of 0 gives no pieces.
std::vector<std::uint32_t> CVoskNiScreenPolyBitmap::SplitSide(std::uint32_t size)
{
    std::vector<std::uint32_t> pieces;
    std::uint32_t rest = size;
    for (int k = 8; k >= 0; --k) {
        const std::uint32_t piece = 1u << k;
        while (rest >= piece) {
            pieces.push_back(piece);
            rest -= piece;
        }
    }
    return pieces;
}

// The returned pointer is plain: the owner list holds the counted reference, so a caller that
// wants to outlive the list must take its own.
CVoskNiScreenPolyBitmap* CVoskNiScreenPolyBitmap::Create(OwnerList& owner, const char* fileName,
                                                         const NiRect<float>& rect, float red, float green,
                                                         float blue, float alpha)
{
    if (!fileName)
        return nullptr;
    // A hit returns the bitmap as it stands, with its present rectangle and colours; the arguments
    // of this call are not applied to it.
    for (const CVoskRCPtr<CVoskNiScreenPolyBitmap>& bitmap : owner) {
        if (VoskCompareText(bitmap->GetName().GetChars(), fileName, 0) == 0)
            return bitmap.Get();
    }
    NiImageConverter* converter = NiImageConverter::GetConverter();
    // Without a converter the image stays null and the call ends below, so converter is known to
    // be set where the conversion uses it.
    NiPointer<NiPixelData> image = converter ? converter->ReadImageFile(fileName, nullptr) : nullptr;
    if (!image)
        return nullptr;
    // Tiles copy four bytes per pixel: every image is made 32-bit RGBA first.
    if (!(image->GetPixelFormat() == NiPixelFormat::RGBA32)) {
        image = converter->ConvertPixelData(image, NiPixelFormat::RGBA32, nullptr, false);
        if (!image)
            return nullptr;
    }
    // Each bitmap gets its own camera, so rendering that camera draws this picture's tiles and no
    // other's.
    NiPointer<NiCamera> camera = new NiCamera;
    CVoskNiEngineServices* services = CVoskNiEngineServices::Get();
    camera->SetRenderer(services ? services->GetRenderer() : nullptr);
    CVoskNiScreenPolyBitmap* bitmap = new CVoskNiScreenPolyBitmap(
        VoskString(fileName), image, NiColorA(red, green, blue, alpha), camera, rect, &owner);
    if (!owner.Add(CVoskRCPtr<CVoskNiScreenPolyBitmap>(bitmap))) {
        bitmap->m_pkOwner = nullptr;
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

void CVoskNiScreenPolyBitmap::ReleaseOwnerList(OwnerList& owner)
{
    // The links must go before the list is emptied: a bitmap destroyed by RemoveAll would
    // otherwise search the list and remove from it while it is being cleared. A bitmap that
    // someone else still holds lives on without an owner.
    for (const CVoskRCPtr<CVoskNiScreenPolyBitmap>& bitmap : owner)
        bitmap->m_pkOwner = nullptr;
    owner.RemoveAll(true);
}

CVoskNiScreenPolyBitmap::CVoskNiScreenPolyBitmap(const VoskString& name, NiPixelData* image,
                                                 const NiColorA& color, NiCamera* camera,
                                                 const NiRect<float>& rect, OwnerList* owner)
    : m_pkOwner(owner), m_sName(name), m_fAlpha(color.a), m_spCamera(camera), m_spImage(image), m_kRect(rect)
{
    m_afPivot[0] = rect.m_bottom;
    m_afPivot[1] = rect.m_left;
    // The size must be known before CreateTiles, which splits it, and SetRect, which divides by
    // it.
    m_uiImageWidth = image->GetWidth(0);
    m_uiImageHeight = image->GetHeight(0);
    CreateTiles();
    for (CTile* tile : m_kTiles)
        m_spCamera->AddScreenPolygon(tile->m_spPolygon);
    m_ucShown = 1;
    // Needs the finished tiles: until here their polygons have only the unit-square corners from
    // CreateTiles.
    SetRect(rect);
    // Only the vertex colours get the clamped alpha, so 1.5 is written as 1 and -0.2 as 0;
    // m_fAlpha keeps the value as passed.
    const float alpha = color.a < 0.0f ? 0.0f : (color.a > 1.0f ? 1.0f : color.a);
    for (std::uint32_t i = 0; i < GetTileCount(); ++i) {
        NiColorA* colors = m_kTiles[i]->m_spPolygon->GetColors();
        for (int v = 0; v < 4; ++v)
            colors[v] = NiColorA(color.r, color.g, color.b, alpha);
    }
}

CVoskNiScreenPolyBitmap::~CVoskNiScreenPolyBitmap()
{
    if (m_pkOwner) {
        for (std::uint32_t i = 0; i < m_pkOwner->GetSize(); ++i) {
            if ((*m_pkOwner)[i].Get() == this) {
                m_pkOwner->RemoveAt(i);
                break;
            }
        }
    }
    // The tiles are plain pointers made with new in CreateTiles, so the bitmap deletes them
    // itself; each then drops its references to texture, pixels, polygon and material.
    for (CTile* tile : m_kTiles)
        delete tile;
    m_kTiles.clear();
}

// Cuts the image into columns times rows tiles. A 300 x 200 image has widths 256, 32, 8, 4 and
// heights 128, 64, 8, so 12 tiles. Needs the image and its size set, and leaves position and
// colour to the constructor's later steps.
void CVoskNiScreenPolyBitmap::CreateTiles()
{
    const std::vector<std::uint32_t> widths = SplitSide(m_uiImageWidth);
    const std::vector<std::uint32_t> heights = SplitSide(m_uiImageHeight);
    m_uiColumns = static_cast<std::uint32_t>(widths.size());
    m_uiRows = static_cast<std::uint32_t>(heights.size());
    m_kTiles.assign(std::size_t(m_uiColumns) * m_uiRows, nullptr);

    static const NiPoint3 corners[4] = {NiPoint3(0.0f, 0.0f, 0.0f), NiPoint3(1.0f, 0.0f, 0.0f),
                                        NiPoint3(1.0f, 1.0f, 0.0f), NiPoint3(0.0f, 1.0f, 0.0f)};
    // Corner 0 is the lower left on the screen and takes v = 1, the last pixel row of the texture,
    // because the image is stored from the top down.
    static const NiPoint2 uvs[4] = {NiPoint2(0.0f, 1.0f), NiPoint2(1.0f, 1.0f), NiPoint2(1.0f, 0.0f),
                                    NiPoint2(0.0f, 0.0f)};
    const NiColorA white[4] = {NiColorA::WHITE, NiColorA::WHITE, NiColorA::WHITE, NiColorA::WHITE};

    std::uint32_t y = 0;
    for (std::uint32_t r = 0; r < m_uiRows; ++r) {
        std::uint32_t x = 0;
        for (std::uint32_t c = 0; c < m_uiColumns; ++c) {
            CTile* tile = new CTile;
            tile->m_uiX = x;
            tile->m_uiY = y;
            tile->m_uiWidth = widths[c];
            tile->m_uiHeight = heights[r];
            tile->m_spPixels = new NiPixelData(widths[c], heights[r], NiPixelFormat::RGBA32, 1);
            CopyTilePixels(*m_spImage, *tile);
            tile->m_spTexture = NiSourceTexture::CreateFromPixelData(tile->m_spPixels);

            NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
            texturing->SetBaseTexture(tile->m_spTexture);
            // Each tile is a piece of the picture: filtering at its edges must
            // not wrap round to the opposite edge (a seam between tiles).
            texturing->SetBaseClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T);
            // The texture is multiplied by the vertex colours, which is how the colours set by
            // SetRGB and SetAlpha tint and fade the picture.
            texturing->SetApplyMode(APPLY_MODULATE);
            NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
            alpha->SetAlphaBlending(true);
            NiPointer<NiVertexColorProperty> vertexColor = new NiVertexColorProperty;
            // The vertex colours serve as the emissive colour and lighting uses only that part, so
            // scene lights do not change the picture.
            vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
            vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
            tile->m_spMaterial = new NiMaterialProperty;

            tile->m_spPolygon = new NiScreenPolygon(4, corners, uvs, white);
            tile->m_spPolygon->SetProperty(texturing);
            tile->m_spPolygon->SetProperty(alpha);
            tile->m_spPolygon->SetProperty(vertexColor);
            tile->m_spPolygon->SetProperty(tile->m_spMaterial);

            // Flips the row order, since r counts from the image's top. With 3 rows and 4 columns
            // the top row (r = 0) lands at indices 8 to 11 and the bottom row (r = 2) at 0 to 3.
            m_kTiles[std::size_t(m_uiRows - 1 - r) * m_uiColumns + c] = tile;
            x += widths[c];
        }
        y += heights[r];
    }
}

// Copies the tile's part of the image row by row, because the two buffers have different row
// lengths. Both must hold four bytes per pixel.
void CVoskNiScreenPolyBitmap::CopyTilePixels(const NiPixelData& image, CTile& tile)
{
    NiPixelData& pixels = *tile.m_spPixels;
    if (pixels.GetMipmapLevels() == 0)
        return;
    const std::uint32_t imageWidth = image.GetWidth(0);
    const std::uint32_t imageHeight = image.GetHeight(0);
    // This check also keeps the unsigned subtractions below from wrapping round.
    if (tile.m_uiX >= imageWidth || tile.m_uiY >= imageHeight)
        return;
    const std::uint32_t width = std::min(tile.m_uiWidth, imageWidth - tile.m_uiX);
    const std::uint32_t height = std::min(tile.m_uiHeight, imageHeight - tile.m_uiY);
    const std::uint8_t* source = image.GetPixels(0);
    std::uint8_t* destination = pixels.GetPixels(0);
    for (std::uint32_t row = 0; row < height; ++row) {
        // The target steps by the tile's width and the source by the image's. For a tile at x 256,
        // y 128 in an image 300 wide, row 0 starts at byte (128 * 300 + 256) * 4 = 154624.
        std::memcpy(destination + std::size_t(row) * tile.m_uiWidth * 4,
                    source + (std::size_t(tile.m_uiY + row) * imageWidth + tile.m_uiX) * 4,
                    std::size_t(width) * 4);
    }
    pixels.MarkAsChanged();
}

void CVoskNiScreenPolyBitmap::SetRect(const NiRect<float>& rect)
{
    m_kRect = rect;
    const float w = rect.m_right - rect.m_left;
    float h;
    if (rect.m_top < 0.0f) {
        // The height follows from the image's proportions: 200 x 100 pixels over a width of 0.4
        // give 0.1 * 4 / 2 = 0.2. The zero test avoids a division by zero.
        h = m_uiImageWidth ? float(m_uiImageHeight) / float(m_uiImageWidth) * w : 0.0f;
        // The stored rectangle gets the computed top in place of the negative marker, so GetRect
        // and SetPosition work with the real height.
        m_kRect.m_top = rect.m_bottom + h;
    } else {
        h = rect.m_top - rect.m_bottom;
    }
    if (m_uiImageWidth == 0 || m_uiImageHeight == 0)
        return;
    // Rows from the bottom up, tiles from left to right (the angle stays 0,
    // so corners go on the screen as computed).
    float y0 = rect.m_bottom;
    for (std::uint32_t row = 0; row < m_uiRows; ++row) {
        float x0 = rect.m_left;
        float rowHeight = 0.0f;
        for (std::uint32_t c = 0; c < m_uiColumns; ++c) {
            CTile& tile = *m_kTiles[std::size_t(row) * m_uiColumns + c];
            // A tile takes the share of the rectangle that it has of the image: 256 of 300 pixels
            // over a width of 0.6 cover 0.512.
            const float tw = float(tile.m_uiWidth) / float(m_uiImageWidth) * w;
            rowHeight = float(tile.m_uiHeight) / float(m_uiImageHeight) * h;
            NiPoint3* v = tile.m_spPolygon->GetVertices();
            v[0] = NiPoint3(x0, y0, 0.0f);
            v[1] = NiPoint3(x0 + tw, y0, 0.0f);
            v[2] = NiPoint3(x0 + tw, y0 + rowHeight, 0.0f);
            v[3] = NiPoint3(x0, y0 + rowHeight, 0.0f);
            x0 += tw;
        }
        // All tiles of a row have the same height, so the last one's value serves for the whole
        // row.
        y0 += rowHeight;
    }
}

void CVoskNiScreenPolyBitmap::SetPosition(float x, float y)
{
    SetRect(
        NiRect<float>{x, x + (m_kRect.m_right - m_kRect.m_left), y + (m_kRect.m_top - m_kRect.m_bottom), y});
}

void CVoskNiScreenPolyBitmap::Render()
{
    if (m_ucShown && m_spCamera)
        m_spCamera->RenderScene();
}

// Colours one tile, numbered as in GetTile, and leaves its alpha alone; an index past the end is
// ignored. Tinting the whole picture takes a call for each tile.
void CVoskNiScreenPolyBitmap::SetRGB(std::uint32_t tile, float red, float green, float blue)
{
    if (tile >= m_kTiles.size())
        return;
    NiColorA* colors = m_kTiles[tile]->m_spPolygon->GetColors();
    for (int v = 0; v < 4; ++v) {
        colors[v].r = red;
        colors[v].g = green;
        colors[v].b = blue;
    }
}

void CVoskNiScreenPolyBitmap::SetAlpha(std::uint32_t tile, float alpha)
{
    if (tile >= m_kTiles.size())
        return;
    NiColorA* colors = m_kTiles[tile]->m_spPolygon->GetColors();
    for (int v = 0; v < 4; ++v)
        colors[v].a = alpha;
    // The material gets the same alpha as the four vertices, so the two agree after this call.
    // Unlike the constructor, this method does not clamp the value.
    m_kTiles[tile]->m_spMaterial->SetAlpha(alpha);
}

NiColorA ParseColorA(const char* text, int scaleMode)
{
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const char* p = text ? text : "";
    for (int i = 0; i < 4; ++i) {
        values[i] = VoskNumberText::ToFloat(VoskListItemFloat(p, i));
    }
    bool scale = scaleMode == COLOR_SCALE_255;
    if (scaleMode == COLOR_SCALE_AUTO) {
        // One value above the limit scales all four, alpha included: "255,128,0,255" becomes about
        // 1, 0.5, 0, 1, while "1,0.5,0,1" stays as it is. An alpha of 1 beside a 255 therefore
        // ends near 0.004.
        for (float v : values)
            scale = scale || v > 1.001f;
    }
    if (scale) {
        for (float& v : values)
            v *= 1.0f / 255.0f;
    }
    return NiColorA(values[0], values[1], values[2], values[3]);
}
