// Window base and screen window (see AppStateWindow.h).
#include "menu/game/AppStateWindow.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/frame/VoskPreload.h"
#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLoadReport.h"
#include "gamedata/AppDataManager.h"
#include "level/AppStateWrappingGameState.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuControlInteractive.h"
#include "menu/framework/VoskMenuEvent.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuActionHandler.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinBackground.h"
#include "platform/system/PlatformConsole.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <vector>

namespace {

// Menu actions count as pressed above this value.
constexpr float kActionThreshold = 0.001f;

// The cast gives null when there is no application object or it is of another class, so each
// caller tests the result before using it.
CApplication* WindowApp() { return dynamic_cast<CApplication*>(GetApplication()); }

NiRenderer* WindowRenderer()
{
    CApplication* app = WindowApp();
    return app ? app->GetRenderer() : nullptr;
}

} // namespace

// The members are set up in declared order, so the old mode is read into m_bWas before the body
// changes it. A null level counts as "not immediate" and leaves the scope without effect.
CAppMenuImmediateScope::CAppMenuImmediateScope(CAppMenuLevel* level, bool on)
    : m_spLevel(level), m_bWas(level && level->IsImmediate())
{
    if (level)
        level->SetImmediate(on);
}

// Scopes must end in the reverse order of their start, as block scopes do. With the level animated
// at first, an outer scope (on) stores false and an inner one (off) stores true; the inner end
// gives back immediate mode, the outer end the animated one.
CAppMenuImmediateScope::~CAppMenuImmediateScope()
{
    if (m_spLevel.IsValid())
        m_spLevel->SetImmediate(m_bWas);
}

// The check comes before a path is built from the name. The second argument is just the word for
// the log line and does not change the answer.
bool AppIsSafeMenuFileName(const VoskString& name, const char* what)
{
    if (CVoskPreload::IsSafeDataName(name))
        return true;
    VoskLevelLog("Menu %s '%s' refused: it leaves the data folders", what, name.GetChars());
    return false;
}

// --- Window base.

CAppStateWindowBase::CAppStateWindowBase(CAppStateMenuBase* owner, const VoskString& name,
                                         const VoskString& sceneFile)
    : CAppState(name, 0), m_spAnchor(new CVoskWeakAnchor<CAppStateWindowBase>(this)), m_kOwner(owner),
      m_sSceneFile(sceneFile), m_spScene(new CVoskNiScene)
{
}

CAppStateWindowBase::~CAppStateWindowBase()
{
    m_spAnchor->Clear();
    // The menu objects leave the owner's level with the window (a menu
    // started again makes new windows, which must not add to the old set);
    // the scene's nodes are taken from them before the scene goes.
    RemoveMenuObjects();
    // The index only goes up while children are detached, so the loop counts on DetachChild
    // leaving the other children in their slots. Empty slots read as null and are skipped.
    if (NiNode* root = m_spScene->GetRoot())
        for (unsigned int i = 0; i < root->GetArrayCount(); ++i)
            if (NiAVObject* child = root->GetAt(i))
                root->DetachChild(child);
    m_spScene->SetRoot(nullptr);
    m_kMenuWindow.Reset();
}

// Works in two passes: first strong handles to whatever is still alive, then the removal. Removing
// one object may end others, and the weak list alone would not keep them valid through the second
// loop.
void CAppStateWindowBase::RemoveMenuObjects()
{
    // Held until all are removed; the window takes its controls along.
    std::vector<CVoskGameObjectHandle> doomed;
    for (CVoskGameObjectWeak& made : m_aSceneObjects)
        if (CVoskGameObject* object = made.Get())
            doomed.emplace_back(object);
    m_aSceneObjects.clear();
    if (CVoskMenuControl* window = GetMenuWindow())
        doomed.emplace_back(window);
    // An object that has already left its level reports none and is passed over, so a second call
    // does no harm.
    for (CVoskGameObjectHandle& object : doomed)
        if (CVoskGameLevel* in = object->GetLevel())
            in->RemoveGameObject(object.Get());
}

CAppMenuLevel* CAppStateWindowBase::GetMenuLevel() const
{
    CAppStateMenuBase* owner = GetOwner();
    return owner ? owner->GetMenuLevel() : nullptr;
}

// The unchecked cast holds because m_kMenuWindow is set in two places, both with a control made by
// a CAppMenuWindowType. Code that stores another kind of control there would break it. A weak
// handle whose object is gone gives null.
CAppMenuWindow* CAppStateWindowBase::GetMenuWindow() const
{
    return static_cast<CAppMenuWindow*>(m_kMenuWindow.Get());
}

// The scene is loaded before the window control is asked for, since on a first start LoadScene is
// what makes it. Opening comes last, when the state is reset and the Visible handlers are
// attached, because those handlers move the window state on from closed.
void CAppStateWindowBase::OnStart()
{
    LoadScene();
    SetActionHandler(new CAppMenuActionHandler(this));
    m_iWindowState = WINDOW_CLOSED;
    SetSubState(nullptr);
    // A window stopped while shown is hidden at once, so that opening it
    // plays its show again.
    CAppMenuWindow* window = GetMenuWindow();
    if (window && window->GetVisible().GetRequested()) {
        CAppMenuImmediateScope immediate(GetMenuLevel(), true);
        window->SetVisible(false);
    }
    Open();
}

void CAppStateWindowBase::OnStop() { SetActionHandler(nullptr); }

// Builds the window in a fixed order: scene, menu objects, a bare window if the scene gave none,
// then the events. A refused name or a failed load does not return early but goes on to the bare
// window. If even that cannot be made, no events are registered and the next start tries again.
void CAppStateWindowBase::LoadScene()
{
    CAppMenuLevel* level = GetMenuLevel();
    if (GetMenuWindow() || !level)
        return;
    // The hooks called below are screen code and may drop the last outside reference to the
    // window; this one keeps it alive until the method returns.
    CVoskRCPtr<CAppStateWindowBase> self(this);
    if (AppIsSafeMenuFileName(m_sSceneFile, "scene")) {
        VoskString path;
        AppGetDataPath(path, m_sSceneFile, "Menu");
        VoskString error;
        if (!m_spScene->Load(path.GetChars(), error, false)) {
            VoskLevelLog("Menu window '%s': %s", GetName().GetChars(), error.GetChars());
            // The menus cannot be shown without their scenes: the game ends
            // with the reason on screen rather than a black one.
            if (CApplication* app = WindowApp(); app && !app->HasFailed()) {
                VoskTellPlayer(VoskString::Format("the menu scene %s cannot be loaded; the game cannot go on "
                                                  "(press Escape to quit)",
                                                  path.GetChars())
                                   .GetChars());
                app->FailWithReason(VoskString::Format("Cannot load the menu scene %s: %s", path.GetChars(),
                                                       error.GetChars()));
            }
        }
    }
    // Emptied before the nodes are read, because CreateMenuObjects fills it from the window node
    // and leaves it alone when that node names no ini.
    m_sSettingsIni = VoskString();
    OnSceneLoaded(*m_spScene);
    if (NiNode* root = m_spScene->GetRoot())
        CreateMenuObjects(root);
    if (!GetMenuWindow())
        CreateBareWindow();
    CAppMenuWindow* window = GetMenuWindow();
    if (!window)
        return;
    window->RefreshControls();
    // Called after the whole scene has been walked, so the bound fields have had their chance to
    // find their controls; RegisterButton, for one, needs the button to be there.
    RegisterEvents();
    AttachWindowEvents();
}

// Reads each node's name and user text as a small ini in memory. The Type in its [General] section
// picks the object type, and that type makes the menu object. A node whose type is not found makes
// nothing, but its children are still visited.
void CAppStateWindowBase::CreateMenuObjects(NiNode* root)
{
    CAppMenuLevel* level = GetMenuLevel();
    CApplication* app = WindowApp();
    // Depth first with an explicit stack: each entry is a node and the
    // control its menu objects go under.
    struct SEntry {
        NiPointer<NiNode> spNode;
        // Weak, since a hook may remove the control between the push and the pop. The children are
        // then made with a null parent.
        CVoskGameObjectWeak kParent;
        std::uint32_t uiDepth;
    };
    // Last in, first out: children A, B and C are pushed as C, B, A, so A and everything below it
    // are handled before B. A parent is always handled before its children, which the binding of
    // controls relies on.
    std::vector<SEntry> stack;
    stack.push_back({root, CVoskGameObjectWeak(), 0});
    bool reportedDepth = false;
    // The level is asked for again after each node; once it is null the walk ends and the nodes
    // still on the stack are left out.
    while (!stack.empty() && level) {
        SEntry entry = std::move(stack.back());
        stack.pop_back();
        NiNode* node = entry.spNode;
        auto* parent = static_cast<CVoskMenuControl*>(entry.kParent.Get());
        // A node that makes no control hands its own parent down. In window, plain group, button,
        // the button therefore gets the window as its parent.
        CVoskMenuControl* childParent = parent;

        const char* name = node->GetName() ? node->GetName() : "";
        CVoskRCPtr<CVoskIniFile> ini(
            new CVoskIniFakeFile(VoskString(name), VoskString(GetNodeUserTextPtr(node))));
        const VoskString typeName = ini->GetString("General", "Type", "None");
        const VoskString objectName = ini->GetString("General", "Name", "");
        CVoskGameObjectType* type = level->FindType(typeName);
        // The window type is tried before the general control type because this branch alone takes
        // the settings ini, records the window control and binds the fields.
        if (auto* windowType = dynamic_cast<CAppMenuWindowType*>(type)) {
            CVoskMenuControl* control =
                windowType->CreateControl(node, ini.Get(), parent, objectName, level, app);
            if (control) {
                const VoskString settings = ini->GetString("General", "ini", "");
                if (settings.GetLength() > 0)
                    m_sSettingsIni = settings;
                m_kMenuWindow = control;
                // Must run here, after m_kMenuWindow is set, since BindControl adds to that
                // window, and before the child nodes are popped, since their controls look for
                // fields already in the list.
                BindControls();
                childParent = control;
            }
        } else if (auto* controlType = dynamic_cast<CVoskMenuControlType*>(type)) {
            if (CVoskMenuControl* control =
                    controlType->CreateControl(node, ini.Get(), parent, objectName, level, app))
                childParent = control;
        } else if (type) {
            // These objects are put into the level here and noted in m_aSceneObjects, because
            // removing the window control would not take them along.
            if (CVoskGameObject* object = type->Create(node, ini.Get(), level, app)) {
                level->AddGameObject(object);
                m_aSceneObjects.emplace_back(object);
            }
        }
        ini.Release();
        // A hook or a type may have ended the level's owner.
        level = GetMenuLevel();

        // The root has depth 0, so nodes at depths 0 to 256 make their objects, and those at 256
        // no longer push children. The message is logged once per walk, however many branches are
        // cut.
        if (entry.uiDepth >= kMaxNodeDepth) {
            if (!reportedDepth)
                VoskLevelLog("Menu scene '%s' nests deeper than %u nodes: the deeper ones are left out",
                             m_sSceneFile.GetChars(), static_cast<unsigned>(kMaxNodeDepth));
            reportedDepth = true;
            continue;
        }
        // Children in child order: pushed last to first.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                stack.push_back({child, CVoskGameObjectWeak(childParent), entry.uiDepth + 1});
    }
}

// Needs the level to know the type "AppWindow"; without it the window control stays null, Open
// does nothing and the state remains closed.
void CAppStateWindowBase::CreateBareWindow()
{
    CAppMenuLevel* level = GetMenuLevel();
    auto* type =
        level ? dynamic_cast<CAppMenuWindowType*>(level->FindType(VoskString("AppWindow"))) : nullptr;
    if (!type)
        return;
    VoskLevelLog("Menu window '%s' has no window in '%s': it runs empty", GetName().GetChars(),
                 m_sSceneFile.GetChars());
    // After a failed load there may be no root, and the window's node needs one to hang from.
    if (!m_spScene->GetRoot()) {
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        m_spScene->SetRoot(root);
    }
    NiPointer<NiNode> node = new NiNode;
    node->SetName(GetName().GetChars());
    m_spScene->GetRoot()->AttachChild(node);
    if (CVoskMenuControl* control =
            type->CreateControl(node, nullptr, nullptr, GetName(), level, WindowApp())) {
        m_kMenuWindow = control;
        // The fields are bound as for a real scene, but no child controls follow, so screen code
        // must cope with fields that hold no control.
        BindControls();
    }
}

// Ties the window state to the Visible property: leaving false is opening, entered true is open,
// leaving true is closing and entered false is closed. Run once per window control, as LoadScene
// returns early when one exists; a second run would add every handler again.
void CAppStateWindowBase::AttachWindowEvents()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (!window)
        return;
    CVoskMenuPropertyVisible& visible = window->GetVisible();
    visible.AddLeavingFalse(CVoskMenuEvent::Bind(this, &CAppStateWindowBase::HandleShowBegin));
    visible.AddEnteredTrue(CVoskMenuEvent::Bind(this, &CAppStateWindowBase::HandleShowEnd));
    visible.AddLeavingTrue(CVoskMenuEvent::Bind(this, &CAppStateWindowBase::HandleHideBegin));
    visible.AddEnteredFalse(CVoskMenuEvent::Bind(this, &CAppStateWindowBase::HandleHideEnd));
    window->AddFocusEvent(CVoskMenuEvent::Bind(this, &CAppStateWindowBase::HandleFocus));
}

// Meant to be called from BindControls, where the window control is already recorded. Called
// earlier, it returns false and the field is not listed.
bool CAppStateWindowBase::BindControl(CVoskMenuControlField& field)
{
    CAppMenuWindow* window = GetMenuWindow();
    return window && window->AddControlField(&field);
}

// Asks for the change and no more: m_iWindowState moves when the Visible handlers run. Without a
// window control nothing happens.
void CAppStateWindowBase::Open()
{
    if (CAppMenuWindow* window = GetMenuWindow())
        window->SetVisible(true);
}

// As with Open, the state follows through the handlers. The window counts as finished in
// HandleHideEnd, not when this returns.
void CAppStateWindowBase::Close()
{
    if (CAppMenuWindow* window = GetMenuWindow())
        window->SetVisible(false);
}

// The state is tested again because the hooks run just before may have shown a pop-up or begun to
// close the window.
void CAppStateWindowBase::TellOpen()
{
    if (m_iWindowState != WINDOW_OPEN)
        return;
    if (IsShownOnOpen())
        TakeCaptureOnOpen(GetName());
    // Cleared so that the line is said for this opening too, even if no update ran in between to
    // notice that input had stopped.
    m_bSaidOpen = false;
    SayOpenWhenTakingInput();
}

// Called every update but speaks on the change alone: the flag falls while input is not taken and
// rises with the first call that finds it taken.
void CAppStateWindowBase::SayOpenWhenTakingInput()
{
    if (!IsTakingInput()) {
        m_bSaidOpen = false;
        return;
    }
    if (m_bSaidOpen)
        return;
    m_bSaidOpen = true;
    if (!GetTellStarts())
        return;
    std::printf("%sopen %s\n", PlatformConsolePrefix(), GetName().GetChars());
    // Output to a pipe is buffered, so without the flush a waiting reader would get the line late.
    std::fflush(stdout);
}

void CAppStateWindowBase::TellPress(const VoskString& what) const
{
    // With the screen lines on, a key driver can hold a key until the game
    // has taken it (a press shorter than a slow frame passes unseen).
    if (!GetTellStarts())
        return;
    std::printf("%spress %s %s\n", PlatformConsolePrefix(), GetName().GetChars(), what.GetChars());
    std::fflush(stdout);
}

// Clears what an earlier showing left behind, its held actions and its pop-up, before the hooks
// run. Refresh comes first so that OnShowBegin can change what it set.
void CAppStateWindowBase::HandleShowBegin(CVoskMenuNode*)
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    m_iWindowState = WINDOW_OPENING;
    m_aiPressedHere.clear();
    SetSubState(nullptr);
    CAppMenuImmediateScope immediate(GetMenuLevel(), true);
    Refresh();
    OnShowBegin();
}

void CAppStateWindowBase::HandleShowEnd(CVoskMenuNode*)
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    // Set before the hooks: a ShowPopup from OnActivate changes the state to pop-up, and setting
    // it to open afterwards would undo that.
    m_iWindowState = WINDOW_OPEN;
    SetSubState(nullptr);
    CAppMenuImmediateScope immediate(GetMenuLevel(), true);
    OnShowEnd();
    OnActivate();
    TellOpen();
}

// Closing also drops a running pop-up, whose result is then not reported to OnPopupResult.
void CAppStateWindowBase::HandleHideBegin(CVoskMenuNode*)
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    m_iWindowState = WINDOW_CLOSING;
    SetSubState(nullptr);
}

// OnHideEnd still sees the closing state. Finished is set last, when the hook has had its chance
// to set the result and the state is closed.
void CAppStateWindowBase::HandleHideEnd(CVoskMenuNode*)
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    OnHideEnd();
    m_iWindowState = WINDOW_CLOSED;
    SetSubState(nullptr);
    SetFinished(true);
}

void CAppStateWindowBase::HandleFocus(CVoskMenuNode* node)
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    auto* window = VoskMenuCast<CVoskMenuWindow>(node);
    OnFocusChanged(window ? window->GetFocus() : nullptr);
}

// The old pop-up is taken off and the state set to open before the hook, so a hook that shows
// another pop-up keeps it: the state is then pop-up again, and TellOpen returns at once.
void CAppStateWindowBase::FinishPopup(std::uint32_t result)
{
    SetSubState(nullptr);
    m_iWindowState = WINDOW_OPEN;
    OnPopupResult(result);
    Refresh();
    TellOpen();
}

void CAppStateWindowBase::DoUpdate()
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    switch (m_iWindowState) {
    case WINDOW_CLOSED:
    case WINDOW_OPENING:
    case WINDOW_OPEN:
    case WINDOW_CLOSING:
        CAppState::DoUpdate();
        break;
    case WINDOW_POPUP: {
        CVoskRCPtr<CAppState> popup(GetSubState());
        // No sub-state here means ShowPopup found no pop-up to run; the answer 0 comes from this
        // update rather than from inside ShowPopup, so its caller is never re-entered.
        if (popup.IsNull()) {
            FinishPopup(0);
            break;
        }
        popup->Update();
        // The pop-up's own update may have led to its removal or replacement. Its result counts
        // only while it is still the sub-state.
        if (popup->IsFinished() && GetSubState() == popup.Get())
            FinishPopup(popup->GetResult());
        break;
    }
    default:
        break;
    }
    SayOpenWhenTakingInput();
}

void CAppStateWindowBase::DoRender(std::uint32_t pass)
{
    // Relies on the order of WindowState: 1 to 4 are opening, open, closing and pop-up, while 0 is
    // closed. A new state must keep the drawn ones together.
    if (m_iWindowState < WINDOW_OPENING || m_iWindowState > WINDOW_POPUP)
        return;
    CVoskRCPtr<CAppStateWindowBase> self(this);
    CAppStateMenuBase* owner = GetOwner();
    CAppMenuWindow* window = GetMenuWindow();
    if (!owner || !window)
        return;
    // A copy, so pointing it at the menu level does not change the frame's own context.
    CVoskGameFrameContext context = AppFrameContext();
    context.m_pkLevel = owner->GetMenuLevel();
    // The renderer's accumulator in place now is given back after the draw
    // (under the pause menu it is the race's).
    NiRenderer* renderer = WindowRenderer();
    // Held by a counted pointer, as the renderer may drop its reference when the menu's
    // accumulator is put in. Every early return lies above the swap, so the old one is always
    // given back.
    NiPointer<NiAccumulator> previous = renderer ? renderer->GetAccumulator() : nullptr;
    if (renderer)
        renderer->SetAccumulator(owner->GetMenuAccumulator());
    CVoskGameObjectHandle hold(window);
    window->UpdatePassIfDue(context, static_cast<std::int32_t>(pass));
    if (CVoskRCPtr<CAppState> popup(GetSubState()); popup.IsValid()) {
        // The pop-up stands over the window's picture, not in its depth
        // (the window's texts write depth and would show through).
        if (renderer)
            renderer->ClearBuffers(nullptr, NiRenderer::CLEAR_ZBUFFER);
        popup->Render(pass);
    }
    if (renderer)
        renderer->SetAccumulator(previous);
}

void CAppStateWindowBase::DoPreUpdate()
{
    if (CVoskRCPtr<CAppState> popup(GetSubState()); popup.IsValid()) {
        popup->PreUpdate();
        return;
    }
    CVoskRCPtr<CAppStateWindowBase> self(this);
    TakeKeptPress();
    // Held for the call, because an action may stop the window, and OnStop takes the handler off
    // while it is still working through the input.
    if (CVoskRCPtr<CAppActionHandler> handler(GetActionHandler()); handler.IsValid())
        handler->ProcessInput();
}

bool CAppStateWindowBase::DoKeyPressed(CVoskInputDevice* device, std::int32_t key)
{
    if (CVoskRCPtr<CAppState> popup(GetSubState()); popup.IsValid())
        return popup->KeyPressed(device, key);
    if (!IsTakingInput() || !GetMenuWindow())
        return false;
    CVoskRCPtr<CAppStateWindowBase> self(this);
    // A kept press comes before the new one.
    TakeKeptPress();
    // Asked again, since the kept press may have closed the window or opened a pop-up; the new key
    // is then not taken here.
    return IsTakingInput() && TypeKey(device, key);
}

// The tests that can pass later come first and leave the press with the owner for another update
// or window. Once it has been taken from the owner, a missing handler or keyboard means it is
// lost.
void CAppStateWindowBase::TakeKeptPress()
{
    CAppStateMenuBase* owner = GetOwner();
    if (!owner || !owner->HasKeptPress() || !IsTakingInput())
        return;
    if (!TakesKeptPress())
        return;
    auto* handler = dynamic_cast<CAppMenuActionHandler*>(GetActionHandler());
    CVoskInputManager* input = GetInputManager();
    CVoskInputDevice* keyboard = input ? input->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    const std::int32_t key = owner->TakeKeptPress();
    if (!handler || !keyboard)
        return;
    CVoskRCPtr<CAppStateWindowBase> self(this);
    CVoskRCPtr<CAppMenuActionHandler> holdHandler(handler);
    CVoskRCPtr<CVoskBindedAction> action(handler->GetActionOfKey(key));
    // The key is offered first as typing and then as an action, whether or not the control took
    // it. The typing may close the window, hence the test that follows.
    TypeKey(keyboard, key);
    if (action.IsNull() || !IsTakingInput())
        return;
    PressAction(action.Get());
    // Still held down: PressAction has noted the action, so the later release edge is accepted in
    // HandleMenuAction.
    if (keyboard->GetControlValue(key) > 0.5f)
        return;
    // Let go already: the release follows at once, where the window still
    // takes input.
    const std::int32_t id = action->GetId();
    // Looked up again rather than assumed, because a hook run by the press may have shown the
    // window anew, which empties the list.
    const auto held = std::find(m_aiPressedHere.begin(), m_aiPressedHere.end(), id);
    if (held == m_aiPressedHere.end() || !IsTakingInput())
        return;
    m_aiPressedHere.erase(held);
    if (!OnActionReleased(id))
        if (CAppMenuWindow* window = GetMenuWindow())
            window->ForwardActionReleased(id);
}

// Without a focussed control the window control itself gets the key. Window and control are both
// held, as the key may remove either while it is being handled.
bool CAppStateWindowBase::TypeKey(CVoskInputDevice* device, std::int32_t key)
{
    CAppMenuWindow* window = GetMenuWindow();
    if (!window)
        return false;
    CVoskRCPtr<CAppStateWindowBase> self(this);
    CVoskGameObjectHandle hold(window);
    CVoskMenuControl* control = window->GetFocus();
    if (!control)
        control = window;
    CVoskGameObjectHandle holdControl(control);
    // Either shift key counts, read above 0.5 as down. With a null device the key is treated as
    // unshifted.
    const bool shift = device && (device->GetControlValue(KEYB_LSHIFT) > 0.5f ||
                                  device->GetControlValue(KEYB_RSHIFT) > 0.5f);
    if (!control->HandleInputEvent(device, key, shift))
        return false;
    const CTKeyboardIDPairList& names = CTKeyboardIDPairList::Get();
    // A key missing from the name list gives a negative index and is told as plain "key".
    const std::int32_t index = names.FindIndexById(key);
    TellPress(index >= 0 ? names.GetAt(std::uint32_t(index))->GetName() : VoskString("key"));
    return true;
}

// Handles the two edges of an action. If Accept closes one screen and is let go on the next, that
// next window does not have the id in m_aiPressedHere and ignores the release.
void CAppStateWindowBase::HandleMenuAction(CVoskBindedAction* action)
{
    if (!action)
        return;
    CVoskRCPtr<CAppStateWindowBase> self(this);
    const std::int32_t id = action->GetId();
    if (action->IsNewlyPressed(kActionThreshold)) {
        if (IsTakingInput()) {
            // The player answered this screen: a press kept from before is
            // not for it any more.
            if (CAppStateMenuBase* owner = GetOwner(); owner && !TakesKeptPress())
                owner->ForgetKeptPress();
            PressAction(action);
        } else if (CAppStateMenuBase* owner = GetOwner()) {
            auto* handler = dynamic_cast<CAppMenuActionHandler*>(GetActionHandler());
            // A negative key means no pressed key was found for the action, and nothing is kept.
            if (const std::int32_t key = handler ? handler->GetPressedKey(action) : -1; key >= 0)
                owner->KeepPress(key);
        }
    } else if (action->IsNewlyReleased(kActionThreshold)) {
        const auto held = std::find(m_aiPressedHere.begin(), m_aiPressedHere.end(), id);
        if (held == m_aiPressedHere.end())
            return;
        // Erased before the input test, so a release during a pop-up or while closing still clears
        // the entry. Left in, it would let a later release through whose press went elsewhere.
        m_aiPressedHere.erase(held);
        if (!IsTakingInput())
            return;
        if (!OnActionReleased(id))
            if (CAppMenuWindow* window = GetMenuWindow())
                window->ForwardActionReleased(id);
    }
}

void CAppStateWindowBase::PressAction(CVoskBindedAction* action)
{
    CVoskRCPtr<CAppStateWindowBase> self(this);
    const std::int32_t id = action->GetId();
    TellPress(action->GetName());
    // Noted before the hook and at most once per id: a release erases a single entry, so a
    // duplicate would outlive it.
    if (std::find(m_aiPressedHere.begin(), m_aiPressedHere.end(), id) == m_aiPressedHere.end())
        m_aiPressedHere.push_back(id);
    if (!OnActionPressed(id))
        if (CAppMenuWindow* window = GetMenuWindow())
            window->ForwardActionPressed(id);
}

// The state becomes pop-up even when none was found. The next DoUpdate then sees no sub-state and
// ends it through FinishPopup(0), so a caller gets its answer the same way in both cases.
void CAppStateWindowBase::ShowPopup(std::int32_t kind, std::int32_t textId)
{
    CAppStateMenuBase* owner = GetOwner();
    CAppStateWindowBase* popup = owner ? owner->GetPopup(kind, textId) : nullptr;
    if (popup)
        RunPopup(popup);
    m_iWindowState = WINDOW_POPUP;
}

void CAppStateWindowBase::ShowPopupText(std::int32_t kind, const VoskString& text)
{
    CAppStateMenuBase* owner = GetOwner();
    CAppStateWindowBase* popup = owner ? owner->GetPopupText(kind, text) : nullptr;
    if (popup)
        RunPopup(popup);
    m_iWindowState = WINDOW_POPUP;
}

void CAppStateWindowBase::RunPopup(CAppStateWindowBase* window)
{
    // Called from OnActivate, the level goes from immediate to animated for the start of the
    // pop-up and back to immediate for the rest of the hook.
    CAppMenuImmediateScope animated(GetMenuLevel(), false);
    SetSubState(window);
}

// --- Screen window.

CAppStateWindow::CAppStateWindow(CAppStateMenuBase* owner, const VoskString& name,
                                 const VoskString& sceneFile)
    : CAppStateWindowBase(owner, name, sceneFile)
{
}

// Stopped here while the fade and the other members still exist. Overrides in derived screens are
// no longer reached by then, so a screen with clean-up of its own in OnStop must stop itself in
// its own destructor.
CAppStateWindow::~CAppStateWindow() { Stop(); }

void CAppStateWindow::DoUpdate()
{
    CAppStateWindowBase::DoUpdate();
    m_kFade.Update(AppFrameContext().m_fDelta);
}

// The fade is drawn even when the base draws nothing, as for a closed window, so it can cover the
// screen between two windows.
void CAppStateWindow::DoRender(std::uint32_t pass)
{
    CAppStateWindowBase::DoRender(pass);
    m_kFade.Render(pass);
}

// The settings go first because they fill m_abElementSet, which SetBackgroundElement consults. In
// the other order the first dress would change elements that the file decides.
void CAppStateWindow::Refresh()
{
    ApplyRunTimeSettings();
    if (m_bHasDress)
        ApplyDress(m_kDress);
}

void CAppStateWindow::ApplyDress(const SDress& dress)
{
    for (std::int32_t element = 0; element < ELEMENT_COUNT; ++element)
        SetBackgroundElement(element, dress.m_abElements[element]);
    const std::pair<std::int32_t, const SHint*> hints[] = {{HINT_ACCEPT, &dress.m_kAccept},
                                                           {HINT_CANCEL, &dress.m_kCancel}};
    for (const auto& [slot, hint] : hints) {
        // Hint(12) has a null text and goes by id 12, while TextHint and NoHint have a text
        // pointer and take this branch. NoHint differs by being not visible.
        if (hint->m_pcText)
            SetNavigationHintText(slot, hint->m_bVisible, VoskString(hint->m_pcText));
        else
            SetNavigationHint(slot, hint->m_bVisible, hint->m_iTextId);
    }
}

// Opens and reads the ini on each Refresh. When there is no file or Enable is off, it returns
// before touching m_abElementSet, which keeps what an earlier read put there.
void CAppStateWindow::ApplyRunTimeSettings()
{
    const VoskString& name = GetSettingsIniName();
    if (name.GetLength() == 0 || !AppIsSafeMenuFileName(name, "settings file"))
        return;
    // The window node's external menu ini, where the menu framework read the
    // node's properties from: one file for both.
    VoskString path;
    AppGetDataPath(path, name, "MenuIni");
    CVoskRCPtr<CVoskIniFile> ini;
    ini = CVoskIniFileSystem::OpenEx(path.GetChars(), false);
    if (ini.IsNull() || !ini->GetBool("RunTime Settings", "Enable", false))
        return;
    struct SKey {
        const char* pcKey;
        std::int32_t iElement;
    };
    static constexpr SKey kKeys[] = {{"BackgroundEnabled", ELEMENT_PICTURE},
                                     {"BorderEnabled", ELEMENT_BORDER},
                                     {"TransparentEnabled", ELEMENT_TRANSPARENT},
                                     {"ControllerEnabled", ELEMENT_CONTROLLER},
                                     {"SelectCarEnabled", ELEMENT_SELECT_CAR}};
    for (const SKey& key : kKeys) {
        const VoskString text = ini->GetString("RunTime Settings", key.pcKey, "");
        // A key that is present decides its element whatever its value. With BorderEnabled set to
        // a false value, the border is hidden and a dress that asks for it is ignored; with the
        // key absent, the dress decides.
        m_abElementSet[key.iElement] = text.GetLength() > 0;
        if (text.GetLength() == 0)
            continue;
        CAppStateMenuBase* owner = GetOwner();
        CWinBackground* background = owner ? owner->GetBackgroundWindow() : nullptr;
        if (!background)
            continue;
        const bool visible = ini->GetBool("RunTime Settings", key.pcKey, false);
        if (key.iElement == ELEMENT_PICTURE)
            background->SetPicture(ini->GetString("RunTime Settings", "BackgroundImage", ""), visible);
        else
            background->SetElementVisible(key.iElement, visible);
    }
}

void CAppStateWindow::ClearFocus()
{
    CAppMenuWindow* window = GetMenuWindow();
    if (CVoskMenuControlInteractive* focus = window ? window->GetFocus() : nullptr)
        focus->SetFocus(false);
}

void CAppStateWindow::SetBackgroundElement(std::int32_t element, bool visible)
{
    // The range test must stand before the array is read: 0 to 4 are valid, and 5, the count, is
    // refused.
    if (element < 0 || element >= ELEMENT_COUNT || m_abElementSet[element])
        return;
    CAppStateMenuBase* owner = GetOwner();
    if (CWinBackground* background = owner ? owner->GetBackgroundWindow() : nullptr)
        background->SetElementVisible(element, visible);
}

// Exactly one of the two pointers is given, here the id and in SetNavigationHintText the text,
// which tells SetHint the source to use.
void CAppStateWindow::SetNavigationHint(std::int32_t slot, bool visible, std::int32_t textId)
{
    CAppStateMenuBase* owner = GetOwner();
    if (CWinNavigation* navigation = owner ? owner->GetNavigationWindow() : nullptr)
        navigation->SetHint(slot, visible, &textId, nullptr);
}

void CAppStateWindow::SetNavigationHintText(std::int32_t slot, bool visible, const VoskString& text)
{
    CAppStateMenuBase* owner = GetOwner();
    if (CWinNavigation* navigation = owner ? owner->GetNavigationWindow() : nullptr)
        navigation->SetHint(slot, visible, nullptr, &text);
}

bool CAppStateWindow::RegisterButton(CVoskMenuControlField& field, CVoskMenuEvent* click, FocusSound sound)
{
    // Takes a reference at once, so a click event just made by the caller is freed on the early
    // return and not leaked.
    CVoskRCPtr<CVoskMenuEvent> hold(click);
    auto* button = field.GetControlAs<CVoskMenuControlButton>();
    if (!button)
        return false;
    button->AddClickEvent(click);
    CVoskMenuEvent* focus =
        CVoskMenuEvent::Bind<CAppStateWindow>(this, &CAppStateWindow::PlayFocusSoundEvent);
    if (sound == FOCUS_SOUND_ON_LEAVE)
        button->GetFocussed().AddLeavingTrue(focus);
    else
        button->GetFocussed().AddEnteredTrue(focus);
    return true;
}

namespace {

// Without a sound engine the call does nothing, so the menus work silently.
void PlayMenuSound(const char* type)
{
    if (CSndEngine* engine = CSndEngine::GetInstance())
        engine->PlayOneShot(type);
}

} // namespace

// Returns true so that an action hook can return the call directly and the action is not forwarded
// to the window control. The window is not yet finished at that point.
bool CAppStateWindow::AcceptAndClose()
{
    PlayConfirmSound();
    Close();
    return true;
}

bool CAppStateWindow::BackAndClose()
{
    PlayCancelSound();
    Close();
    return true;
}

void CAppStateWindow::PlayConfirmSound() { PlayMenuSound("Confirm"); }
void CAppStateWindow::PlayCancelSound() { PlayMenuSound("Cancel"); }
void CAppStateWindow::PlayDeniedSound() { PlayMenuSound("Denied"); }
void CAppStateWindow::PlaySelectionSound() { PlayMenuSound("Selection"); }
void CAppStateWindow::PlayFocusSound() { PlayMenuSound("Focus"); }
