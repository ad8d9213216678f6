// Frame flip and pacing: the present waits for the vertical retrace (the device was made
// with D3DPRESENT_INTERVAL_ONE). Where the display's vertical sync is forced off it does
// not, and the flip then waits out the rest of the refresh period itself, so that a loop
// around it never draws frames that no display shows. A lost device is waited for briefly
// and reset once it can be. A flip that cannot present waits one retrace itself, so that a
// loop around it keeps its pace while the device is gone.
#include "screen/screen.h"
#include "screen/sprites.h"

namespace {

typedef int32_t (*SpriteHook)(struct SpriteResources*);

void VisitSprites(SpriteHook hook) {
    Objects_EnumStart(Screen.sprites);
    while (auto* sprite =
               static_cast<struct SpriteRecord*>(Objects_EnumNext(Screen.sprites, nullptr)))
        hook(sprite->resources);
}

constexpr uint64_t kDefaultRefreshRate = 60;  // Hz, for an adapter that reports no rate
constexpr uint64_t kTicksPerSecond = 1000;    // GetTickCount counts milliseconds

// Sleeps until the next retrace of a display at the adapter's refresh rate, on a grid of
// the tick count, so that a run of such waits keeps the display's rate on average.
void WaitOneRetrace() {
    uint64_t rate = Screen.refresh_rate ? Screen.refresh_rate : kDefaultRefreshRate;
    uint64_t now = GetTickCount();
    uint64_t next = ((now * rate / kTicksPerSecond + 1) * kTicksPerSecond + rate - 1) / rate;
    DWORD wait = DWORD(next - now);
    Sleep(wait ? wait : 1);
}

// Called after each present that succeeded, with the performance counter just before it.
// A present that came back well within one refresh period of the previous one did not
// wait for a retrace, and the flip waits for the rest of the period itself.
// - "Well within": a present that did wait may still come back a little early, when the
//   one before it was seen late (its thread woke late after the retrace); waiting then
//   would miss the next retrace. So, until the flip has had to wait, it waits only for a
//   present a quarter of a period early or more.
// - Once it waits, the periods follow a grid, so that the rate holds on average although
//   Sleep counts whole milliseconds, and each flip waits whatever it is early by. A sleep
//   that overruns its period by more than a millisecond moves the grid, rather than
//   letting the next frames come early to make up for it.
// - A present that is not early (the frame took longer than a period), or that itself
//   blocked for a quarter of a period or more (the display's vsync holds it back again),
//   ends that: the display keeps the pace, and the flip adds nothing to it.
void KeepPace(LONGLONG started) {
    LARGE_INTEGER now, frequency;
    if (!QueryPerformanceCounter(&now) || !QueryPerformanceFrequency(&frequency) ||
        frequency.QuadPart <= 0)
        return;
    uint64_t rate = Screen.refresh_rate ? Screen.refresh_rate : kDefaultRefreshRate;
    LONGLONG period = LONGLONG(uint64_t(frequency.QuadPart) / rate);
    LONGLONG millisecond = frequency.QuadPart / LONGLONG(kTicksPerSecond);
    LONGLONG early = Screen.last_present + period - now.QuadPart;
    LONGLONG least = Screen.pacing ? millisecond : period / 4;
    bool blocked = now.QuadPart - started >= period / 4;
    if (Screen.last_present && !blocked && early >= least && early >= millisecond) {
        // Whole milliseconds, rounded down: never past the period's end.
        Sleep(DWORD(early / millisecond));
        // A sleep that overran (a busy machine) starts the grid again where it ended, so
        // that the frames after it do not hurry to catch up.
        LONGLONG due = Screen.last_present + period;
        LARGE_INTEGER woke;
        bool overran = QueryPerformanceCounter(&woke) && woke.QuadPart - due > millisecond;
        Screen.last_present = overran ? woke.QuadPart : due;
        Screen.pacing = 1;
        return;
    }
    Screen.last_present = now.QuadPart;
    Screen.pacing = 0;
}

// Resets a device that reported D3DERR_DEVICENOTRESET; false when the reset failed
// (device_ok is then 0).
bool ResetDevice() {
    VisitSprites(Sprite_BeforeReset);
    // Direct3D resets only a swap chain whose back buffer nobody holds: give ours back
    // first and fetch the new one after.
    if (Screen.back_buffer) {
        Screen.back_buffer->Release();
        Screen.back_buffer = nullptr;
    }
    if (Screen.device->Reset(&Screen.present_params) != D3D_OK) {
        // The sprites wait for the reset that works to get back what they gave up.
        Screen.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &Screen.back_buffer);
        Screen.device_ok = 0;
        return false;
    }
    VisitSprites(Sprite_AfterReset);
    Screen.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &Screen.back_buffer);
    return true;
}

// Presents the current target's rectangle onto the child's client area; device_ok
// becomes the outcome.
bool Present() {
    RECT source = {0, 0, Screen.target_width, Screen.target_height};
    RECT dest;
    GetClientRect(Screen.child_window, &dest);
    LARGE_INTEGER started;
    if (!QueryPerformanceCounter(&started)) started.QuadPart = 0;
    HRESULT hr = Screen.device->Present(&source, &dest, nullptr, nullptr);
    Screen.device_ok = hr == D3D_OK ? 1 : 0;
    if (!Screen.device_ok) return false;
    // The present covered the child's whole client area: a paint still pending for it (its
    // first, from being shown) has nothing left to show, and would only present the same
    // frame again and wait a second retrace for it.
    // (A null window would ask for every window to be painted again.)
    if (Screen.child_window) ValidateRect(Screen.child_window, nullptr);
    KeepPace(started.QuadPart);
    return true;
}

// A flip after a failed present or a device given up on: it asks the device once, brings
// it back when it can be presented to again, and otherwise waits for the retrace. Such a
// flip returns 1 whatever it finds.
int32_t Recover() {
    HRESULT hr = Screen.device->TestCooperativeLevel();
    bool usable = hr != D3DERR_DEVICELOST && hr != D3DERR_DRIVERINTERNALERROR;
    if (usable && hr == D3DERR_DEVICENOTRESET) usable = ResetDevice();
    if (!usable || !Present()) WaitOneRetrace();
    return 1;
}

}  // namespace

int32_t Screen_Flip(void) {
    // Without a device there is nothing to present (the screen was never opened or is
    // closed); device_ok may still say 1 from the screen before.
    if (!Screen.device) return 0;

    if (Screen.target != SCREEN_TARGET_BACK_BUFFER) {
        if (auto* sprite =
                static_cast<struct SpriteRecord*>(Objects_Find(Screen.sprites, Screen.target)))
            Sprite_EndRendering(sprite->resources);
        Screen.target = SCREEN_TARGET_BACK_BUFFER;
        Screen.target_width = Screen.screen_width;
        Screen.target_height = Screen.screen_height;
        if (Screen.back_buffer) Screen.device->SetRenderTarget(0, Screen.back_buffer);
    }
    if (!Screen.device_ok) return Recover();

    HRESULT hr = Screen.device->TestCooperativeLevel();
    if (hr == D3DERR_DRIVERINTERNALERROR) {
        Screen.device_ok = 0;
        WaitOneRetrace();
        return 0;
    }
    if (hr == D3DERR_DEVICELOST) {
        DWORD start = GetTickCount();
        for (;;) {
            Sleep(1);
            hr = Screen.device->TestCooperativeLevel();
            if (hr == D3DERR_DRIVERINTERNALERROR) {
                Screen.device_ok = 0;
                WaitOneRetrace();
                return 0;
            }
            if (hr == D3DERR_DEVICENOTRESET || hr == D3D_OK) break;
            if (DWORD(GetTickCount() - start) >= LOST_DEVICE_WAIT_MS) break;
        }
        // The wait was longer than a retrace already.
        if (hr == D3DERR_DEVICELOST) {
            Screen.device_ok = 0;
            return 0;
        }
    }
    if (hr == D3DERR_DEVICENOTRESET && !ResetDevice()) {
        WaitOneRetrace();
        return 0;
    }
    if (!Present()) WaitOneRetrace();
    return 1;
}
