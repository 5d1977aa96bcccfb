// Start-up of the runner executable under -headless, from the process start
// to its first frame and shut-down, on a small and a large writer-built data
// file; reading the large file's bytes is the baseline of the large start.
// BM_StartupAims interleaves the runs its figures compare and prints medians:
// the tiny-file start's CPU beside starting a process that does nothing, the
// game's data file to its first frame beside reading its bytes, and the
// shared libraries a start maps (HTTP's libcurl is opened only on first use).
// OSTREL_BENCH_RUNNER names another runner executable to measure.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "Pack_Game.h"

extern char** environ;

namespace {

std::string WriteTemp(const std::vector<uint8_t>& bytes, const char* stem)
{
    std::string path = std::string("/tmp/") + stem + "_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return {};
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path.clear();
    close(fd);
    return path;
}

// Two object types, two rooms with instances and a path.
std::vector<uint8_t> SmallFile()
{
    PackGame g;
    g.header.projectName = "BenchSmall";
    g.header.roomOrder = {0, 1};
    PackObjectType ship;
    ship.name = "obj_ship";
    g.objects = {ship};
    PackRoom title;
    title.name = "room_title";
    title.instances = {{10, 20, 0, 100001}};
    PackRoom stage;
    stage.name = "room_stage";
    g.rooms = {title, stage};
    std::vector<uint8_t> file;
    Pack_WriteDataFile(g, file);
    return file;
}

// Four 1024x1024 texture pages, 1,000 page entries, 100 rooms of 20 instances.
std::vector<uint8_t> LargeFile()
{
    PackGame g;
    g.header.projectName = "BenchLarge";
    PackObjectType ship;
    ship.name = "obj_ship";
    g.objects = {ship};
    std::vector<uint8_t> pixels(1024u * 1024u * 2u);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    for (int p = 0; p < 4; ++p) {
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(1024, 1024, 1, pixels);
        g.texturePages.push_back(page);
    }
    for (int e = 0; e < 1000; ++e) {
        PackTPageEntry entry;
        entry.sourceX = static_cast<int16_t>((e % 32) * 32);
        entry.sourceY = static_cast<int16_t>((e / 32 % 32) * 32);
        entry.sourceWidth = entry.sourceHeight = entry.targetWidth = entry.targetHeight = 32;
        entry.boundingWidth = entry.boundingHeight = 32;
        entry.page = static_cast<int16_t>(e % 4);
        g.texturePageEntries.push_back(entry);
    }
    for (int r = 0; r < 100; ++r) {
        PackRoom room;
        room.name = "room_" + std::to_string(r);
        for (int i = 0; i < 20; ++i)
            room.instances.push_back({i * 10, r, 0, 100001 + r * 20 + i});
        g.rooms.push_back(room);
        g.header.roomOrder.push_back(static_cast<uint32_t>(r));
    }
    std::vector<uint8_t> file;
    Pack_WriteDataFile(g, file);
    return file;
}

const char* Runner()
{
    const char* other = getenv("OSTREL_BENCH_RUNNER");
    return other && *other ? other : OSTREL_EXECUTABLE;
}

// What one child process cost: its CPU (user + system) and wall time.
struct ChildCost {
    bool ok = false;
    double cpuMs = 0;
    double wallMs = 0;
};

double StartupBench_Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double StartupBench_Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Runs the program with the words and extra environment entries, output
// dropped; ok when it exited with 0.
ChildCost RunChild(std::vector<std::string> words, const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText(extraEnv);
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildCost cost;
    pid_t pid = 0;
    const double start = StartupBench_Now();
    const int failed = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return cost;
    int status = 0;
    rusage used{};
    wait4(pid, &status, 0, &used);
    cost.wallMs = StartupBench_Now() - start;
    cost.cpuMs = StartupBench_Ms(used.ru_utime) + StartupBench_Ms(used.ru_stime);
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

void StartUp(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string path = WriteTemp(bytes, "ostrel_bench_start");
    double cpu = 0;
    for (auto _ : state) {
        const ChildCost c = RunChild({Runner(), "-game", path, "-headless"});
        if (!c.ok) state.SkipWithError("the runner did not exit cleanly");
        cpu += c.cpuMs;
    }
    state.counters["runner_cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    unlink(path.c_str());
}

void BM_StartupSmallFile(benchmark::State& state) { StartUp(state, SmallFile()); }
void BM_StartupLargeFile(benchmark::State& state) { StartUp(state, LargeFile()); }

// Baseline of the large start: reading the same file's bytes.
void BM_ReadLargeFileBytes(benchmark::State& state)
{
    std::vector<uint8_t> bytes = LargeFile();
    std::string path = WriteTemp(bytes, "ostrel_bench_read");
    std::vector<uint8_t> in(bytes.size());
    for (auto _ : state) {
        FILE* f = fopen(path.c_str(), "rb");
        size_t n = f ? fread(in.data(), 1, in.size(), f) : 0;
        if (f) fclose(f);
        benchmark::DoNotOptimize(n);
    }
    unlink(path.c_str());
}


double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Shared objects the loader mapped during a headless run of the file (the
// program's own libraries and any it opened; no HTTP request is made), from
// the loader's own account (LD_DEBUG=files, one "generating link map" line a
// library, written to <folder>/maps.<pid>).
int LibrariesMapped(const std::string& path)
{
    char folder[] = "/tmp/ostrel_bench_maps_XXXXXX";
    if (!mkdtemp(folder)) return -1;
    const std::string log = std::string(folder) + "/maps";
    RunChild({Runner(), "-game", path, "-headless"}, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log});
    int count = 0;
    if (DIR* dir = opendir(folder)) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            const std::string file = std::string(folder) + "/" + e->d_name;
            if (FILE* f = fopen(file.c_str(), "r")) {
                char line[1024];
                while (fgets(line, sizeof line, f))
                    if (strstr(line, "generating link map")) ++count;
                fclose(f);
            }
            unlink(file.c_str());
        }
        closedir(dir);
    }
    rmdir(folder);
    return count;
}

// The aims, from interleaved rounds on the same machine state:
//  - a tiny data file's headless start: CPU of the runner process (aim under
//    20 ms), beside the CPU of starting a program that does nothing;
//  - the game's data file to its first frame (a headless start, every chunk
//    read and the first room started) beside reading the file's bytes.
void BM_StartupAims(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string tiny = WriteTemp(SmallFile(), "ostrel_bench_tiny");
#ifdef OSTREL_GAME_DATA
    const std::string game = OSTREL_GAME_DATA;
#else
    const std::string game;
#endif
    std::vector<double> tinyCpu, emptyCpu, gameWall, gameCpu, readWall;
    std::vector<char> bytes;
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            const ChildCost t = RunChild({Runner(), "-game", tiny, "-headless"});
            const ChildCost e = RunChild({"/bin/true"});
            if (!t.ok || !e.ok) {
                state.SkipWithError("the runner did not exit cleanly");
                break;
            }
            tinyCpu.push_back(t.cpuMs);
            emptyCpu.push_back(e.cpuMs);
            if (game.empty()) continue;
            const ChildCost g = RunChild({Runner(), "-game", game, "-headless"});
            if (!g.ok) {
                state.SkipWithError("the game's data file did not start");
                break;
            }
            gameWall.push_back(g.wallMs);
            gameCpu.push_back(g.cpuMs);
            const double r0 = StartupBench_Now();
            std::ifstream in(game, std::ios::binary | std::ios::ate);
            bytes.resize(static_cast<size_t>(in.tellg()));
            in.seekg(0);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
            readWall.push_back(StartupBench_Now() - r0);
        }
    }
    const int mapped = LibrariesMapped(tiny);
    unlink(tiny.c_str());
    const double tinyMs = Median(tinyCpu), emptyMs = Median(emptyCpu);
    state.counters["tiny_start_cpu_ms"] = tinyMs;
    state.counters["empty_process_cpu_ms"] = emptyMs;
    state.counters["libraries_at_start"] = mapped;
    printf("aim: tiny-file headless start %.1f ms CPU  baseline (a program that does nothing): %.1f ms CPU  "
           "ratio: %.1f  (aim: under 20 ms; %s)\n",
           tinyMs, emptyMs, emptyMs > 0 ? tinyMs / emptyMs : 0.0, tinyMs < 20 ? "met" : "not met");
    printf("shared libraries mapped by a headless start (before any HTTP request): %d\n", mapped);
    if (!gameWall.empty()) {
        const double startMs = Median(gameWall), readMs = Median(readWall);
        state.counters["game_first_frame_ms"] = startMs;
        state.counters["game_first_frame_cpu_ms"] = Median(gameCpu);
        state.counters["game_read_bytes_ms"] = readMs;
        printf("the game's data file (%zu bytes) to its first frame: %.1f ms (%.1f ms CPU)  baseline (reading its "
               "bytes): %.2f ms  ratio: %.0f\n",
               bytes.size(), startMs, Median(gameCpu), readMs, readMs > 0 ? startMs / readMs : 0.0);
    }
    fflush(stdout);
}

}  // namespace

BENCHMARK(BM_StartupAims)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StartupSmallFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartupLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadLargeFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
