// INI files as players' saves hold them, read through the ini_* built-ins and
// written back: every value must read back the same after a close.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "services/Function_File.h"

using namespace services_test;

namespace {

// Runs INI text through ini_open, the reads and writes, and ini_close, then compares the result
// with values read earlier, with the text ini_close returns or with the bytes on disk. One INI is
// open at a time, and that state lives in the built-ins, not in the fixture, so each test depends
// on the order open, use, close. Seed files are written straight to disk, past the built-ins, so
// that the parser meets exact bytes.
struct Check29Ini : SandboxFoldersTest {
    void TearDown() override
    {
        // A test may end with an INI still open, as NumbersInOddForms does, and it would stay open
        // into the next test. After a test that closed its own, this close finds nothing open and
        // returns an empty text.
        Call("ini_close");
        SandboxFoldersTest::TearDown();
    }
    void Check29IniPut(const char* name, const std::string& text) const
    {
        // Binary mode keeps the CR LF and byte-order mark as given. The unnamed stream closes at
        // the end of the statement, so the file is complete before ini_open reads it.
        std::ofstream(root / ("save/" + std::string(name)), std::ios::binary) << text;
    }
    std::string Check29IniSaved(const char* name) const
    {
        return svc_test::ReadAll(root / ("save/" + std::string(name)));
    }
};

std::string Check29IniRead(const char* section, const char* key)
{
    return Call("ini_read_string", {V(section), V(key), V("<none>")}).Text();
}

}  // namespace

// A player's file: byte-order mark, CR LF, comments, quotes, "=" in values.
TEST_F(Check29Ini, APlayersFileReadsTheSameAfterItIsWrittenBack)
{
    // Doubled quotes inside a quoted value stand for one, and only the first "=" splits a line:
    // "motto = a=b=c " gives a=b=c, with the blanks around it dropped.
    Check29IniPut("save.ini",
                  "\xEF\xBB\xBF; saved by the game\r\n"
                  "[player]\r\n"
                  "name=\"Ann \"\"Ace\"\" Lee\"\r\n"
                  "motto = a=b=c \r\n"
                  "single='it''s'\r\n"
                  "# a comment line\r\n"
                  "empty=\"\"\r\n"
                  "hash=\"#1;2\"\r\n"
                  "score=00012.50\r\n"
                  "[scores]\r\n"
                  "a=1\r\n"
                  "a=2\r\n"
                  "[dup]\r\n"
                  "x=1\r\n"
                  "[dup]\r\n"
                  "y=2\r\n");
    struct Check29IniCase {
        const char* section;
        const char* key;
    };
    const std::vector<Check29IniCase> cases = {{"player", "name"},  {"player", "motto"}, {"player", "single"},
                                               {"player", "empty"}, {"player", "hash"},  {"player", "score"},
                                               {"scores", "a"},     {"dup", "y"},        {"player", "missing"}};
    Call("ini_open", {V("save.ini")});
    // These first reads are the reference for the later rounds. Most cases have no fixed expected
    // text; they only have to read the same after each save, the missing key included.
    std::vector<std::string> before;
    for (const Check29IniCase& c : cases) before.push_back(Check29IniRead(c.section, c.key));
    EXPECT_EQ(before[0], "Ann \"Ace\" Lee");
    EXPECT_EQ(before[1], "a=b=c");
    EXPECT_EQ(Call("ini_read_real", {V("player"), V("score"), V(0)}).Num(), 12.5);
    // A close without a change leaves the file alone, so this write to an unrelated section is
    // what makes the whole file be written again.
    Call("ini_write_string", {V("other"), V("k"), V("v")});
    // A section named twice is found by its later header; the earlier one
    // is still written back.
    EXPECT_NE(Call("ini_close").Text().find("[dup]\r\nx=\"1\"\r\n[dup]\r\ny=\"2\"\r\n"), std::string::npos);
    // Round 0 reads the first rewritten file and saves it again; round 1 reads that second copy.
    // Quoting that grew or shrank with each save would show here.
    for (int round = 0; round < 2; ++round) {
        Call("ini_open", {V("save.ini")});
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(Check29IniRead(cases[i].section, cases[i].key), before[i]) << cases[i].key << " round " << round;
        Call("ini_write_string", {V("other"), V("k"), V("w")});
        Call("ini_close");
    }
}

// Values a game writes come back as they were, whatever characters they hold.
TEST_F(Check29Ini, WrittenValuesReadBackTheSame)
{
    // Characters that INI syntax uses itself: quotes, comment signs, brackets, "=", line breaks
    // and blanks at either end. The empty value must come back empty, not as the default.
    const std::vector<std::string> values = {
        "",    " lead", "trail ", "a=b",  "\"q\"", "'s'",    "#h",     ";s",  "x\"n",  "x\"r", "\"",
        "'",   "\\",    "a\r\nb", "\n",   "\r",    "\t",     "[sec]",  "k=v", "\"\"",  "\"n",  "caf\xC3\xA9",
        "1e5", "0x1F",  "  ",     "\"a'", "'a\"",  "a\"\"b", "\"\"\"", "=",   "end\"", "x;y#z"};
    Call("ini_open", {V("values.ini")});
    for (size_t i = 0; i < values.size(); ++i)
        Call("ini_write_string", {V("v"), V(("k" + std::to_string(i)).c_str()), V(values[i].c_str())});
    Call("ini_close");
    Call("ini_open", {V("values.ini")});
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Check29IniRead("v", ("k" + std::to_string(i)).c_str()), values[i]) << i;
    const std::string text = Call("ini_close").Text();
    // Unchanged, the file stays as it was written.
    EXPECT_EQ(Check29IniSaved("values.ini"), text);
}

// Numbers written and read in odd forms.
TEST_F(Check29Ini, NumbersInOddForms)
{
    // Text after a number is ignored, so 5abc reads as 5, and 1e400 is too large for a double and
    // reads as infinity. The default 7 is none of the expected results, so a key that was not
    // found would fail.
    Call("ini_open_from_string", {V("[n]\nsp=  12\nexp=1e3\nplus=+5\ndot=.5\ntail=5abc\nneg=-0\nbig=1e400\n")});
    const std::vector<std::pair<const char*, double>> reads = {
        {"sp", 12}, {"exp", 1000}, {"plus", 5}, {"dot", 0.5}, {"tail", 5}, {"neg", 0}, {"big", HUGE_VAL}};
    for (const auto& r : reads) EXPECT_EQ(Call("ini_read_real", {V("n"), V(r.first), V(7)}).Num(), r.second) << r.first;
    for (double d : {1e300, -1e300, 123456789.125, -0.5, 0.0}) {
        Call("ini_write_real", {V("w"), V("d"), V(d)});
        EXPECT_EQ(Call("ini_read_real", {V("w"), V("d"), V(7)}).Num(), d) << d;
    }
    Call("ini_write_real", {V("w"), V("inf"), V(HUGE_VAL)});
    EXPECT_EQ(Call("ini_read_real", {V("w"), V("inf"), V(7)}).Num(), HUGE_VAL);
    Call("ini_write_real", {V("w"), V("nan"), V(NAN)});
    // NaN is unequal even to itself, so EXPECT_EQ could not pass here.
    EXPECT_TRUE(std::isnan(Call("ini_read_real", {V("w"), V("nan"), V(7)}).Num()));
}

// A name outside the save area and the game's folder reads nothing and
// writes nothing there.
TEST_F(Check29Ini, NamesOutsideTheSandboxTouchNothingThere)
{
    std::ofstream(root / "out/outside.ini", std::ios::binary) << "[s]\r\nk=\"secret\"\r\n";
    // One name climbs out of the save folder and the other is absolute. The path turns into a
    // std::string by itself only where native paths are char, as on POSIX.
    for (const std::string& name : {std::string("../out/outside.ini"), root / "out/outside.ini"}) {
        Call("ini_open", {V(name.c_str())});
        EXPECT_EQ(Check29IniRead("s", "k"), "<none>") << name;
        Call("ini_write_string", {V("s"), V("k"), V("changed")});
        Call("ini_close");
        EXPECT_EQ(svc_test::ReadAll(root / "out/outside.ini"), "[s]\r\nk=\"secret\"\r\n") << name;
    }
}

// A large save with many sections and keys keeps them all.
TEST_F(Check29Ini, AHugeFileKeepsEveryKey)
{
    // With k below 200, s * 1000 + k differs for every key: s3 and k7 give 3007. A value that
    // landed in the wrong section is therefore noticed.
    std::string text;
    for (int s = 0; s < 200; ++s) {
        text += "[s" + std::to_string(s) + "]\n";
        for (int k = 0; k < 200; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(s * 1000 + k) + "\n";
    }
    Check29IniPut("big.ini", text);
    Call("ini_open", {V("big.ini")});
    Call("ini_write_string", {V("s0"), V("k0"), V("changed")});
    Call("ini_close");
    Call("ini_open", {V("big.ini")});
    EXPECT_EQ(Check29IniRead("s0", "k0"), "changed");
    // Mismatches are counted, so a broken parser gives one failure and not up to 39,999. s0/k0 is
    // skipped because it now holds "changed".
    int wrong = 0;
    for (int s = 0; s < 200; ++s)
        for (int k = (s == 0 ? 1 : 0); k < 200; ++k)
            if (Call("ini_read_real",
                     {V(("s" + std::to_string(s)).c_str()), V(("k" + std::to_string(k)).c_str()), V(-1)})
                    .Num() != s * 1000 + k)
                ++wrong;
    EXPECT_EQ(wrong, 0);
}

// A second ini_open without close writes the first; opening the same name
// again reads what was just written.
TEST_F(Check29Ini, ASecondOpenWritesTheFirst)
{
    Call("ini_open", {V("a.ini")});
    Call("ini_write_string", {V("s"), V("k"), V("1")});
    Call("ini_open", {V("a.ini")});
    EXPECT_EQ(Check29IniRead("s", "k"), "1");
    Call("ini_write_string", {V("s"), V("k"), V("2")});
    // Opening from a string also writes the INI that was open, so a.ini holds "2" before any
    // ini_close.
    Call("ini_open_from_string", {V("[x]\ny=z\n")});
    EXPECT_EQ(Check29IniSaved("a.ini"), "[s]\r\nk=\"2\"\r\n");
    EXPECT_EQ(Call("ini_close").Text(), "[x]\r\ny=\"z\"\r\n");
    EXPECT_EQ(Call("ini_close").Text(), "");
}

// A save holding a key or a section twice: deleting it leaves none behind,
// and the earlier copy does not come back.
TEST_F(Check29Ini, DeletingAKeyOrSectionHeldTwiceRemovesEveryCopy)
{
    // The later copy of a key wins, so k reads 2. If a delete took only that copy, k=1 would show
    // again.
    Check29IniPut("dup.ini", "[s]\r\nk=1\r\nother=x\r\nk=2\r\n[t]\r\nold=1\r\n[u]\r\nu=1\r\n[t]\r\nnew=2\r\n");
    Call("ini_open", {V("dup.ini")});
    EXPECT_EQ(Check29IniRead("s", "k"), "2");
    Call("ini_key_delete", {V("s"), V("k")});
    EXPECT_FALSE(Call("ini_key_exists", {V("s"), V("k")}).Num());
    EXPECT_EQ(Check29IniRead("s", "other"), "x");
    Call("ini_section_delete", {V("t")});
    EXPECT_FALSE(Call("ini_section_exists", {V("t")}).Num());
    EXPECT_EQ(Check29IniRead("t", "old"), "<none>");
    // Both [t] sections are gone by now, so this write makes a new one, which comes after [u] in
    // the saved text.
    Call("ini_write_string", {V("t"), V("fresh"), V("3")});
    EXPECT_EQ(Call("ini_close").Text(), "[s]\r\nother=\"x\"\r\n[u]\r\nu=\"1\"\r\n[t]\r\nfresh=\"3\"\r\n");
    Call("ini_open", {V("dup.ini")});
    EXPECT_EQ(Check29IniRead("s", "k"), "<none>");
    EXPECT_EQ(Check29IniRead("t", "old"), "<none>");
    EXPECT_EQ(Check29IniRead("t", "fresh"), "3");
}
