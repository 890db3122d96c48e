// The menu scenes' caption texts (see MenuCaptions.h).
#include "menus/MenuCaptions.h"

namespace content {

std::string TextIdKey(int id) { return "TextID=" + std::to_string(id) + "\r\n"; }

// Items are numbered from 0, so two texts give Text0 and Text1 with a count of 2. Each text goes
// in unescaped, so a line break inside one would split its key.
CarouselItems ItemTexts(const std::vector<std::string>& texts)
{
    CarouselItems items;
    items.count = texts.size();
    for (std::size_t i = 0; i < texts.size(); ++i)
        items.keys += "Text" + std::to_string(i) + "=" + texts[i] + "\r\n";
    return items;
}

// Ids 2121 and 2122 become TextID0=2121 and TextID1=2122.
CarouselItems ItemTextIds(const std::vector<int>& ids)
{
    CarouselItems items;
    items.count = ids.size();
    for (std::size_t i = 0; i < ids.size(); ++i)
        items.keys += "TextID" + std::to_string(i) + "=" + std::to_string(ids[i]) + "\r\n";
    return items;
}

} // namespace content
