// instance_deactivate_region and instance_activate_region with a region
// whose edges are no number: such a region covers no place, yet every
// comparison of the outside test with it was false, so every instance read
// as touching it and inside = true deactivated (or activated) them all.
#include <cmath>
#include <limits>
#include <string>

#include "ConsoleCapture.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check27InstRegion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"caller"}, ObjectDef{"thing"}}));
    }
    static bool Deactivated(const CInstance* i) { return (i->m_instanceFlags & INSTANCE_DEACTIVATED) != 0; }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// {left, top, width, height}: one edge of each is no number.
const double kRegions[][4] = {
    {kNaN, 0, 100, 100},  {0, kNaN, 100, 100}, {0, 0, kNaN, 100},
    {0, 0, 100, kNaN},    {-kInf, 0, kInf, 100},  // right = -inf + inf
    {0, kInf, 100, -kInf},
};

}  // namespace

TEST_F(Check27InstRegion, ARegionOfNoNumberDeactivatesNothing)
{
    CInstance* caller = Make(0, 500, 500);
    CInstance* near = Make(1, 50, 50);
    CInstance* far = Make(1, 3000, 3000);
    for (const auto& r : kRegions) {
        for (double inside : {1.0, 0.0}) {
            SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " inside "
                                            << inside);
            ConsoleCapture console;
            objcheck::Real("instance_deactivate_region",
                           {Num(r[0]), Num(r[1]), Num(r[2]), Num(r[3]), Num(inside), Num(0)}, caller);
            EXPECT_FALSE(Deactivated(caller));
            EXPECT_FALSE(Deactivated(near));
            EXPECT_FALSE(Deactivated(far));
            EXPECT_NE(std::string(console.error.Text()).find("instance_deactivate_region"), std::string::npos);
            UpdateActiveLists();
        }
    }
    // A region that is a number still works.
    objcheck::Real("instance_deactivate_region", {Num(0), Num(0), Num(100), Num(100), Num(1), Num(0)}, caller);
    EXPECT_TRUE(Deactivated(near));
    EXPECT_FALSE(Deactivated(far));
    EXPECT_FALSE(Deactivated(caller));
}

TEST_F(Check27InstRegion, ARegionOfNoNumberActivatesNothing)
{
    CInstance* caller = Make(0, 500, 500);
    CInstance* boxed = Make(1, 50, 50);
    CInstance* bare = Create(1, 60, 60);  // no sprite: tested by its position
    CInstance* far = Make(1, 3000, 3000);
    objcheck::Real("instance_deactivate_object", {Num(1)}, caller);
    UpdateActiveLists();
    for (const auto& r : kRegions) {
        for (double inside : {1.0, 0.0}) {
            SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " inside "
                                            << inside);
            ConsoleCapture console;
            objcheck::Real("instance_activate_region", {Num(r[0]), Num(r[1]), Num(r[2]), Num(r[3]), Num(inside)},
                           caller);
            EXPECT_TRUE(Deactivated(boxed));
            EXPECT_TRUE(Deactivated(bare));
            EXPECT_TRUE(Deactivated(far));
            EXPECT_NE(std::string(console.error.Text()).find("instance_activate_region"), std::string::npos);
            UpdateActiveLists();
        }
    }
    objcheck::Real("instance_activate_region", {Num(0), Num(0), Num(100), Num(100), Num(1)}, caller);
    EXPECT_FALSE(Deactivated(boxed));
    EXPECT_FALSE(Deactivated(bare));
    EXPECT_TRUE(Deactivated(far));
}
