// Keyboard state, accelerators, cursors and icons, and the input that hosts report:
// native events become the messages Windows would queue for them.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "host/host.h"
#include "user32_internal.h"

namespace zv::user32 {
namespace {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

// Allocated once and never deleted, so it outlives static destructors that may still look handles
// up.
HandleTable<AcceleratorTable>& Accelerators() {
    static auto* table = new HandleTable<AcceleratorTable>(2);
    return *table;
}

// System cursors and icons are shared objects that are never destroyed; a small
// handle table gives them handles that GDI's icon handles never collide with.
struct SystemImage {
    bool cursor;
    int id;
};

HandleTable<SystemImage>& SystemImages() {
    static auto* table = new HandleTable<SystemImage>(3);
    return *table;
}

// Memoized per (kind, id) so that repeated loads of one system cursor or icon return the same
// handle; the key sets bit 16 for cursors, so cursor 32512 becomes 0x17F00 while icon 32512 stays
// 32512, and no id used here reaches 0x10000.
HANDLE SystemImageHandle(bool cursor, int id) {
    static std::mutex mutex;
    static std::vector<std::pair<int, uintptr_t>> made;
    int key = (cursor ? 0x10000 : 0) | id;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& m : made)
        if (m.first == key) return reinterpret_cast<HANDLE>(m.second);
    // If growing the vector fails it throws here, before Add, so no handle is added without its
    // entry.
    made.reserve(made.size() + 1);  // so that a handle once made is never lost
    uintptr_t h = SystemImages().Add(std::make_unique<SystemImage>(SystemImage{cursor, id}));
    made.push_back({key, h});
    return reinterpret_cast<HANDLE>(h);
}

// Only ShowCursor uses this counter, and it is atomic rather than held under g_cursor_mutex.
std::atomic<int> g_cursor_count{0};
// Guards the cursor position, the clip rectangle and the current cursor.
std::mutex g_cursor_mutex;
POINT g_cursor_pos = {0, 0};
bool g_clipped = false;
RECT g_clip = {};
HCURSOR g_cursor = nullptr;

// Double clicks: the last button press, for windows whose class asks for them.
struct LastClick {
    HWND hwnd = nullptr;
    int button = -1;
    DWORD time = 0;
    POINT pt = {};
} g_last_click;

// GetKeyState is negative exactly when the high (pressed) bit of the key's state is set.
bool Down(int vk) {
    return GetKeyState(vk) < 0;
}

// The deepest visible, enabled child under a client point of hwnd; the point is turned
// into that window's client coordinates. Children are kept in creation order, which is
// their Z order from the top (a new child goes to the bottom), so the first one that
// holds the point is the one on top.
HWND ChildAt(HWND hwnd, POINT* pt) {
    // The hit test and the subtraction treat a child's window_rect and client_rect as coordinates
    // in its parent's client area; for example, point (50, 40) over a child whose client area
    // starts at (10, 20) becomes (40, 20) in that child.
    for (;;) {
        Window* w = Find(hwnd);
        if (!w) return hwnd;
        HWND hit = nullptr;
        for (auto it = w->children.begin(); it != w->children.end(); ++it) {
            Window* c = Find(*it);
            if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
            // Static controls without SS_NOTIFY let the mouse fall through to whatever lies
            // beneath them.
            if (c->cls->proc == StaticProc && !(c->style & SS_NOTIFY)) continue;
            if (PtInRect(&c->window_rect, *pt)) {
                hit = *it;
                break;
            }
        }
        if (!hit) return hwnd;
        Window* c = Find(hit);
        pt->x -= c->client_rect.left;
        pt->y -= c->client_rect.top;
        hwnd = hit;
    }
}

WPARAM MouseKeys() {
    WPARAM k = 0;
    if (Down(VK_LBUTTON)) k |= MK_LBUTTON;
    if (Down(VK_RBUTTON)) k |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) k |= MK_MBUTTON;
    if (Down(VK_SHIFT)) k |= MK_SHIFT;
    if (Down(VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

// The top-level window's client_rect is taken as screen coordinates, so client point (x, y) lands
// at its left + x, top + y.
void SetCursorFromClient(HWND top, int x, int y) {
    Window* w = Find(top);
    if (!w) return;
    std::lock_guard<std::mutex> lock(g_cursor_mutex);
    g_cursor_pos = {w->client_rect.left + x, w->client_rect.top + y};
}

// What the hosts report (host.h's input sink), as the messages Windows would queue.

void CloseRequest(HWND hwnd) {
    // Posting SC_CLOSE rather than WM_CLOSE lets the window's WM_SYSCOMMAND handling decide how to
    // close.
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Walks a copy of the top-level list and takes the lifetime lock for each window, so that window
// cannot be destroyed between Find and PostTo; hidden windows get no close request.
void CloseRequestAll() {
    Guard([&] {
        std::vector<HWND> tops = TopLevelWindows();
        for (HWND t : tops) {
            std::shared_lock<std::shared_mutex> lock(g_lifetime);
            Window* w = Find(t);
            if (w && (w->style & WS_VISIBLE)) {
                MSG m = {t, WM_SYSCOMMAND, SC_CLOSE, 0, GetTickCount(), {}};
                PostTo(w, m, false);
            }
        }
    });
}

void MouseMove(HWND hwnd, int x, int y) {
    SetCursorFromClient(hwnd, x, y);
    POINT pt = {x, y};
    HWND target = ChildAt(hwnd, &pt);
    PostInput(target, WM_MOUSEMOVE, MouseKeys(), MAKELPARAM(pt.x, pt.y));
}

// button indexes the four tables below, so it must be 0, 1 or 2.
void MouseButtonEvent(HWND hwnd, input::MouseButton button, bool down, int x, int y) {
    SetCursorFromClient(hwnd, x, y);
    POINT pt = {x, y};
    HWND target = ChildAt(hwnd, &pt);
    static const UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static const WPARAM kFlag[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    WPARAM keys = MouseKeys();
    // keys describe the state after this event: a press sets its button's flag, a release clears
    // it.
    keys = down ? (keys | kFlag[button]) : (keys & ~kFlag[button]);
    UINT message = down ? kDown[button] : kUp[button];
    if (down) {
        DWORD now = GetTickCount();
        Window* w = Find(target);
        LastClick& last = g_last_click;
        // Only a press on the same window with the same button, within 500 ms and within half the
        // double-click size on each axis, counts; with SM_CXDOUBLECLK at 4 that is 2 pixels either
        // way. The unsigned tick difference still works when the tick count wraps.
        bool dbl = w && (w->cls->style & CS_DBLCLKS) && last.hwnd == target &&
                   last.button == int(button) && now - last.time <= 500 &&
                   std::abs(last.pt.x - pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                   std::abs(last.pt.y - pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl) {
            message = kDouble[button];
            last = LastClick{};
        } else {
            last = LastClick{target, int(button), now, pt};
        }
    }
    PostInput(target, message, keys, MAKELPARAM(pt.x, pt.y));
}

void Key(int vk, bool down) {
    // Only the low byte is kept, the range that GetKeyState reads.
    vk &= 0xFF;
    bool alt = Down(VK_MENU) || (vk == VK_MENU && down);
    HWND target = g_focus ? g_focus : g_active;
    if (!target) return;
    // Alt without Ctrl gives system keys, so Ctrl+Alt combinations arrive as ordinary keys; with
    // no focus window, keys go to the active window as system keys.
    bool sys = (alt && !Down(VK_CONTROL)) || (!g_focus && g_active);
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Releasing Alt always gives WM_SYSKEYUP, even when the press did not.
    if (vk == VK_MENU && !down) message = WM_SYSKEYUP;
    // Repeat count 1 in the low word, bit 29 for Alt, bit 30 for the previous state and bit 31 for
    // a release; Down(vk) still reads the state before this press, so a held key repeating gives
    // 0x40000001.
    LPARAM lparam = 1;
    if (alt) lparam |= 1 << 29;
    if (!down)
        lparam |= (1u << 30) | (1u << 31);
    else if (Down(vk))
        lparam |= 1 << 30;
    PostInput(target, message, WPARAM(vk), lparam);
}

void FocusChange(HWND hwnd, bool gained) {
    if (!Find(hwnd)) return;
    // Losing focus deactivates only if hwnd is still the active window, since another window may
    // already have become active.
    if (gained)
        SetActive(hwnd);
    else if (g_active == hwnd)
        SetActive(nullptr);
}

// The host reports a client size; the non-client insets turn it into the window size that
// SetWindowPos takes. An unchanged size returns early and sends nothing.
void ClientResized(HWND hwnd, int width, int height) {
    Window* w = Find(hwnd);
    if (!w || (w->style & WS_MINIMIZE)) return;
    if (width == Width(w->client_rect) && height == Height(w->client_rect)) return;
    RECT in;
    NonClientInsets(w->style, w->ex_style, false, &in);
    SetWindowPosInternal(hwnd, nullptr, 0, 0, width + in.left + in.right,
                         height + in.top + in.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Maximized windows are ignored as well as minimized ones, and the host's client origin is moved
// back by the insets to give the window's origin.
void ClientMoved(HWND hwnd, int x, int y) {
    Window* w = Find(hwnd);
    if (!w || (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
    if (x == w->client_rect.left && y == w->client_rect.top) return;
    RECT in;
    NonClientInsets(w->style, w->ex_style, false, &in);
    // In 64 bits: a host may report any position; SetWindowPos holds it to its range.
    auto left = int(std::clamp<int64_t>(int64_t(x) - in.left, INT_MIN, INT_MAX));
    auto top = int(std::clamp<int64_t>(int64_t(y) - in.top, INT_MIN, INT_MAX));
    SetWindowPosInternal(hwnd, nullptr, left, top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// These three post SC_* commands so the window's own WM_SYSCOMMAND handling makes the change, and
// the style checks skip a state the window already has.
void Minimized(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w && !(w->style & WS_MINIMIZE)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void Maximized(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w && !(w->style & WS_MAXIMIZE)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void Restored(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w && (w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
}

// Marks the whole window and its children for repaint with erase, then shows the pixels it already
// has at once instead of waiting for the repaint.
void Exposed(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    Invalidate(w, nullptr, true, true);
    PresentTop(hwnd);
}

// Positional initialization: the order here must follow the order of input::Sink's members.
const input::Sink kHostInput = {CloseRequest, CloseRequestAll, MouseMove,     MouseButtonEvent,
                                Key,          FocusChange,     ClientResized, ClientMoved,
                                Minimized,    Maximized,       Restored,      Exposed};
// user32 is linked whole into every program, so the host always has its sink.
const bool kHostInputRegistered = (input::SetSink(&kHostInput), true);

}  // namespace
}  // namespace zv::user32

using namespace zv::user32;

extern "C" {

SHORT WINAPI GetKeyState(int vk) {
    // Codes outside 0..255 have no state and read 0.
    if (vk < 0 || vk > 255) return 0;
    // Without a queue (none could be made) no key is down.
    ThreadQueue* queue = Guard(static_cast<ThreadQueue*>(nullptr), [] { return &CurrentQueue(); });
    if (!queue) return 0;
    const ThreadQueue& q = *queue;
    BYTE s = q.key_state[vk];
    // The generic Shift, Ctrl and Alt codes count as down when either side is down; their toggle
    // bit comes only from the generic code's own byte.
    if (vk == VK_SHIFT) s |= (q.key_state[VK_LSHIFT] | q.key_state[VK_RSHIFT]) & 0x80;
    if (vk == VK_CONTROL) s |= (q.key_state[VK_LCONTROL] | q.key_state[VK_RCONTROL]) & 0x80;
    if (vk == VK_MENU) s |= (q.key_state[VK_LMENU] | q.key_state[VK_RMENU]) & 0x80;
    // A pressed key reads 0xFF80 (0xFF81 toggled), as Windows sign-extends its byte.
    return SHORT(int8_t(s & 0x81));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
    // Reads the same queue state as GetKeyState and reports only the pressed bit, never a bit for
    // a press since the last call.
    return GetKeyState(vk) < 0 ? SHORT(0x8000) : 0;
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    return Guard(HACCEL(nullptr), [&] {
        auto table = std::make_unique<AcceleratorTable>();
        // The entries are copied, so the caller may free its array afterwards.
        table->entries.assign(entries, entries + count);
        uintptr_t h = Accelerators().Add(std::move(table));
        // A zero handle from Add means the table could not take the entry.
        if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return reinterpret_cast<HACCEL>(h);
    });
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
    if (!Accelerators().Remove(table)) return Fail(ERROR_INVALID_ACCEL_HANDLE, FALSE);
    return TRUE;
}

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL haccel, LPMSG msg) {
    AcceleratorTable* table = Accelerators().Get(haccel);
    if (!table) return Fail(ERROR_INVALID_ACCEL_HANDLE, 0);
    if (!GetWindowChecked(hwnd)) return 0;
    if (!msg) return Fail(ERROR_INVALID_PARAMETER, 0);
    bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!key && !chr) return 0;
    BYTE mods = (Down(VK_SHIFT) ? FSHIFT : 0) | (Down(VK_CONTROL) ? FCONTROL : 0) |
                (Down(VK_MENU) ? FALT : 0);
    for (const ACCEL& a : table->entries) {
        bool virt = (a.fVirt & FVIRTKEY) != 0;
        // Virtual-key entries match only key-down messages and character entries only character
        // messages.
        if (virt != key || a.key != WORD(msg->wParam)) continue;
        // Modifiers of a virtual-key entry must match exactly, so a Ctrl+S entry does not fire on
        // Ctrl+Shift+S; character entries check only Alt.
        if (virt && (a.fVirt & (FSHIFT | FCONTROL | FALT)) != mods) continue;
        if (!virt && (a.fVirt & FALT) && !(mods & FALT)) continue;
        // The first match wins; the high word 1 marks the command as coming from an accelerator,
        // and the message is sent at once rather than posted.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    // Only the system icons, 32512 to 32518 with a null instance, are served.
    if (!instance && IS_INTRESOURCE(name)) {
        ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
        if (id >= 32512 && id <= 32518)
            return Guard(HICON(nullptr), [&] {
                return reinterpret_cast<HICON>(SystemImageHandle(false, int(id)));
            });
    }
    // Programs here carry no resources.
    return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!instance && IS_INTRESOURCE(name)) {
        ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
        if ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32650))
            return Guard(HCURSOR(nullptr), [&] {
                return reinterpret_cast<HCURSOR>(SystemImageHandle(true, int(id)));
            });
    }
    return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
}

// Records the cursor only and returns the previous one; nothing is drawn here.
HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lock(g_cursor_mutex);
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    std::lock_guard<std::mutex> lock(g_cursor_mutex);
    return g_cursor;
}

int WINAPI ShowCursor(BOOL show) {
    // Returns the count after the change; only the counter moves.
    return show ? ++g_cursor_count : --g_cursor_count;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    std::lock_guard<std::mutex> lock(g_cursor_mutex);
    if (!rect) {
        g_clipped = false;
        return TRUE;
    }
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT r = *rect;
    // The rectangle is normalized, then cut to the screen before the cursor is held inside it.
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    IntersectRect(&g_clip, &r, &screen);
    g_clipped = true;
    // Right and bottom are exclusive, hence right - 1; std::max keeps the clamp's bounds ordered
    // on an empty clip, e.g. left 10, right 10 gives the range 10 to 10 rather than 10 to 9.
    g_cursor_pos.x =
        std::clamp(g_cursor_pos.x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
    g_cursor_pos.y =
        std::clamp(g_cursor_pos.y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::mutex> lock(g_cursor_mutex);
    *rect = g_clipped ? g_clip
                      : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    std::lock_guard<std::mutex> lock(g_cursor_mutex);
    *point = g_cursor_pos;
    return TRUE;
}

}  // extern "C"
