// The full image converter: format table, conversion into existing or new pixel
// data, mipmap chains, slope maps and DXT decoding.
#include "engine/image/NiDevImageConverter.h"

#include "engine/core/NiFile.h"
#include "engine/core/NiPath.h"
#include "engine/image/NiBMPReader.h"
#include "engine/image/NiDDSReader.h"
#include "engine/image/NiNIFImageReader.h"
#include "engine/image/NiPixelConversion.h"
#include "engine/image/NiSGIReader.h"
#include "engine/image/NiTGAReader.h"

#include <cstring>

namespace {

// Loads image files through a list of format readers and converts pixel data between formats. A
// file goes to the readers that accept its extension, in list order, until one delivers pixels. A
// conversion runs in stages, each fed by the one before: DXT blocks are decoded, missing mipmaps
// generated, slope maps built for bump destinations, and the result converted level by level into
// an existing or new object. Stages that don't apply are skipped, and the caller's source is left
// in place while intermediates live in counted pointers. The readers and the DXT decoder keep
// state between calls, so one converter should not be shared by concurrent calls.
bool IsKind(const NiPixelFormat& f, std::uint32_t a, std::uint32_t b)
{
    return f.GetFormat() == a || f.GetFormat() == b;
}

bool IsTrueColourOrBump(const NiPixelFormat& f)
{
    // Palette and compressed formats fall outside this group; ConvertPixelData uses it to decide
    // whether mipmaps may be generated.
    return IsKind(f, NiPixelFormat::FORMAT_RGB, NiPixelFormat::FORMAT_RGBA) ||
           IsKind(f, NiPixelFormat::FORMAT_BUMP, NiPixelFormat::FORMAT_BUMPLUMA);
}

bool Is16To32Bits(const NiPixelFormat& f)
{
    return f.GetBitsPerPixel() == 16 || f.GetBitsPerPixel() == 24 || f.GetBitsPerPixel() == 32;
}

// Whether a level of data holds width x height pixels of its format.
bool LevelHolds(const NiPixelData& data, std::uint32_t level, std::uint32_t width, std::uint32_t height)
{
    // A stored size larger than needed is accepted; a smaller one would let a copy run past the
    // level.
    return data.GetWidth(level) == width && data.GetHeight(level) == height &&
           data.GetSizeInBytes(level) >= NiMipmap::LevelBytes(data.GetPixelFormat(), width, height);
}

} // namespace

NiDevImageConverter::NiDevImageConverter()
{
    // The order matters when several readers accept an extension: the earlier one is tried first.
    // The converter owns the readers and deletes them in its destructor.
    m_apkReaders[m_uiReaderCount++] = new NiBMPReader;
    m_apkReaders[m_uiReaderCount++] = new NiDDSReader;
    m_apkReaders[m_uiReaderCount++] = new NiSGIReader;
    m_apkReaders[m_uiReaderCount++] = new NiTGAReader;
    m_apkReaders[m_uiReaderCount++] = new NiNIFImageReader;
}

NiDevImageConverter::~NiDevImageConverter()
{
    for (unsigned int i = 0; i < m_uiReaderCount; ++i)
        delete m_apkReaders[i];
}

void NiDevImageConverter::Report(const VoskString& text)
{
    // Reports are for whoever debugs the data; nothing else reads them.
    m_kLastReport = text;
}

bool NiDevImageConverter::CanReadImageFile(const char* path)
{
    if (!path)
        return false;
    const NiPath split(path);
    for (unsigned int i = 0; i < m_uiReaderCount; ++i) {
        if (m_apkReaders[i]->CanReadFile(split.GetExtension())) {
            // Only tests that the file opens. Its contents are not parsed, so a true result does
            // not promise that ReadImageFile succeeds.
            NiFile file(path, NiFile::READ_ONLY);
            return file.IsGood();
        }
    }
    return false;
}

bool NiDevImageConverter::ReadImageFileInfo(const char* path, NiPixelFormat& format, bool& mipmap,
                                            std::uint32_t& width, std::uint32_t& height)
{
    if (!path)
        return false;
    const NiPath split(path);
    for (unsigned int i = 0; i < m_uiReaderCount; ++i) {
        NiImageReader* reader = m_apkReaders[i];
        if (!reader->CanReadFile(split.GetExtension()))
            continue;
        // Opened anew for each accepting reader, because a failed header read has already consumed
        // part of the stream.
        NiFile file(path, NiFile::READ_ONLY);
        if (!file.IsGood())
            return false;
        // The output arguments are meaningful only when this succeeds; a reader that refuses the
        // file may have changed some of them.
        if (reader->ReadHeader(file, width, height, format, mipmap))
            return true;
    }
    return false;
}

NiPointer<NiPixelData> NiDevImageConverter::ReadImageFile(const char* path, NiPixelData* existing)
{
    if (!path)
        return nullptr;
    const NiPath split(path);
    // Counts readers that took the extension, to tell an unknown extension from a file that none
    // of them could read.
    unsigned int accepted = 0;
    for (unsigned int i = 0; i < m_uiReaderCount; ++i) {
        NiImageReader* reader = m_apkReaders[i];
        if (!reader->CanReadFile(split.GetExtension()))
            continue;
        ++accepted;
        NiFile file(path, NiFile::READ_ONLY);
        // A file that does not open ends the search at once, since another reader would get the
        // same path.
        if (!file.IsGood()) {
            Report(VoskString::Format("Texture file not found: '%s'", path));
            return nullptr;
        }
        // Null means this reader refused the contents, and the loop goes on to the next one that
        // accepts the extension.
        NiPointer<NiPixelData> data = reader->ReadPixelData(file, existing);
        if (data)
            return data;
    }
    if (accepted == 0)
        Report(VoskString::Format("Texture file unknown format/extension (?) : '%s'", path));
    else
        Report(VoskString::Format("Texture file invalid (?) : '%s'", path));
    return nullptr;
}

bool NiDevImageConverter::CanConvertPixelData(const NiPixelFormat& s, const NiPixelFormat& d) const
{
    // Equal formats need no conversion, which is why this comes before the refusal of compressed
    // destinations: DXT1 to DXT1 passes, RGBA32 to DXT1 does not.
    if (s == d)
        return true;
    if (d.IsCompressed())
        return false;
    // A 24-bit destination needs green in the middle byte and red in the lowest or highest one, so
    // RGB and BGR orders pass.
    if (d.GetBitsPerPixel() == 24 &&
        (d.GetGreenMask() != 0xFF00 || (d.GetRedMask() != 0xFF && d.GetRedMask() != 0xFF0000)))
        return false;
    // Palette sources either expand to 16 to 32-bit colour or stay indexed; a bump destination is
    // refused.
    if (s == NiPixelFormat::PAL8 || s == NiPixelFormat::PALA8) {
        if (IsKind(d, NiPixelFormat::FORMAT_RGB, NiPixelFormat::FORMAT_RGBA))
            return Is16To32Bits(d);
        return d == NiPixelFormat::PAL8 || d == NiPixelFormat::PALA8;
    }
    if (s == NiPixelFormat::RGB24 || s == NiPixelFormat::RGBA32 || s.IsCompressed())
        return IsTrueColourOrBump(d) && Is16To32Bits(d);
    // Slope maps convert among bump formats and never back to colour.
    if (s == NiPixelFormat::BUMP16 || s == NiPixelFormat::BUMPLUMA32)
        return IsKind(d, NiPixelFormat::FORMAT_BUMP, NiPixelFormat::FORMAT_BUMPLUMA) && Is16To32Bits(d);
    // The 16-bit sources can only have red and blue exchanged: alpha stays in the top bit, green
    // in bits 5 to 9.
    if (s == NiPixelFormat::RGBA16 || s == NiPixelFormat::BGRA16) {
        return d.GetBitsPerPixel() == 16 && d.GetAlphaMask() == 0x8000 && d.GetGreenMask() == 0x3E0 &&
               ((d.GetRedMask() == 0x1F && d.GetBlueMask() == 0x7C00) ||
                (d.GetRedMask() == 0x7C00 && d.GetBlueMask() == 0x1F));
    }
    return false;
}

NiPointer<NiPixelData> NiDevImageConverter::ConvertPixelData(NiPixelData* source,
                                                             const NiPixelFormat& destination,
                                                             NiPixelData* existing, bool mipmap)
{
    if (!source)
        return nullptr;
    // The caller's source is never taken into a counted pointer here: only the
    // intermediates are, and they die when this call returns.
    NiPixelData* current = source;
    NiPointer<NiPixelData> decoded, mipmapped, bump;

    const NiPixelFormat& from = source->GetPixelFormat();
    // Needed when the destination is a different format kind. From DXT1 to DXT1 the blocks stay
    // compressed and are copied as they are.
    if (from.IsCompressed() && destination.GetFormat() != from.GetFormat()) {
        decoded = DecodeDXT(*source);
        if (!decoded)
            return nullptr;
        current = decoded;
    }

    // Runs only when the chain is missing. Passing the existing object lets the levels be built
    // directly in it when it fits. A null result is no failure: the conversion goes on with the
    // levels it has.
    if (mipmap && current->GetMipmapLevels() < 2 && IsTrueColourOrBump(destination)) {
        mipmapped = GenerateMipmaps(*current, existing);
        if (mipmapped)
            current = mipmapped;
    }

    // Reuses the existing object if its format matches and it has a chain when one is wanted. If
    // the mipmap step already filled it, no copy is made. A failed conversion into it falls
    // through to a new object.
    if (existing && existing->GetPixelFormat() == destination &&
        (!mipmap || existing->GetMipmapLevels() >= 2) &&
        (existing == current || ConvertPixelDataInto(*existing, *current, ALL_LEVELS)))
        return existing;

    // An intermediate of this call already in the destination format (decoded
    // or mipmapped, never palettised) is the answer itself: copying it into a
    // new object would give the same pixels.
    if (current != source && current != existing && current->GetPixelFormat() == destination &&
        !current->GetPalette())
        return current;

    // Colour must be turned into slopes before the final conversion. A source that CreateBumpMap
    // does not take, such as one already holding slopes, continues unchanged.
    if (IsKind(destination, NiPixelFormat::FORMAT_BUMP, NiPixelFormat::FORMAT_BUMPLUMA)) {
        bump = CreateBumpMap(*current, destination);
        if (bump)
            current = bump;
    }
    // Asks for as many levels as the current data has, and gives up if the new object ends up with
    // another count, as levels are matched by index.
    NiPointer<NiPixelData> result =
        new NiPixelData(current->GetWidth(0), current->GetHeight(0), destination, current->GetMipmapLevels());
    if (result->GetMipmapLevels() != current->GetMipmapLevels() ||
        !ConvertPixelDataInto(*result, *current, ALL_LEVELS))
        return nullptr;
    return result;
}

bool NiDevImageConverter::ConvertPixelDataInto(NiPixelData& t, const NiPixelData& p, std::uint32_t level)
{
    if (t.GetWidth(0) != p.GetWidth(0) || t.GetHeight(0) != p.GetHeight(0))
        return false;
    std::uint32_t first, end;
    if (level == ALL_LEVELS) {
        // The target may have fewer levels than the source, in which case the extra source levels
        // are ignored, but every target level must have a counterpart.
        if (p.GetMipmapLevels() < t.GetMipmapLevels())
            return false;
        first = 0;
        end = t.GetMipmapLevels();
    } else {
        // A single level needs to exist on both sides; GenerateMipmaps uses this form to fill
        // level 0.
        if (level >= t.GetMipmapLevels() || level >= p.GetMipmapLevels())
            return false;
        first = level;
        end = level + 1;
    }
    // Both sides must hold every converted level at the same size.
    for (std::uint32_t i = first; i < end; ++i) {
        // Checking all levels before writing keeps a size mismatch from leaving the target half
        // converted.
        if (!LevelHolds(t, i, p.GetWidth(i), p.GetHeight(i)) ||
            !LevelHolds(p, i, p.GetWidth(i), p.GetHeight(i)))
            return false;
    }

    const NiPixelFormat& tf = t.GetPixelFormat();
    const NiPixelFormat& pf = p.GetPixelFormat();
    // Equal formats are copied byte for byte, which also covers compressed levels. The palette
    // goes along because indices mean nothing without it.
    if (tf == pf) {
        for (std::uint32_t i = first; i < end; ++i)
            std::memcpy(t.GetPixels(i), p.GetPixels(i),
                        NiMipmap::LevelBytes(pf, t.GetWidth(i), t.GetHeight(i)));
        CopyPalette(t, p);
        return true;
    }

    const NiPixelConversion::Routine routine = NiPixelConversion::Choose(pf, tf);
    if (routine == NiPixelConversion::ROUTINE_NONE)
        return false;
    // A palette-format source needs its palette.
    NiPalette* palette = p.GetPalette();
    if ((pf == NiPixelFormat::PAL8 || pf == NiPixelFormat::PALA8) && !palette)
        return false;

    // Channel layouts are the same for every level, so they are unpacked once ahead of the loop.
    const NiPixelFormat::Channels tc = NiPixelFormat::Unpack(tf);
    const NiPixelFormat::Channels pc = NiPixelFormat::Unpack(pf);
    const NiPalEntry* entries = palette ? palette->GetEntries() : nullptr;
    for (std::uint32_t i = first; i < end; ++i) {
        if (!NiPixelConversion::ConvertLevel(routine, t.GetWidth(i), t.GetHeight(i), t.GetPixels(i), entries,
                                             tc, p.GetPixels(i), pc))
            return false;
    }

    // Only indices were copied, so the target still needs a palette that gives them their colours.
    if (routine == NiPixelConversion::INDEX_COPY) {
        if (pf == NiPixelFormat::PAL8) {
            CopyPalette(t, p);
        } else {
            // To PAL8: always a palette of its own, without alpha.
            t.SetPalette(new NiPalette(false, palette->GetEntries()));
        }
    }
    return true;
}

NiPointer<NiPixelData> NiDevImageConverter::DecodeDXT(const NiPixelData& source)
{
    const NiPixelFormat& f = source.GetPixelFormat();
    if (!f.IsCompressed())
        return nullptr;
    // The decoded copy keeps the source's level count, so a DXT file's own mipmaps survive and are
    // not generated again.
    const std::uint32_t levels = source.GetMipmapLevels();
    NiPointer<NiPixelData> rgba =
        new NiPixelData(source.GetWidth(0), source.GetHeight(0), NiPixelFormat::RGBA32, levels);
    if (rgba->GetMipmapLevels() != levels)
        return nullptr;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = rgba->GetWidth(i), h = rgba->GetHeight(i);
        // Sizes are compared first because the decoder writes w x h pixels into the RGBA level.
        // One bad level drops the whole result.
        if (source.GetWidth(i) != w || source.GetHeight(i) != h ||
            !m_kDecoder.DecodeLevel(f.GetFormat(), source.GetPixels(i), source.GetSizeInBytes(i), w, h,
                                    rgba->GetPixels(i)))
            return nullptr;
    }
    return rgba;
}

NiPointer<NiPixelData> NiDevImageConverter::GenerateMipmaps(NiPixelData& source, NiPixelData* reusable)
{
    const NiPixelFormat& f = source.GetPixelFormat();
    NiPixelFormat working;
    // Averaging palette indices would give unrelated colours, so PAL8 is filtered as RGB24 and
    // PALA8 as RGBA32. Other formats yield null.
    if (f == NiPixelFormat::PAL8 || f == NiPixelFormat::RGB24)
        working = NiPixelFormat::RGB24;
    else if (f == NiPixelFormat::PALA8 || f == NiPixelFormat::RGBA32)
        working = NiPixelFormat::RGBA32;
    else
        return nullptr;

    const std::uint32_t w0 = source.GetWidth(0), h0 = source.GetHeight(0);
    // The reusable object must also be the source's size, else level 0 could not go in.
    NiPointer<NiPixelData> target;
    if (reusable && reusable->GetPixelFormat() == working && reusable->GetMipmapLevels() >= 2 &&
        reusable->GetWidth(0) == w0 && reusable->GetHeight(0) == h0)
        target = reusable;
    else
        target = new NiPixelData(w0, h0, working, 0);
    if (target->GetMipmapLevels() == 0)
        return nullptr;
    // Level 0 is the base of the chain and must hold the converted source before filtering starts.
    if (target != &source && !ConvertPixelDataInto(*target, source, 0))
        return nullptr;

    const std::uint32_t bpp = working.GetBitsPerPixel() / 8;
    for (std::uint32_t i = 1; i < target->GetMipmapLevels(); ++i) {
        const std::uint32_t w = target->GetWidth(i), h = target->GetHeight(i);
        if (target->GetSizeInBytes(i) < NiMipmap::LevelBytes(working, w, h))
            return nullptr;
        // Each level is filtered from the one above it, so the loop has to run from large to
        // small: 64x64 gives 32x32, which gives 16x16.
        NiPixelConversion::FilterLevel(bpp, target->GetPixels(i - 1), target->GetWidth(i - 1),
                                       target->GetHeight(i - 1), target->GetPixels(i), w, h);
    }
    return target;
}

NiPointer<NiPixelData> NiDevImageConverter::CreateBumpMap(const NiPixelData& source,
                                                          const NiPixelFormat& destination)
{
    const NiPixelFormat& f = source.GetPixelFormat();
    NiPixelFormat result;
    NiPixelConversion::BumpLuminance luminance;
    // RGBA32 becomes BUMPLUMA32 whatever bump format was asked for. ConvertPixelData then converts
    // the result to the destination.
    if (f == NiPixelFormat::RGBA32) {
        result = NiPixelFormat::BUMPLUMA32;
        luminance = NiPixelConversion::BUMP_LUMA_FROM_ALPHA;
    } else if (f == NiPixelFormat::RGB24 && destination == NiPixelFormat::BUMPLUMA32) {
        result = NiPixelFormat::BUMPLUMA32;
        luminance = NiPixelConversion::BUMP_LUMA_OPAQUE;
    } else if (f == NiPixelFormat::RGB24) {
        // Without alpha and without a request for BUMPLUMA32, the slopes alone are stored, in 16
        // bits.
        result = NiPixelFormat::BUMP16;
        luminance = NiPixelConversion::BUMP_NO_LUMA;
    } else {
        return nullptr;
    }

    const std::uint32_t levels = source.GetMipmapLevels();
    NiPointer<NiPixelData> bump = new NiPixelData(source.GetWidth(0), source.GetHeight(0), result, levels);
    if (bump->GetMipmapLevels() != levels)
        return nullptr;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint32_t w = bump->GetWidth(i), h = bump->GetHeight(i);
        // The source must match the new map's size at this level, since BumpLevel reads w x h
        // pixels from it.
        if (!LevelHolds(source, i, w, h))
            return nullptr;
        // Slopes are computed separately for each level from that level's own pixels. The second
        // argument is bytes per pixel: 3 for RGB24, 4 for RGBA32.
        NiPixelConversion::BumpLevel(source.GetPixels(i), f.GetBitsPerPixel() / 8, w, h, bump->GetPixels(i),
                                     luminance);
    }
    return bump;
}
