// The last error, time, threads and the process.

#include <windows.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kernel32_internal.h"
#include "platform_clock.h"

namespace zv {
namespace {

// Each thread sees only its own last error, as on Windows; a new thread starts at 0.
thread_local DWORD t_last_error = 0;

// Null means the system steady clock; otherwise it points at g_installed.
std::atomic<const ClockSource*> g_clock{nullptr};
ClockSource g_installed;  // the installed source's copy; g_clock points here when set

}  // namespace

// steady_clock's epoch is unspecified, so only differences between readings carry meaning.
uint64_t SystemClockUs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t SystemClockMs() {
    return SystemClockUs() / 1000;
}

namespace {

uint64_t ClockUs() {
    const ClockSource* clock = g_clock.load();
    return clock ? clock->now_us(clock->context) : SystemClockUs();
}

}  // namespace

// A null source returns timing to the system clock.
void SetClockSource(const ClockSource* source) {
    if (!source) {
        g_clock.store(nullptr);
        return;
    }
    // Cleared before g_installed is overwritten, so a load that starts during the copy falls back
    // to the system clock instead of reading a half-copied source.
    g_clock.store(nullptr);
    g_installed = *source;
    g_clock.store(&g_installed);
}

}  // namespace zv

extern "C" {

DWORD WINAPI GetLastError(void) {
    return zv::t_last_error;
}

void WINAPI SetLastError(DWORD code) {
    zv::t_last_error = code;
}

DWORD WINAPI GetTickCount(void) {
    return DWORD(zv::ClockUs() / 1000);  // wraps after 49.7 days, as Windows' tick count does
}

// The performance counter counts the same clock's microseconds.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    count->QuadPart = LONGLONG(zv::ClockUs());
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // A million per second matches the counter's microsecond units, so count / frequency gives
    // seconds.
    frequency->QuadPart = 1000000;
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
    // With a clock source installed the whole wait goes to it, including a zero wait.
    if (const zv::ClockSource* clock = zv::g_clock.load()) {
        clock->sleep_ms(clock->context, milliseconds);
        return;
    }
    // Sleep(0) yields the rest of the time slice instead of sleeping.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD WINAPI GetCurrentProcessId(void) {
    return DWORD(getpid());
}

DWORD WINAPI GetCurrentThreadId(void) {
    // Computed once per thread on its first call; gettid gives the kernel thread id, which differs
    // between threads of one process.
    static thread_local DWORD id = DWORD(syscall(SYS_gettid));
    return id;
}

void WINAPI ExitProcess(UINT exit_code) {
    // std::exit runs atexit handlers and static destructors before the process ends.
    std::exit(int(exit_code));
}

}  // extern "C"
