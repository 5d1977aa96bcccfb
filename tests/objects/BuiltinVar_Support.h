// Reading and writing built-in variables by name through the table, for the
// built-in variable tests.
#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "core/Variable_BuiltIn.h"
#include "runner/Run_Startup.h"

namespace objtest {

struct BuiltinVarTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        GameTest::TearDown();
    }
    static int32_t Id(const char* name)
    {
        int32_t id = Variable_BuiltIn_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }
    // The value a row reads, as a double (NaN when it is not a number).
    static double Real(const char* name, CInstance* self, int32_t index = NO_ARRAY_INDEX)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Id(name), index, &r);
        double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
    static RValue Value(const char* name, CInstance* self, int32_t index = NO_ARRAY_INDEX)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Id(name), index, &r);
        return r;  // callers release
    }
    static bool Set(const char* name, CInstance* self, double v, int32_t index = NO_ARRAY_INDEX)
    {
        RValue value;
        RValue_InitReal(&value, v);
        return Variable_SetBuiltIn(self, Id(name), index, &value);
    }
    static bool SetValue(const char* name, CInstance* self, RValue* v, int32_t index = NO_ARRAY_INDEX)
    {
        return Variable_SetBuiltIn(self, Id(name), index, v);
    }
};

// A game of the objects, the game built-ins in the table (in place of the
// variable rows' own).
struct GameBuiltinsTest : BuiltinVarTest {
    virtual std::vector<std::optional<ObjectDef>> Objects() const = 0;
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame(Objects()));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        BuiltinVarTest::TearDown();
    }
};

}  // namespace objtest
