/*
 * Turns one car's race state into lines of text and draws them inside that car's view. The level
 * passes its update and pass calls on to one indicators controller. The controller's Update
 * rebuilds the strings from the car, and Draw later renders those that are not empty, so an empty
 * string is what hides a group. Text objects are made when first drawn and then reused, placed by
 * the current viewport.
 */
#include "race/cameras/AppOverlayLevel.h"

#include "app/frame/Application.h"
#include "app/text/VoskNiFont.h"
#include "app/text/VoskNiFontText.h"
#include "level/RaceGameLevel.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Where each group's text stands in the view (layout space 0..1, y up) and
// how it is aligned.
struct SOverlayPlace {
    float x;
    float y;
    std::uint32_t alignment;
    float scale;
};
// Indexed by Group, so the rows must keep the enum's order. Times and time left can share one
// place because Update fills at most one of the two.
constexpr SOverlayPlace kOverlayPlaces[CAppOverlayControllerIndicators::GROUP_COUNT] = {
    {0.03f, 0.92f, CVoskNiFontText::ALIGN_LEFT, 1.0f},   // lap
    {0.97f, 0.86f, CVoskNiFontText::ALIGN_RIGHT, 1.0f},  // position (below the frame-rate digits)
    {0.97f, 0.80f, CVoskNiFontText::ALIGN_RIGHT, 1.0f},  // money
    {0.50f, 0.55f, CVoskNiFontText::ALIGN_CENTER, 3.0f}, // countdown
    {0.03f, 0.06f, CVoskNiFontText::ALIGN_LEFT, 1.0f},   // damage
    {0.03f, 0.12f, CVoskNiFontText::ALIGN_LEFT, 1.0f},   // turbo
    {0.50f, 0.92f, CVoskNiFontText::ALIGN_CENTER, 1.0f}, // times
    {0.50f, 0.92f, CVoskNiFontText::ALIGN_CENTER, 1.0f}, // time left
};

// A share 0..1 in whole percent; not a number shows 0.
int OverlayPercent(float share)
{
    // The test for not a number comes first because clamp would let it through to the integer
    // cast. Adding a half rounds to the nearest percent: 0.456 becomes 46.
    return std::isnan(share) ? 0 : static_cast<int>(std::clamp(share, 0.0f, 1.0f) * 100.0f + 0.5f);
}

// Why the last crossing of the line counted no lap, for a few seconds after.
constexpr float kLapRefusalSeconds = 4.0f;

VoskString OverlayTimeText(float seconds)
{
    // The negated comparison also catches not a number, which a plain "less than zero" would miss.
    if (!(seconds >= 0.0f))
        seconds = 0.0f;
    // Rounding to hundredths before splitting lets the carry reach the minutes: 59.996 seconds
    // gives 6000 and reads 1:00.00. The cap keeps the cast in range and stops the display at
    // 99:59.00.
    const int hundredths = static_cast<int>(std::min(seconds, 5999.0f) * 100.0f + 0.5f);
    return VoskString::Format("%d:%02d.%02d", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
}

} // namespace

CAppOverlayControllerIndicators::CAppOverlayControllerIndicators(CVoskGameObject* car) : m_kCar(car) {}

CAppOverlayControllerIndicators::~CAppOverlayControllerIndicators() = default;

void CAppOverlayControllerIndicators::SetCountdownPosition(float position)
{
    // Update turns this value into an array index, so neither not a number nor anything outside
    // the range may be stored.
    m_fCountdownPosition = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
}

void CAppOverlayControllerIndicators::Update(const CVoskGameFrameContext& frame)
{
    // Clearing everything first keeps last frame's text from being drawn for a group since hidden
    // or a car since gone.
    for (VoskString& text : m_asTexts)
        text = VoskString();
    // The car is held weakly and may be gone or of another type; either way all texts stay blank.
    auto* car = dynamic_cast<CAppPlayerVehicle*>(m_kCar.Get());
    if (!car)
        return;
    CAppPlayerVehicleInfo& info = car->GetRaceInfo();
    auto* level = dynamic_cast<CRaceGameLevel*>(car->GetLevel());
    // Outside a race level the car counts as the only racer.
    const std::int32_t racers = level ? static_cast<std::int32_t>(level->GetDriverCount()) : 1;
    if (m_abShown[GROUP_LAP]) {
        const std::int32_t laps = std::max(info.m_iLapsOfRace, 1);
        // Shows the lap being driven, not the laps done, and stops at the last: with 3 of 3 done
        // it reads LAP 3/3.
        const std::int32_t lap = std::clamp(info.m_iLapsDone + 1, 1, laps);
        m_asTexts[GROUP_LAP] = VoskString::Format("LAP %d/%d", lap, laps);
        // A refusal time later than the frame's gives a negative age, which shows no notice.
        const float since = frame.m_fTime - info.GetLapRefusalTime();
        if (info.GetLapRefusal() != CAppPlayerVehicleInfo::LAP_COUNTED && since >= 0.0f &&
            since < kLapRefusalSeconds)
            m_asTexts[GROUP_LAP] =
                m_asTexts[GROUP_LAP] + (info.GetLapRefusal() == CAppPlayerVehicleInfo::LAP_WRONG_WAY
                                            ? "  LAP NOT COUNTED: WRONG WAY"
                                            : "  LAP NOT COUNTED: MISSED CHECKPOINT");
    }
    // The place is 0 for the leader: the display counts from 1, as the
    // results do.
    if (m_abShown[GROUP_POSITION])
        m_asTexts[GROUP_POSITION] = VoskString::Format(
            "POS %d/%d", std::clamp(info.m_iPosition + 1, 1, std::max(racers, 1)), std::max(racers, 1));
    if (m_abShown[GROUP_MONEY])
        m_asTexts[GROUP_MONEY] = VoskString::Format("$ %d", car->GetMoney());
    if (m_abShown[GROUP_COUNTDOWN]) {
        // Quarters of the countdown animation: 3, 2, 1, then go.
        static const char* const kCountdownTexts[4] = {"3", "2", "1", "GO"};
        // The position is kept within 0..1 by SetCountdownPosition.
        const int quarter = std::min(static_cast<int>(m_fCountdownPosition * 4.0f), 3);
        // Position 0.5 gives index 2, the text "1"; position 1.0 gives 4, which the minimum brings
        // back to 3, "GO".
        m_asTexts[GROUP_COUNTDOWN] = VoskString(kCountdownTexts[quarter]);
    }
    if (m_abShown[GROUP_DAMAGE])
        m_asTexts[GROUP_DAMAGE] = VoskString::Format("DAMAGE %d%%", OverlayPercent(car->GetDamageValue()));
    if (m_abShown[GROUP_TURBO])
        m_asTexts[GROUP_TURBO] = VoskString::Format("TURBO %d%%", OverlayPercent(info.m_fTurboReserve));
    // When both groups are switched on, the times win and the time left stays blank.
    if (m_abShown[GROUP_TIMES]) {
        const float current = info.IsInitialized() ? info.GetCurrentLapTime(frame) : 0.0f;
        VoskString text = VoskString("TIME ") + OverlayTimeText(current);
        if (!info.GetLapTimes().empty())
            text = text + "  LAST " + OverlayTimeText(info.GetLapTimes().back());
        // A negative index means there is no best lap to look up.
        if (info.m_iBestLap >= 0)
            text = text + "  BEST " + OverlayTimeText(info.GetLapTime(info.m_iBestLap));
        m_asTexts[GROUP_TIMES] = text;
    } else if (m_abShown[GROUP_TIME_LEFT]) {
        m_asTexts[GROUP_TIME_LEFT] = VoskString("TIME LEFT ") + OverlayTimeText(info.GetRemainingTime());
    }
}

CVoskNiFontText* CAppOverlayControllerIndicators::TextOf(Group group, CVoskNiFont* font)
{
    CVoskRCPtr<CVoskNiFontText>& text = m_aspTexts[group];
    const SOverlayPlace& place = kOverlayPlaces[group];
    const float width = m_kViewport.m_right - m_kViewport.m_left;
    const float height = m_kViewport.m_top - m_kViewport.m_bottom;
    // Maps the layout share into the viewport: in a left half view from 0 to 0.5, a place of 0.97
    // lands at 0.485.
    const float x = m_kViewport.m_left + place.x * width;
    const float y = m_kViewport.m_bottom + place.y * height;
    // Font, alignment and scale are set only on creation; later calls just move the object and
    // change its string, so a viewport change takes effect at the next draw.
    if (!text.IsValid()) {
        text = new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS);
        text->Set(m_asTexts[group].GetChars(), font, x, y, place.alignment, place.scale, 1.0f, 1.0f, 1.0f,
                  1.0f, 0.0f, 0.0f, 0.0f, NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f}, CVoskNiFontText::CLIP_NONE);
    } else {
        text->SetPosition(x, y);
        text->SetText(m_asTexts[group].GetChars());
    }
    return text.Get();
}

void CAppOverlayControllerIndicators::Draw(const CVoskGameFrameContext& frame, std::int32_t pass)
{
    auto* app = dynamic_cast<CVoskNiApplication*>(frame.m_pkApplication);
    CVoskNiFont* font = app ? app->FindFont("deffont") : nullptr;
    if (pass != 1 || !font)
        return;
    for (std::uint32_t g = 0; g < GROUP_COUNT; ++g)
        if (!m_asTexts[g].IsEmpty())
            TextOf(static_cast<Group>(g), font)->Render();
}

CAppOverlayLevel::CAppOverlayLevel() : CVoskGameLevel(false, nullptr) {}

CAppOverlayLevel::~CAppOverlayLevel() = default;

void CAppOverlayLevel::Update(const CVoskGameFrameContext& context)
{
    CVoskGameLevel::Update(context);
    if (m_spIndicators.IsValid())
        m_spIndicators->Update(context);
}

void CAppOverlayLevel::UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass)
{
    CVoskGameLevel::UpdatePasses(context, pass);
    if (m_spIndicators.IsValid())
        m_spIndicators->Draw(context, pass);
}

void CAppOverlayLevel::CreateIndicators(CVoskIniFile*, CVoskGameObject* car)
{
    // The new controller starts with every group hidden and a full-screen viewport, so switches
    // and viewport must be set again after this call.
    m_spIndicators = new CAppOverlayControllerIndicators(car);
}

bool CAppOverlayLevel::LoadOverlayScene(const VoskString& fileName, const CVoskGameFrameContext&)
{
    m_sSceneFile = fileName;
    return true;
}
