/*
 * Builds the demo data set and its archive in temporary folders and checks them by reading them
 * back. The first test makes a whole set and compares it byte for byte with the build's own, then
 * loads each listed file twice, once with the folder mounted as "file:" and once with the archive.
 * The second drives the packer on five small files, where equal, noisy and tiny contents meet
 * different ahead-of-time orders. The third loads the demo scene and walks its object graph. The
 * "file:" mount is global state, so tests shut the file system down before mounting and again at
 * their end.
 */
#include "ArchivePacker.h"
#include "DataSet.h"
#include "SceneMaker.h"

#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiSequence.h"
#include "engine/core/NiFile.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"
#include "tools/TestDataSet.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns a file's bytes exactly as stored. A path that cannot be opened gives an empty string,
// the same result as an empty file.
std::string Slurp(const std::filesystem::path& path)
{
    // Binary mode keeps line endings and control bytes untranslated, which the byte comparisons
    // and the size checks on reads depend on.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Case-sensitive suffix test, used to choose a reader by file extension.
bool EndsWith(const std::string& s, const char* tail)
{
    // The length test has to come first: the sizes are unsigned, so a tail longer than the string
    // would wrap the subtraction and make compare throw. For "x.kf" and ".kf" the comparison
    // starts at 4 - 3 = 1.
    const std::string t(tail);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

class ContentMakerTest : public TempDirTest {};

// Two runs give the same bytes (this one and the content maker's own run that
// made the build's set, another process), every file loads with the game's
// own readers, and the archive holds the same files as the folders.
TEST_F(ContentMakerTest, DataSetIsDeterministicAndLoads)
{
    std::string error;
    ASSERT_TRUE(content::MakeDataSet((Dir() / "a").string(), error)) << error;
    const std::filesystem::path other = KORVU_TEST_DATA_SET;
    const std::vector<std::string> files = content::ListDataFiles((Dir() / "a").string());
    // The two lists must agree in order as well as in names. After that, looping over one list
    // covers both folders, and a file present in only one of them has already failed here.
    ASSERT_EQ(files, content::ListDataFiles(other.string()));
    // Guards against a short or empty list, with which the loops below would pass while checking
    // next to nothing.
    ASSERT_GT(files.size(), 20u);
    // The archive and its index are compared as whole files, so the packer's output and item order
    // must be repeatable too, not only the contents of the items.
    for (const char* top : {"korvu04.ini", "korvu04.img", "korvu04.idx"})
        EXPECT_EQ(Slurp(Dir() / "a" / top), Slurp(other / top)) << top;
    for (const std::string& file : files)
        EXPECT_EQ(Slurp(Dir() / "a" / file), Slurp(other / file)) << file;

    // Read everything back through the virtual file system, first from the
    // folders, then from the archive alone.
    VoskPushFileProvider(new CVoskNiFileCreator);
    NiPointer<NiDevImageConverter> images = new NiDevImageConverter;
    for (int pass = 0; pass < 2; ++pass) {
        // Drops the mount of the pass before. Without it the archive pass could still find files
        // in the folder, and a missing archive item would go unnoticed.
        VfsShutdown();
        if (pass == 0)
            ASSERT_GE(VfsAddPrefixDirectory("file:", (Dir() / "a").string().append("/").c_str()), 0);
        else
            ASSERT_GE(VfsAddPrefixImage("file:", (Dir() / "a" / "korvu04.img").string().c_str()), 0);
        for (const std::string& file : files) {
            const std::string path = "file:" + file;
            // The folder's copy is the reference in both passes, read directly from disk and not
            // through the mount under test.
            const std::string bytes = Slurp(Dir() / "a" / file);
            // The bytes read through an engine file (which unpacks packed
            // archive items) equal the folder's.
            NiFile in(path.c_str(), NiFile::READ_ONLY);
            ASSERT_TRUE(in.IsGood()) << path << " pass " << pass;
            // One byte more than expected is asked for, so a read that returns exactly
            // bytes.size() also proves that the engine file does not run on past the end. The
            // spare byte is cut off again before the contents are compared.
            std::string read(bytes.size() + 1, '\0');
            EXPECT_EQ(in.Read(read.data(), unsigned(read.size())), unsigned(bytes.size())) << path;
            read.resize(bytes.size());
            EXPECT_TRUE(read == bytes) << path;

            if (EndsWith(file, ".ini")) {
                CVoskIniFileReader reader{VoskString(path.c_str())};
                CVoskIniFile* ini = new CVoskIniFile(VoskString(path.c_str()));
                // The reference is taken and given back by hand. The checks in between are
                // EXPECTs, which do not leave the function, so Release is reached even when one of
                // them fails.
                ini->AddRef();
                EXPECT_TRUE(ini->Parse(reader)) << path;
                EXPECT_GT(ini->GetSectionCount(), 0u) << path;
                ini->Release();
            } else if (EndsWith(file, ".nif") || EndsWith(file, ".opt")) {
                NiStream stream;
                ASSERT_TRUE(stream.Load(path.c_str())) << path << ": " << NiStream::GetLastErrorMessage();
                // One top-level object per file, which is why the kind check below only looks at
                // index 0.
                ASSERT_EQ(stream.GetObjectCount(), 1u) << path;
                // Pictures (the media's thumbnails and pictures, the menus'
                // "Img" cards too) are pixel data.
                const bool image = file.find("bitmaps/") != std::string::npos ||
                                   file.find("pictures/") != std::string::npos ||
                                   file.find("thumbs/") != std::string::npos ||
                                   file.find("/Img") != std::string::npos;
                // The extension does not tell a picture from a scene, so the folder or the "/Img"
                // name prefix decides which root type is expected.
                if (image)
                    EXPECT_TRUE(NiIsKindOf<NiPixelData>(stream.GetObjectAt(0))) << path;
                else
                    EXPECT_TRUE(NiIsKindOf<NiNode>(stream.GetObjectAt(0))) << path;
            } else if (EndsWith(file, ".kf")) {
                NiPointer<NiSequence> sequence = NiSequence::LoadFromFile(path.c_str(), 0, nullptr);
                ASSERT_TRUE(sequence) << path << ": " << NiStream::GetLastErrorMessage();
                EXPECT_GT(sequence->GetObjectCount(), 0u) << path;
            } else if (EndsWith(file, ".tga") || EndsWith(file, ".bmp")) {
                NiPointer<NiPixelData> pixels = images->ReadImageFile(path.c_str(), nullptr);
                ASSERT_TRUE(pixels) << path;
                EXPECT_GT(pixels->GetWidth(), 0u);
            } else if (EndsWith(file, ".wav")) {
                // In a RIFF file bytes 0 to 3 are the tag, 4 to 7 the size and 8 to 11 the form
                // type. The eight bytes from offset 8 therefore cover "WAVE" and the id of the
                // first chunk, so the format chunk has to come first.
                EXPECT_EQ(bytes.substr(0, 4), "RIFF") << path;
                EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << path;
            } else if (EndsWith(file, ".avi")) {
                EXPECT_EQ(bytes.substr(8, 4), "AVI ") << path;
            }
        }
    }
    VfsShutdown();
}

// Files packed ahead give the archive the same bytes as packing it all at
// the end: an item packed ahead that equals an earlier one, one of an equal
// size but other bytes, a small one and one that does not pack.
TEST_F(ContentMakerTest, ArchiveIsTheSameWhateverIsPackedAhead)
{
    // 4000 bytes drawn from the eleven letters 'a' to 'k', repetitive enough to shrink when
    // packed.
    std::string pattern;
    for (int i = 0; i < 4000; ++i)
        pattern += char('a' + (i * 7 + i / 13) % 11);
    std::string other = pattern;
    // 'z' is outside the pattern's alphabet, so this surely changes a byte: index 100 held 'd', as
    // (700 + 7) % 11 is 3. The size stays 4000, so size alone cannot tell the two files apart.
    other[100] = 'z';
    std::string noise;
    std::uint32_t state = 1;
    for (int i = 0; i < 3000; ++i) {
        // The 32-bit state wraps on overflow, which is well defined for unsigned values and gives
        // the same sequence on each run. Only the top byte is used: the first state is 1015568748,
        // whose top byte is 60.
        state = state * 1664525u + 1013904223u;
        noise += char(state >> 24);
    }
    // The last entry repeats the first one's bytes under another name, which gives the packer a
    // duplicate to meet at the end of the item order.
    const std::vector<std::pair<std::string, std::string>> files = {{"a/one.bin", pattern},
                                                                    {"a/small.bin", "tiny"},
                                                                    {"b/noise.bin", noise},
                                                                    {"b/other.bin", other},
                                                                    {"c/same.bin", pattern}};
    std::vector<std::string> items;
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories((Dir() / "set" / name).parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the packer reads them.
        std::ofstream((Dir() / "set" / name).string(), std::ios::binary) << bytes;
        items.push_back(name);
    }
    const std::string root = (Dir() / "set").string();
    // Packed with nothing ahead, this archive is the reference for each variant below.
    ASSERT_TRUE(content::PackArchive(root, items, (Dir() / "plain").string()));
    // The orders differ from the item order on purpose: the duplicate before its original, a
    // subset with the noise and the tiny file, and three large files with the original last.
    const std::vector<std::vector<std::string>> aheads = {{"c/same.bin"},
                                                          {"a/one.bin", "b/noise.bin", "a/small.bin"},
                                                          {"b/other.bin", "c/same.bin", "a/one.bin"}};
    for (std::size_t k = 0; k < aheads.size(); ++k) {
        SCOPED_TRACE(k);
        // A new object for each round, so nothing packed ahead for one order carries over into the
        // next.
        content::PackAhead ahead;
        for (const std::string& name : aheads[k])
            ahead.Add(root + "/" + name);
        const std::string base = (Dir() / ("ahead" + std::to_string(k))).string();
        // The item list is the same as for the plain archive; only the work done ahead differs,
        // and it must not show in either output file.
        ASSERT_TRUE(content::PackArchive(root, items, base, &ahead));
        EXPECT_TRUE(Slurp(base + ".img") == Slurp(Dir() / "plain.img"));
        EXPECT_TRUE(Slurp(base + ".idx") == Slurp(Dir() / "plain.idx"));
    }
    // The plain archive packs what shrinks, and every item reads back whole.
    {
        CVoskResourceImage image;
        ASSERT_EQ(image.Open((Dir() / "plain.img").string().c_str(), 0), 0);
        for (const auto& [name, bytes] : files) {
            const int item = image.OpenItem(name.c_str());
            ASSERT_GE(item, 0) << name;
            // Stored smaller than its full size is expected just for the 4000-byte pattern files.
            // The 4-byte file fails the size condition and the 3000 bytes of noise are excluded by
            // name, so both must be stored without shrinking.
            EXPECT_EQ(image.GetItemStoredSize(item) < image.GetItemSize(item),
                      bytes.size() > 1000 && bytes != noise)
                << name;
            image.CloseItem(item);
        }
    }
    VoskPushFileProvider(new CVoskNiFileCreator);
    VfsShutdown();
    ASSERT_GE(VfsAddPrefixImage("file:", (Dir() / "plain.img").string().c_str()), 0);
    for (const auto& [name, bytes] : files) {
        NiFile in(("file:" + name).c_str(), NiFile::READ_ONLY);
        ASSERT_TRUE(in.IsGood()) << name;
        std::string read(bytes.size() + 1, '\0');
        EXPECT_EQ(in.Read(read.data(), unsigned(read.size())), unsigned(bytes.size())) << name;
        read.resize(bytes.size());
        EXPECT_TRUE(read == bytes) << name;
    }
    VfsShutdown();
}

// The demo scene shows a camera, particles, textured maps, a texture effect,
// every animation controller and a keyframe manager with an inline and an
// external sequence; its older-version copy loads to the same objects.
TEST_F(ContentMakerTest, DemoSceneHoldsWhatTheEngineShows)
{
    std::string error;
    ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
    VoskPushFileProvider(new CVoskNiFileCreator);
    VfsShutdown();
    ASSERT_GE(VfsAddPrefixDirectory("file:", (Dir().string() + "/").c_str()), 0);
    // Stays in scope for the whole test, because its version and root object are compared with the
    // older copy at the end.
    NiStream stream;
    ASSERT_TRUE(stream.Load("file:data/nif/demo.nif")) << NiStream::GetLastErrorMessage();
    NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);

    EXPECT_TRUE(NiIsKindOf<NiCamera>(root->FindByName("DemoCamera")));
    auto* sparks = NiDynamicCast<NiTriShape>(root->FindByName("Sparks"));
    ASSERT_NE(sparks, nullptr);
    // The particles are an ordinary triangle shape by class; what sets them apart is the dynamic
    // kind of their model data.
    EXPECT_TRUE(NiIsKindOf<NiTriShapeDynamicData>(sparks->GetModelData()));
    EXPECT_TRUE(NiIsKindOf<NiTextureEffect>(root->FindByName("EnvironmentMap")));

    // Every controller class, found on the objects it drives.
    std::set<std::string> controllers;
    // A stack of objects still to visit. The element type is the base shared by scene objects and
    // properties, since both can carry controllers.
    std::vector<NiObjectNET*> pending = {root};
    while (!pending.empty()) {
        NiObjectNET* object = pending.back();
        pending.pop_back();
        for (NiTimeController* c = object->GetControllers(); c; c = c->GetNext())
            controllers.insert(c->GetTypeRecord()->m_pcName);
        if (auto* av = NiDynamicCast<NiAVObject>(object)) {
            // GetNext returns the current entry and moves the position on, so the loop header has
            // no step. Properties must be visited because controllers such as the flip and
            // material colour ones sit on them, not on the shape.
            for (NiTListIterator pos = av->GetPropertyList().GetHeadPos(); pos;)
                pending.push_back(av->GetPropertyList().GetNext(pos));
        }
        if (auto* node = NiDynamicCast<NiNode>(object)) {
            for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
                // The array count includes empty slots, so each child is tested before it is
                // pushed.
                if (node->GetAt(i))
                    pending.push_back(node->GetAt(i));
            }
        }
    }
    // The names went into a set, so a controller class used many times still counts as 1 and an
    // absent one as 0.
    for (const char* name : {"NiKeyframeController", "NiPathController", "NiLookAtController",
                             "NiGeomMorpherController", "NiUVController", "NiFlipController",
                             "NiAlphaController", "NiMaterialColorController", "NiKeyframeManager"})
        EXPECT_EQ(controllers.count(name), 1u) << name;

    auto* dancer = NiDynamicCast<NiAVObject>(root->FindByName("Dancer"));
    ASSERT_NE(dancer, nullptr);
    auto* manager =
        NiDynamicCast<NiKeyframeManager>(dancer->FindControllerOfType(&NiKeyframeManager::ms_kTypeRecord));
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetSequenceCount(), 2u);
    NiSequence* spin = manager->GetSequence("spin");
    NiSequence* sway = manager->GetSequence("sway");
    ASSERT_TRUE(spin && sway);
    // A null file name marks the sequence held inside the scene file; the external one keeps the
    // name it was loaded from.
    EXPECT_EQ(spin->GetFileName(), nullptr);
    EXPECT_STREQ(sway->GetFileName(), content::kDemoSequenceFile);
    // Pointer comparison: the sequences must be bound to the very objects in this scene, not to
    // equal copies.
    EXPECT_EQ(spin->GetObject(0), root->FindByName("DancerBody"));
    EXPECT_EQ(sway->GetObject(0), root->FindByName("DancerHead"));

    NiStream older;
    ASSERT_TRUE(older.Load("file:data/nif/demoold.nif")) << NiStream::GetLastErrorMessage();
    // Shows that the second file really has a lower format version, so the comparison after it
    // covers the older loading path.
    EXPECT_LT(older.GetFileVersion(), stream.GetFileVersion());
    EXPECT_TRUE(older.GetObjectAt(0)->IsSameAs(root));
    VfsShutdown();
}

} // namespace
