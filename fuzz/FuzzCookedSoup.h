// The soup the cooked-collision fuzz target walks its trees over, and the
// record of a tree given as the bytes after the record's soup box (or of a
// gathered soup, as the bytes after its head): the target seals any such
// bytes as the cache would have written them, so that the fuzzer reaches the
// checks and the walks over what passes them.
#pragma once

#include "platform/physics/PhysicsKitCooked.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct SFuzzCookedSoup {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    std::uint32_t VertexCount() const { return std::uint32_t(vertices.size() / 3); }
    std::uint32_t TriangleCount() const { return std::uint32_t(indices.size() / 3); }
};

// A bumpy 4 x 4 ground, two triangles a square.
inline SFuzzCookedSoup FuzzCookedSoup()
{
    SFuzzCookedSoup soup;
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            soup.vertices.insert(soup.vertices.end(),
                                 {float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f});
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::uint32_t a = y * 5 + x, b = a + 1, c = a + 5, d = c + 1;
            soup.indices.insert(soup.indices.end(), {a, b, d, a, d, c});
        }
    return soup;
}

// A record of the kind around its key and fields, as the cache writes it:
// magic, version 1, kind, key, the fields, then the checksum of all before it.
inline std::string FuzzSealRecord(std::uint32_t kind, const physkit::cooked::SKey& key,
                                  const std::string& fields)
{
    const std::uint32_t head[2] = {1, kind};
    std::string out("KVCOOKED");
    out.append(reinterpret_cast<const char*>(head), 8);
    out.append(reinterpret_cast<const char*>(&key.m_uiHigh), 8);
    out.append(reinterpret_cast<const char*>(&key.m_uiLow), 8);
    out += fields;
    physkit::cooked::CHasher hasher(0);
    hasher.Add(out.data(), out.size());
    const std::uint64_t checksum = hasher.Finish().m_uiLow;
    out.append(reinterpret_cast<const char*>(&checksum), 8);
    return out;
}

// The record's head and soup fields: magic, version, kind 2, key, the
// counts and the soup's box (as the cache writes them), then body, then the
// checksum.
inline std::string FuzzSealTree(const SFuzzCookedSoup& soup, const std::uint8_t* body, std::size_t size)
{
    const physkit::cooked::SKey key = physkit::cooked::TreeKey(soup.vertices.data(), soup.VertexCount(),
                                                               soup.indices.data(), soup.TriangleCount());
    float box[6] = {soup.vertices[0], soup.vertices[1], soup.vertices[2],
                    soup.vertices[0], soup.vertices[1], soup.vertices[2]};
    for (std::size_t i = 0; i < soup.vertices.size(); ++i) {
        box[i % 3] = std::fmin(box[i % 3], soup.vertices[i]);
        box[3 + i % 3] = std::fmax(box[3 + i % 3], soup.vertices[i]);
    }
    const std::uint32_t counts[2] = {soup.VertexCount(), soup.TriangleCount()};
    std::string fields(reinterpret_cast<const char*>(counts), sizeof(counts));
    fields.append(reinterpret_cast<const char*>(box), sizeof(box));
    fields.append(reinterpret_cast<const char*>(body), size);
    return FuzzSealRecord(2, key, fields);
}

// The body of a record as the cache writes it (the inverse of FuzzSealTree).
inline std::string FuzzTreeBody(const std::string& record) { return record.substr(64, record.size() - 72); }

// A soup record (kind 5) of the key around body, sealed as the cache writes
// it: whether a tree follows, the vertex count, the vertices and the tree.
inline std::string FuzzSealSoup(const physkit::cooked::SKey& key, const std::uint8_t* body, std::size_t size)
{
    return FuzzSealRecord(5, key, std::string(reinterpret_cast<const char*>(body), size));
}

// The body of a soup record (the inverse of FuzzSealSoup).
inline std::string FuzzSoupBody(const std::string& record) { return record.substr(32, record.size() - 40); }

// The fuzz soup as separate triangles, as a level gathers soups.
inline std::vector<float> FuzzGatheredSoup()
{
    const SFuzzCookedSoup soup = FuzzCookedSoup();
    std::vector<float> corners;
    for (std::uint32_t index : soup.indices)
        corners.insert(corners.end(), soup.vertices.begin() + index * 3,
                       soup.vertices.begin() + index * 3 + 3);
    return corners;
}
