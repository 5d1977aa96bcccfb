// string_foreach over a long text visits the characters of its range without
// a table of every character start (four bytes for each character): it runs
// under an address-space cap that such a table passes. Short texts give the
// characters and positions of forward and backward ranges.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

std::string g_ck34StrVisits;

// Records each call as "(character,position)".
void Ck34StrRecordVisit(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_ck34StrVisits += "(" + (argc > 0 ? String_ValueText(&args[0]) : std::string("?")) + "," +
                       (argc > 1 ? String_ValueText(&args[1]) : std::string("?")) + ")";
    RValue_SetReal(&result, 0);
}

struct Ck34StrForeach : LibraryTest {
    void SetUp() override
    {
        LibraryTest::SetUp();
        g_ck34StrVisits.clear();
    }
};

TEST_F(Ck34StrForeach, ALongTextIsWalkedInItsOwnMemory)
{
    // 100 million characters: their starts would take 400 MB.
    constexpr double kCharacters = 100000000.0;
    RValue* text = &Call("string_repeat", {S("a"), N(kCharacters)});
    RValue* f = Fn(Ck34StrRecordVisit);
    RValue* one = N(1);
    RValue* three = N(3);
    RValue* last = N(-1);
    RValue* backTwo = N(-2);
    {
        HugeSizeCap cap(uint64_t(256) << 20);
        ASSERT_TRUE(cap.Active());
        Call("string_foreach", {text, f, one, three});
        Call("string_foreach", {text, f, last, backTwo});
    }
    EXPECT_EQ(g_ck34StrVisits, "(a,1)(a,2)(a,3)(a,100000000)(a,99999999)");
}

TEST_F(Ck34StrForeach, RangesVisitWholeCharacters)
{
    const char* const mixed = "h\xC3\xA9\xF0\x9F\x98\x80z";  // h, e-acute, a 4-byte emoji, z
    struct Case {
        const char* text;
        double position;
        double length;
        const char* want;
    } const cases[] = {
        {"abc", -1, -2, "(c,3)(b,2)"},
        {"abc", 2, 10, "(b,2)(c,3)"},
        {"abc", 0, 2, "(a,1)(b,2)"},  // 0 stays the first character
        {"abc", 10, 2, ""},
        {"abc", 10, -2, "(c,3)(b,2)"},  // past the end, backward: from the last one
        {"abc", -10, -2, "(a,1)"},
        {"abc", 3, -1e18, "(c,3)(b,2)(a,1)"},
        {mixed, -1, -10, "(z,4)(\xF0\x9F\x98\x80,3)(\xC3\xA9,2)(h,1)"},
        {mixed, 2, 2, "(\xC3\xA9,2)(\xF0\x9F\x98\x80,3)"},
        {"a\xC3", -1, -2, "(\xC3,2)(a,1)"},  // a last character cut short by the end
        {"", 1, 5, ""},
    };
    for (const Case& c : cases) {
        g_ck34StrVisits.clear();
        Call("string_foreach", {S(c.text), Fn(Ck34StrRecordVisit), N(c.position), N(c.length)});
        EXPECT_EQ(g_ck34StrVisits, c.want) << c.text << " from " << c.position << " for " << c.length;
    }
    g_ck34StrVisits.clear();
    Call("string_foreach", {S("xy"), Fn(Ck34StrRecordVisit)});
    EXPECT_EQ(g_ck34StrVisits, "(x,1)(y,2)");
}

}  // namespace
