// The node effects made from a mutated node text, then 100 frames updated and
// drawn for a camera near the node. Input: one byte choosing the effect type
// (its registration slot, modulo nine) and, above that, the level's corona
// type (this library's or a plain stand-in), then the node text. The node has a
// light, a projected texture, geometry, a time controller and named children
// the text's references may find.
#include "FuzzCommon.h"

#include "app/SndFakeBackEnd.h"
#include "app/scene/VoskNiScene.h"
#include "effects/Effect.h"
#include "effects/EffectBolt.h"
#include "effects/GlowableObjectInterface.h"
#include "effects/VoskGameObjectCorona.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTimeController.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"

#include <cstdint>
#include <string>

namespace {

// Accepts any target, so the same class can sit on both the outer and the inner node. A copy
// starts with m_fSeen at 0 rather than taking over the time last seen.
class FuzzController : public NiTimeController {
public:
    void UpdateAtTime(float time) override { m_fSeen = time; }
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
    NiObject* CreateCopy() override { return new FuzzController; }
    float m_fSeen = 0.0f;
};

// Records what an effect sets and draws nothing. The geometry is held as a plain pointer without a
// reference, so it must not be followed once the scene is gone.
class FuzzGlowable : public CGlowableObjectInterface {
public:
    void SetGeometry(NiGeometry* geometry) override { m_pGeometry = geometry; }
    void SetOn(bool on) override { m_bOn = on; }
    NiGeometry* m_pGeometry = nullptr;
    bool m_bOn = false;
};

// The level's corona stand-in: a plain object on the node.
class FuzzCoronaType : public CVoskGameObjectType {
public:
    FuzzCoronaType() : CVoskGameObjectType(VoskString("Corona")) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile*, CVoskGameLevel*, CApplication*) override
    {
        auto* object = new CVoskGameObject(VoskString("corona"), this);
        object->SetNode(node, 2);
        return object;
    }
};

// The parent must not be null, since the new node is attached to it at once and the returned plain
// pointer relies on that parent to keep the node alive. A null text leaves the node without extra
// data.
NiNode* Node(const char* name, const char* text, NiNode* parent)
{
    auto* node = new NiNode;
    node->SetName(name);
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    parent->AttachChild(node);
    return node;
}

NiTriShape* Triangle()
{
    auto* p = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(5, 0, 0), NiPoint3(0, 5, 0)};
    auto* list = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShape(3, p, nullptr, nullptr, nullptr, 1, list);
}

// Every game object a node of the subtree asks before it is drawn.
void Draw(NiAVObject* object, NiCamera* camera, int depth)
{
    // Child slots can be empty, hence the null test. The root is depth 0 and the deepest shapes
    // built here are at depth 4, so the limit of 8 leaves room for nodes an effect adds.
    if (!object || depth > 8)
        return;
    NiAVObject::GameObjectList& objects = object->GetGameObjectList();
    // GetNext moves pos on before TestVisibility runs, so the loop does not read its position from
    // the current entry after the call.
    for (NiTListIterator pos = objects.GetHeadPos(); pos;)
        if (CVoskGameObject* gameObject = objects.GetNext(pos))
            gameObject->TestVisibility(object, camera);
    if (NiNode* node = NiDynamicCast<NiNode>(object))
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            Draw(node->GetAt(i), camera, depth + 1);
}

CGlowableObjectInterface* MakeGlowable() { return new FuzzGlowable; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte is the choice and must exist; a one-byte input is valid and gives an empty
    // node text.
    if (size < 1 || size > 4096)
        return 0;
    const std::uint32_t slot = data[0] % CEffect::kTypeCount;
    const bool realCorona = ((data[0] / CEffect::kTypeCount) & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The sound engine is installed once per process and stays for all inputs; only the level and
    // scene are rebuilt. Its single type has to agree with NrSndTypes=1.
    static CFakeSndEngine* s_pSound = [] {
        auto* engine = new CFakeSndEngine;
        CSndEngine::InstallInstance(engine);
        engine->Initialize(0, 1 << 20, false);
        CVoskRCPtr<CVoskIniFile> types(new CVoskIniFakeFile(
            "types.ini", "[SndTypeGeneral]\nNrSndTypes=1\n"
                         "[SndType0]\nName=HUM\nFileName=hum\nVolume=1\nPreloadOnSndTypeCreate=0\n"));
        engine->LoadSoundTypes(types.Get(), "Sound", 0);
        return engine;
    }();
    (void)s_pSound;
    // Set before any effect is created and cleared only after the inner block has closed, so the
    // factory is in place for as long as the level and its objects exist.
    CGlowableObjectInterface::SetFactory(&MakeGlowable);
    {
        // Only slot 5 runs with physics; the same flag goes to the level's constructor and to
        // SetPhysicsEnabled once the object has been added.
        const bool physics = slot == 5;
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(physics));
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        const CEffectPhysicsRecord record{true, 1, 0x40000, 0};
        CEffect::RegisterTypes(level.Get(), &record);
        if (realCorona)
            level->RegisterGameObjectType(new CVoskGameObjectCoronaType);
        else
            level->RegisterGameObjectType(new FuzzCoronaType);

        // Named nodes are placed around the fuzzed one so that references can match in different
        // directions: Holder is its parent, Source its sibling, and Target and BoltMaterial0 its
        // children.
        NiNode* holder = Node("holder", "[Effect]\r\nEffectName=Holder\r\n", root);
        NiNode* node = Node("fuzz", text.c_str(), holder);
        node->SetTranslate(NiPoint3(0, 0, 10));
        node->AttachChild(new NiPointLight);
        node->AttachChild(new NiTextureEffect);
        node->AttachChild(Triangle());
        NiNode* inner = Node("inner", "[Effect]\r\nEffectName=Target\r\nEffectChildrenAction=Hide\r\n", node);
        inner->SetTranslate(NiPoint3(60, 0, 0));
        inner->AttachChild(new NiPointLight);
        inner->AttachChild(Triangle());
        Node("material", "[Effect]\r\nEffectName=BoltMaterial0\r\n", node)->AttachChild(Triangle());
        Node("typed", "[General]\r\nType=EffectDummy\r\n", node)->AttachChild(Triangle());
        Node("source", "[Effect]\r\nEffectName=Source\r\n", holder);
        (new FuzzController)->SetTargetObject(node);
        (new FuzzController)->SetTargetObject(inner);
        // Brings the world transforms up to date before the effect is created, so it can read
        // them. The fuzzed node is then at (0, 0, 10) and the inner one at (60, 0, 10).
        root->Update(0.0f, true);

        CVoskGameObjectType* type = level->FindType(VoskString(CEffect::GetTypeName(slot)));
        FUZZ_CHECK(type != nullptr);
        // The same text is also the node's extra data, so an effect finds the same keys whether it
        // reads the ini file or the node. Both copies end at the first zero byte.
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(text.c_str())));
        // Create may return null, which is not a failure: the level then gets no object, the cast
        // below yields null, and the frames still run.
        CVoskGameObject* object = type->Create(node, ini.Get(), level.Get(), nullptr);
        if (object)
            level->AddGameObject(object);
        if (auto* bolt = dynamic_cast<CEffectBolt*>(object)) {
            FUZZ_CHECK(bolt->GetSkinCount() <= static_cast<std::uint32_t>(CEffectBolt::kMaxSkins));
            // Vertex indices are 16 bits wide, as in the triangle list above, so a larger count
            // could not be addressed.
            FUZZ_CHECK(bolt->GetSkinVertexCount() <= 0xFFFFu);
        }
        level->SetPhysicsEnabled(physics);

        NiPointer<NiCamera> camera = new NiCamera;
        // Placed 30 units from the fuzzed node along x at the same height, and never moved during
        // the run.
        camera->SetTranslate(NiPoint3(-30.0f, 0.0f, 10.0f));
        camera->Update(0.0f);
        // The physics effect may remove itself: the level owns the objects.
        const CVoskGameObjectWeak link(object);
        float time = 0.0f;
        // Time is advanced before use, so the first frame runs at 0.05 and the last at about 5
        // seconds. Each frame updates the level, then its passes, and only then asks the objects
        // about visibility.
        for (int frame = 0; frame < 100; ++frame) {
            time += 0.05f;
            CVoskGameFrameContext context;
            context.m_fTime = time;
            context.m_fDelta = 0.05f;
            context.m_pkLevel = level.Get();
            level->Update(context);
            level->UpdatePasses(context, 0);
            Draw(root, camera, 0);
            // Sent after frame 50 is drawn, at about 2.55 seconds, which leaves 49 frames to run
            // in the toggled state. The weak link is tested because the object may be gone by then
            // or may never have been created.
            if (frame == 50 && link.Get())
                link.Get()->ReceiveEvent(nullptr, VoskString("toggle"));
        }
    }
    CGlowableObjectInterface::SetFactory(nullptr);
    return 0;
}
