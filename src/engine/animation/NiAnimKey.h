// Animation keys: plain key records (float, position, rotation, colour; linear,
// Bezier, TCB, Euler), their contiguous arrays, and the registry of key
// operations that generic code reaches by (content, key type) row.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiQuaternion.h"

#include <cstdint>

class NiStream;

enum NiKeyContent : unsigned int {
    KEY_FLOAT = 0,
    KEY_POS = 1,
    KEY_ROT = 2,
    KEY_COLOR = 3,
    KEY_CONTENT_COUNT = 4,
};

// Stored in scene files as u32.
enum NiKeyType : unsigned int {
    KEYTYPE_NONE = 0,
    KEYTYPE_LINEAR = 1,
    KEYTYPE_BEZIER = 2,
    KEYTYPE_TCB = 3,
    KEYTYPE_EULER = 4,
    KEYTYPE_COUNT = 5,
};

// Header of every key record. Key i of an array lies i x m_uiSize bytes past
// the first key; keys of one array are in ascending time order.
struct NiAnimKey {
    float m_fTime;
    std::uint32_t m_uiSize;

    // Key i of an array of keys of m_uiSize bytes each.
    template <class T>
    static T* At(T* keys, unsigned int i)
    {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(keys) + std::size_t(i) * keys->m_uiSize);
    }
    template <class T>
    static const T* At(const T* keys, unsigned int i)
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(keys) +
                                          std::size_t(i) * keys->m_uiSize);
    }

    // Time range a copy or the range-key operation works on.
    struct Range {
        float m_fBegin;
        float m_fEnd;
    };

    // Copies the keys inside the range into a new array re-timed to start at
    // 0 (null and 0 when none lies inside).
    static void CopyRange(NiKeyContent content, NiKeyType type, NiAnimKey* keys, unsigned int count,
                          const Range& range, NiAnimKey*& outKeys, unsigned int& outCount);
    // Gives the array keys at both range ends.
    static void EnsureRangeKeys(NiKeyContent content, NiKeyType type, NiAnimKey*& keys, unsigned int& count,
                                const Range& range);

    // Array blocks: a count word and a pool word (8 bytes) in front of the
    // keys. An array made by AllocateArray has its own block; an array moved
    // into a shared block by PackArrays lives there until freed, and the
    // shared block goes with the last of its arrays.
    static NiAnimKey* AllocateArray(unsigned int count, unsigned int keySize);
    static void FreeArray(NiAnimKey* keys);
    // True for an array that lives in a shared block.
    static bool IsPacked(const NiAnimKey* keys);
    // Moves arrays of flat keys into one new block, one after another in the
    // given order, and frees the old arrays: *arrays[i] holds counts[i] keys
    // and is replaced by its new place; entries that are null, empty or
    // packed already are left as they are. Not for Euler rotation arrays,
    // whose keys own their axis arrays.
    static void PackArrays(NiAnimKey** arrays[], const unsigned int counts[], unsigned int n);
};

// ---------------------------------------------------------------------------
// Float keys

struct NiFloatKey : NiAnimKey {
    float m_fValue;

    static float InterpolateAtTime(float t, NiFloatKey* keys, NiKeyType type, unsigned int count,
                                   unsigned int& hint);
};
struct NiLinearFloatKey : NiFloatKey {};
struct NiBezierFloatKey : NiFloatKey {
    float m_fInTan;
    float m_fOutTan;
};
struct NiTCBFloatKey : NiFloatKey {
    float m_fTension;
    float m_fContinuity;
    float m_fBias;
    float m_fInTan;  // derived
    float m_fOutTan; // derived
};

// ---------------------------------------------------------------------------
// Position keys

struct NiPosKey : NiAnimKey {
    NiPoint3 m_Pos;

    static void InterpolateAtTime(NiPoint3& out, float t, NiPosKey* keys, NiKeyType type, unsigned int count,
                                  unsigned int& hint);
    // Defined for every time and for empty arrays (the zero point).
    static void InterpolateClamped(NiPoint3& out, float t, NiPosKey* keys, NiKeyType type,
                                   unsigned int count);
    // Moving frame of one segment at u: unit tangent, normal, binormal and
    // curvature.
    static void ComputeFrame(float u, const NiPosKey* key0, const NiPosKey* key1, NiKeyType type,
                             NiPoint3& tangent, NiPoint3& normal, NiPoint3& binormal, float& curvature);
};
struct NiLinearPosKey : NiPosKey {};
struct NiBezierPosKey : NiPosKey {
    NiPoint3 m_InTan;
    NiPoint3 m_OutTan;
    NiPoint3 m_A; // derived: quadratic coefficient
    NiPoint3 m_B; // derived: cubic coefficient
};
struct NiTCBPosKey : NiPosKey {
    float m_fTension;
    float m_fContinuity;
    float m_fBias;
    NiPoint3 m_InTan;  // derived
    NiPoint3 m_OutTan; // derived
    NiPoint3 m_A;      // derived
    NiPoint3 m_B;      // derived
};

// ---------------------------------------------------------------------------
// Rotation keys

struct NiRotKey : NiAnimKey {
    NiQuaternion m_quat;

    static void InterpolateAtTime(NiQuaternion& out, float t, NiRotKey* keys, NiKeyType type,
                                  unsigned int count, unsigned int& hint);
    // Defined for every time and for empty arrays (the identity).
    static void InterpolateClamped(NiQuaternion& out, float t, NiRotKey* keys, NiKeyType type,
                                   unsigned int count);
    // Puts consecutive quaternions on one hemisphere and clamps w to [-1, 1].
    static void AlignHemispheres(NiRotKey* keys, unsigned int count);
};
struct NiLinearRotKey : NiRotKey {};
struct NiBezierRotKey : NiRotKey {
    NiQuaternion m_IntQuat; // derived: squad control quaternion
};
struct NiTCBRotKey : NiRotKey {
    float m_fTension;
    float m_fContinuity;
    float m_fBias;
    NiQuaternion m_A; // derived: outgoing control quaternion
    NiQuaternion m_B; // derived: incoming control quaternion
};

// A whole rotation track as three float tracks, one per axis, combined in the
// axis order. Only key 0 of an Euler array is used; its time and quaternion
// are not.
struct NiEulerRotKey : NiRotKey {
    enum : std::uint32_t {
        AXIS_ORDER_COUNT = 9
    };

    std::uint32_t m_uiNumKeys[3];
    NiKeyType m_eType[3];
    std::uint32_t m_uiAxisOrder;
    NiFloatKey* m_apkKeys[3];
    std::uint32_t m_uiLastIdx[3];

    // Frees every axis array and empties the axes.
    void ClearAxes();
    // The rotation at time t; updates the axis hints.
    void Evaluate(float t, NiQuaternion& out);
    // The axes applied in turn for an axis order (X 0, Y 1, Z 2); null for an
    // order outside the table.
    static const unsigned char* GetAxisOrder(std::uint32_t order);
};

// ---------------------------------------------------------------------------
// Colour keys (registered, never evaluated by a controller)

struct NiColorKey : NiAnimKey {
    NiColorA m_Color;
};
struct NiLinearColorKey : NiColorKey {};

// ---------------------------------------------------------------------------
// Registry

// The operations of one (content, key type) row. An entry the row's class
// does not support is null and is never called.
struct NiKeyOps {
    using LoadFunc = NiAnimKey* (*)(NiStream& stream, unsigned int count);
    using SaveFunc = void (*)(NiStream& stream, NiAnimKey* keys, unsigned int count);
    using CopyFunc = void (*)(NiAnimKey* dest, const NiAnimKey* src);
    using CreateFunc = NiAnimKey* (*)(unsigned int count);
    using DeleteFunc = void (*)(NiAnimKey* keys);
    // u for every class but Euler, which takes the time itself.
    using InterpolateFunc = void (*)(float u, NiAnimKey* key0, NiAnimKey* key1, void* out);
    using EqualFunc = bool (*)(const NiAnimKey* a, const NiAnimKey* b);
    using DerivedFunc = void (*)(NiAnimKey* keys, unsigned int count);
    using InsertFunc = bool (*)(float time, NiAnimKey*& keys, unsigned int& count);
    using CurvatureFunc = float (*)(NiAnimKey* keys, unsigned int count);
    using DerivativeFunc = void (*)(float u, const NiAnimKey* key0, const NiAnimKey* key1, NiPoint3& out);

    LoadFunc m_pfnLoad;
    SaveFunc m_pfnSave;
    CopyFunc m_pfnCopy;
    CreateFunc m_pfnCreate;
    DeleteFunc m_pfnDelete;
    InterpolateFunc m_pfnInterpolate;
    EqualFunc m_pfnEqual;
    DerivedFunc m_pfnDerived;
    InsertFunc m_pfnInsert;
    CurvatureFunc m_pfnCurvature;
    DerivativeFunc m_pfnFirstDerivative;
    DerivativeFunc m_pfnSecondDerivative;

    static constexpr unsigned int ROW_COUNT = unsigned(KEY_CONTENT_COUNT) * unsigned(KEYTYPE_COUNT);

    // The row of (content, type); null for a type or content outside the table.
    static const NiKeyOps* Get(unsigned int content, unsigned int type);
    // Row index content x 5 + type.
    static constexpr unsigned int Row(unsigned int content, unsigned int type)
    {
        return content * KEYTYPE_COUNT + type;
    }

    // Array helpers that check the row and its entry; a missing entry fails
    // the load (Load) or does nothing.
    static NiAnimKey* Load(NiStream& stream, NiKeyContent content, unsigned int type, unsigned int count);
    static void Save(NiStream& stream, NiKeyContent content, unsigned int type, NiAnimKey* keys,
                     unsigned int count);
    static void Delete(NiKeyContent content, unsigned int type, NiAnimKey* keys);
    static void ComputeDerived(NiKeyContent content, unsigned int type, NiAnimKey* keys, unsigned int count);
    static bool Equal(NiKeyContent content, unsigned int type, const NiAnimKey* a, const NiAnimKey* b,
                      unsigned int count);
};

// One registration per key class: the first call fills the class's row and
// returns true, later calls change nothing and return false.
bool RegisterFloatKeyType();
bool RegisterLinearFloatKeyType();
bool RegisterBezierFloatKeyType();
bool RegisterTCBFloatKeyType();
bool RegisterPosKeyType();
bool RegisterLinearPosKeyType();
bool RegisterBezierPosKeyType();
bool RegisterTCBPosKeyType();
bool RegisterRotKeyType();
bool RegisterLinearRotKeyType();
bool RegisterBezierRotKeyType();
bool RegisterTCBRotKeyType();
bool RegisterEulerRotKeyType();
bool RegisterColorKeyType();
bool RegisterLinearColorKeyType();
// All fifteen.
void NiRegisterKeyTypes();

// Fills one row (used by the registrations).
bool NiRegisterKeyRow(unsigned int row, const NiKeyOps& ops, bool& registered);
