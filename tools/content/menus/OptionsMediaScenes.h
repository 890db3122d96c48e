// The demo data set's options and extras screens: sound volumes, display
// settings, controller presets with their bindings, the media choice with
// its thumbnail frame and the media viewer with its picture and text panel;
// and the media tables' pictures (thumbnails and full pictures).
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace content {

inline constexpr const char* kMenuSoundFile = "data/menu/ScrSound.nif";
inline constexpr const char* kMenuDisplayFile = "data/menu/ScrDisplay.nif";
inline constexpr const char* kMenuControllerFile = "data/menu/ScrController.nif";
inline constexpr const char* kMenuSelectMediaFile = "data/menu/ScrSelectMedia.nif";
inline constexpr const char* kMenuMediaViewFile = "data/menu/ScrMediaView.nif";

std::vector<std::pair<std::string, NiPointer<NiNode>>> OptionsMediaScenes();

// The media tables' picture files (names as the tables give them, with
// ".nif"): thumbnails of kind "Thumbnail", pictures of kind "Pictures", in
// the folders the game gives those kinds.
inline constexpr const char* kMediaThumbnails[] = {"data/menu/thumbs/mediacrew.nif",
                                                   "data/menu/thumbs/mediatales.nif",
                                                   "data/menu/thumbs/medianightrun.nif"};
inline constexpr const char* kMediaPictures[] = {"data/menu/pictures/mediaharbour.nif",
                                                 "data/menu/pictures/medialighthouse.nif"};

// Writes the scenes and the media pictures below root, the mounted output;
// false and the failing file in error otherwise.
bool WriteOptionsMediaScenes(const std::string& root, std::string& error);

} // namespace content
