// The front end's choice screens and what they show: the racer set-up, the
// track screen with a picture per track, the role screen with its two
// pictures and "ScrSelectRole.ini", the car screen (31 card slots on a
// scrolling strip, four colour swatches and a turning preview), the credits
// and the attract screen; the track and car pictures (flat coloured cards
// with the name drawn on them, a locked variant of each car's) and each
// car's small preview model.
#pragma once

#include "ContentWriters.h"

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

inline constexpr const char* kMenuRacerSetupFile = "data/menu/ScrRacerSetup.nif";
inline constexpr const char* kMenuSelectTrackFile = "data/menu/ScrSelectTrack.nif";
inline constexpr const char* kMenuSelectRoleFile = "data/menu/ScrSelectRole.nif";
inline constexpr const char* kMenuSelectRoleIni = "data/menu/ScrSelectRole.ini";
inline constexpr const char* kMenuSelectCarFile = "data/menu/ScrSelectCar.nif";
inline constexpr const char* kMenuCreditsFile = "data/menu/ScrCredits.nif";
inline constexpr const char* kMenuDemoModeFile = "data/menu/ScrDemoMode.nif";

// The car screen's card strip: one card every kCarCardSpacing along x,
// kCarCardFrames frames per item.
inline constexpr float kCarCardSpacing = 4.0f;
inline constexpr int kCarCardFrames = 10;

// A car or track as the menus show it: its id, its name and the colour of
// its card.
struct MenuCard {
    int id;
    std::string name;
    std::uint8_t rgb[3];
};

// The scenes by file name.
std::vector<std::pair<std::string, NiPointer<NiNode>>> FrontEndSelectScenes();

// A card picture: the colour with a darker frame and the name across it
// (none for an empty name); locked cards are grey with the name and a bar.
Image MenuCardImage(const MenuCard& card, bool locked);
// A track's card: its colour with a light ring, no name.
Image MenuTrackCardImage(const MenuCard& track);
// A car's preview model: a body painted by the colour sets (palette entry 1)
// and a dark cabin, about one unit long, facing -y.
NiPointer<NiNode> MenuRacerModel(const MenuCard& car);

// Writes the scenes, the role ini, the role, track and car pictures and
// the preview models below the mounted output; false and the failing file
// in error otherwise.
bool WriteFrontEndSelectContent(const std::vector<MenuCard>& tracks, const std::vector<MenuCard>& cars,
                                std::string& error);

} // namespace content
