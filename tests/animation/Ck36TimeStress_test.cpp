// Time-source trees built and torn down at random, between frames and from
// inside callbacks (made, destroyed singly and whole, started, paused, reset):
// afterwards every source is found under its parent, the live count agrees,
// and once each is set to one frame for ever and started, each fires exactly
// once in the next step, however deep it lies and whatever holes its
// siblings left.
#include <random>
#include <set>
#include <vector>

#include "TimeSourceTest.h"

namespace {

using namespace timesource_test;

struct Ck36TimeStress : TimeSourceFixture {};

std::vector<int32_t> Ck36TimeKids(int32_t s)
{
    TV v = TsCall("time_source_get_children", {TV(s)});
    std::vector<int32_t> out;
    if (KindOf(&v.v) != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < v.v.pRefArray->length; ++i)
        out.push_back(static_cast<int32_t>(v.v.pRefArray->items[i].val));
    return out;
}

void Ck36TimeWalk(int32_t s, std::vector<int32_t>& all)
{
    for (int32_t c : Ck36TimeKids(s)) {
        if (!TsCall("time_source_exists", {TV(c)}).v.val) continue;
        EXPECT_EQ(TimeSourceFixture::Get("time_source_get_parent", c).Num(), s);
        all.push_back(c);
        Ck36TimeWalk(c, all);
    }
}

TEST_F(Ck36TimeStress, EverySourceOfARandomTreeFiresOnceAStep)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<int32_t> live;
        auto pick = [&]() -> int32_t { return live.empty() ? 1 : live[rng() % live.size()]; };
        OnCall() = [&](const std::vector<double>&) {
            // Random acts from inside callbacks.
            for (int k = 0; k < 2; ++k) {
                std::vector<int32_t> all;
                Ck36TimeWalk(0, all);
                Ck36TimeWalk(1, all);
                int32_t s = all.empty() ? 1 : all[rng() % all.size()];
                switch (rng() % 6) {
                case 0:
                    TsCall("time_source_create", {TV(s), TV(double(1 + rng() % 3)), TV(1), Method(), NoArgs(), TV(-1)});
                    break;
                case 1: TsCall("time_source_destroy", {TV(s), TV(true)}); break;
                case 2: TsCall("time_source_destroy", {TV(s)}); break;
                case 3: TsCall("time_source_start", {TV(s)}); break;
                case 4: TsCall("time_source_pause", {TV(s)}); break;
                default: TsCall("time_source_reset", {TV(s)}); break;
                }
            }
        };
        for (int i = 0; i < 40; ++i) {
            const int32_t parent = (rng() % 4 == 0) ? static_cast<int32_t>(rng() % 2) : pick();
            const int32_t s = static_cast<int32_t>(
                TsCall("time_source_create", {TV(parent), TV(double(1 + rng() % 3)), TV(1), Method(), NoArgs(), TV(-1)})
                    .Num());
            if (s >= 0) live.push_back(s);
            if (rng() % 2) TsCall("time_source_start", {TV(s)});
            if (rng() % 7 == 0 && !live.empty()) {
                TsCall("time_source_destroy", {TV(pick()), TV(true)});
            }
            if (rng() % 3 == 0) Frame();
        }
        Frames(5);
        OnCall() = nullptr;
        std::vector<int32_t> all;
        Ck36TimeWalk(0, all);
        Ck36TimeWalk(1, all);
        ASSERT_EQ(static_cast<int32_t>(all.size()), TimeSource_CountLive()) << round;
        // Every source: one frame, for ever, started: each fires once a step.
        for (int32_t s : all) TsCall("time_source_reconfigure", {TV(s), TV(1), TV(1), Method(), Tag(s), TV(-1)});
        TsCall("time_source_start", {TV(1)});
        for (int32_t s : all) TsCall("time_source_start", {TV(s)});
        TsCalls().clear();
        Frame();
        std::multiset<int32_t> fired;
        for (const TsRecord& r : TsCalls()) fired.insert(static_cast<int32_t>(r.args[0]));
        ASSERT_EQ(fired, std::multiset<int32_t>(all.begin(), all.end())) << round;
        TsCall("time_source_destroy", {TV(0), TV(true)});
        TsCall("time_source_destroy", {TV(1), TV(true)});
        ASSERT_EQ(TimeSource_CountLive(), 0);
    }
}

}  // namespace
