// See x11_quiet.h. Only Xlib's macros over the display record are used, no function of
// Xlib's, so the host links no library of its own beside SDL's.
#include "x11_quiet.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace zv::host {

void* X11DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

bool X11Quiet(void* display) {
    Display* d = static_cast<Display*>(display);
    if (!d || QLength(d) > 0) return false;
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

}  // namespace zv::host
