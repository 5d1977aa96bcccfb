// The string built-ins whose result may be longer than their text: an insert
// of a long text into another, the two bytes of each "#" in
// string_hash_to_newline, a case mapping that takes more bytes than the
// character it maps. A result longer than a string can hold (its length is
// an int32) is reported before any of it is built, and the result is the
// empty text; results that fit are made as before.
#include <string>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

struct Check32StrLongResults : LibraryTest {
    // The text repeated count times, made by the game's own built-in.
    RValue* Repeated(const char* piece, double count)
    {
        RValue* text = &Call("string_repeat", {S(piece), N(count)});
        EXPECT_EQ(Real("string_byte_length", {text}), strlen(piece) * count);
        return text;
    }
    // Calls the built-in under an address-space cap: a result that is built
    // after all fails there instead of taking gigabytes.
    void ExpectRefused(const char* name, std::vector<RValue*> args, const std::string& report, bool quietToo = true)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        RValue* result = Own();
        EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, *result, (int32_t)args.size(), id, args.data()); }),
                  report);
        if (!quietToo) return;
        g_ErrorSuppress = true;
        RValue* quiet = Own();
        Builtin_Call(nullptr, nullptr, *quiet, (int32_t)args.size(), id, args.data());
        g_ErrorSuppress = false;
        EXPECT_EQ(quiet->kind, (uint32_t)VALUE_STRING) << name;
        EXPECT_TRUE(TextOf(*quiet).empty()) << name;
    }
};

TEST_F(Check32StrLongResults, InsertsAndHashesPastAStringsLengthAreReported)
{
    // 2^30 bytes: twice that is one past the largest length.
    RValue* hashes = Repeated("#", 1073741824.0);
    ExpectRefused("string_insert", {hashes, hashes, N(1)},
                  "string_insert: a result of 2147483648 bytes is more than a string can hold");
    ExpectRefused("string_hash_to_newline", {hashes},
                  "string_hash_to_newline: a result of 2147483648 bytes is more than a string can hold");
    RValue_Release(hashes);

    EXPECT_EQ(Text("string_insert", {S("é"), S("a😀b"), N(2)}), "aé😀b");
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"a#b", "a\r\nb"}, {"a\\#b", "a#b"},        {"##", "\r\n\r\n"}, {"\\\\#", "\\#"},   {"\\", "\\"},
        {"#\\", "\r\n\\"}, {"é#\xC3", "é\r\n\xC3"}, {"", ""},           {"\\a\\#", "\\a#"}, {"\\##", "#\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text("string_hash_to_newline", {S(c.text)}), c.want) << c.text;
}

TEST_F(Check32StrLongResults, CaseMappingsPastAStringsLengthAreReported)
{
    // U+0250 (two bytes) is upper-cased to U+2C6F (three bytes): 715827883
    // of them map to one byte past the largest length. (The text is measured
    // once, for the report: the empty result is checked above.)
    RValue* small = Repeated("\xC9\x90", 715827883.0);
    ExpectRefused("string_upper", {small}, "string_upper: a result of 2147483649 bytes is more than a string can hold",
                  false);
    RValue_Release(small);

    // Shorter texts map as before, the growing characters too (U+023A is
    // lower-cased to U+2C65).
    EXPECT_EQ(Text("string_upper", {S("a\xC9\x90z")}), "A\xE2\xB1\xAFZ");
    EXPECT_EQ(Text("string_lower", {S("A\xC8\xBAZ")}), "a\xE2\xB1\xA5z");
}

}  // namespace
