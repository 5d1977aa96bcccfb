// Texture groups: 16 external 2048 x 2048 pages of one group, loaded and
// fetched to the GPU through the texture load manager with reading and
// decoding on the job workers (the manager stepped once a "frame" until the
// group reports fetched), beside the same group loaded synchronously on the
// main thread (the baseline). One run each; the time is until the group
// reports status 3.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/ImageFixtures.h"
#include "BenchGL.h"
#include "Pack_Game.h"
#include "data/Form.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_GroupStatus.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "runner/Run_DataFile.h"

namespace {

// Writes a texture group to a temporary folder as PNG files plus a data file, loads that data
// file, then times how long the group takes to become fetched. The BenchTexGroups fixture does the
// writing and loading once, and both benchmarks share it. BM_TexGroups first unloads the group, so
// each run starts from an unloaded state, then requests it and steps the load manager until the
// status is 3. The workers flag passed to LoadGroup is the only difference between the two runs.
constexpr int32_t kTexGroupSide = 2048, kTexGroupPages = 16;

struct BenchTexGroups {
    BenchScene scene;
    JobManager jobs;
    std::string folder;
    std::vector<uint8_t> file;
    bool ready = false;

    // The folder name is set only once mkdtemp has succeeded, so the removal is skipped when no
    // folder was made.
    ~BenchTexGroups()
    {
        if (!folder.empty() && system(("rm -rf '" + folder + "'").c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder.c_str());
    }

    // Any step that fails returns early and leaves ready false, which BM_TexGroups checks before
    // it touches the group.
    BenchTexGroups()
    {
        if (!scene.Open()) return;
        jobs.Init(0);
        jobs.StartWorkers();
        // The global points at a member, which stays valid because the fixture is a static that
        // lasts until the program ends.
        g_pJobManager = &jobs;
        char dir[] = "/tmp/ostrel_bench_texgroupsXXXXXX";
        if (!mkdtemp(dir)) return;
        folder = dir;
        // This changes the working folder of the whole process, so relative paths used by later
        // benchmarks resolve here too.
        if (chdir(dir) != 0) return;
        LoadSave_SetBundleFolder(dir);
        LoadSave_SetSaveFolder((folder + "/save").c_str());
        // One page image (a sprite sheet's mix of flat, graded and noisy areas) for all 16 files.
        std::vector<uint32_t> px(size_t(kTexGroupSide) * kTexGroupSide);
        // A fixed seed gives the same noise, and so the same image, on every run.
        uint32_t seed = 7;
        for (int32_t y = 0; y < kTexGroupSide; ++y)
            for (int32_t x = 0; x < kTexGroupSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Squares of 64 pixels cycle through three kinds: x = 0 is flat, x = 64 graded and
                // x = 128 noisy along the top row. The noise has its alpha forced to full.
                const int32_t cell = ((x / 64) + (y / 64)) % 3;
                px[size_t(y) * kTexGroupSide + size_t(x)] =
                    cell == 0 ? 0xFF302010u : cell == 1 ? (0xFF000000u | uint32_t(x & 255) << 8 | uint32_t(y & 255)) : (seed | 0xFF000000u);
            }
        PackGame g;
        PackTextureGroup group{"bench", std::string("pages"), std::string(".png"), 2, {}, {}, {}, {}};
        for (int32_t i = 0; i < kTexGroupPages; ++i) {
            PackTexturePage p;
            p.external = true;
            p.groupIndex = uint32_t(i);
            p.width = p.height = kTexGroupSide;
            // The image is encoded once, for page 0, and the other 15 pages copy the result.
            if (i == 0) p.image = MakePNG(kTexGroupSide, kTexGroupSide, px);
            else p.image = g.texturePages[0].image;
            g.texturePages.push_back(std::move(p));
            group.pages.push_back(uint32_t(i));
        }
        // The group is copied in here, so its page list has to be complete by now.
        g.textureGroups = {group};
        // The images must reach their own files before they are cleared; the data file is then
        // written from pages that hold no image bytes.
        if (!Pack_WriteGroupPageFiles(folder, g.textureGroups, g.texturePages)) return;
        for (PackTexturePage& p : g.texturePages) p.image.clear();
        if (!Pack_WriteDataFile(g, file)) return;
        // The chunk readers have to be registered before LoadGameChunks runs, since it is what
        // reads the chunks.
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        TextureGroup_RegisterChunkLoader();
        // Exactly one group is required because the benchmark addresses it by index 0.
        ready = Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())) &&
                g_Render.textures.groups.size() == 1;
    }
};

BenchTexGroups& BenchTexGroups_Get()
{
    // Built on the first call, so a run that filters out these benchmarks does not pay for the
    // set-up.
    static BenchTexGroups b;
    return b;
}

void BM_TexGroups(benchmark::State& state, bool workers)
{
    BenchTexGroups& b = BenchTexGroups_Get();
    if (!b.ready) {
        state.SkipWithError("no GL context or the group could not be written");
        return;
    }
    for (auto _ : state) {
        // Requests left by an earlier run are stepped out first (unloading cancels them).
        g_TextureLoadManager.UnloadGroup(0);
        while (g_TextureLoadManager.FindGroupRequest(0, 0) >= 0) g_TextureLoadManager.Update();
        const auto start = std::chrono::steady_clock::now();
        g_TextureLoadManager.LoadGroup(0, true, workers);
        const auto deadline = start + std::chrono::seconds(120);
        // The status is read again only after the sleep, so a result can include up to about one
        // pause of 500 microseconds beyond the real finish. The deadline stops a load that never
        // completes.
        while (TextureGroup_GetStatus(0) != 3 && std::chrono::steady_clock::now() < deadline) {
            g_TextureLoadManager.Update();
            // A failed load ends the wait at once, and the status check below then reports it.
            if (TextureGroup_Get(0)->loadError) break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The library expects seconds here: 850 ms is passed as 0.85.
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms_to_fetched"] = ms;
        if (TextureGroup_GetStatus(0) != 3) state.SkipWithError("the group did not load");
    }
}

void BM_TexGroupsOnWorkers(benchmark::State& state) { BM_TexGroups(state, true); }
void BM_TexGroupsSynchronous(benchmark::State& state) { BM_TexGroups(state, false); }

}  // namespace

// UseManualTime makes the library take the time given to SetIterationTime; without it the
// unloading would be counted too.
BENCHMARK(BM_TexGroupsOnWorkers)->Name("bench_texgroups")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexGroupsSynchronous)->Name("bench_texgroups_synchronous")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
