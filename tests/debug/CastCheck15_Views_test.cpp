// A debug view button on a variable holding a number that names no function
// (not a number, infinite, past the integer range), drawn by the runner's
// frames with the overlay shown: the number reads as the most negative id,
// no function, as for any value that is not callable, instead of being
// converted to an id in a way the machine leaves undefined.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Views.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct CastCheck15Views : OverlayGameTest {
    static RValue CastCheck15Global()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void CastCheck15Drop(RValue r) { RValue_Release(&r); }
};

}  // namespace

TEST_F(CastCheck15Views, AButtonOnANumberPastTheIntegersNamesNoFunction)
{
    RValue big;
    RValue_InitInt64(&big, int64_t{1} << 40);
    const RValue values[] = {Num(std::numeric_limits<double>::quiet_NaN()), Num(std::numeric_limits<double>::infinity()),
                             Num(-1e300), Num(3e9), big};
    for (const RValue& value : values) {
        SCOPED_TRACE(RValue_AsReal(&value));
        DebugView_Reset();
        RValue held;
        RValue_CopyConstruct(&held, &value);
        CastCheck15Drop(CallBuiltin("variable_global_set", {Str("act"), held}));
        RValue ref = CallBuiltin("ref_create", {CastCheck15Global(), Str("act")});
        CastCheck15Drop(CallBuiltin("dbg_view", {Str("Acts"), testval::Bool(true), Num(10), Num(30), Num(300), Num(200)}));
        RValue button;
        RValue_CopyConstruct(&button, &ref);
        CastCheck15Drop(CallBuiltin("dbg_button", {Str("Go"), button}));
        ShowOverlay(true);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
        const std::string error = ReportedScriptError([] {
            for (int i = 0; i < 2; ++i) EXPECT_TRUE(Run_Step()) << "frame " << i;
        });
        EXPECT_EQ(error, "");
        RValue_Release(&ref);
    }
    RValue_Release(&big);
}
