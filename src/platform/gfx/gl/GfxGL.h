// The OpenGL back end of the graphics device layer (compatibility profile,
// fixed function, one context shared by every window). Only this back end's
// sources include SDL and GL; the rest of the program sees gfx:: interfaces.
#pragma once

#include "platform/gfx/GfxBasic.h"

namespace gfx {

// The OpenGL display system (what gfx::GetSystem returns by default).
System* GetGLSystem();

// A window for the device to present into, made with the GL flag the back
// end needs. Hidden windows still present (tests use the offscreen driver).
Window CreateGLWindow(const char* title, std::uint32_t width, std::uint32_t height, bool visible);
void DestroyGLWindow(Window window);

// The size of the picture the program gives the window: its creation size,
// then each size the program sets (a move, a full-screen mode). A present
// scales that picture to the window's drawable, so a window that a window
// manager resized anyway (or a full-screen mode larger than the picture)
// shows it whole, not beside a black margin.
void SetWindowPictureSize(Window window, std::uint32_t width, std::uint32_t height);

// Runs fn with the shared GL context current (created when needed); false
// when no context can be made. Benchmarks use it for their direct GL reference.
bool WithGLContext(void (*fn)(void*), void* context);

// Pixels of a window's last present, as 32-bit 0x00RRGGBB rows top-down;
// empty when nothing was presented. Lets tests check what reached the window.
bool ReadWindowPixels(Window window, std::uint32_t& width, std::uint32_t& height,
                      std::vector<std::uint32_t>& pixels);

} // namespace gfx
