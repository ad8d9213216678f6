// Starting the screen library: once, with its hidden window, Direct3D loaded once, and
// what a missing Direct3D or display mode leaves.
#include <zorvane_test/new_failures.h>

#include <string.h>

#include "screen_fixture.h"

namespace {

TEST_F(ScreenTest, StartsOnceAndLoadsDirect3DOnce) {
    struct ObjectTable* table = Screen_Init();
    ASSERT_NE(table, nullptr);
    EXPECT_NE(Screen.direct3d, nullptr);
    EXPECT_EQ(Screen.hidden_ready, 1);
    int loads = zv_test::ModuleLoadCount("d3d9.dll");
    int objects = zv_test::LiveD3D9Objects();
    EXPECT_EQ(Screen_Init(), table);
    EXPECT_EQ(zv_test::ModuleLoadCount("d3d9.dll"), loads);
    EXPECT_EQ(zv_test::LiveD3D9Objects(), objects);
}

TEST_F(ScreenTest, TheSpriteTableGrowsBySixtyFour) {
    struct ObjectTable* table = Screen_Init();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->growth_step, 64);
    EXPECT_EQ(table->slot_count, 64);
    // A number beyond the slots adds one step beyond it.
    ASSERT_NE(Objects_Create(table, 70), nullptr);
    EXPECT_EQ(table->slot_count, 134);
    Objects_Free(table, 70);
}

TEST_F(ScreenTest, TheHiddenWindowIsAnInvisiblePopupThatCannotBeClosed) {
    Start();
    HWND hidden = Screen.hidden_window;
    ASSERT_TRUE(IsWindow(hidden));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(GetWindowLongPtrA(hidden, GWL_STYLE) & WS_POPUP);
    char name[64] = {};
    GetClassNameA(hidden, name, sizeof(name));
    EXPECT_STREQ(name, "MultimediaBase Class");
    EXPECT_EQ(SendMessageA(hidden, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(hidden));
    EXPECT_EQ(SendMessageA(hidden, WM_ERASEBKGND, 0, 0), 1);
    // Activation speaks for the device only when the screen is not windowed.
    Screen.windowed = 0;
    Screen.device_ok = 1;
    SendMessageA(hidden, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(Screen.device_ok, 0);
    SendMessageA(hidden, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(Screen.device_ok, 1);
    Screen.windowed = 1;
    SendMessageA(hidden, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(Screen.device_ok, 1);
    Screen.windowed = 0;
}

TEST_F(ScreenTest, WithoutDirect3DTheStartFailsAndCanBeTriedAgain) {
    zv_test::HideModule("d3d9.dll");
    EXPECT_EQ(Screen_Init(), nullptr);
    EXPECT_EQ(Screen.sprites, nullptr);
    EXPECT_EQ(Screen.hidden_ready, 1);  // made before the library was looked for
    zv_test::HideExport("d3d9.dll", "Direct3DCreate9");
    zv_test::HideModule("d3d9.dll", false);
    EXPECT_EQ(Screen_Init(), nullptr);
    zv_test::ShowAllModules();
    EXPECT_NE(Screen_Init(), nullptr);
}

TEST_F(ScreenTest, WithoutADisplayModeTheDirect3DObjectIsReleased) {
    int objects = zv_test::LiveD3D9Objects();
    zv_test::SetHeadlessDisplay(0, 0, 0);
    EXPECT_EQ(Screen_Init(), nullptr);
    EXPECT_EQ(Screen.sprites, nullptr);
    EXPECT_EQ(zv_test::LiveD3D9Objects(), objects);
}

TEST_F(ScreenTest, SixteenBitModesAloneAreEnough) {
    zv_test::SetD3D9DisplayFormat(D3DFMT_R5G6B5);
    zv_test::SetD3D9ModeCounts(0, 1, 0);
    EXPECT_NE(Screen_Init(), nullptr);
}

}  // namespace

namespace {

bool HiddenClassExists() {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(GetModuleHandleA(nullptr), "MultimediaBase Class", &wc) != 0;
}

// The top-level windows of the hidden window's class, walked from a top-level window.
int HiddenWindows(HWND top_level) {
    int count = 0;
    for (HWND w = GetWindow(top_level, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char name[64] = {};
        GetClassNameA(w, name, sizeof name);
        if (strcmp(name, "MultimediaBase Class") == 0) ++count;
    }
    return count;
}

TEST_F(ScreenTest, TheHiddenWindowsClassIsRegisteredOnceAndAgainAfterAFailedRegistration) {
    // Back to a process that never made the hidden window.
    if (Screen.hidden_window) DestroyWindow(Screen.hidden_window);
    UnregisterClassA("MultimediaBase Class", GetModuleHandleA(nullptr));
    Screen.hidden_window = nullptr;
    Screen.hidden_ready = 0;
    ASSERT_FALSE(HiddenClassExists());

    // The registration fails: nothing is made, and the next start registers again.
    {
        zv_test::NewFailuresOff off;
        zv_test::FailNewAfter(0);
        EXPECT_EQ(Screen_Init(), nullptr);
    }
    EXPECT_EQ(Screen.hidden_ready, 0);
    EXPECT_FALSE(HiddenClassExists());
    EXPECT_EQ(HiddenWindows(parent_), 0);

    // Registered and made; the start fails later, and the starts after it use what is there.
    zv_test::HideModule("d3d9.dll");
    EXPECT_EQ(Screen_Init(), nullptr);
    EXPECT_TRUE(HiddenClassExists());
    EXPECT_EQ(Screen.hidden_ready, 1);
    HWND hidden = Screen.hidden_window;
    EXPECT_EQ(Screen_Init(), nullptr);
    zv_test::ShowAllModules();
    EXPECT_NE(Screen_Init(), nullptr);
    EXPECT_EQ(Screen.hidden_window, hidden);
    EXPECT_EQ(HiddenWindows(parent_), 1);
}

// The retried start after one that made its Direct3D object and then failed: that object is
// not lost.
TEST_F(ScreenTest, AStartRetriedAfterAFailureKeepsOneDirect3DObject) {
    const int objects = zv_test::LiveD3D9Objects();
    // No memory for the sprite table, the last step.
    zv_test::FailAllocationsAfter(0, RuntimeHeap);
    EXPECT_EQ(Screen_Init(), nullptr);
    zv_test::ClearAllocationFailures();
    EXPECT_EQ(Screen.sprites, nullptr);
    EXPECT_EQ(zv_test::LiveD3D9Objects(), objects + 1);
    EXPECT_NE(Screen_Init(), nullptr);
    EXPECT_EQ(zv_test::LiveD3D9Objects(), objects + 1) << "one Direct3D object, not two";
}

}  // namespace
