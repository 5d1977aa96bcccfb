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

// An infinity or NaN prints its name alone, so its decimals do not lengthen
// its text: they widen its padding as for any number, to the whole width
// (W = total + decimals + 1), however many decimals are asked for.
TEST_F(Ck42StringsEdges, FormatPadsInfinityAndNaNToTheWholeWidth)
{
    struct Case {
        double value, total, decimals;
        std::string want;
    };
    const std::string spaces(255, ' ');
    const Case cases[] = {
        {std::nan(""), 0, 257, spaces},
        {INFINITY, 0, 300, spaces},
        {-INFINITY, 0, 4000000000.0, spaces},
        {INFINITY, 2000, 1, spaces},
        {-INFINITY, 0, 254, std::string(251, ' ') + "-inf"},
        {INFINITY, 10, 2, std::string(10, ' ') + "inf"},
        {-INFINITY, 3, 0, "-inf"},
        // Numbers as before.
        {1.5, 300, 300, spaces},
        {3.14159, 5, 2, "    3.14"},
        {-1.5, 1, 1, "-1.5"},
        {2.5, 1, 300, "2.5" + std::string(252, '0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text("string_format", {N(c.value), N(c.total), N(c.decimals)}), c.want)
            << c.value << " " << c.total << " " << c.decimals;
}

}  // namespace Ck42Strings
