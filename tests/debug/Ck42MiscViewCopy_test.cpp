// A debug view section's Copy of a value whose JSON text no string can hold
// (an array holding one array twice at every level): its JSON used to be
// built whole, taking all memory. The value is left out with a line on the
// error console, and the section's other values are copied.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "debug/Debug_Views.h"

namespace Ck42Misc {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Ck42MiscViewCopy : OverlayGameTest {
    static RValue Global()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void Let(RValue r) { RValue_Release(&r); }
};

TEST_F(Ck42MiscViewCopy, AValueWhoseTextNoStringCanHoldIsLeftOutOfTheCopy)
{
    // Forty levels, a string of a mebibyte at the bottom: 2^40 strings
    // written out, 80 values held.
    RValue level;
    RValue_InitString(&level, std::string(size_t(1) << 20, 'a').c_str());
    for (int i = 0; i < 40; ++i) {
        RValue outer;
        RefArray* a = RValue_InitArray(&outer);
        Array_Resize(a, 2);
        for (int k = 0; k < 2; ++k) RValue_Assign(Array_ItemPtr(a, k), &level);
        RValue_Release(&level);
        level = outer;
    }
    RValue held;
    RValue_CopyConstruct(&held, &level);
    Let(CallBuiltin("variable_global_set", {Str("history"), held}));
    Let(CallBuiltin("variable_global_set", {Str("lives"), Num(2)}));
    Let(CallBuiltin("dbg_view", {Str("Stats"), testval::Bool(true)}));
    Let(CallBuiltin("dbg_section", {Str("Values")}));
    Let(CallBuiltin("dbg_text_input", {CallBuiltin("ref_create", {Global(), Str("history")})}));
    Let(CallBuiltin("dbg_slider", {CallBuiltin("ref_create", {Global(), Str("lives")})}));
    DBGSection* section = DebugView_List().back()->sections.back();
    ASSERT_EQ(section->controls.size(), 2u);

    ConsoleCapture console;
    std::string copied;
    {
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        EXPECT_EQ(ReportedScriptError([&] { copied = section->CopyText(); }), "");
    }
    EXPECT_EQ(copied.find("history"), std::string::npos) << copied.substr(0, 200);
    EXPECT_NE(copied.find("\"lives\":2.0"), std::string::npos) << copied.substr(0, 200);
    EXPECT_NE(
        std::string(console.error.Text()).find("Copy: the value of history would be longer than a string can hold\n"),
        std::string::npos)
        << console.error.Text();
    RValue_Release(&level);
}

}  // namespace Ck42Misc
