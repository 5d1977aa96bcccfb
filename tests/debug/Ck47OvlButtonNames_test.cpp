// The global variables that hold the functions of debug view buttons are
// numbered from 0 in each game a process runs: the follow-on game's first
// button holds its function in "@@DbgRef0@@", as the first game's did.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "Ck47OvlNextGame.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"

namespace Ck47OvlButtonNames {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Ck47OvlButtonNames : Ck47OvlNextGame::Ck47OvlNextGameTest {
    // A button whose action is a method of show_debug_message bound to the global scope.
    static void AddFunctionButton(const char* label)
    {
        int32_t row = -1;
        ASSERT_TRUE(Function_Find("show_debug_message", &row));
        Discard(CallBuiltin("dbg_button", {Str(label), CallBuiltin("method", {GlobalScope(), Num(row)})}));
    }
    static bool GlobalExists(const std::string& name)
    {
        RValue r = CallBuiltin("variable_global_exists", {Str(name.c_str())});
        const bool exists = RValue_AsReal(&r) != 0;
        RValue_Release(&r);
        return exists;
    }
};

TEST_F(Ck47OvlButtonNames, EachGameNumbersItsButtonFunctionsFromZero)
{
    AddFunctionButton("first game");
    AddFunctionButton("first game again");
    EXPECT_TRUE(GlobalExists("@@DbgRef0@@"));
    EXPECT_TRUE(GlobalExists("@@DbgRef1@@"));

    NextGame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(GlobalExists("@@DbgRef0@@"));

    AddFunctionButton("next game");
    AddFunctionButton("next game again");
    EXPECT_TRUE(GlobalExists("@@DbgRef0@@"));
    EXPECT_TRUE(GlobalExists("@@DbgRef1@@"));
    EXPECT_FALSE(GlobalExists("@@DbgRef2@@"));
    EXPECT_FALSE(GlobalExists("@@DbgRef3@@"));
}

}  // namespace Ck47OvlButtonNames
