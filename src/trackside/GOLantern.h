// Lanterns ("Lantern"): a lamp post carried by a dedicated object gathers the
// corona-only dedicated objects inside its bound at the end of loading, places
// their coronas at its own offsets and puts them out when the lamp is hit.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class NiNode;

class CGOLantern : public CVoskRC {
public:
    explicit CGOLantern(NiNode* node);
    ~CGOLantern() override;

    // Every corona that still exists is switched off.
    void SwitchOff();

    NiNode* GetNode() const { return m_spNode; }
    std::uint32_t GetOffsetCount() const { return m_aOffsets.GetSize(); }
    const NiPoint3& GetOffset(std::uint32_t i) const { return m_aOffsets[i]; }
    std::uint32_t GetCoronaCount() const { return m_aCoronas.GetSize(); }
    CVoskGameObject* GetCorona(std::uint32_t i) const { return m_aCoronas[i].Get(); }
    std::int32_t GetAssignedCount() const { return m_iAssignedCount; }
    float GetViewingDistance() const { return m_fViewingDistance; }

private:
    friend class CGOLanternType;

    CVoskArray<NiPoint3> m_aOffsets;
    CVoskArray<CVoskGameObjectWeak> m_aCoronas;
    float m_fViewingDistance = 100.0f;
    std::int32_t m_iAssignedCount = 0;
    NiPointer<NiNode> m_spNode;
};

class CGOLanternType : public CVoskGameObjectType {
public:
    // A lantern has at most this many coronas (the offsets come from the node text).
    static constexpr std::int32_t kMaxCoronas = 64;

    CGOLanternType();
    ~CGOLanternType() override;

    // Section "lantern": null unless "hasCoronas" is true and "coronacount"
    // above 0.
    CGOLantern* CreateLantern(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                              CApplication* application);
    // Gives each lantern the corona holders of the dedicated objects inside its bound.
    void Finalize(const CVoskGameFrameContext& context) override;
    const char* GetClassName() const override { return "CGOLanternType"; }

    std::uint32_t GetLanternCount() const { return m_aLanterns.GetSize(); }
    CGOLantern* GetLantern(std::uint32_t i) const { return m_aLanterns[i].Get(); }

private:
    CVoskArray<CVoskRCPtr<CGOLantern>> m_aLanterns;
};
