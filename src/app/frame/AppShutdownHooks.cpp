// The application's shut-down hooks (see AppShutdownHooks.h).
#include "app/frame/AppShutdownHooks.h"

#include "foundation/VoskArray.h"

namespace {

CVoskArray<AppShutdownHook>& Hooks()
{
    static CVoskArray<AppShutdownHook> s_hooks;
    return s_hooks;
}

} // namespace

void AddAppShutdownHook(AppShutdownHook hook)
{
    if (hook && Hooks().Find(hook) < 0)
        Hooks().Add(hook);
}

void RemoveAppShutdownHook(AppShutdownHook hook)
{
    const std::int32_t at = Hooks().Find(hook);
    if (at >= 0)
        Hooks().RemoveAt(static_cast<std::uint32_t>(at));
}

void RunAppShutdownHooks()
{
    // Taken off the list before it runs, so that a hook may add or remove others.
    while (Hooks().GetSize() > 0) {
        const std::uint32_t last = Hooks().GetSize() - 1;
        AppShutdownHook hook = Hooks()[last];
        Hooks().RemoveAt(last);
        hook();
    }
}

unsigned int GetAppShutdownHookCount() { return Hooks().GetSize(); }
