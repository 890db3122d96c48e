// A car's visible traces and markers: the per-wheel skid-mark control, which
// starts, extends and ends the skid marks behind each wheel, and the hull
// effect, a projected, spinning texture that blinks over the car's body. The
// car's update state runs both at the detail its camera distance allows.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskFadeTimer.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameObject.h"
#include "vehicle/graphics/SkidMark.h"

#include <cstdint>

class CVehicle;
class CVoskGameLevel;
class CVoskGameObjectGraphicalVehicle;
class CWheelInfo;

// One wheel's skid marking: the mark it draws and how long it has skidded
// (or not) without a change.
struct WheelSkidState {
    // Seconds of skidding before a mark starts, and without skidding before
    // it ends.
    static constexpr float kStartAfter = 0.1f;
    static constexpr float kEndAfter = 0.08f;

    // The level's "SkidMarkType", looked up again for another level.
    CVoskGameObjectSkidMarkType* GetMarkType(CVoskGameLevel* level);
    // The mark while it is this wheel's: null once it was freed, ended or
    // handed to another wheel.
    CVoskGameObjectSkidMark* GetLiveMark();
    // One step of the wheel: extends, starts or ends its mark.
    void Step(bool wish, CWheelInfo* wheel, float tyreWidth, float tyreRadius,
              const CVoskGameFrameContext& args);
    // Ends the mark (it fades out by itself) and lets go of it.
    void FinishMark();

    CVoskGameObjectWeak m_kMark;
    // The mark's use number when this wheel obtained it.
    std::uint32_t m_uiMarkUse = 0;
    CVoskWeakHandle<CVoskGameObjectType> m_kMarkType;
    CVoskGameLevel* m_pkLevel = nullptr;
    float m_fTimer = 0.0f;
    SSkidMarkSurface m_kSurface;
};

class CVehicleEffect : public CVoskRC {
public:
    enum {
        kWheels = 4
    };
    // Modes: no marks, only continue the marks there are, new marks too.
    enum Mode : std::int32_t {
        MODE_NONE = 0,
        MODE_CONTINUE = 1,
        MODE_NEW = 2,
    };
    // A wheel skids above this intensity.
    static constexpr float kSkidThreshold = 0.37f;

    CVehicleEffect() = default;
    ~CVehicleEffect() override;

    // Runs the four wheels; returns how many have a live mark afterwards.
    // Every new mark takes the tyre width and radius.
    std::int32_t Update(const CVoskGameFrameContext& args, CVehicle* vehicle, std::int32_t mode,
                        float tyreWidth, float tyreRadius);
    // The same with the tyre size of the car's graphical vehicle (3 x 4
    // without one).
    std::int32_t Update(const CVoskGameFrameContext& args, CVehicle* vehicle, std::int32_t mode);

    // Whether wheel i wants to mark in the mode, at the skid intensity.
    static bool WantsMark(std::int32_t mode, float intensity, bool liveMark, const SSkidMarkSurface& surface,
                          std::int32_t wheel);

    WheelSkidState& GetWheel(std::int32_t i) { return m_akWheels[i & 3]; }

private:
    WheelSkidState m_akWheels[kWheels];
};

// The effects a model node had before the hull effect took them away.
class CVoskEffectState : public CVoskRC {
public:
    NiPointer<NiNode> m_spNode;
    CVoskArray<NiPointer<NiDynamicEffect>> m_aEffects;
};

class CVehicleEffectHull : public CVoskRC {
public:
    static constexpr float kBlinkPeriod = 2.0f;

    CVehicleEffectHull() = default;
    ~CVehicleEffectHull() override;

    // [General] "EffectHullType" of the main settings file, read once per
    // process: 1 shows hull effects, 0 (and anything outside 0..1) none.
    static std::int32_t GetHullType();
    // For tests: the switch as if read (-1 reads it again).
    static void SetHullType(std::int32_t type);

    void Init(CVoskGameObjectGraphicalVehicle* graphics, const CVoskGameFrameContext& context);
    void Update(const CVoskGameFrameContext& args);

    bool IsShown() const { return m_ucShown != 0; }
    NiTextureEffect* GetTextureEffect() const { return m_spTextureEffect; }
    std::uint32_t GetSavedStateCount() const { return m_aSaved.GetSize(); }

private:
    void Toggle(CVoskGameObjectGraphicalVehicle* graphics);

    VoskFadeTimer m_kBlink{kBlinkPeriod, -1.0f, 1.0f, 1};
    std::uint8_t m_ucShown = 0;
    NiPointer<NiTextureEffect> m_spTextureEffect;
    CVoskArray<CVoskRCPtr<CVoskEffectState>> m_aSaved;
    CVoskGameObjectWeak m_kGraphics;
};
