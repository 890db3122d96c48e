// The chunk list record and colour lists (see NiVoskChunkListStreamable.h).
#include "level/NiVoskChunkListStreamable.h"

#include "engine/core/NiStream.h"

#include <cmath>

NiImplementTypeRecord(NiVoskChunkListStreamable, NiAVObject);

// Maps a colour channel to a byte by truncation, so 0.5 gives 127.5 and is stored as 127. The test
// is written as a negation so that a NaN also ends as 0 and never reaches the integer cast.
std::uint8_t CChunkColorList::EncodeColor(float c)
{
    if (!(c > 0.001f))
        return 0;
    // Truncation alone would give 254 for 0.9995 (254.87), and a channel above 1 would not fit the
    // byte. Both become 255 here.
    if (c >= 0.999f)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(c * 255.0f));
}

// Drops the fraction towards zero: 12.9 becomes 12 and -12.9 becomes -12. A coordinate beyond the
// limit, or a NaN, gives false; the coordinates before it are already in out by then, so out is of
// use only after true.
bool CChunkColorList::QuantisePoint(const NiPoint3& point, std::int16_t out[3])
{
    const float v[3] = {point.x, point.y, point.z};
    for (int i = 0; i < 3; ++i) {
        if (!(v[i] >= -kQuantiseLimit && v[i] <= kQuantiseLimit))
            return false;
        out[i] = static_cast<std::int16_t>(static_cast<int>(v[i]));
    }
    return true;
}

NiVoskChunkListStreamable::NiVoskChunkListStreamable() = default;

NiVoskChunkListStreamable::~NiVoskChunkListStreamable() = default;

NiObject* NiVoskChunkListStreamable::CreateObject() { return new NiVoskChunkListStreamable(); }

void NiVoskChunkListStreamable::RegisterStreamable()
{
    // Ties the record's name to CreateObject, which makes an empty object for ReadFromStream to
    // fill. It has to run before a stream holding such a record is loaded.
    NiStream::RegisterLoader("NiVoskChunkListStreamable", &NiVoskChunkListStreamable::CreateObject);
}

bool NiVoskChunkListStreamable::AddEntry(const NiPoint3& origin, CChunkColorList* colors)
{
    SEntry entry;
    // The index is the entry's place in the array, taken before the add: with two entries present
    // the new one gets 2. ReadFromStream numbers its entries the same way.
    entry.m_iIndex = static_cast<std::int32_t>(m_aEntries.GetSize());
    entry.m_kOrigin = origin;
    entry.m_spColors = colors;
    return m_aEntries.Add(entry) != nullptr;
}

void NiVoskChunkListStreamable::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    // Entries from an earlier read are cleared first, and the mode is set back, so an early return
    // below leaves an empty list without colours.
    m_aEntries.RemoveAll(true);
    m_iPositionMode = MARKER_NO_COLORS;
    const char* name = GetName() ? GetName() : "";
    std::int32_t head = 0;
    if (!stream.ReadArray(&head, 1))
        return;
    std::int32_t marker = MARKER_NO_COLORS;
    std::int32_t count = head;
    // A first number that is not negative is itself the entry count of a list without colours: 12
    // means twelve entries of an origin each. A negative one is the format marker, and the count
    // follows it.
    if (head < 0) {
        marker = head;
        if (!stream.ReadArray(&count, 1))
            return;
    }
    // Markers run downwards: below MARKER_NO_COLORS entries have colour points, below
    // MARKER_RELATIVE each point also has a flag byte, and MARKER_RELATIVE_FLAGS is the lowest
    // known.
    if (marker < MARKER_RELATIVE_FLAGS) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "chunk list '%s': unknown format marker %d", name, marker);
        return;
    }
    if (count < 0 || static_cast<std::uint32_t>(count) > CVoskArray<SEntry>::kMaxCount) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "chunk list '%s': bad entry count %d", name, count);
        return;
    }
    // Three 16-bit coordinates and three colour bytes make 9; the flag makes 10.
    const std::uint32_t pointBytes = marker < MARKER_RELATIVE ? 10 : 9;
    // Entries are read one at a time: a count larger than the data ends the
    // load as truncated, having spent memory only on the entries present.
    for (std::int32_t i = 0; i < count; ++i) {
        float origin[3];
        if (!stream.ReadArray(origin, 3) || stream.HasFailed())
            break;
        SEntry entry;
        entry.m_iIndex = i;
        entry.m_kOrigin = NiPoint3(origin[0], origin[1], origin[2]);
        if (marker < MARKER_NO_COLORS) {
            std::int32_t points = 0;
            if (!stream.ReadArray(&points, 1))
                break;
            if (points > static_cast<std::int32_t>(CVoskArray<SChunkColorPoint>::kMaxCount)) {
                stream.Fail(NiStream::ERROR_BAD_RECORD, "chunk list '%s': entry %d has %d colour points",
                            name, i, points);
                break;
            }
            // A point count of zero or less leaves the entry without a colour list.
            if (points > 0) {
                // The raw bytes belong to this block, so each way out of it must delete them.
                std::uint8_t* bytes =
                    stream.ReadNewArray<std::uint8_t>(static_cast<std::uint32_t>(points) * pointBytes);
                if (!bytes || stream.HasFailed()) {
                    delete[] bytes;
                    break;
                }
                CVoskRCPtr<CChunkColorList> list = new CChunkColorList;
                // Inserting default points gives the array its full size at once, so the loop
                // below can fill them in place.
                if (!list->m_aPoints.Insert(0, static_cast<std::uint32_t>(points), SChunkColorPoint())) {
                    delete[] bytes;
                    stream.Fail(NiStream::ERROR_BAD_RECORD, "chunk list '%s': no memory", name);
                    break;
                }
                SChunkColorPoint* out = list->m_aPoints.GetData();
                for (std::int32_t p = 0; p < points; ++p) {
                    const std::uint8_t* b = bytes + static_cast<std::uint32_t>(p) * pointBytes;
                    SChunkColorPoint& point = out[p];
                    // The low byte comes first, whatever the machine's own byte order. The cast
                    // restores the sign: bytes 254 and 255 make 65534, which is stored as -2.
                    point.x = static_cast<std::int16_t>(b[0] | (b[1] << 8));
                    point.y = static_cast<std::int16_t>(b[2] | (b[3] << 8));
                    point.z = static_cast<std::int16_t>(b[4] | (b[5] << 8));
                    point.r = b[6];
                    point.g = b[7];
                    point.b = b[8];
                    point.flag = pointBytes == 10 ? b[9] : 0;
                }
                delete[] bytes;
                entry.m_spColors = list;
            }
        }
        if (!m_aEntries.Add(entry)) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "chunk list '%s': no memory", name);
            break;
        }
    }
    // The breaks above also end here: after a failure the entries already read are dropped, so no
    // partial list is left.
    if (stream.HasFailed()) {
        m_aEntries.RemoveAll(true);
        return;
    }
    // Set only once the entries are in, since WriteToStream goes by this mode to tell absolute
    // points from relative ones.
    m_iPositionMode = marker;
}

void NiVoskChunkListStreamable::WriteToStream(NiStream& stream) const
{
    // The base class part comes first, in the order ReadFromStream takes it.
    NiAVObject::WriteToStream(stream);
    // Positions read as absolute are written relative to their chunk's
    // origin, as the marker declares; one that the 16-bit range cannot hold
    // refuses the save.
    const bool absolute = !IsRelativeMode(m_iPositionMode);
    // The newest layout is written whatever marker was read, so each point below must carry its
    // flag byte; points read without one have 0.
    stream.Write(static_cast<std::int32_t>(MARKER_RELATIVE_FLAGS));
    stream.Write(static_cast<std::int32_t>(m_aEntries.GetSize()));
    for (const SEntry& entry : m_aEntries) {
        const float origin[3] = {entry.m_kOrigin.x, entry.m_kOrigin.y, entry.m_kOrigin.z};
        stream.WriteArray(origin, 3);
        const CChunkColorList* list = entry.m_spColors.Get();
        // A missing list and an empty one are both written as 0, and both read back as no list.
        const std::uint32_t points = list ? list->m_aPoints.GetSize() : 0;
        stream.Write(static_cast<std::int32_t>(points));
        for (std::uint32_t p = 0; p < points; ++p) {
            const SChunkColorPoint& point = list->m_aPoints[p];
            std::int32_t xyz[3] = {point.x, point.y, point.z};
            if (absolute) {
                for (int k = 0; k < 3; ++k) {
                    // For example, an absolute 1200 with its origin at 1000.4 gives 199.6 and is
                    // written as 200. The range is tested before narrowing, as a larger value
                    // would wrap to a wrong position.
                    const double rel = std::lround(double(xyz[k]) - double(origin[k]));
                    if (!(rel >= -32768.0 && rel <= 32767.0)) {
                        stream.Fail(
                            NiStream::ERROR_CANNOT_SAVE,
                            "chunk list: colour point %u of entry %d lies outside the 16-bit range of "
                            "its chunk origin",
                            p, entry.m_iIndex);
                        // The header and earlier entries are already in the stream here, so the
                        // failure set above is what marks the output as unusable.
                        return;
                    }
                    xyz[k] = static_cast<std::int32_t>(rel);
                }
            }
            // Narrowing loses nothing: relative coordinates were 16-bit already, and converted
            // ones have passed the range test.
            const std::int16_t out[3] = {static_cast<std::int16_t>(xyz[0]), static_cast<std::int16_t>(xyz[1]),
                                         static_cast<std::int16_t>(xyz[2])};
            stream.WriteArray(out, 3);
            const std::uint8_t rgbf[4] = {point.r, point.g, point.b, point.flag};
            stream.WriteArray(rgbf, 4);
        }
    }
}
