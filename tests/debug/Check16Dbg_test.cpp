// The debug views and the overlay's log as game code drives them: a colour
// control on a variable that holds no colour (NaN, infinities, numbers past
// 64 bits), and a debug message far longer than the log keeps, written in the
// console's pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <imgui.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Check16DbgViews : OverlayGameTest {
    static RValue GlobalStruct()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void Drop(RValue r) { RValue_Release(&r); }
};

// A colour editor on a variable holding NaN, an infinity or a number beyond
// 64 bits converted the number to a 64-bit integer directly: undefined, and
// the end of the game under the sanitizer, in the first frame that drew it.
// Such a number has no colour bits and shows as 0; colours past the int32
// range (alpha 255) still show their own bits.
TEST_F(Check16DbgViews, AColourEditorOnANumberWithNoColourBitsIsDrawn)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e30, -1e30, 4278190335.0};
    Drop(CallBuiltin("dbg_view", {Str("Colours"), testval::Bool(true)}));
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string name = "colour" + std::to_string(i);
        Drop(CallBuiltin("variable_global_set", {Str(name.c_str()), Num(values[i])}));
        RValue ref = CallBuiltin("ref_create", {GlobalStruct(), Str(name.c_str())});
        ASSERT_EQ(KindOf(&ref), static_cast<uint32_t>(VALUE_REF)) << name;
        Drop(CallBuiltin("dbg_colour", {ref}));
    }
    ShowOverlay(true);
    Step(3);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    for (size_t i = 0; i < std::size(values); ++i) {
        RValue now = CallBuiltin("variable_global_get", {Str(("colour" + std::to_string(i)).c_str())});
        const double v = RValue_AsReal(&now);
        EXPECT_TRUE(v == values[i] || (std::isnan(v) && std::isnan(values[i]))) << "drawing writes nothing, " << i;
        RValue_Release(&now);
    }
}

// A debug message of 16 MB reaches the log in the console's pieces of 1,023
// characters with no line break: the log keeps the long line whole (there is
// no break to cut at), and searched it from its start for every piece, time
// growing with the square of the length (minutes here). The search goes on
// from where the last one ended; the first break after the line still cuts.
TEST_F(Check16DbgViews, ALongMessageWrittenInPiecesIsKeptAndCutAtTheNextBreak)
{
    DebugLog_Clear();
    DebugLog_AppendOutput("before\n");
    const std::string piece(1023, 'x');
    constexpr size_t kPieces = 16 * 1024;
    for (size_t i = 0; i < kPieces; ++i) DebugLog_AppendOutput(piece.c_str());
    EXPECT_EQ(DebugLog_Text().size(), 7 + kPieces * piece.size()) << "the line stays until a break allows a cut";
    DebugLog_AppendOutput("\r");  // a break of its own at the end: the line goes
    EXPECT_EQ(DebugLog_Text(), "");
    for (size_t i = 0; i < 40; ++i) DebugLog_AppendOutput(piece.c_str());
    DebugLog_AppendOutput("\n\rlast\n");  // one break of two characters
    EXPECT_EQ(DebugLog_Text(), "last\n");
    DebugLog_Clear();
}

}  // namespace
