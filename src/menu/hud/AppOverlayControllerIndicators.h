// The race's heads-up indicators: the overlay elements bound by entity name
// (speedometer, nitro and damage bars, wrong-way and countdown signs, and
// the text fields of lap, position, money, speed, gear and times), set every
// frame from the player's car and its race information, with blinking on
// changes, a glow on reaching first place and the money counting up.
#pragma once

#include "foundation/VoskIntPair.h"
#include "level/VoskGameObject.h"
#include "menu/hud/OverlayController.h"

#include <cstdint>

class CAppPlayerVehicleInfo;
class CVehicle;
class CVGOOverlayElementAnimable;
class CVGOOverlayElementAnimableText;
class CVoskIniFile;

class CAppOverlayControllerIndicators : public COverlayController {
public:
    enum AnimationElement : std::int32_t {
        ANIM_SPEED = 0,
        ANIM_TURBO,
        ANIM_DAMAGE,
        ANIM_WRONG_WAY,
        ANIM_COUNTDOWN,
        ANIM_COUNT
    };
    enum TextElement : std::int32_t {
        TEXT_CURRENT_LAP = 0,
        TEXT_LAP_COUNT,
        TEXT_LAP_LABEL,
        TEXT_LAP_SLASH,
        TEXT_POSITION_COUNT,
        TEXT_CURRENT_POSITION,
        TEXT_POSITION_LABEL,
        TEXT_POSITION_SLASH,
        TEXT_MONEY_LABEL,
        TEXT_MONEY,
        TEXT_SPEED,
        TEXT_SPEED_TYPE,
        TEXT_CURRENT_GEAR,
        TEXT_CURRENT_TIME,
        TEXT_CURRENT_TIME_LABEL,
        TEXT_LAST_TIME,
        TEXT_LAST_TIME_LABEL,
        TEXT_BEST_TIME,
        TEXT_BEST_TIME_LABEL,
        TEXT_REMARK,
        TEXT_TURBO,
        TEXT_DAMAGE,
        TEXT_COUNT
    };

    // The names of the two kinds of bound elements, by id.
    class CAnimationElementPairList : public CVoskIntPairList {
    public:
        CAnimationElementPairList();
    };
    class CTextElementPairList : public CVoskIntPairList {
    public:
        CTextElementPairList();
    };

    // Seconds a refused crossing of the line is remarked on.
    static constexpr float kLapRefusalSeconds = 4.0f;
    // Language texts of the remark on a refused crossing: driven the wrong
    // way over the line, or a checkpoint missed.
    static constexpr std::int32_t kTextLapRefusedWrongWay = 2172;
    static constexpr std::int32_t kTextLapRefusedCheckpoint = 2173;

    explicit CAppOverlayControllerIndicators(CVoskGameLevel* level);
    ~CAppOverlayControllerIndicators() override;

    // The settings file [Overlay] is read from, and the car followed (a weak
    // handle: the car may go first; null follows none).
    void SetSource(CVoskIniFile* settings, CVehicle* vehicle);
    // The scene; then the settings, the speed unit, the bound elements and
    // the first texts. False, with nothing read, when the scene fails.
    bool Load(const VoskString& path) override;
    // The indicators from the car; a frame without a live car is skipped.
    void Update(const CVoskGameFrameContext& context) override;

    void ShowLapGroup(bool shown);
    void ShowPositionGroup(bool shown);
    void ShowTimeGroup(bool shown);
    // Also shows the next money value at once.
    void ShowMoneyGroup(bool shown);
    void ShowCountDown(bool shown);
    void ShowDamageGroup(bool shown);
    void ShowNitroGroup(bool shown);
    // The current time counts down the time left, under text 1018 (the
    // label takes it whatever the flag).
    void ShowTimeLeftGroup(bool shown);
    void SetCountDownPosition(float position);

    // The element bound to an id, or null.
    CVGOOverlayElementAnimable* GetAnimationElement(std::int32_t id) const;
    CVGOOverlayElementAnimableText* GetTextElement(std::int32_t id) const;
    // Speeds in miles per hour; Load takes it from the game options.
    void SetMiles(bool on) { m_bMiles = on; }
    bool IsMiles() const { return m_bMiles; }

    // A time as the overlay shows it: minutes (their last two digits),
    // seconds and hundredths, "--:--:--" for 0 and for times that are
    // negative, not finite or too large to count in hundredths.
    static VoskString TimeText(float seconds);

    // Settings of [Overlay].
    float m_fDamageBlinkPeriod = 1.0f;
    float m_fDamageDangerLevel = 0.75f;
    float m_fFinishedBlinkPeriod = 1.0f;
    float m_fLapBlinkPeriod = 1.0f;
    float m_fMoneyBlinkPeriod = 1.0f;
    float m_fMoneyVelocity = 1000.0f;
    float m_fPositionGlowPeriod = 1.0f;
    float m_fResetBlinkPeriod = 1.0f;
    float m_fTotalLossBlinkPeriod = 1.0f;
    float m_fTurboBlinkPeriod = 1.0f;
    float m_fTurboFullLevel = 0.9f;
    float m_fWrongWayBlinkPeriod = 1.0f;

private:
    // Wrong way, lap and position from the race information.
    void UpdateRaceProgress(const CVoskGameFrameContext& context, const CAppPlayerVehicleInfo& info);
    // A refused crossing of the line said for a while under "Remark".
    void UpdateRemark(const CVoskGameFrameContext& context, const CAppPlayerVehicleInfo& info);
    void ReadSettings();
    void BindElements();
    void ResetTexts();
    void SetVisible(std::int32_t textId, bool shown);
    void SetAnimationVisible(std::int32_t animationId, bool shown);
    void ShowText(std::int32_t textId, const VoskString& text);
    void ShowTextID(std::int32_t textId, std::int32_t languageId);
    void Blink(CVGOOverlayElementAnimable* element, float period, std::int32_t count);

    CVoskRefPropPtr<CVGOOverlayElementAnimable> m_aspAnimations[ANIM_COUNT];
    CVoskRefPropPtr<CVGOOverlayElementAnimableText> m_aspTexts[TEXT_COUNT];
    CVoskRCPtr<CVoskIniFile> m_spSettings;
    CVoskGameObjectWeak m_kVehicle;
    float m_fShownTurbo = 0.0f;
    float m_fWrongWayTime = 0.0f;
    bool m_bDamageWarning = false;
    bool m_bMoneyJump = false;
    bool m_bMiles = false;
    bool m_bWrongWayShown = false;
    bool m_bTimeLeft = false;
    bool m_bRemarkShown = false;
    std::int32_t m_iShownMoney = -1;
    std::int32_t m_iShownPosition = -1;
    std::int32_t m_iShownGear = -1;
    std::int32_t m_iLapCount = 0;
    std::int32_t m_iShownLap = -1;
    std::int32_t m_iPositionCount = 0;
};
