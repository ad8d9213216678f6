// What a frame loop costs: wall time, the calling thread's CPU time, the whole process's
// CPU time (every thread, those already ended included) and the display server's CPU time
// between Start and Stop, and the spread of the intervals between the frames that Frame
// marks. The program benchmark and its SDL2 anchor measure themselves with it and report
// one line that the benchmark's parent reads back.
//
// The display server is the X server behind $DISPLAY: the process listening on its
// socket (/tmp/.X11-unix/X<n>), or one started with ":<n>" among its arguments. Its CPU
// time is read from /proc/<pid>/stat, so it is found only when /proc shows it to us (a
// server we started ourselves, as xvfb-run does); otherwise its figure is negative.
#pragma once

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zv_bench {

struct FrameFigures {
    int frames = 0;
    double seconds = 0;      // wall time
    double main_cpu = 0;     // seconds of the measuring thread
    double process_cpu = 0;  // seconds of every thread of the process
    double server_cpu = -1;  // seconds of the display server; negative when not found
    // Intervals between the ends of consecutive frames (the first from Start), seconds.
    double median_interval = 0, p99_interval = 0, max_interval = 0;
    int late_frames = 0;  // intervals longer than 1.5 refresh periods
    // From the spawn of the process (as its parent told it) to the end of its first frame;
    // negative when unknown.
    double first_frame = -1;
    double resident_mb = 0;  // resident memory at Stop
};

// The environment variable through which program_bench passes the CLOCK_MONOTONIC time,
// in nanoseconds, at which it spawned the process.
constexpr const char* kSpawnedVariable = "ZV_BENCH_SPAWNED_NS";

// Seconds since the parent spawned this process, or a negative value.
inline double SecondsSinceSpawn() {
    const char* spawned = std::getenv(kSpawnedVariable);
    if (!spawned) return -1;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double(t.tv_sec) * 1e9 + double(t.tv_nsec) - std::strtod(spawned, nullptr)) * 1e-9;
}

// This process's resident memory (VmRSS), megabytes.
inline double ResidentMegabytes() {
    double mb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) mb = double(kb) / 1024.0;
        std::fclose(f);
    }
    return mb;
}

// The display server's process id, or 0.
inline int DisplayServerPid() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const char* colon = std::strrchr(display, ':');
    if (!colon) return 0;
    const int number = std::atoi(colon + 1);
    const std::string arg = ":" + std::to_string(number);
    const std::string socket_path = "/tmp/.X11-unix/X" + std::to_string(number);

    // The inodes of the sockets bound to the display's path (named or abstract).
    std::vector<std::string> inodes;
    if (FILE* f = std::fopen("/proc/net/unix", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            char path[256] = "";
            unsigned long inode = 0;
            if (std::sscanf(line, "%*s %*s %*s %*s %*s %*s %lu %255s", &inode, path) == 2) {
                const char* p = path[0] == '@' ? path + 1 : path;
                if (socket_path == p) inodes.push_back("socket:[" + std::to_string(inode) + "]");
            }
        }
        std::fclose(f);
    }

    int found = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0 || pid == getpid()) continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        // By its arguments: "Xvfb :99 ...".
        if (FILE* f = std::fopen((dir + "/cmdline").c_str(), "r")) {
            char args[4096];
            size_t n = std::fread(args, 1, sizeof args - 1, f);
            std::fclose(f);
            args[n] = 0;
            for (size_t at = 0; at < n; at += std::strlen(args + at) + 1)
                if (at > 0 && arg == args + at) found = pid;
        }
        // By the listening socket: a server started with -displayfd names no display.
        if (!found && !inodes.empty())
            if (DIR* fds = opendir((dir + "/fd").c_str())) {
                while (dirent* fd = readdir(fds)) {
                    char target[64];
                    ssize_t len =
                        readlink((dir + "/fd/" + fd->d_name).c_str(), target, sizeof target - 1);
                    if (len <= 0) continue;
                    target[len] = 0;
                    if (std::find(inodes.begin(), inodes.end(), target) != inodes.end())
                        found = pid;
                }
                closedir(fds);
            }
        if (found) break;
    }
    closedir(proc);
    return found;
}

// User plus system CPU seconds of process pid, or a negative value.
inline double ProcessCpuSeconds(int pid) {
    if (pid <= 0) return -1;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char text[1024];
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // The command name may hold spaces and parentheses; the fields follow its last ')'.
    const char* p = std::strrchr(text, ')');
    unsigned long long utime = 0, stime = 0;
    if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                          &stime) != 2)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

class FrameMeter {
  public:
    explicit FrameMeter(double refresh_hz = 60) : period_(1.0 / refresh_hz) {}

    // expected_frames: room for the marks, so that marking allocates nothing.
    void Start(int expected_frames = 0) {
        server_pid_ = DisplayServerPid();
        server_ = ProcessCpuSeconds(server_pid_);
        ends_.clear();
        ends_.reserve(size_t(std::max(expected_frames, 0)));
        wall_ = Now(CLOCK_MONOTONIC);
        thread_ = Now(CLOCK_THREAD_CPUTIME_ID);
        process_ = Now(CLOCK_PROCESS_CPUTIME_ID);
    }
    // Marks the end of a frame (after its present).
    void Frame() { ends_.push_back(Now(CLOCK_MONOTONIC)); }
    // Marks the end of the process's first frame.
    void FirstFrame() { first_frame_ = SecondsSinceSpawn(); }

    FrameFigures Stop(int frames) const {
        FrameFigures f;
        f.frames = frames;
        f.seconds = Now(CLOCK_MONOTONIC) - wall_;
        f.main_cpu = Now(CLOCK_THREAD_CPUTIME_ID) - thread_;
        f.process_cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - process_;
        f.first_frame = first_frame_;
        f.resident_mb = ResidentMegabytes();
        const double server = ProcessCpuSeconds(server_pid_);
        if (server_ >= 0 && server >= server_) f.server_cpu = server - server_;
        std::vector<double> intervals;
        double last = wall_;
        for (double end : ends_) {
            intervals.push_back(end - last);
            last = end;
        }
        if (!intervals.empty()) {
            for (double i : intervals)
                if (i > 1.5 * period_) ++f.late_frames;
            std::sort(intervals.begin(), intervals.end());
            const size_t n = intervals.size();
            f.median_interval = intervals[n / 2];
            f.p99_interval = intervals[std::min(n - 1, (n * 99) / 100)];
            f.max_interval = intervals.back();
        }
        return f;
    }

  private:
    static double Now(clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double period_;
    double wall_ = 0, thread_ = 0, process_ = 0, server_ = -1, first_frame_ = -1;
    int server_pid_ = 0;
    std::vector<double> ends_;
};

// The report line: "figures <frames> <seconds> <main cpu> <process cpu> <server cpu>
// <median> <p99> <max> <late> <first frame> <resident MB>".
inline void PrintFigures(const FrameFigures& f) {
    std::printf("figures %d %.9f %.9f %.9f %.9f %.9f %.9f %.9f %d %.9f %.3f\n", f.frames, f.seconds,
                f.main_cpu, f.process_cpu, f.server_cpu, f.median_interval, f.p99_interval,
                f.max_interval, f.late_frames, f.first_frame, f.resident_mb);
    std::fflush(stdout);
}

inline bool ParseFigures(const char* line, FrameFigures* f) {
    return std::sscanf(line, "figures %d %lf %lf %lf %lf %lf %lf %lf %d %lf %lf", &f->frames,
                       &f->seconds, &f->main_cpu, &f->process_cpu, &f->server_cpu,
                       &f->median_interval, &f->p99_interval, &f->max_interval, &f->late_frames,
                       &f->first_frame, &f->resident_mb) == 11 &&
           f->frames > 0 && f->seconds > 0;
}

}  // namespace zv_bench
