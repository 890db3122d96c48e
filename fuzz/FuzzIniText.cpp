// Ini texts and the user-data texts of scene nodes: parse, query, write back,
// and parse the written text to the same sections.
#include "FuzzCommon.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskUserDataParser.h"

#include <cstdint>
#include <string>

// Turns the raw bytes into one text and hands it to two readers that share nothing else. The ini
// file writes itself into a string writer, is read again from that output and must keep its
// section count. The user-data parser then answers queries, and a value it finds has to lie inside
// the local string.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    CVoskIniFakeFile file("fuzz.ini", VoskString(text.c_str(), 0, static_cast<int>(text.size())));
    CVoskIniStringWriter writer;
    FUZZ_CHECK(file.Write(writer));
    CVoskIniFakeFile reread("fuzz.ini",
                            VoskString(writer.GetData(), 0, static_cast<int>(writer.GetLength())));
    FUZZ_CHECK(reread.GetSectionCount() == file.GetSectionCount());
    for (std::uint32_t s = 0; s < file.GetSectionCount() && s < 8; ++s) {
        const CVoskIniSection* section = file.GetSectionAt(s);
        (void)file.GetInt(section->GetName().GetChars(), "Key", 0);
        (void)file.GetString(section->GetName().GetChars(), "Name", "");
    }

    // The parser gets no length, so it sees the text only up to the first null byte, while the ini
    // file above is given the full size.
    CVoskUserDataParser parser(text.c_str());
    const char* value = nullptr;
    std::uint32_t length = 0;
    bool sectionFound = false;
    if (parser.FindValue("Section", "Key", &value, &length, &sectionFound))
        FUZZ_CHECK(value >= text.c_str() && value + length <= text.c_str() + text.size());
    VoskString out;
    parser.GetString("Track", "Laps", "3", out);
    parser.ValueEquals("Game", "Mode", "Race", 0);
    return 0;
}
