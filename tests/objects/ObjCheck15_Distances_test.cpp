// distance_to_point and distance_to_object with an argument whose valueOf
// moves self: the distance is the one from where self now is (self's box was
// brought up to date before the argument was read, and measured stale).
#include <functional>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Struct.h"

using namespace objtest;
using testval::Num;

namespace {

std::function<double()> g_ObjCheck15DistanceValue;

void F_ObjCheck15DistanceValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&r, g_ObjCheck15DistanceValue ? g_ObjCheck15DistanceValue() : 0);
}

RValue ObjCheck15DistanceStruct(std::function<double()> value)
{
    g_ObjCheck15DistanceValue = std::move(value);
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_ObjCheck15DistanceValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    return v;
}

struct ObjCheck15Distances : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}, ObjectDef{"mark"}}));
    }
    void TearDown() override
    {
        g_ObjCheck15DistanceValue = nullptr;
        objcheck::BoxGameTest::TearDown();
    }
};

}  // namespace

TEST_F(ObjCheck15Distances, ADistanceIsMeasuredFromWhereTheArgumentMovedSelf)
{
    // Boxes from 8 left of the position to 8 right of it.
    CInstance* self = Make(0, 100, 100);
    Make(1, 200, 100);
    // The point (100, 100) read after self moved to (300, 100): 300 - 8 - 100.
    RValue x = ObjCheck15DistanceStruct([self] {
        self->SetPosition(300, 100);
        return 100.0;
    });
    EXPECT_EQ(objcheck::Real("distance_to_point", {x, Num(100)}, self), 192.0);
    // Back at (100, 100), the object read after self moved to (180, 100):
    // its box's left edge (192) then lies 4 past self's right edge (188).
    self->SetPosition(100, 100);
    objcheck::Real("distance_to_point", {Num(0), Num(0)}, self);  // the box made at (100, 100)
    RValue target = ObjCheck15DistanceStruct([self] {
        self->SetPosition(180, 100);
        return 1.0;
    });
    EXPECT_EQ(objcheck::Real("distance_to_object", {target}, self), 4.0);
}
