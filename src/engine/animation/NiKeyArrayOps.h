// Key-array routines shared by the key classes: creation, deletion, copying,
// the flat-float stream layout and the general shape of key insertion. Used
// only by the key sources of this folder.
#pragma once

#include "engine/animation/NiAnimKey.h"
#include "engine/core/NiStream.h"

#include <cstdint>
#include <new>

namespace NiKeyArray {

// A new array of count value-initialised keys with their sizes set.
template <class K>
NiAnimKey* Create(unsigned int count)
{
    if (count == 0)
        return nullptr;
    NiAnimKey* keys = NiAnimKey::AllocateArray(count, sizeof(K));
    char* p = reinterpret_cast<char*>(keys);
    for (unsigned int i = 0; i < count; ++i) {
        K* key = new (p + std::size_t(i) * sizeof(K)) K{};
        key->m_uiSize = sizeof(K);
    }
    return keys;
}

inline void Delete(NiAnimKey* keys) { NiAnimKey::FreeArray(keys); }

// Entries of the base rows, whose arrays are never made, loaded or saved.
inline NiAnimKey* LoadNone(NiStream&, unsigned int) { return nullptr; }
inline void SaveNone(NiStream&, NiAnimKey*, unsigned int) {}
inline void CopyNone(NiAnimKey*, const NiAnimKey*) {}
inline NiAnimKey* CreateNone(unsigned int) { return nullptr; }
inline void DeleteNone(NiAnimKey*) {}

// Copies every field but the size.
template <class K>
void Copy(NiAnimKey* dest, const NiAnimKey* src)
{
    std::uint32_t size = dest->m_uiSize;
    *static_cast<K*>(dest) = *static_cast<const K*>(src);
    dest->m_uiSize = size;
}

// Keys whose stream record is a run of 32-bit floats: K::FIELDS floats per
// key, K::Unpack / K::Pack move them. The floats are read in one checked read
// that grows with the data present, so a corrupt count fails at the end of
// the file before any key array is made.
template <class K, class Traits>
NiAnimKey* Load(NiStream& stream, unsigned int count)
{
    if (count == 0)
        return nullptr;
    const std::uint64_t floats = std::uint64_t(count) * Traits::FIELDS;
    if (floats > 0xFFFFFFFFull) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "%u keys are more than a file can hold", count);
        return nullptr;
    }
    float* data = stream.ReadNewArray<float>(static_cast<unsigned int>(floats));
    if (!data)
        return nullptr;
    NiAnimKey* keys = Create<K>(count);
    for (unsigned int i = 0; i < count; ++i)
        Traits::Unpack(*static_cast<K*>(NiAnimKey::At(keys, i)), data + std::size_t(i) * Traits::FIELDS);
    delete[] data;
    return keys;
}

template <class K, class Traits>
void Save(NiStream& stream, NiAnimKey* keys, unsigned int count)
{
    float fields[Traits::FIELDS];
    for (unsigned int i = 0; i < count; ++i) {
        Traits::Pack(*static_cast<const K*>(NiAnimKey::At(keys, i)), fields);
        stream.WriteArray(fields, Traits::FIELDS);
    }
}

// First index whose time is not below t (count when every key is earlier).
inline unsigned int FindInsertIndex(NiAnimKey* keys, unsigned int count, float t)
{
    unsigned int i = 0;
    while (i < count && NiAnimKey::At(keys, i)->m_fTime < t)
        ++i;
    return i;
}

// Steps 1-3 of key insertion: false when a key at t exists; otherwise a new
// array of count + 1 keys with a gap at index i (the caller fills the gap and
// installs the array).
template <class K>
bool OpenGap(NiAnimKey* keys, unsigned int count, float t, NiAnimKey*& grown, unsigned int& i)
{
    i = FindInsertIndex(keys, count, t);
    if (i < count && NiAnimKey::At(keys, i)->m_fTime == t)
        return false;
    grown = Create<K>(count + 1);
    for (unsigned int k = 0; k < count; ++k) {
        K* dest = static_cast<K*>(NiAnimKey::At(grown, k < i ? k : k + 1));
        *dest = *static_cast<const K*>(NiAnimKey::At(keys, k));
    }
    return true;
}

// Replaces the caller's array by the grown one.
inline void Install(NiAnimKey*& keys, unsigned int& count, NiAnimKey* grown)
{
    NiAnimKey::FreeArray(keys);
    keys = grown;
    ++count;
}

// Tangents of a TCB key from its neighbours (values of any vector kind):
// prev and next are the neighbours' values, dPrev and dNext the spans to
// them. Equal neighbour times (both spans 0) give zero tangents.
template <class V>
void TCBTangents(const V& value, const V& prev, const V& next, float dPrev, float dNext, float tension,
                 float continuity, float bias, V& inTan, V& outTan)
{
    const float h = (1.0f - tension) * 0.5f;
    const float m = h * (1.0f + continuity);
    const float c = h * (1.0f - continuity);
    const float sum = dPrev + dNext;
    const float s = sum != 0.0f ? 2.0f / sum : 0.0f;
    const V a = value - prev;
    const V b = next - value;
    inTan = (m * (1.0f - bias) * b + c * (1.0f + bias) * a) * (s * dPrev);
    outTan = (c * (1.0f - bias) * b + m * (1.0f + bias) * a) * (s * dNext);
}

// Tangents of every key of a TCB array (at least two keys). An end key has
// one neighbour: the other is its mirror image, both at unit spans.
template <class K, class V>
void TCBArrayTangents(K* keys, unsigned int count, V K::*value, V K::*inTan, V K::*outTan)
{
    for (unsigned int i = 0; i < count; ++i) {
        K* key = NiAnimKey::At(keys, i);
        V prev, next;
        float dPrev, dNext;
        if (i == 0) {
            const K* k1 = NiAnimKey::At(keys, 1);
            prev = 2.0f * key->*value - k1->*value;
            next = k1->*value;
            dPrev = dNext = 1.0f;
        } else if (i == count - 1) {
            const K* kp = NiAnimKey::At(keys, i - 1);
            prev = kp->*value;
            next = 2.0f * key->*value - kp->*value;
            dPrev = dNext = 1.0f;
        } else {
            const K* kp = NiAnimKey::At(keys, i - 1);
            const K* kn = NiAnimKey::At(keys, i + 1);
            prev = kp->*value;
            next = kn->*value;
            dPrev = key->m_fTime - kp->m_fTime;
            dNext = kn->m_fTime - key->m_fTime;
        }
        TCBTangents(key->*value, prev, next, dPrev, dNext, key->m_fTension, key->m_fContinuity, key->m_fBias,
                    key->*inTan, key->*outTan);
    }
}

// Parameter of t on the segment [t0, t1]; a zero-length segment gives 0.
inline float SegmentParameter(float t, float t0, float t1)
{
    const float d = t1 - t0;
    return d != 0.0f ? (t - t0) / d : 0.0f;
}

// The segment of a sorted array holding t, found from the hint: false when t
// lies past the last key (the caller then takes the last key's value). The
// hint is clamped to the array first, so arrays that shrank or grew under a
// shared hint are never read past their end. size is the keys' size, the
// one key 0 carries.
template <class K>
inline bool FindSegment(K* keys, unsigned int count, std::size_t size, float t, unsigned int& hint, K*& key0,
                        K*& key1)
{
    const unsigned int last = count - 1;
    char* base = reinterpret_cast<char*>(keys);
    // Most calls stay on the hinted segment: the first two tests of the
    // search below decide that, and it leaves the hint as it is.
    if (hint < last) {
        K* a = reinterpret_cast<K*>(base + hint * size);
        K* b = reinterpret_cast<K*>(reinterpret_cast<char*>(a) + size);
        if (!(t < a->m_fTime) && !(t > b->m_fTime)) {
            key0 = a;
            key1 = b;
            return true;
        }
    }
    unsigned int h = hint < last ? hint : 0;
    if (t < reinterpret_cast<K*>(base + h * size)->m_fTime)
        h = 0;
    while (h < last && t > reinterpret_cast<K*>(base + (h + 1) * size)->m_fTime)
        ++h;
    if (h == last) {
        hint = last - 1;
        return false;
    }
    hint = h;
    key0 = reinterpret_cast<K*>(base + h * size);
    key1 = reinterpret_cast<K*>(base + (h + 1) * size);
    return true;
}

template <class K>
inline bool FindSegment(K* keys, unsigned int count, float t, unsigned int& hint, K*& key0, K*& key1)
{
    return FindSegment(keys, count, std::size_t(keys->m_uiSize), t, hint, key0, key1);
}

// The value of a sorted array at t, from the hint: none for an empty array,
// the first key's value for one key, the last key's past the end; otherwise
// segment(u, key0, key1) on the segment holding t.
template <class K, class V, class SegmentFn>
V Sample(K* keys, unsigned int count, float t, unsigned int& hint, V K::*value, const V& none,
         SegmentFn segment)
{
    if (!keys || count == 0)
        return none;
    if (count == 1)
        return keys->*value;
    K* key0;
    K* key1;
    if (!FindSegment(keys, count, t, hint, key0, key1))
        return NiAnimKey::At(keys, count - 1)->*value;
    return segment(SegmentParameter(t, key0->m_fTime, key1->m_fTime), key0, key1);
}

// Sample for any time without a hint: before the first key its value.
template <class K, class V, class SegmentFn>
V SampleClamped(K* keys, unsigned int count, float t, V K::*value, const V& none, SegmentFn segment)
{
    if (!keys || count == 0)
        return none;
    if (t < keys->m_fTime)
        return keys->*value;
    unsigned int hint = 0;
    return Sample(keys, count, t, hint, value, none, segment);
}

} // namespace NiKeyArray
