// The game flow's menu makers (see AppGameFlowMenus.h).
#include "menu/flow/AppGameFlowMenus.h"

#include <utility>

namespace {

// The slot is a function-local static, built on the first call, so a menu library can install its
// maker from start-up code whatever order the files are initialised in.
CAppGameFlowMenus::Maker& FrontEndMaker()
{
    static CAppGameFlowMenus::Maker s_kMaker;
    return s_kMaker;
}

CAppGameFlowMenus::Maker& QuickStartMaker()
{
    static CAppGameFlowMenus::Maker s_kMaker;
    return s_kMaker;
}

} // namespace

void CAppGameFlowMenus::SetFrontEndMaker(Maker maker) { FrontEndMaker() = std::move(maker); }

void CAppGameFlowMenus::SetQuickStartMaker(Maker maker) { QuickStartMaker() = std::move(maker); }

bool CAppGameFlowMenus::HasFrontEnd() { return static_cast<bool>(FrontEndMaker()); }

bool CAppGameFlowMenus::HasQuickStart() { return static_cast<bool>(QuickStartMaker()); }

CAppState* CAppGameFlowMenus::CreateFrontEnd(std::uint32_t id)
{
    // The test comes first because calling an empty std::function throws std::bad_function_call;
    // without a maker the caller gets null.
    return FrontEndMaker() ? FrontEndMaker()(id) : nullptr;
}

CAppState* CAppGameFlowMenus::CreateQuickStart(std::uint32_t id)
{
    return QuickStartMaker() ? QuickStartMaker()(id) : nullptr;
}
