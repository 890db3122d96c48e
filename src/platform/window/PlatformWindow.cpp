// Windows, messages, cursor, message boxes and the instance lock over SDL (see
// PlatformWindow.h).
#include "platform/window/PlatformWindow.h"

#include "platform/gfx/gl/GfxGL.h"
#include "platform/system/PlatformConsole.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace plat {

// Keeps a list of window records, some backed by an SDL window and some only nested in a parent,
// and routes numbered messages to each record's procedure. SDL events are translated into one
// queue that PeekMessage drains and DispatchMessage delivers, while SendMessage, UpdateWindow,
// creation and destruction call the procedure directly. Destruction has two stages: the record
// leaves the live list at once, and its memory and surface go when CollectDestroyedWindows runs.
// All state is global and unlocked, so calls belong on one thread.
struct WindowTag {
    std::string className;
    WindowProc proc = nullptr;
    SDL_Window* sdl = nullptr; // top-level windows only
    WindowTag* parent = nullptr;
    std::vector<WindowTag*> children;
    std::uint32_t style = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool destroyed = false;
};

namespace {

struct WindowClass {
    std::string name;
    WindowProc proc;
};

std::vector<WindowClass> g_classes;
std::vector<WindowTag*> g_windows;   // live windows
std::vector<WindowTag*> g_graveyard; // destroyed windows whose surfaces wait to be freed
std::deque<Message> g_queue;
// Starts at 0, which counts as visible; one hide takes it to -1.
std::int32_t g_cursorCounter = 0;
// -1 while no lock is held. The open descriptor is what keeps the lock, so it stays open until
// ReleaseInstanceLock.
int g_lockFd = -1;

bool SameName(const std::string& a, const char* b) { return SDL_strcasecmp(a.c_str(), b) == 0; }

// The result points into g_classes, so it is good only until a class is added or removed.
// CreateWindow therefore copies the name and procedure out of it.
WindowClass* FindClass(const char* name)
{
    if (!name)
        return nullptr;
    for (auto& c : g_classes)
        if (SameName(c.name, name))
            return &c;
    return nullptr;
}

bool IsLive(Window window)
{
    // The list is searched by pointer value before the record is read, so a pointer that has left
    // the list is never dereferenced. Keep the flag test last.
    return window && std::find(g_windows.begin(), g_windows.end(), window) != g_windows.end() &&
           !window->destroyed;
}

WindowTag* FindBySdlId(std::uint32_t id)
{
    for (WindowTag* w : g_windows)
        if (w->sdl && !w->destroyed && SDL_GetWindowID(w->sdl) == id)
            return w;
    return nullptr;
}

std::intptr_t PackWords(std::int32_t low, std::int32_t high)
{
    // Each half keeps its low 16 bits, so (-1, 2) packs to 0x0002FFFF. A reader has to sign-extend
    // each half to get a negative coordinate back.
    return std::intptr_t((std::uint32_t(low) & 0xFFFFu) | ((std::uint32_t(high) & 0xFFFFu) << 16));
}

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Turns SDL's window events into queued messages.
void PumpSdlEvents()
{
    if (!VideoRunning())
        return;
    SDL_PumpEvents();
    SDL_Event events[32];
    for (;;) {
        // The range covers all event types and SDL_GETEVENT removes what it returns, so events the
        // loop skips are gone from SDL's queue too.
        int n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = events[i];
            if (e.type == SDL_QUIT) {
                // A termination signal: the first top-level window is asked to close.
                for (WindowTag* w : g_windows)
                    if (w->sdl && !w->destroyed) {
                        g_queue.push_back({w, MSG_CLOSE, 0, 0});
                        break;
                    }
                continue;
            }
            if (e.type != SDL_WINDOWEVENT)
                continue;
            WindowTag* w = FindBySdlId(e.window.windowID);
            if (!w)
                continue;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                g_queue.push_back({w, MSG_CLOSE, 0, 0});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                g_queue.push_back({w, MSG_PAINT, 0, 0});
                break;
            case SDL_WINDOWEVENT_MOVED:
                // MoveWindow stores the new position itself, so the event SDL reports for that
                // move finds equal values and queues no second MSG_MOVE. A move by the user
                // differs and passes.
                if (e.window.data1 != w->x || e.window.data2 != w->y) {
                    w->x = e.window.data1;
                    w->y = e.window.data2;
                    g_queue.push_back({w, MSG_MOVE, 0, PackWords(w->x, w->y)});
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The same filter for sizes: only a size that differs from the stored one is
                // recorded and announced.
                if (e.window.data1 != w->width || e.window.data2 != w->height) {
                    w->width = e.window.data1;
                    w->height = e.window.data2;
                    g_queue.push_back({w, MSG_SIZE, SIZE_RESTORED, PackWords(w->width, w->height)});
                }
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // The stored width and height are left alone, so GetClientSize keeps giving the
                // size from before minimizing.
                g_queue.push_back({w, MSG_SIZE, SIZE_MINIMIZED, 0});
                break;
            default:
                break;
            }
        }
    }
}

// Takes the record out of every list that could lead to it but does not free it. Blanked messages
// still come out of PeekMessage, and DispatchMessage answers them with 0.
void Retire(WindowTag* w)
{
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
    if (w->parent) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // Messages still queued for it go nowhere.
    for (auto& m : g_queue)
        if (m.window == w)
            m.window = nullptr;
    // The surface lives on until collection, so it is hidden now to make the window vanish at
    // once.
    if (w->sdl)
        SDL_HideWindow(w->sdl);
    g_graveyard.push_back(w);
}

} // namespace

bool RegisterWindowClass(const char* className, WindowProc proc)
{
    if (!className || !*className || !proc)
        return false;
    if (WindowClass* c = FindClass(className)) {
        // Only later windows get the new procedure; existing ones keep the pointer they copied
        // when they were created.
        c->proc = proc;
        return true;
    }
    g_classes.push_back({className, proc});
    return true;
}

void UnregisterWindowClass(const char* className)
{
    g_classes.erase(
        std::remove_if(g_classes.begin(), g_classes.end(),
                       [&](const WindowClass& c) { return className && SameName(c.name, className); }),
        g_classes.end());
}

Window CreateWindow(const char* className, const char* caption, std::uint32_t style, std::int32_t x,
                    std::int32_t y, std::int32_t width, std::int32_t height, Window parent, void* createParam)
{
    WindowClass* cls = FindClass(className);
    if (!cls)
        return nullptr;
    if (parent && !IsLive(parent))
        return nullptr;
    auto* w = new WindowTag;
    w->className = cls->name;
    w->proc = cls->proc;
    w->style = style;
    w->x = x;
    w->y = y;
    // Sizes are held to at least 1 by 1 here and in MoveWindow, so 0 or a negative width becomes
    // 1.
    w->width = std::max(width, 1);
    w->height = std::max(height, 1);
    if (style & STYLE_CHILD) {
        if (!parent) {
            delete w;
            return nullptr;
        }
        w->parent = parent;
    } else {
        gfx::Window gw = gfx::CreateGLWindow(caption ? caption : "", std::uint32_t(w->width),
                                             std::uint32_t(w->height), false);
        if (!gw) {
            delete w;
            return nullptr;
        }
        w->sdl = reinterpret_cast<SDL_Window*>(gw);
        w->parent = parent;
        SDL_SetWindowPosition(w->sdl, x, y);
        // The window manager may place the window elsewhere than asked, so the record starts from
        // the position SDL reports.
        SDL_GetWindowPosition(w->sdl, &w->x, &w->y);
    }
    // Listed before MSG_CREATE goes out, so the procedure can already use its own handle with
    // calls that check for a live window.
    g_windows.push_back(w);
    if (w->parent)
        w->parent->children.push_back(w);
    if (w->proc(w, MSG_CREATE, 0, reinterpret_cast<std::intptr_t>(createParam)) == -1) {
        // A refused creation takes the normal way out, so the procedure also receives MSG_DESTROY
        // and the surface waits for collection.
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

bool DestroyWindow(Window window)
{
    if (!IsLive(window))
        return false;
    // Set before the procedure runs: a DestroyWindow call for the same window from inside
    // MSG_DESTROY then returns false instead of recursing.
    window->destroyed = true;
    window->proc(window, MSG_DESTROY, 0, 0);
    // Children hear of it after their parent, as they go with it.
    std::vector<WindowTag*> children = window->children;
    // The loop runs over a copy because each child's Retire erases it from window->children.
    for (WindowTag* child : children)
        DestroyWindow(child);
    Retire(window);
    return true;
}

// Call this when no procedure of a destroyed window is still running, since the records themselves
// are deleted here.
void CollectDestroyedWindows()
{
    for (WindowTag* w : g_graveyard) {
        if (w->sdl)
            gfx::DestroyGLWindow(reinterpret_cast<gfx::Window>(w->sdl));
        delete w;
    }
    g_graveyard.clear();
}

bool IsWindow(Window window) { return IsLive(window); }

Window GetParent(Window window) { return IsLive(window) ? window->parent : nullptr; }

void ShowWindow(Window window, std::int32_t showCommand)
{
    if (!IsLive(window))
        return;
    if (window->sdl) {
        // 0 hides and any other value simply shows. A child has no SDL window, so the call leaves
        // it as it is.
        if (showCommand == 0)
            SDL_HideWindow(window->sdl);
        else
            SDL_ShowWindow(window->sdl);
    }
}

// Paints at once through the procedure, ahead of anything waiting in the queue.
void UpdateWindow(Window window)
{
    if (IsLive(window))
        window->proc(window, MSG_PAINT, 0, 0);
}

bool MoveWindow(Window window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                bool repaint)
{
    if (!IsLive(window))
        return false;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Both comparisons need the old values, so they come before the fields are overwritten.
    const bool moved = x != window->x || y != window->y;
    const bool sized = width != window->width || height != window->height;
    if (window->sdl) {
        SDL_SetWindowPosition(window->sdl, x, y);
        SDL_SetWindowSize(window->sdl, width, height);
        gfx::SetWindowPictureSize(reinterpret_cast<gfx::Window>(window->sdl), std::uint32_t(width),
                                  std::uint32_t(height));
    }
    // Stored before the messages go out, so a procedure that asks for its size while handling them
    // gets the new one.
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    // The messages go out at once, as the frame expects its sizes updated on return.
    if (moved)
        SendMessage(window, MSG_MOVE, 0, PackWords(x, y));
    // The MSG_MOVE handler may have destroyed the window, so it is checked again before each
    // further message.
    if (sized && IsLive(window))
        SendMessage(window, MSG_SIZE, SIZE_RESTORED, PackWords(width, height));
    if (repaint && IsLive(window))
        g_queue.push_back({window, MSG_PAINT, 0, 0});
    return true;
}

bool GetClientSize(Window window, std::int32_t& width, std::int32_t& height)
{
    if (!IsLive(window))
        return false;
    width = window->width;
    height = window->height;
    return true;
}

bool GetWindowSize(Window window, std::int32_t& width, std::int32_t& height)
{
    return GetClientSize(window, width, height);
}

void SetWindowText(Window window, const char* text)
{
    if (IsLive(window) && window->sdl)
        SDL_SetWindowTitle(window->sdl, text ? text : "");
}

void AdjustWindowRect(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&, std::uint32_t, bool) {}

void* GetDeviceWindow(Window window)
{
    // Climbs until a record with an SDL window turns up, so a child nested in another child still
    // reaches the top-level surface.
    for (WindowTag* w = IsLive(window) ? window : nullptr; w; w = w->parent)
        if (w->sdl)
            return w->sdl;
    return nullptr;
}

bool PeekMessage(Message& out)
{
    // SDL is asked only when the queue has run dry, so messages already queued come out before any
    // event not yet translated.
    if (g_queue.empty())
        PumpSdlEvents();
    if (g_queue.empty())
        return false;
    out = g_queue.front();
    g_queue.pop_front();
    return true;
}

bool PostMessage(Window window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // A null window is accepted and queued; only a non-null handle has to be live.
    if (window && !IsLive(window))
        return false;
    g_queue.push_back({window, message, wParam, lParam});
    return true;
}

void PostQuitMessage(std::int32_t exitCode)
{
    // The message has no window, so DispatchMessage does nothing with it: the loop that calls
    // PeekMessage has to recognise MSG_QUIT itself.
    g_queue.push_back({nullptr, MSG_QUIT, std::uintptr_t(exitCode), 0});
}

std::intptr_t DispatchMessage(const Message& message)
{
    // Also covers a window destroyed between PeekMessage and this call.
    if (!IsLive(message.window))
        return 0;
    return message.window->proc(message.window, message.message, message.wParam, message.lParam);
}

std::intptr_t SendMessage(Window window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!IsLive(window))
        return 0;
    return window->proc(window, message, wParam, lParam);
}

std::intptr_t DefWindowProc(Window window, std::uint32_t message, std::uintptr_t, std::intptr_t)
{
    if (message == MSG_CLOSE)
        DestroyWindow(window);
    return 0;
}

void FlushMessages()
{
    if (VideoRunning()) {
        // Pumped first so that events the system still holds reach SDL's queue and are flushed
        // with the rest. Other event types stay there.
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_WINDOWEVENT);
    }
    // This drops a waiting MSG_QUIT as well.
    g_queue.clear();
}

std::int32_t ShowCursor(bool show)
{
    // Calls nest: hide, hide, show goes -1, -2, -1 and the cursor is still hidden. The counter
    // moves even without video, and SDL hears of it at the next call made while video runs.
    g_cursorCounter += show ? 1 : -1;
    if (VideoRunning())
        SDL_ShowCursor(g_cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCounter;
}

std::int32_t GetCursorCounter() { return g_cursorCounter; }

void MessageBox(const char* text, const char* caption)
{
    text = text ? text : "";
    caption = caption ? caption : "";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool headless = driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
    PlatformConsoleLine(text);
    if (!headless)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr);
}

std::string InstanceLockPath(const char* name)
{
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (folder && *folder) {
        path = std::string(folder) + "/";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        // The temporary folder is shared between users, so the user id keeps their locks apart:
        // user 1000 with the name "game" gets /tmp/1000-game.lock when TMPDIR is unset.
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + std::to_string(getuid()) + "-";
    }
    path += name && *name ? name : "instance";
    return path + ".lock";
}

bool AcquireInstanceLock(const char* name)
{
    // One lock per process: once it is held, any name gives true.
    if (g_lockFd >= 0)
        return true;
    const std::string path = InstanceLockPath(name);
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock after this process ends.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no lock can be kept: nothing to compete with
    // LOCK_NB makes a held lock fail at once instead of waiting. The kernel drops the lock when
    // its holder exits, so a file left behind blocks nobody.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    g_lockFd = fd;
    return true;
}

void ReleaseInstanceLock()
{
    if (g_lockFd < 0)
        return;
    flock(g_lockFd, LOCK_UN);
    close(g_lockFd);
    g_lockFd = -1;
}

const char* LastWindowError() { return SDL_GetError(); }

bool HasDisplay()
{
    if (VideoRunning())
        return true;
    // Without a named driver SDL falls back to its offscreen one, which would
    // run the game invisibly: a desktop needs an X or a Wayland display.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return false;
    // Video is started only as a probe and stopped again below, so the hint has to be set before
    // the real start.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // A DISPLAY that names no reachable server makes SDL fall back to a
    // driver without a screen: that is no display unless it was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool headless =
        !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    const bool wanted = driver && asked && SDL_strcasecmp(asked, driver) == 0;
    // The display found is the one the game runs on: a later start of the
    // video (the renderer's) that cannot reach it fails, where SDL would
    // fall back to its offscreen driver and run the game unseen.
    if (!headless && !wanted)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // An unreachable DISPLAY that ends on the offscreen driver gives false; the same driver named
    // in SDL_VIDEODRIVER gives true.
    return !headless || wanted;
}

} // namespace plat
