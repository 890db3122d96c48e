// Two-way arrows ("Arrow"): direction signs replaced at load time by the model
// for the track's driving side, [ReplaceNormal] or [ReplaceReversed] of the
// node text.
#pragma once

#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskNiGeometryCache;

class CVoskGameObjectTwoWayArrow : public CVoskGameObject {
public:
    using CVoskGameObject::CVoskGameObject;
};

class CVoskGameObjectTwoWayArrowType : public CVoskGameObjectType {
public:
    // normalSide: not [WaypointSystem] "FlipRoadSide" of the track.
    explicit CVoskGameObjectTwoWayArrowType(bool normalSide);
    ~CVoskGameObjectTwoWayArrowType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CVoskGameObjectTwoWayArrowType"; }

    bool IsNormalSide() const { return m_ucNormalSide != 0; }
    CVoskNiGeometryCache* GetCache() const { return m_spCache.Get(); }

private:
    std::uint8_t m_ucNormalSide;
    CVoskRCPtr<CVoskNiGeometryCache> m_spCache;
};
