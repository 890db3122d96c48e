// The effect adapters of a car: what a model's placeholder nodes become
// (coronas, sirens, particle systems), each with a kind and a wheel, switched
// on and off uniformly by the graphical vehicle. The concrete adapters and the
// scan that makes them come with the detail-and-effects code, which installs
// its scan here; without one a car gets no adapters.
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

// The scan of one node into adapters: list, root node, node, ini file or
// null (the node's own text), wheel record, level, creation arguments.
using CollectSFXAdaptersFn = void (*)(VehicleSFXAdapterList& list, NiNode* root, NiNode* node,
                                      CVoskIniFile* ini, const SVehicleWheelRecord& wheel,
                                      CVoskGameLevel* level, void* args);

// Installs the scan (null: none, every scan makes nothing).
void SetCollectSFXAdapters(CollectSFXAdaptersFn scan);
CollectSFXAdaptersFn GetCollectSFXAdapters();
// Runs the installed scan when there is one.
void CollectSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                        const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args);
