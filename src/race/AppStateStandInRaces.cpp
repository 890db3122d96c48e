// Races one after another with the results screen between (see
// AppStateStandInRaces.h).
#include "race/AppStateStandInRaces.h"

#include "app/frame/VoskNiApplication.h"
#include "engine/render/NiCamera.h"
#include "race/AppStateDemoScene.h"

#include <cstddef>

namespace {

// One line of the results screen, lines running down from the top.
CVoskRCPtr<CVoskNiFontText> MakeResultsLine(const VoskString& text, std::size_t line)
{
    auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication());
    CVoskNiFont* font = app ? app->FindFont("deffont") : nullptr;
    // Without the application or its font the result is a null pointer; OnRaceEnded skips such
    // lines, so a missing font ends the phase as a race with no results does.
    if (!font)
        return CVoskRCPtr<CVoskNiFontText>();
    CVoskRCPtr<CVoskNiFontText> shown = new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    const NiRect<float> rect{0.1f, 0.9f, 0.85f, 0.05f};
    const float y = rect.m_top - rect.m_bottom - CVoskNiFont::GLYPH_HEIGHT * (1.0f + 1.5f * float(line));
    shown->Set(text.GetChars(), font, 0.0f, y, CVoskNiFontText::ALIGN_LEFT, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
               0.0f, 0.0f, 0.0f, rect, CVoskNiFontText::CLIP_WRAP);
    return shown;
}

} // namespace

CAppStateStandInRaces::CAppStateStandInRaces(const VoskString& name, std::uint32_t id, RaceMaker maker,
                                             ResultsSource results)
    : CAppState(name, id), m_kMaker(std::move(maker)), m_kResults(std::move(results))
{
}

CAppStateStandInRaces::~CAppStateStandInRaces() = default;

void CAppStateStandInRaces::OnStart() { StartRace(); }

void CAppStateStandInRaces::OnStop()
{
    SetActionHandler(nullptr);
    m_spHandler = nullptr;
    m_aResultsTexts.clear();
    m_bShowingResults = false;
}

void CAppStateStandInRaces::StartRace()
{
    // Racing again comes here straight from the results screen, so its texts, flag and key handler
    // go before the next race is made.
    m_aResultsTexts.clear();
    m_bShowingResults = false;
    SetActionHandler(nullptr);
    m_spHandler = nullptr;
    CAppState* race = m_kMaker ? m_kMaker() : nullptr;
    // An empty maker and a maker that returns null end the phase alike, with result 0.
    if (!race) {
        FinishPhase(0);
        return;
    }
    SetSubState(race);
}

void CAppStateStandInRaces::FinishPhase(std::uint32_t result)
{
    SetResult(result);
    SetFinished(true);
}

void CAppStateStandInRaces::OnRaceEnded(std::uint32_t result)
{
    // Kept because the race state is let go below, while Escape on the results screen needs its
    // result frames later.
    m_uiRaceResult = result;
    // The race's end (its results taken, the saved game written) happens
    // when its state stops.
    SetSubState(nullptr);
    // Asked before the results and before the check for result 0, so a wish to race again wins
    // even over a race that was left.
    if (m_kRetry && m_kRetry()) {
        StartRace();
        return;
    }
    const std::vector<VoskString> lines = m_kResults ? m_kResults() : std::vector<VoskString>();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (CVoskRCPtr<CVoskNiFontText> text = MakeResultsLine(lines[i], i); text.IsValid())
            m_aResultsTexts.push_back(text);
    // A race the player left (Escape) leaves the game too.
    if (m_aResultsTexts.empty() || !m_bResultsWaitForKey || result == 0) {
        FinishPhase(result);
        return;
    }
    // Only keys pressed on the results screen count.
    m_bShowingResults = true;
    m_spHandler = new CAppDemoSceneActionHandler;
    SetActionHandler(m_spHandler.Get());
}

void CAppStateStandInRaces::DoUpdate()
{
    // While the results are up there is no race to update. Escape is tested before Enter, so with
    // both in one frame the phase ends.
    if (m_bShowingResults) {
        if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested()) {
            m_bShowingResults = false;
            FinishPhase(m_uiRaceResult);
        } else if (m_spHandler.IsValid() && m_spHandler->IsEnterPressed()) {
            StartRace();
        }
        return;
    }
    CAppState::DoUpdate();
    // This reference keeps the race state alive through OnRaceEnded, which drops it as the sub
    // state.
    CVoskRCPtr<CAppState> race(GetSubState());
    if (race.IsValid() && race->IsFinished())
        OnRaceEnded(race->GetResult());
}

void CAppStateStandInRaces::DoRender(std::uint32_t pass)
{
    CAppState::DoRender(pass);
    if (pass == 1 && m_bShowingResults) {
        for (const CVoskRCPtr<CVoskNiFontText>& text : m_aResultsTexts)
            text->Render();
        if (NiCamera* camera = GetApplication() ? GetApplication()->GetCamera() : nullptr)
            camera->RenderScene();
    }
}
