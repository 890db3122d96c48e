// Node keyword kinds (see VehicleNodeKind.h).
#include "vehicle/graphics/VehicleNodeKind.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskString.h"

#include <cstring>
#include <string_view>

namespace {

// Whether the keyword appears in the name, ASCII case ignored; runs on the
// name in place, as every glowing node and effect adapter asks.
bool NodeKindTextHas(std::string_view text, std::string_view keyword)
{
    return VoskFindNoCase(text, keyword) != std::string_view::npos;
}

} // namespace

VehicleNodeKind GetVehicleNodeKind(const char* name)
{
    if (!name || !*name)
        return VNK_NONE;
    // Names read as strings do: no further than the longest string.
    const std::string_view text(name, strnlen(name, static_cast<std::size_t>(VoskString::kMaxLength)));
    static const struct {
        std::string_view keyword;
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
        if (NodeKindTextHas(text, entry.keyword))
            return entry.kind;
    if (NodeKindTextHas(text, "indicator"))
        return NodeKindTextHas(text, "right") ? VNK_INDICATOR_RIGHT : VNK_INDICATOR_LEFT;
    return VNK_NONE;
}
