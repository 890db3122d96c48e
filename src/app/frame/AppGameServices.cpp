// Installed game services (see AppGameServices.h).
#include "app/frame/AppGameServices.h"

#include "app/frame/AppDataManagerBase.h"

namespace {

// Keeps one process-wide table of service functions, built empty on first use and replaced whole
// by the setter.
SAppGameServices& Services()
{
    static SAppGameServices s_services;
    return s_services;
}

} // namespace

void SetAppGameServices(const SAppGameServices& services) { Services() = services; }

const SAppGameServices& GetAppGameServices() { return Services(); }

// Without a track table every index fails and the outputs stay untouched.
bool CAppDataManagerBase::GetTrack(std::uint32_t, VoskString&, VoskString&) const { return false; }
