// Menu nodes: the menu objects that live in a menu level and are bound to a
// scene node (controls, windows, texts, overlay elements), their factory
// base, and the binding of a node to the ini text its scene node carries.
// A node's settings are the sections "Properties" and "Animations" of that
// text; [General] "ini" moves them to "<Name>_Properties" and
// "<Name>_Animations" of an external menu ini file (kind "MenuIni").
#pragma once

#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "menu/framework/VoskMenuAnimation.h"
#include "menu/framework/VoskMenuObject.h"

class CVoskMenuWindow;

class CVoskMenuNode : public CVoskGameObject {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    // The animation manager is made here and lives as long as the node (or
    // until UnlinkAll).
    CVoskMenuNode(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuNode() override;

    void UnlinkAll() override;

    // The class's menu record; every derived node class returns its own.
    virtual const NiTypeRecord* GetTypeRecord() const { return &ms_kMenuTypeRecord; }
    // Reads the node's "Properties" section; nothing here.
    virtual void ReadProperties(CVoskIniSection* section);

    // True for the node's own record and every record up its base chain.
    bool DerivesFrom(const NiTypeRecord* record) const { return GetTypeRecord()->DerivesFrom(record); }
    NiAVObject* GetSceneNode() const { return GetNode(); }
    // Null only after UnlinkAll.
    CVoskMenuAnimationManager* GetAnimationManager() const { return m_spAnimations.Get(); }

    // The file that holds the node's settings, and the prefix of its section
    // names. An empty slot first gets the node's own text (an empty text
    // without a scene node). When the slot's node text names an external file
    // in [General] "ini", the slot is replaced by that file (kept open by the
    // node's type) and the prefix is "<Name>_". A name that would leave the
    // data folders, or a file that cannot be read, is reported and the node's
    // own text is read.
    void ResolveIni(CVoskRCPtr<CVoskIniFile>& slot, VoskString& prefix);
    // The named section of the node's settings (ResolveIni, then the section
    // "<prefix><name>"). A missing section is added empty.
    CVoskIniSection* GetIniSection(CVoskRCPtr<CVoskIniFile>& slot, const char* name);
    // "Properties" into ReadProperties; a null ini reads the node's own.
    void LoadProperties(CVoskIniFile* ini);
    // Clears the manager, makes the scene node its node and appends one
    // animation per "Animations" entry, in order.
    void LoadAnimations(CVoskIniFile* ini);
    // The same from a section already looked up (null: none).
    void LoadAnimations(const CVoskIniSection* section);
    // One "Animations" entry into the manager; false when the list is full.
    bool ParseAnimation(const CVoskIniEntry& entry);

private:
    CVoskRCPtr<CVoskMenuAnimationManager> m_spAnimations;
};

// Factory base of menu node kinds.
class CVoskMenuNodeType : public CVoskGameObjectType {
public:
    static const NiTypeRecord ms_kMenuTypeRecord;

    explicit CVoskMenuNodeType(const VoskString& name);
    ~CVoskMenuNodeType() override;

    virtual const NiTypeRecord* GetTypeRecord() const { return &ms_kMenuTypeRecord; }
    const char* GetClassName() const override { return GetTypeRecord()->GetName(); }
};

// The object as the menu class T (by its menu record), or null. T must
// declare a record of its own (VoskMenuDeclareTypeRecord): a class without
// one answers with its base's record.
template <class T>
T* VoskMenuCast(CVoskGameObject* object)
{
    auto* node = dynamic_cast<CVoskMenuNode*>(object);
    return node && node->DerivesFrom(&T::ms_kMenuTypeRecord) ? static_cast<T*>(node) : nullptr;
}

// The node's own settings: an in-memory file of its name and user text
// (both empty for a null node).
CVoskIniFile* VoskMakeMenuNodeIni(const NiAVObject* node);

// The first game object bound to a scene node above node (node itself is
// not looked at), or null at the root.
CVoskGameObject* FindParentGameObject(const NiAVObject* node);
// The same walk, returning the first bound object that is a menu window.
CVoskMenuWindow* FindParentWindow(const NiAVObject* node);

// Whether an external menu ini name from data may be opened: no "..", no
// leading "/" or "\", no drive letter and no scheme prefix such as "file:".
bool VoskIsSafeMenuIniName(const char* name);
