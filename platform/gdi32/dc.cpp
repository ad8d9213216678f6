// Device contexts: memory DCs, DCs over caller-owned pixel buffers, the screen and window
// DCs of GetDC, and the attributes that every drawing call reads.
#include "gdi_private.h"

#include <utility>

#include "gdi_window_dc.h"

namespace zv::gdi {

// Copies the descriptor into dc.own and points surf at that copy, so the DC keeps its own
// descriptor while its pixels stay in the buffer that the descriptor names. The clip is cut to the
// surface bounds. For example, clip {-10,-10,50,50} over a 40 x 30 surface becomes {0,0,40,30}.
void SetDcSurface(DC& dc, const Surface& s, const IRect* clip, int64_t ox, int64_t oy) {
    dc.own = s;
    dc.surf = &dc.own;
    // A surface without bits gets 0 x 0 bounds, so every clip intersects to an empty rectangle.
    IRect bounds{0, 0, s.bits ? s.width : 0, s.bits ? s.height : 0};
    dc.clip = clip ? Intersect(*clip, bounds) : bounds;
    dc.ox = ox;
    dc.oy = oy;
}

// A memory DC draws straight on the selected bitmap's surface. Its clip is reset to the whole
// bitmap and its origin to (0, 0). The bitmap's selection count is left to the caller, as
// CreateCompatibleDC does.
void AttachBitmap(DC& dc, Bitmap* bmp) {
    dc.surf = &bmp->surf;
    dc.clip = IRect{0, 0, bmp->surf.width, bmp->surf.height};
    dc.ox = dc.oy = 0;
}

namespace {

// All callbacks stay null until SetWindowSurfaceProvider runs, and each use checks its callback
// before calling it.
WindowSurfaceProvider g_provider = {};

// Raises each stock object's selected count so that DeselectAll's decrements balance it. The
// bitmap slot is left to the caller.
void SelectDefaults(DC& dc) {
    dc.pen = StockObject(BLACK_PEN);
    dc.brush = StockObject(WHITE_BRUSH);
    dc.font = StockObject(SYSTEM_FONT);
    dc.palette = StockObject(DEFAULT_PALETTE);
    for (HGDIOBJ h : {dc.pen, dc.brush, dc.font, dc.palette})
        if (Object* o = Objects().Get(h)) ++o->selected;
}

void DeselectAll(DC& dc) {
    for (HGDIOBJ h : {dc.pen, dc.brush, dc.font, dc.palette})
        if (Object* o = Objects().Get(h)) --o->selected;
    if (Bitmap* b = GetAs<Bitmap>(dc.bitmap, Kind::Bitmap)) {
        --b->selected;
        // Only a non-stock bitmap has its record of the DC cleared; a stock bitmap's selected_in
        // is left as it is.
        if (!b->stock) b->selected_in = nullptr;
    }
}

// Gives false and leaves *s untouched for negative sizes, for a non-empty buffer without bits, for
// an unknown format or for a pitch too short for one row. A zero-area buffer is accepted even with
// null bits, and it yields an empty surface.
bool SurfaceFromBuffer(const PixelBuffer& buf, Surface* s) {
    if (buf.width < 0 || buf.height < 0) return false;
    if ((buf.width > 0 && buf.height > 0) && !buf.bits) return false;
    Surface out;
    int bytes = 4;
    switch (buf.format) {
        case BufferFormat::P8:
            out.fmt = Fmt::Pal8;
            bytes = 1;
            // A P8 buffer's palette is read as 256 entries. Without a palette, index i becomes the
            // grey (i, i, i).
            out.colors.resize(256);
            for (int i = 0; i < 256; ++i)
                out.colors[i] =
                    buf.palette ? buf.palette[i] : RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            break;
        case BufferFormat::X1R5G5B5:
            out.fmt = Fmt::Rgb555;
            bytes = 2;
            break;
        case BufferFormat::R5G6B5:
            out.fmt = Fmt::Rgb565;
            bytes = 2;
            break;
        case BufferFormat::R8G8B8:
            out.fmt = Fmt::Rgb24;
            bytes = 3;
            break;
        case BufferFormat::X8R8G8B8:
        case BufferFormat::A8R8G8B8:
            out.fmt = Fmt::Rgb32;
            break;
        default:
            return false;
    }
    // Computed in 64 bits so that a wide buffer cannot overflow int. For example, width 100 at
    // R8G8B8 needs 300 bytes, so a pitch of -320 passes and -200 fails. A single row skips the
    // check because the pitch is never used to step between rows.
    int64_t need = int64_t(buf.width) * bytes;
    if (buf.height > 1 && (buf.pitch < 0 ? -int64_t(buf.pitch) : int64_t(buf.pitch)) < need)
        return false;
    // The pixels are not copied; the surface points into the caller's buffer, which must stay
    // valid while the DC draws on it.
    out.bits = static_cast<uint8_t*>(buf.bits);
    out.stride = buf.pitch;
    out.width = buf.width;
    out.height = buf.height;
    *s = std::move(out);
    return true;
}

// A zero handle from the table means the add failed, so the call returns a null HDC with
// ERROR_NOT_ENOUGH_MEMORY.
HDC NewDc(std::unique_ptr<DC> dc) {
    uintptr_t h = Dcs().Add(std::move(dc));
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HDC>(h);
}

}  // namespace

}  // namespace zv::gdi

using namespace zv::gdi;

namespace zv {

// A buffer that SurfaceFromBuffer rejects fails with ERROR_INVALID_PARAMETER. The clip is in
// surface pixels, and origin is where logical (0, 0) lands. The DC gets the stock defaults and no
// bitmap.
HDC CreateBufferDC(const PixelBuffer& buffer, const RECT* clip, POINT origin) {
    return Guard(HDC(nullptr), [&] {
        Surface s;
        if (!SurfaceFromBuffer(buffer, &s)) return Fail(ERROR_INVALID_PARAMETER, HDC(nullptr));
        auto dc = std::make_unique<DC>();
        dc->type = DcType::Buffer;
        IRect c;
        if (clip) c = IRect{clip->left, clip->top, clip->right, clip->bottom};
        SetDcSurface(*dc, s, clip ? &c : nullptr, origin.x, origin.y);
        SelectDefaults(*dc);
        return NewDc(std::move(dc));
    });
}

// Only Buffer DCs qualify, which includes window DCs from GetDC. Selections and attributes survive
// the switch. A rejected buffer returns false with the DC unchanged and no error code set.
bool RetargetBufferDC(HDC hdc, const PixelBuffer& buffer, const RECT* clip, POINT origin) {
    return Guard(false, [&] {
        DC* dc = GetDc(hdc);
        if (!dc || dc->type != DcType::Buffer) return false;
        Surface s;
        if (!SurfaceFromBuffer(buffer, &s)) return false;
        IRect c;
        if (clip) c = IRect{clip->left, clip->top, clip->right, clip->bottom};
        SetDcSurface(*dc, s, clip ? &c : nullptr, origin.x, origin.y);
        return true;
    });
}

// A null provider resets every callback to null, after which the window lookups below return
// false.
void SetWindowSurfaceProvider(const WindowSurfaceProvider* provider) {
    GDI_LOCK;
    g_provider = provider ? *provider : WindowSurfaceProvider{};
}

// Each wrapper gives false when an argument or its callback is missing, and otherwise runs the
// callback with the GDI lock held.
bool GetWindowSurface(HWND hwnd, WindowSurface* surface) {
    GDI_LOCK;
    return hwnd && surface && g_provider.surface &&
           g_provider.surface(hwnd, surface, g_provider.context);
}

bool GetWindowSurfaceForHolder(HWND hwnd, const void* holder, WindowSurface* surface) {
    GDI_LOCK;
    return hwnd && surface && g_provider.surface_for_holder &&
           g_provider.surface_for_holder(hwnd, holder, surface, g_provider.context);
}

// A lease without a reclaim callback is refused before the provider sees it.
bool LendWindowSurface(HWND hwnd, const WindowSurfaceLease& lease) {
    GDI_LOCK;
    return hwnd && lease.reclaim && g_provider.lend &&
           g_provider.lend(hwnd, lease, g_provider.context);
}

void EndWindowSurfaceLease(const void* holder) {
    GDI_LOCK;
    if (g_provider.end_lease) g_provider.end_lease(holder, g_provider.context);
}

// The snapshot is taken under the lock so that the callback and its context come from the same
// provider.
void ShowDrawnWindowSurfaces() {
    WindowSurfaceProvider provider;
    {
        GDI_LOCK;
        provider = g_provider;
    }
    // Outside GDI's lock, as when the message fetch shows them: showing takes the window
    // system's locks and reaches the display.
    if (provider.show_drawn) provider.show_drawn(provider.context);
}

}  // namespace zv

namespace {

// One attribute of a DC, for its Get and Set calls. A bad handle gives `failure`; a Set
// whose value is out of range fails with ERROR_INVALID_PARAMETER and changes nothing;
// otherwise a Set gives the value it replaced.
template <class T>
T GetAttribute(HDC hdc, T DC::*attribute, T failure) {
    // GetAttribute takes the lock itself, while SetAttribute relies on the caller's.
    GDI_LOCK;
    DC* dc = GetDc(hdc);
    return dc ? dc->*attribute : failure;
}

// Called under the lock, after the call's trace.
template <class T>
T SetAttribute(HDC hdc, T DC::*attribute, T value, T failure, bool valid = true) {
    DC* dc = GetDc(hdc);
    if (!dc) return failure;
    if (!valid) return Fail(ERROR_INVALID_PARAMETER, failure);
    // Returns the replaced value, and it stores the new one only after the handle and range checks
    // have passed.
    return std::exchange(dc->*attribute, value);
}

}  // namespace

extern "C" {

// A null hdc is allowed, but a non-null one must be valid, and it is not used otherwise. The new
// DC starts on the default 1 x 1 monochrome bitmap.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    return Guard(HDC(nullptr), [&] {
        if (hdc && !GetDc(hdc)) return HDC(nullptr);
        auto dc = std::make_unique<DC>();
        dc->type = DcType::Memory;
        SelectDefaults(*dc);
        HBITMAP bmp = DefaultBitmap();
        Bitmap* b = GetAs<Bitmap>(bmp, Kind::Bitmap);
        dc->bitmap = bmp;
        // The count is raised here because AttachBitmap does not touch it, and DeselectAll lowers
        // it again.
        ++b->selected;
        AttachBitmap(*dc, b);
        return NewDc(std::move(dc));
    });
}

// DeleteDC deletes any DC, including those from GetDC. The selections are released before the DC
// leaves the table.
BOOL WINAPI DeleteDC(HDC hdc) {
    GDI_LOCK;
    DC* dc = GetDc(hdc);
    if (!dc) return FALSE;
    DeselectAll(*dc);
    Dcs().Remove(hdc);
    return TRUE;
}

// The provider is asked even for a null hwnd. A null hwnd without a usable surface still yields a
// Screen DC over an empty surface, where the clip is empty and nothing draws. A non-null hwnd must
// get a convertible buffer, or the call fails with ERROR_INVALID_WINDOW_HANDLE.
HDC WINAPI GetDC(HWND hwnd) {
    return Guard(HDC(nullptr), [&] {
        zv::WindowSurface ws{};
        bool have = g_provider.surface && g_provider.surface(hwnd, &ws, g_provider.context);
        if (!have && hwnd) return Fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
        auto dc = std::make_unique<DC>();
        // Window DCs are Buffer DCs, so RetargetBufferDC accepts them.
        dc->type = hwnd ? DcType::Buffer : DcType::Screen;
        dc->from_get_dc = true;
        dc->hwnd = hwnd;
        Surface s;
        if (have && SurfaceFromBuffer(ws.buffer, &s)) {
            IRect c{ws.clip.left, ws.clip.top, ws.clip.right, ws.clip.bottom};
            SetDcSurface(*dc, s, &c, ws.origin.x, ws.origin.y);
        } else if (hwnd) {
            return Fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
        } else {
            SetDcSurface(*dc, Surface{}, nullptr, 0, 0);
        }
        SelectDefaults(*dc);
        return NewDc(std::move(dc));
    });
}

// Succeeds only for a GetDC DC whose window matches. Dcs().Get is used directly, so a bad handle
// sets no error code.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    GDI_LOCK;
    DC* dc = Dcs().Get(hdc);
    if (!dc || !dc->from_get_dc || dc->hwnd != hwnd) return 0;
    DeselectAll(*dc);
    Dcs().Remove(hdc);
    return 1;
}

// A memory DC reports 32 bits whatever bitmap it holds. For example, a P8 buffer DC gives
// NUMCOLORS 256, SIZEPALETTE 256, RC_PALETTE and COLORRES 18. Unknown indices return 0.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
    GDI_LOCK;
    DC* dc = GetDc(hdc);
    if (!dc) return 0;
    int bits = dc->type == DcType::Memory ? 32 : BitsOf(dc->surf->fmt);
    switch (index) {
        case TECHNOLOGY:
            return DT_RASDISPLAY;
        case HORZRES:
            return dc->surf->width;
        case VERTRES:
            return dc->surf->height;
        case BITSPIXEL:
            return bits;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return bits <= 8 ? (1 << bits) : -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                   RC_STRETCHDIB | (bits <= 8 ? RC_PALETTE : 0);
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        case SIZEPALETTE:
            return bits <= 8 ? (1 << bits) : 0;
        case COLORRES:
            return bits <= 8 ? 18 : 24;
        case VREFRESH:
            return 60;
    }
    return 0;
}

// Does no work and always reports success.
BOOL WINAPI GdiFlush(void) {
    return TRUE;
}

int WINAPI SetROP2(HDC hdc, int rop2) {
    GDI_LOCK;
    GDI_TRACE(hdc, "SetROP2", rop2);
    // The range test is evaluated first but applied only after the handle check, so a bad handle
    // returns 0 without ERROR_INVALID_PARAMETER.
    return SetAttribute(hdc, &DC::rop2, rop2, 0, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}

int WINAPI GetROP2(HDC hdc) {
    return GetAttribute(hdc, &DC::rop2, 0);
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    GDI_LOCK;
    GDI_TRACE(hdc, "SetBkMode", mode);
    return SetAttribute(hdc, &DC::bk_mode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int WINAPI GetBkMode(HDC hdc) {
    return GetAttribute(hdc, &DC::bk_mode, 0);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    GDI_LOCK;
    GDI_TRACE(hdc, "SetBkColor", intptr_t(color));
    // Any COLORREF is stored, with no range check.
    return SetAttribute(hdc, &DC::bk_color, color, CLR_INVALID);
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    return GetAttribute(hdc, &DC::bk_color, CLR_INVALID);
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    GDI_LOCK;
    GDI_TRACE(hdc, "SetTextColor", intptr_t(color));
    return SetAttribute(hdc, &DC::text_color, color, CLR_INVALID);
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    return GetAttribute(hdc, &DC::text_color, CLR_INVALID);
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    GDI_LOCK;
    GDI_TRACE(hdc, "SetTextAlign", intptr_t(align));
    // Bits outside TA_MASK are dropped before storing, so this Set never fails on its value.
    return SetAttribute(hdc, &DC::text_align, align & TA_MASK, UINT(GDI_ERROR));
}

UINT WINAPI GetTextAlign(HDC hdc) {
    return GetAttribute(hdc, &DC::text_align, UINT(GDI_ERROR));
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    GDI_LOCK;
    GDI_TRACE(hdc, "SetStretchBltMode", mode);
    return SetAttribute(hdc, &DC::stretch_mode, mode, 0, mode >= BLACKONWHITE && mode <= HALFTONE);
}

int WINAPI GetStretchBltMode(HDC hdc) {
    return GetAttribute(hdc, &DC::stretch_mode, 0);
}

// SetDCBrushColor and SetDCPenColor are not traced.
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
    GDI_LOCK;
    return SetAttribute(hdc, &DC::dc_brush_color, color, CLR_INVALID);
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
    GDI_LOCK;
    return SetAttribute(hdc, &DC::dc_pen_color, color, CLR_INVALID);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    GDI_LOCK;
    GDI_TRACE(hdc, "MoveToEx", x, y);
    DC* dc = GetDc(hdc);
    if (!dc) return FALSE;
    // previous is optional. The new position is logical and is stored unclipped.
    if (previous) *previous = dc->cp;
    dc->cp = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT point) {
    GDI_LOCK;
    DC* dc = GetDc(hdc);
    if (!dc) return FALSE;
    // A null point fails with ERROR_INVALID_PARAMETER, but only after the handle has been
    // validated.
    if (!point) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    *point = dc->cp;
    return TRUE;
}

}  // extern "C"
