// Camera records in scene files of both layouts, copies, comparison, debug
// lines, and damaged camera records.
#include "RenderTestSupport.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using B = SceneFileBuilder;

// The scene-object part of a record in an old layout: no name, flags 0,
// identity transform, no velocity, no properties, no volume.
B& OldAVObject(B& b)
{
    b.NamedFields("").U16(0).F32(0).F32(0).F32(0);
    // Nine rotation floats: i = 0, 4 and 8 are the diagonal and get 1, the rest 0.
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    // Scale 1, three velocity floats, an empty property list and a zero byte for the absent
    // volume. Returning the builder lets a caller go on with the camera's own fields.
    return b.F32(1).F32(0).F32(0).F32(0).Links({}).U8(0);
}

NiPointer<NiCamera> DressedCamera()
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("eye");
    // Left, right, top, bottom, near, far. No two values match, and left and right differ in size
    // too, so a swapped or mirrored side would show.
    camera->SetFrustum({-0.4f, 0.6f, 0.3f, -0.2f, 0.5f, 800.0f});
    camera->SetViewPort({0.1f, 0.9f, 0.8f, 0.2f});
    camera->SetLODAdjust(1.5f);
    NiPoint3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    NiPointer<NiScreenPolygon> removed = new NiScreenPolygon(3, corners, nullptr, nullptr);
    camera->AddScreenPolygon(new NiScreenPolygon(3, corners, nullptr, nullptr));
    camera->AddScreenPolygon(removed);
    // Takes the first two corners only; the vertex count of 2 tells this polygon from the one in
    // slot 0.
    camera->AddScreenPolygon(new NiScreenPolygon(2, corners, nullptr, nullptr));
    camera->RemoveScreenPolygon(removed); // slot 1 stays empty
    NiPointer<NiScreenTexture> texture = new NiScreenTexture(new NiTexturingProperty);
    texture->AddScreenRect({1, 2, 3, 4, 5, 6, NiColorA(1, 1, 1, 1)});
    camera->GetScreenTextures().SetAtGrow(0, texture);
    return camera;
}

} // namespace

TEST(NiCameraStreamTest, RecordRoundTripsWithSceneAndOverlays)
{
    NiRegisterEngineClasses();
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> scene = new NiNode;
    NiPointer<NiCamera> camera = DressedCamera();
    // The scene is also the root's second child, so the file refers to one object from two places.
    // The loaded camera must point at that same object, not at a second copy.
    camera->SetScene(scene);
    root->AttachChild(camera);
    root->AttachChild(scene);
    std::string bytes = sceneio::SaveObjects({root});

    NiStream stream;
    ASSERT_TRUE(sceneio::LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    auto* loadedRoot = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(loadedRoot, nullptr);
    auto* loaded = NiDynamicCast<NiCamera>(loadedRoot->GetAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFrustum(), camera->GetFrustum());
    EXPECT_EQ(loaded->GetViewPort(), camera->GetViewPort());
    EXPECT_EQ(loaded->GetLODAdjust(), 1.5f);
    EXPECT_EQ(loaded->GetScene(), loadedRoot->GetAt(1));
    // The array keeps its three slots with the hole in the middle; closing it up would move the
    // last polygon to slot 1.
    ASSERT_EQ(loaded->GetScreenPolygons().GetSize(), 3u);
    EXPECT_EQ(loaded->GetScreenPolygons().GetAt(1), nullptr);
    EXPECT_EQ(loaded->GetScreenPolygons().GetAt(2)->GetVertexCount(), 2u);
    ASSERT_EQ(loaded->GetScreenTextures().GetSize(), 1u);
    EXPECT_TRUE(loaded->GetScreenTextures().GetAt(0)->IsSameAs(camera->GetScreenTextures().GetAt(0)));
    // Saving what was loaded must give the same bytes, which also covers written fields that the
    // checks above do not name.
    EXPECT_EQ(sceneio::SaveBytes(stream), bytes);
    loaded->SetScene(nullptr);
    camera->SetScene(nullptr);
}

TEST(NiCameraStreamTest, FilesBeforeScreenTexturesLoadWithout)
{
    // Camera records of this version end after the polygon links. The records built further down
    // in the default layout carry one more count, for the screen textures.
    const std::uint32_t version = NiMakeVersion(4, 1, 0, 3);
    B b(version);
    b.Object("NiCamera");
    OldAVObject(b);
    b.F32(-1).F32(1).F32(1).F32(-1).F32(2).F32(50); // frustum
    b.F32(0).F32(1).F32(1).F32(0);                  // port
    b.F32(2);                                       // LOD adjust
    b.Link(B::kNull).Links({B::kNull, B::kNull});
    b.TopLevel({0});
    NiRegisterEngineClasses();
    NiStream stream;
    ASSERT_TRUE(sceneio::LoadBytes(stream, b.Build())) << NiStream::GetLastErrorMessage();
    auto* camera = NiDynamicCast<NiCamera>(stream.GetObjectAt(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetFrustum().m_fFar, 50.0f);
    EXPECT_EQ(camera->GetLODAdjust(), 2.0f);
    EXPECT_EQ(camera->GetScreenPolygons().GetSize(), 2u); // two empty slots
    EXPECT_EQ(camera->GetScreenPolygons().GetEffectiveSize(), 0u);
    EXPECT_EQ(camera->GetScreenTextures().GetSize(), 0u);
}

TEST(NiCameraStreamTest, CopiesAndComparison)
{
    NiPointer<NiCamera> camera = DressedCamera();
    NiPointer<rendertest::LoggingRenderer> renderer = new rendertest::LoggingRenderer;
    camera->SetRenderer(renderer);
    camera->SetScene(new NiNode);
    // The copy name mode is static and shared by all objects, so the old value is kept and put
    // back after the last copy. With names copied unchanged, a mismatch in the cases below comes
    // from the change and not from the name.
    unsigned int savedMode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiCamera> copy = static_cast<NiCamera*>(camera->CreateCopy());
    // The source has a scene and a renderer and the copy has neither, yet they count as the same:
    // the comparison leaves both out.
    EXPECT_TRUE(copy->IsSameAs(camera));
    EXPECT_EQ(copy->GetScene(), nullptr);
    EXPECT_EQ(copy->GetRenderer(), nullptr);
    EXPECT_EQ(copy->GetScreenPolygons().GetAt(1), nullptr);
    // Polygons are copied as objects of their own, not shared with the source.
    EXPECT_NE(copy->GetScreenPolygons().GetAt(0), camera->GetScreenPolygons().GetAt(0));
    EXPECT_EQ(copy->GetPlane(NiCamera::LEFT_PLANE).m_kNormal,
              camera->GetPlane(NiCamera::LEFT_PLANE).m_kNormal);

    // Each case makes one change to a fresh copy, which must be enough to end the equality. The
    // lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*change)(NiCamera&);
    } cases[] = {
        {"frustum",
         [](NiCamera& c) {
             c.SetFrustum({-0.4f, 0.6f, 0.3f, -0.2f, 0.5f, 900.0f});
         }},
        {"port",
         [](NiCamera& c) {
             c.SetViewPort({0, 1, 1, 0});
         }},
        {"level of detail", [](NiCamera& c) { c.SetLODAdjust(2); }},
        {"another polygon", [](NiCamera& c) { c.AddScreenPolygon(c.GetScreenPolygons().GetAt(0)); }},
        {"a polygon fewer", [](NiCamera& c) { c.RemoveScreenPolygon(c.GetScreenPolygons().GetAt(0)); }},
        {"no screen texture", [](NiCamera& c) { c.GetScreenTextures().RemoveAll(); }},
    };
    for (const Case& c : cases) {
        NiPointer<NiCamera> other = static_cast<NiCamera*>(camera->CreateCopy());
        c.change(*other);
        EXPECT_FALSE(other->IsSameAs(camera)) << c.what;
    }
    NiObject::SetCopyNameMode(savedMode);

    NiTArray<char*> lines(0, 16);
    camera->AppendDebugStrings(lines);
    std::vector<std::string> tail;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        // Keeps the last six lines: with 20 lines, i = 14 to 19. Adding to i rather than
        // subtracting from the size avoids unsigned wrap-around when there are fewer than six.
        if (i + 6 >= lines.GetSize())
            tail.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    std::vector<std::string> expected = {"--- NiCamera ---",
                                         "m_kFrustum = (N=0.5,F=800,L=-0.4,R=0.6,T=0.3,B=-0.2)",
                                         "m_kPort = (L=0.1,R=0.9,T=0.8,B=0.2)",
                                         "m_kWorldDir = (1,0,0)",
                                         "m_kWorldUp = (0,1,0)",
                                         "m_kWorldRight = (0,0,1)"};
    EXPECT_EQ(tail, expected);
    camera->SetScene(nullptr);
}

TEST(NiCameraStreamTest, DamagedCameraRecordsFailCleanly)
{
    NiRegisterEngineClasses();
    // Object 0 is a camera, object 1 an empty node. The polygon count and the single polygon link
    // are parameters, so the count can claim more links than the record holds.
    auto camera = [](std::uint32_t polygons, std::uint32_t link) {
        B b;
        b.Object("NiCamera").NamedFields("").U16(0).F32(0).F32(0).F32(0);
        for (int i = 0; i < 9; ++i)
            b.F32(i % 4 == 0 ? 1.0f : 0.0f);
        b.F32(1).F32(0).F32(0).F32(0).Links({}).U8(0);
        // Six frustum floats, four port floats and the LOD adjust. All are 1, and the loader
        // accepts them, as the first load below shows.
        for (int i = 0; i < 11; ++i)
            b.F32(1);
        b.Link(B::kNull).U32(polygons).Link(link).U32(0);
        b.Object("NiNode").NamedFields("").U16(0).F32(0).F32(0).F32(0);
        for (int i = 0; i < 9; ++i)
            b.F32(i % 4 == 0 ? 1.0f : 0.0f);
        b.F32(1).F32(0).F32(0).F32(0).Links({}).U8(0).Links({}).Links({});
        return b.TopLevel({0}).Build();
    };
    NiStream stream;
    ASSERT_TRUE(sceneio::LoadBytes(stream, camera(1, B::kNull))) << NiStream::GetLastErrorMessage();
    EXPECT_FALSE(sceneio::LoadBytes(stream, camera(70000, B::kNull)));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_RECORD);
    EXPECT_FALSE(sceneio::LoadBytes(stream, camera(1, 1))); // a node is no screen polygon
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
}

// A camera under a node whose scene is that node, and a second node that
// claims the camera too: the load fails in link resolution after the camera's
// scene link, and every object it made is released all the same.
TEST(NiCameraStreamTest, FailedLoadsReleaseCameraSceneLoops)
{
    NiRegisterEngineClasses();
    // Object 0 is a node holding camera 1, whose scene is node 0; object 2 is a second top-level
    // node that may claim the camera as well. A child with two parents is what makes the graph
    // bad.
    auto file = [](bool secondClaimsCamera) {
        B b;
        auto avObject = [&b] {
            b.NamedFields("").U16(0).F32(0).F32(0).F32(0);
            for (int i = 0; i < 9; ++i)
                b.F32(i % 4 == 0 ? 1.0f : 0.0f);
            b.F32(1).F32(0).F32(0).F32(0).Links({}).U8(0);
        };
        b.Object("NiNode");
        avObject();
        b.Links({1}).Links({});
        b.Object("NiCamera");
        avObject();
        for (int i = 0; i < 11; ++i)
            b.F32(1);
        b.Link(0).U32(0).U32(0); // scene: the parent
        b.Object("NiNode");
        avObject();
        if (secondClaimsCamera)
            b.Links({1}).Links({});
        else
            b.Links({}).Links({});
        return b.TopLevel({0, 2}).Build();
    };
    // Node and camera hold each other, so counting alone would never free them. The inner block
    // ends the stream's life before the total is compared.
    const unsigned int before = NiRefObject::GetTotalObjectCount();
    {
        NiStream stream;
        EXPECT_FALSE(sceneio::LoadBytes(stream, file(true)));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_GRAPH);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);

    NiStream stream;
    ASSERT_TRUE(sceneio::LoadBytes(stream, file(false))) << NiStream::GetLastErrorMessage();
    auto* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    auto* camera = NiDynamicCast<NiCamera>(root->GetAt(0));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetScene(), root);
    // This loop hangs from a top-level node and survives the load, so the test has to cut it
    // itself.
    camera->SetScene(nullptr);
}

// Cameras the file leaves unreferenced: one under a node that only it names
// as its scene, one naming itself. A load that succeeds keeps the top-level
// node alone and lets both loops go.
TEST(NiCameraStreamTest, UnreferencedCameraLoopsAreReleased)
{
    NiRegisterEngineClasses();
    B b;
    auto avObject = [&b] {
        b.NamedFields("").U16(0).F32(0).F32(0).F32(0);
        for (int i = 0; i < 9; ++i)
            b.F32(i % 4 == 0 ? 1.0f : 0.0f);
        b.F32(1).F32(0).F32(0).F32(0).Links({}).U8(0);
    };
    // Adds the next camera with a link to the object numbered scene. The first call makes object
    // 2, linked to its parent 1; the second makes object 3, linked to itself.
    auto camera = [&](unsigned int scene) {
        b.Object("NiCamera");
        avObject();
        for (int i = 0; i < 11; ++i)
            b.F32(1);
        b.Link(scene).U32(0).U32(0);
    };
    b.Object("NiNode");
    avObject();
    b.Links({}).Links({});
    b.Object("NiNode");
    avObject();
    b.Links({2}).Links({});
    camera(1);
    camera(3);
    const std::string bytes = b.TopLevel({0}).Build();

    const unsigned int before = NiRefObject::GetTotalObjectCount();
    {
        NiStream stream;
        ASSERT_TRUE(sceneio::LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
        // Of the four objects in the file only the top-level node is left, already while the
        // stream is alive.
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before + 1);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

// Seeded random damage to a file of a camera with overlays: every load ends
// with success or a clear error, never a crash or an overrun.
TEST(NiCameraStreamTest, MutatedFilesLoadOrFail)
{
    NiRegisterEngineClasses();
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiCamera> camera = DressedCamera();
    root->AttachChild(camera);
    // The loop goes into the seed so that damaged files can contain it too; on the original it is
    // cut once the bytes are taken.
    camera->SetScene(root);
    const std::string seed = sceneio::SaveObjects({root});
    camera->SetScene(nullptr);
    std::mt19937 random(1234);
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = seed;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The offset lies between 40 and the last byte, so the first 40 bytes are left as they
            // are.
            std::size_t at = 40 + random() % (bytes.size() - 40);
            // One edit in three writes 0xFF, which can turn a count or link into a very large
            // number; the others take the low byte of a random number.
            bytes[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        }
        if (random() % 8 == 0)
            bytes.resize(40 + random() % (bytes.size() - 40));
        NiStream stream;
        if (sceneio::LoadBytes(stream, bytes)) {
            // Break the loop a loaded camera may form with its scene, wherever
            // the mutation put the camera.
            std::vector<NiPointer<NiObject>> pending;
            // Counted pointers keep each queued object alive while the links that held it are cut.
            for (unsigned int i = 0; i < stream.GetObjectCount(); ++i)
                pending.push_back(stream.GetObjectAt(i));
            while (!pending.empty()) {
                NiPointer<NiObject> object = pending.back();
                pending.pop_back();
                if (auto* cam = NiDynamicCast<NiCamera>(object)) {
                    // The scene is queued before the link is cleared, so its children are searched
                    // too. Clearing also ends the walk: root queues camera, camera queues root and
                    // drops it, root queues camera again, and this time there is no scene to
                    // queue.
                    if (cam->GetScene())
                        pending.push_back(cam->GetScene());
                    cam->SetScene(nullptr);
                }
                if (auto* node = NiDynamicCast<NiNode>(object)) {
                    for (unsigned int c = 0; c < node->GetArrayCount(); ++c) {
                        if (node->GetAt(c))
                            pending.push_back(node->GetAt(c));
                    }
                }
            }
        }
    }
}
