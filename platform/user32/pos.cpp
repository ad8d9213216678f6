// Moving, sizing, showing, minimizing and maximizing, with the messages Windows sends
// for them, in its order.
#include <algorithm>

#include "user32_internal.h"

namespace zv::user32 {

namespace {

// Positions and sizes are held to half the int range, so that a window's edges and the
// distance between two positions are always representable, whatever a caller or a
// WM_WINDOWPOSCHANGING handler asks for.
constexpr int kPositionLimit = 0x3FFFFFFF;

// Holds the origin to ±kPositionLimit and each size to 0..kPositionLimit, so a negative size
// becomes 0; for example cx = -5 gives 0, and x = INT_MIN gives -0x3FFFFFFF. SetWindowPosInternal
// runs it before WM_WINDOWPOSCHANGING and again after, because the handler may rewrite the
// WINDOWPOS.
void ClampPosition(WINDOWPOS* wp) {
    wp->x = std::clamp(wp->x, -kPositionLimit, kPositionLimit);
    wp->y = std::clamp(wp->y, -kPositionLimit, kPositionLimit);
    wp->cx = std::clamp(wp->cx, 0, kPositionLimit);
    wp->cy = std::clamp(wp->cy, 0, kPositionLimit);
}

}  // namespace

// The window's style is changed in place here, before any move. The result is SWP_NOSIZE |
// SWP_NOMOVE when the state already matches, and kSwpStateChanged when it changes. The rectangle
// starts as the current window rectangle, so a no-change return still leaves the caller a valid
// target. The handle must be live on entry.
UINT MinMaximize(HWND hwnd, int command, RECT* rect) {
    Window* w = Find(hwnd);
    *rect = w->window_rect;
    switch (command) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            // An already minimized window neither moves nor resizes.
            if (w->style & WS_MINIMIZE) return SWP_NOSIZE | SWP_NOMOVE;
            // A maximized window keeps the normal_rect it saved when it was maximized and only
            // remembers to maximize again; a normal window saves its present rectangle to come
            // back to.
            if (w->style & WS_MAXIMIZE)
                w->restore_maximized = true;
            else
                w->normal_rect = w->window_rect, w->restore_maximized = false;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            *rect = {-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                     -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
            // The target parks the window at (-32000, -32000), sized SM_CXMINIMIZED by
            // SM_CYMINIMIZED.
            return kSwpStateChanged;
        case SW_MAXIMIZE: {
            MINMAXINFO info;
            // WM_GETMINMAXINFO goes to the window and can destroy it, so the window is looked up
            // again before it is touched.
            GetMinMax(hwnd, &info);
            if (!(w = Find(hwnd))) return SWP_NOSIZE | SWP_NOMOVE;
            // Maximizing does nothing for a window that is maximized and not minimized.
            if ((w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE))
                return SWP_NOSIZE | SWP_NOMOVE;
            // Only a window in the normal state saves its rectangle here.
            if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal_rect = w->window_rect;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            *rect = {info.ptMaxPosition.x, info.ptMaxPosition.y,
                     info.ptMaxPosition.x + info.ptMaxSize.x,
                     info.ptMaxPosition.y + info.ptMaxSize.y};
            return kSwpStateChanged;
        }
        default:  // SW_RESTORE and the other showing commands
            // Leaving the minimized state clears WS_MINIMIZE first, so that the SW_MAXIMIZE call
            // below sees a window in neither state.
            if (w->style & WS_MINIMIZE) {
                w->style &= ~WS_MINIMIZE;
                if (w->restore_maximized) {
                    w->restore_maximized = false;
                    UINT flags = MinMaximize(hwnd, SW_MAXIMIZE, rect);
                    // kSwpStateChanged is added even if the recursive call found the window gone,
                    // because the minimized state has already been left.
                    return flags | kSwpStateChanged;
                }
                *rect = w->normal_rect;
                return kSwpStateChanged;
            }
            // A maximized window goes back to the rectangle saved when it was maximized.
            if (w->style & WS_MAXIMIZE) {
                w->style &= ~WS_MAXIMIZE;
                *rect = w->normal_rect;
                return kSwpStateChanged;
            }
            // A window already in the normal state stays where it is.
            return SWP_NOSIZE | SWP_NOMOVE;
    }
}

// The owner of the leaving window gets the activation if it is usable. Otherwise the newest usable
// top-level window gets it. When no window qualifies, SetActive receives null.
void ActivateOther(HWND leaving) {
    HWND next = nullptr;
    Window* lw = Find(leaving);
    // The test runs under g_top_mutex inside FindTopLevel, so it only reads window state. It rules
    // out the leaving window, windows being destroyed, and windows that are hidden, disabled or
    // minimized.
    auto usable = [&](HWND h) {
        Window* w = Find(h);
        return w && h != leaving && !w->destroying && (w->style & WS_VISIBLE) &&
               !(w->style & WS_DISABLED) && !(w->style & WS_MINIMIZE);
    };
    if (lw && lw->owner && usable(lw->owner))
        next = lw->owner;
    else
        next = FindTopLevel(usable, true);  // the newest
    SetActive(next);
}

// Invalidates what a change of position, size or visibility exposes of a window: all of
// it when it is shown, when a child moves (its pixels are not carried along) or when a
// CS_HREDRAW/CS_VREDRAW class changes that dimension; otherwise only the part it grew by.
static bool InvalidateExposed(Window* w, bool shown, const RECT& old_client,
                              const RECT& new_client) {
    // All rectangles here are client rectangles, and the grown strips are in the window's own
    // client coordinates, starting at 0.
    int ow = Width(old_client), oh = Height(old_client);
    int nw = Width(new_client), nh = Height(new_client);
    bool moved = new_client.left != old_client.left || new_client.top != old_client.top;
    // A window without a class counts as having no class styles.
    UINT cs = w->cls ? w->cls->style : 0;
    // A child's pixels do not move with it, so a moved child is repainted whole.
    if (shown || (moved && w->parent) || ((cs & CS_HREDRAW) && nw != ow) ||
        ((cs & CS_VREDRAW) && nh != oh)) {
        Invalidate(w, nullptr, true, true);
        return true;
    }
    // When the width grows from 100 to 120 and the height stays 50, grown is {100, 0, 120, 50}.
    // When only the height grows, UnionRect skips the empty grown rectangle and keeps bottom.
    RECT grown = {}, right = {ow, 0, nw, nh}, bottom = {0, oh, nw, nh};
    if (nw > ow) grown = right;
    if (nh > oh) UnionRect(&grown, &grown, &bottom);
    // Shrinking or keeping the same size exposes nothing, and the result is false, so no erase
    // follows.
    if (IsRectEmpty(&grown)) return false;
    Invalidate(w, &grown, true, true);
    return true;
}

// The steps run in this order: WM_WINDOWPOSCHANGING, WM_NCCALCSIZE when the frame or client may
// change, then storing the new rectangles and visibility, the pixels and native window,
// invalidation, focus and activation, the erases, and WM_WINDOWPOSCHANGED. The result is FALSE
// only if the window vanishes before its rectangles are stored. After that it is TRUE even if a
// message destroys the window.
BOOL SetWindowPosInternal(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // Show flags on a visible window and hide flags on a hidden one are dropped. From then on,
    // shown and hidden mean a real change of visibility.
    if (w->style & WS_VISIBLE)
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    // Child windows are never activated.
    if (w->style & WS_CHILD) flags |= SWP_NOACTIVATE;
    WINDOWPOS wp = {hwnd, after, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) wp.x = w->window_rect.left, wp.y = w->window_rect.top;
    if (flags & SWP_NOSIZE) wp.cx = Width(w->window_rect), wp.cy = Height(w->window_rect);
    ClampPosition(&wp);
    if (!(flags & SWP_NOSENDCHANGING)) {
        // The handler may destroy the window, so it is looked up again. Its new values are clamped
        // once more.
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(w = Find(hwnd))) return FALSE;
        ClampPosition(&wp);
    }
    RECT old_window = w->window_rect, old_client = w->client_rect;
    RECT new_window = {wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
    RECT new_client = old_client;
    bool resized =
        Width(new_window) != Width(old_window) || Height(new_window) != Height(old_window);
    // WM_NCCALCSIZE is sent only for a size change, SWP_FRAMECHANGED or a min/max state change.
    // rgrc holds the new window, the old window and the old client, and rgrc[0] returns the new
    // client rectangle.
    if (resized || (wp.flags & (SWP_FRAMECHANGED | kSwpStateChanged))) {
        NCCALCSIZE_PARAMS params = {{new_window, old_window, old_client}, &wp};
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (!(w = Find(hwnd))) return FALSE;
        new_client = params.rgrc[0];
    } else {
        // For a plain move the client area shifts with the window. Moving from (10,10) to (30,15)
        // offsets it by (20,5).
        OffsetRect(&new_client, new_window.left - old_window.left, new_window.top - old_window.top);
    }
    // Whether the window was on screen is taken before its visibility changes, so that a window
    // just hidden still uncovers its parent.
    bool was_on_screen = IsVisibleChain(w);
    w->window_rect = new_window;
    w->client_rect = new_client;
    // These internal flags tell the WM_WINDOWPOSCHANGED handler that the client size, or the
    // client position, did not change.
    if (Width(new_client) == Width(old_client) && Height(new_client) == Height(old_client))
        wp.flags |= kSwpNoClientSize;
    if (new_client.left == old_client.left && new_client.top == old_client.top)
        wp.flags |= kSwpNoClientMove;
    bool shown = (wp.flags & SWP_SHOWWINDOW) != 0, hidden = (wp.flags & SWP_HIDEWINDOW) != 0;
    if (shown) w->style |= WS_VISIBLE;
    if (hidden) w->style &= ~WS_VISIBLE;
    ResizePixels(w);
    SyncNative(w);
    bool redraw = !(wp.flags & SWP_NOREDRAW);
    // Nothing is invalidated when SWP_NOREDRAW is set or the window is not visible.
    bool exposed =
        redraw && (w->style & WS_VISIBLE) && InvalidateExposed(w, shown, old_client, new_client);
    HWND parent = w->parent;
    // Hiding a child that holds the focus, directly or through a descendant, moves the focus to
    // its parent.
    if (hidden && parent && g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus)))
        SetFocusInternal(parent);
    // What the child covered and covers no more shows the parent again.
    RECT covered;
    // The union equals the new rectangle only when the old one lay inside it. For example, old
    // {0,0,100,100} and new {0,0,50,100} give a union of {0,0,100,100}, so the parent is
    // invalidated over the old rectangle.
    UnionRect(&covered, &new_window, &old_window);
    bool uncovered = redraw && parent && was_on_screen && Find(parent) &&
                     (hidden || !EqualRect(&covered, &new_window));
    if (uncovered) Invalidate(Find(parent), &old_window, true, false);
    // The change has been applied by now, so a window destroyed by the messages above still gives
    // TRUE.
    if (!(w = Find(hwnd))) return TRUE;
    if (!(wp.flags & SWP_NOACTIVATE) && !hidden && (w->style & WS_VISIBLE)) {
        SetActive(hwnd);
        if (!(w = Find(hwnd))) return TRUE;
    }
    // The parent's background is erased before the window's own. SWP_DEFERERASE leaves both erases
    // to BeginPaint.
    if (!(wp.flags & SWP_DEFERERASE)) {
        if (uncovered) EraseNow(parent);
        if (exposed) EraseNow(hwnd);
        if (!Find(hwnd)) return TRUE;
    }
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // A hidden window that was active hands the activation on after WM_WINDOWPOSCHANGED.
    if (hidden && hwnd == g_active) ActivateOther(hwnd);
    return TRUE;
}

}  // namespace zv::user32

using namespace zv::user32;

extern "C" {

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    if (!GetWindowChecked(hwnd)) return FALSE;
    // Only the public flags up to 0x400 and SWP_DEFERERASE pass through. A caller therefore cannot
    // set kSwpNoClientSize, kSwpNoClientMove or kSwpStateChanged.
    return SetWindowPosInternal(hwnd, after, x, y, cx, cy, flags & (0x7FF | SWP_DEFERERASE));
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // MoveWindow never changes the z-order or the activation; repaint FALSE turns into
    // SWP_NOREDRAW.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The result is the visibility the window had before the call. An unknown command fails with
// ERROR_INVALID_PARAMETER before anything changes.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return FALSE;
    bool was_visible = (w->style & WS_VISIBLE) != 0;
    bool was_minimized = (w->style & WS_MINIMIZE) != 0;
    bool show = true;
    bool minimizing = false, activate_next = false;
    UINT swp = 0;
    RECT r = w->window_rect;
    switch (command) {
        case SW_HIDE:
            // Hiding a hidden window sends nothing and returns FALSE.
            if (!was_visible) return FALSE;
            show = false;
            swp = SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            // Hiding a window that is not active leaves the activation and the z-order alone.
            if (hwnd != g_active) swp |= SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_MINIMIZE:
        case SW_FORCEMINIMIZE:
            // SW_MINIMIZE and SW_FORCEMINIMIZE also pass the activation on afterwards;
            // SW_SHOWMINNOACTIVE does not.
            activate_next = true;
            [[fallthrough]];
        case SW_SHOWMINNOACTIVE:
            minimizing = true;
            swp = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOWMINIMIZED:
            minimizing = true;
            swp = SWP_SHOWWINDOW;
            break;
        case SW_SHOWMAXIMIZED:
            swp = SWP_SHOWWINDOW;
            break;
        case SW_SHOWNA:
            // SW_SHOWNA and SW_SHOW keep SWP_NOSIZE, so MinMaximize is skipped and a minimized or
            // maximized window keeps that state.
            swp = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOW:
            swp = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
            break;
        case SW_SHOWNOACTIVATE:
            swp = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            swp = SWP_SHOWWINDOW;
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    // Restoring means a minimized window being shown by a command that reaches MinMaximize without
    // minimizing: SW_SHOWMAXIMIZED, SW_SHOWNOACTIVATE, SW_SHOWNORMAL, SW_RESTORE or
    // SW_SHOWDEFAULT.
    bool restoring = was_minimized && show && !minimizing && !(swp & SWP_NOSIZE);
    // A minimized window that refuses WM_QUERYOPEN stays as it is.
    if (restoring && (!Send(hwnd, WM_QUERYOPEN, 0, 0) || !(w = Find(hwnd)))) return was_visible;
    // Minimizing commands go to MinMaximize unchanged, SW_SHOWMAXIMIZED becomes SW_MAXIMIZE, and
    // the rest become SW_RESTORE. Its flags are added, so an unchanged state keeps the window's
    // place.
    if (show && !(swp & SWP_NOSIZE))
        swp |= MinMaximize(hwnd,
                           minimizing                    ? command
                           : command == SW_SHOWMAXIMIZED ? SW_MAXIMIZE
                                                         : SW_RESTORE,
                           &r);
    if (!(w = Find(hwnd))) return was_visible;
    // WM_SHOWWINDOW is sent only when visibility actually changes, and before the move.
    if (show != was_visible) {
        Send(hwnd, WM_SHOWWINDOW, show, 0);
        if (!(w = Find(hwnd))) return was_visible;
    }
    if (!show && g_active != hwnd && !(w->style & WS_CHILD)) swp |= SWP_NOACTIVATE;
    // This is taken before SetWindowPosInternal, which can change g_active.
    bool was_active = hwnd == g_active;
    // A minimized window has no focus; it may stay the active one.
    if (minimizing && g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus)))
        SetFocusInternal(nullptr);
    if (!Find(hwnd)) return was_visible;
    SetWindowPosInternal(hwnd, nullptr, r.left, r.top, Width(r), Height(r), swp);
    if (!Find(hwnd)) return was_visible;
    // A window minimized while it was active gives the activation away only if it still holds it.
    if (activate_next && was_active && g_active == hwnd) ActivateOther(hwnd);
    // The active window restored from its minimized state takes the focus back and hears
    // that it is active and no longer minimized.
    if (restoring && g_active == hwnd && !IsIconic(hwnd) &&
        (!g_focus || TopLevelOf(g_focus) != hwnd)) {
        // The focus goes back to the restored window only when it is still active, is no longer
        // minimized, and none of its windows has the focus.
        SetFocusInternal(hwnd);
        if (Find(hwnd) && g_active == hwnd) Send(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    return was_visible;
}

}  // extern "C"
