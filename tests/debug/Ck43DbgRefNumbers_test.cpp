// ref_create given numbers that no int32 holds (NaN, an infinity, one past
// 2^32) for its target, its variable id or its element index: they name what
// they say (nothing), never what their low 32 bits would name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"

namespace Ck43Dbg {

using namespace overlaygame;
using testval::Num;
using testval::Str;

constexpr double kTwo32 = 4294967296.0;

struct Ck43DbgRefNumbers : OverlayGameTest {
    static std::string WatchOf(const RValue& handle)
    {
        return DebugView_WatchText(Ref_Get(static_cast<int32_t>(handle.bits & 0xffffffffu)));
    }
};

// An element index past 2^32 read the element its low 32 bits name (2^32 + 1
// read element 1), NaN read element 0 and -2^31 the whole array; a control on
// such a reference wrote there. Every one of them now names no element, as a
// negative index does, and an index the array has is still read.
TEST_F(Ck43DbgRefNumbers, AnIndexNoInt32HoldsNamesNoElement)
{
    Discard(CallBuiltin("variable_global_set", {Str("ck43_arr"), CallBuiltin("json_parse", {Str("[10,20,30]")})}));
    RValue whole = CallBuiltin("ref_create", {GlobalScope(), Str("ck43_arr")});
    ASSERT_EQ(KindOf(&whole), VALUE_REF);
    for (const double index : {kTwo32 + 1, kTwo32 * 8 + 2, static_cast<double>(NAN), static_cast<double>(INFINITY),
                               -kTwo32 + 1, -2147483648.0}) {
        SCOPED_TRACE(index);
        RValue fixed = CallBuiltin("ref_create", {GlobalScope(), Str("ck43_arr"), Num(index)});
        RValue element = CallBuiltin("ref_create", {Dup(whole), Num(index)});
        for (const RValue* handle : {&fixed, &element}) {
            ASSERT_EQ(KindOf(handle), VALUE_REF);
            EXPECT_EQ(WatchOf(*handle), "Unable to evaluate");
            RValue v = Num(5);
            EXPECT_FALSE(Ref_Get(static_cast<int32_t>(handle->bits & 0xffffffffu))->Set(&v));
        }
        EXPECT_EQ(WatchOf(whole), "[ 10,20,30 ]");
        RValue_Release(&fixed);
        RValue_Release(&element);
    }
    RValue fixed = CallBuiltin("ref_create", {GlobalScope(), Str("ck43_arr"), Num(1)});
    RValue element = CallBuiltin("ref_create", {Dup(whole), Num(2)});
    EXPECT_EQ(WatchOf(fixed), "20");
    EXPECT_EQ(WatchOf(element), "30");
    for (RValue* r : {&whole, &fixed, &element}) RValue_Release(r);
}

// A variable id or an instance id past 2^32 named the variable or instance
// its low 32 bits name; NaN as the target took the first instance of object
// 0. They are reported as no target or no variable, and make no reference.
TEST_F(Ck43DbgRefNumbers, ATargetOrVariableIdNoInt32HoldsMakesNoReference)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    ASSERT_EQ(KindOf(&inst), VALUE_REF);
    const double id = static_cast<int32_t>(inst.bits & 0xffffffffu);
    Discard(CallBuiltin("variable_instance_set", {Dup(inst), Str("ck43_lives"), Num(4)}));
    const double hash = CallBuiltinResult("variable_get_hash", {Str("ck43_lives")});
    ASSERT_GT(id, 0);
    ASSERT_GE(hash, 0);

    struct Case {
        const char* what;
        RValue target, variable;
    };
    Case cases[] = {
        {"instance id + 2^32", Num(id + kTwo32), Str("ck43_lives")},
        {"NaN target", Num(NAN), Str("ck43_lives")},
        {"variable id + 2^32", Dup(inst), Num(hash + kTwo32)},
        {"NaN variable id", Dup(inst), Num(NAN)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue ref;
        RValue_InitUndefined(&ref);
        const std::string error = ReportedScriptError([&] { ref = CallBuiltin("ref_create", {c.target, c.variable}); });
        EXPECT_NE(error.find("Unable to create a ref"), std::string::npos) << error;
        EXPECT_EQ(KindOf(&ref), VALUE_UNDEFINED) << WatchOf(ref);
        RValue_Release(&ref);
    }
    // The ids themselves still name them.
    RValue byId = CallBuiltin("ref_create", {Num(id), Num(hash)});
    ASSERT_EQ(KindOf(&byId), VALUE_REF);
    EXPECT_EQ(WatchOf(byId), "4");
    RValue_Release(&byId);
    RValue_Release(&inst);
}

}  // namespace Ck43Dbg

namespace Ck43Dbg {

struct Ck43DbgViewNumbers : OverlayGameTest {};

// A view's place and size past 2^32 were their low 32 bits: 2^32 + 100 placed the view at 100, 2^32 - 1 read as -1 (no place
// given) and a width of 2^32 + 10 made a view 10 pixels wide. They are held
// at the ends of the int32 range.
TEST_F(Ck43DbgViewNumbers, APlaceOrSizePast2To32IsHeldNotWrapped)
{
    RValue view = CallBuiltin("dbg_view", {Str("ck43_far"), testval::Bool(true), Num(kTwo32 + 100), Num(kTwo32 - 1),
                                           Num(kTwo32 + 10), Num(-kTwo32 - 20)});
    ASSERT_EQ(KindOf(&view), VALUE_PTR);
    const auto* v = static_cast<const DBGView*>(view.ptr);
    EXPECT_EQ(v->x, INT32_MAX);
    EXPECT_EQ(v->y, INT32_MAX);
    EXPECT_EQ(v->width, INT32_MAX);
    EXPECT_EQ(v->height, INT32_MIN);
    RValue near = CallBuiltin("dbg_view", {Str("ck43_near"), testval::Bool(true), Num(10), Num(20), Num(300), Num(200)});
    const auto* n = static_cast<const DBGView*>(near.ptr);
    EXPECT_EQ(n->x, 10);
    EXPECT_EQ(n->y, 20);
    EXPECT_EQ(n->width, 300);
    EXPECT_EQ(n->height, 200);

    RValue_Release(&near);
    RValue_Release(&view);
}

}  // namespace Ck43Dbg

namespace Ck43Dbg {

struct Ck43DbgButtonNumbers : OverlayGameTest {
    static double Instances()
    {
        RValue n = CallBuiltin("instance_number", {Num(0)});
        const double v = RValue_AsReal(&n);
        RValue_Release(&n);
        return v;
    }
};

// A button's width and height past 2^32 were their low 32 bits: a button of
// 2^32 + 40 by 2^32 + 30 was drawn 40 x 30 in the view's corner, and a click
// in the middle of the view missed it. Held, the button fills the view.
TEST_F(Ck43DbgButtonNumbers, ASizePast2To32IsHeldNotWrapped)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    RValue copier = CallBuiltin("method", {Dup(inst), Num(Function_FindBuiltin("instance_copy"))});
    ASSERT_EQ(KindOf(&copier), static_cast<uint32_t>(VALUE_STRUCT));
    Discard(CallBuiltin("dbg_view", {Str("ck43_tools"), testval::Bool(true), Num(10), Num(30), Num(300), Num(200)}));
    Discard(CallBuiltin("dbg_button", {Str("ck43_copy"), Dup(copier), Num(kTwo32 + 40), Num(kTwo32 + 30)}));
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
    Step(2);
    ASSERT_EQ(Instances(), 1);
    const std::string error = ReportedScriptError([] {
        Click(200, 170);
        Step(2);
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(Instances(), 2) << "the click in the view missed the button";
    RValue_Release(&copier);
    RValue_Release(&inst);
}

}  // namespace Ck43Dbg
