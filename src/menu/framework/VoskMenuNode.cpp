// Menu nodes and their settings (see VoskMenuNode.h).
#include "menu/framework/VoskMenuNode.h"

#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskLevelLog.h"
#include "menu/framework/VoskMenuWindow.h"

#include <cstring>

// Connects a menu node to its settings text and its animation list. LoadProperties and
// LoadAnimations both go through GetIniSection, where ResolveIni chooses between the node's own
// text and an external file before the section is looked up. What comes out goes to ReadProperties
// or, entry by entry, into the animation manager. That manager is shared state: after UnlinkAll it
// is gone, so the loading code tests for it first. The two parent searches at the end only climb
// the scene graph.
VoskMenuImplementRootTypeRecord(CVoskMenuNode);
VoskMenuImplementRootTypeRecord(CVoskMenuNodeType);

CVoskMenuNode::CVoskMenuNode(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type), m_spAnimations(new CVoskMenuAnimationManager)
{
}

CVoskMenuNode::~CVoskMenuNode()
{
    // Requests that still point into this node go with it (a holder of the
    // manager keeps only an empty queue).
    if (m_spAnimations.IsValid())
        m_spAnimations->Clear();
}

void CVoskMenuNode::UnlinkAll()
{
    // The queue is emptied before the release because another holder may keep the manager alive
    // after this node lets go.
    if (m_spAnimations.IsValid())
        m_spAnimations->Clear();
    m_spAnimations.Release();
    CVoskGameObject::UnlinkAll();
}

void CVoskMenuNode::ReadProperties(CVoskIniSection*) {}

bool VoskIsSafeMenuIniName(const char* name)
{
    // Null and empty names are turned away before strchr reads them; a colon anywhere, as in
    // "C:menu.ini", refuses the name.
    if (!name || !*name || std::strchr(name, ':'))
        return false;
    return VfsIsSafeRelative(name);
}

// The result is a raw new object, so the caller must put it in a counted pointer, as ResolveIni
// does with its slot.
CVoskIniFile* VoskMakeMenuNodeIni(const NiAVObject* node)
{
    return new CVoskIniFakeFile(node ? GetObjectName(node) : VoskString(),
                                node ? GetNodeUserText(node) : VoskString());
}

void CVoskMenuNode::ResolveIni(CVoskRCPtr<CVoskIniFile>& slot, VoskString& prefix)
{
    // Cleared first, so that each early return below leaves plain section names for the node's own
    // text.
    prefix = VoskString();
    if (slot.IsNull())
        slot = VoskMakeMenuNodeIni(GetSceneNode());
    // Only a node's own text may send it elsewhere: an external file's own
    // [General] is never followed (no chains, no loops).
    if (!dynamic_cast<CVoskIniFakeFile*>(slot.Get()))
        return;
    const CVoskIniSection* general = slot->FindSection("general");
    const CVoskIniEntry* entry = general ? general->FindEntry("ini") : nullptr;
    if (!entry)
        return;
    const VoskString file = entry->GetValue();
    if (!VoskIsSafeMenuIniName(file.GetChars())) {
        VoskLevelLog(
            "Menu node '%s': ini file '%s' is refused (outside the data folders); its own text is read",
            GetName().GetChars(), file.GetChars());
        return;
    }
    VoskString path;
    AppGetDataPath(path, file, "MenuIni");
    // A file that cannot be read is an empty one: the node's sections come
    // out empty, as they would from a file that lacks them.
    CVoskRCPtr<CVoskIniFile> external(CVoskIniFileSystem::OpenEx(path.GetChars(), false));
    if (external.IsNull()) {
        VoskLevelLog("Menu node '%s': ini file '%s' cannot be read; its sections are empty",
                     GetName().GetChars(), path.GetChars());
        // If this second attempt also gives null, slot and prefix are still those of the node's
        // own text.
        external = CVoskIniFileSystem::OpenEx(path.GetChars(), true);
        if (external.IsNull())
            return;
    }
    if (CVoskGameObjectType* type = GetType())
        type->HoldIniFile(external.Get());
    // Slot and prefix change together: for a node named "Ok", "Properties" is now looked up as
    // "Ok_Properties".
    slot = external;
    prefix = GetName() + "_";
}

CVoskIniSection* CVoskMenuNode::GetIniSection(CVoskRCPtr<CVoskIniFile>& slot, const char* name)
{
    VoskString prefix;
    ResolveIni(slot, prefix);
    return slot->GetSection((prefix + name).GetChars());
}

void CVoskMenuNode::LoadProperties(CVoskIniFile* ini)
{
    // The local slot keeps a switch to an external file from reaching the caller. LoadAnimations
    // can then be given the same ini and work out the prefix again from the node's own text.
    CVoskRCPtr<CVoskIniFile> slot(ini);
    ReadProperties(GetIniSection(slot, "Properties"));
}

void CVoskMenuNode::LoadAnimations(CVoskIniFile* ini)
{
    CVoskRCPtr<CVoskIniFile> slot(ini);
    LoadAnimations(GetIniSection(slot, "Animations"));
}

void CVoskMenuNode::LoadAnimations(const CVoskIniSection* section)
{
    CVoskRCPtr<CVoskMenuAnimationManager> manager(m_spAnimations);
    if (manager.IsNull())
        return;
    // Runs before the null test on the section, so loading from a null section still drops the
    // earlier animations.
    manager->Clear();
    manager->SetNode(GetSceneNode());
    if (!section)
        return;
    const std::uint32_t count = section->GetEntryCount();
    // The first refused entry ends the loading: if the third of five is refused, the last two are
    // not tried.
    for (std::uint32_t i = 0; i < count; ++i)
        if (!ParseAnimation(*section->GetEntryAt(i)))
            break;
}

bool CVoskMenuNode::ParseAnimation(const CVoskIniEntry& entry)
{
    if (m_spAnimations.IsNull())
        return false;
    return m_spAnimations->AddAnimation(VoskParseMenuAnimation(entry));
}

CVoskMenuNodeType::CVoskMenuNodeType(const VoskString& name) : CVoskGameObjectType(name) {}

CVoskMenuNodeType::~CVoskMenuNodeType() = default;

CVoskGameObject* FindParentGameObject(const NiAVObject* node)
{
    for (const NiAVObject* at = node ? node->GetParent() : nullptr; at; at = at->GetParent())
        if (CVoskGameObject* object = CVoskGameObjectNiNodeExtraData::FindGameObject(at))
            return object;
    return nullptr;
}

CVoskMenuWindow* FindParentWindow(const NiAVObject* node)
{
    // VoskMenuCast turns both unbound nodes and objects of other classes into null, so the climb
    // passes over them until it meets a window.
    for (const NiAVObject* at = node ? node->GetParent() : nullptr; at; at = at->GetParent())
        if (auto* window = VoskMenuCast<CVoskMenuWindow>(CVoskGameObjectNiNodeExtraData::FindGameObject(at)))
            return window;
    return nullptr;
}
