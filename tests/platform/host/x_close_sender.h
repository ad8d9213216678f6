// Sends an X11 window, found by its title, the window manager's close request
// (WM_PROTOCOLS / WM_DELETE_WINDOW) from a connection of its own, and returns once the X
// server has handled it. Apart from the tests because Xlib's headers clash with Win32's.
#pragma once

// False when there is no display or no window with that title.
bool SendXClose(const char* title);
