// Scene-node chores of the front-end screens (see FrontEndNodes.h).
#include "menu/game/frontend/FrontEndNodes.h"

#include "app/frame/Application.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiTexturingProperty.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlField.h"

// Small helpers that work on a node, a control or the settings file and simply do nothing, or
// return an empty list, when one of these is missing.
void AppSetNodePicture(NiAVObject* node, NiTexturingProperty* picture)
{
    if (!node)
        return;
    // Removed first so that the new picture does not sit beside an old texturing property; with a
    // null picture this alone clears the node's own texture.
    node->RemoveProperty(NiProperty::TEXTURING);
    if (picture)
        node->AttachProperty(picture);
    AppUpdateNode(node);
}

void AppUpdateNode(NiAVObject* node)
{
    if (!node)
        return;
    node->Update(-1.0f, true);
    // A property attached or removed above takes effect on the geometry below only through this
    // call.
    node->UpdatePropertyState();
    node->UpdateEffectState();
}

void AppShowField(const CVoskMenuControlField& field, bool shown)
{
    if (CVoskMenuControl* control = field.GetControl())
        control->SetVisible(shown);
}

CVoskArray<std::int32_t> AppMainSettingsIds(const char* section, const char* key)
{
    CVoskArray<std::int32_t> ids;
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr;
    CVoskIniSection* found = settings ? settings->FindSection(section) : nullptr;
    const CVoskIniEntry* entry = found ? found->FindEntry(key) : nullptr;
    if (!entry)
        return ids;
    const char* list = entry->GetValueChars();
    const int count = VoskListItemCount(list);
    // A failed Add ends the loop, so the caller gets the ids read up to then.
    for (int i = 0; i < count; ++i)
        if (!ids.Add(VoskListItemInt(list, i)))
            break;
    return ids;
}
