// Runs a fuzz target without libFuzzer: every seed, then a fixed number of deterministic
// mutations of each (bytes changed, cut short, repeated), so that a build without clang
// still exercises the target on every test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> FuzzTarget_Seeds();

int main(int argc, char** argv)
{
    const int mutations = argc > 1 ? atoi(argv[1]) : 300;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    size_t runs = 0;
    for (const std::vector<uint8_t>& seed : FuzzTarget_Seeds()) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
        for (int m = 0; m < mutations; ++m) {
            std::vector<uint8_t> b = seed;
            switch (next() % 4) {
            case 0:  // a few bytes changed
                for (int k = 0; k < 1 + int(next() % 4) && !b.empty(); ++k)
                    b[next() % b.size()] = uint8_t(next());
                break;
            case 1:  // cut short
                b.resize(b.empty() ? 0 : next() % b.size());
                break;
            case 2: {  // a run repeated
                if (b.empty())
                    break;
                const size_t at = next() % b.size(), n = std::min<size_t>(b.size() - at, 1 + next() % 16);
                b.insert(b.begin() + long(at), b.begin() + long(at), b.begin() + long(at + n));
                break;
            }
            default:  // a 32-bit field set to an extreme
                if (b.size() >= 4) {
                    const size_t at = next() % (b.size() - 3);
                    const uint32_t v = (next() & 1) ? 0xFFFFFFFFu : uint32_t(next() % 70000);
                    for (int i = 0; i < 4; ++i)
                        b[at + size_t(i)] = uint8_t(v >> (8 * i));
                }
                break;
            }
            LLVMFuzzerTestOneInput(b.data(), b.size());
            ++runs;
        }
    }
    printf("%zu inputs run\n", runs);
    return 0;
}
