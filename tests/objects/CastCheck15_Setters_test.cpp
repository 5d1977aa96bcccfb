// The instance variables that hold an integer (alarm, layer, path_endaction,
// timeline_index), written by name through the table with a number that is
// not one, infinite or past the integer range: each holds the most negative
// integer (what such a number converts to everywhere else in the engine)
// instead of a conversion the machine leaves undefined, except
// path_endaction, held as path_start holds it; a number in range is
// truncated (alarm, layer) or rounded (the others) as before.
#include <climits>
#include <cmath>
#include <limits>

#include "BuiltinVar_Support.h"
#include "objects/Instance.h"
#include "objects/Instance_Variables.h"

using namespace objtest;

namespace {

struct CastCheck15Setters : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
    void TearDown() override
    {
        g_InstanceVariableServices = {};
        BuiltinVarTest::TearDown();
    }
};

constexpr double kCastCheck15Outside[] = {std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          1e300,
                                          -1e300,
                                          3e9,
                                          -3e9};

}  // namespace

TEST_F(CastCheck15Setters, IntegerRowsHoldTheLowestIntegerForNumbersOutsideTheirRange)
{
    CInstance* i = Create(0);
    // No layer is of any kind here: the row keeps the id and reads -1.
    g_InstanceVariableServices.layerKind = [](int32_t) { return 0; };
    for (double v : kCastCheck15Outside) {
        SCOPED_TRACE(v);
        EXPECT_TRUE(Set("alarm", i, v, 3));
        EXPECT_EQ(Real("alarm", i, 3), INT32_MIN);
        // path_endaction is held at the nearest end, as path_start holds its
        // end action (no number is 0): every such action stops all the same.
        EXPECT_TRUE(Set("path_endaction", i, v));
        EXPECT_EQ(Real("path_endaction", i), std::isnan(v) ? 0 : v > 0 ? INT32_MAX : INT32_MIN);
        EXPECT_TRUE(Set("timeline_index", i, v));
        EXPECT_EQ(Real("timeline_index", i), INT32_MIN);
        EXPECT_TRUE(Set("layer", i, v));
        EXPECT_EQ(i->m_layerId, INT32_MIN);
        EXPECT_EQ(Real("layer", i), -1.0);  // no layer
    }
    // In range: as before.
    Set("alarm", i, -7.9, 3);
    EXPECT_EQ(Real("alarm", i, 3), -7);
    Set("path_endaction", i, 2.5);
    EXPECT_EQ(Real("path_endaction", i), 2);
    Set("timeline_index", i, -3.6);
    EXPECT_EQ(Real("timeline_index", i), -4);
    Set("layer", i, 2147483647.5);
    EXPECT_EQ(i->m_layerId, INT32_MAX);
}
