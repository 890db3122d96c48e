// The animated corona effect: makes a corona object of the level's "Corona"
// type on its node, binds itself to the corona's node, passes its events on to
// the corona and blinks it by a keyed animation. A corona object of another
// kind than this library's is switched through its events ("on", "off").
#pragma once

#include "effects/Effect.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

#include <cstdint>

class CEffectAnimatedCorona : public CEffect {
public:
    // An animation value above this switches the corona on.
    static constexpr float kOnThreshold = 0.45f;

    using CEffect::CEffect;
    ~CEffectAnimatedCorona() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool NeedsUpdate() const override;

    // The type's steps with the settings file in use.
    void Setup(NiAVObject* node, CVoskIniFile* settings, CVoskGameLevel* level, CApplication* application);

    // Null when there is none or it has died.
    CVoskGameObject* GetCorona() const { return m_kCorona.Get(); }
    CVoskGameObjectFloatAnimationProperty* GetEnableAnimation() const { return m_spEnable.Get(); }
    // -1 before the first switch, else the last switch sent (0 off, 1 on).
    std::int32_t GetCoronaSwitch() const { return m_iSwitch; }

private:
    void SwitchCorona(bool on);

    CVoskRCPtr<CVoskGameObjectFloatAnimationProperty> m_spEnable;
    // The level owns the corona; the link reads null once it is gone.
    CVoskGameObjectWeak m_kCorona;
    // Outside a level the effect owns its corona.
    CVoskGameObjectHandle m_kOwnedCorona;
    std::int32_t m_iSwitch = -1;
};

class CEffectAnimatedCoronaType : public CEffectType {
public:
    CEffectAnimatedCoronaType() : CEffectType("EffectAnimatedCorona", "EffectAnimatedCorona%d", false) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    void DescribeSettings(CVoskIniFile* templateFile) override;
    const char* GetClassName() const override { return "CEffectAnimatedCoronaType"; }

    // The settings file of a name from node text ("IniFile"): null for a name
    // that would leave the data roots.
    static CVoskIniFile* OpenSettingsFile(const VoskString& name, CVoskRCPtr<CVoskIniFile>& holder);

protected:
    bool CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                        CApplication* application) override;
};
