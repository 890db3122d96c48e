// Options the application reads from its main settings file at construction:
// the general switches, the texture-quality overrides the texture loader obeys,
// and the texture size beyond which mipmaps are always made.
#pragma once

#include <cstdint>

class CVoskIniFile;
class VoskString;

struct SAppGeneralOptions {
    bool bScreenShotMode = false;
    bool bEnableScreenShot = false;
    bool bDisableSound = false;
};

// [General] "ScreenShotMode", "EnableScreenShot" and "DisableSound", each with
// its current value as default (added when missing).
void AppReadGeneralOptions(CVoskIniFile& mainSettings, SAppGeneralOptions& options);

// [General] "OverrideTextureQualityLow" and "OverrideTextureQualityNormal"
// (default off, added when missing), handed to the texture loader's reduction
// rule. Read once per run: later calls keep the first answer.
void AppReadTextureQualityOverrides(CVoskIniFile& mainSettings);
// Forgets the answer, so the next read takes the file again (tests).
void AppResetTextureQualityOverrides();

// True when either side is above 4096 texels: such a texture is always mipmapped.
bool IsBeyondTextureSizeLimit(std::uint32_t width, std::uint32_t height);

// The physics template name of a car (its name and number from the car table),
// read from the car's vehicle settings; false when there is none.
bool GetCarPhysicsTemplateName(VoskString& out, const VoskString& carName, std::int32_t carNumber);
