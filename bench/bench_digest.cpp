// MD5 and SHA-1 of our own contexts against the system library's EVP digests
// on the same 16 MB of bytes in the same run. Ours must pass 200 MB/s (a
// 1 MB digest in under 5 ms).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "platform/Md5.h"
#include "platform/Sha1.h"

namespace {

// Compares the throughput of two digest implementations with the system library's on one shared 16
// MiB buffer. Each turn hashes the whole buffer from a fresh state, and the result is passed to
// DoNotOptimize so the work is not discarded. All rows report bytes per second over the same size,
// which makes them directly comparable.
constexpr size_t kBytes = 16u << 20;

// Fills the buffer once, on the first call, from a fixed start value, so every row hashes
// identical bytes. The callers fetch it before their loops, which keeps the fill out of the
// timing.
const std::vector<uint8_t>& Input()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kBytes);
        uint32_t x = 0x12345678;
        for (uint8_t& v : b) {
            x = x * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of a generator modulo 2^32 repeat after
            // short periods.
            v = static_cast<uint8_t>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

void BM_MD5_Add(benchmark::State& st)
{
    const std::vector<uint8_t>& in = Input();
    for (auto _ : st) {
        MD5Context c;
        MD5_Begin(&c);
        MD5_Add(&c, in.data(), in.size());
        // The digest is read from the context after this call, whereas SHA1_Finish hands its
        // result back directly.
        MD5_Finish(&c);
        benchmark::DoNotOptimize(c.digest);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_SHA1_Add(benchmark::State& st)
{
    const std::vector<uint8_t>& in = Input();
    for (auto _ : st) {
        SHA1Context c;
        SHA1_Begin(&c);
        SHA1_Add(&c, in.data(), in.size());
        benchmark::DoNotOptimize(SHA1_Finish(&c));
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(kBytes));
}

// Shared body of the two library rows. EVP_Digest does setup, hashing and finish in one call, and
// out is sized for the largest digest the library can produce.
void EvpDigest(benchmark::State& st, const EVP_MD* md)
{
    const std::vector<uint8_t>& in = Input();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    for (auto _ : st) {
        EVP_Digest(in.data(), in.size(), out, &n, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(kBytes));
}

void BM_EVP_MD5(benchmark::State& st) { EvpDigest(st, EVP_md5()); }
void BM_EVP_SHA1(benchmark::State& st) { EvpDigest(st, EVP_sha1()); }

}  // namespace

BENCHMARK(BM_MD5_Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EVP_MD5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SHA1_Add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EVP_SHA1)->Unit(benchmark::kMillisecond);
