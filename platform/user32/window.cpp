// Windows: creation and destruction with Windows' message sequences, the tree, window
// data (longs, properties, text) and state queries.
#include <algorithm>
#include <cstdio>

#include "host/host.h"
#include "user32_internal.h"

namespace zv::user32 {

// FreeWindow takes the exclusive side of this lock only to remove a window from the table.
std::shared_mutex g_lifetime;
std::mutex g_top_mutex;
// The top-level windows are kept in creation order.
std::vector<HWND> g_top_level;

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::mutex> lock(g_top_mutex);
    // The copy is taken under the lock; callers may send messages while walking it.
    return g_top_level;
}

HandleTable<Window>& Windows() {
    // The table is created once, on first use, and never deleted, so it outlives static
    // destruction. C++ makes this initialization thread-safe.
    static HandleTable<Window>* table = new HandleTable<Window>(1);
    return *table;
}

Window* GetWindowChecked(HWND hwnd) {
    Window* w = Windows().Get(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// The walk climbs parent links to the window with no parent. For a child C of B of top-level A it
// returns A. A missing window on the way gives null.
HWND TopLevelOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->parent) {
        hwnd = w->parent;
        w = Find(hwnd);
    }
    return w ? hwnd : nullptr;
}

// A window counts as visible only if it and every ancestor have WS_VISIBLE. A missing ancestor
// makes it not visible.
bool IsVisibleChain(const Window* w) {
    while (w) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!w->parent) return true;
        w = Find(w->parent);
    }
    return false;
}

// Each client rectangle is in its parent's client coordinates, so adding them up the chain gives
// screen coordinates. A top-level client at (100,50) with a child client at (10,20) gives
// (110,70).
void ClientOrigin(const Window* w, POINT* p) {
    p->x = w->client_rect.left;
    p->y = w->client_rect.top;
    for (const Window* up = Find(w->parent); up; up = Find(up->parent)) {
        p->x += up->client_rect.left;
        p->y += up->client_rect.top;
    }
}

WPARAM SizeKind(const Window* w) {
    // A window with both state bits counts as minimized.
    if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

LPARAM SizeParam(const Window* w) {
    // MAKELPARAM keeps only the low 16 bits of each dimension.
    return MAKELPARAM(Width(w->client_rect), Height(w->client_rect));
}

// Defaults are filled in and then WM_GETMINMAXINFO lets the procedure change them. When the handle
// is gone, info is left untouched. The message can destroy the window.
void GetMinMax(HWND hwnd, MINMAXINFO* info) {
    Window* w = Find(hwnd);
    if (!w) return;
    RECT in;
    NonClientInsets(w->style, w->ex_style, false, &in);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    *info = {};
    // The maximized size is the screen plus the frame insets, and the position is minus the left
    // inset, so the frame lies outside the screen.
    info->ptMaxSize = {sw + in.left + in.right, sh + in.left + in.right};
    info->ptMaxPosition = {-in.left, -in.left};
    info->ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info->ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info));
}

void ResizePixels(Window* w) {
    // Only top-level windows own pixels; a negative client size counts as 0.
    if (w->parent) return;
    // The host keeps the part both sizes share and starts the rest black, as a fresh
    // native surface does, the next time the pixels are asked for.
    w->pixels_width = std::max(0, Width(w->client_rect));
    w->pixels_height = std::max(0, Height(w->client_rect));
}

void SyncNative(Window* w) {
    // Only top-level windows that are not being destroyed have a native window.
    if (w->parent || w->destroying) return;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // The native window is opened the first time the window is visible. native_attempted stops a
    // failed open from being retried on every change.
    if (visible && !w->native && !w->native_attempted) {
        w->native_attempted = true;
        // WS_CAPTION is two style bits, so a caption needs both of them.
        host::NativeWindowParams params = {w->text.c_str(),
                                           int(w->client_rect.left),
                                           int(w->client_rect.top),
                                           std::max(1, Width(w->client_rect)),
                                           std::max(1, Height(w->client_rect)),
                                           (w->style & WS_CAPTION) == WS_CAPTION,
                                           (w->style & WS_THICKFRAME) != 0};
        w->native = host::OpenNativeWindow(w->hwnd, params);
    }
    if (!w->native) return;
    if (!visible) {
        host::ShowNativeWindow(w->hwnd, host::ShowState::kHidden);
        return;
    }
    if (w->style & WS_MINIMIZE) {
        host::ShowNativeWindow(w->hwnd, host::ShowState::kMinimized);
        return;
    }
    // Native sizes are at least 1 by 1, even for an empty client area.
    host::SetNativeClientRect(w->hwnd, w->client_rect.left, w->client_rect.top,
                              std::max(1, Width(w->client_rect)),
                              std::max(1, Height(w->client_rect)));
    host::ShowNativeWindow(
        w->hwnd, (w->style & WS_MAXIMIZE) ? host::ShowState::kMaximized : host::ShowState::kNormal);
}

namespace {

// The walks below copy nothing, so that a destruction never runs out of memory half way:
// each step looks for the next window to visit in the lists as they are now, which the
// messages sent on the way may have changed.

// Sends WM_DESTROY to a window and then to its descendants, parents first.
void SendDestroy(HWND hwnd) {
    // The window is marked before its message goes, and it drops the focus if it had it. A
    // DestroyWindow from inside WM_DESTROY then returns at once.
    Window* w = Find(hwnd);
    if (!w) return;
    w->destroying = true;
    if (hwnd == g_focus) g_focus = nullptr;
    Send(hwnd, WM_DESTROY, 0, 0);
    // Each child is marked before its message goes, so it is the next unmarked one.
    for (;;) {
        if (!(w = Find(hwnd))) return;
        // Children destroyed, or already marked, while messages were being sent are skipped
        // because Find fails or destroying is set.
        auto next = std::find_if(w->children.begin(), w->children.end(), [](HWND c) {
            Window* cw = Find(c);
            return cw && !cw->destroying;
        });
        if (next == w->children.end()) return;
        SendDestroy(*next);
    }
}

// Descendants are freed first, and each one gets WM_NCDESTROY before its parent does. Then the
// window's resources are released, it is unlinked from its parent or the top-level list, and it
// leaves the table.
void FreeWindow(HWND hwnd) {
    // Freeing a child takes it out of the list.
    for (Window* w = Find(hwnd); w && !w->children.empty(); w = Find(hwnd)) {
        HWND first = w->children.front();
        FreeWindow(first);
        // The loop stops if the first child is still first after being freed. Without that, a
        // child that could not be removed would loop forever.
        if ((w = Find(hwnd)) && !w->children.empty() && w->children.front() == first) break;
    }
    Window* w = Find(hwnd);
    if (!w) return;
    Send(hwnd, WM_NCDESTROY, 0, 0);
    w = Find(hwnd);
    if (!w) return;
    // A window that still had an update region no longer counts toward its queue's paint_windows.
    if (w->has_update && w->queue) w->queue->paint_windows--;
    // The pixel lease is reclaimed before the native window closes and the framebuffer goes.
    if (!w->parent) ReclaimPixels(w);
    if (w->native) host::CloseNativeWindow(hwnd);
    if (!w->parent) host::ReleaseFramebuffer(hwnd);
    if (Window* p = Find(w->parent)) {
        auto& v = p->children;
        v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
    } else {
        // The top-level list is shared with the host's close requests, so it changes only under
        // its lock.
        std::lock_guard<std::mutex> lock(g_top_mutex);
        g_top_level.erase(std::remove(g_top_level.begin(), g_top_level.end(), hwnd),
                          g_top_level.end());
    }
    if (g_focus == hwnd) g_focus = nullptr;
    if (g_active == hwnd) g_active = nullptr;
    w->cls->windows--;
    // gone keeps the Window alive until the function returns, so the object is destroyed outside
    // the exclusive lock.
    std::unique_ptr<Window> gone;
    {
        std::unique_lock<std::shared_mutex> lock(g_lifetime);
        gone = Windows().Remove(hwnd);
    }
    // Posts check the handle under the shared lock, so none can arrive after this.
    RemoveMessagesOf(hwnd);
}

int Default(int value, int fallback) {
    return value == CW_USEDEFAULT ? fallback : value;
}

// Makes sure that one more push_back cannot allocate.
void MakeRoomForOne(std::vector<HWND>& list) {
    // The list grows by doubling, to at least 8; a full list of 8 reserves 16.
    if (list.size() == list.capacity()) list.reserve(std::max<size_t>(8, 2 * list.size()));
}

}  // namespace

}  // namespace zv::user32

using namespace zv::user32;

extern "C" {

// The body of CreateWindowExA, which runs it under its guard.
static HWND NewWindow(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x,
                      int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                      LPVOID param) {
    // NewWindow sends WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE, then sets any min/max state,
    // notifies the parents, and shows the window if WS_VISIBLE was asked for. Every send can
    // destroy the window, so each is followed by a fresh lookup.
    InstallSurfaceProvider();
    auto cls = FindClass(class_name, instance);
    if (!cls) return Fail(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    // A message-only window gets no parent. With WS_CHILD it still passes the check below.
    bool message_only = parent == HWND_MESSAGE;
    if (message_only) parent = nullptr;
    if (parent && !GetWindowChecked(parent)) return nullptr;
    if ((style & WS_CHILD) && !parent && !message_only)
        return Fail(ERROR_TLW_WITH_WSCHILD, nullptr);
    HWND owner = nullptr;
    // For a window that is not a child, the parent argument names its owner, taken as that
    // window's top level. It always clips its siblings, and it gets a caption unless it is a
    // popup.
    if (!(style & WS_CHILD)) {
        owner = parent ? TopLevelOf(parent) : nullptr;
        parent = nullptr;
        style |= WS_CLIPSIBLINGS;
        if (!(style & WS_POPUP)) style |= WS_CAPTION;
    }
    if ((style & (WS_DLGFRAME | WS_THICKFRAME)) || (ex_style & WS_EX_DLGMODALFRAME))
        ex_style |= WS_EX_WINDOWEDGE;

    // Overlapped windows take the default position and size; others start at 0.
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // The default position for an overlapped window is (26,26), and y is ignored. Its default size
    // is three quarters of the screen, 768 by 576 on a 1024 by 768 screen.
    if (overlapped && x == CW_USEDEFAULT) x = y = 26;
    x = Default(x, 0);
    y = Default(y, 0);
    if (overlapped && width == CW_USEDEFAULT) {
        width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
        height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    }
    width = std::max(0, Default(width, 0));
    height = std::max(0, Default(height, 0));

    auto obj = std::make_unique<Window>();
    Window* w = obj.get();
    w->cls = cls;
    w->proc = cls->proc;
    // Visibility and min/max state are left out here. The unchanged style argument brings them in
    // later, through MinMaximize and ShowWindow.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->ex_style = ex_style;
    // For a child, the menu argument is its identifier.
    w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
    w->instance = instance;
    w->parent = parent;
    w->owner = owner;
    w->extra.assign(size_t(cls->wnd_extra), 0);
    w->queue = CurrentQueueShared();
    w->thread_id = GetCurrentThreadId();
    // Room in the list it joins first: once the window has its handle, nothing may fail.
    if (Window* p = Find(parent)) {
        MakeRoomForOne(p->children);
    } else {
        std::lock_guard<std::mutex> lock(g_top_mutex);
        MakeRoomForOne(g_top_level);
    }
    // Add can fail and give a null handle. After this point the push_back below cannot allocate,
    // because room was reserved.
    HWND hwnd = reinterpret_cast<HWND>(Windows().Add(std::move(obj)));
    if (!hwnd) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    w->hwnd = hwnd;
    cls->windows++;
    if (Window* p = Find(parent)) {
        p->children.push_back(hwnd);
    } else {
        std::lock_guard<std::mutex> lock(g_top_mutex);
        g_top_level.push_back(hwnd);
    }

    // The fields follow CREATESTRUCTA's declaration order, with cy before cx and y before x.
    CREATESTRUCTA cs = {param, instance, menu,        parent,      height,     width,
                        y,     x,        LONG(style), window_name, class_name, ex_style};
    // Resizable and overlapped windows are clamped to the tracking limits that WM_GETMINMAXINFO
    // returned. The CREATESTRUCT then carries the clamped size.
    if ((style & WS_THICKFRAME) || overlapped) {
        MINMAXINFO info;
        GetMinMax(hwnd, &info);
        width =
            std::clamp(width, int(info.ptMinTrackSize.x), std::max(1, int(info.ptMaxTrackSize.x)));
        height =
            std::clamp(height, int(info.ptMinTrackSize.y), std::max(1, int(info.ptMaxTrackSize.y)));
        cs.cx = width;
        cs.cy = height;
    }
    if (!(w = Find(hwnd))) return nullptr;
    // The client rectangle equals the window rectangle until WM_NCCALCSIZE narrows it.
    w->window_rect = {x, y, x + width, y + height};
    w->client_rect = w->window_rect;
    w->normal_rect = w->window_rect;

    // A refusal says why where the procedure told (the default one when it ran out of memory
    // for the title); otherwise it counts as a bad argument.
    SetLastError(ERROR_SUCCESS);
    // A FALSE from WM_NCCREATE frees the window without WM_DESTROY. The error the procedure set is
    // kept, otherwise ERROR_INVALID_PARAMETER is used.
    if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        const DWORD why = GetLastError();
        FreeWindow(hwnd);
        return Fail(why != ERROR_SUCCESS ? why : ERROR_INVALID_PARAMETER, nullptr);
    }
    if (!(w = Find(hwnd))) return nullptr;
    RECT client = w->window_rect;
    // With wparam FALSE the message takes the window rectangle and returns the client rectangle in
    // the same RECT.
    Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    if (!(w = Find(hwnd))) return nullptr;
    w->client_rect = client;
    ResizePixels(w);

    // A result of -1 from WM_CREATE destroys the window, which sends WM_DESTROY, and the creation
    // fails.
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    }
    if (!(w = Find(hwnd))) return nullptr;

    if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        // Created minimized or maximized: the state is set now, the showing comes later.
        RECT r;
        UINT flags = MinMaximize(hwnd, (style & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE, &r);
        // SWP_FRAMECHANGED forces WM_NCCALCSIZE for the new state. The window is not yet visible,
        // so nothing is drawn.
        SetWindowPosInternal(hwnd, nullptr, r.left, r.top, Width(r), Height(r),
                             flags | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (!(w = Find(hwnd))) return nullptr;
    } else {
        // A window created in the normal state hears its size and position directly.
        Send(hwnd, WM_SIZE, SizeKind(w), SizeParam(w));
        if (!(w = Find(hwnd))) return nullptr;
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->client_rect.left, w->client_rect.top));
        if (!(w = Find(hwnd))) return nullptr;
    }

    if ((style & WS_CHILD) && !(ex_style & WS_EX_NOPARENTNOTIFY)) {
        HWND p = parent;
        // Each parent up the chain is notified while the window just notified is itself a child
        // without WS_EX_NOPARENTNOTIFY. For a child C of child B of top-level A, B and then A hear
        // of it.
        while (Window* pw = Find(p)) {
            Send(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(w->id)),
                 reinterpret_cast<LPARAM>(hwnd));
            if (!(pw = Find(p)) || !(pw->style & WS_CHILD) || (pw->ex_style & WS_EX_NOPARENTNOTIFY))
                break;
            p = pw->parent;
        }
        if (!(w = Find(hwnd))) return nullptr;
    }

    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    // A window destroyed during its creation returns null.
    return Find(hwnd) ? hwnd : nullptr;
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    // When memory runs out, CreateWindowExA returns null with ERROR_NOT_ENOUGH_MEMORY.
    return Guard(HWND(nullptr), [&] {
        return NewWindow(ex_style, class_name, window_name, style, x, y, width, height, parent,
                         menu, instance, param);
    });
}

// DestroyWindow runs in this order: parent notification, owned windows, hiding, moving the focus
// out, WM_DESTROY down the tree, then WM_NCDESTROY and freeing. Only the creating thread may
// destroy a window.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return FALSE;
    if (w->thread_id != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (w->destroying) return TRUE;
    // From here on, a DestroyWindow from inside one of the messages below is already done.
    w->destroying = true;

    if ((w->style & WS_CHILD) && !(w->ex_style & WS_EX_NOPARENTNOTIFY) && w->parent)
        Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(w->id)),
             reinterpret_cast<LPARAM>(hwnd));
    if (!(w = Find(hwnd))) return TRUE;

    // Owned windows go first (those of other threads cannot be destroyed from here).
    if (!w->parent) {
        const DWORD thread = GetCurrentThreadId();
        // The search runs again after each destruction, because the list changes. Owned windows
        // already being destroyed are skipped, so the loop ends.
        while (HWND o = FindTopLevel([&](HWND t) {
                   Window* ow = Find(t);
                   return ow && ow->owner == hwnd && !ow->destroying && ow->thread_id == thread;
               }))
            DestroyWindow(o);
        if (!(w = Find(hwnd))) return TRUE;
    }

    // A visible window is hidden through SetWindowPosInternal, which repaints the parent and
    // passes on the activation. A hidden but active window passes the activation directly.
    if (w->style & WS_VISIBLE) {
        UINT flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
        if (g_active != hwnd) flags |= SWP_NOACTIVATE;
        SetWindowPosInternal(hwnd, nullptr, 0, 0, 0, 0, flags);
        if (!(w = Find(hwnd))) return TRUE;
    } else if (g_active == hwnd) {
        ActivateOther(hwnd);
    }
    // The focus never stays inside a window that is going away.
    if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) {
        HWND parent = w->parent;
        // The focus goes to the parent, which is null for a top-level window. If a handler moved
        // it back inside, it is cleared.
        SetFocusInternal(parent);
        if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) g_focus = nullptr;
    }
    if (!Find(hwnd)) return TRUE;
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

HWND WINAPI GetParent(HWND hwnd) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    // A top-level popup reports its owner, while an overlapped window reports null.
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND WINAPI GetDesktopWindow(void) {
    return nullptr;
}

// A window's neighbour in a list of siblings (GW_HWNDFIRST to GW_HWNDPREV).
static HWND Sibling(const std::vector<HWND>& siblings, HWND hwnd, UINT command) {
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
        case GW_HWNDFIRST:
            return siblings.empty() ? nullptr : siblings.front();
        case GW_HWNDLAST:
            return siblings.empty() ? nullptr : siblings.back();
        case GW_HWNDNEXT:
            return (at == siblings.end() || at + 1 == siblings.end()) ? nullptr : *(at + 1);
        default:  // GW_HWNDPREV
            return (at == siblings.end() || at == siblings.begin()) ? nullptr : *(at - 1);
    }
}

HWND WINAPI GetWindow(HWND hwnd, UINT command) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return nullptr;
    switch (command) {
        case GW_HWNDFIRST:
        case GW_HWNDLAST:
        case GW_HWNDNEXT:
        case GW_HWNDPREV:
            if (Window* p = Find(w->parent)) return Sibling(p->children, hwnd, command);
            {
                // Top-level siblings are read under the list's lock.
                std::lock_guard<std::mutex> lock(g_top_mutex);
                return Sibling(g_top_level, hwnd, command);
            }
        case GW_OWNER:
            return w->owner;
        case GW_CHILD:
            // The first child in creation order is returned.
            return w->children.empty() ? nullptr : w->children.front();
        case GW_ENABLEDPOPUP:
            return nullptr;
        default:
            return Fail(ERROR_INVALID_GW_COMMAND, nullptr);
    }
}

BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Window* w = Find(hwnd);
    // Only WS_CHILD links count, so an owned window is never a child of its owner. A window is not
    // its own child.
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

// The walk is depth first, each window before its children. A copy of each child list is walked,
// so the callback may create or destroy windows. Dead handles are skipped, and the first FALSE
// stops everything.
static BOOL EnumTree(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM param) {
    for (HWND c : list) {
        if (!Find(c)) continue;
        if (!proc(c, param)) return FALSE;
        Window* cw = Find(c);
        if (cw && !cw->children.empty()) {
            std::vector<HWND> sub = cw->children;
            if (!EnumTree(sub, proc, param)) return FALSE;
        }
    }
    return TRUE;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // The copies of the lists can allocate, so they run under the guard.
    return Guard(FALSE, [&]() -> BOOL {
        // A null parent walks every top-level window and all its descendants.
        if (!parent) return EnumTree(TopLevelWindows(), proc, param);
        Window* w = GetWindowChecked(parent);
        if (!w) return FALSE;
        std::vector<HWND> children = w->children;
        return EnumTree(children, proc, param);
    });
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = GetWindowChecked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// The result is whether the window was disabled before. A call that does not change the state
// sends nothing.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return FALSE;
    BOOL was_disabled = (w->style & WS_DISABLED) != 0;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        Send(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !was_disabled) {
        // WM_CANCELMODE goes out while the window is still enabled. After the style changes, any
        // focus inside the window is dropped.
        Send(hwnd, WM_CANCELMODE, 0, 0);
        if (!(w = Find(hwnd))) return FALSE;
        w->style |= WS_DISABLED;
        if (g_focus && (g_focus == hwnd || IsChild(hwnd, g_focus))) SetFocusInternal(nullptr);
        Send(hwnd, WM_ENABLE, FALSE, 0);
    }
    return was_disabled;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = GetWindowChecked(hwnd);
    return w && IsVisibleChain(w);
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Window* w = GetWindowChecked(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    Window* w = GetWindowChecked(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return FALSE;
    if (!rect) return Fail(ERROR_NOACCESS, FALSE);
    *rect = w->window_rect;
    // A child's rectangle is in its parent's client coordinates and becomes screen coordinates by
    // adding the parent's client origin.
    if (Window* p = Find(w->parent)) {
        POINT o;
        ClientOrigin(p, &o);
        OffsetRect(rect, o.x, o.y);
    }
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return FALSE;
    if (!rect) return Fail(ERROR_NOACCESS, FALSE);
    *rect = {0, 0, Width(w->client_rect), Height(w->client_rect)};
    return TRUE;
}

// Moves a point by the window's client origin: +1 from client to screen, -1 back.
static BOOL MoveByClientOrigin(HWND hwnd, LPPOINT point, int direction) {
    Window* w = GetWindowChecked(hwnd);
    if (!w || !point) return FALSE;
    POINT o;
    ClientOrigin(w, &o);
    point->x += direction * o.x;
    point->y += direction * o.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    return MoveByClientOrigin(hwnd, point, 1);
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    return MoveByClientOrigin(hwnd, point, -1);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWLP_ID:
            return w->id;
        case GWLP_USERDATA:
            return w->user_data;
        case GWL_STYLE:
            // The style goes through LONG, so a style with the top bit set comes back
            // sign-extended.
            return LONG(w->style);
        case GWL_EXSTYLE:
            return LONG(w->ex_style);
        default:
            // Non-negative indexes are byte offsets into the extra bytes and need not be aligned.
            // With 16 extra bytes and an 8-byte LONG_PTR, index 8 works and index 9 fails.
            if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                LONG_PTR v;
                memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            return Fail(ERROR_INVALID_INDEX, 0);
    }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            // A null procedure is refused, and the old one stays.
            if (!value) return Fail(ERROR_INVALID_PARAMETER, 0);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWLP_USERDATA:
            old = w->user_data;
            w->user_data = value;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // The handler of WM_STYLECHANGING may edit styleNew, and that value is stored. The
            // field is found again because the handler may destroy the window.
            DWORD& field = index == GWL_STYLE ? w->style : w->ex_style;
            STYLESTRUCT change = {field, DWORD(value)};
            old = LONG(field);
            Send(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
            if (!(w = Find(hwnd))) return 0;
            DWORD& f = index == GWL_STYLE ? w->style : w->ex_style;
            f = change.styleNew;
            Send(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
            return old;
        }
        default:
            if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                memcpy(&old, w->extra.data() + index, sizeof old);
                memcpy(w->extra.data() + index, &value, sizeof value);
                return old;
            }
            return Fail(ERROR_INVALID_INDEX, 0);
    }
}

namespace {

// Pointer-sized values do not fit a LONG here; Windows refuses these indexes on 64-bit too.
bool IsPointerIndex(int index) {
    return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT;
}

// The bytes of the LONG at a byte index of a window's extra bytes, or nullptr with the last
// error set.
char* ExtraLong(HWND hwnd, int index) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return nullptr;
    // Callers send negative indexes elsewhere. With 8 extra bytes, index 4 reaches the last LONG
    // and index 5 fails.
    if (size_t(index) + sizeof(LONG) > w->extra.size()) return Fail(ERROR_INVALID_INDEX, nullptr);
    return reinterpret_cast<char*>(w->extra.data()) + index;
}

}  // namespace

LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
    // With a valid handle, pointer-sized indexes fail with ERROR_INVALID_INDEX. Other negative
    // indexes are read as pointer-sized values and truncated.
    if (IsPointerIndex(index)) {
        if (GetWindowChecked(hwnd)) SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (index < 0) return LONG(GetWindowLongPtrA(hwnd, index));
    LONG v = 0;
    if (char* p = ExtraLong(hwnd, index)) memcpy(&v, p, sizeof v);
    return v;
}

LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (IsPointerIndex(index)) {
        if (GetWindowChecked(hwnd)) SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (index < 0) return LONG(SetWindowLongPtrA(hwnd, index, value));
    LONG old = 0;
    if (char* p = ExtraLong(hwnd, index)) {
        memcpy(&old, p, sizeof old);
        memcpy(p, &value, sizeof value);
    }
    return old;
}

// Property names are atoms on Windows, so they compare without regard to case; an integer
// name stands for the atom "#n". Finding one allocates nothing.
class PropName {
  public:
    // An integer name gets its "#n" text formatted into number_, and text_ points there. A copy of
    // a PropName would therefore point into the original.
    explicit PropName(LPCSTR name) : text_(name) {
        if (name && IS_INTRESOURCE(name)) {
            snprintf(number_, sizeof number_, "#%llu",
                     static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(name)));
            text_ = number_;
        }
    }
    const char* text() const { return text_; }  // null for no name
    // Names compare without regard to case.
    bool Names(const Property& p) const { return _stricmp(p.name.c_str(), text_) == 0; }

  private:
    char number_[24];
    const char* text_;
};

BOOL WINAPI SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return FALSE;
    PropName key(name);
    if (!key.text()) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    // A name that already exists has its value replaced; otherwise a new property is appended.
    for (auto& p : w->props)
        if (key.Names(p)) {
            p.value = data;
            return TRUE;
        }
    // The append can allocate, so it runs under the guard.
    return Guard(FALSE, [&] {
        w->props.push_back({key.text(), data});
        return TRUE;
    });
}

HANDLE WINAPI GetPropA(HWND hwnd, LPCSTR name) {
    Window* w = GetWindowChecked(hwnd);
    PropName key(name);
    if (!w || !key.text()) return nullptr;
    for (auto& p : w->props)
        if (key.Names(p)) return p.value;
    return nullptr;
}

HANDLE WINAPI RemovePropA(HWND hwnd, LPCSTR name) {
    Window* w = GetWindowChecked(hwnd);
    PropName key(name);
    if (!w || !key.text()) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (key.Names(*it)) {
            // The removed value is returned, and a name not found gives null.
            HANDLE v = it->value;
            w->props.erase(it);
            return v;
        }
    return nullptr;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!GetWindowChecked(hwnd)) return FALSE;
    // The text is stored by whatever the window procedure does with WM_SETTEXT.
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!GetWindowChecked(hwnd)) return 0;
    if (!buffer || size <= 0) return 0;
    // The buffer is terminated first, so a procedure that writes nothing still leaves a terminated
    // string.
    buffer[0] = 0;
    return int(Send(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
    if (!GetWindowChecked(hwnd)) return 0;
    return int(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
    Window* w = GetWindowChecked(hwnd);
    if (!w) return 0;
    // Every window belongs to the calling process.
    if (process_id) *process_id = GetCurrentProcessId();
    return w->thread_id;
}

}  // extern "C"
