// A loaded instance keeps the depth it was saved with: one whose depth game
// code set in the saving step (its move to that depth still to come) moves
// there after the load as it would have in the saving game, and one that
// sits alone at a fractional depth on the layer made for it keeps it.
#include <gtest/gtest.h>

#include <vector>

#include "Check31LayGame.h"

namespace Ck37Save {

using namespace check31lay;
using testval::Num;
using testval::Str;

double Ck37Save_Depth(int32_t id)
{
    return Check31LayGame::Check31Lay_Call("variable_instance_get", {Num(id), Str("depth")});
}

}  // namespace Ck37Save

using check31lay::Check31LayGame;

TEST_F(Check31LayGame, Ck37SaveADepthSetInTheSavingStepIsTakenAfterTheLoad)
{
    using namespace Ck37Save;
    Step(2);
    ASSERT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen) << "the green one is placed last, on top";
    const int32_t save = Check31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
    // Set in the event that saves: the red one goes in front at the next
    // list update.
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayRedId), Str("depth"), Num(-50)});
    Check31Lay_Call("game_save_buffer", {Num(save)});
    Step(1);
    ASSERT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed) << "the saving game";
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayRedId), Str("depth"), Num(0)});
    Step(1);
    ASSERT_EQ(ScreenPixelAt(48, 48), kCheck31LayGreen);

    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    EXPECT_EQ(Ck37Save_Depth(kCheck31LayRedId), -50.0);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed) << "the loaded game";
    Step(1);
    EXPECT_EQ(Ck37Save_Depth(kCheck31LayRedId), -50.0);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed);
    Check31Lay_Call("buffer_delete", {Num(save)});
}

TEST_F(Check31LayGame, Ck37SaveAFractionalDepthComesBack)
{
    using namespace Ck37Save;
    Step(2);
    // Alone on a layer made at depth -30, moved by less than 20: the layer
    // follows it to -40 and the instance keeps its fraction.
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayRedId), Str("depth"), Num(-30)});
    Step(1);
    Check31Lay_Call("variable_instance_set", {Num(kCheck31LayRedId), Str("depth"), Num(-40.5)});
    Step(1);
    ASSERT_EQ(Ck37Save_Depth(kCheck31LayRedId), -40.5);
    const int32_t save = Check31Lay_Id("buffer_create", {Num(1024), Num(1), Num(1)});
    Check31Lay_Call("game_save_buffer", {Num(save)});
    Check31Lay_Call("game_load_buffer", {Num(save)});
    Step(1);
    EXPECT_EQ(Ck37Save_Depth(kCheck31LayRedId), -40.5);
    EXPECT_EQ(ScreenPixelAt(48, 48), kCheck31LayRed);
    Check31Lay_Call("buffer_delete", {Num(save)});
}
