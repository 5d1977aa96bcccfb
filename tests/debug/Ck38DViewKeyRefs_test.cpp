// Debug references indexed by another reference whose value is no index:
// neither the whole variable nor the whole array is read or written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"

namespace Ck38DView {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Ck38DViewKeyRefs : OverlayGameTest {
    static DebugRef* RefOf(const RValue& handle) { return Ref_Get(static_cast<int32_t>(handle.bits & 0xffffffffu)); }
};

// A key holding NaN or a number past the int32 range converts to the mark
// that means "no index": the variable indexed by it read as the whole array,
// and a write through it (a slider moved) replaced the array by a number.
// Both reference shapes indexed by a key now fail for such a key; an index
// the key gives is still followed.
TEST_F(Ck38DViewKeyRefs, AKeyThatGivesNoIndexNeitherReadsNorWrites)
{
    Discard(CallBuiltin("variable_global_set", {Str("ck38_arr"), CallBuiltin("json_parse", {Str("[10,20,30]")})}));
    RValue key = CallBuiltin("ref_create", {GlobalScope(), Str("ck38_key")});
    RValue whole = CallBuiltin("ref_create", {GlobalScope(), Str("ck38_arr")});
    RValue byKey = CallBuiltin("ref_create", {GlobalScope(), Str("ck38_arr"), Dup(key)});
    RValue elementByKey = CallBuiltin("ref_create", {Dup(whole), Dup(key)});
    Discard(CallBuiltin("dbg_slider", {Dup(byKey), Num(0), Num(40)}));
    Discard(CallBuiltin("dbg_watch", {Dup(elementByKey)}));
    ShowOverlay(true);
    for (const double k : {static_cast<double>(NAN), 1e12, -1e12, -2147483648.0}) {
        SCOPED_TRACE(k);
        Discard(CallBuiltin("variable_global_set", {Str("ck38_key"), Num(k)}));
        Step(2);
        for (const RValue* handle : {&byKey, &elementByKey}) {
            EXPECT_EQ(DebugView_WatchText(RefOf(*handle)), "Unable to evaluate");
            RValue v = Num(5);
            EXPECT_FALSE(RefOf(*handle)->Set(&v));
        }
        EXPECT_EQ(DebugView_WatchText(RefOf(whole)), "[ 10,20,30 ]");
    }
    Discard(CallBuiltin("variable_global_set", {Str("ck38_key"), Num(2)}));
    for (const RValue* handle : {&byKey, &elementByKey}) EXPECT_EQ(DebugView_WatchText(RefOf(*handle)), "30");
    RValue v = Num(7);
    EXPECT_TRUE(RefOf(byKey)->Set(&v));
    EXPECT_EQ(DebugView_WatchText(RefOf(whole)), "[ 10,20,7 ]");
    for (RValue* r : {&key, &whole, &byKey, &elementByKey}) RValue_Release(r);
}

}  // namespace Ck38DView
