// Opening, centring, reopening and closing windows; closing gives back everything a window
// held, and a window the platform refuses leaves nothing behind.
#include <ole2.h>

#include "support/counted_drop_target.h"
#include "window_fixture.h"

namespace {

using Events_ = std::vector<int32_t>;

// Reads the registered class name into a zeroed 64-byte buffer, so a failed call yields an empty
// string and the comparisons below fail instead of reading leftover bytes.
std::string ClassOf(HWND h) {
    char name[64] = {};
    GetClassNameA(h, name, sizeof name);
    return name;
}

// Opens window 0 with the given style flags and checks its class, stored number, frame, size,
// activation, title and the record the runtime keeps for it.
TEST_F(WindowSystemTest, TheAnimationsWindow) {
    HWND h = Window_Open(0, 0, 0, 640, 480, "Zorvane Lumetra", 0xC80000);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(Window_Handle(0), h);
    EXPECT_EQ(ClassOf(h), "WindowClass_0");
    // The property holds the number plus one, so window 0 stores 1 rather than a null handle,
    // which GetPropA would also return for a missing property.
    EXPECT_EQ(GetPropA(h, "QX_WindowID"), reinterpret_cast<HANDLE>(1));
    LONG style = GetWindowLongA(h, GWL_STYLE);
    // Five style bits are masked and only caption, system menu and visible may be set, so the
    // window has no sizing frame and no minimize box.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_THICKFRAME | WS_MINIMIZEBOX),
              LONG(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
    EXPECT_EQ(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    EXPECT_EQ(wr.left, 0);
    EXPECT_EQ(wr.top, 0);
    // A 640 by 480 client gives an outer size of 646 by 505, so with the metrics this test
    // expects, frame and caption add 6 across and 25 down.
    EXPECT_EQ(wr.right - wr.left, 646);
    EXPECT_EQ(wr.bottom - wr.top, 505);
    EXPECT_EQ(cr.right, 640);
    EXPECT_EQ(cr.bottom, 480);
    EXPECT_EQ(GetActiveWindow(), h);  // SW_SHOWNORMAL activates
    char title[32];
    GetWindowTextA(h, title, sizeof title);
    EXPECT_STREQ(title, "Zorvane Lumetra");
    // The record is looked up by number in the window table, the same table Window_Handle reads.
    auto* record = static_cast<WindowRecord*>(Objects_Find(WindowTable, 0));
    ASSERT_NE(record, nullptr);
    // Opening builds the window's shortcut entries and table; entry 1 is the focus-previous
    // command.
    EXPECT_EQ(record->shortcut_count, 2);
    EXPECT_EQ(record->reserved, -1);
    EXPECT_EQ(record->shortcut_entries[1].fVirt, 7);
    EXPECT_EQ(record->shortcut_entries[1].cmd, COMMAND_FOCUS_PREVIOUS);
    EXPECT_NE(record->shortcut_table, nullptr);
    // A window that is not maximized has sized_state 0; the next test expects 1 for a zoomed one.
    EXPECT_EQ(record->sized_state, 0u);
}

// Each case opens a window with one combination of flags and checks visibility, maximizing, tool
// style and whether the outer size includes a caption.
TEST_F(WindowSystemTest, StyleRulesOfOpening) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool visible, caption_in_size, zoomed, tool;
    };
    // caption_in_size says whether the expected outer rectangle is computed with WS_CAPTION; tool
    // says whether it is computed with WS_EX_TOOLWINDOW.
    const Case cases[] = {
        {"flags 0 get a caption", 0, true, true, false, false},
        {"hidden alone gets a caption and stays hidden", WINDOW_HIDDEN, false, true, false, false},
        {"no-activate alone adds no caption", WINDOW_NO_ACTIVATE, true, false, false, false},
        {"tool window drops maximize", WINDOW_TOOL | WS_MAXIMIZE, true, true, false, true},
        {"maximized", WS_CAPTION | WS_MAXIMIZE, true, true, true, false},
    };
    // Each case gets its own number from 10 upward, so no case replaces the window of an earlier
    // one.
    int n = 10;
    for (const Case& c : cases) {
        HWND h = Window_Open(n, 0, 0, 300, 200, "t", c.flags);
        ASSERT_NE(h, nullptr) << c.what;
        EXPECT_EQ(bool(IsWindowVisible(h)), c.visible) << c.what;
        EXPECT_EQ(bool(IsZoomed(h)), c.zoomed) << c.what;
        EXPECT_EQ(bool(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW), c.tool) << c.what;
        // The size check is skipped for maximized windows, whose size follows the screen rather
        // than the requested client size.
        if (!c.zoomed) {
            RECT wr;
            GetWindowRect(h, &wr);
            RECT expect = {0, 0, 300, 200};
            DWORD style = c.caption_in_size ? WS_CAPTION : 0;
            // The platform computes the expected outer size from a 300 by 200 client; for example
            // the tool case is measured with a caption and the tool extended style.
            AdjustWindowRectEx(&expect, style, FALSE, c.tool ? WS_EX_TOOLWINDOW : 0);
            EXPECT_EQ(wr.right - wr.left, expect.right - expect.left) << c.what;
            EXPECT_EQ(wr.bottom - wr.top, expect.bottom - expect.top) << c.what;
        }
        auto* record = static_cast<WindowRecord*>(Objects_Find(WindowTable, n));
        // sized_state is 1 exactly for the maximized case, so a tool window given WS_MAXIMIZE also
        // records 0.
        EXPECT_EQ(record->sized_state, c.zoomed ? 1u : 0u) << c.what;
        ++n;
    }
    // Opening without activation leaves the active window as it was.
    HWND active = Window_Open(30, 0, 0, 100, 100, "a", 0);
    // The window opened with WINDOW_NO_ACTIVATE must not take activation from the one opened just
    // before it.
    Window_Open(31, 0, 0, 100, 100, "b", WINDOW_NO_ACTIVATE);
    EXPECT_EQ(GetActiveWindow(), active);
}

// Compares windows opened with POSITION_DEFAULT against a plain captioned window placed by
// CW_USEDEFAULT.
TEST_F(WindowSystemTest, PositionRules) {
    // x = POSITION_DEFAULT gives the default position whatever y is.
    HWND a = Window_Open(1, POSITION_DEFAULT, 100, 100, 100, "", 0);
    HWND reference = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
    // A captioned window at CW_USEDEFAULT shows where the platform puts a default-positioned
    // window; window a must start at the same point although it asked for y 100.
    HWND defaulted = CreateWindowExA(0, "Static", "", WS_CAPTION, CW_USEDEFAULT, 0, 200, 200,
                                     nullptr, nullptr, nullptr, nullptr);
    RECT ra, rd;
    GetWindowRect(a, &ra);
    GetWindowRect(defaulted, &rd);
    EXPECT_EQ(ra.left, rd.left);
    EXPECT_EQ(ra.top, rd.top);
    // y = POSITION_DEFAULT with x given: default position unless centring.
    HWND b = Window_Open(2, 50, POSITION_DEFAULT, 100, 100, "", 0);
    RECT rb;
    GetWindowRect(b, &rb);
    EXPECT_EQ(rb.left, rd.left);
    // With WINDOW_CENTRE_SCREEN the default y is replaced by centring on both axes; for a
    // 1920-wide screen and a 116-wide window the left edge is (1920 - 116) / 2 = 902.
    HWND c = Window_Open(3, 50, POSITION_DEFAULT, 100, 100, "", WS_CAPTION | WINDOW_CENTRE_SCREEN);
    RECT rc;
    GetWindowRect(c, &rc);
    int w = rc.right - rc.left, hgt = rc.bottom - rc.top;
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - hgt) / 2);
    // Only the two windows made directly with CreateWindowExA are destroyed here.
    DestroyWindow(reference);
    DestroyWindow(defaulted);
}

// Opening a number that already has a window destroys the old window and keeps the number and its
// class name for the new one.
TEST_F(WindowSystemTest, ReopeningANumberClosesTheFirstWindow) {
    HWND first = Window_Open(3, 0, 0, 100, 100, "one", 0);
    HWND second = Window_Open(3, 0, 0, 100, 100, "two", 0);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(Window_Handle(3), second);
    EXPECT_EQ(ClassOf(second), "WindowClass_3");
    // Window_Close returns 1 when the number had a window and 0 when it had none.
    EXPECT_EQ(Window_Close(3), 1);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(Window_Handle(3), nullptr);
    EXPECT_EQ(Window_Close(3), 0);
    // The class went with the window, so the number opens again.
    EXPECT_NE(Window_Open(3, 0, 0, 100, 100, "three", 0), nullptr);
}

// Opens two fixed numbers and one dynamic window, then checks that closing with OBJECT_DYNAMIC
// closes all three and that Window_End clears what is left.
TEST_F(WindowSystemTest, CloseAllAndDynamicWindows) {
    HWND a = Window_Open(0, 0, 0, 100, 100, "", 0);
    HWND b = Window_Open(5, 0, 0, 100, 100, "", 0);
    // With OBJECT_DYNAMIC the returned value carries the chosen number rather than a handle; the
    // handle comes from Window_Handle of that number.
    HWND d = Window_Open(OBJECT_DYNAMIC, 0, 0, 100, 100, "", 0);
    int32_t id = int32_t(reinterpret_cast<intptr_t>(d));
    EXPECT_GE(id, OBJECT_DYNAMIC_FIRST);
    HWND dh = Window_Handle(id);
    ASSERT_NE(dh, nullptr);
    EXPECT_TRUE(IsWindow(dh));
    EXPECT_EQ(ClassOf(dh), "WindowClass_" + std::to_string(id));
    // A dynamic window stores its number plus one in the property, the same as a fixed number
    // does.
    EXPECT_EQ(GetPropA(dh, "QX_WindowID"), reinterpret_cast<HANDLE>(intptr_t(id) + 1));
    // Closing with OBJECT_DYNAMIC closes every window, the fixed numbers 0 and 5 as well as the
    // dynamic one.
    EXPECT_EQ(Window_Close(OBJECT_DYNAMIC), 1);
    for (HWND h : {a, b, dh})
        EXPECT_FALSE(IsWindow(h));
    for (int32_t n : {0, 5, id})
        EXPECT_EQ(Window_Handle(n), nullptr);
    Window_Open(7, 0, 0, 100, 100, "", 0);
    // Window_End also closes the windows still open, so number 7 no longer has a handle.
    Window_End();
    EXPECT_EQ(Window_Handle(7), nullptr);
}

}  // namespace

namespace {

// An MDI child is closed through its client window: the child goes and the client and frame stay.
TEST_F(WindowSystemTest, AnMdiChildIsClosedThroughItsClient) {
    HWND frame = Window_Open(1, 0, 0, 300, 300, "", 0);
    HWND client = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 300, frame,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(client, nullptr);
    // The child is created as a child of the client, so the client becomes its parent.
    HWND child = Window_OpenWithParent(2, 0, 0, 50, 50, "", WS_CHILD | WS_CAPTION, client);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(IsChild(client, child));
    // The test sets mdi_client on the record itself, so that Window_Close takes its MDI path for
    // this window.
    static_cast<WindowRecord*>(Objects_Find(WindowTable, 2))->mdi_client = client;
    EXPECT_EQ(Window_Close(2), 1);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(IsWindow(client));
    EXPECT_EQ(Window_Handle(2), nullptr);
}

}  // namespace

namespace {

// A binding on activation that closes the window being activated, found by its handle,
// as a program's callback might; once for each time it is armed.
bool g_close_armed = false;
std::vector<int32_t> g_closed_in_callback;
// Finds the active window's number by walking the window table and comparing handles; it disarms
// before closing so the activation caused by closing cannot close another window.
void CloseTheActivatedWindow() {
    if (!g_close_armed) return;
    g_close_armed = false;
    HWND active = GetActiveWindow();
    int32_t number = 0;
    Objects_EnumStart(WindowTable);
    while (auto* record = static_cast<WindowRecord*>(Objects_EnumNext(WindowTable, &number))) {
        if (record->handle == active) {
            g_closed_in_callback.push_back(number);
            // It returns straight after closing and does not go on walking the table it has just
            // changed.
            Window_Close(number);
            return;
        }
    }
}

// A binding closes each window while it is being shown and activated; the opening must then return
// null and must not use the dead window.
TEST_F(WindowSystemTest, AWindowClosedWhileItIsShownOpensAsNothing) {
    // This window is opened without activation, so the next activation belongs to the window being
    // opened.
    HWND other = Window_Open(2, 0, 0, 100, 100, "", WINDOW_NO_ACTIVATE);
    ASSERT_NE(other, nullptr);
    // The binding belongs to window 2, so Bindings_RemoveWindow(2) below removes it.
    ASSERT_TRUE(Bindings_Add(EVENT_ACTIVATE_WINDOW, EVENT_ANY, EVENT_ANY, EVENT_ANY, 2,
                             CloseTheActivatedWindow));
    for (int32_t number : {5, int32_t(OBJECT_DYNAMIC)}) {
        SCOPED_TRACE(number);
        g_closed_in_callback.clear();
        g_close_armed = true;
        EXPECT_EQ(Window_Open(number, 0, 0, 100, 100, "", 0), nullptr);
        ASSERT_EQ(g_closed_in_callback.size(), 1u);
        int32_t opened = g_closed_in_callback[0];
        // A dynamic number is not known beforehand, so only the number the callback recorded is
        // checked.
        if (number != OBJECT_DYNAMIC) {
            EXPECT_EQ(opened, number);
        }
        EXPECT_EQ(Window_Handle(opened), nullptr);
        // The rest of the opening did not go on with the dead window.
        EXPECT_EQ(GadgetList_Use(nullptr), other);
        // Drain clears what the round left queued before the next number is tried.
        Drain();
    }
    EXPECT_EQ(Window_Handle(2), other);

    // Without the binding the same numbers open as usual: the classes went with the
    // windows.
    Bindings_RemoveWindow(2);
    HWND five = Window_Open(5, 0, 0, 100, 100, "", 0);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(Window_Handle(5), five);
    // Number 5 opens again with its property set to 6, its number plus one.
    EXPECT_EQ(GetPropA(five, "QX_WindowID"), reinterpret_cast<HANDLE>(6));
    HWND dynamic = Window_Open(OBJECT_DYNAMIC, 0, 0, 100, 100, "", 0);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_NE(Window_Handle(int32_t(reinterpret_cast<intptr_t>(dynamic))), nullptr);
}

WindowRecord* RecordOf(int32_t number) {
    return static_cast<WindowRecord*>(Objects_Find(WindowTable, number));
}

std::vector<int32_t> g_bound;
// Each bound callback records which window's binding ran.
void BoundTo3() {
    g_bound.push_back(3);
}
void BoundTo4() {
    g_bound.push_back(4);
}

// Closing window 3 removes only its queued events and bindings; window 4's stay.
TEST_F(WindowSystemTest, ClosingDropsTheWindowsEventsAndBindingsOnly) {
    Window_Open(3, 0, 0, 100, 100, "", 0);
    Window_Open(4, 0, 0, 100, 100, "", 0);
    // Drain empties the queue, so only the timers posted below remain queued.
    Drain();
    ASSERT_TRUE(Bindings_Add(EVENT_TIMER, 3, EVENT_ANY, EVENT_ANY, 3, BoundTo3));
    ASSERT_TRUE(Bindings_Add(EVENT_TIMER, 4, EVENT_ANY, EVENT_ANY, 4, BoundTo4));
    g_bound.clear();
    // Posting runs the matching bindings at once and also leaves the event queued; the arguments
    // are the object number and then the window number.
    Event_Post(EVENT_TIMER, 1, 3, 0);
    Event_Post(EVENT_TIMER, 2, 4, 0);
    Event_Post(EVENT_TIMER, 3, 3, 0);
    EXPECT_EQ(g_bound, (std::vector<int32_t>{3, 4, 3}));

    // Of the three queued timers, the two for window 3 are gone after closing and one for window 4
    // with object 2 remains.
    EXPECT_EQ(Window_Close(3), 1);
    EXPECT_EQ(Event_TakeQueued(), EVENT_TIMER);
    EXPECT_EQ(Events->current_window, 4);
    EXPECT_EQ(Events->current_object, 2);
    EXPECT_EQ(Event_TakeQueued(), 0) << "window 3's events went with it";
    // Only window 3's binding key is missing from the map after closing.
    EXPECT_EQ(Map_Find(Bindings, "13110:3:-1:-1"), nullptr);
    EXPECT_NE(Map_Find(Bindings, "13110:4:-1:-1"), nullptr);
    g_bound.clear();
    // A timer for window 3 now runs no binding; the one for window 4 still does.
    Event_Post(EVENT_TIMER, 1, 3, 0);
    Event_Post(EVENT_TIMER, 1, 4, 0);
    EXPECT_EQ(g_bound, std::vector<int32_t>{4});
}

TEST_F(WindowSystemTest, ClosingDeletesTheBrushAndTheShortcutTable) {
    Window_Open(3, 0, 0, 100, 100, "", 0);
    WindowRecord* record = RecordOf(3);
    // The test gives the record its own brush, so the check below shows that closing deletes
    // whatever brush the record holds.
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    record->background_brush = brush;
    HACCEL shortcuts = record->shortcut_table;
    ASSERT_NE(shortcuts, nullptr);
    ASSERT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    EXPECT_EQ(Window_Close(3), 1);
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(brush), 0u) << "the brush was deleted";
    // Destroying the shortcut table again fails because closing destroyed it.
    EXPECT_FALSE(DestroyAcceleratorTable(shortcuts)) << "the table was destroyed already";
    EXPECT_EQ(RecordOf(3), nullptr);
}

TEST_F(WindowSystemTest, ClosingRevokesTheDropTargetOfAWindowThatAcceptsDrops) {
    // RegisterDragDrop needs OLE initialized on this thread.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    HWND accepting = Window_Open(3, 0, 0, 100, 100, "", 0);
    zv_support::CountedDropTarget target;
    // The registration holds a reference, so the counted target reads 2 after registering and 1
    // once it is revoked.
    ASSERT_EQ(RegisterDragDrop(accepting, &target), S_OK);
    // The property marks the window as accepting drops; closing revokes the registration only when
    // it is set.
    SetPropA(accepting, "QX_DropAccept", reinterpret_cast<HANDLE>(1));
    ASSERT_EQ(target.refs, 2u);
    EXPECT_EQ(Window_Close(3), 1);
    EXPECT_EQ(target.refs, 1u) << "revoked, so the registration let go of its target";

    // Without the property the runtime does not know of a registration and leaves it.
    HWND registered = Window_Open(4, 0, 0, 100, 100, "", 0);
    zv_support::CountedDropTarget other;
    ASSERT_EQ(RegisterDragDrop(registered, &other), S_OK);
    // Revoking and registering again shows this registration is an ordinary one the platform
    // accepts.
    EXPECT_EQ(RevokeDragDrop(registered), S_OK);
    ASSERT_EQ(RegisterDragDrop(registered, &other), S_OK);
    EXPECT_EQ(Window_Close(4), 1);
    // Without the property the registration is not revoked at close and still holds its reference.
    EXPECT_EQ(other.refs, 2u);
    OleUninitialize();
}

// The owner's hook sees its activation; closing activates the owner while the closed
// window is still fully there (its "QX_WindowID" still set), before it is destroyed.
HWND g_owned;
int g_owner_activations;
bool g_owned_intact_at_activation;
// Counts activations of the owner and records whether the owned window still existed with its
// property when each happened.
LRESULT OwnerHook(HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_ACTIVATE && LOWORD(wparam) != WA_INACTIVE && g_owned) {
        ++g_owner_activations;
        g_owned_intact_at_activation =
            IsWindow(g_owned) && GetPropA(g_owned, "QX_WindowID") != nullptr;
    }
    // Every message is passed on with RESULT_CONTINUE, so the hook only watches.
    return LRESULT(RESULT_CONTINUE);
}

TEST_F(WindowSystemTest, ClosingAnOwnedWindowActivatesItsOwnerFirst) {
    HWND owner = Window_Open(1, 0, 0, 100, 100, "", 0);
    // A second top-level window that could also take activation; the owner must get it instead.
    HWND bystander = Window_Open(2, 200, 0, 100, 100, "", 0);
    HWND owned = Window_OpenWithParent(3, 0, 200, 100, 100, "", 0, owner);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), owner);
    ASSERT_EQ(GetActiveWindow(), owned);
    Drain();
    // The hook is installed after Drain, so activations from the openings above are not counted.
    RecordOf(1)->hook = OwnerHook;
    g_owned = owned;
    g_owner_activations = 0;
    g_owned_intact_at_activation = false;
    EXPECT_EQ(Window_Close(3), 1);
    EXPECT_EQ(g_owner_activations, 1);
    EXPECT_TRUE(g_owned_intact_at_activation);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(IsWindow(bystander));
    // The globals and the hook are reset so the watch ends with this test.
    g_owned = nullptr;
    RecordOf(1)->hook = nullptr;
}

LRESULT RefuseCreation(HWND, UINT message, WPARAM, LPARAM) {
    // Returning FALSE to WM_NCCREATE makes window creation fail.
    return message == WM_NCCREATE ? FALSE : LRESULT(RESULT_CONTINUE);
}

bool ClassExists(const char* name) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    // The class is looked up under this module's instance.
    return GetClassInfoExA(GetModuleHandleA(nullptr), name, &wc) != 0;
}

TEST_F(WindowSystemTest, AWindowThePlatformRefusesLeavesNothingBehind) {
    // The global hook sees messages of every window the runtime makes, before their records are
    // found.
    Messages->global_hook = RefuseCreation;
    EXPECT_EQ(Window_Open(4, 0, 0, 100, 100, "", 0), nullptr);
    // A refused window leaves no class, no record, no handle and nothing for Window_Close to
    // close.
    EXPECT_FALSE(ClassExists("WindowClass_4"));
    EXPECT_EQ(RecordOf(4), nullptr);
    EXPECT_EQ(Window_Handle(4), nullptr);
    EXPECT_EQ(Window_Close(4), 0);
    // A dynamic window the same way: its record is given back.
    EXPECT_EQ(Window_Open(OBJECT_DYNAMIC, 0, 0, 100, 100, "", 0), nullptr);
    // The dynamic window's record is given back, so the dynamic list is empty.
    EXPECT_EQ(WindowTable->dynamic_list, nullptr);
    EXPECT_EQ(GadgetList_Use(nullptr), nullptr) << "nor did it become the gadget container";
    Messages->global_hook = nullptr;

    // The number and its class are free for a window that works.
    HWND h = Window_Open(4, 0, 0, 100, 100, "", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(ClassExists("WindowClass_4"));
    EXPECT_EQ(Window_Handle(4), h);
}

}  // namespace

namespace {

// The creation and destruction messages of the runtime's windows, in order, seen by the
// global hook (their records are not found while they are made or destroyed).
std::vector<std::pair<HWND, UINT>> g_lifecycle;
LRESULT LogLifecycle(HWND window, UINT message, WPARAM, LPARAM) {
    // Records only creation and final destruction messages, with the window each one is for.
    if (message == WM_NCCREATE || message == WM_NCDESTROY) g_lifecycle.push_back({window, message});
    return LRESULT(RESULT_CONTINUE);
}

TEST_F(WindowSystemTest, ReopeningANumberDestroysTheFirstWindowBeforeTheSecondIsMade) {
    HWND first = Window_Open(3, 0, 0, 100, 100, "one", 0);
    ASSERT_NE(first, nullptr);
    g_lifecycle.clear();
    Messages->global_hook = LogLifecycle;
    HWND second = Window_Open(3, 0, 0, 100, 100, "two", 0);
    Messages->global_hook = nullptr;
    ASSERT_NE(second, nullptr);
    // The first window's WM_NCDESTROY comes before the second's WM_NCCREATE, and the second is
    // registered under the same class name.
    const std::vector<std::pair<HWND, UINT>> expected = {{first, WM_NCDESTROY},
                                                         {second, WM_NCCREATE}};
    EXPECT_EQ(g_lifecycle, expected);
    EXPECT_EQ(ClassOf(second), "WindowClass_3");
}

// A binding on deactivation that opens the number being closed again, once.
struct Reopener {
    int32_t number = 0;
    bool armed = false;
    HWND opened = nullptr;
} g_reopener;
// Disarms before opening, so the deactivations caused by that opening cannot open the number
// again.
void ReopenOnDeactivation() {
    if (!g_reopener.armed) return;
    g_reopener.armed = false;
    g_reopener.opened = Window_Open(g_reopener.number, 0, 0, 100, 100, "again", 0);
}

TEST_F(WindowSystemTest, AWindowReopenedWhileItsNumberIsClosedStaysTheNumbersWindow) {
    // Window 1 holds the binding and is opened without activation, so number 3 is the active
    // window that closing deactivates.
    HWND keeper = Window_Open(1, 200, 0, 100, 100, "", WINDOW_NO_ACTIVATE);
    HWND first = Window_Open(3, 0, 0, 100, 100, "", 0);
    ASSERT_EQ(GetActiveWindow(), first);
    Drain();
    ASSERT_TRUE(Bindings_Add(EVENT_DEACTIVATE_WINDOW, EVENT_ANY, EVENT_ANY, EVENT_ANY, 1,
                             ReopenOnDeactivation));
    // The reopener is armed for number 3, the number being closed.
    g_reopener = {3, true, nullptr};
    EXPECT_EQ(Window_Close(3), 1);
    ASSERT_FALSE(g_reopener.armed) << "the closing deactivated the window";
    HWND second = g_reopener.opened;
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(second));
    EXPECT_EQ(Window_Handle(3), second);
    // The window opened during the close keeps number 3 with property 4, its shortcut table and
    // its class.
    EXPECT_EQ(GetPropA(second, "QX_WindowID"), reinterpret_cast<HANDLE>(4));
    auto* record = RecordOf(3);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->shortcut_table, nullptr) << "the new window keeps its shortcuts";
    EXPECT_TRUE(ClassExists("WindowClass_3"));
    // The binding is removed before the second close, so window 1's binding plays no part in it.
    Bindings_RemoveWindow(1);
    // The number's new window is closed like any other.
    EXPECT_EQ(Window_Close(3), 1);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(keeper));
}

TEST_F(WindowSystemTest, WindowAndGadgetTablesGrowByTheirSteps) {
    ASSERT_NE(WindowTable, nullptr);
    ASSERT_NE(GadgetTable, nullptr);
    EXPECT_EQ(WindowTable->growth_step, 16);
    EXPECT_EQ(WindowTable->slot_count, 16);
    EXPECT_EQ(GadgetTable->growth_step, 50);
    EXPECT_EQ(GadgetTable->slot_count, 50);
    // A number beyond the slots adds one step beyond it.
    ASSERT_NE(Window_Open(20, 0, 0, 50, 50, "", 0), nullptr);
    // Opening number 20 beyond 16 slots grows the table to 20 + 16 = 36, one growth step past the
    // number.
    EXPECT_EQ(WindowTable->slot_count, 36);
    Window_Close(20);
}

// A global hook that, at the first creation message of a window of number 6, opens number 6
// itself: the number is taken while the first window is still being made.
struct CreationOpener {
    bool armed = false;
    HWND interrupted = nullptr;
    HWND opened = nullptr;
} g_creation_opener;
// Disarms on the first creation message and then opens number 6 hidden, while the outer window of
// number 6 is still being made.
LRESULT OpenDuringCreation(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_NCCREATE && g_creation_opener.armed) {
        g_creation_opener.armed = false;
        g_creation_opener.interrupted = window;
        g_creation_opener.opened = Window_Open(6, 0, 0, 60, 60, "inner", WINDOW_HIDDEN);
    }
    return LRESULT(RESULT_CONTINUE);
}

TEST_F(WindowSystemTest, ANumberOpenedByAHookDuringTheCreationKeepsItsWindow) {
    g_creation_opener = {true, nullptr, nullptr};
    Messages->global_hook = OpenDuringCreation;
    HWND outer = Window_Open(6, 0, 0, 80, 80, "outer", WINDOW_HIDDEN);
    Messages->global_hook = nullptr;
    HWND inner = g_creation_opener.opened;
    ASSERT_NE(inner, nullptr);
    // The number belongs to the window the hook opened; the one whose creation it
    // interrupted has lost it and is gone, not left without a number.
    EXPECT_EQ(outer, nullptr);
    EXPECT_EQ(Window_Handle(6), inner);
    EXPECT_TRUE(IsWindow(inner));
    EXPECT_EQ(GetPropA(inner, "QX_WindowID"), reinterpret_cast<HANDLE>(7));
    EXPECT_FALSE(IsWindow(g_creation_opener.interrupted));
    EXPECT_EQ(Window_Close(6), 1);
    EXPECT_FALSE(IsWindow(inner));
    // Closing the number's only window unregisters the class, so no class is left behind for the
    // destroyed outer window.
    EXPECT_FALSE(ClassExists("WindowClass_6"));
}

}  // namespace
