// Type record of the recording leaf shared by the light and node tests.
#include "EffectNodeTestSupport.h"

NiImplementTypeRecord(effecttest::RecordingLeaf, NiAVObject);
