// The gadget-container state: saved with the window that holds it and given back, and no
// subclassing for a window opened without gadgets.
#include "window_fixture.h"

namespace {

TEST_F(WindowSystemTest, GadgetContainerSaveAndRestore) {
    EXPECT_EQ(GadgetList_Use(nullptr), nullptr);
    HWND first = Window_Open(1, 0, 0, 100, 100, "", 0);
    EXPECT_EQ(GadgetList_Use(nullptr), first);
    HWND* first_nesting = GadgetList->nesting;
    GadgetList->nesting[0] = nullptr;
    GadgetList->nesting_depth = 0;
    HWND second = Window_Open(2, 0, 0, 100, 100, "", 0);
    EXPECT_EQ(GadgetList_Use(nullptr), second);
    EXPECT_EQ(GadgetList->nesting_capacity, 10);
    EXPECT_NE(GadgetList->nesting, first_nesting);
    // The first window's state waits in its entry and comes back.
    EXPECT_EQ(GadgetList_Use(first), second);
    EXPECT_EQ(GadgetList->container, first);
    EXPECT_EQ(GadgetList->nesting, first_nesting);
    // A window opened without gadgets is not subclassed and changes nothing.
    HWND plain = Window_Open(3, 0, 0, 100, 100, "", WINDOW_NO_GADGETS);
    EXPECT_EQ(GadgetList_Use(nullptr), first);
    EXPECT_EQ(GetWindowLongPtrA(plain, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Window_ClassProc));
    EXPECT_EQ(GetWindowLongPtrA(first, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(GadgetList_SubclassProc));
    // Destroying the current container leaves none.
    Window_Close(1);
    EXPECT_EQ(GadgetList_Use(nullptr), nullptr);
}

}  // namespace

namespace {

// Gives the current container a nesting array of `capacity` entries, of which the first
// `depth` are in use: the window itself and then `inner`.
void Nest(HWND window, HWND inner, int32_t depth, int32_t capacity) {
    Runtime_Free(GadgetList->nesting);
    GadgetList->nesting = static_cast<HWND*>(Runtime_Alloc(capacity * sizeof(HWND), TRUE));
    ASSERT_NE(GadgetList->nesting, nullptr);
    GadgetList->nesting_capacity = capacity;
    GadgetList->nesting_depth = depth;
    GadgetList->nesting[0] = window;
    for (int32_t i = 1; i < depth; ++i)
        GadgetList->nesting[i] = inner;
}

TEST_F(WindowSystemTest, EachContainerGetsBackItsOwnNestingDepthAndCapacity) {
    HWND first = Window_Open(1, 0, 0, 100, 100, "", 0);
    HWND panel =
        CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, first, nullptr, nullptr, nullptr);
    Nest(first, panel, 3, 16);
    HWND* first_nesting = GadgetList->nesting;
    HWND second = Window_Open(2, 0, 0, 100, 100, "", 0);
    Nest(second, nullptr, 1, 12);
    HWND* second_nesting = GadgetList->nesting;

    struct Expect {
        HWND window;
        HWND* nesting;
        int32_t depth, capacity;
    };
    const Expect a = {first, first_nesting, 3, 16}, b = {second, second_nesting, 1, 12};
    for (const Expect& e : {a, b, a, b}) {
        SCOPED_TRACE(e.depth);
        GadgetList_Use(e.window);
        EXPECT_EQ(GadgetList->container, e.window);
        EXPECT_EQ(GadgetList->nesting, e.nesting);
        EXPECT_EQ(GadgetList->nesting_depth, e.depth);
        EXPECT_EQ(GadgetList->nesting_capacity, e.capacity);
        EXPECT_EQ(GadgetList_Use(nullptr), e.window);
    }
    EXPECT_EQ(first_nesting[1], panel);
    EXPECT_EQ(first_nesting[2], panel);
}

}  // namespace
