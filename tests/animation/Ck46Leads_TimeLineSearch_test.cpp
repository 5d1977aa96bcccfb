// The moment searches of a timeline at a time of no number: no moment is at
// or after it (the count) nor at or before it (-1). Both gave 0, the first
// moment, which a step to such a time took for a bound it passed.
#include <cmath>
#include <limits>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "animation/TimeLine.h"

using namespace objtest;

namespace {

ds_test::V Ck46LeadsTlCall(const char* name, std::vector<ds_test::V> args = {})
{
    return ds_test::Call(name, std::move(args));
}

struct Ck46LeadsTimeLineSearch : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(Ck46LeadsTimeLineSearch, ATimeOfNoNumberIsAfterAndBeforeNoMoment)
{
    ds_test::V line = Ck46LeadsTlCall("timeline_add");
    for (int step : {10, 20, 30})
        Ck46LeadsTlCall("timeline_moment_add_script", {line, ds_test::V(step), ds_test::V(100000 + step)});
    const CTimeLine* t = TimeLine_Get(line.Index());
    ASSERT_NE(t, nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    struct {
        double t;
        int32_t atOrAfter, atOrBefore;
    } cases[] = {{std::nan(""), 3, -1}, {-std::nan(""), 3, -1}, {inf, 3, 2}, {-inf, 0, -1}, {30, 2, 2}, {10, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(t->FindMoment(c.t), c.atOrAfter) << c.t;
        EXPECT_EQ(t->FindMomentAtOrBefore(c.t), c.atOrBefore) << c.t;
    }
}
