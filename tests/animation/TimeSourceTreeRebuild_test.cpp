// Time-source callbacks that tear down or rebuild the tree they run in: the
// game-time root emptied and refilled from inside a callback, another root's
// tree emptied, a source reconfigured to new units and started again from its
// own callback, and periods, repetitions and built-in callbacks out of range.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace timesource_rebuild {

using namespace timesource_test;

struct Check23Tsrc_Rebuild : TimeSourceFixture {
    static int32_t Make(int32_t parent, double period, int32_t units, double tag, int64_t reps = -1)
    {
        return static_cast<int32_t>(
            TsCall("time_source_create",
                   {TV(parent), TV(period), TV(units), Method(), Tag(tag), TV(static_cast<double>(reps))})
                .Num());
    }
    static void Start(int32_t index) { TsCall("time_source_start", {TV(index)}); }
    static std::vector<double> Tags()
    {
        std::vector<double> out;
        for (const TsRecord& r : TsCalls()) out.push_back(r.args.empty() ? -1 : r.args[0]);
        return out;
    }
    static std::vector<int32_t> StepsOf(double tag)
    {
        std::vector<int32_t> out;
        for (const TsRecord& r : TsCalls())
            if (!r.args.empty() && r.args[0] == tag) out.push_back(r.step);
        return out;
    }
    static int32_t ChildCount(int32_t index)
    {
        const TV kids = Get("time_source_get_children", index);
        return KindOf(&kids.v) == VALUE_ARRAY ? Array_Length(kids.v.pRefArray) : -1;
    }
};

// A callback empties the game-time root (itself included, deferred), then
// makes and starts a new source there: the old tree goes in this pass, the
// new source is not visited by it and runs from the next step on.
TEST_F(Check23Tsrc_Rebuild, ACallbackEmptiesTheGameRootAndRefillsIt)
{
    const int32_t first = Make(1, 1, 1, 1);
    const int32_t nest = Make(1, 1, 1, 2);
    Make(nest, 1, 1, 3);
    const int32_t last = Make(1, 1, 1, 4);
    Start(1);
    int32_t fresh = -1;
    OnCall() = [&](const std::vector<double>& args) {
        if (args[0] != 1 || fresh >= 0) return;
        TsCall("time_source_destroy", {TV(1), TV(true)});
        EXPECT_EQ(Get("time_source_exists", first).Num(), 0);
        EXPECT_EQ(Get("time_source_exists", last).Num(), 0);
        fresh = Make(1, 1, 1, 9);
        Start(fresh);
    };
    Frame();
    EXPECT_EQ(Tags(), (std::vector<double>{1}));
    EXPECT_EQ(ChildCount(1), 1);
    EXPECT_EQ(TimeSource_CountLive(), 1);
    EXPECT_NE(Get("time_source_exists", fresh).Num(), 0);
    Frames(2);
    EXPECT_EQ(Tags(), (std::vector<double>{1, 9, 9}));
}

// A game-time callback empties the real-time root, whose pass is over: its
// sources go at once, nested ones too, and the real-time root stays.
TEST_F(Check23Tsrc_Rebuild, AGameTimeCallbackEmptiesTheRealTimeRoot)
{
    const int32_t outer = Make(0, 1, 1, 5);
    Make(Make(outer, 1, 1, 6), 1, 1, 7);
    Start(outer);
    const int32_t game = Make(1, 1, 1, 1, 1);
    Start(game);
    OnCall() = [&](const std::vector<double>& args) {
        if (args[0] == 1) TsCall("time_source_destroy", {TV(0), TV(true)});
    };
    Frame();
    EXPECT_EQ(Tags(), (std::vector<double>{5, 6, 7, 1}));
    EXPECT_EQ(ChildCount(0), 0);
    EXPECT_EQ(TimeSource_CountLive(), 1);  // the finished game-time source
    Frames(2);
    EXPECT_EQ(Tags().size(), 4u);
    EXPECT_EQ(Make(0, 1, 1, 8), game + 1);  // indices are never reused
}

// A seconds source reconfigured from its own callback to frames and started
// there runs on its new period; its children went back to state 0.
TEST_F(Check23Tsrc_Rebuild, ACallbackReconfiguresItsSourceToFramesAndStartsIt)
{
    const int32_t ts = Make(1, 0.05, 0, 1);  // expires at the third step
    const int32_t child = Make(ts, 1, 1, 2);
    Start(ts);
    OnCall() = [&](const std::vector<double>& args) {
        if (args[0] != 1) return;
        TsCall("time_source_reconfigure", {TV(ts), TV(2), TV(1), Method(), Tag(3), TV(2)});
        EXPECT_EQ(Get("time_source_get_state", child).Num(), 0);
        Start(ts);
    };
    Frames(3);
    EXPECT_EQ(StepsOf(1), (std::vector<int32_t>{3}));
    Frames(6);
    EXPECT_EQ(StepsOf(3), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(StepsOf(2), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));  // started again with its parent
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 3);
    EXPECT_EQ(Get("time_source_get_reps_completed", ts).Num(), 2);
    EXPECT_EQ(Get("time_source_get_units", ts).Num(), 1);
}

}  // namespace timesource_rebuild
