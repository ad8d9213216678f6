/*
 * Opens a separate X connection, searches the window tree depth-first from the root for a window
 * whose WM_NAME equals the title, and sends that window a WM_PROTOCOLS client message carrying
 * WM_DELETE_WINDOW. It then syncs before closing the connection.
 */
#include "x_close_sender.h"

#include <X11/Xlib.h>

#include <cstring>

namespace {

Window Find(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        // The loop stops at the first match, and each window is checked before its children, so
        // with duplicate titles the first one found in tree order is the one closed.
        for (unsigned i = 0; i < n && !found; ++i)
            found = Find(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

bool SendXClose(const char* title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    const Window w = Find(d, DefaultRootWindow(d), title);
    if (w) {
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XSync(d, False);  // handled by the server: on its way to the window's client
    }
    XCloseDisplay(d);
    return w != 0;
}
