// string_split and string_split_ext of a text with more segments than an
// array holds: the split is refused (reported, the result an empty array)
// before the segments are gathered, not after gigabytes of copies of them;
// dropping the empty ones keeps such a split within an array's length.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"
#include "core/Array.h"

namespace Ck40Str {

struct Ck40StrSplits : LibraryTest {};

TEST_F(Ck40StrSplits, MoreSegmentsThanAnArrayHoldsAreRefusedBeforeTheyAreGathered)
{
    // One delimiter more than an array has elements: two segments past it.
    RValue* commas = &Call("string_repeat", {S(","), N((double)ARRAY_MAX_LENGTH + 1)});
    ASSERT_EQ(Real("string_byte_length", {commas}), (double)ARRAY_MAX_LENGTH + 1);
    RValue* comma = S(",");
    RValue* list = A({S(";"), S(",")});
    const std::string report = "Array size " + std::to_string(ARRAY_MAX_LENGTH + 1) + " is too large (at most " +
                               std::to_string(ARRAY_MAX_LENGTH) + " elements)";
    {
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        EXPECT_EQ(ReportOf([&] { Call("string_split", {commas, comma}); }), report);
        EXPECT_EQ(ReportOf([&] { Call("string_split_ext", {commas, list}); }), report);
        g_ErrorSuppress = true;
        RValue& quiet = Call("string_split", {commas, comma});
        g_ErrorSuppress = false;
        ASSERT_EQ(KindOf(&quiet), (uint32_t)VALUE_ARRAY);
        EXPECT_EQ(quiet.pRefArray->length, 0);
        // Without the empty segments nothing is left.
        EXPECT_EQ(Show(Call("string_split", {commas, comma, B(true)})), "[  ]");
        EXPECT_EQ(Show(Call("string_split_ext", {commas, list, B(true)})), "[  ]");
    }

    // Splits that fit give their segments as before.
    EXPECT_EQ(Show(Call("string_split", {S("a,b,"), comma})), "[ \"a\",\"b\",\"\" ]");
    EXPECT_EQ(Show(Call("string_split", {S(",a,,b,"), comma, B(true)})), "[ \"a\",\"b\" ]");
    EXPECT_EQ(Show(Call("string_split", {S("a,b,c"), comma, B(false), N(1)})), "[ \"a\",\"b,c\" ]");
    EXPECT_EQ(Show(Call("string_split_ext", {S("a;b,c"), list, B(false), N(1)})), "[ \"a\",\"b,c\" ]");
    EXPECT_EQ(Show(Call("string_split_ext", {S(";é,\xC3;"), list, B(true)})), "[ \"é\",\"\xC3;\" ]");
}

}  // namespace Ck40Str
