// Counts that game code hands string_repeat in other kinds than a plain
// number (an int64, a text of digits) are held past the int32 range as a
// number's are: 2^32 + 1 copies are too many (reported), not the one copy of
// a wrapped count, and 2^31 copies are not the empty text of a negative one.
#include <cstdint>
#include <string>

#include "MathBuiltinFixture.h"

namespace Ck40Str {

struct Ck40StrCounts : LibraryTest {
    RValue* I64(int64_t v)
    {
        RValue* r = Own();
        RValue_InitInt64(r, v);
        return r;
    }
};

TEST_F(Ck40StrCounts, RepeatCountsPastTheInt32RangeAreRefusedInEveryKind)
{
    struct Refused {
        const char* what;
        RValue* count;
        const char* report;
    };
    const Refused refused[] = {
        {"int64 2^32 + 1", I64(4294967297LL),
         "string_repeat: 4294967296 copies of a 2-byte text are more than a string can hold"},
        {"int64 2^31", I64(2147483648LL),
         "string_repeat: 2147483648 copies of a 2-byte text are more than a string can hold"},
        {"text 2^32 + 1", S("4294967297"),
         "string_repeat: 4294967296 copies of a 2-byte text are more than a string can hold"},
        {"number 2^32 + 1", N(4294967297.0),
         "string_repeat: 4294967296 copies of a 2-byte text are more than a string can hold"},
        {"number 1e12", N(1e12), "string_repeat: 4294967296 copies of a 2-byte text are more than a string can hold"},
    };
    for (const Refused& c : refused) {
        RValue* text = S("ab");
        EXPECT_EQ(ReportOf([&] { Call("string_repeat", {text, c.count}); }), c.report) << c.what;
        g_ErrorSuppress = true;
        EXPECT_EQ(Text("string_repeat", {text, c.count}), "") << c.what;
        g_ErrorSuppress = false;
    }

    // Counts inside the range, and those at or below none, as before.
    struct Made {
        RValue* count;
        std::string want;
    };
    const Made made[] = {
        {I64(3), "ababab"},       {S("2"), "abab"},       {I64(0), ""},     {I64(-4294967297LL), ""},
        {N(NAN), ""},           {N(-1e12), ""},   {B(true), "ab"},
        {N(2.9), "abab"},
    };
    for (const Made& c : made) EXPECT_EQ(ReportOf([&] { Call("string_repeat", {S("ab"), c.count}); }), "") << Show(*c.count);
    for (const Made& c : made) EXPECT_EQ(Text("string_repeat", {S("ab"), c.count}), c.want) << Show(*c.count);
}

}  // namespace Ck40Str
