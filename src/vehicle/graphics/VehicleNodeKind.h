// The keyword table that sorts the named nodes of a car model into lights and
// particle emitters: the graphical vehicle switches its glowing nodes and its
// effect adapters by these kinds.
#pragma once

#include <cstdint>

enum VehicleNodeKind : std::int32_t {
    VNK_SKID_SMOKE = 0,
    VNK_TURBO_SPARKS = 1,
    VNK_WATER_SPLASH = 2,
    VNK_GRASS = 3,
    VNK_TARMAC = 4,
    VNK_DUST = 5,
    VNK_DAMAGE_SPARKS = 6,
    VNK_SCRATCH_SPARKS = 7,
    VNK_ENGINE_FIRE = 8,
    VNK_ENGINE_SMOKE = 9,
    VNK_REAR_LIGHT = 10,
    VNK_BRAKE_LIGHT = 11,
    VNK_HEAD_LIGHT = 12,
    VNK_REVERSE_LIGHT = 13,
    VNK_SIREN = 14,
    VNK_INDICATOR_RIGHT = 15,
    VNK_INDICATOR_LEFT = 16,
    VNK_NONE = 17,
};

// The kind of a node name: the first keyword found anywhere in it (case
// ignored) decides; 17 for an empty or null name or one without a keyword.
VehicleNodeKind GetVehicleNodeKind(const char* name);
