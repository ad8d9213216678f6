// How GetDC reaches a window's pixels: the window system installs a provider that
// resolves an HWND to the pixel buffer of its top-level window, the rectangle of that
// buffer the window may draw in, and where the window's client (0, 0) lies in it.
//
// GetDC(hwnd) asks the provider and makes a buffer DC (gdi_buffer_dc.h) from the answer;
// a provider that answers false makes GetDC fail with ERROR_INVALID_WINDOW_HANDLE.
// GetDC(NULL), the screen, asks the provider with a null HWND; without a provider, or
// when it answers false, the screen DC is a 32-bit DC with nothing to draw on (every
// drawing call on it is clipped away). ReleaseDC deletes what GetDC made.
#pragma once

#include "gdi_buffer_dc.h"

namespace zv {

struct WindowSurface {
    PixelBuffer buffer;
    RECT clip;     // in buffer pixels
    POINT origin;  // buffer position of the window's client (0, 0)
    HWND top;      // the top-level window whose pixels these are
};

// The window system's side of window surfaces.
struct WindowSurfaceProvider {
    // hwnd's surface, or the screen's for a null hwnd; false when there is none.
    bool (*surface)(HWND hwnd, WindowSurface* surface, void* context);
    // Shows on the display what was drawn through the surfaces it handed out on the
    // calling thread since the last message fetch (which shows it otherwise).
    void (*show_drawn)(void* context);
    void* context;
    // Lending (below); null in a provider that lends nothing.
    bool (*surface_for_holder)(HWND hwnd, const void* holder, WindowSurface* surface,
                               void* context);
    bool (*lend)(HWND hwnd, const struct WindowSurfaceLease& lease, void* context);
    void (*end_lease)(const void* holder, void* context);
};

// A lease on a top-level window's pixels, taken by the Direct3D present at 1:1: from then
// on the holder's back buffer is the window's own memory, so frames are drawn where the
// display reads them and a present only shows them. The window system ends the lease by
// calling reclaim, on the window's thread, before anything else asks for that top-level
// window's pixels through GetDC or GetWindowSurface, when its pixels have moved (they are
// passed as they now are, with what they held kept, as the host keeps a window's pixels),
// and before they go with the window. reclaim copies the holder's rectangle out of them
// and stops using them; it runs no program code. One lease per top-level window: a new
// one ends the one before, with its reclaim.
struct WindowSurfaceLease {
    const void* holder;
    void (*reclaim)(const void* holder, const PixelBuffer& pixels);
};

// Installs the provider (copied; null removes it). Called by the window system at start-up.
void SetWindowSurfaceProvider(const WindowSurfaceProvider* provider);

// What GetDC(hwnd) would draw into, for a caller that writes the window's pixels itself
// (the Direct3D device's present): false where GetDC(hwnd) would fail. The window system
// counts the window as drawn into, as for GetDC, and the pixels are valid until the next
// message fetch or the next ask, whichever is first.
bool GetWindowSurface(HWND hwnd, WindowSurface* surface);

// GetWindowSurface for the holder of a lease, which it does not end unless the pixels
// have moved since it was taken.
bool GetWindowSurfaceForHolder(HWND hwnd, const void* holder, WindowSurface* surface);

// Lends hwnd's top-level window's pixels (false where nothing can be lent, or hwnd is not
// a window), and ends a lease without a reclaim (the holder is going, or has copied its
// pixels out itself).
bool LendWindowSurface(HWND hwnd, const WindowSurfaceLease& lease);
void EndWindowSurfaceLease(const void* holder);

// Shows at once what the calling thread drew into window surfaces, instead of at its next
// message fetch (the Direct3D device's present, after writing). Nothing without a
// provider.
void ShowDrawnWindowSurfaces();

}  // namespace zv
