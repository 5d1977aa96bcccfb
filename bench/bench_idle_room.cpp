// An idle room: the runner executable on a data file of one empty 320x240
// room, left running for a few seconds, off-screen (SDL's offscreen video on
// llvmpipe) and, when Xvfb can be started, in a window under X. Printed: the
// process's CPU as a percentage of one core (and its main thread's) beside the
// aim of 5%, medians of interleaved runs, and beside an idle LÖVE window of
// the same size drawing the room's colour (bench/love_idle), when `love` is
// installed. OSTREL_BENCH_RUNNER names another
// runner executable to measure; OSTREL_BENCH_EARLIER names an earlier build's
// runner to measure in the same runs, interleaved, for comparison;
// OSTREL_IDLE_SECONDS the seconds measured per run (5 by default).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchEmptyRoom.h"

extern char** environ;

namespace {

constexpr double kIdleAimPercent = 5.0;

std::string IdleWriteTemp(const std::vector<uint8_t>& bytes)
{
    std::string path = "/tmp/ostrel_bench_idle_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return {};
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path.clear();
    close(fd);
    return path;
}

const char* IdleRunner()
{
    const char* other = getenv("OSTREL_BENCH_RUNNER");
    return other && *other ? other : OSTREL_EXECUTABLE;
}

double IdleSeconds()
{
    const char* s = getenv("OSTREL_IDLE_SECONDS");
    const double v = s ? atof(s) : 0.0;
    return v > 0 ? v : 5.0;
}

pid_t IdleSpawn(std::vector<std::string> words, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> envWords = env;
    for (char** e = environ; *e; ++e) envWords.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& w : envWords) envp.push_back(w.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// User plus system clock ticks of a /proc stat file; -1 when it cannot be read.
long long IdleTicks(const std::string& statPath)
{
    FILE* f = fopen(statPath.c_str(), "r");
    if (!f) return -1;
    char line[1024];
    const size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = 0;
    // The command name may hold spaces: the fields start after its ')'.
    const char* p = strrchr(line, ')');
    if (!p) return -1;
    long long utime = 0, stime = 0;
    // Fields 3..13 come before utime (14) and stime (15).
    if (sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2) return -1;
    return utime + stime;
}

struct IdleFigure {
    double process = -1, mainThread = -1;
};

// Runs the command with the environment given, lets it settle for a second,
// then measures its CPU over the seconds asked for.
IdleFigure IdleMeasureCommand(const std::vector<std::string>& command, const std::vector<std::string>& env)
{
    IdleFigure figure;
    const pid_t pid = IdleSpawn(command, env);
    if (pid <= 0) return figure;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::string proc = "/proc/" + std::to_string(pid);
    const long long p0 = IdleTicks(proc + "/stat"), m0 = IdleTicks(proc + "/task/" + std::to_string(pid) + "/stat");
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(IdleSeconds()));
    const long long p1 = IdleTicks(proc + "/stat"), m1 = IdleTicks(proc + "/task/" + std::to_string(pid) + "/stat");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int status = 0;
    // A runner that already ended (a start-up failure) is no measurement.
    const bool alive = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (!alive || p0 < 0 || p1 < 0) return figure;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    figure.process = 100.0 * static_cast<double>(p1 - p0) / tick / wall;
    if (m0 >= 0 && m1 >= 0) figure.mainThread = 100.0 * static_cast<double>(m1 - m0) / tick / wall;
    return figure;
}

IdleFigure IdleMeasure(const char* runner, const std::string& file, const std::vector<std::string>& env)
{
    return IdleMeasureCommand({runner, "-game", file}, env);
}

// An X server of its own for the windowed runs; -1 when Xvfb cannot start.
struct IdleXServer {
    pid_t pid = -1;
    int display = -1;
    bool Start()
    {
        for (int d = 70 + getpid() % 100; d < 400; d += 7) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(d);
            struct stat st;
            if (stat(socket.c_str(), &st) == 0) continue;
            pid = IdleSpawn({"Xvfb", ":" + std::to_string(d), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {});
            if (pid <= 0) return false;
            for (int i = 0; i < 50; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (stat(socket.c_str(), &st) == 0) {
                    display = d;
                    return true;
                }
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) break;
            }
            Stop();
        }
        return false;
    }
    void Stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        pid = -1;
    }
};

double IdleMedian(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Prints and records the runs' medians; the process's median (-1: none).
double IdleReport(benchmark::State& state, const char* where, const std::vector<IdleFigure>& runs, const char* key)
{
    std::vector<double> process, main;
    for (const IdleFigure& f : runs) {
        process.push_back(f.process);
        main.push_back(f.mainThread);
    }
    const double p = IdleMedian(process), m = IdleMedian(main);
    if (p < 0) {
        printf("idle room %s: no measurement\n", where);
        return p;
    }
    state.counters[std::string(key) + "_cpu_pct"] = p;
    state.counters[std::string(key) + "_main_pct"] = m;
    if (strstr(where, "LÖVE")) {  // the baseline: no aim of its own
        printf("idle room %s: measured: %.2f%% (main thread %.2f%%)\n", where, p, m);
        return p;
    }
    printf("idle room %s: aim: %.1f%% of a core  measured: %.2f%% (main thread %.2f%%)  ratio: %.2f (aim <= 1)\n", where,
           kIdleAimPercent, p, m, p / kIdleAimPercent);
    state.counters[std::string(key) + "_ratio_to_aim"] = p / kIdleAimPercent;
    return p;
}

void IdleAgainstLove(benchmark::State& state, const char* where, double runner, double love, const char* key)
{
    if (runner < 0 || love <= 0) return;
    printf("idle room %s: runner %.2f%%  baseline (LÖVE's idle window) %.2f%%  ratio %.2f (aim <= 1)\n", where, runner, love,
           runner / love);
    state.counters[std::string(key) + "_ratio_to_love"] = runner / love;
}

void BM_IdleRoomCPU(benchmark::State& state)
{
    const std::string file = IdleWriteTemp(Bench_EmptyRoomFile("BenchIdle"));
    const char* earlier = getenv("OSTREL_BENCH_EARLIER");
    std::vector<const char*> runners = {IdleRunner()};
    if (earlier && *earlier) runners.push_back(earlier);
    IdleXServer x;
    const bool haveX = x.Start();
    const std::vector<std::string> offscreenEnv = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    const std::vector<std::string> xEnv = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "DISPLAY=:" + std::to_string(x.display)};
    std::vector<IdleFigure> offscreen[2], windowed[2], loveOffscreen, loveWindowed;
    const bool haveLove = system("command -v love >/dev/null 2>&1") == 0;
    const std::vector<std::string> love = {"love", OSTREL_BENCH_LOVE_IDLE_DIR};
    for (auto _ : state) {
        // Interleaved: the machine's load falls on every run alike.
        for (int rep = 0; rep < 3; ++rep) {
            for (size_t r = 0; r < runners.size(); ++r) {
                offscreen[r].push_back(IdleMeasure(runners[r], file, offscreenEnv));
                if (haveX) windowed[r].push_back(IdleMeasure(runners[r], file, xEnv));
            }
            if (haveLove) {
                loveOffscreen.push_back(IdleMeasureCommand(love, offscreenEnv));
                if (haveX) loveWindowed.push_back(IdleMeasureCommand(love, xEnv));
            }
        }
    }
    x.Stop();
    unlink(file.c_str());
    const double off = IdleReport(state, "off-screen", offscreen[0], "offscreen");
    double onX = -1;
    if (haveX) onX = IdleReport(state, "under X (Xvfb)", windowed[0], "x11");
    else printf("idle room under X: Xvfb could not be started; skipped\n");
    if (haveLove) {
        const double loveOff = IdleReport(state, "off-screen, LÖVE's idle window", loveOffscreen, "love_offscreen");
        IdleAgainstLove(state, "off-screen", off, loveOff, "offscreen");
        if (haveX) {
            const double loveX = IdleReport(state, "under X (Xvfb), LÖVE's idle window", loveWindowed, "love_x11");
            IdleAgainstLove(state, "under X (Xvfb)", onX, loveX, "x11");
        }
    } else {
        printf("LÖVE 11 (`love`) is not installed: its idle window is not measured\n");
    }
    if (runners.size() > 1) {
        IdleReport(state, "off-screen, earlier runner", offscreen[1], "earlier_offscreen");
        if (haveX) IdleReport(state, "under X (Xvfb), earlier runner", windowed[1], "earlier_x11");
    }
}

}  // namespace

BENCHMARK(BM_IdleRoomCPU)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
