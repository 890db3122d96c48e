// A car's own light: a directional "CarLight" that starts as a copy of the
// level's sun and lights only the car, and then follows the road: now and
// then the ground colour below the car is sampled and turned into the
// light's dimmer (and, if asked, its ambient colour), faded over a short time.
// Also builds a race's sun from the track's settings.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiLight.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameFrameContext.h"

#include <algorithm>
#include <cstdint>

class CVoskGameLevel;
class CVoskGameObject;
class CVoskGameObjectVizInfo;
class CVoskIniFile;
class CVoskIniSection;
class NiAVObject;

class CVehicleLighting : public CVoskRC {
public:
    // Reads the day or night settings of the car's graphics settings file
    // ("LightingNightTime" / "LightingDayTime", else "Lighting"); nothing is
    // added to the file.
    CVehicleLighting(NiAVObject* litNode, const CVoskIniFile* ini, const CVoskGameFrameContext& context);
    // The car light leaves the scene and the car.
    ~CVehicleLighting() override;

    // Creates the car light on first use, samples the ground when due and
    // runs the fade. Most updates neither sample (the car has not moved 10
    // units) nor fade, so that test is made here at the caller.
    // (The car's visibility record is not read.)
    void Update(CVoskGameObjectVizInfo* /*record*/, const NiPoint3& position,
                const CVoskGameFrameContext& context)
    {
        if (!m_spCarLight.Get() || m_bSampleDue || (position - m_kLastSamplePoint).SqrLength() > 100.0f)
            UpdateAndSample(position, context);
        else if (m_fFadeDuration != -1.0f)
            FadeStep(context);
    }
    // A new car light from the level's sun; without a sun (or a level) from
    // the defaults, with a diagnostic.
    NiDirectionalLight* CreateCarLight(CVoskGameLevel* level);
    void SampleGround(CVoskGameObjectVizInfo* record, const NiPoint3& position,
                      const CVoskGameFrameContext& context);
    void SetTargetColour(const NiColor& colour, float delta);
    // One step of a running fade: it starts at the first step, blends the
    // colour and dimmer by the time left and ends on the sampled values.
    void FadeStep(const CVoskGameFrameContext& context)
    {
        if (m_fFadeDuration == -1.0f)
            return;
        const float now = context.m_fTime;
        if (m_fFadeEnd == -1.0f || !(now <= m_fFadeEnd)) {
            StartOrEndFade(now);
            return;
        }
        m_fFadeProgress = m_fFadeDuration > 0.0f ? (m_fFadeEnd - now) / m_fFadeDuration : 0.0f;
        ApplyFade();
    }
    void ApplyColour(const NiColor& colour, float dimmer)
    {
        m_kCurrentColour = colour;
        if (!m_spCarLight)
            return;
        // Only the ground-following ambient mode shows the scaled colour.
        if (m_iAmbientMode == 1)
            m_spCarLight->SetAmbientColor(AmbientOf(colour));
        // Setting the dimmer raises the light's change counter, so the
        // renderer takes the new values.
        m_spCarLight->SetDimmer(dimmer);
    }
    // The dimmer of a ground colour.
    float DimmerOf(const NiColor& colour) const;

    // The level's sun from a track section ("ambient", "diffuse", "dimmer",
    // "direction", "position", each added with its default when missing),
    // attached under the scene root and made the sun through the level's
    // "Sun" type. Returns the light (null without a section).
    static NiDirectionalLight* CreateSun(CVoskIniSection* section, const CVoskGameFrameContext& context);

    NiDirectionalLight* GetCarLight() const;
    bool IsSampleDue() const { return m_bSampleDue; }
    bool IsFading() const { return m_fFadeDuration != -1.0f; }
    const NiColor& GetCurrentColour() const { return m_kCurrentColour; }
    const NiColor& GetSampledColour() const { return m_kSampledColour; }
    float GetTargetDimmer() const { return m_fTargetDimmer; }
    const NiPoint3& GetLastSamplePoint() const { return m_kLastSamplePoint; }
    std::uint32_t GetSampleCount() const { return m_uiSamples; }

    // Settings (public for the tests and tools that tune them).
    float m_fDimmerMin = 0.5f;
    float m_fDimmerMax = 0.9f;
    float m_fDimmerMultiplier = 1.0f;
    float m_fFadeTime = 0.4f;
    NiColorA m_kDarkest = NiColorA(0.25f, 0.25f, 0.25f, 1.0f);
    float m_fDarkestSum = 0.75f;
    bool m_bQuadratic = true;
    std::int32_t m_iAmbientMode = 0;
    bool m_bAmbientRangeInUse = true;
    float m_fAmbientRangeStart = 0.15f;
    float m_fAmbientRangeEnd = 1.0f;
    float m_fAmbientFactorStart = 1.0f;
    float m_fAmbientFactorEnd = 0.4f;
    NiColor m_kFixedAmbient = NiColor(0, 0, 0);
    float m_fVertexColourMultiplier = 1.0f;

private:
    void ReadSettings(const CVoskIniSection* section);
    // Update's rarer path: the car light made on first use, the ground
    // sampled, then the fade.
    void UpdateAndSample(const NiPoint3& position, const CVoskGameFrameContext& context);
    // The ground query and the new target colour, the sample known to be due.
    void SampleGroundNow(const NiPoint3& position, const CVoskGameFrameContext& context);
    // A fade's first and last steps.
    void StartOrEndFade(float now);
    // The colour and dimmer at the fade's progress.
    void ApplyFade()
    {
        const float p = std::clamp(m_fFadeProgress, 0.0f, 1.0f);
        const NiColor c(p * m_kFadeFromColour.r + (1.0f - p) * m_kSampledColour.r,
                        p * m_kFadeFromColour.g + (1.0f - p) * m_kSampledColour.g,
                        p * m_kFadeFromColour.b + (1.0f - p) * m_kSampledColour.b);
        ApplyColour(c, p * m_fFadeFromDimmer + (1.0f - p) * m_fTargetDimmer);
    }
    // The ambient colour of the ground-following mode.
    NiColor AmbientOf(const NiColor& colour) const;

    NiPointer<NiAVObject> m_spLitNode;
    bool m_bForce = true;
    bool m_bSampleDue = true;
    NiPoint3 m_kLastSamplePoint = NiPoint3(0, 0, 0);
    NiPointer<NiLight> m_spCarLight;
    NiColor m_kSampledColour = NiColor(1, 1, 1);
    NiColor m_kFadeFromColour = NiColor(1, 1, 1);
    NiColor m_kCurrentColour = NiColor(1, 1, 1);
    float m_fTargetDimmer = 1.0f;
    float m_fFadeFromDimmer = 1.0f;
    float m_fFadeDuration = -1.0f;
    float m_fFadeEnd = -1.0f;
    float m_fFadeProgress = 1.0f;
    // The chunk the ground was last found in (where the next query starts).
    std::int32_t m_iGroundHint = -1;
    std::uint32_t m_uiSamples = 0;
};
