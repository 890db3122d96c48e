// The processor: what it tells of its features.
#pragma once

// True when the processor answers the feature query (so tuned code paths may
// be chosen); false where it has none.
bool PlatformCpuHasFeatureQuery();
