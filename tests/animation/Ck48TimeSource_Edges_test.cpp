// Time sources given periods and repetition counts of every odd kind, the
// built-in roots asked to go, and callbacks that destroy their own source,
// its parent or its children while the step's pass runs, through the
// built-in table over game steps.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace Ck48TimeSourceEdges {

using timesource_test::Method;
using timesource_test::NoArgs;
using timesource_test::Tag;
using timesource_test::TimeSourceCallsFixture;
using timesource_test::TsCall;
using timesource_test::TsCalls;
using timesource_test::TsStep;
using timesource_test::TV;

struct Ck48TimeSource : TimeSourceCallsFixture {
    static void Fresh()
    {
        timesource_test::OnCall() = nullptr;
        TimeSource_FreeAll();
        TsCalls().clear();
        TsStep() = 0;
    }
};

// Periods and counts no source can keep as given: each source is made or
// refused with a line, runs its steps, and answers its getters, with no
// fault in between.
TEST_F(Ck48TimeSource, OddPeriodsAndCountsRunAndAnswer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double periods[] = {nan, -nan, -1, 0, 1e-300, inf, -inf, 1e300, 9.3e18, 2.5};
    const double counts[] = {nan, inf, -inf, 1e300, -1e300, -1, -2, 0, 1, 3, 4294967297.0};
    for (const int32_t units : {0, 1}) {
        for (const double period : periods) {
            for (const double count : counts) {
                Fresh();
                ConsoleCapture capture;
                int32_t ts = -1;
                try {
                    ts = Create(1, period, units, {NoArgs(), TV(count)});
                } catch (...) {
                    continue;  // refused with a script error
                }
                if (ts < 0 || !Exists(ts)) continue;
                Start(ts);
                Frames(4);
                for (const char* getter : {"time_source_get_period", "time_source_get_reps_completed",
                                           "time_source_get_reps_remaining", "time_source_get_time_remaining",
                                           "time_source_get_state", "time_source_get_units"}) {
                    const TV v = Get(getter, ts);
                    if (KindOf(&v.v) == VALUE_NUMBER) {
                        EXPECT_FALSE(std::isnan(v.v.val)) << getter;
                    }
                }
                TsCall("time_source_reset", {TV(ts)});
                TsCall("time_source_destroy", {TV(ts)});
                EXPECT_FALSE(Exists(ts));
            }
        }
    }
}

// The built-in roots stay: asked alone they are refused with a line, asked
// with their tree they lose only their children.
TEST_F(Ck48TimeSource, BuiltInRootsStay)
{
    for (const int32_t root : {0, 1}) {
        Fresh();
        const int32_t child = Create(root, 1, 1);
        ConsoleCapture capture;
        TsCall("time_source_destroy", {TV(root)});
        EXPECT_NE(std::string(capture.error.Text()).find("Cannot destroy a built-in time source"), std::string::npos);
        EXPECT_TRUE(Exists(root));
        EXPECT_TRUE(Exists(child));
        TsCall("time_source_destroy", {TV(root), TV(true)});
        EXPECT_TRUE(Exists(root));
        EXPECT_FALSE(Exists(child));
        const int32_t again = Create(root, 1, 1, {Tag(7)});
        Start(again);
        Frames(1);
        EXPECT_EQ(Tags(), (std::vector<double>{7}));
    }
    for (const int32_t index : {2, 3, -1}) {
        ConsoleCapture capture;
        TsCall("time_source_destroy", {TV(index), TV(true)});
        EXPECT_NE(std::string(capture.error.Text()).find("does not correspond"), std::string::npos) << index;
    }
}

// A callback destroys, while it runs: its own source (alone or with its
// tree), its parent's tree, its children, a sibling due in the same step, the
// game-time root's whole tree. What goes is gone after the pass; what was
// left runs on.
TEST_F(Ck48TimeSource, CallbacksDestroyingTheirTree)
{
    enum What { kSelf, kSelfTree, kParentTree, kChildTree, kSibling, kRootTree };
    for (const What what : {kSelf, kSelfTree, kParentTree, kChildTree, kSibling, kRootTree}) {
        Fresh();
        SCOPED_TRACE(what);
        // parent (tag 1) > middle (tag 2) > leaf (tag 3); sibling (tag 4) beside middle.
        const int32_t parent = Create(1, 1, 1, {Tag(1), TV(-1)});
        const int32_t middle = Create(parent, 1, 1, {Tag(2), TV(-1)});
        const int32_t leaf = Create(middle, 1, 1, {Tag(3), TV(-1)});
        const int32_t sibling = Create(parent, 1, 1, {Tag(4), TV(-1)});
        for (const int32_t ts : {parent, middle, leaf, sibling}) Start(ts);
        bool done = false;
        timesource_test::OnCall() = [&](const std::vector<double>& args) {
            if (done || args.empty() || args[0] != 2) return;
            done = true;
            switch (what) {
            case kSelf: TsCall("time_source_destroy", {TV(middle)}); break;  // refused: it has a child
            case kSelfTree: TsCall("time_source_destroy", {TV(middle), TV(true)}); break;
            case kParentTree: TsCall("time_source_destroy", {TV(parent), TV(true)}); break;
            case kChildTree: TsCall("time_source_destroy", {TV(leaf), TV(true)}); break;
            case kSibling: TsCall("time_source_destroy", {TV(sibling)}); break;
            case kRootTree: TsCall("time_source_destroy", {TV(1), TV(true)}); break;
            }
            // Made inside the call: lives on, runs from the next step.
            Start(Create(1, 1, 1, {Tag(9), TV(-1)}));
        };
        Frames(3);
        const bool parentLives = what != kParentTree && what != kRootTree;
        const bool middleLives = parentLives && what != kSelfTree;
        EXPECT_EQ(Exists(parent), parentLives);
        EXPECT_EQ(Exists(middle), middleLives);
        EXPECT_EQ(Exists(leaf), middleLives && what != kChildTree);
        EXPECT_EQ(Exists(sibling), parentLives && what != kSibling);
        const std::vector<double> tags = Tags();
        EXPECT_EQ(std::count(tags.begin(), tags.end(), 9.0), 2);
        TsCalls().clear();
        Frames(1);
        const std::vector<double> next = Tags();
        EXPECT_EQ(std::count(next.begin(), next.end(), 2.0), middleLives ? 1 : 0);
    }
}

// call_later and call_cancel inside the callback they scheduled, and a
// source reconfigured, reset and stopped inside its own callback.
TEST_F(Ck48TimeSource, CallbacksActingOnTheirOwnSource)
{
    Fresh();
    const int32_t later = static_cast<int32_t>(TsCall("call_later", {TV(1), TV(1), Method(), TV(true)}).Num());
    int32_t calls = 0;
    timesource_test::OnCall() = [&](const std::vector<double>&) {
        if (++calls == 2) TsCall("call_cancel", {TV(later)});
    };
    Frames(5);
    EXPECT_EQ(calls, 2);

    for (const char* act : {"time_source_reconfigure", "time_source_reset", "time_source_stop", "time_source_destroy"}) {
        Fresh();
        SCOPED_TRACE(act);
        const int32_t ts = Create(1, 1, 1, {Tag(5), TV(-1)});
        Start(ts);
        int32_t n = 0;
        timesource_test::OnCall() = [&](const std::vector<double>&) {
            if (++n != 1) return;
            if (std::string(act) == "time_source_reconfigure")
                TsCall(act, {TV(ts), TV(2), TV(1), Method(), Tag(6), TV(1)});
            else
                TsCall(act, {TV(ts)});
        };
        Frames(4);
        EXPECT_GE(n, 1);
    }
}

}  // namespace Ck48TimeSourceEdges
