// Preferences that hold a method: each value read back is a method of its
// own, and the methods the game makes of that function are left as they are.
#include <gtest/gtest.h>

#include "RollCheck.h"
#include "TestValues.h"
#include "rooms/Layer.h"

namespace Ck44Rollback {

using namespace rollcheck;
using testval::Num;

struct Ck44RollbackPrefs : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    static RValue UnboundMethod() { return CallBuiltin("method", {testval::Undef(), Num(Function_FindBuiltin("is_struct"))}); }
    // The "n" of the struct a method is bound to, -1 when it is bound to none.
    static double BoundN(const RValue& method)
    {
        RValue self = CallBuiltin("method_get_self", {method});
        const RValue* n = KindOf(&self) == VALUE_STRUCT && self.pObj ? self.pObj->FindValue("n") : nullptr;
        const double v = n && KindOf(n) == VALUE_NUMBER ? n->val : -1;
        RValue_Release(&self);
        return v;
    }
};

// Before, the method read back was the one shared by every unbound method of
// that function: reading the preferences bound all of them to the saved
// struct, and every player's preferences were one and the same method.
TEST_F(Ck44RollbackPrefs, AMethodReadBackIsItsOwnAndLeavesTheGamesMethodsUnbound)
{
    ConsoleCapture quiet;
    RValue before = UnboundMethod();
    ASSERT_EQ(KindOf(&before), VALUE_STRUCT);
    RValue s;
    RValue_InitUndefined(&s);
    RValue_SetNewStruct(&s)->AddReal("n", 2, PROP_DEFAULT);
    RValue bound = CallBuiltin("method", {s, Num(Function_FindBuiltin("is_struct"))});
    ASSERT_EQ(Call("rollback_use_player_prefs", {}), "");
    ASSERT_EQ(Call("rollback_set_player_prefs", {bound}), "");
    ASSERT_EQ(Call("rollback_create_game", {Num(2)}), "");
    RValue p0 = CallBuiltin("rollback_get_player_prefs", {Num(0)});
    RValue p1 = CallBuiltin("rollback_get_player_prefs", {Num(1)});
    ASSERT_EQ(KindOf(&p0), VALUE_STRUCT);
    ASSERT_EQ(KindOf(&p1), VALUE_STRUCT);
    // The preferences come back bound to a struct with n = 2, each its own.
    EXPECT_EQ(BoundN(p0), 2.0);
    EXPECT_EQ(BoundN(p1), 2.0);
    EXPECT_NE(p0.pObj, p1.pObj);
    EXPECT_NE(p0.pObj, before.pObj);
    // The game's unbound methods stay unbound, the one made before and one
    // made now.
    EXPECT_EQ(BoundN(before), -1.0);
    RValue after = UnboundMethod();
    EXPECT_EQ(BoundN(after), -1.0);
    for (RValue* v : {&before, &s, &bound, &p0, &p1, &after}) RValue_Release(v);
}

}  // namespace Ck44Rollback
