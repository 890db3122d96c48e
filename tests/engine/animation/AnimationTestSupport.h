// Shared pieces of the animation tests: key arrays built from value lists,
// loading and saving scene files in memory, and vector comparisons.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/core/NiStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace animtest {

// A new array of the row's class with every key value-initialised.
template <class K>
K* Create(NiKeyContent content, NiKeyType type, unsigned int count)
{
    NiRegisterEngineClasses();
    return static_cast<K*>(NiKeyOps::Get(content, type)->m_pfnCreate(count));
}

inline void Delete(NiKeyContent content, NiKeyType type, void* keys)
{
    NiKeyOps::Delete(content, type, static_cast<NiAnimKey*>(keys));
}

// Linear float keys from (time, value) pairs.
inline NiFloatKey* LinearFloats(std::initializer_list<std::pair<float, float>> keys)
{
    NiFloatKey* k = Create<NiFloatKey>(KEY_FLOAT, KEYTYPE_LINEAR, unsigned(keys.size()));
    unsigned int i = 0;
    for (const auto& [t, v] : keys) {
        NiAnimKey::At(k, i)->m_fTime = t;
        NiAnimKey::At(k, i)->m_fValue = v;
        ++i;
    }
    return k;
}

// Linear position keys from times and points.
inline NiPosKey* LinearPositions(std::initializer_list<std::pair<float, NiPoint3>> keys)
{
    NiPosKey* k = Create<NiPosKey>(KEY_POS, KEYTYPE_LINEAR, unsigned(keys.size()));
    unsigned int i = 0;
    for (const auto& [t, p] : keys) {
        NiAnimKey::At(k, i)->m_fTime = t;
        NiAnimKey::At(k, i)->m_Pos = p;
        ++i;
    }
    return k;
}

inline bool Load(NiStream& stream, const std::string& bytes)
{
    NiRegisterEngineClasses();
    return sceneio::LoadBytes(stream, bytes);
}

inline void ExpectNear(const NiPoint3& a, const NiPoint3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The same rotation (q or -q).
inline void ExpectSameRotation(const NiQuaternion& a, const NiQuaternion& b, float tolerance = 1e-4f)
{
    float sign = NiQuaternion::Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.w, sign * b.w, tolerance);
    EXPECT_NEAR(a.x, sign * b.x, tolerance);
    EXPECT_NEAR(a.y, sign * b.y, tolerance);
    EXPECT_NEAR(a.z, sign * b.z, tolerance);
}

// A file whose only top-level object is loaded back: the object, or null.
template <class T>
NiPointer<T> RoundTrip(NiObject* object, std::string* bytes = nullptr)
{
    std::string saved = sceneio::SaveObjects({object});
    if (bytes)
        *bytes = saved;
    NiStream stream;
    if (!Load(stream, saved) || stream.GetObjectCount() != 1)
        return nullptr;
    return NiDynamicCast<T>(stream.GetObjectAt(0));
}

} // namespace animtest
