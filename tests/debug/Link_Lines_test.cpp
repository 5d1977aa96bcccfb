// Source lines through "#line" markers, the line-table search, and the
// bytecode listing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Builtins.h"
#include "core/Code_Function.h"
#include "debug/Debug_LinkLines.h"

namespace {

TEST(LinkLines, MarkersNameTheLinesThatFollow)
{
    // A marker at a line's first character is not one (it must start one
    // character after the newline): lines 1 to 4.
    const char* plain = "a\nb\n#line f 7\nd";
    struct Case {
        const char* text;
        int32_t position;
        int32_t line;
        const char* file;
    };
    // " #line f 10": the line holding it is line 10 of f, the next one 11.
    const char* marked = "a\n #line f 10\nc";
    for (const Case& k : {Case{plain, 0, 1, ""}, Case{plain, 2, 2, ""}, Case{plain, 4, 3, ""}, Case{plain, 14, 4, ""},
                          Case{marked, 0, 1, ""}, Case{marked, 2, 10, "f"}, Case{marked, 14, 11, "f"},
                          Case{marked, 15, -1, ""}}) {
        SCOPED_TRACE(testing::Message() << k.text << " @" << k.position);
        const DebugLineEntry entry{0, k.position};
        std::string file;
        EXPECT_EQ(Debug_GetSourceLine(&entry, k.text, &file), k.line);
        EXPECT_EQ(file, k.file);
    }
    EXPECT_EQ(Debug_GetSourceLine(nullptr, marked), -1);

    // UTF-8 counts code points: the marker after "é\n" still starts at 3.
    const char* wide = "\xC3\xA9\n #line g 5\nx";
    const DebugLineEntry after{0, 13};
    std::string file;
    EXPECT_EQ(Debug_GetSourceLine(&after, wide, &file), 6);
    EXPECT_EQ(file, "g");

    const DebugLineEntry third{0, 14};
    EXPECT_EQ(Debug_FormatSourceLine(&third, marked), "c");
    const DebugLineEntry second{0, 5};
    EXPECT_EQ(Debug_FormatSourceLine(&second, marked), " #line f 10");
    EXPECT_EQ(Debug_FormatSourceLine(nullptr, marked), "<unknown source line>");
    const std::string longLine(400, 'z');
    const DebugLineEntry first{0, 0};
    EXPECT_EQ(Debug_FormatSourceLine(&first, longLine.c_str()).size(), 255u);
}

TEST(LinkLines, FindLineEntryTakesTheLastAtOrBelow)
{
    const DebugLineEntry table[] = {{8, 0}, {20, 5}, {40, 9}};
    EXPECT_EQ(Debug_FindLineEntry(table, 3, 4), nullptr);  // below the first entry
    EXPECT_EQ(Debug_FindLineEntry(table, 3, 8), &table[0]);
    EXPECT_EQ(Debug_FindLineEntry(table, 3, 39), &table[1]);
    EXPECT_EQ(Debug_FindLineEntry(table, 3, 40), &table[2]);
    EXPECT_EQ(Debug_FindLineEntry(table, 3, 1000), &table[2]);
    EXPECT_EQ(Debug_FindLineEntry(nullptr, 0, 8), nullptr);
}

std::vector<uint8_t> Code(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> out(words.size() * 4);
    memcpy(out.data(), std::data(words), out.size());
    return out;
}

// The mnemonic and operand columns of a listing line: 36 and 46 counted from
// the instruction's bytes, which start at 11 of that count and 22 of the line.
void ExpectListed(const std::vector<uint8_t>& code, int32_t offset, const char* mnemonic, const std::string& operand,
                  int32_t nextExpected)
{
    int32_t next = -1;
    const std::string line = Debug_ListInstruction(code.data(), static_cast<int32_t>(code.size()), offset, &next);
    SCOPED_TRACE(line);
    ASSERT_GE(line.size(), 57u);
    EXPECT_EQ(line.substr(47, strlen(mnemonic)), mnemonic);
    EXPECT_EQ(line.substr(57), operand);
    EXPECT_EQ(next, nextExpected);
    char head[32];
    snprintf(head, sizeof head, "[%08x] ", static_cast<uint32_t>(offset));
    EXPECT_EQ(line.rfind(head, 0), 0u);
}

TEST(LinkLines, ListingNamesOperandsAndTargets)
{
    EnterBuiltinArea(BUILTIN_AREA_GAME);
    const char* builtin5 = nullptr;
    Function_GetInfo(5, &builtin5, nullptr, nullptr);
    ASSERT_NE(builtin5, nullptr);

    ExpectListed(Code({0x840FFFFFu}), 0, "push.i", "-1", 4);
    ExpectListed(Code({0xD9020002u, 5}), 0, "call.i", builtin5, 8);
    ExpectListed(Code({0xD9020002u, 123456}), 0, "call.i", "123456", 8);
    ExpectListed(Code({0xC0040000u, 1}), 0, "push.b", "true", 8);
    ExpectListed(Code({0xC0040000u, 0}), 0, "push.b", "false", 8);
    // A "b" at 0x40 two words back.
    std::vector<uint8_t> branch(0x44, 0);
    const uint32_t b = (182u << 24) | (static_cast<uint32_t>(-2) & 0x7FFFFFu);
    memcpy(branch.data() + 0x40, &b, 4);
    ExpectListed(branch, 0x40, "b", "0x00000038", 0x44);
    // An operand cut by the end of the code stops the listing there.
    const std::vector<uint8_t> cut = Code({0xC0000000u, 0});
    int32_t next = 0;
    Debug_ListInstruction(cut.data(), 8, 0, &next);
    EXPECT_EQ(next, 8);
    EXPECT_STREQ(Debug_OpcodeName(255, 0xFFFFFFFFu), "chkindex");
    EXPECT_STREQ(Debug_OpcodeName(255, 0xFFFF0000u), "break");
    EXPECT_STREQ(Debug_OpcodeName(99, 0), "unknown");
}

}  // namespace
