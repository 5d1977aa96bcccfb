// The video reader on 300 frames of a 640 x 360 MPEG-4 clip: decoding and
// converting every picture to RGBA beside decoding alone (the conversion's
// share is the difference), both in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "../tests/support/VideoClip.h"
#include "sys/video/SysVideo.h"

namespace {

constexpr int kFrames = 300;

// A diagonal gradient that moves every frame.
uint8_t BenchVideo_Luma(int frame, int, int x, int y) { return uint8_t(16 + ((x + y + frame * 4) % 220)); }

// The clip, encoded on first use and removed when the program ends.
struct BenchVideo_File {
    std::string path;
    ~BenchVideo_File()
    {
        if (!path.empty()) unlink(path.c_str());
    }
};

const std::string& BenchVideo_Clip()
{
    static const BenchVideo_File file{[] {
        std::string p = "/tmp/ostrel_bench_video_" + std::to_string(getpid()) + ".nut";
        if (!VideoClip_Encode(p, 640, 360, kFrames, AV_CODEC_ID_MPEG4, BenchVideo_Luma)) p.clear();
        return p;
    }()};
    return file.path;
}

void BenchVideo_Read(benchmark::State& state, bool convert)
{
    if (BenchVideo_Clip().empty()) {
        state.SkipWithError("the clip could not be encoded");
        return;
    }
    int pictures = 0;
    for (auto _ : state) {
        std::string why;
        SysVideoReader* reader = SysVideo_OpenReader(BenchVideo_Clip().c_str(), why);
        if (!reader) {
            state.SkipWithError(why.c_str());
            return;
        }
        pictures = 0;
        SysVideoOut out;
        for (SysVideoRead got; (got = SysVideo_Read(reader, convert, out)) != SysVideoRead::End;) {
            if (got == SysVideoRead::Error) break;
            if (got == SysVideoRead::Picture) ++pictures;
        }
        SysVideo_CloseReader(reader);
    }
    state.counters["pictures"] = pictures;
}

void BM_VideoDecodeOnly(benchmark::State& state) { BenchVideo_Read(state, false); }
void BM_VideoDecodeAndConvert(benchmark::State& state) { BenchVideo_Read(state, true); }

BENCHMARK(BM_VideoDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoDecodeAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace
