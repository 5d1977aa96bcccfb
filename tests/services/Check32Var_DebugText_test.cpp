// show_debug_message and show_debug_message_ext given a format whose filled
// text no string can hold: reported before the text is made.
#include <gtest/gtest.h>

#include <string>

#include "HugeSizeCap.h"
#include "ServicesTestUtil.h"
#include "core/Array.h"

using namespace services_test;

namespace {

struct Check32VarDebugText : ServicesTest {};

// 64 placeholders of a 40 MB text fill to 2.5 GB, past the 2^31 - 1 bytes a
// string holds. The text was built whole (and then printed): past the memory
// the process can have, the allocation ended it.
TEST_F(Check32VarDebugText, AFilledTextPastAStringsLengthIsReportedBeforeItIsMade)
{
    std::string format;
    for (int i = 0; i < 64; ++i) format += "{0}";
    V big(std::string(40u << 20, 'w').c_str());
    V values;
    RValue_InitArray(&values.v);
    Array_SetValueDirect(&values.v, &big.v, nullptr, 0);
    ConsoleSwap release(g_pReleaseConsole);
    std::string plain, ext;
    {
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        plain = ReportOf([&] { Call("show_debug_message", {V(format.c_str()), big}); });
        ext = ReportOf([&] { Call("show_debug_message_ext", {V(format.c_str()), values}); });
    }
    EXPECT_NE(plain.find("show_debug_message"), std::string::npos) << plain;
    EXPECT_NE(plain.find("more than a string can hold"), std::string::npos) << plain;
    EXPECT_NE(ext.find("more than a string can hold"), std::string::npos) << ext;
    EXPECT_TRUE(release.console.pieces.empty());

    // A text a string can hold is still printed whole.
    Call("show_debug_message", {V("{0}|{0}"), V("ab")});
    ASSERT_EQ(release.console.pieces.size(), 1u);
    EXPECT_EQ(release.console.pieces[0], "ab|ab\n");
}

}  // namespace
