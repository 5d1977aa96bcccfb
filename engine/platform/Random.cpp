// WELL512a over one process-wide state.
#include "platform/Random.h"

#include <cstring>

#include "platform/Console.h"

namespace {

// One step of the 16-bit sequence that fills the state: each word is the
// previous one times 214013 plus 2531011, modulo 2^32, shifted right by 16.
constexpr uint32_t SeedStep(uint32_t v) { return (v * 214013u + 2531011u) >> 16; }

constexpr RandomState MakeSeedState(uint32_t seed)
{
    RandomState s{};
    uint32_t v = seed;
    for (int i = 0; i < 16; ++i) {
        v = SeedStep(v);
        s.words[i] = v;
    }
    s.index = 0;
    s.seed = 0;
    return s;
}

// Built at compile time, so the state is the seed-0 one before any static
// initialiser of the engine or the game can draw from it. The seed field
// stays 0: the start-up state does not count as a seeding.
constinit RandomState g_Random = MakeSeedState(0);

}  // namespace

uint32_t Random_SetSeed(uint32_t seed)
{
    g_Random = MakeSeedState(seed);
    g_Random.seed = static_cast<int32_t>(seed);
    return seed;
}

uint32_t Random_GetSeed() { return static_cast<uint32_t>(g_Random.seed); }

uint32_t Random_Next()
{
    uint32_t* w = g_Random.words;
    const int32_t i = g_Random.index;
    uint32_t a = w[i];
    uint32_t c = w[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = w[(i + 9) & 15];
    c ^= c >> 11;
    a = w[i] = b ^ c;
    const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    const int32_t j = (i + 15) & 15;
    g_Random.index = j;
    a = w[j];
    w[j] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return w[j];
}

uint32_t Random_Int(int32_t n)
{
    // Callers check for 0; a division by zero would end the process, so it
    // gives 0 here instead.
    if (n == 0) return 0;
    const uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return Random_Next() % m;
}

double Random_Real(double x)
{
    const double r = static_cast<double>(Random_Next()) * (1.0 / 4294967296.0);
    return x == 1.0 ? r : r * x;
}

void Random_GetState(RandomState* out)
{
    if (out) *out = g_Random;
}

void Random_SetState(const RandomState* in)
{
    if (in == nullptr) return;
    g_Random = *in;
    if (in->index < 0 || in->index > 15) {
        ErrorConsole_Output("Random_SetState: word index %d out of range, using %d\n", in->index, in->index & 15);
        g_Random.index = in->index & 15;
    }
}
