// The game's frame against a LÖVE program drawing a comparable scene. The
// runner plays stage 1 from a "-playback" recording made here from the
// title-to-boss play-through's input script (a coin, start, F1, the main gun
// held while the ship moves), in a 1280x720 window showing the 640x360
// canvas scaled 2x; bench/love_frame draws the same canvas, scaled the same
// way, with a scrolling full-view background and frame, 60 sprites of 32x32,
// 60 shots of 8x16 and a line of text. Each side runs in a child process of
// its own (the runner's forked from here, on the virtual clock so that frames
// run back to back as LÖVE's do without vsync) and measures the same window
// of frames in stage 1: process and main-thread CPU a frame and the resident
// set (peak and median of a sample every 30 frames). Repetitions alternate
// the two sides; medians are reported with the ratios the aims are stated in
// (runner / LÖVE, aim <= 1.0; process CPU <= 0.9). Off-screen (SDL's offscreen driver) always,
// under X when Xvfb is there. The runner's child also prints the account of
// its resident set: texture pages and their CPU copies, render targets,
// decoded sounds, the engine's pools and heap, and the data file.
// Two more modes run both sides on the system clock: unpaced (the runner's
// frame waits skipped through OSTREL_BENCH_UNPACED, LÖVE without vsync or
// sleep), giving the frames a second of each; and paced at 60 frames a second
// with both pinned to two CPUs (the first two this benchmark may run on,
// sched_setaffinity), giving the 90th percentile of each one's frame times,
// taken two ways on both sides: from the start of a frame's work (after its
// wait) to the next one's, and from one present to the next, which is what
// the window shows (a frame's present comes its work's length after its
// start, so frames of uneven work give uneven presents at even starts), with
// a histogram of the intervals between presents;
// the two-core mode runs once more with both full screen on a 1920x1080 X
// screen of its own (the runner through window_set_fullscreen as the game
// would call it, LÖVE through its scene's "fullscreen" argument), the canvas
// scaled 3x. The windowed rows' X screen is 1280x720, which the game's window
// fits itself to; a run whose window has another size gives no figures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "BenchMemory.h"
#include "input/IO_Record.h"
#include "input/IO_State.h"
#include "runner/Run_State.h"

extern char** environ;

namespace {

// Frames of the run: stage 1 is entered in frame 244 and the gun held from
// frame 590; the measured window lies in the climb that follows.
constexpr int32_t kFrameMeasureFrom = 700;
constexpr int32_t kFrameMeasured = 600;
constexpr int32_t kFrameRssEvery = 30;
constexpr int32_t kFrameRepetitions = 3;
// The frame time a 60 frames a second pacing holds, in ms.
constexpr double kFramePacedMs = 1000.0 / 60;
// The X screens: the window's size for the windowed rows (the game fits its
// window to the screen it is on), and the one a full-screen window covers.
constexpr int32_t kFrameWindowWidth = 1280, kFrameWindowHeight = 720;
constexpr int32_t kFrameFullWidth = 1920, kFrameFullHeight = 1080;

// How both sides run: the runner on the virtual clock beside LÖVE's own loop
// (CPU and memory), both on the system clock without any wait (frames a
// second), or both paced at 60 frames a second on two CPUs (frame times).
enum class FrameMode { Virtual, Unpaced, TwoCores };

// How a side runs: the mode, pinned the CPUs, and whether full screen.
struct FrameRun {
    FrameMode mode = FrameMode::Virtual;
    const cpu_set_t* cpus = nullptr;  // null: not pinned
    bool fullScreen = false;
    bool offScreen = false;  // SDL's offscreen driver: the window keeps the game's own size
};

// The CPUs of the two-core mode: the first two of this process's own set;
// false when it has fewer.
bool FrameBench_TwoCpus(cpu_set_t* set, std::string* names)
{
    cpu_set_t own;
    CPU_ZERO(set);
    if (sched_getaffinity(0, sizeof own, &own) != 0) return false;
    int32_t found = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &own)) continue;
        CPU_SET(cpu, set);
        *names += (found ? "," : "") + std::to_string(cpu);
        ++found;
    }
    return found == 2;
}

// The input script's key lines ("<frame> key down|up <code>") as a
// "-playback" file of `frames` frame blocks.
bool FrameBench_Recording(const std::string& script, int32_t frames, const std::string& path)
{
    std::ifstream in(script);
    if (!in) return false;
    std::map<int32_t, std::vector<std::pair<int32_t, bool>>> events;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int32_t frame = 0, code = 0;
        std::string kind, edge;
        if (line.empty() || line[0] == '#' || !(words >> frame >> kind >> edge >> code) || kind != "key") continue;
        events[frame].push_back({code, edge == "down"});
    }
    IOFrameState& s = IO_Frame();
    memset(&s, 0, sizeof s);
    std::vector<uint8_t> bytes;
    for (int32_t f = 0; f < frames; ++f) {
        memset(s.keyPressed, 0, sizeof s.keyPressed);
        memset(s.keyReleased, 0, sizeof s.keyReleased);
        for (const auto& [code, down] : events[f]) {
            if (code < 0 || code >= IO_KEY_COUNT) continue;
            s.keyHeld[code] = down;
            (down ? s.keyPressed : s.keyReleased)[code] = 1;
            if (down) s.lastKey = s.currentKey = code;
            else if (s.currentKey == code) s.currentKey = 0;
        }
        bytes.resize(bytes.size() + IO_FRAME_RECORD_BYTES);
        IOFrameRecord_Encode(bytes.data() + bytes.size() - IO_FRAME_RECORD_BYTES);
    }
    memset(&s, 0, sizeof s);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The upper edges of the histogram's bins of intervals between presents, in
// ms (the last bin holds the rest): a frame of 60 fps with a little jitter,
// late, a frame missed, two missed.
constexpr double kFrameBins[] = {17.5, 20, 25, 33.4};
constexpr int32_t kFrameBinCount = int32_t(sizeof kFrameBins / sizeof kFrameBins[0]) + 1;

// One side's figures for the measured frames.
struct FrameFigures {
    double processMs = 0, mainMs = 0;  // CPU a frame
    double rssPeakKb = 0, rssMedianKb = 0;
    double fps = 0, p90Ms = 0;  // by the wall clock, frame start to frame start
    double presentP90Ms = 0;    // present to present
    std::string histogram;      // intervals between presents by bin: "a,b,c,d,e"
};

double FrameBench_ClockMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Frames a second and the 90th percentile of the intervals (ms) between
// consecutive wall-clock times; the histogram of the intervals when asked.
void FrameBench_FrameTimes(const std::vector<double>& timesMs, double* fps, double* p90Ms, std::string* histogram = nullptr)
{
    *fps = *p90Ms = 0;
    if (timesMs.size() < 2) return;
    std::vector<double> times;
    for (size_t i = 1; i < timesMs.size(); ++i) times.push_back(timesMs[i] - timesMs[i - 1]);
    std::sort(times.begin(), times.end());
    const size_t at = (times.size() * 9 + 9) / 10;  // the nearest rank
    *p90Ms = times[std::min(at, times.size()) - 1];
    const double spanMs = timesMs.back() - timesMs.front();
    *fps = spanMs > 0 ? double(times.size()) * 1000 / spanMs : 0;
    if (!histogram) return;
    int32_t bins[kFrameBinCount] = {};
    for (double t : times) {
        int32_t bin = 0;
        while (bin < kFrameBinCount - 1 && t > kFrameBins[bin]) ++bin;
        ++bins[bin];
    }
    histogram->clear();
    for (int32_t bin = 0; bin < kFrameBinCount; ++bin) *histogram += (bin ? "," : "") + std::to_string(bins[bin]);
}

// The runner's side, in a forked child: plays the recording and writes its
// figures ("process_ms=... main_ms=... rss_peak_kb=... rss_median_kb=...
// fps=... p90_ms=... present_p90_ms=... presents=a,b,c,d,e") and the memory
// account lines to `fd`.
[[noreturn]] void FrameBench_RunnerChild(int fd, const std::string& recording, const FrameRun& run)
{
    const FrameMode mode = run.mode;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (mode == FrameMode::Unpaced) setenv("OSTREL_BENCH_UNPACED", "1", 1);
    VirtualFrameClock clock;
    const std::string data = OSTREL_GAME_DATA;
    const std::string exe = BenchGame_Prepare(Game_FillCompiledLink, clock);
    if (mode != FrameMode::Virtual) Run_SetFrameClock(nullptr);  // the system clock
    std::string out;
    if (!Run_Begin(exe.c_str(), "-game \"" + data + "\" -playback \"" + recording + "\"")) {
        out = "error the game does not start\n";
    } else {
        BenchGameArg on(1.0);
        if (run.fullScreen) BenchGame_Call("window_set_fullscreen", {&on});
        double process0 = 0, main0 = 0;
        std::vector<long> rss;
        // A frame's start is the runner's own (its clock's time when the
        // work begins, after the wait); its present ends the step.
        std::vector<double> starts, presents;
        starts.reserve(kFrameMeasured + 1);
        presents.reserve(kFrameMeasured + 1);
        int32_t frame = 0;
        for (; frame < kFrameMeasureFrom + kFrameMeasured; ++frame) {
            if (frame == kFrameMeasureFrom) {
                process0 = FrameBench_ClockMs(CLOCK_PROCESS_CPUTIME_ID);
                main0 = FrameBench_ClockMs(CLOCK_THREAD_CPUTIME_ID);
            }
            if (frame >= kFrameMeasureFrom && (frame - kFrameMeasureFrom) % kFrameRssEvery == 0) rss.push_back(BenchMemory_RssKb());
            if (!Run_Step()) break;
            if (frame >= kFrameMeasureFrom - 1) {
                starts.push_back(double(g_RunState.frame.frameStart) * 1e-3);
                presents.push_back(FrameBench_ClockMs(CLOCK_MONOTONIC));
            }
        }
        const double width = BenchGame_Call("window_get_width", {}), height = BenchGame_Call("window_get_height", {});
        if (frame < kFrameMeasureFrom + kFrameMeasured) {
            out = "error the game ended in frame " + std::to_string(frame) + "\n";
        } else if (run.fullScreen ? width != kFrameFullWidth || height != kFrameFullHeight
                                  : !run.offScreen && (width != kFrameWindowWidth || height != kFrameWindowHeight)) {
            out = "error the window is " + std::to_string(int(width)) + "x" + std::to_string(int(height)) + "\n";
        } else {
            const double process = FrameBench_ClockMs(CLOCK_PROCESS_CPUTIME_ID) - process0;
            const double main = FrameBench_ClockMs(CLOCK_THREAD_CPUTIME_ID) - main0;
            std::sort(rss.begin(), rss.end());
            double fps = 0, p90 = 0, presentFps = 0, presentP90 = 0;
            std::string histogram;
            FrameBench_FrameTimes(starts, &fps, &p90);
            FrameBench_FrameTimes(presents, &presentFps, &presentP90, &histogram);
            char line[400];
            snprintf(line, sizeof line,
                     "runner process_ms=%.3f main_ms=%.3f rss_peak_kb=%ld rss_median_kb=%ld fps=%.2f p90_ms=%.3f "
                     "present_p90_ms=%.3f presents=%s\n",
                     process / kFrameMeasured, main / kFrameMeasured, rss.back(), rss[(rss.size() - 1) / 2], presentFps,
                     p90, presentP90, histogram.c_str());
            out = line;
            out += BenchMemory_Account();
        }
    }
    for (size_t at = 0; at < out.size();) {
        const ssize_t n = write(fd, out.data() + at, out.size() - at);
        if (n <= 0) break;
        at += size_t(n);
    }
    _exit(0);  // the process goes with everything the run made
}

std::string FrameBench_ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// The text after " key" in a figures line ("key=" at a word's start).
const char* FrameBench_FieldText(const std::string& text, const char* key)
{
    const std::string word = std::string(" ") + key;
    const size_t at = text.find(word);
    return at == std::string::npos ? nullptr : text.c_str() + at + word.size();
}

double FrameBench_Field(const std::string& text, const char* key)
{
    const char* value = FrameBench_FieldText(text, key);
    return value ? std::atof(value) : -1;
}

bool FrameBench_Parse(const std::string& text, const char* side, FrameFigures* f)
{
    const size_t at = text.find(std::string(side) + " process_ms=");
    if (at == std::string::npos) return false;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    f->processMs = FrameBench_Field(line, "process_ms=");
    f->mainMs = FrameBench_Field(line, "main_ms=");
    f->rssPeakKb = FrameBench_Field(line, "rss_peak_kb=");
    f->rssMedianKb = FrameBench_Field(line, "rss_median_kb=");
    f->fps = FrameBench_Field(line, "fps=");
    f->p90Ms = FrameBench_Field(line, "p90_ms=");
    f->presentP90Ms = FrameBench_Field(line, "present_p90_ms=");
    if (const char* bins = FrameBench_FieldText(line, "presents=")) f->histogram.assign(bins, strcspn(bins, " \n"));
    return f->processMs > 0;
}

// The display the children draw to: SDL's offscreen driver, or an X server.
struct FrameDisplay {
    const char* name;
    std::string display;  // empty: off-screen
};

// In a child: pinned to the run's CPUs (the threads it starts inherit them).
void FrameBench_Pin(const FrameRun& run)
{
    if (run.cpus) sched_setaffinity(0, sizeof *run.cpus, run.cpus);
}

bool FrameBench_Runner(const FrameDisplay& d, const FrameRun& run, const std::string& recording, FrameFigures* f,
                       std::string* account, std::string* note)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        FrameBench_Pin(run);
        // The runner's console lines would bury the figures: the pipe carries them.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
            close(quiet);
        }
        if (d.display.empty()) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        } else {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", d.display.c_str(), 1);
        }
        FrameBench_RunnerChild(fds[1], recording, run);
    }
    close(fds[1]);
    const std::string text = child > 0 ? FrameBench_ReadAll(fds[0]) : "";
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (!FrameBench_Parse(text, "runner", f)) {
        *note = "the runner gave no figures: " + text.substr(0, 200);
        return false;
    }
    account->clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("account ", 0) == 0) *account += line.substr(8) + "\n";
    return true;
}

// LÖVE's side: `love` started in /tmp on the scene with the run's pacing,
// its output read back.
bool FrameBench_Love(const FrameDisplay& d, const FrameRun& run, FrameFigures* f, std::string* note)
{
    const char* pacing = run.mode == FrameMode::Virtual ? "free" : run.mode == FrameMode::Unpaced ? "unpaced" : "paced";
    const std::string warm = std::to_string(kFrameMeasureFrom), measured = std::to_string(kFrameMeasured);
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        FrameBench_Pin(run);
        setenv("ALSOFT_DRIVERS", "null", 1);
        if (d.display.empty()) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        } else {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", d.display.c_str(), 1);
        }
        if (chdir("/tmp") == 0)
            execlp("love", "love", OSTREL_BENCH_LOVE_DIR, warm.c_str(), measured.c_str(), pacing,
                   run.fullScreen ? "fullscreen" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    const std::string text = child > 0 ? FrameBench_ReadAll(fds[0]) : "";
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (!FrameBench_Parse(text, "love", f)) {
        *note = "LÖVE gave no figures: " + text.substr(0, 200);
        return false;
    }
    return true;
}

// An Xvfb server with a screen of the size on a free display number,
// stopped with the object.
struct FrameXvfb {
    pid_t pid = -1;
    std::string display;
    FrameXvfb(int32_t width, int32_t height)
    {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        for (int n = 91; n < 120 && pid < 0; ++n) {
            char lock[64], name[16], socket[64];
            snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
            snprintf(name, sizeof name, ":%d", n);
            snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
            if (access(lock, F_OK) == 0) continue;
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            const char* argv[] = {"Xvfb", name, "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (rc != 0) {
                pid = -1;
                return;
            }
            for (int i = 0; i < 100 && access(socket, F_OK) != 0; ++i) usleep(50000);
            if (access(socket, F_OK) == 0) {
                display = name;
            } else {
                Stop();
            }
        }
    }
    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~FrameXvfb() { Stop(); }
};

double FrameBench_Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One figure of both sides with the ratio runner / LÖVE and the aim for it.
void FrameBench_Line(const char* aim, double runner, double love, const char* unit, const char* ratioAim = "<= 1.0")
{
    printf("  aim: %-26s runner %8.2f %s  baseline (LÖVE) %8.2f %s  ratio %.2f (aim %s)\n", aim, runner, unit, love,
           unit, love > 0 ? runner / love : 0, ratioAim);
}

double FrameBench_MedianOf(const std::vector<FrameFigures>& v, double FrameFigures::*field)
{
    std::vector<double> x;
    for (const FrameFigures& f : v) x.push_back(f.*field);
    return FrameBench_Median(x);
}

// The CPU and memory rows of the virtual-clock mode.
void FrameBench_ReportUsage(benchmark::State& state, const std::vector<FrameFigures>& runner,
                            const std::vector<FrameFigures>& love, const std::string& account)
{
    const double rp = FrameBench_MedianOf(runner, &FrameFigures::processMs);
    const double lp = FrameBench_MedianOf(love, &FrameFigures::processMs);
    const double rm = FrameBench_MedianOf(runner, &FrameFigures::mainMs), lm = FrameBench_MedianOf(love, &FrameFigures::mainMs);
    const double rk = FrameBench_MedianOf(runner, &FrameFigures::rssPeakKb) / 1024;
    const double lk = FrameBench_MedianOf(love, &FrameFigures::rssPeakKb) / 1024;
    const double rd = FrameBench_MedianOf(runner, &FrameFigures::rssMedianKb) / 1024;
    const double ld = FrameBench_MedianOf(love, &FrameFigures::rssMedianKb) / 1024;
    state.counters["runner_cpu_ms"] = rp;
    state.counters["love_cpu_ms"] = lp;
    state.counters["cpu_ratio"] = lp > 0 ? rp / lp : 0;
    state.counters["runner_main_ms"] = rm;
    state.counters["love_main_ms"] = lm;
    state.counters["main_ratio"] = lm > 0 ? rm / lm : 0;
    state.counters["runner_rss_MB"] = rk;
    state.counters["love_rss_MB"] = lk;
    state.counters["rss_ratio"] = lk > 0 ? rk / lk : 0;
    FrameBench_Line("process CPU a frame", rp, lp, "ms", "<= 0.9");
    FrameBench_Line("main-thread CPU a frame", rm, lm, "ms");
    FrameBench_Line("peak resident set", rk, lk, "MB");
    FrameBench_Line("median resident set", rd, ld, "MB");
    printf("  the runner's resident set by owner (kB, last run):\n");
    std::istringstream lines(account);
    for (std::string line; std::getline(lines, line);) printf("    %s\n", line.c_str());
}

void FrameBench_Run(benchmark::State& state, bool underX, FrameMode mode, bool fullScreen = false)
{
    // Each screen is started once, for the X rows that use it.
    static FrameXvfb windowScreen(kFrameWindowWidth, kFrameWindowHeight);
    const FrameXvfb* xvfb = &windowScreen;
    if (fullScreen) {
        static FrameXvfb fullScreen1080(kFrameFullWidth, kFrameFullHeight);
        xvfb = &fullScreen1080;
    }
    FrameDisplay d{underX ? "X (Xvfb)" : "off-screen", underX ? xvfb->display : ""};
    if (underX && d.display.empty()) {
        state.SkipWithError("Xvfb is not there: the X row is skipped");
        return;
    }
    if (system("command -v love >/dev/null 2>&1") != 0) {
        state.SkipWithError("LÖVE 11 (`love`) is not installed: the comparison is skipped");
        return;
    }
    cpu_set_t cpus;
    std::string cpuNames;
    FrameRun run{mode, nullptr, fullScreen, !underX};
    if (mode == FrameMode::TwoCores) {
        if (!FrameBench_TwoCpus(&cpus, &cpuNames)) {
            state.SkipWithError("fewer than two CPUs to run on: the two-core row is skipped");
            return;
        }
        run.cpus = &cpus;
    }
    char folder[] = "/tmp/ostrel_bench_frame_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string recording = std::string(folder) + "/stage1.rec";
    const std::string script = std::string(OSTREL_SOURCE_DIR) + "/tests/game/fixtures/title_to_boss1.input";
    if (!FrameBench_Recording(script, kFrameMeasureFrom + kFrameMeasured + 10, recording)) {
        state.SkipWithError(("the recording cannot be made from " + script).c_str());
        rmdir(folder);
        return;
    }
    std::vector<FrameFigures> runner, love;
    std::string account, note;
    for (auto _ : state) {
        for (int32_t r = 0; r < kFrameRepetitions; ++r) {
            FrameFigures a, b;
            if (!FrameBench_Runner(d, run, recording, &a, &account, &note) || !FrameBench_Love(d, run, &b, &note)) {
                state.SkipWithError(note.c_str());
                break;
            }
            runner.push_back(a);
            love.push_back(b);
        }
    }
    unlink(recording.c_str());
    rmdir(folder);
    if (runner.empty()) return;
    switch (mode) {
    case FrameMode::Virtual:
        printf("The game's frame, stage 1 at 1280x720, %s: medians of %zu interleaved runs of %d frames\n", d.name,
               runner.size(), kFrameMeasured);
        FrameBench_ReportUsage(state, runner, love, account);
        break;
    case FrameMode::Unpaced: {
        const double rf = FrameBench_MedianOf(runner, &FrameFigures::fps), lf = FrameBench_MedianOf(love, &FrameFigures::fps);
        state.counters["runner_fps"] = rf;
        state.counters["love_fps"] = lf;
        state.counters["fps_ratio"] = lf > 0 ? rf / lf : 0;
        printf("The game's frame unpaced (no frame waits, no vsync), stage 1 at 1280x720, %s: medians of %zu interleaved "
               "runs of %d frames\n", d.name, runner.size(), kFrameMeasured);
        FrameBench_Line("frames a second", rf, lf, "fps", ">= 1.0");
        break;
    }
    case FrameMode::TwoCores: {
        const double rt = FrameBench_MedianOf(runner, &FrameFigures::p90Ms), lt = FrameBench_MedianOf(love, &FrameFigures::p90Ms);
        const double rp = FrameBench_MedianOf(runner, &FrameFigures::presentP90Ms);
        const double lp = FrameBench_MedianOf(love, &FrameFigures::presentP90Ms);
        const double rf = FrameBench_MedianOf(runner, &FrameFigures::fps), lf = FrameBench_MedianOf(love, &FrameFigures::fps);
        state.counters["runner_p90_ms"] = rt;
        state.counters["love_p90_ms"] = lt;
        state.counters["p90_ratio"] = lt > 0 ? rt / lt : 0;
        state.counters["runner_present_p90_ms"] = rp;
        state.counters["love_present_p90_ms"] = lp;
        printf("The game's frame paced at 60 fps on two CPUs (%s), stage 1 at %s, %s: medians of %zu interleaved "
               "runs of %d frames\n", cpuNames.c_str(), fullScreen ? "1920x1080 full screen" : "1280x720", d.name,
               runner.size(), kFrameMeasured);
        FrameBench_Line("p90 frame time", rt, lt, "ms");
        FrameBench_Line("p90 present to present", rp, lp, "ms");
        FrameBench_Line("frames a second", rf, lf, "fps", ">= 1.0");
        if (!fullScreen)
            printf("  aim: p90 frame time at or under %.1f ms (60 fps held): runner %.2f ms, LÖVE %.2f ms\n", kFramePacedMs,
                   rt, lt);
        std::string bins;
        for (int32_t bin = 0; bin < kFrameBinCount - 1; ++bin) {
            char edge[16];
            snprintf(edge, sizeof edge, "%s%g", bin ? ", " : "", kFrameBins[bin]);
            bins += edge;
        }
        printf("  presents by interval (ms: up to %s, more), each run:\n", bins.c_str());
        for (const auto* side : {&runner, &love}) {
            printf("    %-16s", side == &runner ? "runner" : "baseline (LÖVE)");
            for (const FrameFigures& f : *side) printf("  %s", f.histogram.c_str());
            printf("\n");
        }
        break;
    }
    }
    fflush(stdout);
}

void BM_GameFrameOffscreen(benchmark::State& state) { FrameBench_Run(state, false, FrameMode::Virtual); }
void BM_GameFrameUnderX(benchmark::State& state) { FrameBench_Run(state, true, FrameMode::Virtual); }
void BM_GameFrameUnpacedOffscreen(benchmark::State& state) { FrameBench_Run(state, false, FrameMode::Unpaced); }
void BM_GameFrameUnpacedUnderX(benchmark::State& state) { FrameBench_Run(state, true, FrameMode::Unpaced); }
void BM_GameFrameTwoCoresUnderX(benchmark::State& state) { FrameBench_Run(state, true, FrameMode::TwoCores); }
void BM_GameFrameTwoCoresFullScreenUnderX(benchmark::State& state)
{
    FrameBench_Run(state, true, FrameMode::TwoCores, true);
}

}  // namespace

BENCHMARK(BM_GameFrameOffscreen)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GameFrameUnderX)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GameFrameUnpacedOffscreen)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GameFrameUnpacedUnderX)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GameFrameTwoCoresUnderX)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GameFrameTwoCoresFullScreenUnderX)->Unit(benchmark::kSecond)->Iterations(1);
