// The heads-up display of one view: a small level of its own holding the
// indicators controller, whose element switches show or hide groups of
// screen texts (lap, position, money, countdown, damage, turbo, times, time
// left) drawn with the game's bitmap font at fixed places of the view, with
// their values from the car's race info.
#pragma once

#include "engine/render/NiRect.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CVoskIniFile;
class CVoskNiFont;
class CVoskNiFontText;

class CAppOverlayControllerIndicators : public CVoskRC {
public:
    enum Group : std::uint32_t {
        GROUP_LAP = 0,
        GROUP_POSITION,
        GROUP_MONEY,
        GROUP_COUNTDOWN,
        GROUP_DAMAGE,
        GROUP_TURBO,
        GROUP_TIMES,
        GROUP_TIME_LEFT,
        GROUP_COUNT
    };

    explicit CAppOverlayControllerIndicators(CVoskGameObject* car);
    ~CAppOverlayControllerIndicators() override;

    void ShowLap(bool show) { m_abShown[GROUP_LAP] = show; }
    void ShowPosition(bool show) { m_abShown[GROUP_POSITION] = show; }
    void ShowMoney(bool show)
    {
        m_abShown[GROUP_MONEY] = show;
        m_bMoneyConfigured = true;
    }
    void ShowCountdown(bool show) { m_abShown[GROUP_COUNTDOWN] = show; }
    void ShowDamage(bool show) { m_abShown[GROUP_DAMAGE] = show; }
    void ShowTurbo(bool show) { m_abShown[GROUP_TURBO] = show; }
    void ShowTimes(bool show) { m_abShown[GROUP_TIMES] = show; }
    // Shares the current-time text with the times; its label reads the
    // time-left wording (text number 1018).
    void ShowTimeLeft(bool show)
    {
        m_abShown[GROUP_TIME_LEFT] = show;
        m_iTimeLabelText = show ? 1018 : 0;
    }
    bool IsShown(Group group) const { return m_abShown[group]; }
    // The countdown's place in its animation, held to 0..1 (quarters: 3, 2, 1, go).
    void SetCountdownPosition(float position);
    float GetCountdownPosition() const { return m_fCountdownPosition; }
    std::int32_t GetTimeLabelText() const { return m_iTimeLabelText; }

    // The texts of the shown groups from the car's race info.
    void Update(const CVoskGameFrameContext& frame);
    // Pass 1: draws the shown texts into the viewport.
    void Draw(const CVoskGameFrameContext& frame, std::int32_t pass);
    void SetViewport(const NiRect<float>& port) { m_kViewport = port; }
    // The texts of one group as drawn this frame (tests).
    const VoskString& GetGroupText(Group group) const { return m_asTexts[group]; }

private:
    CVoskNiFontText* TextOf(Group group, CVoskNiFont* font);

    CVoskGameObjectWeak m_kCar;
    bool m_abShown[GROUP_COUNT] = {};
    bool m_bMoneyConfigured = false;
    float m_fCountdownPosition = 0.0f;
    std::int32_t m_iTimeLabelText = 0;
    VoskString m_asTexts[GROUP_COUNT];
    CVoskRCPtr<CVoskNiFontText> m_aspTexts[GROUP_COUNT];
    NiRect<float> m_kViewport{0.0f, 1.0f, 1.0f, 0.0f};
};

class CAppOverlayLevel : public CVoskGameLevel {
public:
    CAppOverlayLevel();
    ~CAppOverlayLevel() override;

    void Update(const CVoskGameFrameContext& context) override;
    void UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass) override;

    // A new indicators controller for the car (replacing the previous one).
    void CreateIndicators(CVoskIniFile* ini, CVoskGameObject* car);
    // Takes the HUD scene's file name; the texts need no scene yet. True.
    bool LoadOverlayScene(const VoskString& fileName, const CVoskGameFrameContext& frame);
    CAppOverlayControllerIndicators* GetIndicators() const { return m_spIndicators.Get(); }
    const VoskString& GetSceneFileName() const { return m_sSceneFile; }

private:
    CVoskRCPtr<CAppOverlayControllerIndicators> m_spIndicators;
    VoskString m_sSceneFile;
};
