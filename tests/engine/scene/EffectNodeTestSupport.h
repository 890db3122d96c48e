// Shared pieces of the light and special-node tests: scene-file records of
// scene objects and nodes, loading and saving through memory, the round-trip
// check every streamable class must pass, a camera that culls nothing, and a
// leaf that records what is done to it.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiAVObject.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace effecttest {

using B = SceneFileBuilder;
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;
constexpr std::uint32_t kOldest = 0x0303000B; // 3.3.0.11

// The scene-object part of a record: named fields, flag word, a translation
// along x, identity rotation, scale 1, no velocity, the property links and
// an empty bounding-volume flag.
inline B& AVObject(B& b, std::uint32_t version, const std::string& name, std::uint16_t flags, float x = 0.0f,
                   std::initializer_list<std::uint32_t> properties = {})
{
    b.NamedFields(name).U16(flags).F32(x).F32(0).F32(0);
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    b.F32(1).F32(0).F32(0).F32(0).Links(properties);
    if (version < NiMakeVersion(4, 1, 0, 0))
        b.U32(0);
    else
        b.U8(0);
    return b;
}

// A node record of the given class up to the end of its children and effects.
inline B& Node(B& b, const char* className, const std::string& name, std::uint16_t flags,
               std::initializer_list<std::uint32_t> children,
               std::initializer_list<std::uint32_t> effects = {}, std::uint32_t version = B::kVersion)
{
    return AVObject(b.Object(className), version, name, flags).Links(children).Links(effects);
}

// Loads from memory, with the engine's classes registered.
inline bool LoadBytes(NiStream& stream, const std::string& bytes)
{
    NiRegisterEngineClasses();
    return sceneio::LoadBytes(stream, bytes);
}

inline std::string SaveObject(NiObject* root) { return sceneio::SaveObjects({root}); }

// Copies keep their sources' names while it lives.
struct SameNameCopies {
    unsigned int m_uiSaved = NiObject::GetCopyNameMode();
    SameNameCopies() { NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME); }
    ~SameNameCopies() { NiObject::SetCopyNameMode(m_uiSaved); }
};

// Loads a file with one top-level object, saves it again byte for byte,
// copies it and compares the copy, and checks that every shorter prefix of
// the file fails to load. Returns the loaded object.
inline NiPointer<NiObject> CheckRoundTrip(const std::string& bytes)
{
    NiRegisterEngineClasses();
    NiPointer<NiObject> loaded;
    {
        NiStream stream;
        EXPECT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
        if (stream.GetObjectCount() != 1) {
            ADD_FAILURE() << "expected one top-level object";
            return nullptr;
        }
        loaded = stream.GetObjectAt(0);
    }
    EXPECT_EQ(SaveObject(loaded), bytes);

    SameNameCopies names;
    NiPointer<NiObject> copy = loaded->Copy();
    EXPECT_NE(copy.Get(), loaded.Get());
    EXPECT_TRUE(loaded->IsSameAs(copy));
    EXPECT_TRUE(copy->IsSameAs(loaded));

    for (std::size_t size = 0; size < bytes.size(); ++size) {
        NiStream stream;
        if (LoadBytes(stream, bytes.substr(0, size))) {
            ADD_FAILURE() << "a file cut to " << size << " of " << bytes.size() << " bytes loaded";
            break;
        }
        EXPECT_EQ(stream.GetObjectCount(), 0u);
    }
    return loaded;
}

// A camera with no active planes: nothing is culled.
inline NiPointer<NiCamera> OpenCamera()
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetPlaneCount(0);
    camera->SetActivePlaneCount(0);
    return camera;
}

// A leaf that records its updates, draws and queries.
class RecordingLeaf : public NiAVObject {
public:
    NiDeclareTypeRecord

        struct UpdateCall {
        float time;
        bool runControllers;
    };

    static NiObject* CreateObject() { return new RecordingLeaf; }
    NiObject* CreateCopy() override
    {
        RecordingLeaf* copy = new RecordingLeaf;
        CopyInto(copy);
        return copy;
    }

    void UpdateDownward(float time, bool runControllers) override
    {
        m_akUpdates.push_back({time, runControllers});
        NiAVObject::UpdateDownward(time, runControllers);
    }
    void UpdateFlaggedDownward(float time) override
    {
        m_akUpdates.push_back({time, false});
        ++m_iFlagged;
    }
    void UpdateFlaggedRigidDownward(float time) override
    {
        m_akUpdates.push_back({time, false});
        ++m_iRigid;
    }
    void UpdateWorldBound() override
    {
        m_kWorldBound.m_kCenter = m_kWorld.m_Translate;
        m_kWorldBound.m_fRadius = m_fRadius * m_kWorld.m_fScale;
    }
    void Draw(NiCamera* camera) override
    {
        ++m_iDraws;
        NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
        m_pkAccumulatorAtDraw = renderer ? renderer->GetAccumulator() : nullptr;
    }
    bool FindCollisions(float, NiCollisionPairSide& side, NiCollisionPairSide& other) override
    {
        m_akOffered.push_back(other);
        m_pkOwnSide = &side;
        return m_bAnswer;
    }
    int TestCollisions(float, NiCollisionPairSide&, NiCollisionPairSide& other) override
    {
        m_akOffered.push_back(other);
        return m_bAnswer ? 1 : 0;
    }
    bool TestRayIntersection(const NiPoint3&, const NiPoint3&, NiRayQuery&) override
    {
        ++m_iRayTests;
        return m_bAnswer;
    }

    float m_fRadius = 1.0f;
    std::vector<UpdateCall> m_akUpdates;
    int m_iFlagged = 0;
    int m_iRigid = 0;
    int m_iDraws = 0;
    int m_iRayTests = 0;
    bool m_bAnswer = false;
    NiAccumulator* m_pkAccumulatorAtDraw = nullptr;
    std::vector<NiCollisionPairSide> m_akOffered;
    NiCollisionPairSide* m_pkOwnSide = nullptr;
};

} // namespace effecttest
