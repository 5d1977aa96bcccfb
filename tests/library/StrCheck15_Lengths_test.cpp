// The string built-ins whose result is a product of their arguments (every
// match replaced by a long text, a placeholder used many times, one long text
// or delimiter joined many times): a result longer than a string can hold
// (its length is an int32) is reported before any of it is built, and the
// result is the empty text. The calls run under an address-space cap, so that
// a result that is built after all fails there instead of taking gigabytes.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

struct StrCheck15Lengths : LibraryTest {};

TEST_F(StrCheck15Lengths, AResultPastAStringsLengthIsReportedNotBuilt)
{
    // 46341 * 46341 and 15000 * 143166 bytes are just past the largest length.
    const std::string as(46341, 'a'), bs(46341, 'b'), long_(143166, 'c'), piece(16000, 'd');
    std::string placeholders;
    for (int i = 0; i < 15000; ++i) placeholders += "{0}";
    // Arrays as game code makes them: one text held many times, many zeros.
    RValue* pieces = &Call("array_create", {N(134218), S(piece.c_str())});
    RValue* zeros = &Call("array_create", {N(46342), N(0)});
    struct Case {
        const char* name;
        std::vector<RValue*> args;
        const char* report;
    };
    const Case cases[] = {
        {"string_replace_all", {S(as.c_str()), S("a"), S(bs.c_str())},
         "string_replace_all: a result of 2147488281 bytes is more than a string can hold"},
        {"string", {S(placeholders.c_str()), S(long_.c_str())},
         "string: a result of 2147490000 bytes is more than a string can hold"},
        {"string_ext", {S(placeholders.c_str()), A({S(long_.c_str())})},
         "string_ext: a result of 2147490000 bytes is more than a string can hold"},
        {"string_concat_ext", {pieces},
         "string_concat_ext: a result of at least 2147488000 bytes is more than a string can hold"},
        {"string_join_ext", {S(bs.c_str()), zeros},
         "string_join_ext: a result of at least 2147488281 bytes is more than a string can hold"},
        // The arguments of a call made from an array.
        {"method_call", {N(Function_FindBuiltin("string_concat")), pieces},
         "string_concat: a result of at least 2147488000 bytes is more than a string can hold"},
        // The text of a value: the array's brackets, commas and quoted texts.
        {"string", {pieces}, "A value's text of at least 2147490607 bytes is more than a string can hold"},
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const Case& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
        RValue* result = Own();
        std::vector<RValue*> args = c.args;
        EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, *result, (int32_t)args.size(), id, args.data()); }),
                  c.report);
        // With reports returning, the result is the empty text.
        g_ErrorSuppress = true;
        RValue* quiet = Own();
        Builtin_Call(nullptr, nullptr, *quiet, (int32_t)args.size(), id, args.data());
        g_ErrorSuppress = false;
        EXPECT_TRUE(TextOf(*quiet).empty()) << c.name;
    }
    // A text argument made from such a value is refused alike: no text.
    EXPECT_EQ(ReportOf([&] { Call("string_length", {pieces}); }),
              "A value's text of at least 2147490607 bytes is more than a string can hold");
    g_ErrorSuppress = true;
    EXPECT_EQ(Real("string_length", {pieces}), 0.0);
    g_ErrorSuppress = false;
    // Results that fit are made as before.
    EXPECT_EQ(Text("string_replace_all", {S("a-a"), S("a"), S("bcd")}), "bcd-bcd");
    EXPECT_EQ(Text("string", {S("{0}{0}|{1}"), S("xy"), N(3)}), "xyxy|3");
    EXPECT_EQ(Text("string_ext", {S("{1}{0}"), A({S("p"), S("q")})}), "qp");
    EXPECT_EQ(Text("string_concat_ext", {A({S("p"), N(2), S("q")})}), "p2q");
    EXPECT_EQ(Text("string_join_ext", {S(", "), A({S("p"), N(2), S("q")}), N(-1), N(-2)}), "q, 2");
    EXPECT_EQ(Text("string_join", {S("-"), S("p"), N(2), S("q")}), "p-2-q");
    EXPECT_EQ(Text("string_concat", {S("p"), N(2), S("q")}), "p2q");
}

}  // namespace
