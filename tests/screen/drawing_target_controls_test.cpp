// The back buffer as a drawing target, and its release.
#include <zorvane_test/gdi32.h>

#include "screen_fixture.h"

namespace {

TEST_F(ScreenTest, TheBackBufferIsADrawingTarget) {
    StartAndOpen();
    struct DrawingContext* dc = Screen_DrawingTarget();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->kind, DRAWING_TARGET_SURFACE);
    EXPECT_NE(dc->hdc, nullptr);
    EXPECT_EQ(dc->buffer, nullptr);
    EXPECT_EQ(dc->buffer_format, PIXEL_FORMAT_32);
    EXPECT_EQ(dc->width, 640);
    EXPECT_EQ(dc->height, 480);
    EXPECT_EQ(dc->depth, 32);
    EXPECT_EQ(dc->grab_32_as_24, 1);
    ASSERT_NE(Draw_Begin(dc), nullptr);
    Draw_SetMode(0);
    Draw_Box(10, 10, 20, 20, 0x0000FF);  // red, as GDI colours go

    // GDI, then the pixel memory, then GDI again: the device context is held at the end.
    int32_t pitch = 0;
    void* bits = dc->get_buffer(dc, &pitch);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(dc->hdc, nullptr);
    EXPECT_GE(pitch, 640 * 4);
    EXPECT_EQ(static_cast<uint32_t*>(bits)[15 * (pitch / 4) + 15] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(dc->get_buffer(dc, &pitch), bits);  // asked again: the same lock
    HDC again = dc->get_dc(dc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dc->buffer, nullptr);
    EXPECT_EQ(dc->get_dc(dc), again);
    Draw_End();

    // Everything was given back: the frame can be presented.
    EXPECT_EQ(Screen_Flip(), 1);
    zv_test::D3D9Frame frame;
    ASSERT_TRUE(zv_test::LastD3D9Frame(Screen.device, &frame));
    EXPECT_EQ(frame.pixels[15 * 640 + 15], 0xFF0000u);
    EXPECT_EQ(frame.pixels[40 * 640 + 40], 0u);
}

TEST_F(ScreenTest, TheReleaseCallbackCanRunTwice) {
    StartAndOpen();
    struct DrawingContext* dc = Screen_DrawingTarget();
    ASSERT_NE(dc, nullptr);
    int32_t pitch;
    dc->get_buffer(dc, &pitch);
    dc->release(dc, 1);
    EXPECT_EQ(dc->hdc, nullptr);
    EXPECT_EQ(dc->buffer, nullptr);
    dc->release(dc, 1);
    DrawingContext_Free(dc);
    HDC hdc;
    ASSERT_EQ(Screen.back_buffer->GetDC(&hdc), D3D_OK);  // neither held nor locked
    Screen.back_buffer->ReleaseDC(hdc);
}

TEST_F(ScreenTest, NoDrawingTargetWithoutADeviceContextOrMemory) {
    EXPECT_EQ(Screen_DrawingTarget(), nullptr);  // no screen
    StartAndOpen();
    zv_test::FailD3D9Call(zv_test::D3D9Call::kGetDC);
    EXPECT_EQ(Screen_DrawingTarget(), nullptr);
    EXPECT_EQ(Draw_Begin(nullptr), nullptr);
    Draw_End();
    // No context to be had: the device context goes back, so the screen keeps working.
    zv_test::FailAllocationsAfter(0, RuntimeHeap);
    EXPECT_EQ(Screen_DrawingTarget(), nullptr);
    zv_test::ClearAllocationFailures();
    EXPECT_EQ(Screen_Flip(), 1);
    EXPECT_EQ(Screen.device_ok, 1);
    ASSERT_NE(Draw_Begin(Screen_DrawingTarget()), nullptr);
    Draw_End();
}

}  // namespace

namespace {

// The screen closed (or replaced) while a drawing bracket holds its back buffer: the end
// of the bracket gives the device context or the lock back to the surface it came from,
// and then everything of the closed screen is gone.
TEST_F(ScreenTest, TheScreenClosedInsideADrawingBracket) {
    Start();
    const int objects = zv_test::LiveD3D9Objects();
    enum class Close { kClose, kFailedOpen, kNewScreen };
    for (bool locked : {false, true}) {
        for (Close how : {Close::kClose, Close::kFailedOpen, Close::kNewScreen}) {
            SCOPED_TRACE(testing::Message() << "locked " << locked << ", how " << int(how));
            ASSERT_EQ(Screen_OpenWindowed(parent_, 0, 0, 64, 48, 0, 0, 0), 1);
            struct DrawingContext* dc = Screen_DrawingTarget();
            ASSERT_NE(Draw_Begin(dc), nullptr);
            Draw_SetMode(0);
            Draw_Box(0, 0, 8, 8, 0xFFFFFF);
            int32_t pitch = 0;
            if (locked) {
                ASSERT_NE(dc->get_buffer(dc, &pitch), nullptr);
            }
            switch (how) {
                case Close::kClose:
                    Screen_Close();
                    break;
                case Close::kFailedOpen:
                    EXPECT_EQ(Screen_OpenWindowed(nullptr, 0, 0, 64, 48, 0, 0, 0), 0);
                    break;
                case Close::kNewScreen:
                    ASSERT_EQ(Screen_OpenWindowed(parent_, 0, 0, 32, 24, 0, 0, 0), 1);
                    break;
            }
            Draw_End();
            if (how == Close::kNewScreen) {
                // The new back buffer was neither held nor locked by the old bracket.
                HDC hdc;
                ASSERT_EQ(Screen.back_buffer->GetDC(&hdc), D3D_OK);
                Screen.back_buffer->ReleaseDC(hdc);
                EXPECT_EQ(Screen_Flip(), 1);
                Screen_Close();
            }
            EXPECT_EQ(zv_test::LiveD3D9Objects(), objects) << "the closed device went";
        }
    }
}

}  // namespace

namespace {

// A bracket left open across a new screen: the new back buffer's device context is free,
// but one drawing context exists at a time, so no second target is handed out while the
// first is current; the first bracket ends as usual and takes everything with it.
TEST_F(ScreenTest, NoSecondDrawingTargetWhileABracketIsOpen) {
    Start();
    const int objects = zv_test::LiveD3D9Objects();
    const size_t gdi_objects = zv_test::LiveGdiObjectCount();
    zv_test::HeapStats before{};
    ASSERT_TRUE(zv_test::GetHeapStats(RuntimeHeap, &before));
    ASSERT_EQ(Screen_OpenWindowed(parent_, 0, 0, 64, 48, 0, 0, 0), 1);
    struct DrawingContext* first = Screen_DrawingTarget();
    ASSERT_NE(Draw_Begin(first), nullptr);
    Draw_Box(0, 0, 8, 8, 0xFF0000);
    ASSERT_EQ(Screen_OpenWindowed(parent_, 0, 0, 32, 24, 0, 0, 0), 1);
    EXPECT_EQ(Screen_DrawingTarget(), nullptr);
    EXPECT_EQ(Drawing_Current, first);
    Draw_End();
    EXPECT_EQ(Drawing_Current, nullptr);
    // With the bracket over, the new screen is a drawing target like any other.
    ASSERT_NE(Draw_Begin(Screen_DrawingTarget()), nullptr);
    Draw_End();
    Screen_Close();
    zv_test::HeapStats after{};
    ASSERT_TRUE(zv_test::GetHeapStats(RuntimeHeap, &after));
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(zv_test::LiveD3D9Objects(), objects);
    EXPECT_EQ(zv_test::LiveGdiObjectCount(), gdi_objects);
}

}  // namespace
