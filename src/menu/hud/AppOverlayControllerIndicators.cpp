// The race's heads-up indicators (see AppOverlayControllerIndicators.h).
#include "menu/hud/AppOverlayControllerIndicators.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/RaceGameLevel.h"
#include "menu/hud/OverlayElement.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Shows one car's race data on the heads-up display. Load reads the blink settings, binds the
// overlay's elements by name to slots indexed by id and resets the texts; Update then reads the
// car and keeps the last shown gear, lap, position and money, so that those texts are rewritten on
// a change. The group calls switch visibility and set flags that Update reads, such as time left
// or elapsed time. An element the overlay lacks leaves its slot empty and is skipped. SetSource
// belongs before Load, which takes the settings and the race's counts from it.
void AddPairs(CVoskIntPairList& list, const char* const* names, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        list.Add(new CVoskIntPair(VoskString(names[i]), i));
}

// Language texts of the labels.
constexpr std::int32_t kTextMilesPerHour = 30012;
constexpr std::int32_t kTextKilometresPerHour = 30013;
constexpr std::int32_t kTextBestLap = 30006;
constexpr std::int32_t kTextBestTime = 30027;
constexpr std::int32_t kTextTimeLeft = 1018;

// Seconds the car must go the wrong way before the sign shows.
constexpr float kWrongWayDelay = 0.2f;

// The car's speedometer range (km/h): its top speed.
float SpeedometerRange(const CVehicle& vehicle) { return vehicle.GetTopSpeed(); }

// The value truncated towards zero as an integer, held within the i32 range
// (not a number is 0).
std::int32_t TruncatedInt(double value)
{
    // Tested first because clamp lets a NaN through, and converting one to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Both limits are exact in double, so the cast stays in range: 87.9 gives 87, -0.5 gives 0 and
    // 1e12 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// Null for no vehicle and for one that is not a player's; Update then leaves out lap, position,
// time and remark. The result points into the vehicle and is not owned.
CAppPlayerVehicleInfo* RaceInfoOf(CVehicle* vehicle)
{
    CAppPlayerVehicle* player = vehicle ? vehicle->AsPlayerVehicle() : nullptr;
    return player ? &player->GetRaceInfo() : nullptr;
}

} // namespace

CAppOverlayControllerIndicators::CAnimationElementPairList::CAnimationElementPairList()
    : CVoskIntPairList(VoskString("OverlayAnimationElement"))
{
    // AddPairs gives each name its place in the array as id, and that id indexes m_aspAnimations,
    // so the order must match the ANIM_ constants.
    static const char* const kNames[ANIM_COUNT] = {"Speed", "Turbo", "Damage", "WrongWay", "CountDown"};
    AddPairs(*this, kNames, ANIM_COUNT);
}

CAppOverlayControllerIndicators::CTextElementPairList::CTextElementPairList()
    : CVoskIntPairList(VoskString("OverlayTextElement"))
{
    // The order must match the TEXT_ constants for the same reason: "CurrentLap" is 0 and
    // "DamageText" is 21. Too few names for TEXT_COUNT would still compile and leave null entries
    // for AddPairs to read.
    static const char* const kNames[TEXT_COUNT] = {
        "CurrentLap",      "LapCount",      "LapLabel",      "LapSlash",           "PositionCount",
        "CurrentPosition", "PositionLabel", "PositionSlash", "AmountOfMoneyLabel", "AmountOfMoney",
        "SpeedText",       "SpeedTypeText", "CurrentGear",   "CurrentTime",        "CurrentTimeLabel",
        "LastTime",        "LastTimeLabel", "BestTime",      "BestTimeLabel",      "Remark",
        "TurboText",       "DamageText"};
    AddPairs(*this, kNames, TEXT_COUNT);
}

CAppOverlayControllerIndicators::CAppOverlayControllerIndicators(CVoskGameLevel* level)
    : COverlayController(level)
{
}

CAppOverlayControllerIndicators::~CAppOverlayControllerIndicators() = default;

// Both are just kept here. A new vehicle is picked up by the next Update, but new settings, and
// the lap and position counts of the new vehicle's race, wait for the next Load.
void CAppOverlayControllerIndicators::SetSource(CVoskIniFile* settings, CVehicle* vehicle)
{
    m_spSettings = settings;
    m_kVehicle = vehicle;
}

bool CAppOverlayControllerIndicators::Load(const VoskString& path)
{
    if (!COverlayController::Load(path))
        return false;
    ReadSettings();
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    auto* manager = app ? dynamic_cast<CAppDataManager*>(app->GetDataManager()) : nullptr;
    // Read once per load, so a change of unit shows after the next Load. It has to be known before
    // ResetTexts, which picks the speed unit's label by it.
    m_bMiles = manager && manager->GetMilesFlag() == 1;
    // Before ResetTexts, which writes through the slots filled here.
    BindElements();
    ResetTexts();
    return true;
}

void CAppOverlayControllerIndicators::ReadSettings()
{
    CVoskIniSection* section = m_spSettings.IsValid() ? m_spSettings->GetSection("Overlay") : nullptr;
    // Without the section the members keep the values they had; the fallbacks below are not
    // applied.
    if (!section)
        return;
    // The fallbacks serve a section that lacks a key. The periods are handed to blinks and the
    // position's glow, while DamageDangerLevel is compared directly with the car's damage value.
    const struct {
        const char* key;
        float* value;
        float fallback;
    } keys[] = {{"DamageBlinkPeriod", &m_fDamageBlinkPeriod, 1.0f},
                {"DamageDangerLevel", &m_fDamageDangerLevel, 0.75f},
                {"FinishedBlinkPeriod", &m_fFinishedBlinkPeriod, 1.0f},
                {"LapBlinkPeriod", &m_fLapBlinkPeriod, 1.0f},
                {"MoneyBlinkPeriod", &m_fMoneyBlinkPeriod, 1.0f},
                {"MoneyVelocity", &m_fMoneyVelocity, 1000.0f},
                {"PositionGlowPeriod", &m_fPositionGlowPeriod, 1.0f},
                {"ResetBlinkPeriod", &m_fResetBlinkPeriod, 1.0f},
                {"TotalLossBlinkPeriod", &m_fTotalLossBlinkPeriod, 1.0f},
                {"TurboBlinkPeriod", &m_fTurboBlinkPeriod, 1.0f},
                {"TurboFullLevel", &m_fTurboFullLevel, 0.9f},
                {"WrongWayBlinkPeriod", &m_fWrongWayBlinkPeriod, 1.0f}};
    for (const auto& key : keys)
        *key.value = section->GetOrAddFloat(key.key, key.fallback);
}

void CAppOverlayControllerIndicators::BindElements()
{
    const CAnimationElementPairList animationNames;
    const CTextElementPairList textNames;
    // Emptied first, so that after a second load no slot still holds an element of the former
    // overlay.
    for (auto& slot : m_aspAnimations)
        slot.Release();
    for (auto& slot : m_aspTexts)
        slot.Release();
    for (const auto& handle : m_aElements) {
        CVGOOverlayElement* element = handle.Get();
        if (!element)
            continue;
        const char* name = element->GetEntityName().GetChars();
        // The text class is itself an animable, so it has to be tested first; otherwise texts
        // would be looked up among the animation names. A text element whose name is not in the
        // text list is left out and is not tried as an animation.
        if (auto* text = VoskMenuCast<CVGOOverlayElementAnimableText>(element)) {
            const std::int32_t at = textNames.FindIndexByName(name);
            // The list gives a position, which is turned into the id before indexing. If two
            // elements share a name, the later one takes the slot.
            if (at >= 0)
                m_aspTexts[textNames.GetAt(static_cast<std::uint32_t>(at))->GetId()] = text;
        } else if (auto* animable = VoskMenuCast<CVGOOverlayElementAnimable>(element)) {
            const std::int32_t at = animationNames.FindIndexByName(name);
            if (at >= 0)
                m_aspAnimations[animationNames.GetAt(static_cast<std::uint32_t>(at))->GetId()] = animable;
        }
    }
}

CVGOOverlayElementAnimable* CAppOverlayControllerIndicators::GetAnimationElement(std::int32_t id) const
{
    // Null stands both for an id out of range and for an element the overlay lacks, so callers
    // test the pointer and need no check of the id.
    return id >= 0 && id < ANIM_COUNT ? m_aspAnimations[id].Get() : nullptr;
}

CVGOOverlayElementAnimableText* CAppOverlayControllerIndicators::GetTextElement(std::int32_t id) const
{
    return id >= 0 && id < TEXT_COUNT ? m_aspTexts[id].Get() : nullptr;
}

void CAppOverlayControllerIndicators::SetVisible(std::int32_t textId, bool shown)
{
    if (CVGOOverlayElementAnimableText* element = GetTextElement(textId))
        element->m_bVisible = shown;
}

void CAppOverlayControllerIndicators::SetAnimationVisible(std::int32_t animationId, bool shown)
{
    if (CVGOOverlayElementAnimable* element = GetAnimationElement(animationId))
        element->m_bVisible = shown;
}

void CAppOverlayControllerIndicators::ShowText(std::int32_t textId, const VoskString& text)
{
    if (CVGOOverlayElementAnimableText* element = GetTextElement(textId))
        element->SetText(text);
}

void CAppOverlayControllerIndicators::ShowTextID(std::int32_t textId, std::int32_t languageId)
{
    if (CVGOOverlayElementAnimableText* element = GetTextElement(textId))
        element->SetTextID(languageId);
}

void CAppOverlayControllerIndicators::Blink(CVGOOverlayElementAnimable* element, float period,
                                            std::int32_t count)
{
    // Null is accepted, so the result of GetTextElement can be passed straight in.
    if (!element)
        return;
    element->m_bBlinking = true;
    element->m_fBlinkPeriod = period;
    // A count of -1 is used for the damage and wrong-way warnings, which Update ends itself by
    // clearing m_bBlinking; the lap and nitro blinks pass 2.
    element->m_iBlinkCount = count;
    element->m_bRestartBlink = true;
}

void CAppOverlayControllerIndicators::ResetTexts()
{
    SetAnimationVisible(ANIM_WRONG_WAY, false);
    SetAnimationVisible(ANIM_COUNTDOWN, false);
    SetVisible(TEXT_REMARK, false);
    ShowText(TEXT_LAST_TIME, TimeText(0.0f));
    // The run names no best time of its own: none is shown.
    ShowText(TEXT_BEST_TIME, TimeText(0.0f));
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    const CGameRunSettings* run = CGameRunSettings::FromApplication(app);
    // The race's own counts where the car is in one; the run's otherwise.
    auto* vehicle = dynamic_cast<CVehicle*>(m_kVehicle.Get());
    const CAppPlayerVehicleInfo* info = RaceInfoOf(vehicle);
    const auto* race = vehicle ? dynamic_cast<const CRaceGameLevel*>(vehicle->GetLevel()) : nullptr;
    // Drivers of the level come first, then the run's player list, then 0. With 0 the position
    // text stays "-", because UpdateRaceProgress caps the number at this count.
    m_iPositionCount = race && race->GetDriverCount() > 0 ? static_cast<std::int32_t>(race->GetDriverCount())
                       : run ? static_cast<std::int32_t>(run->GetPlayerInfos().GetSize())
                             : 0;
    // A lap count of 0 in the race info counts as unknown and falls back to the run's. If that is
    // missing too, the current lap stays "-".
    m_iLapCount = info && info->m_iLapsOfRace > 0 ? info->m_iLapsOfRace
                  : run                           ? static_cast<std::int32_t>(run->m_uiLapCount)
                                                  : 0;
    ShowText(TEXT_POSITION_COUNT, VoskString::Format("%d", m_iPositionCount));
    ShowText(TEXT_LAP_COUNT, VoskString::Format("%d", m_iLapCount));
    ShowTextID(TEXT_SPEED_TYPE, m_bMiles ? kTextMilesPerHour : kTextKilometresPerHour);
    // Without run settings the label is the best time's, as for run types other than 1.
    ShowTextID(TEXT_BEST_TIME_LABEL, run && run->m_uiRunType == 1 ? kTextBestLap : kTextBestTime);
    // UpdateRaceProgress holds the lap at 0 or more, so -1 never matches and the first update with
    // race info writes the text.
    m_iShownLap = -1;
    ShowText(TEXT_CURRENT_LAP, VoskString("-"));
    // Differs from each position from 0 up, so the first such position is written even if the car
    // starts in front.
    m_iShownPosition = -1;
    ShowText(TEXT_CURRENT_POSITION, VoskString("-"));
}

// Minutes, seconds and hundredths with two digits each: 83.456 gives 1, 23 and 45, shown as
// "01:23:45". Zero, negative times and NaN show dashes, as the negated comparisons catch NaN too.
// Minutes keep their last two digits, so 100 minutes show as 00.
VoskString CAppOverlayControllerIndicators::TimeText(float seconds)
{
    // Hundredths must count in an i32.
    if (!(seconds > 0.0f) || !(seconds * 100.0f < 2147483648.0f))
        return VoskString("--:--:--");
    // The factor is slightly above 1/60, so exactly 60 seconds come out as 1 minute and not just
    // below it.
    const auto minutes = static_cast<std::int32_t>(seconds * 0.0166667f);
    const auto wholeSeconds = static_cast<std::int32_t>(seconds);
    const auto hundredths = static_cast<std::int32_t>(seconds * 100.0f);
    const std::int32_t fields[3] = {minutes, wholeSeconds % 60, hundredths % 100};
    return VoskString::Format("%d%d:%d%d:%d%d", fields[0] / 10 % 10, fields[0] % 10, fields[1] / 10 % 10,
                              fields[1] % 10, fields[2] / 10 % 10, fields[2] % 10);
}

void CAppOverlayControllerIndicators::Update(const CVoskGameFrameContext& context)
{
    auto* vehicle = dynamic_cast<CVehicle*>(m_kVehicle.Get());
    // Without a car, or with one about to be removed, the display keeps what it showed last.
    if (!vehicle || vehicle->IsMarkedForRemoval())
        return;
    CAppPlayerVehicleInfo* info = RaceInfoOf(vehicle);

    // Damage.
    const float damage = vehicle->GetDamageValue();
    CVGOOverlayElementAnimableText* damageText = GetTextElement(TEXT_DAMAGE);
    // The flag makes this act on a crossing of the level, not on each frame above it. At a level
    // of 0.75, going from 0.74 to 0.75 starts the blink, 0.8 leaves it running and 0.74 ends it.
    // The flag changes even if the overlay has no damage text.
    if (!m_bDamageWarning && damage >= m_fDamageDangerLevel) {
        m_bDamageWarning = true;
        Blink(damageText, m_fDamageBlinkPeriod, -1);
    } else if (m_bDamageWarning && damage < m_fDamageDangerLevel) {
        m_bDamageWarning = false;
        if (damageText) {
            damageText->m_bBlinking = false;
            damageText->m_fBlinkPeriod = 1.0f;
        }
    }
    if (CVGOOverlayElementAnimable* bar = GetAnimationElement(ANIM_DAMAGE))
        bar->SetAnimationPosition(damage);

    // Speed.
    const float unit = m_bMiles ? 0.625f : 1.0f;
    // Metres per second become km/h by 3.6 and miles per hour by a further 0.625: a speed of 50 is
    // 180 km/h, or 112.5, shown as 112.
    const float speed = vehicle->GetVelocity().Length() * unit * 3.6f;
    // Scaled by the same unit as the speed, so the needle stands at the same place in miles and
    // kilometres.
    float range = SpeedometerRange(*vehicle) * unit;
    // A vehicle with no top speed would otherwise divide by zero below.
    if (range == 0.0f)
        range = 0.001f;
    if (CVGOOverlayElementAnimable* needle = GetAnimationElement(ANIM_SPEED))
        needle->SetAnimationPosition(speed / range);
    ShowText(TEXT_SPEED, VoskString::Format("%d", TruncatedInt(speed)));

    // Gear: 0 reverse, 1 neutral, n + 1 gear n.
    const std::int32_t gear = vehicle->GetCurrentGear();
    // Rewritten on a change, and so gear 3 becomes "2" once and not on each frame.
    if (gear != m_iShownGear) {
        m_iShownGear = gear;
        ShowText(TEXT_CURRENT_GEAR, gear == 0   ? VoskString("r")
                                    : gear == 1 ? VoskString("n")
                                                : VoskString::Format("%d", gear - 1));
    }

    if (info)
        UpdateRaceProgress(context, *info);
    // Nitro.
    const float nitro = info ? info->m_fTurboReserve : vehicle->GetNitro();
    // A rise blinks the text twice, while use of the nitro passes silently. The shown value
    // follows on each update, so a refill spread over several frames calls Blink on each rising
    // one.
    if (nitro > m_fShownTurbo)
        Blink(GetTextElement(TEXT_TURBO), m_fTurboBlinkPeriod, 2);
    m_fShownTurbo = nitro;
    if (CVGOOverlayElementAnimable* bar = GetAnimationElement(ANIM_TURBO))
        bar->SetAnimationPosition(nitro);

    if (info)
        ShowText(TEXT_CURRENT_TIME,
                 TimeText(m_bTimeLeft ? info->GetRemainingTime() : info->GetElapsedRaceTime(context)));
    // Money, counted towards the car's at the money velocity.
    const std::int32_t money = vehicle->GetMoney();
    // Set by ShowMoneyGroup: the next update puts up the car's amount at once, with no counting
    // from an old value.
    if (m_bMoneyJump) {
        m_bMoneyJump = false;
        m_iShownMoney = money;
        ShowText(TEXT_MONEY, VoskString::Format("$ %d", money));
    } else if (money != m_iShownMoney) {
        // The step is worked out in single precision, as the frame time is:
        // 200 counted down at 1000 a second over 0.05 s shows 150, not 149.
        const float shown = static_cast<float>(m_iShownMoney);
        const float direction = money > m_iShownMoney ? 1.0f : -1.0f;
        // From 200 towards 100 at 1000 a second and 0.05 s, this gives 150. The next frame gives
        // 100, which has reached the value and ends the count.
        const float next = std::trunc(shown + direction * m_fMoneyVelocity * context.m_fDelta);
        // Reaching or passing the value, a step away from it or not a number
        // ends on the value itself; a step too small to show waits.
        const bool before = direction * (static_cast<float>(money) - next) > 0.0f;
        // Written as a negated test so that a NaN, for which both comparisons are false, also ends
        // on the car's amount.
        if (!(before && direction * (next - shown) >= 0.0f)) {
            m_iShownMoney = money;
            ShowText(TEXT_MONEY, VoskString::Format("$ %d", m_iShownMoney));
        } else if (next != shown) {
            // Here next lies between the shown and the real amount, so the cast stays in range. A
            // step lost to truncation, such as 200 up by 0.5, matches neither branch and leaves
            // the text alone; the fraction is not saved for the next frame.
            m_iShownMoney = static_cast<std::int32_t>(next);
            ShowText(TEXT_MONEY, VoskString::Format("$ %d", m_iShownMoney));
        }
    }
    if (info)
        UpdateRemark(context, *info);
}

void CAppOverlayControllerIndicators::UpdateRaceProgress(const CVoskGameFrameContext& context,
                                                         const CAppPlayerVehicleInfo& info)
{
    // Wrong way, shown only after a steady stretch.
    CVGOOverlayElementAnimable* sign = GetAnimationElement(ANIM_WRONG_WAY);
    if (!info.m_bWrongWay) {
        // A moment in the right direction starts the delay from zero, so short wrong stretches do
        // not add up.
        m_fWrongWayTime = 0.0f;
        if (m_bWrongWayShown) {
            m_bWrongWayShown = false;
            if (sign) {
                sign->m_bVisible = false;
                sign->m_bBlinking = false;
                sign->m_fBlinkPeriod = 1.0f;
            }
        }
    } else {
        // At 0.1 s a frame the second frame reaches 0.2 and does not yet pass it; the third shows
        // the sign.
        m_fWrongWayTime += context.m_fDelta;
        if (m_fWrongWayTime > kWrongWayDelay && !m_bWrongWayShown) {
            m_bWrongWayShown = true;
            if (sign) {
                sign->m_bVisible = true;
                Blink(sign, m_fWrongWayBlinkPeriod, -1);
            }
        }
    }

    // Lap being driven (0-based). Before the opening crossing of the line
    // the car is on its first lap too: the lap count there is -1 only so
    // that the crossing from the grid scores no lap.
    const std::int32_t lap = std::max(info.m_iLapsDone, 0);
    if (lap != m_iShownLap) {
        m_iShownLap = lap;
        // Shown from 1 and capped at the lap count: in a race of 3 laps, done laps 0, 1, 2 and 3
        // show 1, 2, 3 and 3. A count of 0 shows "-".
        const std::int32_t n = std::min(lap + 1, m_iLapCount);
        ShowText(TEXT_CURRENT_LAP, n < 1 ? VoskString("-") : VoskString::Format("%d", n));
        // Also blinks on the first update after a reset, as the shown lap was -1.
        Blink(GetTextElement(TEXT_CURRENT_LAP), m_fLapBlinkPeriod, 2);
        // The last completed lap's time; an index past the recorded laps
        // gives none.
        if (lap - 1 >= 0)
            ShowText(TEXT_LAST_TIME, TimeText(info.GetLapTime(lap - 1)));
    }

    // Position (0 is first).
    const std::int32_t position = info.m_iPosition;
    if (position != m_iShownPosition) {
        m_iShownPosition = position;
        // Capped like the lap: index 0 shows 1, and a position below 0 or a count of 0 gives "-".
        const std::int32_t n = std::min(position + 1, m_iPositionCount);
        ShowText(TEXT_CURRENT_POSITION, n < 1 ? VoskString("-") : VoskString::Format("%d", n));
        if (CVGOOverlayElementAnimableText* text = GetTextElement(TEXT_CURRENT_POSITION)) {
            if (position == 0) {
                text->m_bGlowing = true;
                text->m_fGlowPeriod = m_fPositionGlowPeriod;
                // Glows once on taking first place, and also when the first update finds the car
                // already there.
                text->m_iGlowCount = 1;
                text->m_bRestartGlow = true;
            } else if (text->m_bGlowing) {
                // First place was lost while the glow still ran, so it is stopped and its
                // animation set back to the start. A glow that has already ended is left alone.
                text->m_bGlowing = false;
                text->SetAnimationPosition(0.0f);
            }
        }
    }
}

void CAppOverlayControllerIndicators::UpdateRemark(const CVoskGameFrameContext& context,
                                                   const CAppPlayerVehicleInfo& info)
{
    // Why the last crossing of the line counted no lap, for a while.
    const float since = context.m_fTime - info.GetLapRefusalTime();
    // The lower bound keeps out a refusal time later than the frame's time; the upper one ends the
    // remark after kLapRefusalSeconds.
    const bool refused = info.GetLapRefusal() != CAppPlayerVehicleInfo::LAP_COUNTED && since >= 0.0f &&
                         since < kLapRefusalSeconds;
    // Set on each frame while the remark stands, so a second refusal for another reason changes
    // the text at once. It comes before the visibility switch, so the remark does not appear with
    // an old text.
    if (refused)
        ShowTextID(TEXT_REMARK, info.GetLapRefusal() == CAppPlayerVehicleInfo::LAP_WRONG_WAY
                                    ? kTextLapRefusedWrongWay
                                    : kTextLapRefusedCheckpoint);
    if (refused != m_bRemarkShown) {
        m_bRemarkShown = refused;
        SetVisible(TEXT_REMARK, refused);
    }
}

// Changes visibility alone. Update goes on writing hidden texts, so the group is current when it
// is shown again.
void CAppOverlayControllerIndicators::ShowLapGroup(bool shown)
{
    for (std::int32_t id : {TEXT_LAP_COUNT, TEXT_CURRENT_LAP, TEXT_LAP_LABEL, TEXT_LAP_SLASH})
        SetVisible(id, shown);
}

void CAppOverlayControllerIndicators::ShowPositionGroup(bool shown)
{
    for (std::int32_t id :
         {TEXT_POSITION_COUNT, TEXT_CURRENT_POSITION, TEXT_POSITION_LABEL, TEXT_POSITION_SLASH})
        SetVisible(id, shown);
}

void CAppOverlayControllerIndicators::ShowTimeGroup(bool shown)
{
    for (std::int32_t id : {TEXT_CURRENT_TIME, TEXT_CURRENT_TIME_LABEL, TEXT_LAST_TIME, TEXT_LAST_TIME_LABEL,
                            TEXT_BEST_TIME, TEXT_BEST_TIME_LABEL})
        SetVisible(id, shown);
}

void CAppOverlayControllerIndicators::ShowMoneyGroup(bool shown)
{
    SetVisible(TEXT_MONEY, shown);
    SetVisible(TEXT_MONEY_LABEL, shown);
    // Set for hiding as well as showing; Update clears it with the next amount it writes.
    m_bMoneyJump = true;
}

void CAppOverlayControllerIndicators::ShowCountDown(bool shown)
{
    SetAnimationVisible(ANIM_COUNTDOWN, shown);
}

void CAppOverlayControllerIndicators::ShowDamageGroup(bool shown)
{
    SetAnimationVisible(ANIM_DAMAGE, shown);
    SetVisible(TEXT_DAMAGE, shown);
}

void CAppOverlayControllerIndicators::ShowNitroGroup(bool shown)
{
    SetAnimationVisible(ANIM_TURBO, shown);
    SetVisible(TEXT_TURBO, shown);
}

// Shares the current time and its label with ShowTimeGroup, so the later of the two calls decides
// whether they are seen. m_bTimeLeft makes Update write the remaining time in place of the elapsed
// one.
void CAppOverlayControllerIndicators::ShowTimeLeftGroup(bool shown)
{
    SetVisible(TEXT_CURRENT_TIME, shown);
    SetVisible(TEXT_CURRENT_TIME_LABEL, shown);
    ShowTextID(TEXT_CURRENT_TIME_LABEL, kTextTimeLeft);
    m_bTimeLeft = shown;
}

// Moves the animation without showing it; ShowCountDown decides whether it is seen, and ResetTexts
// hides it on load.
void CAppOverlayControllerIndicators::SetCountDownPosition(float position)
{
    if (CVGOOverlayElementAnimable* sign = GetAnimationElement(ANIM_COUNTDOWN))
        sign->SetAnimationPosition(position);
}
