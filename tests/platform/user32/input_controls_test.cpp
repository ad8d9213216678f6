// Host input: the close button, keys, clicks and focus become Windows' messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <zorvane_test/host.h>

#include <climits>
#include <csignal>
#include <tuple>

#include "message_log.h"
#include "user32_fixtures.h"

using namespace user32_test;

namespace {

// Pump() results are compared with Seq lists, so each test checks the dispatched messages and
// their order; hwnd_ is the fixture's captioned window.
class InputTest : public LogWindowTest {
  protected:
    InputTest()
        : LogWindowTest("LogDblClass", "in", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, true) {}
};

TEST_F(InputTest, CloseButtonPostsSysCommandWhoseDefaultClosesTheWindow) {
    // Only WM_SYSCOMMAND is pumped; WM_CLOSE reaches the log through the default handling of
    // SC_CLOSE, and the window is destroyed by the time Pump returns.
    zv_test::InjectClose(hwnd_);
    EXPECT_EQ(Pump(), Seq{WM_SYSCOMMAND});
    auto* sc = MessageLog::Get().Last(WM_SYSCOMMAND);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->wparam, WPARAM(SC_CLOSE));
    EXPECT_NE(MessageLog::Get().Last(WM_CLOSE), nullptr);
    EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(InputTest, TerminationSignalIsACloseRequest) {
    // SIGTERM takes the same path as the close button, giving one WM_SYSCOMMAND after which the
    // window no longer exists.
    std::raise(SIGTERM);
    EXPECT_EQ(Pump(), Seq{WM_SYSCOMMAND});
    EXPECT_FALSE(IsWindow(hwnd_));
}

TEST_F(InputTest, KeysGoToTheFocusAndSetTheKeyState) {
    ASSERT_EQ(GetFocus(), hwnd_);
    zv_test::InjectKey(VK_SHIFT, true);
    zv_test::InjectKey('B', true);
    EXPECT_EQ(GetKeyState('B'), 0) << "the state follows the messages taken";
    // Shift and B each produce WM_KEYDOWN, and translation adds a single WM_CHAR; with Shift held,
    // that character is the upper-case 'B'.
    EXPECT_EQ(Pump(), (Seq{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR}));
    EXPECT_EQ(MessageLog::Get().Last(WM_CHAR)->wparam, WPARAM('B'));
    EXPECT_LT(GetKeyState('B'), 0);
    // A pressed key's state has 0x80 set in its low byte as well as the sign bit.
    EXPECT_EQ(GetKeyState('B') & 0x80, 0x80);
    zv_test::InjectKey('B', false);
    zv_test::InjectKey(VK_SHIFT, false);
    EXPECT_EQ(Pump(), (Seq{WM_KEYUP, WM_KEYUP}));
    EXPECT_GE(GetKeyState('B'), 0);
    auto* up = MessageLog::Get().Last(WM_KEYUP);
    // Bit 31 of lParam is the transition flag, which is set on key-up.
    EXPECT_TRUE(up->lparam & (1u << 31));
}

TEST_F(InputTest, DoubleClicksForClassesThatAskForThem) {
    zv_test::AdvanceVirtualClock(1000);
    zv_test::InjectMouseButton(hwnd_, 0, true, 10, 10);
    zv_test::InjectMouseButton(hwnd_, 0, false, 10, 10);
    zv_test::InjectMouseButton(hwnd_, 0, true, 11, 10);
    zv_test::InjectMouseButton(hwnd_, 0, false, 11, 10);
    // Both clicks share one virtual time and lie one pixel apart, so the second press is reported
    // as WM_LBUTTONDBLCLK.
    EXPECT_EQ(Pump(), (Seq{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    // Too slow for a double click.
    zv_test::InjectMouseButton(hwnd_, 0, true, 10, 10);
    // Two thousand virtual milliseconds between the presses is too slow, so the second press
    // arrives as a plain WM_LBUTTONDOWN.
    zv_test::AdvanceVirtualClock(2000);
    zv_test::InjectMouseButton(hwnd_, 0, true, 10, 10);
    EXPECT_EQ(Pump(), (Seq{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    auto* down = MessageLog::Get().Last(WM_LBUTTONDOWN);
    EXPECT_EQ(down->lparam, MAKELPARAM(10, 10));
}

TEST_F(InputTest, MouseGoesToTheChildUnderThePointerInItsCoordinates) {
    // The child covers the parent's client area from (20,30) to (60,70).
    HWND child = CreateWindowExA(0, "LogClass", "", WS_CHILD | WS_VISIBLE, 20, 30, 40, 40, hwnd_,
                                 nullptr, nullptr, nullptr);
    // The hidden child covers the whole client area but lacks WS_VISIBLE, so it must never receive
    // the mouse.
    HWND hidden = CreateWindowExA(0, "LogClass", "", WS_CHILD, 0, 0, 100, 100, hwnd_, nullptr,
                                  nullptr, nullptr);
    (void)hidden;
    Pump();
    // Clearing the log after creation leaves only the mouse messages from the injections below.
    MessageLog::Get().Clear();
    zv_test::InjectMouseMove(hwnd_, 25, 35);
    zv_test::InjectMouseMove(hwnd_, 5, 5);
    zv_test::InjectMouseButton(hwnd_, 1, true, 59, 69);
    zv_test::InjectMouseButton(hwnd_, 1, false, 60, 70);
    Pump();
    auto entries = MessageLog::Get().Entries();
    std::vector<std::tuple<HWND, UINT, LPARAM>> got;
    for (auto& e : entries)
        if (e.message >= WM_MOUSEFIRST && e.message <= WM_MOUSELAST)
            got.push_back({e.hwnd, e.message, e.lparam});
    // The move to (25,35) falls inside the child at (5,5), while the move to (5,5) misses it. The
    // press at (59,69) lands in the child at (39,39), but the release at (60,70) lies on its
    // exclusive edge and goes to the parent unchanged.
    std::vector<std::tuple<HWND, UINT, LPARAM>> expected = {
        {child, WM_MOUSEMOVE, MAKELPARAM(5, 5)},
        {hwnd_, WM_MOUSEMOVE, MAKELPARAM(5, 5)},
        {child, WM_RBUTTONDOWN, MAKELPARAM(39, 39)},
        {hwnd_, WM_RBUTTONUP, MAKELPARAM(60, 70)}};
    EXPECT_EQ(got, expected);
    POINT p;
    GetCursorPos(&p);
    POINT origin = {0, 0};
    ClientToScreen(hwnd_, &origin);
    // The cursor ends at the last injected position, converted from client to screen coordinates.
    EXPECT_EQ(p.x, origin.x + 60);
    EXPECT_EQ(p.y, origin.y + 70);
}

// A new child goes to the bottom of its siblings' Z order, so where children overlap the
// first one created is on top and gets the click; GW_CHILD names the same one.
TEST_F(InputTest, AClickOverOverlappingChildrenGoesToTheTopmost) {
    HWND first = CreateWindowExA(0, "LogClass", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, hwnd_,
                                 nullptr, nullptr, nullptr);
    HWND second = CreateWindowExA(0, "LogClass", "", WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, hwnd_,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetWindow(hwnd_, GW_CHILD), first);
    // GW_CHILD gives the top of the Z order and GW_HWNDNEXT the window below it, so first lies
    // above second.
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    Pump();
    MessageLog::Get().Clear();
    zv_test::InjectMouseButton(hwnd_, 0, true, 30, 30);   // over both
    zv_test::InjectMouseButton(hwnd_, 0, false, 55, 55);  // over the second only
    Pump();
    std::vector<std::tuple<HWND, UINT, LPARAM>> got;
    for (auto& e : MessageLog::Get().Entries())
        if (e.message == WM_LBUTTONDOWN || e.message == WM_LBUTTONUP)
            got.push_back({e.hwnd, e.message, e.lparam});
    // The press at (30,30) lies in both children and goes to first at 30-10=20; the release at
    // (55,55) is past first's right edge of 50, so second gets it at 55-20=35.
    std::vector<std::tuple<HWND, UINT, LPARAM>> expected = {
        {first, WM_LBUTTONDOWN, MAKELPARAM(20, 20)}, {second, WM_LBUTTONUP, MAKELPARAM(35, 35)}};
    EXPECT_EQ(got, expected);
}

TEST_F(InputTest, FocusMinimizeAndResizeFromTheHost) {
    zv_test::InjectFocus(hwnd_, false);
    // Losing focus leaves no active window, and regaining it makes hwnd_ active again.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    zv_test::InjectFocus(hwnd_, true);
    EXPECT_EQ(GetActiveWindow(), hwnd_);
    zv_test::InjectMinimize(hwnd_);
    Pump();
    EXPECT_TRUE(IsIconic(hwnd_));
    auto* size = MessageLog::Get().Last(WM_SIZE);
    // Minimising sends WM_SIZE with SIZE_MINIMIZED, and restoring sends SIZE_RESTORED.
    EXPECT_EQ(size->wparam, WPARAM(SIZE_MINIMIZED));
    zv_test::InjectRestore(hwnd_);
    Pump();
    EXPECT_FALSE(IsIconic(hwnd_));
    EXPECT_EQ(MessageLog::Get().Last(WM_SIZE)->wparam, WPARAM(SIZE_RESTORED));
    zv_test::InjectResize(hwnd_, 200, 150);
    RECT r;
    GetClientRect(hwnd_, &r);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 150);
    // The resize sets the client size, so the client rectangle becomes exactly 200 by 150 and
    // WM_SIZE carries those values.
    EXPECT_EQ(MessageLog::Get().Last(WM_SIZE)->lparam, MAKELPARAM(200, 150));
    zv_test::InjectMove(hwnd_, 103, 122);
    GetWindowRect(hwnd_, &r);
    // The move gives the client origin: the window rectangle starts at 100,100 while WM_MOVE
    // reports 103,122, so the frame adds 3 on the left and 22 at the top.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(MessageLog::Get().Last(WM_MOVE)->lparam, MAKELPARAM(103, 122));
}

// Positions at the ends of the int range, from a caller or from the host, leave a window
// whose edges are all representable (the sanitizer build checks the arithmetic).
TEST_F(InputTest, PositionsAtTheIntegerLimitsStayRepresentable) {
    RECT r;
    for (int x : {INT_MIN, INT_MAX}) {
        SCOPED_TRACE(x);
        // Each pass puts x at one limit and y at the other with the largest size, so a plain left
        // + width would overflow an int whenever the start is INT_MAX.
        int y = x == INT_MIN ? INT_MAX : INT_MIN;
        EXPECT_TRUE(SetWindowPos(hwnd_, nullptr, x, y, INT_MAX, INT_MAX, SWP_NOZORDER));
        ASSERT_TRUE(GetWindowRect(hwnd_, &r));
        EXPECT_LE(r.left, r.right);
        EXPECT_LE(r.top, r.bottom);
        zv_test::InjectMove(hwnd_, x, x);
        ASSERT_TRUE(GetWindowRect(hwnd_, &r));
        EXPECT_LE(r.left, r.right);
        // A move to the negative limit must leave left at or below 0, and a move to the positive
        // limit must leave left above 0.
        EXPECT_NE(x<0, r.left> 0);
    }
    // A normal placement afterwards must come out exact: 100 plus a width of 200 gives a right
    // edge of 300.
    EXPECT_TRUE(SetWindowPos(hwnd_, nullptr, 100, 100, 200, 150, SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(hwnd_, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 300);
}

TEST_F(InputTest, AcceleratorsTurnKeysIntoCommands) {
    // Both entries use Tab: the plain key gives command 64001 and Shift+Tab gives 64002.
    ACCEL entries[] = {{FVIRTKEY | FNOINVERT, VK_TAB, 64001},
                       {FVIRTKEY | FNOINVERT | FSHIFT, VK_TAB, 64002}};
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    MSG tab = {hwnd_, WM_KEYDOWN, VK_TAB, 1, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(hwnd_, table, &tab), 1);
    auto* cmd = MessageLog::Get().Last(WM_COMMAND);
    ASSERT_NE(cmd, nullptr);
    // A high word of 1 in wParam marks the command as coming from an accelerator.
    EXPECT_EQ(cmd->wparam, MAKEWPARAM(64001, 1));
    zv_test::InjectKey(VK_SHIFT, true);
    // Pumping the Shift key-down updates the key state that the FSHIFT entry is matched against.
    Pump();
    EXPECT_EQ(TranslateAcceleratorA(hwnd_, table, &tab), 1);
    EXPECT_EQ(MessageLog::Get().Last(WM_COMMAND)->wparam, MAKEWPARAM(64002, 1));
    zv_test::InjectKey(VK_SHIFT, false);
    Pump();
    MSG other = {hwnd_, WM_KEYDOWN, 'Q', 1, 0, {}};
    // Q matches neither entry, so translation returns 0.
    EXPECT_EQ(TranslateAcceleratorA(hwnd_, table, &other), 0);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    SetLastError(0xdeadbeef);
    // A second destroy fails with ERROR_INVALID_ACCEL_HANDLE, and after that the destroyed table
    // translates nothing.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ACCEL_HANDLE));
    EXPECT_EQ(TranslateAcceleratorA(hwnd_, table, &tab), 0);
}

}  // namespace
