// Menu states (see AppStateMenu.h).
#include "menu/game/AppStateMenu.h"

#include "app/frame/Application.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/AppStateWrappingGameState.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateWindow.h"
#include "menu/game/WinBackground.h"
#include "menu/game/WinPopups.h"

namespace {

// Runs the states that host menu windows: they build the menu level, hold the accumulators for
// drawing, and update and draw the standing windows ahead of the current sub-state. The level is
// made once in the constructor, whereas the background and navigation windows are made at each
// start and released at the stop. The two pop-ups exist only after they have been created
// separately, and a request for one before that gets null. A kept key press is held in the base
// state and forgotten at both start and stop.
CVoskGameFrameContext LevelContext(CVoskGameLevel* level)
{
    CVoskGameFrameContext context = AppFrameContext();
    context.m_pkLevel = level;
    return context;
}

NiRenderer* MenuRenderer()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return app ? app->GetRenderer() : nullptr;
}

} // namespace

CAppStateMenuBase::CAppStateMenuBase(const VoskString& name, std::uint32_t id)
    : CAppState(name, id), m_spAnchor(new CVoskWeakAnchor<CAppStateMenuBase>(this)),
      m_spLevel(new CAppMenuLevel)
{
    // The context holds a plain pointer to the level made in the initialiser list, so the same
    // context serves all the set-up calls below.
    const CVoskGameFrameContext context = LevelContext(m_spLevel.Get());
    m_spLevel->RegisterNodeTypes();
    m_spLevel->RegisterGameObjectType(new CAppMenuWindowType);
    m_spLevel->Initialize(context);
    m_spLevel->LoadFonts(context);
    m_spLevel->Finalize(context, true);
    NiPointer<NiNode> root = new NiNode;
    m_spLevel->GetScene()->SetRoot(root);
}

CAppStateMenuBase::~CAppStateMenuBase()
{
    // Cleared first, so holders of the anchor lose their way to this state before its other
    // members are released.
    m_spAnchor->Clear();
    m_spMenuAccumulator = nullptr;
    m_spSavedAccumulator = nullptr;
}

NiAlphaAccumulator* CAppStateMenuBase::GetMenuAccumulator() const { return m_spMenuAccumulator; }

NiAccumulator* CAppStateMenuBase::GetSavedAccumulator() const { return m_spSavedAccumulator; }

void CAppStateMenuBase::OnStart()
{
    NiRenderer* renderer = MenuRenderer();
    // Without an application or renderer the saved accumulator is simply null.
    m_spSavedAccumulator = renderer ? renderer->GetAccumulator() : nullptr;
    m_spMenuAccumulator = new NiAlphaAccumulator;
    NiAlphaAccumulator::SetTestedPlaneCount(0);
    ForgetKeptPress();
}

void CAppStateMenuBase::DoUpdate()
{
    // The local reference keeps the level alive until its update returns.
    CVoskRCPtr<CAppMenuLevel> level(m_spLevel);
    level->Update(LevelContext(level.Get()));
    CAppState::DoUpdate();
}

void CAppStateMenuBase::DoPreUpdate()
{
    if (!dynamic_cast<CAppStateWindowBase*>(GetSubState()))
        ForgetKeptPress();
    CAppState::DoPreUpdate();
}

void CAppStateMenuBase::KeepPress(std::int32_t key)
{
    if (m_iKeptKey < 0)
        m_iKeptKey = key;
}

std::int32_t CAppStateMenuBase::TakeKeptPress()
{
    const std::int32_t key = m_iKeptKey;
    m_iKeptKey = -1;
    return key;
}

CAppStateWindowBase* CAppStateMenuBase::GetPopup(std::int32_t, std::int32_t) { return nullptr; }

CAppStateWindowBase* CAppStateMenuBase::GetPopupText(std::int32_t, const VoskString&) { return nullptr; }

CAppStateMenu::CAppStateMenu(const VoskString& name, std::uint32_t id) : CAppStateMenuBase(name, id) {}

CAppStateMenu::~CAppStateMenu()
{
    // The windows stop while their owner still is one.
    Stop();
    // Pop-ups can be created apart from OnStart, so whatever is still held after the stop is
    // released here.
    m_spBackground = nullptr;
    m_spNavigation = nullptr;
    m_spInfo = nullptr;
    m_spYesNo = nullptr;
}

void CAppStateMenu::OnStart()
{
    // The base start comes first, so the accumulators exist before any window loads its scene or
    // opens.
    CAppStateMenuBase::OnStart();
    m_spBackground = new CWinBackground(this);
    m_spNavigation = new CWinNavigation(this);
    m_spBackground->LoadScene();
    m_spNavigation->LoadScene();
    m_spBackground->Open();
    m_spNavigation->Open();
}

void CAppStateMenu::OnStop()
{
    // The windows may never have been made, so each is checked before it is closed.
    if (m_spBackground.IsValid())
        m_spBackground->Close();
    if (m_spNavigation.IsValid())
        m_spNavigation->Close();
    m_spBackground = nullptr;
    m_spNavigation = nullptr;
    m_spInfo = nullptr;
    m_spYesNo = nullptr;
    ForgetKeptPress();
    // Comes after the windows are released, so that ini files only they were holding can be
    // dropped too.
    CVoskIniFileSystem::PurgeUnused();
}

void CAppStateMenu::DoUpdate()
{
    // The local reference keeps the window alive through its own update, even if that leads to
    // OnStop, which empties the member.
    if (CVoskRCPtr<CWinBackground> background(m_spBackground); background.IsValid())
        background->Update();
    if (CVoskRCPtr<CWinNavigation> navigation(m_spNavigation); navigation.IsValid())
        navigation->Update();
    CAppStateMenuBase::DoUpdate();
}

void CAppStateMenu::DoRender(std::uint32_t pass)
{
    // Drawn before the base renders the sub-state, so the current window appears on top; the
    // reference is held for the same reason as in DoUpdate.
    if (CVoskRCPtr<CWinBackground> background(m_spBackground); background.IsValid())
        background->Render(pass);
    if (CVoskRCPtr<CWinNavigation> navigation(m_spNavigation); navigation.IsValid())
        navigation->Render(pass);
    CAppState::DoRender(pass);
}

void CAppStateMenu::CreatePopups()
{
    CreateInfoPopup();
    CreateYesNoPopup();
}

void CAppStateMenu::CreateInfoPopup()
{
    // A repeated call replaces the pop-up with a new one, so a pointer taken earlier from
    // GetInfoPopup should not be kept across it.
    m_spInfo = new CWinInfo(this);
    m_spInfo->LoadScene();
}

void CAppStateMenu::CreateYesNoPopup()
{
    m_spYesNo = new CWinYesNo(this);
    m_spYesNo->LoadScene();
}

CWinBackground* CAppStateMenu::GetBackgroundWindow() const { return m_spBackground.Get(); }

CWinNavigation* CAppStateMenu::GetNavigationWindow() const { return m_spNavigation.Get(); }

CWinInfo* CAppStateMenu::GetInfoPopup() const { return m_spInfo.Get(); }

CWinYesNo* CAppStateMenu::GetYesNoPopup() const { return m_spYesNo.Get(); }

CAppStateWindowBase* CAppStateMenu::PopupOfKind(std::int32_t kind)
{
    // Both information kinds share one window, so asking for one kind changes the mode of a pop-up
    // already handed out for the other.
    if ((kind == CAppStateWindowBase::POPUP_INFO || kind == CAppStateWindowBase::POPUP_INFO_TWO_CHOICES) &&
        m_spInfo.IsValid()) {
        m_spInfo->SetMode(kind);
        return m_spInfo.Get();
    }
    if (kind == CAppStateWindowBase::POPUP_YES_NO && m_spYesNo.IsValid())
        return m_spYesNo.Get();
    // Reached for an unknown kind and also for a known one whose pop-up has not been created, so
    // callers must expect null.
    return nullptr;
}

CAppStateWindowBase* CAppStateMenu::GetPopup(std::int32_t kind, std::int32_t textId)
{
    CAppStateWindowBase* popup = PopupOfKind(kind);
    // The second test matters when no information pop-up exists: both pointers are then null and
    // compare equal, and the label call would go through null. Any other pop-up found is the
    // yes/no one.
    if (popup == m_spInfo.Get() && popup)
        SetLabelTextId(m_spInfo->GetMessageLabel(), textId);
    else if (popup)
        SetLabelTextId(m_spYesNo->GetQuestionLabel(), textId);
    return popup;
}

CAppStateWindowBase* CAppStateMenu::GetPopupText(std::int32_t kind, const VoskString& text)
{
    CAppStateWindowBase* popup = PopupOfKind(kind);
    // Chooses the label as GetPopup does, but sets a finished text, which also removes an id left
    // by an earlier request.
    if (popup == m_spInfo.Get() && popup)
        SetLabelText(m_spInfo->GetMessageLabel(), text);
    else if (popup)
        SetLabelText(m_spYesNo->GetQuestionLabel(), text);
    return popup;
}
