// The animated sound effect: plays a sound of a registered sound type at its
// node's position while the effect is enabled, optionally for a limited time.
#pragma once

#include "app/sound/SndSource.h"
#include "effects/Effect.h"

#include <cstdint>

class CEffectAnimatedSound : public CEffect {
public:
    using CEffect::CEffect;
    ~CEffectAnimatedSound() override;

    void Update(const CVoskGameFrameContext& context) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    bool NeedsUpdate() const override;
    // Places and starts the sound when asked to play (and there is one).
    virtual void StartSound(bool play);

    // Reads [Sound] and creates the sound.
    void Setup(CVoskIniFile* ini);

    CSndSource* GetSound() const { return m_spSound.Get(); }
    bool IsLooping() const { return m_ucLooping != 0; }
    float GetDuration() const { return m_fDuration; }
    float GetPlayTime() const { return m_fPlayTime; }

private:
    void PlaceSound();

    CVoskRCPtr<CSndSource> m_spSound;
    std::uint8_t m_ucLooping = 1;
    float m_fDuration = -1.0f; // below 0: unlimited
    float m_fPlayTime = 0.0f;
};

class CEffectAnimatedSoundType : public CEffectType {
public:
    CEffectAnimatedSoundType() : CEffectType("EffectAnimatedSound", "EffectAnimatedSound%d", true) {}
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CEffectAnimatedSoundType"; }

protected:
    bool CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                        CApplication* application) override;
};
