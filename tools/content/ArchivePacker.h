// Packs a folder tree into a resource archive pair (name.img and name.idx,
// version 0x113) through the foundation's archive writer; items that shrink
// under the LZSS packer are stored packed.
#pragma once

#include <string>
#include <vector>

namespace content {

// Item paths are relative to the root folder, with "/" separators, in
// sorted order so the archive is the same on every run.
bool PackArchive(const std::string& rootFolder, const std::vector<std::string>& items,
                 const std::string& archiveBase);

} // namespace content
