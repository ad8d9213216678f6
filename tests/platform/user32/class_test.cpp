// Window classes and the atoms they share with registered messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// Every other field is zero-initialised, so cbWndExtra is 0 unless a test sets it, as the
// extra-bytes test does.
WNDCLASSA PlainClass(const char* name) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    return wc;
}

TEST(Classes, RegisterTwiceFailsAndUnregisterLetsTheNameBeUsedAgain) {
    WNDCLASSA wc = PlainClass("ClassTwice");
    ATOM atom = RegisterClassA(&wc);
    ASSERT_NE(atom, 0);
    // Setting the last error to 0xdeadbeef first shows that the failing call set the error itself
    // rather than leaving a stale value.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    // Names compare without regard to case.
    wc.lpszClassName = "CLASSTWICE";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    // Unregistering under a different spelling succeeds, so removal also matches names without
    // regard to case, and the next unregister finds nothing.
    EXPECT_TRUE(UnregisterClassA("classtwice", wc.hInstance));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(UnregisterClassA("ClassTwice", wc.hInstance));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_NE(RegisterClassA(&wc), 0);
    EXPECT_TRUE(UnregisterClassA("ClassTwice", wc.hInstance));
}

TEST(Classes, BadArgumentsFail) {
    struct Case {
        const char* what;
        WNDCLASSEXA wc;
    };
    WNDCLASSEXA good = {sizeof(WNDCLASSEXA),
                        0,
                        PlainProc,
                        0,
                        0,
                        GetModuleHandleA(nullptr),
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        "ExBad",
                        nullptr};
    // Each case starts as a copy of the valid class and breaks exactly one field, so each failure
    // can be traced to that field.
    std::vector<Case> cases = {
        {"size", good}, {"no name", good}, {"empty name", good}, {"negative extra", good}};
    // A cbSize of 12 differs from sizeof(WNDCLASSEXA) and must be rejected.
    cases[0].wc.cbSize = 12;
    cases[1].wc.lpszClassName = nullptr;
    cases[2].wc.lpszClassName = "";
    // cbWndExtra is an int, so a negative count can be passed and must be refused.
    cases[3].wc.cbWndExtra = -4;
    for (auto& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(RegisterClassExA(&c.wc), 0) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
    }
    // A null class pointer also fails; only the return value is checked here, not the last error.
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
}

TEST(Classes, ClassWithWindowsCannotBeUnregistered) {
    WNDCLASSA wc = PlainClass("ClassBusy");
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "ClassBusy", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetLastError(0xdeadbeef);
    // While the window exists the class counts as busy; once DestroyWindow runs, the same call
    // succeeds.
    EXPECT_FALSE(UnregisterClassA("ClassBusy", wc.hInstance));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassA("ClassBusy", wc.hInstance));
}

TEST(Classes, ExtraWindowBytesHoldLongsWithinTheirSize) {
    WNDCLASSA wc = PlainClass("ClassExtra");
    // Eight extra bytes make offset 4 the last valid LONG, because a 4-byte LONG at offset 4 ends
    // exactly at byte 8.
    wc.cbWndExtra = 8;
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, "ClassExtra", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetWindowLongA(hwnd, 4), 0);  // extra bytes start zero-filled
    // SetWindowLongA returns the previous value, which is 0 on the first store and 0x12345678 on
    // the second.
    EXPECT_EQ(SetWindowLongA(hwnd, 4, 0x12345678), 0);
    EXPECT_EQ(SetWindowLongA(hwnd, 4, 7), 0x12345678);
    EXPECT_EQ(GetWindowLongA(hwnd, 4), 7);
    // A LONG that would reach past the extra bytes is refused, and so is a pointer-sized
    // value where a pointer does not fit in a LONG. Where it does (32-bit Windows), the
    // procedure's index, GWL_WNDPROC, is a LONG index like the others.
    std::vector<int> refused = {5, 8};
    // On 64-bit builds LONG_PTR is wider than LONG, so GetWindowLongA must refuse GWLP_WNDPROC;
    // otherwise the two reads must agree.
    if (sizeof(LONG_PTR) > sizeof(LONG))
        refused.push_back(GWLP_WNDPROC);
    else
        EXPECT_EQ(LONG_PTR(GetWindowLongA(hwnd, GWLP_WNDPROC)),
                  GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    for (int index : refused) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(SetWindowLongA(hwnd, index, 1), 0) << index;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << index;
        SetLastError(0xdeadbeef);
        // A refused read returns 0, and only the last error tells it apart from a stored 0.
        EXPECT_EQ(GetWindowLongA(hwnd, index), 0) << index;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << index;
    }
    DestroyWindow(hwnd);
    SetLastError(0xdeadbeef);
    // After destruction the handle is stale, so the read fails with the invalid-handle error, and
    // the class has no windows left to block unregistering.
    EXPECT_EQ(GetWindowLongA(hwnd, 4), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(UnregisterClassA("ClassExtra", wc.hInstance));
}

TEST(Classes, UnknownClassFailsCreation) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(Classes, StaticIsASystemClassAndClassNamesReadBack) {
    // The class is named in upper case, but GetClassNameA reads back the registered spelling,
    // "Static".
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    char name[50];
    memset(name, 'x', sizeof name);
    // The return value counts characters without the terminator, which is 6 for "Static".
    EXPECT_EQ(GetClassNameA(parent, name, sizeof name), 6);
    EXPECT_STREQ(name, "Static");
    // A short buffer gets what fits, terminated.
    EXPECT_EQ(GetClassNameA(parent, name, 5), 4);
    EXPECT_STREQ(name, "Stat");
    // A static control answers hit testing with HTTRANSPARENT, so the pointer passes through it to
    // whatever lies beneath.
    EXPECT_EQ(SendMessageA(parent, WM_NCHITTEST, 0, 0), LRESULT(HTTRANSPARENT));
    DestroyWindow(parent);
}

TEST(Classes, RegisteredMessagesShareNumbersByName) {
    UINT a = RegisterWindowMessageA("Zv_Test_Message");
    // Registered message numbers fall in 0xC000 to 0xFFFF, the range they share with class atoms.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names compare without regard to case, so a different spelling returns the same number.
    EXPECT_EQ(RegisterWindowMessageA("ZV_TEST_MESSAGE"), a);
    EXPECT_NE(RegisterWindowMessageA("Zv_Other_Message"), a);
    SetLastError(0xdeadbeef);
    // An empty name fails with ERROR_INVALID_PARAMETER, and a null name fails as well.
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST(Resources, SystemCursorsAndIconsButNoProgramResources) {
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    // Repeated loads return the same handle, so the system cursor is shared.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
    SetLastError(0xdeadbeef);
    // The program carries no resources, so resource 1 is not found.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // ShowCursor returns the display counter after the change, so hiding right after showing
    // lowers it by exactly one.
    int before = ShowCursor(TRUE);
    EXPECT_EQ(ShowCursor(FALSE), before - 1);
    RECT clip = {10, 10, 20, 20}, got;
    EXPECT_TRUE(ClipCursor(&clip));
    // The clip rectangle reads back as it was set, and ClipCursor(nullptr) then releases it.
    GetClipCursor(&got);
    EXPECT_TRUE(EqualRect(&clip, &got));
    EXPECT_TRUE(ClipCursor(nullptr));
}

}  // namespace
