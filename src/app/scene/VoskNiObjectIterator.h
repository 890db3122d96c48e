// Depth-first visitor over the scene graph that keeps the path from the start
// object to the visited one, and the iterators built on it: the effect
// changer and the property remover; plus the triangle-shape optimiser.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiAVObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class CVoskNiObjectIterator : public CVoskObjectVirtualNoCopy {
public:
    explicit CVoskNiObjectIterator(std::uint8_t flag = 0) : m_ucFlag(flag) {}
    ~CVoskNiObjectIterator() override;

    // Visits the object and, unless the visit clears descend, its subtree. The
    // path holds the visited object, so a visit may detach it.
    virtual void Visit(NiAVObject* object, bool& descend) = 0;
    virtual void Traverse(NiAVObject* object);

    // The objects from the start object down to the one being visited.
    const CVoskArray<NiPointer<NiAVObject>>& GetPath() const { return m_kPath; }
    std::uint8_t GetFlag() const { return m_ucFlag; }

protected:
    CVoskArray<NiPointer<NiAVObject>> m_kPath;
    std::uint8_t m_ucFlag;
};

// Switches or removes the lights and texture effects of a subtree. Modes: 0
// texture effects off, 1 on, 2 removed from the scene; 3 lights off, 4 on.
class CVoskNiEffectChanger : public CVoskNiObjectIterator {
public:
    CVoskNiEffectChanger(std::uint32_t mode, std::uint8_t flag) : CVoskNiObjectIterator(flag), m_uiMode(mode)
    {
    }

    void Visit(NiAVObject* object, bool& descend) override;
    std::uint32_t GetChangeCount() const { return m_uiChangeCount; }

private:
    std::uint32_t m_uiChangeCount = 0;
    std::uint32_t m_uiMode;
};

// Detaches the property of one type from every object of a subtree.
class CVoskNiObjectIteratorRemoveProperty : public CVoskNiObjectIterator {
public:
    CVoskNiObjectIteratorRemoveProperty(std::uint32_t propertyType, std::uint8_t flag)
        : CVoskNiObjectIterator(flag), m_uiPropertyType(propertyType)
    {
    }

    void Visit(NiAVObject* object, bool& descend) override;
    std::uint32_t GetRemovalCount() const { return m_uiRemovalCount; }

private:
    std::uint32_t m_uiPropertyType;
    std::uint32_t m_uiRemovalCount = 0;
};

// Modes 0 to 5 run the effect changer and return its count; mode 6 optimises
// the triangle shapes instead (count 0).
std::uint32_t ChangeSceneEffects(NiAVObject* object, std::uint32_t mode, std::uint8_t flag);

// Merges duplicate vertices and drops degenerate triangles of every triangle
// shape under the object.
void OptimizeTriShapes(NiAVObject* object, std::uint8_t flag);
