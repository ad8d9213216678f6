// Windows under the host: centring against a display of a chosen size.
#include <zorvane_test/host.h>
#include <zorvane_test/kernel32.h>

#include "window_fixture.h"

namespace {

using Events_ = std::vector<int32_t>;

TEST_F(WindowSystemTest, CentringClampsToTheScreenAndTheParentEdge) {
    zv_test::SetHeadlessDisplay(300, 200, 60);
    HWND big = Window_Open(1, 10, 10, 500, 100, "", WS_CAPTION | WINDOW_CENTRE_SCREEN);
    RECT r;
    GetWindowRect(big, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, (200 - (r.bottom - r.top)) / 2);
    zv_test::SetHeadlessDisplay(1024, 768, 60);
    HWND parent = Window_Open(2, 0, 0, 50, 50, "", WS_CAPTION);
    HWND child =
        Window_OpenWithParent(3, 10, 10, 300, 300, "", WS_CAPTION | WINDOW_CENTRE_PARENT, parent);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(GetWindow(child, GW_OWNER), parent);
    // Without a parent, the active window is the reference.
    HWND centred = Window_Open(4, 0, 0, 20, 20, "", WS_CAPTION | WINDOW_CENTRE_PARENT);
    RECT rp, rcw;
    GetWindowRect(child, &rp);
    GetWindowRect(centred, &rcw);
    EXPECT_EQ(rcw.left,
              std::max<LONG>(0, (rp.right - rp.left - (rcw.right - rcw.left)) / 2 + rp.left));
}

// A global hook that destroys the window being shown, behind the runtime's back.
LRESULT DestroyWhileShown(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_SHOWWINDOW) DestroyWindow(window);
    return LRESULT(RESULT_CONTINUE);
}

TEST_F(WindowSystemTest, AWindowDestroyedWhileItIsShownLeavesNoBlockBehind) {
    auto cycle = [this] {
        Messages->global_hook = DestroyWhileShown;
        Window_Open(5, 0, 0, 50, 50, "", 0);
        Messages->global_hook = nullptr;
        Window_Close(5);
        Drain();
    };
    auto blocks = [] {
        zv_test::HeapStats stats{};
        EXPECT_TRUE(zv_test::GetHeapStats(RuntimeHeap, &stats));
        return stats.blocks;
    };
    cycle();  // the number's record stays in its slot
    const size_t kept = blocks();
    cycle();
    EXPECT_EQ(blocks(), kept) << "the gadget state made for the dead window was lost";
}

}  // namespace

namespace {}  // namespace

namespace {

// A container made while memory has run out gets no nesting array; it must not claim room
// in the array it does not have.
TEST_F(WindowSystemTest, AContainerWithoutMemoryHasNoNestingCapacity) {
    HWND first = Window_Open(1, 0, 0, 100, 100, "", WINDOW_HIDDEN);
    ASSERT_NE(first, nullptr);
    HWND plain = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(plain, nullptr);
    zv_test::Kernel32Reset reset;
    zv_test::FailAllocationsAfter(0, RuntimeHeap);
    EXPECT_EQ(GadgetList_Use(plain), first);
    zv_test::ClearAllocationFailures();
    EXPECT_EQ(GadgetList->container, plain);
    EXPECT_EQ(GadgetList->nesting, nullptr);
    EXPECT_EQ(GadgetList->nesting_capacity, 0);
    EXPECT_EQ(GadgetList->nesting_depth, 0);
    // The first window's state comes back whole when it is used again.
    GadgetList_Use(first);
    EXPECT_NE(GadgetList->nesting, nullptr);
    EXPECT_EQ(GadgetList->nesting_capacity, 10);
    DestroyWindow(plain);
}

}  // namespace
