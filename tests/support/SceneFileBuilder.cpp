// Scene-file bytes for tests, little-endian field by field.
#include "support/SceneFileBuilder.h"

#include <bit>
#include <cstring>

// Shifting makes the order independent of the host: 0x04020200 becomes 00 02 02 04.
void AppendU32(std::string& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

SceneFileBuilder::SceneFileBuilder(std::uint32_t version) : m_version(version) {}

SceneFileBuilder& SceneFileBuilder::HeaderLine(const std::string& line)
{
    m_header = line;
    return *this;
}

SceneFileBuilder& SceneFileBuilder::Version(std::uint32_t version)
{
    m_version = version;
    return *this;
}

SceneFileBuilder& SceneFileBuilder::ObjectCount(std::uint32_t count)
{
    m_countOverride = count;
    return *this;
}

// Nothing closes the previous record; fields simply append to the body, so a record ends where the
// next call to this begins.
SceneFileBuilder& SceneFileBuilder::Object(const std::string& className)
{
    ++m_objects;
    return String(className);
}

SceneFileBuilder& SceneFileBuilder::U8(std::uint8_t value)
{
    m_body.push_back(static_cast<char>(value));
    return *this;
}

SceneFileBuilder& SceneFileBuilder::U16(std::uint16_t value)
{
    m_body.push_back(static_cast<char>(value & 0xFF));
    m_body.push_back(static_cast<char>(value >> 8));
    return *this;
}

SceneFileBuilder& SceneFileBuilder::U32(std::uint32_t value)
{
    AppendU32(m_body, value);
    return *this;
}

// Writes the float's bit pattern: 1.0f is 0x3F800000, stored as 00 00 80 3F.
SceneFileBuilder& SceneFileBuilder::F32(float value) { return U32(std::bit_cast<std::uint32_t>(value)); }

SceneFileBuilder& SceneFileBuilder::Bytes(const std::string& bytes)
{
    m_body += bytes;
    return *this;
}

// No terminator follows the characters; a reader has only the length to go by.
SceneFileBuilder& SceneFileBuilder::String(const std::string& text)
{
    U32(static_cast<std::uint32_t>(text.size()));
    return Bytes(text);
}

SceneFileBuilder& SceneFileBuilder::Links(std::initializer_list<std::uint32_t> ids)
{
    U32(static_cast<std::uint32_t>(ids.size()));
    for (std::uint32_t id : ids)
        U32(id);
    return *this;
}

// With an empty name and the default links this writes 12 bytes: four zeros, then eight of 0xFF.
SceneFileBuilder& SceneFileBuilder::NamedFields(const std::string& name, std::uint32_t extraData,
                                                std::uint32_t controller)
{
    return String(name).Link(extraData).Link(controller);
}

SceneFileBuilder& SceneFileBuilder::StringExtraData(const std::string& text, std::uint32_t next)
{
    // The size field covers the string's own length field too: "abc" writes 7, then 3, then the
    // characters. An empty text writes 0 for both.
    return Object("NiStringExtraData")
        .Link(next)
        .U32(text.empty() ? 0 : static_cast<std::uint32_t>(text.size() + 4))
        .String(text);
}

SceneFileBuilder& SceneFileBuilder::ExtraData(const std::string& data, std::uint32_t next)
{
    return Object("NiExtraData").Link(next).U32(static_cast<std::uint32_t>(data.size())).Bytes(data);
}

// The ids collect in their own buffer, so this may be called before, between or after the records,
// and repeated calls add up.
SceneFileBuilder& SceneFileBuilder::TopLevel(std::initializer_list<std::uint32_t> ids)
{
    for (std::uint32_t id : ids) {
        AppendU32(m_topLevel, id);
        ++m_topCount;
    }
    return *this;
}

SceneFileBuilder& SceneFileBuilder::TopLevelCount(std::uint32_t count)
{
    m_topCountOverride = count;
    return *this;
}

// Puts the parts in file order and changes nothing in the builder, so a test can build, add more
// and build again.
std::string SceneFileBuilder::Build() const
{
    std::string bytes = m_header + "\n";
    AppendU32(bytes, m_version);
    // An override counts by being set, not by its value, so 0 can be written over real records.
    // The records themselves stay as they are.
    AppendU32(bytes, m_countOverride ? *m_countOverride : m_objects);
    bytes += m_body;
    AppendU32(bytes, m_topCountOverride ? *m_topCountOverride : m_topCount);
    bytes += m_topLevel;
    return bytes;
}
