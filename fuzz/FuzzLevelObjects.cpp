// Creation of entities, physics objects, phantoms, dummies, placeholders and
// scripted props from a mutated node text over a small physics scene, then a
// few frames with their events. Input: one byte choosing the type, then the
// node text.
#include "FuzzCommon.h"
#include "support/CubeShape.h"

#include "app/scene/VoskNiScene.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectEntity.h"
#include "level/VoskGameObjectPhantom.h"
#include "level/VoskGameObjectPlaceHolder.h"
#include "level/VoskGameObjectSPO.h"
#include "level/VoskGameObjectWithPhysics.h"

#include <cstdint>
#include <string>

namespace {

// Builds a level by hand with a crate and one node carrying the input text, then creates their
// objects directly through the types instead of through a creation state. The text reaches the
// object type twice, as extra data on the node and as an ini file. Once the objects are added, the
// level is notified, finalized and given physics, in that order, before frames run. The object
// from the text may be missing, and the level is updated all the same.
NiTriShape* Cube(float h) { return MakeCubeShape(h); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One byte is the choice, so the text has 0 to 4095 characters.
    if (size < 1 || size > 4096)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        // This block ends before the return, so the level, scene and nodes are gone before the
        // next input.
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(true));
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        level->LoadMaterials();
        // The order matters: entry 0 must stay the physics type, because the crate below is made
        // through it.
        CVoskGameObjectType* types[] = {new CVoskGameObjectWithPhysicsType,
                                        new CVoskGameObjectEntityType(VoskString("Entity")),
                                        new CVoskGameObjectPhantomType(VoskString("Zone")),
                                        new CVoskGameObjectDummyType(VoskString("Dummy")),
                                        new CVoskGameObjectPlaceHolderType,
                                        new CVoskGameObjectSPOStartEndType,
                                        new CVoskGameObjectSPOSimWaitType,
                                        new CVoskGameObjectWithVehiclePhysicsWheelType};
        for (CVoskGameObjectType* type : types)
            level->RegisterGameObjectType(type);
        // With eight types, a choice of 10 gives entry 2, the phantom type.
        CVoskGameObjectType* type = types[choice % (sizeof(types) / sizeof(types[0]))];

        // A floor and a crate the mutated node can meet, and the node itself.
        auto* crate = new NiNode;
        crate->SetName("crate");
        crate->SetTranslate(NiPoint3(0, 0, 30));
        crate->AttachChild(Cube(2.0f));
        crate->AddExtraData(new NiStringExtraData("[Physics]\r\nfeed=box\r\n"));
        root->AttachChild(crate);
        auto* node = new NiNode;
        node->SetName("fuzz");
        node->SetTranslate(NiPoint3(0, 0, 10));
        node->AttachChild(Cube(5.0f));
        node->AddExtraData(new NiStringExtraData(text.c_str()));
        root->AttachChild(node);
        // Brings the world transforms up to date before creation, so that the crate's cube, for
        // example, is at height 30 and not still at the origin.
        root->Update(0.0f, true);

        // Repeats the text of the crate's extra data, because Create takes the ini as a separate
        // argument; the two should be changed together.
        CVoskRCPtr<CVoskIniFile> crateIni(
            new CVoskIniFakeFile(VoskString("crate"), VoskString("[Physics]\r\nfeed=box\r\n")));
        if (CVoskGameObject* object = types[0]->Create(crate, crateIni.Get(), level.Get(), nullptr))
            level->AddGameObject(object);
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("fuzz"), VoskString(text.c_str())));
        CVoskGameObject* object = type->Create(node, ini.Get(), level.Get(), nullptr);
        if (object)
            level->AddGameObject(object);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        level->NotifyTypesAndObjects(0);
        level->Finalize(context, false);
        level->SetPhysicsEnabled(true);
        // One event is sent in each of frames 0 to 4, before that frame's update, and frames 5 to
        // 7 let the results play out. The last event has components of 1e38, which fit a float
        // while their squares overflow to infinity.
        const char* events[] = {"apply_force 0 0 1 50", "beam_to noname", "MOVETOEND", "go",
                                "apply_force 1e38 1e38 1 1e38"};
        for (int frame = 0; frame < 8; ++frame) {
            context.m_fTime = static_cast<float>(frame) * 0.02f;
            context.m_fDelta = 0.02f;
            if (object && frame < 5)
                object->ReceiveEvent(nullptr, VoskString(events[frame]));
            level->Update(context);
        }
        level->EnableEventsAll(0);
    }
    return 0;
}
