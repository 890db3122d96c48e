// Scene files over every registered class: a file either fails its load or
// gives objects that update, copy, save and load again.
#include "FuzzCommon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAVObject.h"
#include "engine/support/SceneLoops.h"
#include "support/MemoryBinaryStream.h"

#include <cstdint>
#include <vector>

namespace {

// The input stream is a local, so it is taken off the NiStream again whether or not the load
// worked; otherwise the stream, which lives on in the caller, would keep a pointer to a dead
// object.
bool Load(NiStream& stream, const char* data, std::size_t size)
{
    MemoryBinaryStream input(data, size);
    stream.SetInputStream(&input);
    const bool ok = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    return ok;
}

// Writes the objects as top-level objects in vector order. Bytes come back even when the save
// fails, so callers must look at ok before they use them.
std::string Save(const std::vector<NiPointer<NiObject>>& objects, bool& ok)
{
    NiStream stream;
    for (const NiPointer<NiObject>& object : objects)
        stream.InsertObject(object);
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    ok = stream.SaveToStream();
    stream.SetOutputStream(nullptr);
    return output.Written();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<NiPointer<NiObject>> roots;
    {
        NiStream stream;
        if (!Load(stream, reinterpret_cast<const char*>(data), size)) {
            // A failed load must leave nothing half-read behind in the stream.
            FUZZ_CHECK(stream.GetObjectCount() == 0);
            return 0;
        }
        // The smart pointers keep the objects alive once the stream goes out of scope.
        for (unsigned int i = 0; i < stream.GetObjectCount(); ++i)
            roots.push_back(stream.GetObjectAt(i));
    }
    std::vector<NiPointer<NiObject>> copies;
    for (const NiPointer<NiObject>& root : roots) {
        if (auto* object = NiDynamicCast<NiAVObject>(root.Get()))
            object->Update(0.25f);
        // A null root gives a null copy, so both sets keep the same length and order. The copy is
        // taken after the update and so starts from the updated state.
        copies.push_back(root ? root->Copy() : nullptr);
    }
    for (const std::vector<NiPointer<NiObject>>* set : {&roots, &copies}) {
        bool saved = false;
        const std::string bytes = Save(*set, saved);
        FUZZ_CHECK(saved);
        NiStream again;
        FUZZ_CHECK(Load(again, bytes.data(), bytes.size()));
        std::vector<NiPointer<NiObject>> reloaded;
        for (unsigned int i = 0; i < again.GetObjectCount(); ++i)
            reloaded.push_back(again.GetObjectAt(i));
        sceneloops::Release(reloaded);
    }
    // Both sets are released only here because the loop's second pass still saves the copies.
    sceneloops::Release(copies);
    sceneloops::Release(roots);
    return 0;
}
