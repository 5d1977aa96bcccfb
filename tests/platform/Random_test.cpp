/*
 * Checks the engine's WELL512a random generator: seeding, drawing, scaling to integer and real
 * ranges, and saving and restoring its state. The generator has one shared state, so a test that
 * compares draws first seeds or restores it. Expected values come from a seed expansion and a
 * second generator written out here, not from the engine's own code.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/Random.h"
#include "platform/StaticInit.h"

namespace {

// The generator's state as the first engine initialisers see it.
struct StartState {
    RandomState state;
    StartState() { Random_GetState(&state); }
};
// Built during static initialisation, before main runs a test, so the copy holds the state that no
// test's seed has touched yet.
ENGINE_STATIC(ENGINE_INIT_CONTAINERS) StartState g_StartState;

// The 16 start words for a seed, written out independently of the engine.
std::vector<uint32_t> SeedWords(uint32_t seed)
{
    std::vector<uint32_t> w;
    uint32_t x = seed;
    for (int i = 0; i < 16; ++i) {
        // Each word is the upper half of a 32-bit product and sum, and that shortened word, not
        // the full 32 bits, feeds the next step. Seed 0 gives 2531011 >> 16 = 38, then (38 *
        // 214013 + 2531011) >> 16 = 162.
        x = static_cast<uint32_t>((static_cast<uint64_t>(x) * 214013u + 2531011u) & 0xFFFFFFFFu) >> 16;
        w.push_back(x);
    }
    return w;
}

// WELL512a in the published reference form (z0, z1, z2; new V0 and V1).
struct ReferenceWell512 {
    uint32_t s[16];
    unsigned i = 0;
    explicit ReferenceWell512(const std::vector<uint32_t>& w) { std::copy(w.begin(), w.end(), s); }
    // The index walks backwards, since adding 15 modulo 16 is one step down. From i = 0 it reads
    // words 15, 0, 13 and 9, writes 0 and 15, and returns word 15, the new index.
    uint32_t Next()
    {
        const uint32_t z0 = s[(i + 15) & 15];
        const uint32_t v0 = s[i], vm1 = s[(i + 13) & 15], vm2 = s[(i + 9) & 15];
        const uint32_t z1 = (v0 ^ (v0 << 16)) ^ (vm1 ^ (vm1 << 15));
        const uint32_t z2 = vm2 ^ (vm2 >> 11);
        const uint32_t newV1 = z1 ^ z2;
        s[i] = newV1;
        const uint32_t newV0 = (z0 ^ (z0 << 2)) ^ (z1 ^ (z1 << 18)) ^ (z2 << 28) ^ (newV1 ^ ((newV1 << 5) & 0xDA442D24u));
        s[(i + 15) & 15] = newV0;
        i = (i + 15) & 15;
        return s[i];
    }
};

TEST(Random, StartStateIsSeedZeroBeforeAnyInitialiser)
{
    const std::vector<uint32_t> expected = SeedWords(0);
    EXPECT_EQ(expected[0], 38u);  // (0 * 214013 + 2531011) >> 16
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g_StartState.state.words[i], expected[i]) << i;
    EXPECT_EQ(g_StartState.state.index, 0);
    EXPECT_EQ(g_StartState.state.seed, 0);
}

TEST(Random, SeedFillsTheWordsAndMatchesTheReference)
{
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Random_SetSeed(seed), seed);
        EXPECT_EQ(Random_GetSeed(), seed);
        RandomState st;
        Random_GetState(&st);
        const std::vector<uint32_t> words = SeedWords(seed);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(st.words[i], words[i]);
        EXPECT_EQ(st.index, 0);
        ReferenceWell512 ref(words);
        // 2000 draws go round the 16 words 125 times, so each index position is met many times
        // over.
        for (int n = 0; n < 2000; ++n) ASSERT_EQ(Random_Next(), ref.Next()) << "seed " << seed << " draw " << n;
    }
}

TEST(Random, SameSeedSameSequence)
{
    Random_SetSeed(42);
    std::vector<uint32_t> a;
    for (int i = 0; i < 100; ++i) a.push_back(Random_Next());
    Random_SetSeed(43);
    EXPECT_NE(Random_Next(), a[0]);
    Random_SetSeed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random_Next(), a[i]);
}

TEST(Random, StateSaveAndRestoreResumesExactly)
{
    Random_SetSeed(9);
    for (int i = 0; i < 37; ++i) Random_Next();  // mid-cycle index
    RandomState saved;
    Random_GetState(&saved);
    std::vector<uint32_t> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random_Next());
    Random_SetSeed(1000);
    Random_Next();
    Random_SetState(&saved);
    EXPECT_EQ(Random_GetSeed(), 9u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random_Next(), first[i]) << i;

    RandomState bad = saved;
    bad.index = 99;  // a corrupt record must not index outside the state
    Random_SetState(&bad);
    Random_Next();
}

TEST(Random, IntAndRealRanges)
{
    Random_SetSeed(5);
    for (int i = 0; i < 1000; ++i) {
        RandomState st;
        Random_GetState(&st);
        // The state is put back between the two calls, so both use the same draw and show that the
        // sign of the range is ignored.
        const uint32_t neg = Random_Int(-6);
        Random_SetState(&st);
        EXPECT_EQ(Random_Int(6), neg);
        EXPECT_LT(neg, 6u);
        const double r = Random_Real(1.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
        const double r5 = Random_Real(5.0);
        EXPECT_GE(r5, 0.0);
        EXPECT_LT(r5, 5.0);
    }
    // The magnitude of INT_MIN, 2^31, does not fit an int, so the range has to be handled
    // unsigned.
    EXPECT_LT(Random_Int(INT_MIN), 0x80000000u);
    EXPECT_EQ(Random_Int(0), 0u);  // guarded: no division by zero

    RandomState st;
    Random_GetState(&st);
    const uint32_t raw = Random_Next();
    Random_SetState(&st);
    // Dividing by 2^32 keeps the largest draw, 2^32 - 1, below 1; a double holds the quotient
    // exactly, so equality may be tested.
    EXPECT_EQ(Random_Real(1.0), raw / 4294967296.0);
    Random_SetState(&st);
    EXPECT_EQ(Random_Real(3.0), raw / 4294967296.0 * 3.0);

    RandomState zero{};  // the all-zero state draws 0, so a real of 0 is possible
    Random_SetState(&zero);
    EXPECT_EQ(Random_Real(1.0), 0.0);
    // Shifts and XORs of zeros give zeros, so the shared generator would stay at 0 without a new
    // seed.
    Random_SetSeed(0);
}

}  // namespace
