// The generic trigger ("Trigger"): an invisible volume that sends a fixed
// event text to named target objects when an accepted body enters. The
// targets are bound by node name once the level has created every object; an
// informant decides which intruders count (a trigger without one never fires).
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObjectPhantom.h"

class CPhysicalObject;
class CVoskGameObjectTrigger;

class CTriggerInformant : public CVoskRC {
public:
    // True when the intruder counts for the trigger.
    virtual bool Accepts(CVoskGameObjectTrigger* trigger, CPhysicalObject* intruder) = 0;
};

class CVoskGameObjectTrigger : public CVoskGameObjectPhantom {
public:
    CVoskGameObjectTrigger(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObjectTrigger() override;

    void OnLevelFinalized() override;
    void OnEnter(CPhysicalObject* object, void* controller) override;
    virtual bool Accepts(CPhysicalObject* object);

    // Section "Trigger" "CustomValue" and the values of [TriggerTargets].
    void ReadSettings(CVoskIniFile* nodeIni);

    void SetInformant(CTriggerInformant* informant) { m_spInformant = informant; }
    CTriggerInformant* GetInformant() const { return m_spInformant.Get(); }
    const VoskString& GetCustomValue() const { return m_sCustomValue; }
    std::uint32_t GetTargetNameCount() const { return m_aTargetNames.GetSize(); }
    const VoskString& GetTargetName(std::uint32_t i) const { return m_aTargetNames[i]; }
    std::uint32_t GetTargetCount() const { return m_aTargets.GetSize(); }
    // Null for a target that has left the level.
    CVoskGameObject* GetTarget(std::uint32_t i) const { return m_aTargets[i].Get(); }

private:
    CVoskArray<VoskString> m_aTargetNames;
    CVoskRCPtr<CTriggerInformant> m_spInformant;
    VoskString m_sCustomValue;
    CVoskArray<CVoskGameObjectWeak> m_aTargets;
};

class CVoskGameObjectTriggerType : public CVoskGameObjectPhantomType {
public:
    CVoskGameObjectTriggerType();

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectTriggerType"; }
};
