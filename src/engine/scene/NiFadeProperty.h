// Distance culling and fading: from the camera distance, in multiples of the
// object's bounding radius, a fade level from 0 (not drawn) to 255 (drawn
// normally); geometry drawn at a level in between gets a faded render state
// whose opacity is scaled by the level.
#pragma once

#include "engine/scene/NiProperty.h"

class NiAVObject;
class NiCamera;
class NiPropertyState;

class NiFadeProperty : public NiProperty {
public:
    NiDeclareTypeRecord

        // Flag-word layout. Bits 11 to 15 have no meaning and are kept.
        enum : unsigned int {
        CULL_MASK = 0x0001,        // distance culling on
        FADE_MASK = 0x0002,        // distance fading on (with culling)
        ALPHA_STATE_MASK = 0x0004, // the faded object's own alpha state blends or tests
        LEVEL_MASK = 0x07F8,
        LEVEL_POS = 3,
        KEPT_BY_LEVEL_MASK = 0xF807,
    };

    // The radius that stands for "the object's bound radius" (bits 0xBF800000).
    static constexpr float USE_BOUND_RADIUS = -1.0f;

    NiFadeProperty();
    ~NiFadeProperty() override;

    static NiObject* CreateObject();
    // The shared default instance, which every property state answers for
    // fading (culling and fading off until code switches them on).
    static NiFadeProperty* GetDefault();

    unsigned int GetType() const override { return FADE; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;

    // Culling off also turns fading off; fading on also turns culling on.
    void SetCullable(bool cullable);
    void SetFadeable(bool fadeable);
    bool GetCullable() const { return (m_usFlags & CULL_MASK) != 0; }
    bool GetFadeable() const { return (m_usFlags & FADE_MASK) != 0; }
    unsigned int GetFadeLevel() const { return (m_usFlags & LEVEL_MASK) >> LEVEL_POS; }
    void SetFadeLevel(unsigned int level) { SetFlagField16(level, LEVEL_MASK >> LEVEL_POS, LEVEL_POS); }

    float GetSpecialRadius() const { return m_SpecialRadius; }
    void SetSpecialRadius(float radius) { m_SpecialRadius = radius; }

    // Process-wide tuning: near distance = radius x minimum factor, far
    // distance = radius x maximum factor (or near + fade range when the range
    // is not negative); bound radii below the minimum radius are raised to it.
    static void SetDistanceFactors(float minimumFactor, float maximumFactor);
    static void SetMinimumRadius(float radius);
    static void SetFadeRange(float range);
    static float GetMinimumDistanceFactor();
    static float GetMaximumDistanceFactor();
    static float GetMinimumRadius();
    static float GetFadeRange();

    // Stores the fade level of the object seen from the camera in the flag word.
    void ComputeFadeLevel(const NiAVObject* object, const NiCamera* camera);
    // The same for the culling pass, which hands over a fade property.
    static void ComputeFadeLevelOf(NiProperty* fade, NiAVObject* object, NiCamera* camera);

    // Builds the faded render state for geometry drawn with the state and
    // returns it. The state is shared: the next call overwrites it.
    NiPropertyState* ApplyToState(const NiPropertyState* state);
    // The shared faded state (made on first use).
    static NiPropertyState* GetFadeState();

protected:
    float m_SpecialRadius;

private:
    class FadeState;
    static FadeState& GetFadeStateObjects();
};
