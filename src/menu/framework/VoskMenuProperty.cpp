// Menu properties (see VoskMenuProperty.h).
#include "menu/framework/VoskMenuProperty.h"

#include "app/text/VoskNiFont.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <algorithm>

// Supplies the parts of menu properties that need the full control, level and window classes,
// which the header only names. The header's templates call in here: Set asks ChangesAtOnce whether
// to queue, queued references go through QueueOnOwner, and Begin and Commit run handlers through
// Fire. Each LoadFromText parses an entry and hands the result to TakeLoaded. Fonts, controls and
// nodes are found through the owner, so SetOwner has to come before they are loaded.
VoskMenuImplementTypeRecord(CVoskMenuPropertyBase, CVoskMenuObject);

// --- Base.

CVoskMenuPropertyBase::CVoskMenuPropertyBase(const char* name, bool animated)
    : m_sName(name), m_ucAnimated(animated ? 1 : 0)
{
}

CVoskMenuPropertyBase::~CVoskMenuPropertyBase()
{
    // Leaves the owner's list so that the control does not keep a property that no longer exists.
    if (m_pkOwner)
        m_pkOwner->RemoveProperty(this);
}

void CVoskMenuPropertyBase::SetOwner(CVoskMenuControl* owner)
{
    if (owner == m_pkOwner)
        return;
    if (m_pkOwner)
        m_pkOwner->RemoveProperty(this);
    // Set before AddProperty so that the control already sees itself as owner during the call. If
    // it refuses, the property ends up with no owner; the old one is not restored.
    m_pkOwner = owner;
    if (owner && !owner->AddProperty(this))
        m_pkOwner = nullptr;
}

bool CVoskMenuPropertyBase::ChangesAtOnce() const
{
    // Without a manager, as after the control's UnlinkAll, nothing could play a queued change, so
    // it has to be taken directly.
    if (!m_pkOwner || !m_pkOwner->GetAnimationManager())
        return true;
    const CVoskMenuLevel* level = m_pkOwner->GetMenuLevel();
    // A control that has a manager but no menu level answers false, so its animated changes are
    // queued.
    return level && level->IsImmediate();
}

bool CVoskMenuPropertyBase::Fire(const CVoskMenuEventList& list)
{
    if (list.IsEmpty())
        return true;
    if (!m_pkOwner) {
        InvokeMenuEvents(list, nullptr, nullptr);
        return true;
    }
    // The handle outlives a handler that destroys the owner (and this).
    CVoskGameObjectWeak owner(m_pkOwner);
    InvokeMenuEvents(list, m_pkOwner, m_pkOwner);
    // Reads only the local handle, because this property may already be destroyed and m_pkOwner
    // with it.
    return owner.Get() != nullptr;
}

void CVoskMenuPropertyBase::QueueOnOwner(CVoskMenuAnimationRef* reference)
{
    // A new reference starts with a count of zero. Holding it here means that one which finds no
    // manager is freed on return, so callers can pass the result of new directly.
    CVoskRCPtr<CVoskMenuAnimationRef> hold(reference);
    CVoskMenuAnimationManager* manager = m_pkOwner ? m_pkOwner->GetAnimationManager() : nullptr;
    if (manager && reference)
        manager->Queue(reference);
}

CVoskGameObject* VoskMenuPropertyOwnerObject(CVoskMenuPropertyBase* property)
{
    return property ? property->GetOwner() : nullptr;
}

CVoskMenuAnimation* VoskMenuTransitionOf(CVoskGameObject* owner, CVoskMenuAnimationManager* manager)
{
    // The cast relies on the owner having come from VoskMenuPropertyOwnerObject, which starts from
    // a CVoskMenuControl. A dead owner arrives as null and ends at the next test.
    auto* control = static_cast<CVoskMenuControl*>(owner);
    if (!control || !manager)
        return nullptr;
    VoskString name;
    control->GetTransitionName(name);
    return manager->FindAnimation(name.GetChars());
}

CVoskMenuAnimationRef* VoskMenuMakeIdleRef(CVoskMenuPropertyBase* property)
{
    CVoskMenuControl* owner = property ? property->GetOwner() : nullptr;
    // A null result is fine for QueueIdle, since QueueOnOwner ignores a null reference.
    return owner ? new CVoskMenuAnimationControlRef(owner, true, true, false) : nullptr;
}

// --- Bool.

CVoskMenuPropertyBool::CVoskMenuPropertyBool(const char* name, bool defaultValue, bool animated)
    : CVoskMenuProperty<bool>(name, defaultValue, animated)
{
}

CVoskMenuPropertyBool::~CVoskMenuPropertyBool() = default;

void CVoskMenuPropertyBool::LoadFromText(const CVoskIniEntry& entry)
{
    TakeLoaded(entry.GetValue().ToBool());
}

void CVoskMenuPropertyBool::Commit()
{
    // Committed still holds the old value while these handlers run; the base Commit updates it
    // after the changed handlers.
    if (!Fire(m_aValues[TARGET] ? m_kEnteredTrue : m_kEnteredFalse))
        return;
    CVoskMenuProperty<bool>::Commit();
}

bool CVoskMenuPropertyBool::BeginAndSurvive()
{
    // StartChange calls this before storing the new value, so TARGET is still the state being
    // left: going from false to true runs m_kLeavingFalse. A false result must stop everything, as
    // the members may be gone.
    if (!Fire(m_aValues[TARGET] ? m_kLeavingTrue : m_kLeavingFalse))
        return false;
    return Fire(m_kChanging);
}

// --- Numbers and texts.

void CVoskMenuPropertyInt::LoadFromText(const CVoskIniEntry& entry) { TakeLoaded(entry.GetValue().ToInt()); }

void CVoskMenuPropertyChar::LoadFromText(const CVoskIniEntry& entry) { TakeLoaded(entry.GetValueChars()[0]); }

void CVoskMenuPropertyFloat::LoadFromText(const CVoskIniEntry& entry)
{
    // Only whole hundredths are read: "150" gives 1.5, while "1.5" stops at the 1 and gives 0.01.
    TakeLoaded(static_cast<float>(entry.GetValue().ToInt()) * 0.01f);
}

void CVoskMenuPropertyNiPoint2::LoadFromText(const CVoskIniEntry& entry)
{
    const char* value = entry.GetValueChars();
    // "50,25" gives (0.5, 0.25), and "50" alone gives (0.5, 0).
    TakeLoaded(NiPoint2(static_cast<float>(VoskListItemInt(value, 0)) * 0.01f,
                        static_cast<float>(VoskListItemInt(value, 1)) * 0.01f));
}

void CVoskMenuPropertyNiColorA::LoadFromText(const CVoskIniEntry& entry)
{
    const char* value = entry.GetValueChars();
    float items[4];
    // Clamped before scaling, which keeps each channel within 0 to 1: 300 becomes 255 and then
    // 1.0.
    for (std::int32_t i = 0; i < 4; ++i)
        items[i] = static_cast<float>(std::clamp(VoskListItemInt(value, i), 0, 255)) * (1.0f / 255.0f);
    TakeLoaded(NiColorA(items[0], items[1], items[2], items[3]));
}

void CVoskMenuPropertyString::LoadFromText(const CVoskIniEntry& entry) { TakeLoaded(entry.GetValue()); }

// --- Links by name.

CVoskMenuPropertyFont::CVoskMenuPropertyFont(const char* name, bool animated)
    : CVoskMenuProperty(name, CVoskRCPtr<CVoskNiFont>(), animated)
{
}

CVoskMenuPropertyFont::~CVoskMenuPropertyFont() = default;

void CVoskMenuPropertyFont::LoadFromText(const CVoskIniEntry& entry)
{
    CVoskMenuLevel* level = GetOwner() ? GetOwner()->GetMenuLevel() : nullptr;
    CVoskNiFontMgr* fonts = level ? level->GetFontManager() : nullptr;
    // With no owner, level or font manager, a null font replaces the default in all three slots.
    TakeLoaded(CVoskRCPtr<CVoskNiFont>(fonts ? fonts->FindFont(entry.GetValueChars()) : nullptr));
}

CVoskMenuPropertyControl::CVoskMenuPropertyControl(const char* name, bool animated)
    : CVoskMenuProperty(name, CVoskMenuFieldHandle(), animated)
{
}

CVoskMenuPropertyControl::~CVoskMenuPropertyControl() = default;

void CVoskMenuPropertyControl::LoadFromText(const CVoskIniEntry& entry)
{
    CVoskMenuWindow* window = GetOwner() ? GetOwner()->GetWindow() : nullptr;
    // A control without a window stores an empty handle, which GetField later reads as null.
    TakeLoaded(CVoskMenuFieldHandle(window ? window->FindControlField(entry.GetValueChars()) : nullptr));
}

CVoskMenuControl* CVoskMenuPropertyControl::GetControl(std::int32_t index) const
{
    // The field can have died since loading, or have no control bound to it, so callers must
    // expect null in both cases.
    CVoskMenuControlField* field = GetField(index);
    return field ? field->GetControl() : nullptr;
}

CVoskMenuPropertyNode::CVoskMenuPropertyNode(const char* name, bool animated)
    : CVoskMenuProperty(name, NiPointer<NiNode>(), animated)
{
}

CVoskMenuPropertyNode::~CVoskMenuPropertyNode() = default;

void CVoskMenuPropertyNode::LoadFromText(const CVoskIniEntry& entry)
{
    NiAVObject* scene = GetOwner() ? GetOwner()->GetSceneNode() : nullptr;
    // The search runs once, at load, so a node attached to the scene later is not picked up until
    // the entry is loaded again.
    NiAVObject* found = scene ? scene->FindByName(entry.GetValueChars()) : nullptr;
    TakeLoaded(NiPointer<NiNode>(NiDynamicCast<NiNode>(found)));
}
