// Time sources whose callbacks make, destroy, restart, reconfigure and cancel
// sources of every tree at random while the update passes run (with
// collections between them): after every frame the trees the built-ins show
// hold exactly the sources the engine counts and each listed child names the
// source that lists it. A source still pending destruction (marked after its
// parent's pass went by it) is hidden from the built-ins and gone a frame later.
#include <random>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"

namespace timesource_churn {

using namespace timesource_test;

struct Check21Time_CallbackChurn : TimeSourceFixture {
    std::mt19937 rng;
    std::vector<int32_t> made;  // every index handed out, live or not
    long fired = 0;

    int32_t Int(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
    // A root (0, 1 or the call_later root 2) or any index made so far.
    int32_t AnyIndex()
    {
        const int32_t k = Int(0, static_cast<int32_t>(made.size()) + 2);
        return k < 3 ? k : made[static_cast<size_t>(k - 3)];
    }
    void Keep(const TV& index)
    {
        if (index.Num() >= 0) made.push_back(static_cast<int32_t>(index.Num()));
    }

    void RandomAct()
    {
        const TV period(Int(0, 4) * 0.02);
        const TV units(Int(0, 1));
        try {
            switch (Int(0, 14)) {
            case 0: Keep(TsCall("time_source_create", {TV(AnyIndex()), period, units, Method()})); break;
            case 1:
                Keep(TsCall("time_source_create",
                            {TV(AnyIndex()), period, units, Method(), NoArgs(), TV(Int(0, 1) ? -1 : Int(1, 3)),
                             TV(Int(0, 1))}));
                break;
            case 2: TsCall("time_source_destroy", {TV(AnyIndex())}); break;
            case 3: TsCall("time_source_destroy", {TV(AnyIndex()), TV(true)}); break;
            case 4:
            case 5: TsCall("time_source_start", {TV(AnyIndex())}); break;
            case 6: TsCall("time_source_stop", {TV(AnyIndex())}); break;
            case 7: TsCall("time_source_pause", {TV(AnyIndex())}); break;
            case 8: TsCall("time_source_resume", {TV(AnyIndex())}); break;
            case 9: TsCall("time_source_reset", {TV(AnyIndex())}); break;
            case 10:
                TsCall("time_source_reconfigure",
                       {TV(AnyIndex()), period, units, Method(), NoArgs(), TV(-1), TV(Int(0, 1))});
                break;
            case 11: Keep(TsCall("call_later", {period, units, Method(), TV(Int(0, 1) == 1)})); break;
            case 12: TsCall("call_cancel", {TV(AnyIndex())}); break;
            case 13: TsCall("time_source_get_children", {TV(AnyIndex())}); break;
            case 14: GC_Collect(); break;
            }
        } catch (const ZBTXSException&) {
            // A refused argument inside a try block; the trees stay as they were.
        }
    }

    static bool Pending(int32_t index)
    {
        for (int32_t root = 0; root < 3; ++root)
            if (CTimeSource* s = TimeSource_Root(root)->FindByIndex(index))
                return s->GetKind() >= TS_KIND_CONFIGURABLE &&
                       static_cast<CConfigurableTimeSource*>(s)->IsPendingDestruction();
        return false;
    }
    static bool Anywhere(int32_t index)
    {
        for (int32_t root = 0; root < 3; ++root)
            if (TimeSource_Root(root)->FindByIndex(index)) return true;
        return false;
    }

    std::vector<int32_t> pending;  // seen pending after the last frame

    // Walks a tree through time_source_get_children; the number of sources below.
    int32_t Walk(int32_t index)
    {
        TV children = Get("time_source_get_children", index);
        EXPECT_EQ(KindOf(&children.v), VALUE_ARRAY) << index;
        if (KindOf(&children.v) != VALUE_ARRAY) return 0;
        int32_t n = 0;
        const RefArray* a = children.v.pRefArray;
        for (int32_t i = 0; i < a->length; ++i) {
            const int32_t child = static_cast<int32_t>(a->items[i].val);
            ++n;
            if (Pending(child)) {
                // Its subtree goes with it.
                EXPECT_EQ(Get("time_source_exists", child).Num(), 0) << child;
                pending.push_back(child);
                continue;
            }
            EXPECT_NE(Get("time_source_exists", child).Num(), 0) << child;
            EXPECT_EQ(Get("time_source_get_parent", child).Num(), index) << child;
            n += Walk(child);
        }
        return n;
    }
};

TEST_F(Check21Time_CallbackChurn, TheTreesStayWholeWhateverTheCallbacksDo)
{
    ConsoleCapture quiet;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        rng.seed(seed);
        made.clear();
        pending.clear();
        TimeSource_FreeAll();
        OnCall() = [this](const std::vector<double>&) {
            ++fired;
            for (int32_t k = Int(0, 3); k > 0; --k) RandomAct();
        };
        for (int32_t i = 0; i < 30; ++i) RandomAct();
        for (int32_t f = 0; f < 120; ++f) {
            // Some frames bring no time, some no game step.
            const bool step = f % 5 != 3;
            Frame(f % 7 == 0 ? 0 : kStepUs, step);
            if (f % 3 == 0) RandomAct();
            // Only an update pass deletes what is pending.
            if (!step) continue;
            for (int32_t gone : pending) ASSERT_FALSE(Anywhere(gone)) << gone << " at frame " << f;
            pending.clear();
            int32_t live = 0;
            for (CConfigurableTimeSource* c : TimeSource_Root(2)->GetChildren()) {
                ++live;
                if (c->IsPendingDestruction()) pending.push_back(c->GetIndex());
            }
            const int32_t reached = Walk(0) + Walk(1);
            // Pending subtrees are counted by the engine whole.
            for (int32_t p : pending)
                for (int32_t root = 0; root < 2; ++root)
                    if (CTimeSource* s = TimeSource_Root(root)->FindByIndex(p)) live += s->CountTree() - 1;
            ASSERT_EQ(reached + live, TimeSource_CountLive()) << "frame " << f;
        }
        OnCall() = nullptr;
    }
    // The callbacks did run (and act) throughout.
    EXPECT_GT(fired, 10000);
}

}  // namespace timesource_churn
