// static_get of a script id as game code calls it, across the games one
// process runs (a follow-on game named by "-exit" loads in the same process).
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Script.h"

using namespace testgame;

namespace {

struct CoreCheck9Statics : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        LoadTestGame();
    }
    // The game goes as at its end and the same game is loaded again.
    void ReloadGame()
    {
        CompiledGameTest::TearDown();
        CompiledGameTest::SetUp();
        LoadTestGame();
    }
    ZBObjectBase* StaticsOf(double id)
    {
        RValue arg = testval::Num(id);
        RValue* args[1] = {&arg};
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, 1, Function_FindBuiltin("static_get"), args);
        ZBObjectBase* found = KindOf(&result) == VALUE_STRUCT ? result.pObj : nullptr;
        RValue_Release(&result);
        return found;
    }
};

// Each game's script gets its own static struct: the lookup by id kept
// answering with the first game's struct (freed with that game).
TEST_F(CoreCheck9Statics, StaticGetOfAScriptIdNamesTheRunningGamesStruct)
{
    const double id = FUNCTION_ID_SCRIPT_BASE + SLOT_ADD;
    ZBObjectBase* first = StaticsOf(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, Script_GetStaticStruct(Script_Get(SLOT_ADD)));
    // An id past the scripts and the code entries of this game: none.
    const double later = FUNCTION_ID_SCRIPT_BASE + 40;
    EXPECT_EQ(StaticsOf(later), nullptr);

    ReloadGame();
    ZBObjectBase* second = StaticsOf(id);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, Script_GetStaticStruct(Script_Get(SLOT_ADD)));
    EXPECT_NE(second, first);
}

}  // namespace
