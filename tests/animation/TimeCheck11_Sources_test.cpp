// Time sources through their built-ins in combinations the other checks do
// not reach: callbacks deep in a tree that end or reset an ancestor, periods
// and repetitions that are no number or past every range, call_later
// sources that cancel and remake themselves while clearing the other trees,
// and a source made by a real-time callback under a game-time parent that
// had no children.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace timecheck11_sources {

using namespace timesource_test;

// One entry per callback: the step it ran in and its tag (first argument,
// -1 without one).
struct A11Fired {
    int32_t step;
    double tag;
    bool operator==(const A11Fired&) const = default;
};
std::vector<A11Fired>& A11Log()
{
    static std::vector<A11Fired> log;
    return log;
}
std::function<void(double)>& A11OnFire()
{
    static std::function<void(double)> f;
    return f;
}

struct TimeCheck11Sources : TimeSourceFixture {
    void SetUp() override
    {
        TimeSourceFixture::SetUp();
        A11Log().clear();
        A11OnFire() = nullptr;
        OnCall() = [](const std::vector<double>& args) {
            const double tag = args.empty() ? -1 : args[0];
            A11Log().push_back({TsStep(), tag});
            if (A11OnFire()) A11OnFire()(tag);
        };
    }
    void TearDown() override
    {
        A11OnFire() = nullptr;
        TimeSourceFixture::TearDown();
    }
    static TV MakeValue(int32_t parent, double period, int32_t units, double tag, double reps = -1,
                        int32_t expiry = 1)
    {
        return TsCall("time_source_create",
                      {TV(parent), TV(period), TV(units), Method(), Tag(tag), TV(reps), TV(expiry)});
    }
    static int32_t Make(int32_t parent, double period, int32_t units, double tag, double reps = -1,
                        int32_t expiry = 1)
    {
        return static_cast<int32_t>(MakeValue(parent, period, units, tag, reps, expiry).Num());
    }
    static void Act(const char* name, int32_t index) { TsCall(name, {TV(index)}); }
};

// A grandchild's callback destroys its grandparent's tree: the sibling and
// the cousins this pass has not reached go too, and nothing fires after.
// A child's callback that reconfigures its parent puts the parent and the
// child's later sibling back to state 0: neither fires again.
TEST_F(TimeCheck11Sources, ACallbackThatEndsOrResetsAnAncestorStopsTheRestOfItsTree)
{
    const int32_t top = Make(1, 1, 1, 1);
    const int32_t middle = Make(top, 1, 1, 2);
    Make(middle, 1, 1, 3);
    Make(middle, 1, 1, 4);
    Make(Make(top, 1, 1, 5), 1, 1, 6);
    Act("time_source_start", top);
    A11OnFire() = [&](double tag) {
        if (tag == 3) TsCall("time_source_destroy", {TV(top), TV(true)});
    };
    Frames(3);
    EXPECT_EQ(A11Log(), (std::vector<A11Fired>{{1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(TimeSource_CountLive(), 0);

    A11Log().clear();
    TsStep() = 0;
    const int32_t parent = Make(1, 1, 1, 1);
    Make(parent, 1, 1, 2);
    const int32_t later = Make(parent, 1, 1, 3);
    Act("time_source_start", parent);
    A11OnFire() = [&](double tag) {
        if (tag == 2)
            TsCall("time_source_reconfigure", {TV(parent), TV(2), TV(1), Method(), Tag(9), TV(-1), TV(1)});
    };
    Frames(3);
    EXPECT_EQ(A11Log(), (std::vector<A11Fired>{{1, 1}, {1, 2}}));
    EXPECT_EQ(Get("time_source_get_state", parent).Num(), 0);
    EXPECT_EQ(Get("time_source_get_state", later).Num(), 0);
    EXPECT_EQ(Get("time_source_get_period", parent).Num(), 2);
}

// Periods that are no number take the minimum, infinite or huge ones the
// largest period (never reached); a huge repetition count stays a count,
// while one that is no number is refused and leaves no half-made source.
TEST_F(TimeCheck11Sources, PeriodsAndRepetitionsPastEveryRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double period;
        int32_t units;
        double reps;
        double wantPeriod;
        double wantFired;  // over two steps
        double wantRepsRemaining;
    } cases[] = {
        {nan, 0, 1, 1e-6, 1, 0},
        {inf, 0, 1, 9223372036854.775, 0, 1},
        {-inf, 1, 2, 1, 2, 0},
        {1e300, 1, 1, 9223372036854774784.0, 0, 1},
        {1, 1, 1e300, 1, 2, 9223372036854775807.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " units " << c.units << " reps " << c.reps);
        A11Log().clear();
        ConsoleCapture console;
        const int32_t ts = Make(1, c.period, c.units, 1, c.reps);
        EXPECT_EQ(console.error.m_text.find("Frame-based time source period was too low") != std::string::npos,
                  c.period == -inf);
        ASSERT_GE(ts, 3);
        Act("time_source_start", ts);
        Frames(2);
        EXPECT_DOUBLE_EQ(Get("time_source_get_period", ts).Num(), c.wantPeriod);
        EXPECT_EQ(static_cast<double>(A11Log().size()), c.wantFired);
        EXPECT_DOUBLE_EQ(Get("time_source_get_reps_remaining", ts).Num(), c.wantRepsRemaining);
        TsCall("time_source_destroy", {TV(ts)});
    }
    const int32_t live = TimeSource_CountLive();
    for (double reps : {nan, -1e300}) EXPECT_ANY_THROW(MakeValue(1, 1, 1, 1, reps)) << reps;
    EXPECT_EQ(TimeSource_CountLive(), live);
    EXPECT_TRUE(Get("time_source_get_children", 1).v.pRefArray->length == 0);

    // call_later: a period that is no number fires every step, an infinite one never.
    A11Log().clear();
    TsStep() = 0;
    TsCall("call_later", {TV(nan), TV(0), Method(), TV(true)});
    TsCall("call_later", {TV(inf), TV(0), Method(), TV(true)});
    Frames(3);
    EXPECT_EQ(A11Log(), (std::vector<A11Fired>{{1, -1}, {2, -1}, {3, -1}}));
    EXPECT_EQ(TimeSource_CountLive(), 2);
}

// A looping call_later cancels itself twice, makes its own successor and
// clears both script trees, every step: one call a step, one source left.
// A real-time callback makes a source under a game-time parent that had no
// children: that source has received no time this step, so the nearest rule
// first ends its period in the next step.
TEST_F(TimeCheck11Sources, CallbacksThatRemakeThemselvesOrFeedAnIdleParent)
{
    const int32_t idle = Make(1, 1, 1, 1);
    Make(0, 1, 1, 5);  // never started: cleared unfired
    int32_t later = static_cast<int32_t>(TsCall("call_later", {TV(1), TV(1), Method(), TV(true)}).Num());
    A11OnFire() = [&](double tag) {
        if (tag != -1) return;
        ConsoleCapture console;
        TsCall("call_cancel", {TV(later)});
        TsCall("call_cancel", {TV(later)});
        later = static_cast<int32_t>(TsCall("call_later", {TV(1), TV(1), Method(), TV(true)}).Num());
        TsCall("time_source_destroy", {TV(0), TV(true)});
        TsCall("time_source_destroy", {TV(1), TV(true)});
        EXPECT_EQ(console.error.m_text, "");
    };
    Frames(3);
    EXPECT_EQ(A11Log(), (std::vector<A11Fired>{{1, -1}, {2, -1}, {3, -1}}));
    EXPECT_FALSE(Get("time_source_exists", idle).v.val);
    EXPECT_EQ(TimeSource_CountLive(), 1);

    TimeSource_FreeAll();
    A11Log().clear();
    TsStep() = 0;
    const int32_t parent = Make(1, 1, 1, 1);  // never started
    Frames(5);
    int32_t made = -1;
    A11OnFire() = [&](double tag) {
        if (tag != 7 || made >= 0) return;
        made = Make(parent, 0.001, 0, 8, -1, 0);
        Act("time_source_start", made);
    };
    Act("time_source_start", Make(0, 1, 1, 7));
    Frames(3);
    EXPECT_EQ(A11Log(), (std::vector<A11Fired>{{6, 7}, {7, 7}, {7, 8}, {8, 7}, {8, 8}}));
}


// Game code that makes each new source a child of the last one builds a
// chain that every walk of the tree recurses down: a few ten thousand levels
// overflowed the stack (in the step, in lookups, in deletion). A source
// 1024 levels down takes no children; the chain above it runs and goes whole.
TEST_F(TimeCheck11Sources, AChainOfSourcesStopsGrowingAtTheDeepestLevel)
{
    int32_t last = 1;
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < 1024; ++i) {
        last = Make(last, 1, 1, i);
        ASSERT_GE(last, 3) << "level " << i + 1;
        chain.push_back(last);
    }
    {
        ConsoleCapture console;
        EXPECT_EQ(MakeValue(last, 1, 1, -2).Num(), -1);
        EXPECT_EQ(console.error.m_text, "Error: Time source " + std::to_string(last) +
                                            " lies 1024 levels below its root: it can have no children\n"
                                            "Error: Failed to create the time source\n");
    }
    EXPECT_EQ(TimeSource_CountLive(), 1024);
    EXPECT_TRUE(Get("time_source_get_children", last).v.pRefArray->length == 0);
    // One level up a second child is still welcome.
    EXPECT_GE(Make(chain[chain.size() - 2], 1, 1, -3), 3);

    Act("time_source_start", chain.front());
    Frames(1);
    EXPECT_EQ(A11Log().size(), size_t{1025});
    EXPECT_EQ(A11Log().back(), (A11Fired{1, -3}));
    TsCall("time_source_destroy", {TV(1), TV(true)});
    EXPECT_EQ(TimeSource_CountLive(), 0);
}

}  // namespace timecheck11_sources
