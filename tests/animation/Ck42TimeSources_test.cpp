// Time sources at the edges of their arguments and their lifetimes, through
// the built-in table over game steps: periods that are no number, callbacks
// that destroy the tree they run in, reconfigure or restart their own source
// and make new ones meanwhile.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace Ck42Time {

using namespace timesource_test;

struct Ck42TimeSources : TimeSourceCallsFixture {
    static std::vector<int32_t> Steps()
    {
        std::vector<int32_t> s;
        for (const TsRecord& r : TsCalls()) s.push_back(r.step);
        return s;
    }
};

// A period that is no number is neither too low nor a fraction: it takes the
// minimum of its units without a warning, for frames as for seconds.
TEST_F(Ck42TimeSources, PeriodOfNoNumberWarnsOfNothingInEitherUnit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double period;
        int32_t units;
        const char* warning;
        int64_t rawPeriod;
    } cases[] = {
        {nan, 1, "", 1},
        {-nan, 1, "", 1},
        {nan, 0, "", 1},
        {std::numeric_limits<double>::infinity(), 1, "", 0x7FFFFFFFFFFFFC00},
        {1.5, 1, "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n", 1},
        {0.5, 1, "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n", 1},
    };
    for (const Case& c : cases) {
        TimeSource_FreeAll();
        TsCalls().clear();
        TsStep() = 0;
        ConsoleCapture capture;
        const int32_t ts = Create(1, c.period, c.units, {NoArgs(), TV(-1)});
        EXPECT_EQ(std::string(capture.error.Text()), c.warning) << c.period << " units " << c.units;
        ASSERT_TRUE(Exists(ts));
        EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Find(ts))->GetPeriodRaw(), c.rawPeriod);
        if (c.rawPeriod == 1) {
            Start(ts);
            Frames(3);
            EXPECT_EQ(Steps(), (std::vector<int32_t>{1, 2, 3})) << c.period << " units " << c.units;
        }
    }
}

// A child's callback destroys its parent's whole tree and makes a new source
// under the game-time root meanwhile: the tree goes once the pass is back,
// its sibling due in the same step does not run, and the new source lives on.
TEST_F(Ck42TimeSources, CallbackDestroyingItsOwnTreeLeavesWhatItMade)
{
    const int32_t parent = Create(1, 100, 1, {NoArgs(), TV(-1)});
    const int32_t first = Create(parent, 1, 1, {Tag(1), TV(-1)});
    const int32_t second = Create(parent, 1, 1, {Tag(2), TV(-1)});
    Start(parent);
    int32_t made = -1;
    OnCall() = [&](const std::vector<double>& args) {
        if (args.empty() || args[0] != 1) return;
        TsCall("time_source_destroy", {TV(parent), TV(true)});
        EXPECT_FALSE(Exists(parent));
        EXPECT_FALSE(Exists(first));
        made = Create(1, 1, 1, {Tag(3), TV(2)});
        Start(made);
        GC_Collect();
    };
    Frame();
    OnCall() = nullptr;
    EXPECT_EQ(Tags(), (std::vector<double>{1}));
    EXPECT_FALSE(Exists(parent));
    EXPECT_FALSE(Exists(second));
    ASSERT_TRUE(Exists(made));
    Frames(3);
    EXPECT_EQ(Tags(), (std::vector<double>{1, 3, 3}));
    EXPECT_FALSE(Exists(made) && Get("time_source_get_state", made).Num() != 3);
    EXPECT_EQ(TimeSource_CountLive(), 1);
}

// A source that has run out restarts itself from its own callback, and one
// reconfigures itself with a new argument list: the running call keeps its
// arguments, the next calls see the new ones.
TEST_F(Ck42TimeSources, CallbackRestartsAndReconfiguresItsOwnSource)
{
    const int32_t once = Create(1, 2, 1, {Tag(5)});
    Start(once);
    int32_t restarts = 0;
    const int32_t changing = Create(1, 1, 1, {Tag(7), TV(-1)});
    Start(changing);
    OnCall() = [&](const std::vector<double>& args) {
        if (args[0] == 5 && restarts++ < 2) {
            EXPECT_EQ(Get("time_source_get_state", once).Num(), 3);
            Start(once);
        }
        if (args[0] == 7) {
            TsCall("time_source_reconfigure", {TV(changing), TV(1), TV(1), Method(), Tag(8), TV(-1)});
            GC_Collect();
            Start(changing);
        }
    };
    Frames(7);
    OnCall() = nullptr;
    EXPECT_EQ(Tags(), (std::vector<double>{7, 5, 8, 8, 5, 8, 8, 5, 8, 8}));
    EXPECT_EQ(Get("time_source_get_state", once).Num(), 3);
    // Starting again counts on from the expiries already made.
    EXPECT_EQ(Get("time_source_get_reps_completed", once).Num(), 3);
}

}  // namespace Ck42Time
