// The effect adapters of a car: what a model's placeholder nodes become
// (coronas, sirens, particle systems), each with a kind and a wheel, switched
// on and off uniformly by the graphical vehicle; and the scan of a model
// that makes them from the nodes marked "isSFX" in their ini text.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "vehicle/graphics/VehicleNodeKind.h"

#include <cstdint>

class CVoskGameLevel;
class CVoskIniFile;
class CVoskGameObjectGraphicalVehicleType;
class CVehicleParticleSystemDirector;
class NiNode;

// Two ints given by the creator; the second is the wheel index (0..3), both
// -1 for effects of the body.
struct SVehicleWheelRecord {
    std::int32_t m_iContext = -1;
    std::int32_t m_iWheel = -1;
};

class CVehicleAbstractSFXAdapter : public CVoskRC {
public:
    CVehicleAbstractSFXAdapter(const VoskString& effectName, const SVehicleWheelRecord& wheel);
    ~CVehicleAbstractSFXAdapter() override;

    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
    // The effect object, null once the level has deleted it.
    virtual CVoskGameObject* GetGameObject() const { return m_kEffect.Get(); }
    virtual void AttachVehicle(CVoskGameObject* vehicle) { (void)vehicle; }
    // Makes the effect object from the node through the level's type and
    // adds it to the level; an object that cannot be made leaves the
    // reference empty.
    virtual void Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void* args)
    {
        (void)node, (void)ini, (void)level, (void)args;
    }

    // Stores the value and switches when it differs from the stored one.
    void SetOn(bool on);
    bool IsOn() const { return m_bOn; }
    // Stores the value without switching (the light states keep their own).
    void StoreOn(bool on) { m_bOn = on; }

    const VoskString& GetEffectName() const { return m_sEffectName; }
    std::int32_t GetKind() const { return m_iKind; }
    void SetKind(std::int32_t kind) { m_iKind = kind; }
    const SVehicleWheelRecord& GetWheelRecord() const { return m_kWheel; }
    void SetGameObject(CVoskGameObject* object) { m_kEffect = object; }

protected:
    VoskString m_sEffectName;
    bool m_bOn = false;
    std::int32_t m_iKind = VNK_NONE;
    SVehicleWheelRecord m_kWheel;
    CVoskGameObjectWeak m_kEffect;
};

using VehicleSFXAdapterList = CVoskArray<CVoskRCPtr<CVehicleAbstractSFXAdapter>>;

// A light flare of the model (its kind from the effect name).
class CVehicleCoronaAdapter : public CVehicleAbstractSFXAdapter {
public:
    explicit CVehicleCoronaAdapter(const VoskString& effectName);
    void SwitchOn() override;
    void SwitchOff() override;
    void Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void* args) override;
};

// A siren (kind 14), switched by the siren light state.
class CVehicleSireneAdapter : public CVehicleAbstractSFXAdapter {
public:
    explicit CVehicleSireneAdapter(const VoskString& effectName);
    void SwitchOn() override;
    void SwitchOff() override;
    void Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void* args) override;
};

// A particle system of the car or of one wheel, steered by its director
// once the car is attached.
class CVehicleParticleSystemAdapter : public CVehicleAbstractSFXAdapter {
public:
    CVehicleParticleSystemAdapter(const VoskString& effectName, const SVehicleWheelRecord& wheel);
    ~CVehicleParticleSystemAdapter() override;
    void SwitchOn() override;
    void SwitchOff() override;
    void AttachVehicle(CVoskGameObject* vehicle) override;
    void Create(NiNode* node, CVoskIniFile* ini, CVoskGameLevel* level, void* args) override;
    CVehicleParticleSystemDirector* GetDirector() const { return m_spDirector.Get(); }

private:
    CVoskRCPtr<CVehicleParticleSystemDirector> m_spDirector;
};

// The scan of one node: a node whose "Type" names a registered type and
// which is marked "isSFX" gets an adapter of the type ("Corona", "Sirene",
// "ParticleSystem" while the particle systems are on), moved under the root
// unless "movetoroot" is false; "processChilds" scans its children too. The
// driver figure's skeleton ("Bip01", "Bip02") is never scanned.
void CollectVehicleSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                               const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args);
void CollectChildSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                             const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args);

// The scan of one node into adapters: list, root node, node, ini file or
// null (the node's own text), wheel record, level, creation arguments.
using CollectSFXAdaptersFn = void (*)(VehicleSFXAdapterList& list, NiNode* root, NiNode* node,
                                      CVoskIniFile* ini, const SVehicleWheelRecord& wheel,
                                      CVoskGameLevel* level, void* args);

// Installs another scan (null: the built-in one).
void SetCollectSFXAdapters(CollectSFXAdaptersFn scan);
CollectSFXAdaptersFn GetCollectSFXAdapters();
// Runs the installed scan when there is one.
void CollectSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                        const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args);
