// Geometry data: array ownership, renderer purge, array replacement, the
// scene-file record, comparison and debug lines.
#include "engine/geometry/NiGeometryData.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"

#include <bit>
#include <cstring>
#include <type_traits>

// Owns the per-vertex arrays from the moment they are handed in until they are replaced or the
// object dies, and carries them to and from the scene file. Positions, normals and colours hold
// one entry per vertex; the texture array holds that many for each set, laid end to end, so counts
// and arrays have to change together. Reading and writing follow one field order, so a change to
// either needs the same change in the other. The templates below convert between vertex types and
// float records and rely on the stream's failed state to stop early.
NiImplementTypeRecord(NiGeometryData, NiObject);

// Every construction takes the next number, empty data included, because the default constructor
// delegates to the full one.
std::uint16_t NiGeometryData::ms_usNextDataID = 0;

namespace {

// Files older than this store presence flags as 32-bit words and carry one more word after the
// texture set count.
constexpr unsigned int VERSION_4_1_0_0 = NiMakeVersion(4, 1, 0, 0);

// Float records of the vertex arrays, moved to and from file order.
inline void FromFloats(NiPoint3& p, const float* f) { p = NiPoint3(f[0], f[1], f[2]); }
inline void FromFloats(NiColorA& c, const float* f) { c = NiColorA(f[0], f[1], f[2], f[3]); }
inline void FromFloats(NiPoint2& p, const float* f) { p = NiPoint2(f[0], f[1]); }
inline void ToFloats(const NiPoint3& p, float* f)
{
    f[0] = p.x;
    f[1] = p.y;
    f[2] = p.z;
}
inline void ToFloats(const NiColorA& c, float* f)
{
    f[0] = c.r;
    f[1] = c.g;
    f[2] = c.b;
    f[3] = c.a;
}
inline void ToFloats(const NiPoint2& p, float* f)
{
    f[0] = p.x;
    f[1] = p.y;
}

// Floats per record, taken from the type's size. It has to equal what the matching FromFloats and
// ToFloats move: 3 for a point, 4 for a colour, 2 for a texture coordinate.
template <class T>
constexpr unsigned int FloatsOf = sizeof(T) / sizeof(float);

// This also sizes the stack buffers: 512 colours of four floats take 8 KB.
constexpr unsigned int CHUNK = 512; // records per stream call

// Reads count records into out, a chunk at a time; stops at a failure.
template <class T>
void ReadRecords(NiStream& stream, T* out, std::uint64_t count)
{
    constexpr unsigned int N = FloatsOf<T>;
    float buffer[CHUNK * N];
    for (std::uint64_t done = 0; done < count && !stream.HasFailed();) {
        // The last chunk takes what is left: 1000 records go as 512 and then 488.
        unsigned int n = count - done < CHUNK ? static_cast<unsigned int>(count - done) : CHUNK;
        // A chunk that fails is not unpacked, so its entries in out keep the values they had
        // before the call.
        if (!stream.ReadArray(buffer, n * N))
            return;
        for (unsigned int i = 0; i < n; ++i)
            FromFloats(out[done + i], buffer + i * N);
        done += n;
    }
}

template <class T>
void WriteRecords(NiStream& stream, const T* in, std::uint64_t count)
{
    constexpr unsigned int N = FloatsOf<T>;
    if constexpr (std::endian::native == std::endian::little && sizeof(T) == N * sizeof(float) &&
                  std::is_trivially_copyable_v<T>) {
        // The records hold their floats in file order already: written in
        // place, without a copy through a buffer.
        constexpr std::uint64_t kDirect = (1u << 24) / sizeof(T); // records per stream call
        // Slices of at most 16 MB keep the byte count within an unsigned int. 65535 sets of 65535
        // coordinates at 8 bytes each would come to about 34 GB.
        for (std::uint64_t done = 0; done < count && !stream.HasFailed();) {
            const std::uint64_t n = count - done < kDirect ? count - done : kDirect;
            stream.Write(in + done, static_cast<unsigned int>(n * sizeof(T)));
            done += n;
        }
    } else {
        float buffer[CHUNK * N];
        for (std::uint64_t done = 0; done < count && !stream.HasFailed();) {
            unsigned int n = count - done < CHUNK ? static_cast<unsigned int>(count - done) : CHUNK;
            for (unsigned int i = 0; i < n; ++i)
                ToFloats(in[done + i], buffer + i * N);
            stream.WriteArray(buffer, n * N);
            done += n;
        }
    }
}

// Reads count texture coordinates into a new array that grows as the data
// arrives, so a corrupt set count fails at the end of the file having taken
// memory in proportion to the bytes present.
NiPoint2* ReadTextureCoordinates(NiStream& stream, std::uint64_t count)
{
    constexpr std::uint64_t FIRST = 1u << 16;
    std::uint64_t capacity = count < FIRST ? count : FIRST;
    // A count of zero skips the loop and returns this empty but non-null array, so data without
    // vertices keeps its set count.
    NiPoint2* data = new NiPoint2[capacity];
    std::uint64_t have = 0;
    while (have < count) {
        if (have == capacity) {
            // Capacity doubles up to the exact count: 200000 coordinates are read into arrays of
            // 65536, 131072 and finally 200000 entries.
            std::uint64_t grown = capacity * 2 < count ? capacity * 2 : count;
            NiPoint2* bigger = new NiPoint2[grown];
            std::memcpy(static_cast<void*>(bigger), data, have * sizeof(NiPoint2));
            delete[] data;
            data = bigger;
            capacity = grown;
        }
        // Fills the array to its end, so after a success have equals capacity and the loop either
        // finishes or grows the array.
        ReadRecords(stream, data + have, capacity - have);
        if (stream.HasFailed()) {
            delete[] data;
            return nullptr;
        }
        have = capacity;
    }
    return data;
}

bool ReadPresence(NiStream& stream, unsigned int version)
{
    // Both widths start at zero, so a read that stores nothing counts as an absent array.
    if (version < VERSION_4_1_0_0) {
        std::uint32_t word = 0;
        stream.Read(word);
        return word != 0;
    }
    std::uint8_t flag = 0;
    stream.Read(flag);
    return flag != 0;
}

template <class T>
bool SameArrays(const T* a, const T* b, std::uint64_t count)
{
    // Two absent arrays are equal; an absent one never equals a present one, even when count is
    // zero.
    if (!a || !b)
        return !a && !b;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

NiGeometryData::NiGeometryData() : NiGeometryData(0, nullptr, nullptr, nullptr, nullptr) {}

NiGeometryData::NiGeometryData(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                               NiPoint2* textures)
    : m_usVertices(count), m_usTextureSets(textures ? 1 : 0), m_kBound(NiPoint3::ZERO, 0.0f),
      m_pkVertex(positions), m_pkNormal(normals), m_pkColor(colors), m_pkTexture(textures),
      m_usDataID(ms_usNextDataID++), m_usChangeFlags(0), m_uiDataFlags(0)
{
    // Without vertices or positions the bound stays at the origin with radius zero.
    if (count != 0 && positions)
        m_kBound.ComputeFromPoints(count, positions);
}

NiGeometryData::~NiGeometryData()
{
    // No renderer may keep a cached copy of dead data.
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeGeometryData(this); });
    // Comes after the purge, so the renderers are called while the arrays still exist.
    FreeArrays();
}

// The pointers are nulled because ReadFromStream goes on using the object afterwards. The vertex
// and set counts are left for the caller to update.
void NiGeometryData::FreeArrays()
{
    delete[] m_pkVertex;
    delete[] m_pkNormal;
    delete[] m_pkColor;
    delete[] m_pkTexture;
    m_pkVertex = nullptr;
    m_pkNormal = nullptr;
    m_pkColor = nullptr;
    m_pkTexture = nullptr;
}

// ---------------------------------------------------------------------------
// Vertex counts and arrays

void NiGeometryData::SetActiveVertexCount(std::uint16_t) {}

// The base class draws all its vertices and ignores the setter; a class with a varying count has
// to override both.
std::uint16_t NiGeometryData::GetActiveVertexCount() const { return m_usVertices; }

std::uint32_t NiGeometryData::GetDataSize() const
{
    std::uint32_t n = m_usVertices;
    std::uint32_t size = 0;
    if (m_pkVertex && !ArePositionsWithheld())
        size += 12 * n;
    if (m_pkNormal)
        size += 12 * n;
    if (m_pkColor)
        size += 16 * n;
    // No pointer test is needed, as the set count is kept at zero without a texture array. With
    // 100 vertices, positions, normals and one set the total is 1200 + 1200 + 800 = 3200 bytes.
    size += 8 * n * m_usTextureSets;
    return size;
}

void NiGeometryData::CreateNormals(bool zero)
{
    if (!m_pkNormal)
        m_pkNormal = new NiPoint3[m_usVertices];
    // This also clears normals that were already there; without the flag an existing array keeps
    // its values.
    if (zero) {
        for (unsigned int i = 0; i < m_usVertices; ++i)
            m_pkNormal[i] = NiPoint3::ZERO;
    }
}

NiPoint2* NiGeometryData::GetTextureSet(std::uint16_t set) const
{
    if (!m_pkTexture || set >= m_usTextureSets)
        return nullptr;
    // With 100 vertices, set 2 starts at entry 200.
    return m_pkTexture + std::size_t(set) * m_usVertices;
}

void NiGeometryData::Replace(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                             NiPoint2* textures, bool computeBound)
{
    // Passing a current pointer back keeps that array, which must then suit the new count. The
    // change bits are not touched here, so the caller has to mark what it rewrote.
    m_uiDataFlags &= ~POSITIONS_WITHHELD;
    if (m_pkVertex != positions)
        delete[] m_pkVertex;
    if (m_pkNormal != normals)
        delete[] m_pkNormal;
    if (m_pkColor != colors)
        delete[] m_pkColor;
    if (m_pkTexture != textures)
        delete[] m_pkTexture;
    m_usVertices = count;
    m_pkVertex = positions;
    m_pkNormal = normals;
    m_pkColor = colors;
    m_pkTexture = textures;
    // Resets the count to one set, so SetTextureSets has to be called after Replace, not before.
    m_usTextureSets = textures ? 1 : 0;
    if (positions && computeBound)
        m_kBound.ComputeFromPoints(count, positions);
}

void NiGeometryData::SetArrays(std::uint16_t count, NiPoint3* positions, NiPoint3* normals, NiColorA* colors,
                               NiPoint2* textures)
{
    // The old pointers are simply overwritten, so arrays already held would leak. Unlike Replace,
    // this leaves the withheld bit as it is.
    m_usVertices = count;
    m_pkVertex = positions;
    m_pkNormal = normals;
    m_pkColor = colors;
    m_pkTexture = textures;
    m_usTextureSets = textures ? 1 : 0;
    if (count != 0)
        m_kBound.ComputeFromPoints(count, positions);
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiGeometryData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    // Clearing first means that an array the file marks as absent ends up null instead of keeping
    // its old contents.
    FreeArrays();
    unsigned int version = stream.GetFileVersion();

    stream.Read(m_usVertices);
    const unsigned int n = m_usVertices;
    if (ReadPresence(stream, version)) {
        m_pkVertex = new NiPoint3[n];
        ReadRecords(stream, m_pkVertex, n);
    }
    if (ReadPresence(stream, version)) {
        m_pkNormal = new NiPoint3[n];
        ReadRecords(stream, m_pkNormal, n);
    }
    // The bound is taken from the file as stored, not fitted again to the positions.
    float bound[4] = {};
    stream.ReadArray(bound, 4);
    m_kBound.SetCenterAndRadius(NiPoint3(bound[0], bound[1], bound[2]), bound[3]);
    if (ReadPresence(stream, version)) {
        m_pkColor = new NiColorA[n];
        // ReadRecords leaves entries untouched after a failure, so the colours are given a defined
        // value first.
        for (unsigned int i = 0; i < n; ++i)
            m_pkColor[i] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
        ReadRecords(stream, m_pkColor, n);
    }
    stream.Read(m_usTextureSets);
    // The word has no use here but must be consumed, or the texture coordinates would be read four
    // bytes too early.
    if (version < VERSION_4_1_0_0) {
        std::uint32_t unused = 0;
        stream.Read(unused);
    }
    if (m_usTextureSets > 0 && !stream.HasFailed())
        m_pkTexture = ReadTextureCoordinates(stream, std::uint64_t(m_usTextureSets) * n);
    // Covers a failed read as well as a file without sets, and keeps the rule that no array means
    // no sets.
    if (!m_pkTexture)
        m_usTextureSets = 0;
}

void NiGeometryData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    const unsigned int n = m_usVertices;
    stream.Write(m_usVertices);
    stream.Write(static_cast<std::uint8_t>(m_pkVertex ? 1 : 0));
    if (m_pkVertex)
        WriteRecords(stream, m_pkVertex, n);
    stream.Write(static_cast<std::uint8_t>(m_pkNormal ? 1 : 0));
    if (m_pkNormal)
        WriteRecords(stream, m_pkNormal, n);
    stream.Write(m_kBound.m_kCenter.x);
    stream.Write(m_kBound.m_kCenter.y);
    stream.Write(m_kBound.m_kCenter.z);
    stream.Write(m_kBound.m_fRadius);
    stream.Write(static_cast<std::uint8_t>(m_pkColor ? 1 : 0));
    if (m_pkColor)
        WriteRecords(stream, m_pkColor, n);
    // The set count doubles as the presence flag of the texture array.
    std::uint16_t sets = m_pkTexture ? m_usTextureSets : 0;
    stream.Write(sets);
    if (sets)
        WriteRecords(stream, m_pkTexture, std::uint64_t(sets) * n);
}

// ---------------------------------------------------------------------------
// Comparison and debug lines

bool NiGeometryData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiGeometryData* data = static_cast<const NiGeometryData*>(other);
    // Equal counts must be settled first, since the array comparisons below run over both arrays
    // with this object's count. The data id, change bits and data flags are not compared here.
    if (m_usVertices != data->m_usVertices)
        return false;
    const std::uint64_t n = m_usVertices;
    if (!SameArrays(m_pkVertex, data->m_pkVertex, n) || !SameArrays(m_pkNormal, data->m_pkNormal, n))
        return false;
    if (m_kBound.m_fRadius != data->m_kBound.m_fRadius ||
        m_kBound.m_kCenter.x != data->m_kBound.m_kCenter.x ||
        m_kBound.m_kCenter.y != data->m_kBound.m_kCenter.y ||
        m_kBound.m_kCenter.z != data->m_kBound.m_kCenter.z)
        return false;
    if (!SameArrays(m_pkColor, data->m_pkColor, n))
        return false;
    if (!m_pkTexture || !data->m_pkTexture)
        return !m_pkTexture && !data->m_pkTexture;
    // As with the vertex count, this has to hold before the arrays are walked across all sets.
    if (m_usTextureSets != data->m_usTextureSets)
        return false;
    return SameArrays(m_pkTexture, data->m_pkTexture, n * m_usTextureSets);
}

void NiGeometryData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %hu", "m_usVertices", m_usVertices);
    NiAppendDebugString(strings, "%s = %p", "m_pkVertex", static_cast<const void*>(m_pkVertex));
    NiAppendDebugString(strings, "%s = %p", "m_pkNormal", static_cast<const void*>(m_pkNormal));
    NiAppendDebugString(strings, "%s = (%g, %g, %g) , %g", "m_kBound", m_kBound.m_kCenter.x,
                        m_kBound.m_kCenter.y, m_kBound.m_kCenter.z, m_kBound.m_fRadius);
    NiAppendDebugString(strings, "%s = %p", "m_pkColor", static_cast<const void*>(m_pkColor));
    NiAppendDebugString(strings, "%s = %hu", "m_usTextureSets", m_usTextureSets);
    NiAppendDebugString(strings, "%s = %p", "m_pkTexture", static_cast<const void*>(m_pkTexture));
}
