// The scene-file record that defines a track's race chunks ("ChunkDefList"):
// per chunk its origin and, optionally, a list of lit points that gives the
// ground colour under vehicles where no road geometry says it.
//
// Record data after the base object: i32 head (a count >= 0 in the old format,
// else a format marker), i32 count when the head is a marker, then per entry
// the origin (3 x f32), an i32 point count when the marker is below -1, and
// the points: 3 x i16 position, 3 x u8 colour, and a u8 flag when the marker
// is below -3. Markers: -1 no colour lists, -2 absolute positions, -3 relative
// to the chunk origin, -4 relative with flags. Writing always uses -4.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

struct SChunkColorPoint {
    std::int16_t x = 0, y = 0, z = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint8_t flag = 0;
};

class CChunkColorList : public CVoskRC {
public:
    // A point can be quantised only within this range on every axis.
    static constexpr float kQuantiseLimit = 31000.0f;

    CVoskArray<SChunkColorPoint> m_aPoints;

    // 0 at or below 0.001, 255 at or above 0.999, else trunc(c x 255).
    static std::uint8_t EncodeColor(float c);
    // Truncates toward zero; false when a component lies outside the limit.
    static bool QuantisePoint(const NiPoint3& point, std::int16_t out[3]);
};

class NiVoskChunkListStreamable : public NiAVObject {
public:
    NiDeclareTypeRecord;

    enum Marker : std::int32_t {
        MARKER_NO_COLORS = -1,
        MARKER_ABSOLUTE = -2,
        MARKER_RELATIVE = -3,
        MARKER_RELATIVE_FLAGS = -4,
    };

    struct SEntry {
        std::int32_t m_iIndex = 0;
        NiPoint3 m_kOrigin = NiPoint3(0.0f, 0.0f, 0.0f);
        CVoskRCPtr<CChunkColorList> m_spColors;
    };

    NiVoskChunkListStreamable();
    ~NiVoskChunkListStreamable() override;

    static NiObject* CreateObject();
    static void RegisterStreamable();

    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject*) const override { return false; }

    std::uint32_t GetCount() const { return m_aEntries.GetSize(); }
    const SEntry& GetEntry(std::uint32_t i) const { return m_aEntries[i]; }
    // Appends an entry numbered by its place; false when the list is full.
    bool AddEntry(const NiPoint3& origin, CChunkColorList* colors);
    std::int32_t GetPositionMode() const { return m_iPositionMode; }
    void SetPositionMode(std::int32_t mode) { m_iPositionMode = mode; }
    // True when positions of the mode are relative to the chunk origin.
    static bool IsRelativeMode(std::int32_t mode) { return mode < MARKER_ABSOLUTE; }

private:
    CVoskArray<SEntry> m_aEntries;
    std::int32_t m_iPositionMode = MARKER_NO_COLORS;
};
