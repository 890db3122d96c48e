// Helpers for the render-state property tests: scene files of one property
// record built in memory, loading and saving them, and the debug lines a
// property adds after its class line.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiProperty.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace proptest {

// A scene file of one top-level property: the common property record (name,
// no extra data, no controller, flag word) followed by what `fields` writes.
inline std::string PropertyFile(const std::string& className, std::uint16_t flags,
                                const std::function<void(SceneFileBuilder&)>& fields,
                                std::uint32_t version = SceneFileBuilder::kVersion,
                                const std::string& name = "Prop")
{
    SceneFileBuilder b(version);
    b.Object(className).NamedFields(name).U16(flags);
    if (fields)
        fields(b);
    b.TopLevel({0});
    return b.Build();
}

// Loads the bytes; the one top-level object, or null when the load fails.
inline NiPointer<NiObject> LoadOne(const std::string& bytes)
{
    NiRegisterEngineClasses();
    NiStream stream;
    if (!sceneio::LoadBytes(stream, bytes) || stream.GetObjectCount() != 1)
        return nullptr;
    return stream.GetObjectAt(0);
}

// Saves the object as the one top-level object of a file.
inline std::string SaveOne(NiObject* object) { return sceneio::SaveObjects({object}); }

// A file made by PropertyFile, cut anywhere from the flag word to the last
// byte of the record's own fields (ownBytes long), fails as truncated.
inline void ExpectTruncationsFail(const std::string& bytes, std::size_t ownBytes, const char* what)
{
    const std::size_t recordEnd = bytes.size() - 8; // top-level count and one id follow
    for (std::size_t cut = recordEnd - ownBytes - 2; cut < recordEnd; ++cut) {
        EXPECT_FALSE(LoadOne(bytes.substr(0, cut))) << what << " cut at " << cut;
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED) << what << " cut at " << cut;
    }
}

// Sets the copy-name mode for a test and restores the old one.
struct CopyNameModeGuard {
    explicit CopyNameModeGuard(unsigned int mode) { NiObject::SetCopyNameMode(mode); }
    ~CopyNameModeGuard() { NiObject::SetCopyNameMode(saved); }
    unsigned int saved = NiObject::GetCopyNameMode();
};

// The debug lines after "--- NiProperty ---" and the class's own title line;
// empty (and a test failure) when those two lines are missing.
inline std::vector<std::string> MemberLines(const NiProperty* property)
{
    NiTArray<char*> lines(0, 16);
    property->AppendDebugStrings(lines);
    std::vector<std::string> all;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        all.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    std::string title = std::string("--- ") + property->GetTypeRecord()->GetName() + " ---";
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] == "--- NiProperty ---" && all[i + 1] == title)
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i) + 2, all.end());
    }
    ADD_FAILURE() << "no property title lines for " << title;
    return {};
}

// One row of a comparison table: two fresh properties, the second changed;
// whether they still compare equal (both ways).
struct ComparisonCase {
    const char* what;
    std::function<NiProperty*()> make;
    std::function<void(NiProperty*)> change;
    bool same;
};

template <std::size_t N>
void ExpectComparisons(const ComparisonCase (&cases)[N])
{
    for (const ComparisonCase& c : cases) {
        NiPointer<NiProperty> a = c.make(), b = c.make();
        c.change(b);
        EXPECT_EQ(a->IsSameAs(b), c.same) << c.what;
        EXPECT_EQ(b->IsSameAs(a), c.same) << c.what;
    }
}

} // namespace proptest
