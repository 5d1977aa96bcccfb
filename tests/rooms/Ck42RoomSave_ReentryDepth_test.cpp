// An instance's depth over a persistent room left and entered again.
#include <gtest/gtest.h>

#include "Check31LayGame.h"

namespace Ck42RoomSave {

using namespace check31lay;
using testval::Num;
using testval::Str;

double Ck42RoomSave_Depth(double id)
{
    return Check31LayGame::Check31Lay_Call("variable_instance_get", {Num(id), Str("depth")});
}

// Alone on a layer made at its depth and moved by less than 20, the layer
// follows the instance and the instance keeps its fraction, in the room and
// through a save; the next visit of the room took the fraction away.
TEST_F(Check31LayGame, Ck42RoomSaveAFractionalDepthOutlivesAVisitElsewhere)
{
    Step(2);
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayRedId), Str("depth"), Num(-30)});
    Step(1);
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayRedId), Str("depth"), Num(-40.5)});
    Step(1);
    ASSERT_EQ(Ck42RoomSave_Depth(kCheck31LayRedId), -40.5);
    Check31Lay_Goto(1);
    Step(1);
    Check31Lay_Goto(0);
    Step(1);
    EXPECT_EQ(Ck42RoomSave_Depth(kCheck31LayRedId), -40.5);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed);
}

}  // namespace Ck42RoomSave
