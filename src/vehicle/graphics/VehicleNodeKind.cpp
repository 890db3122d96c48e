// Node keyword kinds (see VehicleNodeKind.h).
#include "vehicle/graphics/VehicleNodeKind.h"

#include "foundation/VoskString.h"

VehicleNodeKind GetVehicleNodeKind(const char* name)
{
    if (!name || !*name)
        return VNK_NONE;
    const VoskString text(name);
    static const struct {
        const char* keyword;
        VehicleNodeKind kind;
    } kKeywords[] = {
        {"rearlight", VNK_REAR_LIGHT},
        {"rear light", VNK_REAR_LIGHT},
        {"brakelight", VNK_BRAKE_LIGHT},
        {"brask", VNK_REVERSE_LIGHT},
        {"headlight", VNK_HEAD_LIGHT},
        {"skidsmoke", VNK_SKID_SMOKE},
        {"watersplash", VNK_WATER_SPLASH},
        {"tarmac", VNK_TARMAC},
        {"grass", VNK_GRASS},
        {"enginefire", VNK_ENGINE_FIRE},
        {"enginesmoke", VNK_ENGINE_SMOKE},
        {"damagesparks", VNK_DAMAGE_SPARKS},
        {"scratchsparks", VNK_SCRATCH_SPARKS},
        {"dust", VNK_DUST},
        {"turbosparks", VNK_TURBO_SPARKS},
    };
    for (const auto& entry : kKeywords)
        if (text.FindNoCase(entry.keyword) >= 0)
            return entry.kind;
    if (text.FindNoCase("indicator") >= 0)
        return text.FindNoCase("right") >= 0 ? VNK_INDICATOR_RIGHT : VNK_INDICATOR_LEFT;
    return VNK_NONE;
}
