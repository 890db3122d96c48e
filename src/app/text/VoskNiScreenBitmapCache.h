// The application's screen bitmaps by file name: a picture asked for again
// is the one already loaded, whatever rectangle and colour the later caller
// gives. The cache holds its bitmaps until it is released (the application's
// end, before the renderer goes).
#pragma once

#include "app/text/VoskNiScreenPolyBitmap.h"
#include "engine/render/NiRect.h"
#include "foundation/VoskObject.h"

class CVoskNiScreenBitmapCache : public CVoskObjectNoCopy {
public:
    CVoskNiScreenBitmapCache() = default;
    ~CVoskNiScreenBitmapCache() { Release(); }

    // The bitmap loaded from path, else a new one read from it and stretched
    // over the rectangle (left, right, top, bottom in screen fractions) in the
    // colour; null when the image cannot be read.
    CVoskNiScreenPolyBitmap* GetOrCreate(const char* path, const NiRect<float>& rect, float red, float green,
                                         float blue, float alpha)
    {
        return CVoskNiScreenPolyBitmap::Create(m_kBitmaps, path, rect, red, green, blue, alpha);
    }
    void Release() { CVoskNiScreenPolyBitmap::ReleaseOwnerList(m_kBitmaps); }
    std::uint32_t GetCount() const { return m_kBitmaps.GetSize(); }

private:
    CVoskNiScreenPolyBitmap::OwnerList m_kBitmaps;
};
