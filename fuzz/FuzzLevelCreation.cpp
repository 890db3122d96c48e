// The level's creation state over an annotated scene file (node texts and
// tree shape from the input): a file that loads becomes game objects, which
// are linked, updated, sent events and removed without fault. The game's own
// level types (bodies, entities, phantoms, dummies) make them, physics on.
#include "FuzzCommon.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectEntity.h"
#include "level/VoskGameObjectPhantom.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskGameObjectWithPhysics.h"
#include "level/VoskLevelLog.h"
#include "support/MemoryBinaryStream.h"

#include <cstdint>

namespace {

// Loads a node tree from the input, registers object types by name with a level and lets the
// creation state build the objects over repeated updates. The order is fixed: stream, level with
// types and scene, creation to its end, events, then three frames with physics on. FuzzType makes
// the FuzzObjects, and these ask for their own removal from inside Update, so the level has to
// cope with objects leaving while it runs.
class FuzzObject : public CVoskGameObject {
public:
    using CVoskGameObject::CVoskGameObject;
    void Update(const CVoskGameFrameContext& context) override
    {
        // Texts of the node drive a little behaviour: events and removals.
        if (GetNode() && GetNode()->GetName() && GetNode()->GetName()[0] == 'x')
            MarkForRemoval();
        CVoskGameObject::Update(context);
    }
};

// Gives creation both outcomes it has to handle: an object, or null when there is no node or the
// type was built with refuse set.
class FuzzType : public CVoskGameObjectType {
public:
    FuzzType(const char* name, bool refuse) : CVoskGameObjectType(VoskString(name)), m_bRefuse(refuse) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel*,
                                  CApplication*) override
    {
        if (m_bRefuse || !node)
            return nullptr;
        auto* object = new FuzzObject(VoskString(node->GetName() ? node->GetName() : ""), this);
        // Without an ini the type value falls back to 2, the same default as for a missing key,
        // and on the next line passes stay off.
        object->SetNode(node, ini ? ini->GetInt("Viz", "Type", 2) : 2);
        object->SetPassEnabled(ini && ini->GetBool("General", "Passes", false));
        return object;
    }
    bool m_bRefuse;
};

void Quiet(const char*, void*) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine classes have to be registered before the first stream is loaded, so this is done
    // once per process and not per input.
    NiRegisterEngineClasses();
    VoskSetLevelLogSink(&Quiet, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Declared outside the block so that the node tree outlives the stream that loaded it.
    NiPointer<NiNode> root;
    {
        NiStream stream;
        MemoryBinaryStream input(reinterpret_cast<const char*>(data), size);
        stream.SetInputStream(&input);
        const bool ok = stream.LoadFromStream();
        // The input is declared after the stream and so destroyed before it; clearing the pointer
        // keeps the stream from holding a dead one.
        stream.SetInputStream(nullptr);
        if (!ok || stream.GetObjectCount() == 0)
            return 0;
        // Gives null when the first object is not a node, and the test below then ends the run.
        root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    }
    if (!root)
        return 0;

    // The game's own types with a physics world, beside a plain and a refusing one.
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(true));
    level->LoadMaterials();
    level->RegisterGameObjectType(new FuzzType("Thing", false));
    level->RegisterGameObjectType(new CVoskGameObjectWithPhysicsType(VoskString("Physics")));
    level->RegisterGameObjectType(new CVoskGameObjectEntityType(VoskString("Entity")));
    level->RegisterGameObjectType(new CVoskGameObjectPhantomType(VoskString("Phantom")));
    level->RegisterGameObjectType(new CVoskGameObjectDummyType(VoskString("Dummy")));
    level->RegisterGameObjectType(new FuzzType("Refuser", true));
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());

    CVoskGameFrameContext context;
    context.m_pkLevel = level.Get();
    level->Initialize(context);
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> state(new CVoskGameLevelStateCreateObjects(level.Get()));
    state->SetStepsPerUpdate(5);
    state->AddPriorityTypeName(VoskString("Physics"));
    // The frame limit turns a creation that never ends into a failed check instead of a hang.
    for (int frame = 0; frame < 100000 && !state->IsFinished(); ++frame)
        state->Update(context);
    FUZZ_CHECK(state->IsFinished());
    FUZZ_CHECK(state->GetCreatedCount() == state->GetTotal());

    // Events along the created links (cycles end), node texts as events.
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount() && i < 64; ++i)
        if (CVoskGameObject* object = level->GetObjectAt(i)) {
            object->ReceiveEvent(nullptr, VoskString("hide_nodes,a,b"));
            if (NiAVObject* node = object->GetNode())
                if (node->GetName())
                    object->ReceiveEvent(nullptr, VoskString(node->GetName()));
        }
    level->SetPhysicsEnabled(true);
    for (int frame = 1; frame <= 3; ++frame) {
        // Time and delta agree: the three frames run at 0.02, 0.04 and 0.06 seconds.
        context.m_fTime = 0.02f * static_cast<float>(frame);
        context.m_fDelta = 0.02f;
        level->Update(context);
        level->UpdatePasses(context, 0);
        level->UpdatePasses(context, 1);
    }
    CVoskGameLevelNodeInfo info(root, level.Get());
    (void)CVoskGameLevelNodeInfo::IsGeometryLeaf(root);
    // The state was built on the raw level pointer, so it is released before the level.
    state.Release();
    level.Release();
    return 0;
}
