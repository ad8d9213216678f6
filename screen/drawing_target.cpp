// The back buffer as a drawing target. The three callbacks keep one rule: the back
// buffer is held either as a device context or as locked memory, never both.
//
// The target keeps its own reference to the surface it was made on, and the callbacks work
// on that surface only: the screen may be closed or opened again while the bracket is
// open, and the device context or the lock must go back to the surface it came from.
#include "screen/screen.h"

namespace {

// A drawing context with room for the surface it draws on.
struct ScreenTarget {
    struct DrawingContext dc;    // first: the drawing layer knows only this part
    IDirect3DSurface9* surface;  // referenced until the release callback; then null
};

IDirect3DSurface9* SurfaceOf(struct DrawingContext* dc) {
    return reinterpret_cast<ScreenTarget*>(dc)->surface;
}

void GiveBack(struct DrawingContext* dc, IDirect3DSurface9* surface) {
    if (dc->hdc) {
        surface->ReleaseDC(dc->hdc);
        dc->hdc = nullptr;
    }
    if (dc->buffer) {
        surface->UnlockRect();
        dc->buffer = nullptr;
    }
}

void ReleaseTarget(struct DrawingContext* dc, int32_t /*completed*/) {
    auto* target = reinterpret_cast<ScreenTarget*>(dc);
    IDirect3DSurface9* surface = target->surface;
    if (!surface) return;
    GiveBack(dc, surface);
    target->surface = nullptr;
    surface->Release();
}

HDC ReacquireDc(struct DrawingContext* dc) {
    if (dc->hdc) return dc->hdc;
    IDirect3DSurface9* surface = SurfaceOf(dc);
    if (!surface) return nullptr;
    GiveBack(dc, surface);
    HDC hdc = nullptr;
    if (surface->GetDC(&hdc) != D3D_OK) return nullptr;
    dc->hdc = hdc;
    return hdc;
}

void* AccessPixels(struct DrawingContext* dc, int32_t* pitch) {
    IDirect3DSurface9* surface = SurfaceOf(dc);
    if (!surface) return nullptr;
    if (dc->hdc) {
        surface->ReleaseDC(dc->hdc);
        dc->hdc = nullptr;
    }
    // Already locked: the memory stays where it is.
    if (dc->buffer) return dc->buffer;
    D3DLOCKED_RECT locked;
    if (surface->LockRect(&locked, nullptr, 0) == D3D_OK) {
        dc->buffer = locked.pBits;
        if (pitch) *pitch = locked.Pitch;
    }
    return dc->buffer;
}

// A context with the GDI operation table and room for the target's surface. The table
// comes from a standard GDI context, which is given back at once.
ScreenTarget* NewTarget() {
    struct DrawingContext* gdi = DrawingContext_NewGdi();
    if (!gdi) return nullptr;
    struct DrawingOps ops = gdi->ops;
    DrawingContext_Free(gdi);
    auto* target = reinterpret_cast<ScreenTarget*>(DrawingContext_Alloc(sizeof(ScreenTarget)));
    if (target) target->dc.ops = ops;
    return target;
}

}  // namespace

struct DrawingContext* Screen_DrawingTarget(void) {
    IDirect3DSurface9* surface = Screen.back_buffer;
    if (!surface) return nullptr;
    // One drawing context at a time: a new one would replace the current one, which then
    // could never be ended (its objects, device context and surface reference lost). The
    // back buffer's device context refuses this already while the bracket holds it; a
    // bracket left open across a new screen does not hold the new back buffer's.
    if (Drawing_Current) return nullptr;
    HDC hdc = nullptr;
    if (surface->GetDC(&hdc) != D3D_OK) return nullptr;
    ScreenTarget* target = NewTarget();
    if (!target) {
        // Keeping the device context would leave the back buffer unpresentable for good.
        surface->ReleaseDC(hdc);
        return nullptr;
    }
    surface->AddRef();
    target->surface = surface;
    struct DrawingContext* dc = &target->dc;
    dc->kind = DRAWING_TARGET_SURFACE;
    dc->hdc = hdc;
    dc->buffer = nullptr;
    dc->buffer_format = Screen.pixel_format;
    dc->get_dc = ReacquireDc;
    dc->get_buffer = AccessPixels;
    dc->grab_32_as_24 = 1;
    dc->width = Screen.screen_width;
    dc->height = Screen.screen_height;
    dc->depth = Screen.depth;
    dc->release = ReleaseTarget;
    return dc;
}
