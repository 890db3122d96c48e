// Loading and saving scene files in memory for the engine tests, through a
// memory byte stream. A save that fails fails the calling test.
#pragma once

#include "engine/core/NiStream.h"
#include "support/MemoryBinaryStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace sceneio {

// Loads scene-file bytes into the stream; the stream's own result.
inline bool LoadBytes(NiStream& stream, const std::string& bytes)
{
    MemoryBinaryStream input(bytes);
    stream.SetInputStream(&input);
    bool result = stream.LoadFromStream();
    stream.SetInputStream(nullptr);
    return result;
}

// The bytes of the stream's top-level objects saved.
inline std::string SaveBytes(NiStream& stream)
{
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    EXPECT_TRUE(stream.SaveToStream()) << NiStream::GetLastErrorMessage();
    stream.SetOutputStream(nullptr);
    return output.Written();
}

// The bytes of a scene file with these top-level objects, in this order.
inline std::string SaveObjects(std::initializer_list<NiObject*> roots)
{
    NiStream stream;
    for (NiObject* root : roots)
        stream.InsertObject(root);
    return SaveBytes(stream);
}

} // namespace sceneio
