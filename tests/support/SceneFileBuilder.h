// Builds scene-file bytes field by field for tests: the header line, version,
// object records tagged with their class names and the top-level links. The
// object count follows the records unless a test sets its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

class SceneFileBuilder {
public:
    static constexpr std::uint32_t kNull = 0xFFFFFFFFu;
    static constexpr std::uint32_t kVersion = 0x04020200u;

    explicit SceneFileBuilder(std::uint32_t version = kVersion);

    // The first line, written with a line feed after it.
    SceneFileBuilder& HeaderLine(const std::string& line);
    SceneFileBuilder& Version(std::uint32_t version);
    // Overrides the object count that Build writes.
    SceneFileBuilder& ObjectCount(std::uint32_t count);

    // Starts the next object record: u32 length and the class name.
    SceneFileBuilder& Object(const std::string& className);
    // Little-endian fields of the current record.
    SceneFileBuilder& U8(std::uint8_t value);
    SceneFileBuilder& U16(std::uint16_t value);
    SceneFileBuilder& U32(std::uint32_t value);
    SceneFileBuilder& F32(float value);
    SceneFileBuilder& Bytes(const std::string& bytes);
    // u32 length and characters; an empty text writes length 0.
    SceneFileBuilder& String(const std::string& text);
    SceneFileBuilder& Link(std::uint32_t id) { return U32(id); }
    // u32 count and the ids.
    SceneFileBuilder& Links(std::initializer_list<std::uint32_t> ids);
    // The fields every named object starts with: name (empty: none), then the
    // links of its extra-data list and of its controller chain.
    SceneFileBuilder& NamedFields(const std::string& name, std::uint32_t extraData = kNull,
                                  std::uint32_t controller = kNull);
    // A whole extra-data record of each kind (size as given; text data).
    SceneFileBuilder& StringExtraData(const std::string& text, std::uint32_t next = kNull);
    SceneFileBuilder& ExtraData(const std::string& data, std::uint32_t next = kNull);

    // The top-level links written after the records (none by default).
    SceneFileBuilder& TopLevel(std::initializer_list<std::uint32_t> ids);
    // Overrides the top-level count that Build writes.
    SceneFileBuilder& TopLevelCount(std::uint32_t count);

    std::uint32_t GetObjectCount() const { return m_objects; }
    std::string Build() const;

private:
    std::string m_header = "Nimbus File Format, Version 4.2.2.0";
    std::uint32_t m_version;
    std::uint32_t m_objects = 0;
    std::optional<std::uint32_t> m_countOverride;
    std::string m_body;
    std::string m_topLevel;
    std::uint32_t m_topCount = 0;
    std::optional<std::uint32_t> m_topCountOverride;
};

// Appends a little-endian u32 to a byte string.
void AppendU32(std::string& bytes, std::uint32_t value);
