// Image decoding: a 2048 x 2048 texture page as PNG, "fioq" and "2zoq", its CPU mip chain,
// and 16 pages decoded through the job decoders on the workers beside the same 16 decoded
// one after another on one thread (the baseline).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "../tests/support/ImageFixtures.h"
#include "Pack_ImageEncode.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_ImageJobs.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"

namespace {

// Measures decoding time for one generated 2048 x 2048 page held in three encodings, the time to
// build its mip chain, and the gain from spreading decodes over worker threads. The page and its
// encodings are built once, on first use, and shared read-only by the rows, so encoding stays
// outside the timed loops. The decode rows free the returned pixels inside the loop, so a turn
// covers decoding plus release. The two 16-page rows decode the same stream repeatedly, directly
// or through a job manager that reports completion by callback.
constexpr int32_t kSide = 2048;

// A page like a sprite sheet: flat areas, gradients and noisy detail.
std::vector<uint8_t> BenchDecode_Page(uint32_t seed)
{
    std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &px[(size_t(y) * kSide + size_t(x)) * 4];
            // Tiles of 64 x 64 pixels cycle through the three kinds along both axes: at x = 130, y
            // = 70 the sum is 2 + 1 = 3, so the cell is 0, the flat transparent one.
            const int32_t cell = ((x / 64) + (y / 64)) % 3;
            // Advances on every pixel, even where the noise is not used, so the noise depends only
            // on the position and the starting seed. The unsigned product wraps by definition.
            seed = seed * 1664525u + 1013904223u;
            if (cell == 0) {
                p[0] = 30, p[1] = 40, p[2] = 50, p[3] = 0;
            } else if (cell == 1) {
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = 255;
            } else {
                p[0] = uint8_t(seed >> 24), p[1] = uint8_t(seed >> 16), p[2] = uint8_t(x), p[3] = 255;
            }
        }
    }
    return px;
}

struct BenchDecode_Images {
    std::vector<uint8_t> pixels, png, fioq, zoq;
    BenchDecode_Images()
    {
        pixels = BenchDecode_Page(7);
        std::vector<uint32_t> words(pixels.size() / 4);
        // The PNG encoder takes 32-bit words, so the same bytes are copied over unchanged in
        // memory order.
        memcpy(words.data(), pixels.data(), pixels.size());
        png = MakePNG(kSide, kSide, words);
        fioq = Pack_EncodeFioq(pixels.data(), kSide, kSide);
        // Wraps the finished fioq stream rather than the pixels, so fioq has to be filled first.
        zoq = Pack_Compress2zoq(fioq);
    }
};

const BenchDecode_Images& BenchDecode_Get()
{
    static BenchDecode_Images images;
    return images;
}

// The rate counts decoded pixels, 2048 * 2048 * 4 = 16,777,216 bytes a turn, whatever the
// encoding, so the rows compare directly; the encoded size is shown separately in units of a
// million bytes.
void BenchDecode_Report(benchmark::State& state, size_t bytes)
{
    state.counters["input_MB"] = double(bytes) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

void BM_DecodePNG(benchmark::State& state)
{
    const auto& img = BenchDecode_Get();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* px = GR_DecodePNG(img.png.data(), img.png.size(), &w, &h, false);
        benchmark::DoNotOptimize(px);
        MEM_FREE(px);
    }
    BenchDecode_Report(state, img.png.size());
}

void BM_DecodeFioq(benchmark::State& state)
{
    const auto& img = BenchDecode_Get();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* px = QOI_Decode(img.fioq.data(), img.fioq.size(), &w, &h);
        benchmark::DoNotOptimize(px);
        MEM_FREE(px);
    }
    BenchDecode_Report(state, img.fioq.size());
}

void BM_Decode2zoq(benchmark::State& state)
{
    const auto& img = BenchDecode_Get();
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        uint8_t* px = QOI_Decode(img.zoq.data(), img.zoq.size(), &w, &h);
        benchmark::DoNotOptimize(px);
        MEM_FREE(px);
    }
    BenchDecode_Report(state, img.zoq.size());
}

void BM_MipChain(benchmark::State& state)
{
    const auto& img = BenchDecode_Get();
    const int32_t levels = GR_Mip_LevelCount(kSide, kSide, 0);
    // Allocated once and overwritten each turn, so the row times the building alone. The rate
    // below counts only the bytes of the base level.
    std::vector<uint8_t> chain(GR_Mip_ChainBytes(kSide, kSide, levels));
    for (auto _ : state) {
        GR_Mip_Build(img.pixels.data(), kSide, kSide, levels, chain.data());
        benchmark::DoNotOptimize(chain.data());
    }
    state.counters["levels"] = levels;
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 4);
}

constexpr int kPages = 16;

void BM_16PagesOneThread(benchmark::State& state)
{
    const auto& img = BenchDecode_Get();
    for (auto _ : state) {
        for (int i = 0; i < kPages; ++i) {
            int32_t w = 0, h = 0;
            MEM_FREE(QOI_Decode(img.fioq.data(), img.fioq.size(), &w, &h));
        }
    }
}

std::atomic<int32_t> g_benchDecodeDone{0};

// Counts a page even when it arrives without pixels, because the waiting loop would otherwise
// never reach kPages. The count comes last, so once 16 is seen every buffer has been released.
void BenchDecode_Callback(uint8_t* pixels, int32_t, int32_t, uint64_t, bool)
{
    if (pixels)
        MEM_FREE(pixels);
    g_benchDecodeDone.fetch_add(1);
}

void BM_16PagesOnTheWorkers(benchmark::State& state)
{
    const auto& img = BenchDecode_Get();
    JobManager jobs;
    jobs.Init(0);
    jobs.StartWorkers();
    // The global points at a local object, so it is cleared before the function returns and the
    // manager is destroyed.
    g_pJobManager = &jobs;
    for (auto _ : state) {
        // Resetting here cannot lose a count: the previous turn ended only after all 16 of its
        // callbacks had counted.
        g_benchDecodeDone.store(0);
        for (int i = 0; i < kPages; ++i)
            Image_QueueDecodeQOI(img.fioq.data(), img.fioq.size(), BenchDecode_Callback, 0, -1, false);
        while (g_benchDecodeDone.load() < kPages)
            std::this_thread::yield();
    }
    state.counters["workers"] = jobs.WorkerCount();
    g_pJobManager = nullptr;
}

}  // namespace

BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeFioq)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Decode2zoq)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MipChain)->Unit(benchmark::kMillisecond)->Iterations(3);
// Both 16-page rows use wall-clock time, since the CPU time of the calling thread would leave out
// the work done on the workers.
BENCHMARK(BM_16PagesOneThread)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_16PagesOnTheWorkers)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
