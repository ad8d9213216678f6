// Keys from the host's input as the event retrieval sees them: Tab moves the focus, except
// in editable rich text.
#include <zorvane_test/host.h>
#include <zorvane_test/kernel32.h>

#include <richedit.h>

#include "support/window_class.h"
#include "window_fixture.h"

namespace {

// Stand-ins for a rich-text control: one editable, one read-only.
LRESULT CALLBACK RichProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == EM_GETOPTIONS) return GetPropA(h, "readonly") ? ECO_READONLY : 0;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowSystemTest, TabMovesTheFocusExceptInEditableRichText) {
    HWND h = Window_Open(0, 0, 0, 300, 300, "", 0);
    auto make = [&](const char* cls, DWORD style) {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, h, nullptr,
                               nullptr, nullptr);
    };
    HWND a = make("Static", WS_TABSTOP);
    HWND skipped = make("Static", 0);
    HWND b = make("Static", WS_TABSTOP);
    HWND c = make("Static", WS_TABSTOP);
    (void)skipped;
    Drain();
    auto tab = [&](bool shift) {
        if (shift) zv_test::InjectKey(VK_SHIFT, true);
        zv_test::InjectKey(VK_TAB, true);
        zv_test::InjectKey(VK_TAB, false);
        if (shift) zv_test::InjectKey(VK_SHIFT, false);
        Drain();
        return GetFocus();
    };
    SetFocus(h);  // no focused child: Tab takes the first stop, Shift+Tab the last
    EXPECT_EQ(tab(false), a);
    EXPECT_EQ(tab(false), b);
    EXPECT_EQ(tab(false), c);
    EXPECT_EQ(tab(false), a) << "wraps to the first";
    EXPECT_EQ(tab(true), c) << "Shift+Tab on the first goes to the last";
    EXPECT_EQ(tab(true), b);
    SetFocus(h);
    EXPECT_EQ(tab(true), c);
    // Shift made the keyboard cues visible.
    EXPECT_EQ(SendMessageA(h, WM_QUERYUISTATE, 0, 0) & (UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);

    zv_support::ScopedWindowClass rich_class("RichEdit20A", RichProc);
    HWND rich = make("RichEdit20A", WS_TABSTOP);
    SetFocus(rich);
    EXPECT_EQ(tab(false), rich) << "an editable rich-text control keeps its Tab";
    SetPropA(rich, "readonly", rich);
    EXPECT_EQ(tab(false), a) << "a read-only one does not";
    DestroyWindow(rich);
}

int g_word_releases = 0;
void ReleaseWord(INT_PTR data) {
    ++g_word_releases;
    delete reinterpret_cast<int32_t*>(data);
}
int32_t g_seen_in_binding = 0;
void ReadWord() {
    g_seen_in_binding = *reinterpret_cast<int32_t*>(Events->current_data);
}

TEST_F(WindowSystemTest, EventWithoutAQueueNodeStillReachesItsBindingsWithItsWord) {
    zv_test::Kernel32Reset reset;
    g_word_releases = 0;
    ASSERT_TRUE(Bindings_Add(13110, EVENT_ANY, EVENT_ANY, EVENT_ANY, 9, ReadWord));
    // Fill the queue's first chunk (16 nodes, one of which is kept for good), then let no
    // chunk be made.
    for (int32_t i = 0; i < 15; ++i)
        Event_Post(13000 + i, 0, 0, 0);
    zv_test::FailAllocationsAfter(0, RuntimeHeap);
    Event_PostWithData(13110, 0, 0, 0, reinterpret_cast<INT_PTR>(new int32_t(42)), ReleaseWord);
    zv_test::ClearAllocationFailures();
    EXPECT_EQ(g_seen_in_binding, 42);
    EXPECT_EQ(g_word_releases, 1) << "released once the bindings have run";
    int32_t taken = 0, last = 0;
    while (int32_t code = Event_TakeQueued()) {
        ++taken;
        last = code;
    }
    EXPECT_EQ(taken, 15);
    EXPECT_EQ(last, 13014) << "the event had no place in the queue";
    EXPECT_EQ(g_word_releases, 1);
}

}  // namespace
