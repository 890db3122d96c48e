// Effect adapter base and the installed scan (see VehicleSFXAdapter.h).
#include "vehicle/graphics/VehicleSFXAdapter.h"

namespace {

CollectSFXAdaptersFn g_pfnCollectSFXAdapters = nullptr;

} // namespace

CVehicleAbstractSFXAdapter::CVehicleAbstractSFXAdapter(const VoskString& effectName,
                                                       const SVehicleWheelRecord& wheel)
    : m_sEffectName(effectName), m_kWheel(wheel)
{
}

CVehicleAbstractSFXAdapter::~CVehicleAbstractSFXAdapter() = default;

void CVehicleAbstractSFXAdapter::SetOn(bool on)
{
    if (on == m_bOn)
        return;
    m_bOn = on;
    if (on)
        SwitchOn();
    else
        SwitchOff();
}

void SetCollectSFXAdapters(CollectSFXAdaptersFn scan) { g_pfnCollectSFXAdapters = scan; }

CollectSFXAdaptersFn GetCollectSFXAdapters() { return g_pfnCollectSFXAdapters; }

void CollectSFXAdapters(VehicleSFXAdapterList& list, NiNode* root, NiNode* node, CVoskIniFile* ini,
                        const SVehicleWheelRecord& wheel, CVoskGameLevel* level, void* args)
{
    if (g_pfnCollectSFXAdapters)
        g_pfnCollectSFXAdapters(list, root, node, ini, wheel, level, args);
}
