// Sources made under a parent that had no children for a while (its clocks
// are not fed then): they count from their creation, by both units, and the
// nearest rule ends their period on the step closest to it.
#include <vector>

#include "TimeSourceTest.h"

namespace timesource_idleparent {

using namespace timesource_test;

struct Check27Tsrc_IdleParent : TimeSourceFixture {
    static int32_t Make(int32_t parent, double period, int32_t units, double tag, int64_t reps, int32_t expiry)
    {
        return static_cast<int32_t>(TsCall("time_source_create", {TV(parent), TV(period), TV(units), Method(), Tag(tag),
                                                                  TV(static_cast<double>(reps)), TV(expiry)})
                                        .Num());
    }
    static void Start(int32_t index) { TsCall("time_source_start", {TV(index)}); }
    static std::vector<int32_t> StepsOf(double tag)
    {
        std::vector<int32_t> out;
        for (const TsRecord& r : TsCalls())
            if (!r.args.empty() && r.args[0] == tag) out.push_back(r.step);
        return out;
    }
};

// A parent left without children for some steps, then given a child, losing
// it and given another: each child's first period counts from its creation.
TEST_F(Check27Tsrc_IdleParent, ChildrenOfAnIdleParentCountFromTheirCreation)
{
    struct Case {
        int32_t units;
        double period;
        int32_t expiry;
        int32_t stepsToFire;
    };
    // 0.05 s = 3 steps of 16,667 us (the nearest rule too: two steps leave
    // 16,666 us, nearer the third step's end than the second's).
    const Case cases[] = {{1, 3, 1, 3}, {0, 0.05, 1, 3}, {0, 0.05, 0, 3}, {0, 0.04, 0, 2}, {1, 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "units " << c.units << " period " << c.period << " expiry " << c.expiry);
        TimeSource_FreeAll();
        TsCalls().clear();
        TsStep() = 0;
        for (int32_t parentUnits : {0, 1}) {
            const int32_t parent = Make(1, 5, parentUnits, 0, -1, 1);
            Frames(7);
            int32_t child = Make(parent, c.period, c.units, 1, 1, c.expiry);
            Start(child);
            const int32_t made = TsStep();
            Frames(c.stepsToFire + 2);
            ASSERT_EQ(StepsOf(1), (std::vector<int32_t>{made + c.stepsToFire}));
            TsCall("time_source_destroy", {TV(child)});
            Frames(4);
            child = Make(parent, c.period, c.units, 2, 1, c.expiry);
            Start(child);
            const int32_t remade = TsStep();
            Frames(c.stepsToFire + 2);
            ASSERT_EQ(StepsOf(2), (std::vector<int32_t>{remade + c.stepsToFire}));
            TsCall("time_source_destroy", {TV(parent), TV(true)});
            TsCalls().clear();
        }
    }
}

}  // namespace timesource_idleparent
