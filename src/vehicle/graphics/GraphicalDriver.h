// The driver figure of a car: the skeleton "Bip01" and the steering wheel
// "Steer" of the car's model, taken out of the model and posed by playing
// ranges of their keyframe animation (30 frames per second). The hands and
// the wheel follow the steering; the figure turns to look back while the car
// reverses under throttle and turns forward again when it rolls forward.
#pragma once

#include "engine/scene/NiNode.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstdint>

class CVehicle;
class CVoskIniFile;
class NiCamera;
class NiGeometry;

class CGraphicalDriver : public CVoskRC {
public:
    enum Range : std::int32_t {
        LOOK_FORWARD = 0,
        LOOK_BACKWARD = 1,
        TURN_BACKWARD = 2,
        RANGE_COUNT = 3,
    };
    enum State : std::int32_t {
        STATE_FORWARD = 0,
        STATE_BACKWARD = 1,
        STATE_TURNING = 2,
    };
    // A range of the animation: its start and end (seconds) and how many
    // seconds of it play per second.
    struct SRange {
        float m_fRate = 0.0f;
        float m_fStart = 0.0f;
        float m_fEnd = 0.0f;
    };
    // What one animation step reads of the car.
    struct SInputs {
        float m_fSteering = 0.0f;
        float m_fSpeed = 0.0f;
        float m_fThrottle = 0.0f;
        float m_fBrake = 0.0f;
    };

    // Reads the ranges from [GlobalAnimatedDriver] of the settings file (the
    // main settings); missing keys are added with their defaults and the file
    // is saved then. Without a file every range is its default.
    explicit CGraphicalDriver(CVoskIniFile* settings);
    ~CGraphicalDriver() override;

    // The full animation step: attaches on the first call; nothing while the
    // car has no driver or the model had neither node.
    void Update(const CVoskGameFrameContext& context, CVehicle* vehicle);
    // Draws the wheel and the figure; with follow (no Update for this draw)
    // their holders first take their parents' place.
    void Draw(const CVoskGameFrameContext& context, CVehicle* vehicle, NiCamera* camera, bool follow);

    // Takes the figure and the wheel out of the model below the root (once).
    void Attach(NiNode* root);
    // Steps 2 to 6 of the animation with the car's inputs over the delta.
    void Animate(float delta, const SInputs& inputs);

    const SRange& GetRange(std::int32_t i) const { return m_akRanges[i]; }
    bool IsAttached() const { return m_ucAttached != 0; }
    float GetTime() const { return m_fTime; }
    std::int32_t GetState() const { return m_iState; }
    float GetLastFigureTime() const { return m_fLastFigureTime; }
    float GetLastSteeringTime() const { return m_fLastSteeringTime; }
    NiNode* GetFigure() const { return m_spFigure; }
    NiNode* GetFigureParent() const { return m_spFigureParent; }
    NiNode* GetFigureHolder() const { return m_spFigureHolder; }
    NiGeometry* GetDriverGeometry() const;
    NiNode* GetSteering() const { return m_spSteering; }
    NiNode* GetSteeringHolder() const { return m_spSteeringHolder; }

    // A range from its text "start frame, end frame, seconds"; false (the
    // range untouched) for a text that is not three numbers or whose seconds
    // are not above 0.
    static bool ParseRange(const VoskString& text, SRange& range);

private:
    void ReadRanges(CVoskIniFile* settings);

    SRange m_akRanges[RANGE_COUNT];
    std::uint8_t m_ucAttached = 0;
    float m_fTime = 0.0f;
    std::int32_t m_iState = STATE_FORWARD;
    NiPointer<NiNode> m_spFigure;
    NiPointer<NiNode> m_spFigureParent;
    NiPointer<NiNode> m_spFigureHolder;
    float m_fLastFigureTime = 0.0f;
    NiPointer<NiAVObject> m_spDriverGeometry;
    NiPointer<NiNode> m_spSteering;
    NiPointer<NiNode> m_spSteeringParent;
    NiPointer<NiNode> m_spSteeringHolder;
    float m_fLastSteeringTime = 0.0f;
    VoskString m_sFigureName = VoskString("Bip01");
    VoskString m_sSteeringName = VoskString("Steer");
};
