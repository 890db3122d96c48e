// Cooked tree records: an unmovable soup's bounding-volume tree, checked so
// that walking it can never leave its nodes, name a missing triangle or loop
// (see PhysicsKitCooked.h; the layout in PhysicsKitCooked.cpp).
#include "platform/physics/PhysicsKitCookedInternal.h"

#include <cstdint>

namespace physkit::cooked {

SKey TreeKey(const float* vertices, std::uint32_t vertexCount, const std::uint32_t* indices,
             std::uint32_t triangleCount)
{
    CHasher hasher(kKindTree);
    hasher.Add(&vertexCount, 4);
    hasher.Add(&triangleCount, 4);
    hasher.Add(vertices, std::size_t(vertexCount) * 12);
    hasher.Add(indices, std::size_t(triangleCount) * 12);
    return hasher.Finish();
}

void PutTree(std::string& out, std::uint32_t vertexCount, std::uint32_t triangleCount, const STree& tree)
{
    PutU32(out, vertexCount);
    PutU32(out, triangleCount);
    PutFloats(out, tree.m_afLocalMin, 3);
    PutFloats(out, tree.m_afLocalMax, 3);
    PutFloats(out, tree.m_afTreeMin, 3);
    PutFloats(out, tree.m_afTreeMax, 3);
    PutFloats(out, tree.m_afQuantization, 3);
    PutU32(out, std::uint32_t(tree.m_iUsedNodes));
    PutU32(out, std::uint32_t(tree.m_kNodes.size()));
    PutU32(out, std::uint32_t(tree.m_kSubtrees.size()));
    out.reserve(out.size() + tree.m_kNodes.size() * 16 + tree.m_kSubtrees.size() * 20 + 8);
    for (const STreeNode& node : tree.m_kNodes) {
        out.append(reinterpret_cast<const char*>(node.m_auiMin), 6);
        out.append(reinterpret_cast<const char*>(node.m_auiMax), 6);
        out.append(reinterpret_cast<const char*>(&node.m_iEscapeOrTriangle), 4);
    }
    for (const STreeSubtree& subtree : tree.m_kSubtrees) {
        out.append(reinterpret_cast<const char*>(subtree.m_auiMin), 6);
        out.append(reinterpret_cast<const char*>(subtree.m_auiMax), 6);
        out.append(reinterpret_cast<const char*>(&subtree.m_iRoot), 4);
        out.append(reinterpret_cast<const char*>(&subtree.m_iSize), 4);
    }
}

bool CheckTree(Reader& r, std::uint32_t vertexCount, std::uint32_t triangleCount, STree& tree,
               const std::uint8_t*& nodeBytes, std::uint32_t& nodeCount, std::string& why)
{
    std::uint32_t vertices = 0, triangles = 0, used = 0, nodes = 0, subtrees = 0;
    STree read;
    if (!r.U32(vertices) || !r.U32(triangles)) {
        why = "cut short";
        return false;
    }
    if (vertices != vertexCount || triangles != triangleCount) {
        why = "made from other data";
        return false;
    }
    if (!r.Floats(read.m_afLocalMin, 3) || !r.Floats(read.m_afLocalMax, 3) ||
        !r.Floats(read.m_afTreeMin, 3) || !r.Floats(read.m_afTreeMax, 3) ||
        !r.Floats(read.m_afQuantization, 3)) {
        why = "damaged (box)";
        return false;
    }
    // The library quantizes a point clamped into the tree box as
    // (p - min) * q, then adds one and casts to 16 bits: that stays in range
    // only while q * (max - min) <= 65534 (it builds q = 65533 / (max - min)).
    // The tree box must also hold the soup's box, which the caller matches
    // against the soup's own triangles.
    for (int axis = 0; axis < 3; ++axis) {
        const float span = read.m_afTreeMax[axis] - read.m_afTreeMin[axis];
        const float q = read.m_afQuantization[axis];
        if (!(read.m_afTreeMin[axis] < read.m_afTreeMax[axis]) || !std::isfinite(span) || !(q > 0.0f) ||
            !(span * q <= 65534.0f) || !(read.m_afTreeMin[axis] <= read.m_afLocalMin[axis]) ||
            !(read.m_afLocalMin[axis] <= read.m_afLocalMax[axis]) ||
            !(read.m_afLocalMax[axis] <= read.m_afTreeMax[axis])) {
            why = "damaged (box)";
            return false;
        }
    }
    if (!r.U32(used) || !r.U32(nodes) || !r.U32(subtrees)) {
        why = "cut short";
        return false;
    }
    // The library gives a soup of n triangles 2n node slots and uses 2n - 1.
    if (triangles == 0 || triangles > std::uint32_t(kMaxLeafTriangle) + 1 || nodes > 2 * triangles ||
        used > nodes || used == 0 || subtrees > nodes ||
        r.Left() != std::size_t(nodes) * kNodeBytes + std::size_t(subtrees) * 20) {
        why = "damaged (counts)";
        return false;
    }
    read.m_iUsedNodes = std::int32_t(used);
    const std::uint8_t* const first = r.data + r.pos;
    for (std::uint32_t i = 0; i < nodes; ++i) {
        // A leaf names a triangle of the soup; an inner node skips forward
        // within the nodes walked (so every walk moves on and ends).
        std::int32_t value = 0;
        std::memcpy(&value, first + std::size_t(i) * kNodeBytes + 12, 4);
        const std::uint32_t end = i < used ? used : nodes;
        const bool fits = value >= 0 ? std::uint32_t(value) < triangles
                                     : value != INT32_MIN && std::uint64_t(i) + std::uint32_t(-value) <= end;
        if (!fits) {
            why = "damaged (node " + std::to_string(i) + ")";
            return false;
        }
    }
    r.pos += std::size_t(nodes) * kNodeBytes;
    read.m_kSubtrees.resize(subtrees);
    for (std::uint32_t i = 0; i < subtrees; ++i) {
        STreeSubtree& subtree = read.m_kSubtrees[i];
        r.Take(subtree.m_auiMin, 6);
        r.Take(subtree.m_auiMax, 6);
        r.Take(&subtree.m_iRoot, 4);
        r.Take(&subtree.m_iSize, 4);
        if (subtree.m_iRoot < 0 || subtree.m_iSize < 0 ||
            std::int64_t(subtree.m_iRoot) + subtree.m_iSize > std::int64_t(used)) {
            why = "damaged (subtree " + std::to_string(i) + ")";
            return false;
        }
    }
    tree = std::move(read);
    nodeBytes = first;
    nodeCount = nodes;
    return true;
}

void CopyNodes(const std::uint8_t* nodeBytes, std::uint32_t nodeCount, STree& tree)
{
    tree.m_kNodes.resize(nodeCount);
    if (nodeCount)
        std::memcpy(tree.m_kNodes.data(), nodeBytes, std::size_t(nodeCount) * kNodeBytes);
}

namespace {

// CheckTree with the nodes copied into the tree.
bool ReadTree(Reader& r, std::uint32_t vertexCount, std::uint32_t triangleCount, STree& tree,
              std::string& why)
{
    const std::uint8_t* nodes = nullptr;
    std::uint32_t count = 0;
    if (!CheckTree(r, vertexCount, triangleCount, tree, nodes, count, why))
        return false;
    CopyNodes(nodes, count, tree);
    return true;
}

} // namespace

std::string EncodeTree(const SKey& key, std::uint32_t vertexCount, std::uint32_t triangleCount,
                       const STree& tree)
{
    std::string out = Head(kKindTree, key);
    PutTree(out, vertexCount, triangleCount, tree);
    Seal(out);
    return out;
}

bool DecodeTree(const void* data, std::size_t size, const SKey& key, std::uint32_t vertexCount,
                std::uint32_t triangleCount, STree& tree, std::string& why, bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    return OpenRecord(r, kKindTree, key, why, checked) && ReadTree(r, vertexCount, triangleCount, tree, why);
}

} // namespace physkit::cooked
