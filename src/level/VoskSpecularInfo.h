// The sun's specular highlight on the track: a specular map projected as an
// environment map whose orientation follows the sun's direction of the time of
// day and turns with the camera's heading. Geometry with an alpha-carrying
// base texture and no alpha blending or testing takes it; each vertex's
// strength (its alpha) comes from its colour's brightness through the curve
// of "Specular.ini".
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskNiTextureCache;
class NiCamera;
class NiGeometry;
class NiRenderer;

// The brightness-to-alpha curve and the brightness weights.
class CVoskSpecularParams : public CVoskRC {
public:
    static constexpr float kDefaultInput[4] = {0.0f, 0.5f, 0.51f, 1.0f};
    static constexpr float kDefaultOutput[4] = {0.0f, 0.0f, 0.51f, 1.0f};

    CVoskSpecularParams();
    ~CVoskSpecularParams() override;

    // Reads [Specular] of "Specular.ini" (kind "ini"); a curve that is not
    // made of ascending numbers in two lists of one length falls back to the
    // defaults. Missing keys are added and saved, unless the curve was bad.
    // False when the defaults had to be taken.
    bool Load();
    // Sets the defaults of both lists.
    void ResetCurve();
    // Checks two lists and takes them; false (and the defaults) with the
    // reason reported when they are not a curve.
    bool SetCurve(const char* inputText, const char* outputText);

    float GetBrightness(float r, float g, float b) const;
    float Evaluate(float brightness) const;

    CVoskArray<float> m_aInput;
    CVoskArray<float> m_aOutput;
    float m_fRedFactor = 0.299f;
    float m_fGreenFactor = 0.587f;
    float m_fBlueFactor = 0.114f;
};

class CVoskSpecularInfo : public CVoskRC {
public:
    // Messages of each kind per information object.
    static constexpr std::int32_t kMaxMessages = 5;

    CVoskSpecularInfo();
    ~CVoskSpecularInfo() override;

    // The sun section of the time of day: 1 "Sun2", 2 "Sun3", 3 "Sun4",
    // any other "Sun".
    static const char* GetSunSectionName(std::int32_t timeOfDay);

    // Reads the sun section of the track ini file, builds the sun frame and
    // the specular effect (with the map from the texture cache) and loads the
    // curve.
    void Init(const char* trackIniName, CVoskNiTextureCache* textureCache, std::int32_t timeOfDay);
    // The sun frame: an orthonormal frame whose second column is the
    // direction (normalised; all zero for a zero direction).
    static NiMatrix3 MakeSunFrame(const NiPoint3& direction);

    // Turns the effect with the camera's horizontal heading.
    void UpdateForCamera(const NiCamera* camera);
    // True when the geometry takes the highlight.
    bool DetermineSpecular(NiGeometry* geometry);
    // Writes the curve's alpha into the vertex colours; geometry that shows
    // the highlight gets normals and is handed to the renderer as static.
    void ApplySpecular(NiGeometry* geometry, NiRenderer* renderer);

    CVoskSpecularParams* GetParams() const { return m_spParams.Get(); }
    NiTextureEffect* GetEffect() const { return m_spEffect; }
    const NiMatrix3& GetSunFrame() const { return m_kSunFrame; }
    std::int32_t GetNoVerticesMessages() const { return m_iNoVerticesMessages; }
    std::int32_t GetNoTexturingMessages() const { return m_iNoTexturingMessages; }

private:
    CVoskRCPtr<CVoskSpecularParams> m_spParams;
    NiMatrix3 m_kSunFrame = NiMatrix3::IDENTITY;
    std::int32_t m_iNoVerticesMessages = 0;
    std::int32_t m_iNoTexturingMessages = 0;
    NiPointer<NiTextureEffect> m_spEffect;
};
