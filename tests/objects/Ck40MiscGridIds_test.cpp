// The copies between ds grids and motion-planning grids given a grid id that
// no int32 holds: 2^32 + g or NaN names no grid, where grid g (or 0) of
// either kind was overwritten.
#include <cmath>
#include <string>

#include "../core/ValueTest.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/MotionPlanning.h"

using namespace objtest;
using testval::Num;

namespace Ck40MiscGridIds {

constexpr double kTwo32 = 4294967296.0;

struct Ck40MiscGridIds : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}}));
        EnterBuiltinArea(BUILTIN_AREA_DS);  // the ds_grid built-ins
    }
};

TEST_F(Ck40MiscGridIds, CopiesNameNoGridPastTheInt32Range)
{
    RValue ds = CallBuiltin("ds_grid_create", {Num(1), Num(1)});
    const double d = ds.v32;
    RValue_Release(&ds);
    const int32_t mp = MotionGrid_Create(0, 0, 1, 1, 8, 8);
    ASSERT_GE(mp, 0);
    const double m = mp;
    CallBuiltin("ds_grid_set", {Num(d), Num(0), Num(0), Num(5)});
    auto dsCell = [d] {
        RValue v = CallBuiltin("ds_grid_get", {Num(d), Num(0), Num(0)});
        const double cell = RValue_AsReal(&v);
        RValue_Release(&v);
        return cell;
    };
    struct Case {
        const char* name;
        double first, second;
    };
    const Case cases[] = {
        {"ds_grid_to_mp_grid", d, kTwo32 + m},   {"ds_grid_to_mp_grid", kTwo32 + d, m},
        {"ds_grid_to_mp_grid", d, std::nan("")}, {"mp_grid_to_ds_grid", kTwo32 + m, d},
        {"mp_grid_to_ds_grid", m, kTwo32 + d},   {"mp_grid_to_ds_grid", std::nan(""), d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.first << ", " << c.second);
        const std::string report = ReportOf([&] { CallBuiltin(c.name, {Num(c.first), Num(c.second)}); });
        EXPECT_NE(report.find("Invalid source or destination grid"), std::string::npos) << report;
        EXPECT_EQ(MotionGrid_Get(mp)->Cell(0, 0), 0);  // not blocked
        EXPECT_EQ(dsCell(), 5);
    }
    // The grids themselves copy.
    CallBuiltin("ds_grid_to_mp_grid", {Num(d), Num(m)});
    EXPECT_NE(MotionGrid_Get(mp)->Cell(0, 0), 0);
    CallBuiltin("mp_grid_to_ds_grid", {Num(m), Num(d)});
    EXPECT_NE(dsCell(), 5);
    MotionGrid_Destroy(mp);
}

}  // namespace Ck40MiscGridIds
