// The SDL host on a real X display (skipped without one; run under xvfb-run): what start-up
// loads, and native input that reaches the program although the host skips pumps that
// would find nothing. The backend is chosen once per process, on first use, so this
// program sets its environment before anything else runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "host/host.h"
#include "x_close_sender.h"

// SDL's start-up leaves a block of the system's D-Bus library allocated for the life of
// the process; it is not this program's to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr char kTitle[] = "zv host on X";

// A folder put first on PATH whose dbus-launch only leaves a mark: D-Bus runs it to start a
// session bus where it knows of none.
std::string g_bus_launch_mark;
void WatchForABusLaunch() {
    char folder[] = "/tmp/zv-bus-launch-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    g_bus_launch_mark = std::string(folder) + "/launched";
    const std::string script = std::string(folder) + "/dbus-launch";
    std::ofstream(script) << "#!/bin/sh\ntouch '" << g_bus_launch_mark << "'\nexit 1\n";
    chmod(script.c_str(), 0755);
    std::atexit([] {
        const std::string folder = g_bus_launch_mark.substr(0, g_bus_launch_mark.rfind('/'));
        unlink(g_bus_launch_mark.c_str());
        unlink((folder + "/dbus-launch").c_str());
        rmdir(folder.c_str());
    });
    setenv("PATH", (std::string(folder) + ":" + getenv("PATH")).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
}

class XDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        // The host starts once, at the first test's display mode, without a session bus.
        if (g_bus_launch_mark.empty()) WatchForABusLaunch();
        setenv("ZORVANE_HOST", "sdl", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("ZORVANE_SDL_PRESENT");
        zv::host::DisplayMode mode;
        ASSERT_TRUE(zv::host::GetDisplayMode(&mode));
    }

    // A visible captioned window, its native window mapped and the host's events taken.
    HWND Open() {
        HWND hwnd = CreateWindowExA(0, "Static", kTitle, WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0,
                                    200, 100, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        Drain(std::chrono::milliseconds(200));
        return hwnd;
    }

    // Takes messages for `time`, dispatching them; a close request is counted, not obeyed.
    void Drain(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                if (!IsClose(m)) DispatchMessageA(&m);
            usleep(2000);
        }
    }

    static bool IsClose(const MSG& m) {
        return m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE;
    }
};

TEST_F(XDisplay, NoOpenGlDriverIsLoadedWithoutAGraphicsDevice) {
    if (access("/dev/dri", F_OK) == 0 || access("/dev/nvidia0", F_OK) == 0)
        GTEST_SKIP() << "this machine has a graphics device";
    HWND hwnd = Open();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        for (const char* driver : {"libGLX", "libGL.so", "_dri.so", "libgallium", "libLLVM"})
            EXPECT_EQ(line.find(driver), std::string::npos) << line;
    DestroyWindow(hwnd);
}

TEST_F(XDisplay, StartingWithoutASessionBusLaunchesNone) {
    EXPECT_NE(access(g_bus_launch_mark.c_str(), F_OK), 0) << "a session bus was launched";
    // The environment is the program's own again.
    EXPECT_EQ(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

// Fetches until a close request comes; how many fetches that took, or 0 after a second.
int FetchesToClose() {
    const auto start = std::chrono::steady_clock::now();
    int fetches = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        ++fetches;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE) return fetches;
    }
    return 0;
}

// The present's round trip to the X server reads the close request off the connection
// along with its reply; the next fetch must find it there at once, not when the host next
// pumps on its own. (The first request makes the host pump just before, so that it would
// otherwise leave the second unpumped for a while.)
TEST_F(XDisplay, ACloseReadWithAPresentsReplyReachesTheNextFetch) {
    HWND hwnd = Open();
    zv::host::Framebuffer fb;
    ASSERT_TRUE(SendXClose(kTitle));
    ASSERT_GT(FetchesToClose(), 0);

    ASSERT_TRUE(SendXClose(kTitle));
    usleep(20000);  // the request reaches this program's connection before the present
    ASSERT_TRUE(zv::host::GetFramebuffer(hwnd, 200, 100, &fb));
    zv::host::ShowFramebuffer(hwnd);
    const int fetches = FetchesToClose();
    EXPECT_GT(fetches, 0);
    EXPECT_LE(fetches, 2);
    DestroyWindow(hwnd);
}

}  // namespace
