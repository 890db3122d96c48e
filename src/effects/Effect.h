// Effects bound to scene nodes: the base that adds an enabled state, an effect
// name by which other effects find the node, a visibility type and a table
// that renames incoming events; the common creation steps of every effect
// type; the registration of the nine effect types; the two inert effects.
#pragma once

#include "engine/core/NiObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class CVoskGameLevel;
class NiAVObject;
class NiObject;

class CEffectEventTranslation : public CVoskRC {
public:
    CEffectEventTranslation(const VoskString& incoming, const VoskString& outgoing)
        : m_sIncoming(incoming), m_sOutgoing(outgoing)
    {
    }
    VoskString m_sIncoming;
    VoskString m_sOutgoing;
};

// Translations in the order of the section's lines; the first line for an
// incoming event wins.
class CEffectEventTranslationList : public CVoskRC {
public:
    std::uint32_t GetCount() const { return m_aEntries.GetSize(); }
    const CEffectEventTranslation* GetAt(std::uint32_t i) const { return m_aEntries[i].Get(); }
    // The entry whose incoming event equals the event (case ignored), or null.
    const CEffectEventTranslation* Find(const VoskString& incoming) const;
    void Add(const VoskString& incoming, const VoskString& outgoing);

private:
    CVoskArray<CVoskRCPtr<CEffectEventTranslation>> m_aEntries;
};

// The countdown of delays and fades: a duration, the end time it reaches
// (set on the first tick) and the fraction of it that remains.
struct SEffectTimer {
    float m_fDuration = -1.0f; // -1: runs forever
    float m_fEndTime = -1.0f;  // -1: not started
    float m_fFraction = 1.0f;
    std::uint8_t m_ucRunning = 1;

    void Reset() { Start(-1.0f); }
    void Start(float duration)
    {
        m_fDuration = duration;
        m_fEndTime = -1.0f;
        m_fFraction = 1.0f;
        m_ucRunning = 1;
    }
    // One step at the time; false once the timer has run out.
    bool Tick(float time);
};

// What the physics effect type takes over from its registration.
struct CEffectPhysicsRecord {
    bool m_bAllowAggressiveRemoval = false;
    std::int32_t m_iMaxVehicleCollisions = -1;
    std::uint32_t m_uiMovableGroups = 0;
    std::uint32_t m_uiFixedGroups = 0;
};

class CEffect : public CVoskGameObject {
public:
    static constexpr std::uint32_t kTypeCount = 9;

    CEffect(const VoskString& name, CVoskGameObjectType* type);
    ~CEffect() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;

    // Called after every change of the enabled flag.
    virtual void OnEnabledChanged() {}
    // The common [Effect] reading; types add their own keys after it.
    virtual void ReadEffectSettings(NiAVObject* node, CVoskIniFile* ini);
    // True when the effect must be updated every frame (a node, viz type 1).
    virtual bool NeedsUpdate() const;

    bool IsEnabled() const { return m_ucEnabled != 0; }
    // Stores the flag (OnEnabledChanged on a change) and, recursive, passes it
    // to every event target that is an effect.
    void SetEnabled(bool enabled, bool recursive);
    const VoskString& GetEffectName() const { return m_sEffectName; }
    std::int32_t GetEffectVizType() const { return m_iEffectVizType; }
    CEffectEventTranslationList* GetEventTranslations() const { return m_spTranslations.Get(); }

    // Registers the effect types that exist, in their fixed order, with the
    // level; returns how many were registered.
    static std::uint32_t RegisterTypes(CVoskGameLevel* level, const CEffectPhysicsRecord* physics);
    // The registered name of type slot i (0..8) in registration order.
    static const char* GetTypeName(std::uint32_t index);

    // [Effect] "EffectName" of the node's text, default empty.
    static VoskString GetEffectName(const NiObject* node);
    static bool HasEffectName(const NiObject* node, const VoskString& name);
    // [Effect] "EffectChildrenAction" of the node: "Leave", "Hide" or "Remove".
    static void ApplyChildrenAction(NiAVObject* node, bool recursive);
    // Splits a relative reference ("..\name") into the name and the node
    // where the search starts.
    static NiAVObject* ResolveRelativeName(NiAVObject* node, const VoskString& reference, VoskString& name);
    // The node or the first NiNode below it (depth first) with that effect name.
    static NiAVObject* FindNodeByEffectName(const VoskString& name, NiAVObject* node);
    // The node a "TargetName"-like reference names, seen from the node: the
    // start node when its effect name matches, else the first match among its
    // NiNode children; null for an empty reference or no match.
    static NiAVObject* FindReferencedNode(NiAVObject* node, const VoskString& reference);
    // Fills the list from the section's lines (created when the section has lines).
    static void ReadEventTranslations(CVoskRCPtr<CEffectEventTranslationList>& holder,
                                      const CVoskIniSection* section);

protected:
    // The level's frame being run (time and delta), or a still frame outside a level.
    const CVoskGameFrameContext& GetLevelFrame() const;
    // The translated form of an incoming event.
    VoskString TranslateEvent(const VoskString& event) const;

    std::uint8_t m_ucEnabled = 0;
    VoskString m_sEffectName;
    std::int32_t m_iEffectVizType = 2;
    CVoskRCPtr<CEffectEventTranslationList> m_spTranslations;

private:
    void ApplyZBufferSettings(NiAVObject* node, const CVoskIniSection* section);
};

// The common type of the node-bound effects: creation steps 1 to 7 with the
// type's own steps in between (CreateOwnParts).
class CEffectType : public CVoskGameObjectType {
public:
    // nameFormat takes the instance count ("EffectDummy%d"); bindsNode false
    // keeps the effect without a node (the dummy).
    CEffectType(const char* typeName, const char* nameFormat, bool bindsNode);

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    const char* GetClassName() const override { return "CEffectType"; }

protected:
    // Adds the Effect section's EffectName and TargetName to a settings
    // template; returns the section, or null without a template.
    static CVoskIniSection* DescribeEffectNames(CVoskIniFile* templateFile);

    // The type's own creation steps; false drops the object.
    virtual bool CreateOwnParts(CEffect*, NiAVObject*, CVoskIniFile*, CVoskGameLevel*, CApplication*)
    {
        return true;
    }

private:
    const char* m_pszNameFormat;
    bool m_bBindsNode;
};

// Receives, translates and passes on events; has no node.
class CEffectDummy : public CEffect {
public:
    using CEffect::CEffect;
};

class CEffectDummyType : public CEffectType {
public:
    CEffectDummyType() : CEffectType("EffectDummy", "EffectDummy%d", false) {}
    CVoskGameObject* NewObject(const VoskString& name) override { return new CEffectDummy(name, this); }
    const char* GetClassName() const override { return "CEffectDummyType"; }
};

// Inert: one empty engine-object slot and no behaviour.
class CEffectRealTimeEnvMap : public CEffect {
public:
    using CEffect::CEffect;
    NiPointer<NiObject> m_spEnvironment;
};

class CEffectRealTimeEnvMapType : public CEffectType {
public:
    CEffectRealTimeEnvMapType() : CEffectType("EffectRealTimeEnvMap", "EffectRealTimeEnvMap%d", true) {}
    CVoskGameObject* NewObject(const VoskString& name) override
    {
        return new CEffectRealTimeEnvMap(name, this);
    }
    const char* GetClassName() const override { return "CEffectRealTimeEnvMapType"; }
    NiPointer<NiObject> m_spEnvironment;
};
