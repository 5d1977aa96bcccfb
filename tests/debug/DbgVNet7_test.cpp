// dbg_drop_down called through the table with an array element whose
// toString is game code that cuts the values array while the names are
// made: the drop-down is built from the values the call was given.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "NativeMember.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "debug/Debug_Views.h"
#include "library/Function_Array.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

RValue g_DbgVNet7Values;  // the values array the toString below cuts

void F_DbgVNet7CutToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_SetLength(g_DbgVNet7Values.pRefArray, 1);
    RValue_Release(&r);
    RValue_InitString(&r, "cut");
}

// A struct whose toString cuts the values array.
RValue DbgVNet7_Cutter()
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "toString", F_DbgVNet7CutToString);
    return v;
}

// An array of the values given (each taken over).
RValue DbgVNet7_Array(std::initializer_list<RValue> items)
{
    RValue a;
    RValue_InitArray(&a);
    int32_t i = 0;
    for (RValue item : items) {
        Array_SetValueDirect(&a, &item, nullptr, i++);
        RValue_Release(&item);
    }
    return a;
}

struct DbgVNet7Views : OverlayGameTest {};

}  // namespace

TEST_F(DbgVNet7Views, DropDownValuesCutByANameKeepTheirElements)
{
    struct Case {
        const char* what;
        bool namesGiven;  // else the values are their own names, the cutter first among them
    };
    const Case cases[] = {{"names array", true}, {"values as names", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DebugView_Reset();
        RValue_Release(&g_DbgVNet7Values);
        RValue values = c.namesGiven ? DbgVNet7_Array({Str("first value"), Str("second value"), Str("third value")})
                                     : DbgVNet7_Array({DbgVNet7_Cutter(), Str("second value"), Str("third value")});
        RValue_CopyConstruct(&g_DbgVNet7Values, &values);
        RValue ref = CallBuiltin("ref_create", {CallBuiltin("json_parse", {Str("{\"pick\": 0}")}), Str("pick")});
        std::vector<RValue> args{ref, values};
        if (c.namesGiven) args.push_back(DbgVNet7_Array({DbgVNet7_Cutter(), Str("b"), Str("c")}));
        RValue none = CallBuiltin("dbg_drop_down", std::move(args));
        RValue_Release(&none);
        // The cut happened, and the drop-down still has all three values.
        EXPECT_EQ(g_DbgVNet7Values.pRefArray->length, 1);
        RValue third = Str("third value");
        ASSERT_FALSE(DebugView_List().empty());
        const DBGControl* dropDown = nullptr;
        for (DBGView* view : DebugView_List())
            for (DBGSection* section : view->sections)
                for (DBGControl* control : section->controls) dropDown = control;
        ASSERT_NE(dropDown, nullptr);
        EXPECT_EQ(DebugView_DropDownIndex(dropDown, &third), 2);
        RValue_Release(&third);
    }
    RValue_Release(&g_DbgVNet7Values);
    DebugView_Reset();
}
