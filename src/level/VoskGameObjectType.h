// The kind of a game object: the factory that a level registers under the
// type's name and that turns an annotated scene node into an object; it may
// also do per-kind work each frame and keeps the ini files its objects opened.
#pragma once

#include "foundation/VoskIniFile.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CApplication;
class CVoskGameLevel;
class CVoskGameObject;
class NiAVObject;

class CVoskGameObjectType : public CVoskObjectNoCopy {
public:
    explicit CVoskGameObjectType(const VoskString& name);
    virtual ~CVoskGameObjectType();

    // A new object for the node (which the caller holds), or null.
    virtual CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                          CApplication* application);
    virtual void Initialize(const CVoskGameFrameContext& context);
    virtual void Finalize(const CVoskGameFrameContext& context);
    // Writes the type's keys with their defaults into the template file.
    virtual void DescribeSettings(CVoskIniFile* templateFile);
    virtual void Update(const CVoskGameFrameContext& context);
    // A new object made at run time, or null.
    virtual CVoskGameObject* NewObject(const VoskString& name);
    virtual void NotifyTypesAndObjects(std::uint32_t word);
    virtual void EnableEventsAll(std::uint32_t word);
    virtual bool Query9() const { return true; }
    virtual bool Query10() const { return true; }
    virtual bool Query11() const { return true; }
    virtual bool Query12() const { return false; }
    // True for a type whose objects own the animations of their node's subtree.
    virtual bool OwnsNodeAnimations(NiAVObject* node) const;
    // The type's class name in diagnostics.
    virtual const char* GetClassName() const { return "CVoskGameObjectType"; }

    // CreateObject with the node held for the call.
    CVoskGameObject* Create(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                            CApplication* application);
    CVoskGameObject* CreateInstance(const VoskString& name) { return NewObject(name); }
    void SetWantsUpdate(bool on) { m_ucWantsUpdate = on ? 1 : 0; }
    bool WantsUpdate() const { return m_ucWantsUpdate != 0; }

    // The name under which the type is registered, as [General] "Type" names it.
    const VoskString& GetName() const { return m_name; }
    CVoskGameLevel* GetLevel() const { return m_pLevel; }
    void SetLevel(CVoskGameLevel* level) { m_pLevel = level; }

    std::uint32_t GetUpdateCount() const { return m_uiUpdateCount; }
    std::uint32_t GetInstanceCount() const { return m_uiInstanceCount; }
    std::uint32_t GetDestroyedCount() const { return m_uiDestroyedCount; }
    void CountUpdate() { ++m_uiUpdateCount; }
    void OnObjectConstructed() { ++m_uiInstanceCount; }
    void OnObjectDestroyed() { ++m_uiDestroyedCount; }

    // Keeps an ini file cached while the level lives.
    void HoldIniFile(CVoskIniFile* file);
    void ReleaseIniFiles() { m_heldIniFiles.RemoveAll(true); }
    std::uint32_t GetHeldIniFileCount() const { return m_heldIniFiles.GetSize(); }

    // The anchor of the objects' weak links to their type.
    CVoskWeakAnchor<CVoskGameObjectType>* GetWeakAnchor();

private:
    std::uint32_t m_uiUpdateCount = 0;
    VoskString m_name;
    std::uint32_t m_uiInstanceCount = 0;
    std::uint32_t m_uiDestroyedCount = 0;
    std::uint8_t m_ucWantsUpdate = 0;
    CVoskSortedArray<CVoskRCPtr<CVoskIniFile>> m_heldIniFiles;
    CVoskGameLevel* m_pLevel = nullptr;
    CVoskRCPtr<CVoskWeakAnchor<CVoskGameObjectType>> m_spAnchor;
};
