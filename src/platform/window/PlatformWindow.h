// The window and message layer the application frame runs on: window classes
// with a window procedure, top-level and child windows over SDL, a message queue
// fed from SDL's window events, the cursor's show counter, message boxes and the
// single-instance lock. Message numbers and results follow the frame's contract.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct WindowTag;
using Window = WindowTag*;

// Message numbers the frame handles.
enum : std::uint32_t {
    MSG_CREATE = 0x0001,
    MSG_DESTROY = 0x0002,
    MSG_MOVE = 0x0003,
    MSG_SIZE = 0x0005,
    MSG_PAINT = 0x000F,
    MSG_CLOSE = 0x0010,
    MSG_QUIT = 0x0012,
    MSG_ERASEBKGND = 0x0014,
    MSG_COMMAND = 0x0111,
};

// Window style bits (the main window's caption style and the child flags).
enum : std::uint32_t {
    STYLE_CHILD = 0x40000000u,
    STYLE_VISIBLE = 0x10000000u,
    STYLE_POPUP = 0x80000000u,
    STYLE_CAPTION = 0x00C00000u,
    STYLE_SYSMENU = 0x00080000u,
    STYLE_MINIMIZEBOX = 0x00020000u,
};

// Size types of MSG_SIZE.
enum : std::uint32_t {
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
};

struct Message {
    Window window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

using WindowProc = std::intptr_t (*)(Window window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam);

// Registers (or replaces) a window class; false for an empty name or no procedure.
bool RegisterWindowClass(const char* className, WindowProc proc);
void UnregisterWindowClass(const char* className);

// Creates a window of a registered class. A window without the child style is a
// top-level window with a surface of its own; a child draws into its parent's
// area. The procedure receives MSG_CREATE (lParam: createParam) before this
// returns; a result of -1 destroys the window again and gives null. Null too
// when the class is unknown or the display cannot make a window.
Window CreateWindow(const char* className, const char* caption, std::uint32_t style, std::int32_t x,
                    std::int32_t y, std::int32_t width, std::int32_t height, Window parent,
                    void* createParam);
// Sends MSG_DESTROY to the window, then to its children, and retires them. The
// surface stays alive (hidden) until CollectDestroyedWindows, so a renderer that
// still holds it can let go first. False for an unknown or already destroyed window.
bool DestroyWindow(Window window);
// Frees the surfaces of destroyed windows.
void CollectDestroyedWindows();
bool IsWindow(Window window);
Window GetParent(Window window);

void ShowWindow(Window window, std::int32_t showCommand);
void UpdateWindow(Window window);
// Moves and sizes the window (a top-level one on the screen); sends MSG_MOVE and
// MSG_SIZE as the system reports the change.
bool MoveWindow(Window window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                bool repaint);
bool GetClientSize(Window window, std::int32_t& width, std::int32_t& height);
bool GetWindowSize(Window window, std::int32_t& width, std::int32_t& height);
void SetWindowText(Window window, const char* text);
// The window rectangle for a client rectangle: the system draws the frame, so the
// sizes are the same.
void AdjustWindowRect(std::int32_t& left, std::int32_t& top, std::int32_t& right, std::int32_t& bottom,
                      std::uint32_t style, bool menu);

// The surface a renderer presents into for this window: its own for a top-level
// window, the parent's for a child. Null for an unknown window.
void* GetDeviceWindow(Window window);

// Takes the next message: first the window events SDL has queued are turned into
// messages (a close request becomes MSG_CLOSE, exposure MSG_PAINT, moves and size
// changes MSG_MOVE and MSG_SIZE), then the oldest posted message is returned.
// Never waits; false when nothing is waiting.
bool PeekMessage(Message& out);
// Appends a message to the queue; false for a window that does not exist.
bool PostMessage(Window window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void PostQuitMessage(std::int32_t exitCode);
// Calls the procedure of the message's window (messages without a window go nowhere).
std::intptr_t DispatchMessage(const Message& message);
// Calls the window's procedure directly.
std::intptr_t SendMessage(Window window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Default processing: MSG_CLOSE destroys the window; everything else gives 0.
std::intptr_t DefWindowProc(Window window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam);
// Drops every queued message and the SDL window events behind them.
void FlushMessages();

// The cursor's show counter: each call adds or takes one; the cursor is visible
// while the counter is at least 0. Returns the new counter.
std::int32_t ShowCursor(bool show);
std::int32_t GetCursorCounter();

// A message with an OK button. The text goes to the terminal first (the box
// waits for the OK, and a player who started the game from a terminal reads
// it there); then the box, when there is a display to show it on.
void MessageBox(const char* text, const char* caption);

// The single-instance lock: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder). True when this process holds it
// (or already held it); false when another process does.
bool AcquireInstanceLock(const char* name);
// The lock file's path for that name.
std::string InstanceLockPath(const char* name);
void ReleaseInstanceLock();

// Whether SDL's video can start: an X or Wayland display, or a driver named
// through SDL_VIDEODRIVER (such as offscreen). The display found is the one
// later windows open on: when it cannot be reached by then, they fail rather
// than open unseen on a driver without a screen.
bool HasDisplay();
// Why the last window (or the video under it) could not be made.
const char* LastWindowError();

} // namespace plat
