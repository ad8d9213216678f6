// Whether an X11 display has anything for the SDL host's pump, asked without reading from
// the connection. Kept apart from sdl_host.cpp because Xlib's headers define names (None,
// Bool, Status...) that clash with the Win32 headers the host includes.
#pragma once

#include <SDL2/SDL.h>

namespace zv::host {

// The X11 display behind window, or null when SDL shows it some other way.
void* X11DisplayOf(SDL_Window* window);

// True when the display has no event queued inside Xlib and nothing waiting on its
// connection: one poll() at most, where a pump costs several reads that find nothing.
// Events read off the connection while Xlib waited for a reply (the round trip of every
// present on the window surface) are in Xlib's queue by then, so they are counted.
// Requests still in Xlib's buffer stay there until SDL next flushes (every present does).
bool X11Quiet(void* display);

}  // namespace zv::host
