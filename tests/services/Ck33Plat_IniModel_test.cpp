// The INI built-ins against a plain model of sections and keys: writes,
// deletions and reopenings through the save area in random order, with
// names and values that hold quotes, comment starters, brackets, line ends
// and blanks at their ends. Every read must give what was last written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Ck33PlatIniModel : SandboxFoldersTest {
    void TearDown() override
    {
        Call("ini_close");
        SandboxFoldersTest::TearDown();
    }
};

using Ck33PlatSections = std::map<std::string, std::map<std::string, std::string>>;

std::string Ck33PlatRead(const std::string& section, const std::string& key)
{
    return Call("ini_read_string", {V(section.c_str()), V(key.c_str()), V("<none>")}).Text();
}

}  // namespace

TEST_F(Ck33PlatIniModel, ReadsGiveWhatWasWrittenAcrossReopenings)
{
    const char* const sections[] = {"a", "b c", "x#y", "q[r", "=", "", "s\"t", "SYSTEM_COMMANDx"};
    const char* const keys[] = {"k", "k 2", "a#b", "a[b", "\"q", "x]y", "", "'"};
    const char* const values[] = {"",   " lead", "trail ", "\"",  "a\"n", "x\ny", "\r",
                                  ";#", "'q'",   "\"\"",   "v=w", "[s]",  "\t"};
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        Ck33PlatSections model;
        std::filesystem::remove(root / "save/m.ini");
        Call("ini_open", {V("m.ini")});
        for (int op = 0; op < 200; ++op) {
            const std::string s = sections[rng() % std::size(sections)];
            const std::string k = keys[rng() % std::size(keys)];
            const std::string v = values[rng() % std::size(values)];
            const unsigned what = rng() % 10;
            if (what < 5) {
                Call("ini_write_string", {V(s.c_str()), V(k.c_str()), V(v.c_str())});
                model[s][k] = v;
            } else if (what < 6) {
                Call("ini_key_delete", {V(s.c_str()), V(k.c_str())});
                if (model.count(s)) model[s].erase(k);
            } else if (what < 7) {
                Call("ini_section_delete", {V(s.c_str())});
                model.erase(s);
            } else if (what < 8) {
                Call("ini_open", {V("m.ini")});  // writes the file and reads it back
            } else {
                const bool has = model.count(s) && model[s].count(k);
                ASSERT_EQ(Ck33PlatRead(s, k), has ? model[s][k] : std::string("<none>"))
                    << "round " << round << " op " << op << " [" << s << "] " << k;
                ASSERT_EQ(Call("ini_key_exists", {V(s.c_str()), V(k.c_str())}).Num() != 0, has);
                ASSERT_EQ(Call("ini_section_exists", {V(s.c_str())}).Num() != 0, model.count(s) != 0);
            }
        }
        Call("ini_close");
    }
}

// A 3 MB quoted value on one line, a 100,000-byte key and line ends of lone
// carriage returns: a write elsewhere keeps them whole.
TEST_F(Ck33PlatIniModel, LongLinesAndCarriageReturnsSurviveAWriteBack)
{
    std::string big(3000000, 'x');
    big[1000] = ';';
    const std::string key(100000, 'k');
    std::ofstream(root / "save/l.ini", std::ios::binary) << "[s]\r" << key << "=\"" << big << "\"\r"
                                                         << "n = 5 # five\r[t]\ry=\"2\"";
    for (int pass = 0; pass < 2; ++pass) {
        Call("ini_open", {V("l.ini")});
        EXPECT_EQ(Call("ini_read_string", {V("s"), V(key.c_str()), V("")}).Text(), big) << pass;
        EXPECT_EQ(Call("ini_read_real", {V("s"), V("n"), V(0)}).Num(), 5 + pass);
        EXPECT_EQ(Call("ini_read_real", {V("t"), V("y"), V(0)}).Num(), 2);
        Call("ini_write_string", {V("s"), V("n"), V("6")});
        Call("ini_close");
    }
}
