// A box game of one "walker" object for following paths, stepped as a frame
// steps it: the resource built-ins and the built-in variables set up, a
// 640 x 480 room and no paths before or after.
#pragma once

#include <cmath>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"

namespace pathfollow {

struct PathFollowTest : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({Walker()}));
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        Variable_BuiltIn_Init();
        room->m_width = 640;
        room->m_height = 480;
        Path_FreeAll();
    }
    // The object the walkers are made of (a fixture may give it events).
    virtual objtest::ObjectDef Walker() const { return objtest::ObjectDef{"walker"}; }
    void TearDown() override
    {
        Path_FreeAll();
        Variable_BuiltIn_Free();
        BoxGameTest::TearDown();
    }
    // A built-in variable of self: its number, NaN for anything else.
    static double GetVar(const char* name, CInstance* self)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
    // Sets a built-in variable of self to a number; whether it was set.
    static bool SetVar(const char* name, CInstance* self, double v)
    {
        RValue value;
        RValue_InitReal(&value, v);
        return Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &value);
    }
};

}  // namespace pathfollow
