// Flip and pacing: presenting on the retrace, and lost, reset and broken devices.
#include <vector>

#include "screen_fixture.h"

namespace {

TEST_F(ScreenTest, FlipPresentsAndWaitsForTheRetrace) {
    StartAndOpen();
    EXPECT_EQ(Screen_Flip(), 1);
    uint64_t before = zv_test::VirtualClockMs();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_GE(zv_test::VirtualClockMs() - before, 16u);
    zv_test::D3D9Frame frame;
    ASSERT_TRUE(zv_test::LastD3D9Frame(Screen.device, &frame));
    EXPECT_EQ(frame.window, Screen.child_window);
    EXPECT_EQ(frame.source.right, 640);
    EXPECT_EQ(frame.dest.bottom, 480);
}

// The flips of a loop that draws nothing: when each began, on the virtual clock (µs).
std::vector<uint64_t> FlipTimes(int flips) {
    std::vector<uint64_t> times;
    for (int i = 0; i < flips; ++i) {
        times.push_back(zv_test::VirtualClockUs());
        EXPECT_EQ(Screen_Flip(), 1) << i;
    }
    times.push_back(zv_test::VirtualClockUs());
    return times;
}

// Where the display's vertical sync is forced off, Present returns at once; the flip then
// waits out the period itself, whole milliseconds at a time, so that a second of flips is
// the display's rate of them, at the refresh rate the adapter reports, or 60 Hz when it
// reports none.
TEST_F(ScreenTest, WithoutARetraceWaitFlipsKeepTheRefreshRate) {
    for (int hz : {60, 75, 0}) {
        SCOPED_TRACE(hz);
        ResetScreen();
        zv_test::SetHeadlessDisplay(1024, 768, hz);
        zv_test::SetHeadlessRetraceWait(false);
        StartAndOpen();
        size_t presents = Presents();
        int rate = hz ? hz : 60;
        EXPECT_EQ(Screen_Flip(), 1);
        std::vector<uint64_t> times = FlipTimes(rate);
        uint64_t second = times.back() - times.front();
        EXPECT_GT(second, 1000000u - 1000000u / rate / 2) << "more than one frame too many";
        EXPECT_LE(second, 1000000u);
        for (size_t i = 1; i < times.size(); ++i) {
            uint64_t interval = times[i] - times[i - 1];
            EXPECT_GE(interval, 1000000u / rate - 1000) << i;
            EXPECT_LE(interval, 1000000u / rate + 1000) << i;
        }
        EXPECT_EQ(Presents(), presents + rate + 1) << "every flip presented";
    }
}

// Where Present waits for the retrace, the flip adds nothing: each flip ends on the next
// retrace, one period after the one before, to the microsecond.
TEST_F(ScreenTest, WhereThePresentWaitsTheFlipAddsNoWaitOfItsOwn) {
    StartAndOpen();
    EXPECT_EQ(Screen_Flip(), 1);
    std::vector<uint64_t> times = FlipTimes(60);
    for (size_t i = 2; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 1000000u / 60) << i;
    // A present seen late (its thread woke 3 ms after the retrace) makes the next one look
    // early by as much; that one did wait for its retrace, and nothing is added to it.
    Screen.last_present += 3000;
    uint64_t late = zv_test::VirtualClockUs();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(zv_test::VirtualClockUs() - late, 1000000u / 60);
    // Nor when the flip was pacing the loop itself (the retrace wait was off for a while)
    // on a grid of its own, out of step with the display's: a present that waits for the
    // retrace again ends that at once.
    Screen.pacing = 1;
    Screen.last_present = zv_test::VirtualClockUs() + 3000;
    uint64_t again = zv_test::VirtualClockUs();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(zv_test::VirtualClockUs() - again, 2 * (1000000u / 60));
    // A frame that took longer than a period is presented on the next retrace, with no
    // wait added either.
    zv_test::AdvanceVirtualClock(20);
    uint64_t before = zv_test::VirtualClockUs();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_LT(zv_test::VirtualClockUs() - before, 1000000u / 60);
}

// A windowed device lost for longer than a flip waits (a locked workstation): the flip
// that gives up says so, the flips after it keep the loop at the display's pace without
// presenting, and once the device can be reset the frames come back.
TEST_F(ScreenTest, ADeviceLostForAWhileKeepsThePaceAndComesBack) {
    StartAndOpen();
    ASSERT_EQ(Screen.refresh_rate, 60u);
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(
        Screen.device, {{D3DERR_DEVICELOST, 300}, {D3DERR_DEVICENOTRESET, 0}}));
    size_t presents = Presents();
    uint64_t start = zv_test::VirtualClockMs();
    EXPECT_EQ(Screen_Flip(), 0);
    uint64_t waited = zv_test::VirtualClockMs() - start;
    EXPECT_GE(waited, 32u);
    EXPECT_LE(waited, 34u);
    EXPECT_EQ(Screen.device_ok, 0);

    std::vector<uint64_t> periods;
    while (!Screen.device_ok && periods.size() < 100) {
        uint64_t before = zv_test::VirtualClockMs();
        EXPECT_EQ(Screen_Flip(), 1);
        periods.push_back(zv_test::VirtualClockMs() - before);
    }
    ASSERT_EQ(Screen.device_ok, 1) << "the device came back";
    // The rest of the 300 ms at 60 Hz: each flip waits one retrace; the first one is cut
    // short by where the loss wait ended, and the last, which presented, waited for the
    // display's own, which keeps its own time and may come at once. How many flips that
    // takes depends on where the clock stood against the retraces, so the test checks when
    // they ran, not how many there were.
    ASSERT_GE(periods.size(), 2u);
    uint64_t back = waited;  // when the flip that found the device usable began
    for (size_t i = 0; i < periods.size(); ++i) {
        EXPECT_LE(periods[i], 17u) << "flip " << i;
        if (i + 1 == periods.size()) break;
        EXPECT_GE(periods[i], i ? 16u : 1u) << "flip " << i;
        back += periods[i];
    }
    EXPECT_GE(back, 300u) << "not presented before the device came back";
    EXPECT_LT(back - periods[periods.size() - 2], 300u) << "a flip lost after it came back";
    zv_test::D3D9DeviceInfo info;
    ASSERT_TRUE(zv_test::GetD3D9DeviceInfo(Screen.device, &info));
    EXPECT_EQ(info.reset_count, 1u);
    EXPECT_EQ(Presents(), presents + 1) << "nothing shown while lost, the frame after it is";

    // The frames go on as before, the back buffer fetched again after the reset.
    ASSERT_NE(Screen.back_buffer, nullptr);
    for (int i = 0; i < 3; ++i) {
        struct DrawingContext* dc = Screen_DrawingTarget();
        ASSERT_NE(dc, nullptr);
        Draw_Begin(dc);
        Draw_End();
        uint64_t before = zv_test::VirtualClockMs();
        EXPECT_EQ(Screen_Flip(), 1);
        EXPECT_GE(zv_test::VirtualClockMs() - before, 1u);
    }
    EXPECT_EQ(Presents(), presents + 4);
}

TEST_F(ScreenTest, ADeviceThatNeedsAResetIsResetAndPresented) {
    StartAndOpen();
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(
        Screen.device, {{D3DERR_DEVICELOST, 10}, {D3DERR_DEVICENOTRESET, 0}}));
    size_t presents = Presents();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen.device_ok, 1);
    zv_test::D3D9DeviceInfo info;
    ASSERT_TRUE(zv_test::GetD3D9DeviceInfo(Screen.device, &info));
    EXPECT_EQ(info.reset_count, 1u);
    EXPECT_EQ(info.present_count, presents + 1);
    // The back buffer is the new one and draws as before.
    struct DrawingContext* dc = Screen_DrawingTarget();
    ASSERT_NE(dc, nullptr);
    Draw_Begin(dc);
    Draw_End();
    EXPECT_EQ(Screen_Flip(), 1);
}

TEST_F(ScreenTest, ADeviceBackWithinTheWaitIsPresentedWithoutAReset) {
    StartAndOpen();
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(Screen.device, {{D3DERR_DEVICELOST, 10}}));
    EXPECT_EQ(Screen_Flip(), 1);
    zv_test::D3D9DeviceInfo info;
    ASSERT_TRUE(zv_test::GetD3D9DeviceInfo(Screen.device, &info));
    EXPECT_EQ(info.reset_count, 0u);
    EXPECT_EQ(info.present_count, 1u);
}

TEST_F(ScreenTest, BrokenDevicesAndFailedResets) {
    StartAndOpen();
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(Screen.device, {{D3DERR_DRIVERINTERNALERROR, 0}}));
    EXPECT_EQ(Screen_Flip(), 0);
    EXPECT_EQ(Screen.device_ok, 0);

    ASSERT_EQ(Screen_OpenWindowed(parent_, 0, 0, 640, 480, 0, 0, 0), 1);
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(Screen.device, {{D3DERR_DEVICENOTRESET, 0}}));
    zv_test::FailD3D9Call(zv_test::D3D9Call::kReset);
    EXPECT_EQ(Screen_Flip(), 0);
    EXPECT_EQ(Screen.device_ok, 0);
    EXPECT_NE(Screen.back_buffer, nullptr);  // still there for the drawing and the close

    // That device is reset by the next flip once it reports it can be.
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(Screen.device, {{D3DERR_DEVICENOTRESET, 0}}));
    size_t presents = Presents();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen.device_ok, 1);
    EXPECT_EQ(Presents(), presents + 1);

    // One failed present: that flip still waits for the retrace, and the next one shows
    // the frame again.
    ASSERT_EQ(Screen_OpenWindowed(parent_, 0, 0, 640, 480, 0, 0, 0), 1);
    presents = Presents();
    zv_test::FailD3D9Call(zv_test::D3D9Call::kPresent);
    uint64_t before = zv_test::VirtualClockMs();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen.device_ok, 0);
    EXPECT_GE(zv_test::VirtualClockMs() - before, 1u);
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen.device_ok, 1);
    EXPECT_EQ(Presents(), presents + 1);
    before = zv_test::VirtualClockMs();
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_GE(zv_test::VirtualClockMs() - before, 980u) << "60 frames take about a second";
    EXPECT_EQ(Presents(), presents + 61);

    // A broken driver: no present, but the pace is kept too.
    ASSERT_TRUE(zv_test::ScriptCooperativeLevel(Screen.device, {{D3DERR_DRIVERINTERNALERROR, 0}}));
    before = zv_test::VirtualClockMs();
    EXPECT_EQ(Screen_Flip(), 0);
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_GE(zv_test::VirtualClockMs() - before, 17u);
    EXPECT_EQ(Presents(), presents + 61);
}

TEST_F(ScreenTest, FlipGivesTheRenderTargetBackToTheBackBuffer) {
    StartAndOpen();
    Screen.target = 3;  // a sprite number with no sprite behind it
    Screen.target_width = Screen.target_height = 8;
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen.target, SCREEN_TARGET_BACK_BUFFER);
    EXPECT_EQ(Screen.target_width, 640);
    EXPECT_EQ(Screen.target_height, 480);
}

}  // namespace
