// Start markers of a track. "PlayerStart" nodes give the grid places of the
// racers in start order, "Cop" nodes the places where cop cars wait. Neither
// type makes a game object: each keeps its records and takes the marker node
// out of the visible scene; the race set-up reads the lists when it places
// the cars.
#pragma once

#include "engine/scene/NiNode.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>
#include <vector>

struct AppStartPosition {
    std::int32_t m_iStartOrder = 1;
    VoskString m_strCarName;
    // The marker node; its local pose is the start pose (it has no parent).
    NiPointer<NiAVObject> m_spNode;
};

struct AppCopStartPosition {
    enum : std::int32_t {
        COP_STATE = 1,
        COP_FBI = 2
    };
    NiPointer<NiAVObject> m_spNode;
    std::int32_t m_iCopType = COP_STATE;
};

class CAppGOStartPositionType : public CVoskGameObjectType {
public:
    CAppGOStartPositionType();
    ~CAppGOStartPositionType() override;

    // Reads [playerstart] "startorder" (1) and "carname" ("default_racer"),
    // files the record behind every record of the same or a lower order and
    // hides the node. Makes no object.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CAppGOStartPositionType"; }

    std::uint32_t GetStartPositionCount() const { return static_cast<std::uint32_t>(m_aPositions.size()); }
    // Record i of the list sorted by start order; null past the end.
    const AppStartPosition* GetStartPosition(std::uint32_t i) const
    {
        return i < m_aPositions.size() ? &m_aPositions[i] : nullptr;
    }

private:
    std::vector<AppStartPosition> m_aPositions;
};

class CAppGOStartPositionCopType : public CVoskGameObjectType {
public:
    CAppGOStartPositionCopType();
    ~CAppGOStartPositionCopType() override;

    // Reads [Cop] "Type" ("State" or "FBI"; anything else is "State") and
    // hides the node. Makes no object.
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CAppGOStartPositionCopType"; }

    // The cop type named by a text, ignoring case; "State" for an unknown name.
    static std::int32_t CopTypeOf(const VoskString& name);

    std::uint32_t GetStartPositionCount() const { return static_cast<std::uint32_t>(m_aPositions.size()); }
    const AppCopStartPosition* GetStartPosition(std::uint32_t i) const
    {
        return i < m_aPositions.size() ? &m_aPositions[i] : nullptr;
    }

private:
    std::vector<AppCopStartPosition> m_aPositions;
};

// Takes a marker node out of the drawn scene: culled, its children and its
// parent detached, then updated once with its world data.
void HideStartMarkerNode(NiAVObject* node);
