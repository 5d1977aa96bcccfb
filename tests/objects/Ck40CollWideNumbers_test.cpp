// The collision, placement and distance built-ins given a target, list or
// object number past the int32 range: such a number names no object,
// instance or list, where its low word named one (2^32 + 1 was object 1,
// -3 - 2^32 every instance and 2^32 + a list's index that list).
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Array.h"
#include "library/DsList.h"

namespace Ck40Coll {

using testval::Num;

// Adding or subtracting this leaves the low 32 bits of an id as they were: 4294967296 + 1 is
// 4294967297, whose low word is 1. A double holds the sums used here exactly, so the tests miss
// the range and not the precision.
constexpr double kWideWord = 4294967296.0;  // 2^32
// The values are positions in the ObjectDef list that SetUp loads, so the two orders must agree.
constexpr int32_t WIDE_ASKER = 0, WIDE_TARGET = 1;

struct Ck40CollWideNumbers : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // A fatal failure inside a helper only leaves that helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({objtest::ObjectDef{"asker"}, objtest::ObjectDef{"target"}}));
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        BoxGameTest::TearDown();
    }
    // Wraps target numbers in an array value, the other form in which a target can be given. The
    // array is resized first because the items are then written in place.
    static RValue Targets(std::vector<double> items)
    {
        RValue v;
        RefArray* a = RValue_InitArray(&v);
        Array_Resize(a, static_cast<int32_t>(items.size()));
        for (size_t k = 0; k < items.size(); ++k) a->items[k] = Num(items[k]);
        return v;
    }
    int32_t list = -1;
};

// Both instances stand on one spot, so a miss can only come from the target number. The first row
// is the control, showing that each call does find the target when it is named properly.
TEST_F(Ck40CollWideNumbers, ATargetPastTheInt32RangeNamesNothing)
{
    CInstance* self = Make(WIDE_ASKER, 100, 100);
    CInstance* target = Make(WIDE_TARGET, 100, 100);
    struct Case {
        const char* what;
        double target;
        bool named;  // names the target instance
    } cases[] = {
        {"the object", WIDE_TARGET, true},
        {"the object past the range", kWideWord + WIDE_TARGET, false},
        {"the instance past the range", kWideWord + target->m_id, false},
        {"every instance past the range", -3 - kWideWord, false},
        {"other past the range", -2 - kWideWord, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -4 is noone, the answer when nothing is hit.
        const int32_t hit = c.named ? target->m_id : -4;
        const double meets = c.named ? 1.0 : 0.0;
        EXPECT_EQ(objcheck::Hit("collision_point", {Num(100), Num(100), Num(c.target), Num(0), Num(1)}, self), hit);
        EXPECT_EQ(objcheck::Hit("collision_rectangle",
                                {Num(95), Num(95), Num(105), Num(105), Num(c.target), Num(0), Num(1)}, self),
                  hit);
        EXPECT_EQ(objcheck::Hit("collision_circle", {Num(100), Num(100), Num(4), Num(c.target), Num(0), Num(1)}, self),
                  hit);
        EXPECT_EQ(objcheck::Hit("collision_line",
                                {Num(90), Num(100), Num(110), Num(100), Num(c.target), Num(0), Num(1)}, self),
                  hit);
        // The same number as the one element of an array, which has to be refused there too.
        EXPECT_EQ(objcheck::Hit("collision_point", {Num(100), Num(100), Targets({c.target}), Num(0), Num(1)}, self),
                  hit);
        EXPECT_EQ(objcheck::Hit("instance_place", {Num(100), Num(100), Num(c.target)}, self), hit);
        EXPECT_EQ(objcheck::Hit("instance_position", {Num(100), Num(100), Num(c.target)}, self), hit);
        // Here target is handed over next to self, giving the row made from -2 an instance that
        // its low word could have named.
        EXPECT_EQ(objcheck::Real("place_meeting", {Num(102), Num(100), Num(c.target)}, self, target), meets);
        EXPECT_EQ(objcheck::Real("place_empty", {Num(102), Num(100), Num(c.target)}, self), 1.0 - meets);
        EXPECT_EQ(objcheck::Real("position_meeting", {Num(100), Num(100), Num(c.target)}, self, target), meets);
        // The answer is the number of instances found: 1 for the target, as self is left out by
        // the notme argument.
        EXPECT_EQ(objcheck::Real(
                      "collision_rectangle_list",
                      {Num(95), Num(95), Num(105), Num(105), Num(c.target), Num(0), Num(1), Num(list), Num(0)}, self),
                  c.named ? 1.0 : 0.0);
        // Empties the list of what the named row found, so that the next row starts from nothing.
        DsList_ClearLocked(list);
        // Overlapping boxes are 0 apart; 1000000 is the answer when the target names no instance.
        EXPECT_EQ(objcheck::Real("distance_to_object", {Num(c.target)}, self), c.named ? 0.0 : 1000000.0);
    }
}

TEST_F(Ck40CollWideNumbers, AListPastTheInt32RangeIsNoList)
{
    CInstance* self = Make(WIDE_ASKER, 100, 100);
    Make(WIDE_TARGET, 100, 100);
    // The low word is the index of the live list: with list 0 this is 4294967296, which cut to 32
    // bits gives 0 again.
    const double wide = kWideWord + list;
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"collision_point_list", {100, 100, WIDE_TARGET, 0, 1, wide, 0}},
        {"collision_rectangle_list", {95, 95, 105, 105, WIDE_TARGET, 0, 1, wide, 0}},
        {"collision_circle_list", {100, 100, 4, WIDE_TARGET, 0, 1, wide, 0}},
        {"collision_ellipse_list", {95, 95, 105, 105, WIDE_TARGET, 0, 1, wide, 0}},
        {"collision_line_list", {90, 100, 110, 100, WIDE_TARGET, 0, 1, wide, 0}},
        {"instance_place_list", {100, 100, WIDE_TARGET, wide, 0}},
        {"instance_position_list", {100, 100, WIDE_TARGET, wide, 0}},
    };
    // Every row has the target within reach, so a call that took the low word would add it to the
    // list. The size check therefore proves more than the error text does: nothing was written
    // before the refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = ReportedScriptError([&] {
            RValue r = CallBuiltinOnNumbers(c.name, c.args, self);
            RValue_Release(&r);
        });
        EXPECT_NE(error.find("Data structure with index does not exist"), std::string::npos) << error;
        EXPECT_EQ(DsList_GetOrError(list)->Size(), 0);
    }
}

TEST_F(Ck40CollWideNumbers, PositionChangeIntoAnObjectPastTheInt32RangeIsRefused)
{
    CInstance* self = Make(WIDE_ASKER, 100, 100);
    // position_change acts on what lies at the point, so both askers are candidates. Had
    // 4294967297 been cut to 1, they would have become targets.
    CInstance* other = Make(WIDE_ASKER, 100, 100);
    const std::string error = ReportedScriptError([&] {
        RValue r = CallBuiltinOnNumbers("position_change", {100, 100, kWideWord + WIDE_TARGET, 0}, self);
        RValue_Release(&r);
    });
    EXPECT_NE(error.find("Asking to change into non-existing object"), std::string::npos) << error;
    EXPECT_EQ(self->m_objectIndex, WIDE_ASKER);
    EXPECT_EQ(other->m_objectIndex, WIDE_ASKER);
}

}  // namespace Ck40Coll
