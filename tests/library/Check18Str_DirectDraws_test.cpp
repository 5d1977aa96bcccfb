// The direct irandom form that compiled scripts call draws as the built-in
// does for every bound: from 2^53 on, a bound one past n made in doubles
// rounds, and the direct draw then missed n or could go past it.
#include <cstdint>
#include <initializer_list>

#include "MathBuiltinFixture.h"
#include "platform/Random.h"

namespace check18str_directdraws {

using Check18StrDirectDraws = LibraryTest;

constexpr int64_t kCheck18Two53 = int64_t(1) << 53;

TEST_F(Check18StrDirectDraws, DirectIRandomMatchesTheBuiltInPastTwo53)
{
    const int64_t bounds[] = {kCheck18Two53,      kCheck18Two53 + 2,  (int64_t(1) << 60) + 2, INT64_MAX - 1,
                              -kCheck18Two53,     -kCheck18Two53 - 2, INT64_MIN + 1,          9};
    for (int64_t n : bounds) {
        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
            RValue* arg = Own();
            RValue_InitInt64(arg, n);
            Random_SetSeed(seed);
            const double viaTable = Real("irandom", {arg});
            Random_SetSeed(seed);
            const double direct = Math_IRandom(n);
            EXPECT_EQ(direct, viaTable) << "n " << n << " seed " << seed;
            // The direct draw took two outputs, as the built-in does.
            const uint32_t after = Random_Next();
            Random_SetSeed(seed);
            Random_Next();
            Random_Next();
            EXPECT_EQ(after, Random_Next()) << n;
        }
    }
}

}  // namespace check18str_directdraws
