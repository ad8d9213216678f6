// Painting as the host sees it: window pixels reaching the native window's frame.
#include <gtest/gtest.h>
#include <windows.h>
#include <zorvane_test/gdi32.h>
#include <zorvane_test/host.h>

#include "message_log.h"

using namespace user32_test;

namespace {

// The 120 by 60 window at (5, 5) gets a client area at (8, 27) that is 114 wide, which leaves 3
// pixels of border on each side and 22 above, and the presented frame covers only that client
// area.
TEST(Paint, ClassBrushReachesTheHostFrame) {
    HWND hwnd = CreateLogWindow("painted", WS_CAPTION | WS_SYSMENU, 5, 5, 120, 60);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Drain();
    zv_test::NativeWindowInfo info;
    ASSERT_TRUE(zv_test::GetNativeWindow(hwnd, &info));
    EXPECT_EQ(info.title, "painted");
    EXPECT_TRUE(info.decorated);
    EXPECT_EQ(info.client.left, 8);
    EXPECT_EQ(info.client.top, 27);
    EXPECT_EQ(info.client.right - info.client.left, 114);
    EXPECT_EQ(info.show_state, 1);
    zv_test::HostFrame frame;
    ASSERT_TRUE(zv_test::LastPresentedFrame(hwnd, &frame));
    ASSERT_EQ(frame.width, 114);
    // 60 less 22 above and 3 below the client area leaves a frame 35 high.
    ASSERT_EQ(frame.height, 60 - 25);
    // COLOR_BTNFACE, 0x00RRGGBB.
    EXPECT_EQ(frame.pixels[0], 0xF0F0F0u);
    // The first and last pixels are opposite corners of the client area, so the class brush filled
    // it from end to end.
    EXPECT_EQ(frame.pixels.back(), 0xF0F0F0u);
    DestroyWindow(hwnd);
    // Once destroyed, the handle has no native window; a null info pointer is passed because only
    // the result is checked.
    EXPECT_FALSE(zv_test::GetNativeWindow(hwnd, nullptr));
}

TEST(Paint, ChildDrawsIntoItsTopLevelPixelsWithinItsOwnArea) {
    HWND top = CreateLogWindow("", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    HWND child = CreateWindowExA(0, "LogClass", "", WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, top,
                                 nullptr, nullptr, nullptr);
    Drain();
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    // The rectangle reaches far past the 10 by 10 child on every side, so red anywhere outside
    // rows and columns 10 to 19 of the top-level frame would mean the child's drawing was not kept
    // to its own area.
    RECT everything = {-100, -100, 100, 100};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &everything, red);
    DeleteObject(red);
    ReleaseDC(child, dc);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // a fetch shows what was drawn
    zv_test::HostFrame frame;
    ASSERT_TRUE(zv_test::LastPresentedFrame(top, &frame));
    ASSERT_EQ(frame.width, 40);
    // Pixels run row by row, 40 per row, so (19, 19) is index 19 * 40 + 19 = 779.
    auto at = [&](int x, int y) { return frame.pixels[size_t(y) * 40 + x]; };
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(19, 19), 0xFF0000u);
    EXPECT_NE(at(9, 10), 0xFF0000u);
    EXPECT_NE(at(20, 19), 0xFF0000u);
    EXPECT_NE(at(10, 20), 0xFF0000u);
    DestroyWindow(top);
}

}  // namespace

namespace {

// A window that destroys itself while its background is erased, inside its BeginPaint:
// the paint's device context still goes back at EndPaint.
bool g_destroy_on_erase = false;
bool g_destroyed_while_erasing = false;
LRESULT CALLBACK DestroyedWhileErasing(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // The flag is cleared before DestroyWindow so the handler destroys the window only once per
    // arming; returning 1 reports the background as erased.
    if (message == WM_ERASEBKGND && g_destroy_on_erase) {
        g_destroy_on_erase = false;
        g_destroyed_while_erasing = DestroyWindow(hwnd) != 0;
        return 1;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND when the update region asks for erasing, so the window is
        // destroyed between this call and EndPaint.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

TEST(Paint, AWindowDestroyedDuringItsPaintGivesItsDeviceContextBack) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DestroyedWhileErasing;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DestroyedWhileErasing";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "DestroyedWhileErasing", "", WS_CAPTION | WS_SYSMENU, 0, 0, 120,
                                60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Drain();
    // A paint device context that is not given back would leave the count above this value.
    const size_t dcs = zv_test::LiveDcCount();
    g_destroy_on_erase = true;
    // TRUE marks the background for erasing, and UpdateWindow sends WM_PAINT at once, so the whole
    // sequence runs before the checks.
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    ASSERT_TRUE(g_destroyed_while_erasing);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(zv_test::LiveDcCount(), dcs);
    UnregisterClassA("DestroyedWhileErasing", GetModuleHandleA(nullptr));
}

}  // namespace
