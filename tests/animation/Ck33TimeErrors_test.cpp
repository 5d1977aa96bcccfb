// Time sources whose callback ends in a script error that no try block
// catches: the error leaves the step, and the sources carry on from where it
// left them. A finished call_later source goes at the next step; a source
// that reconfigured itself before the error keeps its new settings and is out
// of its callback (a destroy takes it at once); the sources the interrupted
// pass did not reach run at the next step.
#include <string>
#include <vector>

#include "TimeSourceTest.h"
#include "core/Error.h"

namespace {

using namespace timesource_test;

struct Ck33TimeFired {
    int32_t step;
    double tag;
    bool operator==(const Ck33TimeFired&) const = default;
};

struct Ck33TimeErrorsTest : TimeSourceFixture {
    std::vector<Ck33TimeFired> fired;
    int32_t raised = 0;

    // One frame; a script error that leaves it is counted.
    void ErrFrame()
    {
        try {
            Frame();
        } catch (const ZBTXSException&) {
            ++raised;
        }
    }
};

}  // namespace

TEST_F(Ck33TimeErrorsTest, ASourceWhoseCallbackRaisesAnErrorCarriesOnAtTheNextStep)
{
    // a (tag 1) and b (tag 3) under the game-time root, every frame; a
    // call_later source (no arguments: tag -1) after one frame.
    const int32_t a = static_cast<int32_t>(
        TsCall("time_source_create", {TV(1), TV(1), TV(1), Method(), Tag(1), TV(-1), TV(1)}).Num());
    const int32_t b = static_cast<int32_t>(
        TsCall("time_source_create", {TV(1), TV(1), TV(1), Method(), Tag(3), TV(-1), TV(1)}).Num());
    TsCall("time_source_start", {TV(a)});
    TsCall("time_source_start", {TV(b)});
    TsCall("call_later", {TV(1), TV(1), Method()});
    EXPECT_EQ(TimeSource_CountLive(), 3);

    OnCall() = [this, a](const std::vector<double>& args) {
        const double tag = args.empty() ? -1 : args[0];
        fired.push_back({TsStep(), tag});
        if (tag == -1) Error_Report("call_later callback failed");
        if (tag == 1) {
            // Two frames and tag 2 from now on, then the error.
            TsCall("time_source_reconfigure", {TV(a), TV(2), TV(1), Method(), Tag(2), TV(-1), TV(1)});
            TsCall("time_source_start", {TV(a)});
            Error_Report("time source callback failed");
        }
    };

    // Frame 1: the call_later callback raises; the game-time pass never runs.
    ErrFrame();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(TimeSource_CountLive(), 3);  // the finished call_later source waits for its parent's pass
    // Frame 2: it goes; a raises after reconfiguring itself, b is not reached.
    ErrFrame();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(TimeSource_CountLive(), 2);
    EXPECT_EQ(Get("time_source_get_state", a).Num(), 1);
    EXPECT_EQ(Get("time_source_get_period", a).Num(), 2);
    // Out of its callback: a single destroy deletes a at once.
    TsCall("time_source_destroy", {TV(a)});
    EXPECT_FALSE(Get("time_source_exists", a).v.val);
    EXPECT_EQ(TimeSource_CountLive(), 1);
    // Frames 3 and 4: b, which the interrupted pass did not reach, runs on.
    ErrFrame();
    ErrFrame();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(fired, (std::vector<Ck33TimeFired>{{1, -1}, {2, 1}, {3, 3}, {4, 3}}));
    OnCall() = nullptr;
}
