// The heads-up display's level as the race's overlay camera property sees
// it: a small level of its own, without physics world or visibility manager,
// that loads the overlay scene, binds its elements to the car's indicators,
// shows or hides the indicator groups and poses the countdown sign. The race
// library only declares it; the menu library, whose nodes the elements are,
// installs the maker at start-up.
#pragma once

#include "engine/render/NiRect.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskGameLevel.h"

#include <cstdint>

class CVehicle;
class CVoskIniFile;

class CAppOverlayLevelBase : public CVoskGameLevel {
public:
    // The indicator groups the overlay property switches by the player role.
    enum Group : std::uint32_t {
        GROUP_LAP = 0,
        GROUP_POSITION,
        GROUP_MONEY,
        GROUP_COUNTDOWN,
        GROUP_DAMAGE,
        GROUP_NITRO,
        GROUP_TIME,
        GROUP_TIME_LEFT,
        GROUP_COUNT
    };

    CAppOverlayLevelBase();
    ~CAppOverlayLevelBase() override;

    // A new indicators controller reading [Overlay] of the settings file and
    // following the vehicle (the previous controller is released).
    virtual void CreateIndicators(CVoskIniFile* settings, CVehicle* vehicle) = 0;
    // The overlay scene of the file name (data kind "Nif"); false when it
    // cannot be loaded or has no camera, and the overlay then shows nothing.
    virtual bool LoadOverlay(const VoskString& fileName) = 0;
    virtual void ShowGroup(Group group, bool shown) = 0;
    // The countdown sign's place in its animation, held to 0..1.
    virtual void SetCountDownPosition(float position) = 0;
    // The part of the screen the overlay's camera draws into (the view's).
    virtual void SetViewport(const NiRect<float>& port) = 0;

    // The maker the overlay property calls; null (no overlay) until one is
    // installed.
    using Maker = CAppOverlayLevelBase* (*)();
    static void SetMaker(Maker maker);
    static Maker GetMaker();
    static CVoskRCPtr<CAppOverlayLevelBase> Make();
};
