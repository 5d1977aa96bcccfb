/*
 * Runs the string built-ins by name and compares their results, error reports and callback traces
 * with fixed expectations, then checks the UTF-8 routines directly. Most tests hold a table or a
 * run of calls whose results are turned into text or a number, so one line shows both the input
 * and the rule it pins. Callback tests share the Calls list, which has to be cleared before each
 * call whose trace is compared. The re-entry tests share one array pointer, which Victim sets, a
 * struct's toString reads and TearDown clears.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "library/Function_Array.h"
#include "library/Utf8.h"
#include "platform/MemoryManager.h"

namespace {

using StringTest = LibraryTest;

// One entry for each run of F_Record. Nothing empties it between tests, so a test clears it before
// the call it wants to observe.
std::vector<std::string> Calls;

void F_Record(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string entry;
    // The comma goes before each argument but the first, so the arguments "a" and 1 are recorded
    // as "a,1" and a call without arguments as an empty entry.
    for (int32_t i = 0; i < argc; ++i) entry += (i ? "," : "") + String_ValueText(&args[i]);
    Calls.push_back(entry);
}

TEST_F(StringTest, ValueTextUsesTheNumberRule)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers inside the int64 range print without decimals, all other finite ones with two.
    // So 1e20, though whole, gets ".00" because it is past int64, while -2^63 is the lowest int64
    // and prints bare. A fraction that rounds to nothing keeps its sign (-0.004 gives "-0.00"),
    // but negative zero counts as the whole number 0.
    const Case cases[] = {{7, "7"},          {7.5, "7.50"},  {-0.004, "-0.00"}, {1e20, "100000000000000000000.00"},
                          {-0.0, "0"},       {0.1, "0.10"},  {1.0 / 3, "0.33"}, {-9223372036854775808.0, "-9223372036854775808"},
                          {NAN, "NaN"},      {INFINITY, "inf"}, {-INFINITY, "-inf"}};
    for (const Case& c : cases) EXPECT_EQ(Text("string", {N(c.value)}), c.text) << c.value;
    EXPECT_EQ(Text("string", {B(true)}), "1");
    EXPECT_EQ(Text("string", {U()}), "undefined");
    EXPECT_EQ(Text("string", {Nums({1, 2})}), "[ 1,2 ]");
    // Texts are quoted only inside an array; the same kind of value passed alone, as in the last
    // check, comes out bare.
    EXPECT_EQ(Text("string", {A({S("a"), N(1.5)})}), "[ \"a\",1.50 ]");
    EXPECT_EQ(Text("string", {Nums({})}), "[  ]");
    EXPECT_EQ(Text("string", {S("x")}), "x");
}

TEST_F(StringTest, PlaceholderFormatting)
{
    EXPECT_EQ(Text("string", {S("{1}-{0}"), S("a"), S("b")}), "b-a");
    // A placeholder whose number has no argument stays in the text as written: here only {0} has
    // one.
    EXPECT_EQ(Text("string", {S("{2}"), S("a")}), "{2}");
    // Only the exact spelling counts. A leading zero, a space inside the braces or a brace that is
    // never closed makes it plain text, which is copied through.
    EXPECT_EQ(Text("string", {S("{0}{0} {00} { 0} {"), N(5)}), "55 {00} { 0} {");
    // Doubled braces are no escape: the inner {0} is replaced and the outer pair stays.
    EXPECT_EQ(Text("string", {S("{{0}}"), S("x")}), "{x}");
    EXPECT_EQ(Text("string", {S("é{0}é"), N(2.5)}), "é2.50é");
    EXPECT_EQ(Text("string_ext", {S("{0}{0}"), Nums({5})}), "55");
    EXPECT_EQ(Text("string_ext", {S("{1}/{0}"), A({S("a"), Nums({1})})}), "[ 1 ]/a");
    EXPECT_EQ(ReportOf([&] { Call("string_ext", {N(1), Nums({})}); }), "string_ext :: argument 0 is not a string");
    EXPECT_EQ(ReportOf([&] { Call("string_ext", {S("x"), N(1)}); }), "string_ext :: argument 1 is not an array");

    // Argument numbers past 9 use the longer placeholders.
    std::vector<RValue*> args{S("{10}|{1}")};
    for (int i = 0; i < 11; ++i) args.push_back(N(i * 10));
    std::vector<const char*> texts;
    for (int i = 0; i < 11; ++i) texts.push_back(i == 10 ? "ten" : "n");
    // {10} has to be read as number ten, not as {1} with something after it. Only entry 10 holds
    // "ten", so a wrong split of the digits would show in the result.
    EXPECT_EQ(String_FormatArgs("{10}|{1}", texts.data(), 11), "ten|n");
}

TEST_F(StringTest, StringFormatPadsAndRounds)
{
    // The field is the total plus the decimals plus one for the point: 5 + 2 + 1 = 8, so the four
    // characters of 3.14 get four spaces before them. With no decimals the point is not counted,
    // and 42 in a total of 3 gets one space.
    EXPECT_EQ(Text("string_format", {N(3.14159), N(5), N(2)}), "    3.14");
    EXPECT_EQ(Text("string_format", {N(42), N(3), N(0)}), " 42");
    // The width is a minimum: 1 + 1 + 1 = 3 is less than the four characters of -1.5, and nothing
    // is cut off.
    EXPECT_EQ(Text("string_format", {N(-1.5), N(1), N(1)}), "-1.5");
    // Negative sizes act as 0, so there is neither padding nor a fraction. The tie 2.5 goes to the
    // even neighbour, 2.
    EXPECT_EQ(Text("string_format", {N(2.5), N(-4), N(-1)}), "2");
    EXPECT_EQ(Text("string_format", {S("abc"), N(5), N(2)}), "abc");
    EXPECT_EQ(Text("string_format", {N(1), N(1000), N(0)}).size(), 255u);  // capped
    // A total and decimals whose sum passes the integers' top: held there
    // (padding, capped), not wrapped round to a left-aligned width.
    EXPECT_EQ(Text("string_format", {N(1), N(2147483647), N(1)}), std::string(255, ' '));
}

TEST_F(StringTest, MultiByteCharactersCountAsOnePosition)
{
    // The two texts differ in size by encoding only: é takes two bytes, so five characters make
    // six bytes. In the next text the characters take 1, 3, 4 and 1 bytes and still count as four.
    EXPECT_EQ(Real("string_length", {S("héllo")}), 5);
    EXPECT_EQ(Real("string_byte_length", {S("héllo")}), 6);
    EXPECT_EQ(Real("string_length", {S("a€😀b")}), 4);
    EXPECT_EQ(Text("string_char_at", {S("héllo"), N(2)}), "é");
    EXPECT_EQ(Text("string_char_at", {S("a€😀b"), N(3)}), "😀");
    // Positions start at 1. Position 0 is taken as the first character, while one past the end
    // gives an empty text.
    EXPECT_EQ(Text("string_char_at", {S("abc"), N(0)}), "a");
    EXPECT_EQ(Text("string_char_at", {S("abc"), N(4)}), "");
    EXPECT_EQ(Real("string_ord_at", {S("a€b"), N(2)}), 0x20AC);
    // Position 4 of a three-character text is its end and gives 0; anything further gives -1, so a
    // caller can tell the two apart. Positions below 1 read the first character.
    EXPECT_EQ(Real("string_ord_at", {S("abc"), N(4)}), 0);
    EXPECT_EQ(Real("string_ord_at", {S("abc"), N(5)}), -1);
    EXPECT_EQ(Real("string_ord_at", {S("abc"), N(-3)}), 'a');
    EXPECT_EQ(Text("string_copy", {S("abcdef"), N(0), N(2)}), "ab");
    EXPECT_EQ(Text("string_copy", {S("abc"), N(3), N(10)}), "c");
    EXPECT_EQ(Text("string_copy", {S("abc"), N(5), N(1)}), "");
    EXPECT_EQ(Text("string_copy", {S("h€llo"), N(2), N(2)}), "€l");
    EXPECT_EQ(Text("string_delete", {S("abcdef"), N(2), N(3)}), "aef");
    EXPECT_EQ(Text("string_delete", {S("a€b"), N(2), N(1)}), "ab");
    // Unlike string_copy, which moves a start of 0 up to 1, string_delete leaves the text
    // unchanged when the position is outside it.
    EXPECT_EQ(Text("string_delete", {S("abc"), N(0), N(1)}), "abc");
    EXPECT_EQ(Text("string_delete", {S("abc"), N(9), N(1)}), "abc");
    // An insert position outside the text is moved to the nearest end, so the inserted text is not
    // dropped.
    EXPECT_EQ(Text("string_insert", {S("X"), S("abc"), N(10)}), "abcX");
    EXPECT_EQ(Text("string_insert", {S("X"), S("é€"), N(2)}), "éX€");
    EXPECT_EQ(Text("string_insert", {S("X"), S("abc"), N(-5)}), "Xabc");
    // é is the bytes C3 A9, so byte 2 is A9. The next two checks show that a position past the end
    // reads the last byte, and that an empty text gives 0.
    EXPECT_EQ(Real("string_byte_at", {S("é"), N(2)}), 0xA9);
    EXPECT_EQ(Real("string_byte_at", {S("ab"), N(9)}), 'b');
    EXPECT_EQ(Real("string_byte_at", {S(""), N(1)}), 0);
    // Only the low byte of the value is stored: 0x158 leaves 0x58, which is 'X'. Storing 0 in the
    // next check ends the text at that place.
    EXPECT_EQ(Text("string_set_byte_at", {S("abc"), N(2), N(0x158)}), "aXc");
    EXPECT_EQ(Text("string_set_byte_at", {S("abc"), N(2), N(0)}), "a");
    EXPECT_EQ(ReportOf([&] { Call("string_set_byte_at", {S("abc"), N(4), N(65)}); }),
              "string_set_byte_at : index beyond end of string");
}

TEST_F(StringTest, InvalidUtf8NeverReadsPastTheEnd)
{
    // Lead bytes whose sequence the end cuts short; each text lives in a block
    // of its exact size, so a read past the zero would be caught by the sanitizer.
    const char* texts[] = {"\xF0", "a\xE2\x82", "\xC3", "\xFF\xFF", "\x80\x80\x80"};
    for (const char* t : texts) {
        RValue* v = S(t);
        double length = Real("string_length", {v});
        // However broken the bytes are, a character uses up at least one of them, so the count
        // cannot be more than the byte length.
        EXPECT_LE(length, (double)strlen(t));
        // The results of these calls are not compared, since damaged text has no single right
        // answer here; they run for the reads they make.
        Call("string_char_at", {v, N(2)});
        Call("string_copy", {v, N(1), N(10)});
        Call("string_ord_at", {v, N(1)});
        Call("string_count", {S("a"), v});
        Call("string_upper", {v});
        Call("string_trim", {v});
        Call("string_pos", {S("\x82"), v});
        Call("string_last_pos", {S("x"), v});
        Call("string_replace_all", {v, S("\xE2"), S("-")});
        Call("string_split", {v, S("\x82")});
    }
    const char* cut = "\xE2\x82";
    // E2 announces three bytes but only two are there. The step stops on the terminating zero, at
    // cut + 2, where a step by the announced length would jump over it.
    EXPECT_EQ(UTF8_Next(cut), cut + 2);
    EXPECT_EQ(UTF8_PeekChar("\xC3"), 0xC0u);  // the missing byte counts as 0
    // Stray continuation bytes lead two-byte characters; 0xF8 and up lead three.
    EXPECT_EQ(UTF8_CharBytes(0x85), 2);
    EXPECT_EQ(UTF8_CharBytes(0xF8), 3);
    EXPECT_EQ(UTF8_CharBytes(0xF4), 4);
    // The word-at-a-time count agrees with the simple definition on a long text.
    std::string longText;
    // Each round adds characters of 1, 2, 3 and 4 bytes, so 50 rounds make 500 bytes and 200
    // characters.
    for (int i = 0; i < 50; ++i) longText += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(UTF8_Length(longText.c_str()), 200);
    // Starting one byte later drops the first "a" and shifts the text against the word boundaries,
    // so the count is also checked from another alignment.
    EXPECT_EQ(UTF8_Length(longText.c_str() + 1), 199 + 0);
}

TEST_F(StringTest, SearchesCountCharacterStarts)
{
    struct Case {
        const char* fn;
        const char* sub;
        const char* text;
        double start;  // < -100: no third argument
        double expected;
    };
    // An empty search text is found at 1 from the front, at the last character from the back, and
    // is counted once per character. string_count lets matches overlap: "aa" starts at 1, 2 and 3
    // in "aaaa". A forward search from 0 begins at the first character, but from -1 or past the
    // end it finds nothing. A backward search takes matches that start at or before the given
    // position, so "b" in "abcb" from 3 is found at 2.
    const Case cases[] = {
        {"string_pos", "", "", -999, 1},          {"string_pos", "b", "abcb", -999, 2},
        {"string_pos", "€", "a€€", -999, 2},      {"string_pos", "abcd", "abc", -999, 0},
        {"string_pos", "\x82", "\xE2\x82\xAC", -999, 0},  // not at a character start
        {"string_last_pos", "b", "abcb", -999, 4}, {"string_last_pos", "", "a€c", -999, 3},
        {"string_last_pos", "x", "", -999, 0},    {"string_last_pos", "€", "€a€b", -999, 3},
        {"string_pos_ext", "b", "abcb", 3, 4},    {"string_pos_ext", "b", "abcb", 0, 2},
        {"string_pos_ext", "b", "abcb", -1, 0},   {"string_pos_ext", "b", "abcb", 9, 0},
        {"string_last_pos_ext", "b", "abcb", 3, 2}, {"string_last_pos_ext", "c", "abc", 10, 3},
        {"string_last_pos_ext", "a", "abc", 0, 0},  {"string_last_pos_ext", "€", "€€x", 2, 2},
        {"string_count", "aa", "aaaa", -999, 3},  {"string_count", "", "abc", -999, 3},
        {"string_count", "aa", "aaa", -999, 2},   {"string_count", "é", "éaé", -999, 2},
        {"string_count", "x", "", -999, 0},
    };
    for (const Case& c : cases) {
        // The marker for "no start" has to lie below the real starts in the table, because -1 is
        // itself a case to test.
        double r = c.start < -100 ? Real(c.fn, {S(c.sub), S(c.text)}) : Real(c.fn, {S(c.sub), S(c.text), N(c.start)});
        EXPECT_EQ(r, c.expected) << c.fn << "('" << c.sub << "', '" << c.text << "', " << c.start << ")";
    }
    EXPECT_TRUE(Call("string_starts_with", {S("abc"), S("ab")}).val);
    EXPECT_TRUE(Call("string_starts_with", {S("abc"), S("")}).val);
    EXPECT_FALSE(Call("string_starts_with", {S("a"), S("ab")}).val);
    EXPECT_TRUE(Call("string_ends_with", {S("abc"), S("bc")}).val);
    EXPECT_FALSE(Call("string_ends_with", {S("abc"), S("b")}).val);
    // The kind is checked apart from the value, since a plain number 1 would pass the truth checks
    // above as well.
    EXPECT_EQ(Call("string_ends_with", {S("abc"), S("c")}).kind, (uint32_t)VALUE_BOOL);
}

TEST_F(StringTest, ReplaceNeverOverlapsAndIgnoresEmptyPatterns)
{
    struct Case {
        const char* fn;
        const char* text;
        const char* sub;
        const char* with;
        const char* expected;
    };
    // The scan goes on after each match in the source and does not look at what it has put in. So
    // "aaa" with "aa" to "b" gives "ba", and replacing "ab" by "abab" doubles the text and ends
    // instead of feeding itself.
    const Case cases[] = {
        {"string_replace", "aaa", "a", "bb", "bbaa"},      {"string_replace_all", "aaa", "aa", "b", "ba"},
        {"string_replace_all", "abc", "", "x", "abc"},     {"string_replace_all", "aaaa", "aa", "a", "aa"},
        {"string_replace_all", "a.b.c", ".", "", "abc"},   {"string_replace_all", "€x€", "€", "e", "exe"},
        {"string_replace", "xyz", "q", "r", "xyz"},        {"string_replace_all", "abab", "ab", "abab", "abababab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.fn, {S(c.text), S(c.sub), S(c.with)}), c.expected) << c.fn << " " << c.text;
    // Growth past the first block.
    std::string big(600, 'a');
    // The expected text is 600 times "bc": the replace call swaps all 600 spaces for the 1200
    // bytes the lambda builds.
    EXPECT_EQ(Text("string_replace_all", {S(big.c_str()), S("a"), S("bc")}), std::string(600, ' ').replace(0, 600, [] {
                  std::string s;
                  for (int i = 0; i < 600; ++i) s += "bc";
                  return s;
              }()));
}

TEST_F(StringTest, RepeatCaseAndClasses)
{
    EXPECT_EQ(Text("string_repeat", {S("0"), N(3)}), "000");
    EXPECT_EQ(Text("string_repeat", {S("ab"), N(0)}), "");
    EXPECT_EQ(Text("string_repeat", {S("ab"), N(-2)}), "");
    EXPECT_EQ(Text("string_lower", {S("ABC-12")}), "abc-12");
    EXPECT_EQ(Text("string_upper", {S("abc-12")}), "ABC-12");
    // Case changes reach beyond ASCII, whereas the letter and digit filters below keep ASCII only
    // and drop é and the Arabic digit.
    EXPECT_EQ(Text("string_lower", {S("ÉCOLE Ω")}), "école ω");
    EXPECT_EQ(Text("string_upper", {S("straße")}), "STRAßE");  // one code point stays one
    EXPECT_EQ(Text("string_lower", {S("\xF0\x9D\x90\x80")}), "\xF0\x9D\x90\x80");  // above U+FFFF: unchanged
    EXPECT_EQ(Text("string_letters", {S("a1-B2é")}), "aB");
    EXPECT_EQ(Text("string_digits", {S("a1-B2é٣")}), "12");
    EXPECT_EQ(Text("string_lettersdigits", {S("a1-B2é")}), "a1B2");
    EXPECT_EQ(Text("string_hash_to_newline", {S("a#b")}), "a\r\nb");
    // A backslash before # is removed and keeps the # as it is. A backslash before another
    // character, as in \n here, stays with it.
    EXPECT_EQ(Text("string_hash_to_newline", {S("a\\#b\\n")}), "a#b\\n");
}

TEST_F(StringTest, TrimsByWhitespaceAndByList)
{
    EXPECT_EQ(Text("string_trim", {S("  a b \t")}), "a b");
    EXPECT_EQ(Text("string_trim_start", {S("\xC2\xA0 a ")}), "a ");  // no-break space
    EXPECT_EQ(Text("string_trim_end", {S(" a\xE3\x80\x80")}), " a");  // ideographic space
    EXPECT_EQ(Text("string_trim", {S(" \n\t ")}), "");
    EXPECT_EQ(TextOf(CallRow("string_trim_start", {S("xxyxa"), A({S("x"), S("y")})})), "a");
    EXPECT_EQ(TextOf(CallRow("string_trim_end", {S("axyxx"), A({S("x"), S("y")})})), "a");
    // An empty entry in the list removes nothing; it would match at each position without
    // shortening the text.
    EXPECT_EQ(TextOf(CallRow("string_trim", {S("ab"), A({S("")})})), "ab");
    EXPECT_EQ(TextOf(CallRow("string_trim", {S("--a--"), A({S("-")})})), "a");
    EXPECT_EQ(TextOf(CallRow("string_trim", {S("aaa"), A({S("a")})})), "");
    // One element that is not a text makes the whole list refused, even though "x" before it is
    // valid.
    EXPECT_EQ(ReportOf([&] { CallRow("string_trim", {S("a"), A({S("x"), N(1)})}); }),
              "string_trim :: argument1 should be an array of strings");
    EXPECT_EQ(ReportOf([&] { CallRow("string_trim_start", {S("a"), S("b"), S("c")}); }),
              "string_trim_start:: function expects either 1 or 2 arguments");
    // No argument at all reaches the body too, which names the counts it takes.
    const char* const noArgument[][2] = {
        {"string_trim", "string_trim :: function expects either 1 or 2 arguments"},
        {"string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments"},
        {"string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments"},
    };
    for (const auto& row : noArgument) EXPECT_EQ(ReportOf([&] { Call(row[0]); }), row[1]);
    // With reports suppressed the calls return, so the value they leave behind can be checked:
    // undefined, not an empty text.
    g_ErrorSuppress = true;
    EXPECT_EQ(CallRow("string_trim_end", {S("a"), A({N(1)})}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("string_trim").kind, (uint32_t)VALUE_UNDEFINED);
}

TEST_F(StringTest, SplitAndSplitExt)
{
    EXPECT_EQ(Show(Call("string_split", {S("a,,b"), S(",")})), "[ \"a\",\"\",\"b\" ]");
    // The third argument drops empty pieces. The fourth, used below, limits the number of splits:
    // with 1, everything after the first comma stays together as "b,c".
    EXPECT_EQ(Show(Call("string_split", {S("a,,b"), S(","), B(true)})), "[ \"a\",\"b\" ]");
    EXPECT_EQ(Show(Call("string_split", {S("a,b,"), S(",")})), "[ \"a\",\"b\",\"\" ]");
    EXPECT_EQ(Show(Call("string_split", {S("a,b,c"), S(","), B(false), N(1)})), "[ \"a\",\"b,c\" ]");
    EXPECT_EQ(Show(Call("string_split", {S("abc"), S("")})), "[ \"abc\" ]");
    EXPECT_EQ(Show(Call("string_split", {N(123), S(",")})), "[ \"123\" ]");
    // A limit of 0 splits nothing and puts the argument itself in the array, so the number stays a
    // number. The call above without a limit gives the text "123" instead.
    RValue& whole = Call("string_split", {N(123), S(","), B(false), N(0)});
    ASSERT_EQ(whole.pRefArray->length, 1);
    EXPECT_EQ(whole.pRefArray->items[0].kind, (uint32_t)VALUE_NUMBER);  // the value itself
    EXPECT_EQ(Show(Call("string_split", {S("é€é"), S("€")})), "[ \"é\",\"é\" ]");

    EXPECT_EQ(Show(Call("string_split_ext", {S("a,b;c"), A({S(","), S(";")})})), "[ \"a\",\"b\",\"c\" ]");
    // The first delimiter in array order wins, not the longest.
    EXPECT_EQ(Show(Call("string_split_ext", {S("a--b"), A({S("-"), S("--")})})), "[ \"a\",\"\",\"b\" ]");
    EXPECT_EQ(Show(Call("string_split_ext", {S("a b"), A({S("")})})), "[ \"a b\" ]");
    EXPECT_EQ(Show(Call("string_split_ext", {S(";a;"), A({S(";")}), B(true)})), "[ \"a\" ]");
    EXPECT_EQ(ReportOf([&] { Call("string_split_ext", {S("a"), S(",")}); }),
              "string_split_ext :: argument 1 is not an array");
    g_ErrorSuppress = true;
    // After a refused delimiter the result is still an array, an empty one, so code that walks the
    // result has something to walk.
    RValue& empty = Call("string_split_ext", {S("a"), S(",")});
    ASSERT_EQ(empty.kind, (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(empty.pRefArray->length, 0);
}

TEST_F(StringTest, JoinConcatAndTheirRanges)
{
    EXPECT_EQ(Text("string_join", {S("-"), N(1), N(2), N(3)}), "1-2-3");
    EXPECT_EQ(Text("string_join", {S("-")}), "");
    // A negative offset counts from the end and a negative length walks backward: from the last
    // element, two elements, gives 3 and then 2.
    EXPECT_EQ(Text("string_join_ext", {S(","), Nums({1, 2, 3}), N(-1), N(-2)}), "3,2");
    EXPECT_EQ(Text("string_join_ext", {S(","), Nums({1, 2, 3})}), "1,2,3");
    EXPECT_EQ(Text("string_join_ext", {S(","), Nums({1, 2, 3}), N(3), N(-2)}), "3,2");  // past the end: from the last
    EXPECT_EQ(Text("string_concat_ext", {Nums({1, 2, 3}), N(1)}), "23");
    // Walking forward from past the end takes nothing, in contrast to the backward walk above,
    // which starts at the last element.
    EXPECT_EQ(Text("string_concat_ext", {Nums({1, 2, 3}), N(10)}), "");
    EXPECT_EQ(Text("string_concat", {S("a"), N(1), B(false)}), "a10");
    EXPECT_EQ(ReportOf([&] { Call("string_concat"); }), "string_concat :: needs at least 1 argument to operate on");
    EXPECT_EQ(ReportOf([&] { Call("string_concat_ext", {S("x")}); }), "string_build_ext :: argument 0 is not an array");
    EXPECT_EQ(ReportOf([&] { Call("string_join_ext", {S(","), S("x")}); }),
              "string_build_ext :: argument 1 is not an array");
}

// A struct whose toString empties an array (the one the built-in is reading)
// and gives "s".
RefArray* EmptiedByToString = nullptr;

void F_EmptyingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // The pointer is null until Victim has finished its array, and then the conversion only gives
    // its text.
    if (EmptiedByToString) Array_SetLength(EmptiedByToString, 0);
    RValue_SetString(&result, "s");
}

// Keeps the shared pointer tied to one test. The pointer owns nothing, so TearDown clears it
// before the base class cleans up, and no later toString can reach an array of a finished test.
struct StringReentryTest : StringTest {
    void TearDown() override
    {
        EmptiedByToString = nullptr;
        StringTest::TearDown();
    }
    RValue* Emptier()
    {
        RValue* v = Own();
        ZBObjectBase* o = RValue_SetNewStruct(v);
        TestStruct_PutNative(o, "toString", F_EmptyingToString);
        return v;
    }
    // [text, emptier, 2, 3], the text held by the array alone.
    RValue* Victim(const char* text)
    {
        // Slot 0 starts as a number that is overwritten below. The text goes in through a local
        // value that is then released, so that no other holder keeps it alive when the array is
        // emptied.
        RValue* a = A({N(0), Emptier(), N(2), N(3)});
        RValue t;
        RValue_InitString(&t, text);
        Array_SetValueDirect(a, &t, nullptr, 0);
        RValue_Release(&t);
        EmptiedByToString = a->pRefArray;
        return a;
    }
};

// The built-ins that take the texts of an array's elements keep what they read
// and stop at the array's end when an element's toString changes the array.
TEST_F(StringReentryTest, ElementTextsSurviveAToStringThatEmptiesTheArray)
{
    // "a" is read first, then the struct's toString empties the array and gives "s". The text
    // already taken has to survive, and the walk has to end there, so 2 and 3 do not appear.
    EXPECT_EQ(Text("string_join_ext", {S(","), Victim("a")}), "a,s");
    EXPECT_EQ(Text("string_concat_ext", {Victim("a")}), "as");
    // Only two texts were collected before the array ran out, so {2} has no argument and stays as
    // written.
    EXPECT_EQ(Text("string_ext", {S("{0}{1}{2}"), Victim("a long text the array alone holds")}),
              "a long text the array alone holdss{2}");
    EXPECT_EQ(Show(Call("string_split_ext", {S("a;b"), Victim(";")})), "[ \"a\",\"b\" ]");
}

void F_FailingToString(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("toString failed"); }

// A toString that raises the script exception leaves the text `string` was
// building behind it freed, as well as the text of a string argument
// (string_upper takes the array's text).
TEST_F(StringReentryTest, AToStringThatThrowsLeavesNoTextBlockBehind)
{
    RValue* failing = Own();
    ZBObjectBase* o = RValue_SetNewStruct(failing);
    TestStruct_PutNative(o, "toString", F_FailingToString);
    // A long text first, so that the block has grown well past its start.
    const std::string longText(256 * 1024, 'x');
    RValue* array = A({S(longText.c_str()), failing});
    // Measured after the array is built, so its own long text is part of the starting figure and
    // only what the calls leave behind counts.
    const int64_t before = MemoryManager::LargeBlockBytes();
    for (const char* name : {"string", "string_upper"}) {
        // Each of the eight calls fails in the second element, after the 256 KiB text of the first
        // has been taken. One block of that size left behind is already enough to break the bound
        // below.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(ReportOf([&] { Call(name, {array}); }), "toString failed") << name;
        EXPECT_LT(MemoryManager::LargeBlockBytes() - before, static_cast<int64_t>(longText.size())) << name;
    }
}

TEST_F(StringTest, ForeachVisitsCharactersWithPositions)
{
    Calls.clear();
    Call("string_foreach", {S("a€c"), Fn(F_Record)});
    // The second argument is the character position, not the byte offset: after the three bytes of
    // € the next position is 3.
    EXPECT_EQ(Calls, (std::vector<std::string>{"a,1", "€,2", "c,3"}));
    Calls.clear();
    Call("string_foreach", {S("abc"), Fn(F_Record), N(-1), N(-2)});
    // Walking backward, the callback still gets each character's position in the text, not the
    // number of the step.
    EXPECT_EQ(Calls, (std::vector<std::string>{"c,3", "b,2"}));
    Calls.clear();
    Call("string_foreach", {S("abcd"), Fn(F_Record), N(2), N(2)});
    EXPECT_EQ(Calls, (std::vector<std::string>{"b,2", "c,3"}));
    Calls.clear();
    EXPECT_EQ(ReportOf([&] { Call("string_foreach", {S("abc"), S("f")}); }),
              "string_foreach :: argument 1 is neither a method or a function");
    // The list was cleared just before, so it being empty shows that the argument was refused
    // before any character was visited.
    EXPECT_TRUE(Calls.empty());
}

TEST_F(StringTest, Utf8Routines)
{
    // The buffer starts as zeros, so the text compared below ends properly whether or not the
    // encoder writes an end of its own.
    char buf[8] = {};
    char* w = buf;
    UTF8_EncodeChar(&w, 0x20AC);
    EXPECT_STREQ(buf, "€");
    const char* cursor = buf;
    EXPECT_EQ(UTF8_DecodeChar(&cursor), 0x20ACu);
    EXPECT_EQ(cursor, buf + 3);
    // Only the given number of characters is compared: with 2 the differing third one is not
    // reached, with 3 it decides.
    EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
    EXPECT_LT(UTF8_CompareN("abc", "abd", 3), 0);
    EXPECT_EQ(UTF8_CompareN("", "", 0), 0);
    EXPECT_EQ(UTF8_CompareNoCase("HeLLo", "hello"), 0);
    EXPECT_NE(UTF8_CompareNoCase("a", "b"), 0);
    const char* path = "dir\\sub/é.txt";
    // Either separator counts and the later one wins: the backslash is at 3, the slash at 7. When
    // neither is present the result is null, as the next check shows.
    EXPECT_EQ(UTF8_FindLastOf(path, '\\', '/'), path + 7);
    EXPECT_EQ(UTF8_FindLastOf("name", '\\', '/'), nullptr);
    EXPECT_TRUE(UTF8_IsWhitespace("\xEF\xBB\xBF"));
    EXPECT_FALSE(UTF8_IsWhitespace("x"));
}

}  // namespace
