// The "Rotator" menu node: turns its scene node about a fixed axis, one
// full turn per period. The angle comes from the frame's time alone, so the
// pose at a time does not depend on how many frames led there.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "menu/framework/VoskMenuNode.h"

class CVoskMenuRotator : public CVoskMenuNode {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuRotator(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuRotator() override;

    // Keeps the node's rotation as the base; reads "RotationPeriod" and
    // "RotationVectorX/Y/Z" (hundredths, missing keys added as "0").
    void ReadProperties(CVoskIniSection* section) override;
    // With a period above 0 and an axis: the node's rotation = turn(time) x
    // base.
    void Update(const CVoskGameFrameContext& context) override;

    float GetPeriod() const { return m_fPeriod; }
    const NiPoint3& GetAxis() const { return m_kAxis; }

private:
    NiMatrix3 m_kBaseRotation;
    float m_fPeriod = 0.0f;
    NiPoint3 m_kAxis{0.0f, 0.0f, 0.0f};
};

class CVoskMenuRotatorType : public CVoskMenuNodeType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuRotatorType(const VoskString& name = VoskString("Rotator"));
    ~CVoskMenuRotatorType() override;

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override;
};
