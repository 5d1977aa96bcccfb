// Edge arguments of the string built-ins as game code passes them.
#include <cmath>
#include <string>

#include "MathBuiltinFixture.h"

namespace Ck42Strings {

struct Ck42StringsEdges : LibraryTest {};

// A NaN max splits is no count at or below 0: the text is split at every
// delimiter, as with no count at all; counts at or below 0 still give the
// whole first argument.
TEST_F(Ck42StringsEdges, NaNMaxSplitsSplitsWithoutLimit)
{
    struct Case {
        double maxSplits;
        const char* split;     // of "a,b,c," at ","
        const char* splitExt;  // of "a,b;c," at ";" or ","
    };
    const Case cases[] = {
        {std::nan(""), "[ \"a\",\"b\",\"c\" ]", "[ \"a\",\"b\",\"c\" ]"},
        {-std::nan(""), "[ \"a\",\"b\",\"c\" ]", "[ \"a\",\"b\",\"c\" ]"},
        {INFINITY, "[ \"a\",\"b\",\"c\" ]", "[ \"a\",\"b\",\"c\" ]"},
        {1, "[ \"a\",\"b,c,\" ]", "[ \"a\",\"b;c,\" ]"},
        {0, "[ \"a,b,c,\" ]", "[ \"a,b;c,\" ]"},
        {-INFINITY, "[ \"a,b,c,\" ]", "[ \"a,b;c,\" ]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(Call("string_split", {S("a,b,c,"), S(","), B(true), N(c.maxSplits)})), c.split)
            << c.maxSplits;
        EXPECT_EQ(Show(Call("string_split_ext", {S("a,b;c,"), A({S(";"), S(",")}), B(true), N(c.maxSplits)})),
                  c.splitExt)
            << c.maxSplits;
    }
}

}  // namespace Ck42Strings
