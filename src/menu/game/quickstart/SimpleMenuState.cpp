// Simple menu states and their keys (see SimpleMenuState.h).
#include "menu/game/quickstart/SimpleMenuState.h"

#include "app/frame/Application.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/text/VoskNiFont.h"
#include "app/text/VoskNiScreenPolyBitmap.h"
#include "foundation/VoskLog.h"
#include "menu/game/quickstart/SimpleMenuBuildStamp.h"

#include <algorithm>

namespace {

// Runs a text menu as an application state. OnStart builds the root page and installs an action
// handler; the handler turns key edges into calls on the highlighted line and passes the line's
// answer to HandleResult, which moves between pages. DoUpdate pulses the highlight and DoRender
// draws the picture, the page and the note. The definition state hangs its lines under the root
// and polls the definition to learn when to finish. The handler holds a plain pointer to the
// state, so OnStop has to detach it.
CApplication* StateApp() { return dynamic_cast<CApplication*>(GetApplication()); }

// The highlighted line's colour; its alpha pulses.
constexpr float kPulseColor[3] = {0.8f, 0.8f, 1.0f};
constexpr float kNoteColor[4] = {1.0f, 0.8f, 0.2f, 1.0f};

} // namespace

CSimpleMenuState::CSimpleMenuState(const VoskString& title, std::uint32_t id)
    : CAppState(VoskString("SimpleMenuState"), id), m_title(title), m_fontName("ComicShad"),
      m_bitmapName("menu.tga")
{
    VoskLogError(VoskString::Format("Build Description: %s", title.GetChars()).GetChars());
    VoskLogError(
        VoskString::Format("Build Date & Time: %s %s \n \n", SimpleMenuBuildDate(), SimpleMenuBuildTime())
            .GetChars());
}

CSimpleMenuState::~CSimpleMenuState() = default;

float CSimpleMenuState::Now()
{
    CApplication* app = StateApp();
    return app ? app->GetFrameTimer(false).m_fTime : 0.0f;
}

void CSimpleMenuState::OnStart()
{
    CApplication* app = StateApp();
    // The named font, else the default font; without either the lines have
    // no text and nothing is drawn.
    m_spFont = app ? app->FindFont(m_fontName.GetChars()) : nullptr;
    m_spRoot = new CSimpleMenuItem(VoskString());
    // Set before CreateText, so the title is just stored here and laid out once.
    m_spRoot->SetText(m_title);
    m_spRoot->CreateText(m_spFont.Get());
    m_spPage = m_spRoot;
    m_spNote = nullptr;
    if (!m_note.IsEmpty()) {
        // The note stands outside the page tree, so the highlight cannot reach it and DoRender has
        // to draw it separately.
        m_spNote = new CSimpleMenuItem(m_note);
        m_spNote->CreateText(m_spFont.Get());
    }
    m_iUpdates = 0;
    m_fBlinkStart = Now();
    m_spBackground = nullptr;
    if (app) {
        VoskString path;
        app->GetDataPath(path, m_bitmapName, "bitmaps");
        m_spBackground = app->GetScreenBitmaps().GetOrCreate(
            path.GetChars(), NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f}, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    SetActionHandler(new CSimpleMenuActionHandler(this));
}

void CSimpleMenuState::OnStop()
{
    // Detached before it is let go: another holder of the handler could still call ProcessInput,
    // which then finds no state and returns.
    if (auto* handler = dynamic_cast<CSimpleMenuActionHandler*>(GetActionHandler()))
        handler->Detach();
    SetActionHandler(nullptr);
    m_spFont = nullptr;
    m_spRoot = nullptr;
}

void CSimpleMenuState::DoUpdate()
{
    if (!m_spPage.IsValid())
        return;
    // The counter is compared before it is raised: updates seen as 0 to 4 return here and the
    // sixth is the first to go on.
    if (m_iUpdates++ < kInertUpdates)
        return;
    CSimpleMenuItem* selected = m_spPage->GetSelected();
    if (!selected)
        return;
    // Repeated on each update that gets this far, so a page just opened by HandleResult has its
    // texts made visible without a call of its own.
    m_spPage->SetVisible(true);
    const float now = Now();
    float t = now - m_fBlinkStart;
    // The time past the period is dropped, not carried over: a pulse begun at 10.0 and seen at
    // 11.02 starts anew at 11.02 with alpha 0, however long the frame was.
    if (t > kPulsePeriod) {
        m_fBlinkStart = now;
        t = 0.0f;
    }
    const float half = kPulsePeriod / 2.0f;
    // A triangle over one second: 0.25 s gives 0.5, 0.5 s gives 1 and 0.75 s gives 0.5 again. The
    // clamp also holds alpha at 0 if the clock reads earlier than the pulse's start.
    const float alpha = std::clamp(t < half ? t / half : 1.0f - (t - half) / half, 0.0f, 1.0f);
    selected->GetFontText().SetColor(kPulseColor[0], kPulseColor[1], kPulseColor[2], alpha);
}

void CSimpleMenuState::DoRender(std::uint32_t pass)
{
    if (pass != 1)
        return;
    if (m_spBackground.IsValid())
        m_spBackground->Render();
    if (!m_spPage.IsValid())
        return;
    m_spPage->Draw();
    // GetFontText dereferences its pointer, and a note made without a font has no text, hence the
    // second test.
    if (m_spNote.IsValid() && m_spNote->IsTextCreated()) {
        // One line below the page's last line.
        const float y = 0.5f - float(m_spPage->GetChildCount() + 3) * CSimpleMenuItem::kLineSpacing / 2.0f;
        CVoskNiFontText& text = m_spNote->GetFontText();
        // The block is centred, so each further child moves this down by half a line: three
        // children give y = 0.32, four give 0.29.
        text.SetPosition(0.5f, y);
        text.SetColor(kNoteColor[0], kNoteColor[1], kNoteColor[2], kNoteColor[3]);
        text.Render();
    }
}

void CSimpleMenuState::HandleResult(std::int32_t answer)
{
    if (!m_spPage.IsValid())
        return;
    if (answer == CSimpleMenuItem::ANSWER_OPEN) {
        if (CSimpleMenuItem* selected = m_spPage->GetSelected())
            m_spPage = selected;
    } else if (answer == CSimpleMenuItem::ANSWER_PARENT) {
        // The root has no parent, so a back answer there changes nothing. The parent link is a
        // plain pointer; the counted tree below m_spRoot keeps the parent alive.
        if (CSimpleMenuItem* parent = m_spPage->GetParent())
            m_spPage = parent;
    }
}

// --- definition state

CSimpleMenuDefState::CSimpleMenuDefState(CSimpleMenuDef* definition, std::uint32_t id)
    : CSimpleMenuState(definition ? definition->GetTitle() : VoskString(), id), m_spDefinition(definition)
{
}

void CSimpleMenuDefState::OnStart()
{
    // Has to come first, since it makes the root and finds the font used for the lines below.
    CSimpleMenuState::OnStart();
    if (!m_spDefinition.IsValid() || !GetRoot())
        return;
    for (std::uint32_t i = 0; i < m_spDefinition->GetItemCount(); ++i) {
        CSimpleMenuDefItem* item = m_spDefinition->GetItem(i);
        // Holds a count on the new line until AddChild has put it in the root's list, which then
        // keeps it.
        CVoskRCPtr<CSimpleMenuItem> line;
        if (item->GetChoices().GetSize() == 0)
            line = new CActionItem(item);
        else
            line = new CToggleItem(item);
        item->SetUiItem(line.Get());
        GetRoot()->AddChild(line.Get(), GetFont());
    }
}

void CSimpleMenuDefState::DoUpdate()
{
    CSimpleMenuState::DoUpdate();
    // Asked on the inert updates too, because the base's early return leaves just the base's own
    // function.
    if (m_spDefinition.IsValid() && m_spDefinition->ActivateSelected())
        SetFinished(true);
}

// --- keys

CSimpleMenuActionHandler::CSimpleMenuActionHandler(CSimpleMenuState* state) : m_pkState(state)
{
    // The rows must follow the order of EAction: the loop's index picks both the row and the
    // action slot that ProcessInput reads.
    static const struct {
        const char* name;
        std::uint32_t key;
    } kBindings[ACTION_COUNT] = {{"MnUp", KEYB_UP},       {"MnDown", KEYB_DOWN},     {"MnLeft", KEYB_LEFT},
                                 {"MnRight", KEYB_RIGHT}, {"MnSelect", KEYB_RETURN}, {"MnBack", KEYB_BACK}};
    CVoskInputManager* manager = GetInputManager();
    // Without keyboard 0 the actions are still created but stay unbound, and no repeat times are
    // set.
    CVoskInputDevice* keyboard = manager && manager->HasDevice(VOSK_DEVICE_KEYBOARD, 0)
                                     ? manager->GetDevice(VOSK_DEVICE_KEYBOARD, 0)
                                     : nullptr;
    for (std::uint32_t i = 0; i < ACTION_COUNT; ++i) {
        CreateInputAction(m_aspActions[i], VoskString(kBindings[i].name));
        if (!m_aspActions[i].IsValid() || !keyboard)
            continue;
        CAppBinding::ControlList controls;
        CAppBinding::InitControlList(controls, kBindings[i].key);
        CAppBinding binding(keyboard, controls);
        CAppBinding::BindAction(m_aspActions[i].Get(), binding);
    }
    if (keyboard)
        keyboard->SetRepeatTimes(GetRepeatDelay(), GetRepeatInterval());
}

CSimpleMenuActionHandler::~CSimpleMenuActionHandler()
{
    for (CVoskRCPtr<CVoskBindedAction>& action : m_aspActions) {
        // Removal needs the pointer, so it comes before the release.
        if (action.IsValid())
            RemoveInputAction(action.Get());
        action.Release();
    }
}

void CSimpleMenuActionHandler::ProcessInput()
{
    auto pressed = [this](std::uint32_t i) {
        return m_aspActions[i].IsValid() && m_aspActions[i]->IsPressed(VOSK_INPUT_THRESHOLD);
    };
    auto newlyPressed = [&](std::uint32_t i) { return PressedEdge(pressed(i), m_abPressed[i]); };
    auto newlyReleased = [&](std::uint32_t i) { return ReleasedEdge(pressed(i), m_abPressed[i]); };
    // Every edge is taken each frame, so a key held across a page change
    // does not fire again.
    const bool up = newlyPressed(ACTION_UP);
    const bool down = newlyPressed(ACTION_DOWN);
    const bool select = newlyReleased(ACTION_SELECT);
    const bool left = newlyPressed(ACTION_LEFT);
    const bool right = newlyPressed(ACTION_RIGHT);
    if (!m_pkState)
        return;
    // Held across the steps: a line's hook may end the menu.
    CVoskRCPtr<CSimpleMenuItem> page(m_pkState->GetPage());
    if (!page.IsValid())
        return;
    std::int32_t answer = CSimpleMenuItem::ANSWER_STAY;
    // Up and down in the same frame cancel out, as the highlight steps back and then forward.
    if (up) {
        page->SelectPrevious();
        answer = CSimpleMenuItem::ANSWER_STAY;
    }
    if (down) {
        page->SelectNext();
        answer = CSimpleMenuItem::ANSWER_STAY;
    }
    if (select) {
        // Read after the highlight has moved, so Return let go in the same frame as an arrow press
        // acts on the new line.
        CVoskRCPtr<CSimpleMenuItem> line(page->GetSelected());
        answer = line.IsValid() ? line->OnSelect() : CSimpleMenuItem::ANSWER_STAY;
    }
    // The last key handled decides the answer: if Return answers open and left answers stay in one
    // frame, the page stays.
    if (left)
        if (CVoskRCPtr<CSimpleMenuItem> line(page->GetSelected()); line.IsValid())
            answer = line->OnLeft();
    if (right)
        if (CVoskRCPtr<CSimpleMenuItem> line(page->GetSelected()); line.IsValid())
            answer = line->OnRight();
    m_pkState->HandleResult(answer);
}
