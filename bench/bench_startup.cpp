// Start-up of the runner executable under -headless, from the process start
// to its first frame and shut-down, on a small and a large writer-built data
// file; reading the large file's bytes is the baseline of the large start.
// OSTREL_BENCH_RUNNER names another runner executable to measure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

// Runs the runner once on the file; false when it did not exit cleanly.
bool RunHeadless(const std::string& path)
{
    std::string runner = Runner();
    std::vector<std::string> words = {runner, "-game", path, "-headless"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void StartUp(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string path = WriteTemp(bytes, "ostrel_bench_start");
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state)
        if (!RunHeadless(path)) state.SkipWithError("the runner did not exit cleanly");
    getrusage(RUSAGE_CHILDREN, &after);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    double cpu = ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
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

}  // namespace

BENCHMARK(BM_StartupSmallFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_StartupLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReadLargeFileBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
