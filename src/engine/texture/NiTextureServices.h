// Texture services the application frame provides to the engine: the
// precache pass over the textures a scene load read, the texture-quality
// stack with the reduction rule applied to images stored in scene files, and
// the size beyond which textures are always mipmapped.
#pragma once

#include <cstdint>

// Precaches, on every renderer, each source texture of the texture file-name
// map that no renderer has built yet, in file-name order, and returns the
// number of textures that failed. Reports progress through the stream's
// load-progress callback with its own step count.
unsigned int VoskPrecacheTextureFiles();
// Step count of the precache pass's progress (-1 at start-up: no progress).
void VoskSetPrecacheProgressSteps(int steps);
int VoskGetPrecacheProgressSteps();

// Texture-quality stack: the current level is the top entry, 0 when empty.
// Push returns the level that was current before.
unsigned int PushTextureQuality(unsigned int level);
void PopTextureQuality();
unsigned int GetTextureQuality();

// The two quality overrides of the main settings; the quality level reduces
// textures only while one of them is set, and the low override lowers the level
// by one.
void SetTextureQualityOverrides(bool low, bool normal);
bool IsTextureQualityLowOverride();
bool IsTextureQualityNormalOverride();
bool IsTextureQualityForced();

// How much an image of this size is shrunk in each direction when it is read
// from a scene file (1: not at all). Whatever the level, the larger side ends
// at about 256 texels at most.
std::uint32_t GetTextureReductionFactor(std::uint32_t width, std::uint32_t height);

// True when a texture of this level-0 size gets mipmaps whatever its
// preferences say (either side above 4096).
bool ForceTextureMipmaps(std::uint32_t width, std::uint32_t height);
