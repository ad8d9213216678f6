// The window procedure's events under the host's input: the close button, focus, resizing,
// and painting seen in the native window's frame.
#include <zorvane_test/host.h>

#include "window_fixture.h"

namespace {

using Codes = std::vector<int32_t>;

// The host's close button arrives first as the raw WM_SYSCOMMAND and then as the runtime's close
// event; the runtime only queues the event, so the window keeps its number and handle.
TEST_F(WindowSystemTest, CloseButtonQueuesCloseEventAndLeavesTheWindowOpen) {
    HWND h = Window_Open(0, 0, 0, 640, 480, "Zorvane Lumetra", 0xC80000);
    // Empties the events of opening so the two polls below see only what the close produces.
    Drain();
    zv_test::InjectClose(h);
    EXPECT_EQ(Event_Poll(), WM_SYSCOMMAND);
    EXPECT_EQ(Event_Poll(), EVENT_CLOSE_WINDOW);
    // For window number 0 both fields are 0, since a close event carries the window's number as
    // its object as well.
    EXPECT_EQ(Events->current_window, 0);
    EXPECT_EQ(Events->current_object, 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(Window_Handle(0), h);
}

TEST_F(WindowSystemTest, SizeAndActivationEvents) {
    HWND h = Window_Open(0, 0, 0, 200, 200, "", WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    Drain();
    ShowWindow(h, SW_MINIMIZE);
    ShowWindow(h, SW_RESTORE);
    Codes got = Drain();
    Codes expected = {EVENT_MINIMIZE_WINDOW, EVENT_RESTORE_WINDOW, EVENT_SIZE_WINDOW};
    // Keeps only the four size codes, so the comparison checks their order; a stray maximize would
    // still make it fail.
    got.erase(std::remove_if(got.begin(), got.end(),
                             [](int32_t c) {
                                 return c != EVENT_MINIMIZE_WINDOW && c != EVENT_RESTORE_WINDOW &&
                                        c != EVENT_SIZE_WINDOW && c != EVENT_MAXIMIZE_WINDOW;
                             }),
              got.end());
    EXPECT_EQ(got, expected);
    // Growing from 200 to 300 pixels makes the new strip need erasing, so the repaint is queued
    // before the size event.
    SetWindowPos(h, nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
    // What the window grows by is erased before it hears its new size.
    EXPECT_EQ(Drain(), (Codes{EVENT_REPAINT, EVENT_SIZE_WINDOW}));
    ShowWindow(h, SW_MAXIMIZE);
    got = Drain();
    // Only the first four codes are checked; whatever the maximize queues after them is not.
    EXPECT_EQ(Codes(got.begin(), got.begin() + 4),
              (Codes{EVENT_REPAINT, EVENT_MOVE_WINDOW, EVENT_MAXIMIZE_WINDOW, EVENT_SIZE_WINDOW}));

    // Deactivating and activating again gives the focus back to the control that had it.
    HWND edit = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h, nullptr,
                                nullptr, nullptr);
    SetFocus(edit);
    Drain();
    // Clears both hide flags first, so the query below shows that deactivation set them again.
    SendMessageA(h, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    zv_test::InjectFocus(h, false);
    EXPECT_EQ(Drain(), Codes{EVENT_DEACTIVATE_WINDOW});
    // Deactivation takes the focus away from the control, and activation below has to restore it
    // to that same control.
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SendMessageA(h, WM_QUERYUISTATE, 0, 0), UISF_HIDEFOCUS | UISF_HIDEACCEL)
        << "deactivation hides the keyboard cues";
    zv_test::InjectFocus(h, true);
    EXPECT_EQ(Drain(), Codes{EVENT_ACTIVATE_WINDOW});
    EXPECT_EQ(GetFocus(), edit);
}

// Fills the whole client area black and returns nonzero, telling the caller the background is
// erased.
LRESULT EraseBlack(HDC dc, HWND window) {
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return 1;
}

TEST_F(WindowSystemTest, EraseQueuesRepaintWhetherOrNotItPainted) {
    HWND h = Window_Open(0, 0, 0, 50, 40, "", WS_POPUP);
    Drain();
    auto* record = static_cast<WindowRecord*>(Objects_Find(WindowTable, 0));
    zv_test::HostFrame frame;
    // No brush, no callback: the default procedure erases with the class brush.
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_EQ(Drain(), Codes{EVENT_REPAINT});
    ASSERT_TRUE(zv_test::LastPresentedFrame(h, &frame));
    // Pixel 0 is the frame's top-left corner, which lies inside the erased client area.
    EXPECT_EQ(frame.pixels[0], GetSysColor(COLOR_BTNFACE));
    // The record's brush.
    record->background_brush = CreateSolidBrush(RGB(0, 255, 0));
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_EQ(Drain(), Codes{EVENT_REPAINT});
    ASSERT_TRUE(zv_test::LastPresentedFrame(h, &frame));
    // RGB(0, 255, 0) is 0x00FF00 whichever way the red and blue bytes are ordered, so no byte swap
    // matters here.
    EXPECT_EQ(frame.pixels[0], 0x00FF00u);
    // The erase callback, used when there is no brush; the brush is deleted at close.
    DeleteObject(record->background_brush);
    // The brush is cleared, because the callback is used only when there is no brush.
    record->background_brush = nullptr;
    record->erase_callback = EraseBlack;
    InvalidateRect(h, nullptr, TRUE);
    EXPECT_EQ(Drain(), Codes{EVENT_REPAINT});
    ASSERT_TRUE(zv_test::LastPresentedFrame(h, &frame));
    EXPECT_EQ(frame.pixels[0], 0u);
}

}  // namespace

namespace {

TEST_F(WindowSystemTest, CtrlOrAltAloneMakesTheKeyboardCuesVisible) {
    HWND h = Window_Open(0, 0, 0, 200, 200, "", 0);
    // The keys are injected into the active window, so this one must have the activation.
    ASSERT_EQ(GetActiveWindow(), h);
    Drain();
    const LRESULT hidden = UISF_HIDEFOCUS | UISF_HIDEACCEL;
    for (int vk : {VK_CONTROL, VK_MENU}) {
        SCOPED_TRACE(vk);
        // Hides the cues again on every pass, so each key is tested from the hidden state.
        SendMessageA(h, WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, hidden), 0);
        ASSERT_EQ(SendMessageA(h, WM_QUERYUISTATE, 0, 0) & hidden, hidden);
        zv_test::InjectKey(vk, true);
        Drain();
        EXPECT_EQ(SendMessageA(h, WM_QUERYUISTATE, 0, 0) & hidden, 0);
        // Releases the key so the next pass starts with no modifier held.
        zv_test::InjectKey(vk, false);
        Drain();
    }
}

}  // namespace
