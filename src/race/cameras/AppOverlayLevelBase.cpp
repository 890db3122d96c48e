// The overlay level's declaration and maker (see AppOverlayLevelBase.h).
#include "race/cameras/AppOverlayLevelBase.h"

namespace {

// One maker shared by all overlays in the program.
CAppOverlayLevelBase::Maker g_pfnOverlayMaker = nullptr;

} // namespace

CAppOverlayLevelBase::CAppOverlayLevelBase() : CVoskGameLevel(false, nullptr) {}

CAppOverlayLevelBase::~CAppOverlayLevelBase() = default;

void CAppOverlayLevelBase::SetMaker(Maker maker) { g_pfnOverlayMaker = maker; }

CAppOverlayLevelBase::Maker CAppOverlayLevelBase::GetMaker() { return g_pfnOverlayMaker; }

// Without a maker the result is null, which callers must check for. Otherwise the maker's raw
// pointer goes straight into a counted one, which then holds the level.
CVoskRCPtr<CAppOverlayLevelBase> CAppOverlayLevelBase::Make()
{
    return g_pfnOverlayMaker ? CVoskRCPtr<CAppOverlayLevelBase>(g_pfnOverlayMaker()) : nullptr;
}
