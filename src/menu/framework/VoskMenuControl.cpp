// Menu control base and control factory (see VoskMenuControl.h).
#include "menu/framework/VoskMenuControl.h"

#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskArrayRemove.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

// Turns annotated scene nodes into menu controls and gives them their shared behaviour.
// CreateObject settles the name and the nearest control above the node; CreateControl then makes
// the control, links it into the level and the control tree, loads its animations and properties
// and ties it to its window. From then on Visible and Enabled decide the state names, and the
// Visible handlers cull or un-cull the scene node. Input and actions pass to the window found by
// climbing the parent links.
VoskMenuImplementTypeRecord(CVoskMenuControl, CVoskMenuNode);
VoskMenuImplementTypeRecord(CVoskMenuControlType, CVoskMenuNodeType);

bool CVoskMenuPropertyVisible::Apply(const bool& value)
{
    CVoskMenuControl* owner = GetOwner();
    if (!owner)
        return true;
    const CVoskMenuLevel* level = owner->GetMenuLevel();
    // In all other cases the node is left to the handlers registered in the control's constructor,
    // so a hide can play its animation before the node is culled.
    if (owner->IsReadingProperties() || (level && level->IsImmediate())) {
        if (value)
            owner->ShowNode();
        else
            owner->HideNode();
    }
    return true;
}

// --- Control.

CVoskMenuControl::CVoskMenuControl(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuNode(name, type), m_kEnabled("Enabled", true, true), m_kVisible("Visible", false, true),
      m_kContextHelp("ContextHelp", VoskString(), false), m_kContextHelpId("ContextHelpID", -1, false)
{
    // SetOwner enters each property in m_aProperties through AddProperty; ReadProperties can only
    // find the ones listed there.
    m_kEnabled.SetOwner(this);
    m_kVisible.SetOwner(this);
    m_kContextHelp.SetOwner(this);
    m_kContextHelpId.SetOwner(this);
    // The node has to be un-culled before the show animation starts, and may be culled only after
    // the hide animation has ended, hence one leaving and one entered event.
    m_kVisible.AddLeavingFalse(CVoskMenuEvent::Bind<CVoskMenuControl>(this, &CVoskMenuControl::ShowNode));
    m_kVisible.AddEnteredFalse(CVoskMenuEvent::Bind<CVoskMenuControl>(this, &CVoskMenuControl::HideNode));
}

CVoskMenuControl::~CVoskMenuControl() { ReleaseLinks(); }

// Runs from both UnlinkAll and the destructor, so it must bear being called twice; the second time
// it finds the links already empty.
void CVoskMenuControl::ReleaseLinks()
{
    m_kParent.Reset();
    // A field that holds another control by now is left alone, since unbinding it would cut that
    // control's link.
    if (m_pkField && m_pkField->GetControl() == this)
        m_pkField->Unbind();
    m_pkField = nullptr;
    m_aChildren.RemoveAll(true);
}

void CVoskMenuControl::UnlinkAll()
{
    ReleaseLinks();
    CVoskMenuNode::UnlinkAll();
}

void CVoskMenuControl::Update(const CVoskGameFrameContext& context)
{
    // The counted pointer keeps the manager alive until its own Update returns, even if the
    // control goes away meanwhile.
    CVoskRCPtr<CVoskMenuAnimationManager> manager(GetAnimationManager());
    if (manager.IsValid()) {
        // A handler run by the animations may destroy this control.
        CVoskGameObjectWeak self(this);
        manager->Update(context);
        if (!self.Get())
            return;
    }
    CVoskGameObject::Update(context);
}

void CVoskMenuControl::ReadProperties(CVoskIniSection* section)
{
    // While this is set, a Visible entry switches the node at once through
    // CVoskMenuPropertyVisible::Apply instead of waiting for a transition.
    m_ucReading = 1;
    const std::uint32_t count = section ? section->GetEntryCount() : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const CVoskIniEntry* entry = section->GetEntryAt(i);
        const VoskString key = entry->GetKey();
        if (CVoskMenuPropertyBase* property = FindProperty(key.GetChars()))
            property->LoadFromText(*entry);
    }
    // Lowered before the hook, so values set in OnPropertiesRead are treated as ordinary changes.
    // The hook runs even when section is null.
    m_ucReading = 0;
    OnPropertiesRead(section);
}

void CVoskMenuControl::GetStateName(VoskString& out, std::int32_t which) const
{
    // Visible is tested first: a hidden control reports Invisible whatever its Enabled value is.
    if (!m_kVisible.Get(which))
        out = kMenuStateInvisible;
    else if (!m_kEnabled.Get(which))
        out = kMenuStateVisible;
    else
        out = kMenuStateEnabled;
}

void CVoskMenuControl::GetTransitionName(VoskString& out) const
{
    VoskString target;
    // GetStateName is virtual, so derived states take part too. An enabled control with Visible
    // committed false and targeted true gives "Invisible_TO_Enabled".
    GetStateName(out, COMMITTED);
    GetStateName(target, TARGET);
    out += kMenuTransitionJoin;
    out += target;
}

bool CVoskMenuControl::HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift)
{
    CVoskMenuWindow* window = GetWindow();
    // A window's GetWindow answers the window itself, so without the test against this the call
    // could come back here endlessly.
    return window && window != this && window->HandleInputEvent(device, key, shift);
}

bool CVoskMenuControl::HandleInputEventAlt(CVoskInputDevice* device, std::int32_t key, bool shift)
{
    CVoskMenuWindow* window = GetWindow();
    return window && window != this && window->HandleInputEventAlt(device, key, shift);
}

// False tells an overriding class that the window did not take the action, and it may then decide
// for itself.
bool CVoskMenuControl::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    CVoskMenuWindow* window = GetWindow();
    return window && window != this && window->OnActionPressed(action, extra);
}

bool CVoskMenuControl::OnActionReleased(std::int32_t action, std::int32_t extra)
{
    CVoskMenuWindow* window = GetWindow();
    return window && window != this && window->OnActionReleased(action, extra);
}

// The climb starts at the parent, so this version never returns the control itself. Classes
// derived from the window class match as well.
CVoskMenuWindow* CVoskMenuControl::GetWindow() const
{
    // Parent chains are short; the walk is bounded anyway against a cycle.
    const CVoskMenuControl* at = GetParentControl();
    for (std::uint32_t steps = 0; at && steps < 4096; ++steps) {
        if (at->DerivesFrom(&CVoskMenuWindow::ms_kMenuTypeRecord))
            return static_cast<CVoskMenuWindow*>(const_cast<CVoskMenuControl*>(at));
        at = at->GetParentControl();
    }
    return nullptr;
}

// The flag and OnNodeShown follow even without a scene node or when the node is already shown, so
// overrides must accept repeated calls.
void CVoskMenuControl::ShowNode(CVoskMenuNode*)
{
    if (NiAVObject* node = GetSceneNode())
        node->SetAppCulled(false);
    m_ucNodeHidden = 0;
    OnNodeShown(true);
}

void CVoskMenuControl::HideNode(CVoskMenuNode*)
{
    if (NiAVObject* node = GetSceneNode())
        node->SetAppCulled(true);
    m_ucNodeHidden = 1;
    OnNodeShown(false);
}

void CVoskMenuControl::SetParentControl(CVoskMenuControl* parent)
{
    m_kParent = parent;
    // With a full list the control still keeps its parent, so it finds its window, but walks over
    // the parent's children miss it.
    if (parent && !parent->m_aChildren.Add(CVoskGameObjectWeak(this)))
        VoskLevelLog("Menu control '%s' has too many children: '%s' is not listed",
                     parent->GetName().GetChars(), GetName().GetChars());
}

CVoskMenuLevel* CVoskMenuControl::GetMenuLevel() const { return dynamic_cast<CVoskMenuLevel*>(GetLevel()); }

// A property left out here is unknown to FindProperty, so its key in the settings is passed over.
bool CVoskMenuControl::AddProperty(CVoskMenuPropertyBase* property)
{
    if (m_aProperties.Add(property))
        return true;
    VoskLevelLog("Menu control '%s' has too many properties: '%s' is left out", GetName().GetChars(),
                 property->GetName().GetChars());
    return false;
}

void CVoskMenuControl::RemoveProperty(CVoskMenuPropertyBase* property)
{
    VoskArrayRemove(m_aProperties, property);
}

CVoskMenuPropertyBase* CVoskMenuControl::FindProperty(const char* name) const
{
    for (CVoskMenuPropertyBase* property : m_aProperties)
        if (VoskMenuNamesEqual(property->GetName().GetChars(), name))
            return property;
    return nullptr;
}

// --- Control type.

CVoskMenuControlType::CVoskMenuControlType(const VoskString& name) : CVoskMenuNodeType(name) {}

CVoskMenuControlType::~CVoskMenuControlType() = default;

CVoskMenuControl* CVoskMenuControlType::CreateControlObject(const VoskString&) { return nullptr; }

CVoskMenuControl* CVoskMenuControlType::CreateControl(NiAVObject* node, CVoskIniFile* ini,
                                                      CVoskMenuControl* parent, const VoskString& name,
                                                      CVoskGameLevel* level, CApplication* application)
{
    // Keeps the scene node alive for the whole build, whatever the hooks called below do with it.
    NiPointer<NiAVObject> hold(node);
    CVoskMenuControl* control = CreateControlObject(name);
    if (!control)
        return nullptr;
    if (level)
        level->AddGameObject(control);
    // Must come before the window lookup below, because GetWindow climbs these parent links.
    if (parent)
        control->SetParentControl(parent);
    // Shown first; a false Visible read further down can cull the node again.
    if (node)
        node->SetAppCulled(false);
    control->SetNode(node, control->GetVizType());
    // The node's settings are found once for both readers.
    CVoskRCPtr<CVoskIniFile> slot(ini);
    VoskString prefix;
    control->ResolveIni(slot, prefix);
    // The prefix goes straight in front of the section name: "Foo" would give "FooAnimations" and
    // "FooProperties", an empty one the plain names.
    control->LoadAnimations(slot->GetSection((prefix + "Animations").GetChars()));
    control->ReadProperties(slot->GetSection((prefix + "Properties").GetChars()));

    if (auto* window = VoskMenuCast<CVoskMenuWindow>(control)) {
        control->SetPassEnabled(true);
        window->CollectCameras(application);
        window->OnWindowCreated(application);
    } else if (CVoskMenuWindow* owner = control->GetWindow()) {
        // Fields have to be in the window's list by now; a control that finds none of its name
        // simply stays unbound.
        if (CVoskMenuControlField* field = owner->FindControlField(name.GetChars()))
            field->Bind(control);
        control->SetPassEnabled(false);
        // The update parent is a game object found from the scene node and need not be a control,
        // unlike the parent control set above. The test keeps the control from becoming its own
        // parent.
        CVoskGameObject* updateParent = FindParentGameObject(node);
        if (updateParent && updateParent != control)
            control->SetParent(updateParent);
        control->SetOwner(owner);
    }
    // Queued after the properties are read, so the values that decide the control's state are
    // already in place.
    if (CVoskMenuAnimationManager* manager = control->GetAnimationManager())
        manager->Queue(new CVoskMenuAnimationControlRef(control, true, true, false));
    control->OnCreated();
    return control;
}

CVoskGameObject* CVoskMenuControlType::CreateObject(NiAVObject* node, CVoskIniFile* ini,
                                                    CVoskGameLevel* level, CApplication* application)
{
    // Without a parsed text the node's own is read (it may send the control
    // to an external file).
    CVoskRCPtr<CVoskIniFile> text(ini);
    if (text.IsNull())
        text = VoskMakeMenuNodeIni(node);
    VoskString name = text->GetString("General", "Name", "");
    // A node called "Button01" without a Name entry gives a control named "Button01"; with
    // neither, the name stays empty.
    if (name.GetLength() == 0 && node && node->GetName())
        name = node->GetName();
    CVoskMenuControl* parent = nullptr;
    // Objects that are not controls are climbed past. Only controls already bound count, so a
    // parent has to be created before its children.
    for (const NiAVObject* at = node ? node->GetParent() : nullptr; at && !parent; at = at->GetParent())
        parent = VoskMenuCast<CVoskMenuControl>(CVoskGameObjectNiNodeExtraData::FindGameObject(at));
    return CreateControl(node, text.Get(), parent, name, level, application);
}
