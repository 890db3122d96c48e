// Focus follower (see VoskMenuFocusFollower.h).
#include "menu/framework/VoskMenuFocusFollower.h"

#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuWindow.h"

// Moves one scene object between the controls of a window by playing animations named after them.
// The first Update binds to the enclosing window; from then on the window's focus events append
// move names to a queue. Each Update advances the current animation and, once that has finished,
// takes the next queued move or, with none waiting, the focussed control's own name. The
// remembered focus name joins the two sides: it is the start of the next move and the animation to
// rest in.
VoskMenuImplementTypeRecord(CVoskMenuFocusFollower, CVoskMenuNode);
VoskMenuImplementTypeRecord(CVoskMenuFocusFollowerType, CVoskMenuNodeType);

namespace {

// No window and no focus both give an empty name, so gaining the focus on "OK" from nothing makes
// the move "_TO_OK".
VoskString FocusNameOf(const CVoskMenuWindow* window)
{
    const CVoskMenuControlInteractive* focus = window ? window->GetFocus() : nullptr;
    return focus ? focus->GetName() : VoskString();
}

} // namespace

CVoskMenuFocusFollower::CVoskMenuFocusFollower(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuNode(name, type)
{
}

CVoskMenuFocusFollower::~CVoskMenuFocusFollower() = default;

CVoskMenuWindow* CVoskMenuFocusFollower::GetWindow() const
{
    return static_cast<CVoskMenuWindow*>(m_kWindow.Get());
}

void CVoskMenuFocusFollower::Bind()
{
    // Set before the search, so a follower that finds no window does not search again on each
    // Update.
    m_ucBound = 1;
    NiAVObject* node = GetSceneNode();
    NiAVObject* parent = node ? node->GetParent() : nullptr;
    CVoskMenuWindow* window =
        parent ? VoskMenuCast<CVoskMenuWindow>(CVoskGameObjectNiNodeExtraData::FindGameObject(parent))
               : nullptr;
    if (!window && parent)
        window = FindParentWindow(parent);
    if (!window)
        return;
    m_kWindow = window;
    window->AddFocusEvent(
        CVoskMenuEvent::Bind<CVoskMenuFocusFollower>(this, &CVoskMenuFocusFollower::OnFocusChanged));
    // The present focus is the starting point: no move is queued for a focus set before binding.
    m_sFocusName = FocusNameOf(window);
    SetParent(window);
}

void CVoskMenuFocusFollower::OnFocusChanged(CVoskMenuNode*)
{
    const VoskString now = FocusNameOf(GetWindow());
    if (now == m_sFocusName)
        return;
    // Moves chain, each starting where the last one ended: focus going from "A" to "B" to "C"
    // queues "A_TO_B" and then "B_TO_C".
    if (!m_aMoves.Add(m_sFocusName + kMenuTransitionJoin + now))
        VoskLevelLog("Focus follower '%s': too many moves waiting, one is left out", GetName().GetChars());
    m_sFocusName = now;
}

void CVoskMenuFocusFollower::Update(const CVoskGameFrameContext& context)
{
    if (!m_ucBound)
        Bind();
    // Without a manager the moves stay queued.
    if (CVoskRCPtr<CVoskMenuAnimationManager> manager(GetAnimationManager()); manager.IsValid()) {
        if (m_sAnimationName.GetLength() > 0) {
            if (VoskMenuNamesEqual(manager->GetPlayedName().GetChars(), m_sAnimationName.GetChars()))
                manager->AdvancePlayed(context, false);
            else // a name the scene lacks plays nothing and sets the marker to time 0
                manager->Play(m_sAnimationName.GetChars(), context);
        }
        // Nothing played counts as finished, so a move the scene lacks cannot block the queue. A
        // waiting move does not cut the running animation short, and a name chosen here starts on
        // the next Update.
        const CVoskMenuAnimation* played = manager->GetPlayed();
        if (!played || played->IsFinished()) {
            if (!m_aMoves.IsEmpty()) {
                m_sAnimationName = m_aMoves[0];
                m_aMoves.RemoveAt(0);
            } else {
                // Lets go of the finished animation so that the same name can be started again,
                // which repeats the control's animation while the focus stays.
                manager->ReleasePlayed();
                m_sAnimationName = m_sFocusName;
            }
        }
    }
    CVoskMenuNode::Update(context);
}

CVoskMenuFocusFollowerType::CVoskMenuFocusFollowerType(const VoskString& name) : CVoskMenuNodeType(name) {}

CVoskMenuFocusFollowerType::~CVoskMenuFocusFollowerType() = default;

CVoskGameObject* CVoskMenuFocusFollowerType::CreateObject(NiAVObject* node, CVoskIniFile* ini,
                                                          CVoskGameLevel* level, CApplication*)
{
    // Keeps the node alive until the set-up below is done.
    NiPointer<NiAVObject> hold(node);
    VoskString name = ini ? ini->GetString("General", "Name", "") : VoskString();
    if (name.GetLength() == 0)
        name = VoskString::Format("FocusFollower%u", GetInstanceCount());
    auto* follower = new CVoskMenuFocusFollower(name, this);
    if (level)
        level->AddGameObject(follower);
    follower->SetNode(node, follower->GetVizType());
    follower->LoadAnimations(ini);
    return follower;
}
