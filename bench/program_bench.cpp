// The whole program's frame on a real display: the animation's own frame loop
// (Animation_Start, then Animation_Frame) on the SDL host, beside the same animation
// written with SDL2 and SDL2_gfx (sdl2_gfx_anchor), each run in a process of its own, one
// after the other, in this one run. Each reports, over the measured frames after a
// warm-up: its frame rate; the CPU time per frame of its main thread, of the whole process
// (every thread: a renderer's or a GL driver's helpers count too) and of the display
// server (the X server behind $DISPLAY, whose work for the frames is part of their cost);
// the spread of the intervals between frames (median, 99th percentile, longest, and how
// many were longer than 1.5 refresh periods); and, from its start, the time to the end of
// its first frame and its resident memory at the end.
//
// Needs a display; under Xvfb, for instance:
//   xvfb-run -s '-screen 0 1024x768x24' build/default/bench/program_bench
// Options: --warmup N (60 frames), --frames N (600 frames), --hz N (60: the refresh rate
// against which a frame counts as late).
// `program_bench --program <warm-up> <frames> <hz>` is one measured run of the program alone.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/animation.h"
#include "frame_meter.h"

extern char** environ;

namespace {

int RunProgram(int warmup, int frames, double hz) {
    if (!Animation_Start()) {
        std::fprintf(stderr, "program_bench: the program did not start (no display?)\n");
        Animation_ShutDown();
        return 1;
    }
    zv_bench::FrameMeter meter(hz);
    bool open = true;
    for (int n = 0; open && n < warmup + frames; ++n) {
        if (n == warmup) meter.Start(frames);
        open = Animation_Frame() != 0;
        if (n == 0) meter.FirstFrame();
        if (n >= warmup) meter.Frame();
    }
    if (open) zv_bench::PrintFigures(meter.Stop(frames));
    Animation_ShutDown();
    return open ? 0 : 1;
}

struct Run {
    const char* label;
    std::vector<std::string> argv;
    std::vector<std::string> env;  // NAME=value to set, or NAME alone to unset
    bool anchor = false;
};

std::string SelfDirectory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

// Runs one child with its environment changes; its figures, or false.
bool Measure(const Run& run, zv_bench::FrameFigures* figures, std::string* renderer) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string var(*e);
        bool replaced = false;
        for (const std::string& change : run.env) {
            std::string name = change.substr(0, change.find('='));
            if (var.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        }
        if (!replaced) env.push_back(var);
    }
    for (const std::string& change : run.env)
        if (change.find('=') != std::string::npos) env.push_back(change);
    env.push_back(std::string(zv_bench::kSpawnedVariable) + "=");  // set just before the spawn
    std::vector<char*> envp, argv;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = run.argv;
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    env.back() += std::to_string(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
    envp[envp.size() - 2] = env.back().data();
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    size_t named = text.find("renderer ");
    if (named != std::string::npos)
        *renderer = text.substr(named + 9, text.find('\n', named) - named - 9);
    size_t at = text.find("figures ");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos &&
           zv_bench::ParseFigures(text.c_str() + at, figures);
}

}  // namespace

namespace {

// Milliseconds per frame of `seconds` over `frames`, or "-" for an unknown figure.
std::string PerFrame(double seconds, int frames) {
    if (seconds < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", 1e3 * seconds / frames);
    return text;
}

std::string Ms(double seconds) {
    if (seconds < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1e3 * seconds);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int warmup = 60, frames = 600;
    double hz = 60;
    if (argc == 5 && std::strcmp(argv[1], "--program") == 0)
        return RunProgram(std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--warmup") == 0) warmup = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--hz") == 0) hz = std::atof(argv[i + 1]);
    }
    if (warmup < 0 || frames <= 0 || !(hz > 0)) {
        std::fprintf(stderr, "usage: %s [--warmup N] [--frames N] [--hz N]\n", argv[0]);
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "program_bench: needs a display (run it under xvfb-run)\n");
        return 2;
    }
    const std::string dir = SelfDirectory();
    const std::string self = dir + "/program_bench", anchor = dir + "/sdl2_gfx_anchor";
    const std::string w = std::to_string(warmup), f = std::to_string(frames);
    const std::string h = std::to_string(hz);
    const bool have_anchor = access(anchor.c_str(), X_OK) == 0;
    const Run runs[] = {
        {"zorvane-lumetra, its own choice",
         {self, "--program", w, f, h},
         {"ZORVANE_HOST=sdl", "ZORVANE_SDL_PRESENT"}},
        {"zorvane-lumetra, window surface",
         {self, "--program", w, f, h},
         {"ZORVANE_HOST=sdl", "ZORVANE_SDL_PRESENT=surface"}},
        {"zorvane-lumetra, streaming texture",
         {self, "--program", w, f, h},
         {"ZORVANE_HOST=sdl", "ZORVANE_SDL_PRESENT=texture"}},
        {"SDL2 + SDL2_gfx, SDL's defaults", {anchor, "default", w, f}, {}, true},
        {"SDL2 + SDL2_gfx, software", {anchor, "software", w, f}, {}, true},
    };
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d frames after %d of warm-up at %g Hz; load average %.2f %.2f %.2f\n", frames,
                warmup, hz, load[0], load[1], load[2]);
    std::printf(
        "CPU: milliseconds per frame (X server: the display server's); intervals in "
        "ms; late: intervals over 1.5 periods; first frame: ms from the spawn\n\n");
    const char* header[] = {"program", "fps", "main thread", "process",     "X server",   "median",
                            "p99",     "max", "late",        "first frame", "resident MB"};
    const int width[] = {44, 6, 11, 7, 8, 6, 6, 6, 4, 11, 11};
    for (int c = 0; c < 11; ++c)
        std::printf(c == 0 ? "| %-*s " : "| %*s ", width[c], header[c]);
    std::printf("|\n");
    for (int c = 0; c < 11; ++c)
        std::printf("|%s", std::string(size_t(width[c]) + 2, '-').c_str());
    std::printf("|\n");
    zv_bench::FrameFigures ours{}, anchor_default{};
    for (const Run& run : runs) {
        zv_bench::FrameFigures fig;
        std::string renderer;
        if (run.anchor && !have_anchor) {
            std::printf("| %-44s | not built (needs libsdl2-gfx-dev) |\n", run.label);
            continue;
        }
        if (!Measure(run, &fig, &renderer)) {
            std::printf("| %-44s | did not run |\n", run.label);
            continue;
        }
        std::string label = run.label;
        if (!renderer.empty()) label += " (" + renderer + ")";
        char fps[16], mb[16], late[16];
        std::snprintf(fps, sizeof fps, "%.2f", fig.frames / fig.seconds);
        std::snprintf(mb, sizeof mb, "%.1f", fig.resident_mb);
        std::snprintf(late, sizeof late, "%d", fig.late_frames);
        const std::string cells[] = {label,
                                     fps,
                                     PerFrame(fig.main_cpu, fig.frames),
                                     PerFrame(fig.process_cpu, fig.frames),
                                     PerFrame(fig.server_cpu, fig.frames),
                                     Ms(fig.median_interval),
                                     Ms(fig.p99_interval),
                                     Ms(fig.max_interval),
                                     late,
                                     Ms(fig.first_frame),
                                     mb};
        for (int c = 0; c < 11; ++c)
            std::printf(c == 0 ? "| %-*s " : "| %*s ", width[c], cells[c].c_str());
        std::printf("|\n");
        std::fflush(stdout);
        if (&run == &runs[0]) ours = fig;
        if (&run == &runs[3]) anchor_default = fig;
    }
    if (ours.frames && anchor_default.frames) {
        std::printf(
            "\nSDL2 + SDL2_gfx (SDL's defaults) / zorvane-lumetra (its own choice), per "
            "frame: process CPU %.2f",
            (anchor_default.process_cpu / anchor_default.frames) /
                (ours.process_cpu / ours.frames));
        if (ours.server_cpu > 0 && anchor_default.server_cpu >= 0)
            std::printf(", X server CPU %.2f", (anchor_default.server_cpu / anchor_default.frames) /
                                                   (ours.server_cpu / ours.frames));
        std::printf("\n");
    }
    getloadavg(load, 3);
    std::printf("load average at the end %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
