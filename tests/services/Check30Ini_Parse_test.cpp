// Hand-edited INI files with a stray line or a broken header: what comes
// after the damage is still read, and written back when the game saves.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check30IniParse : SandboxFoldersTest {
    void TearDown() override
    {
        Call("ini_close");
        SandboxFoldersTest::TearDown();
    }
    void Check30IniPut(const std::string& text) const
    {
        std::ofstream(root / "save/options.ini", std::ios::binary) << text;
    }
};

std::string Check30IniRead(const char* section, const char* key)
{
    return Call("ini_read_string", {V(section), V(key), V("<none>")}).Text();
}

struct Check30IniCase {
    const char* why;
    const char* text;
};

}  // namespace

TEST_F(Check30IniParse, DamageInOneLineLosesNoLaterSection)
{
    const Check30IniCase cases[] = {
        {"a line without '='", "[video]\r\nwidth=640\r\nfullscreen\r\n[audio]\r\nvolume=8\r\n"},
        {"a line without '=', LF ends", "[video]\nwidth=640\nfullscreen\n[audio]\nvolume=8\n"},
        {"words after a header", "[video] screen settings\nwidth=640\n[audio]\nvolume=8\n"},
        {"a header without ']'", "[video]\nwidth=640\n[controls\nfire=z\n[audio]\nvolume=8\n"},
        {"a '[' without ']' above the first header", "note=[draft\n[video]\nwidth=640\n[audio]\nvolume=8\n"},
        {"an unclosed first header", "[video\nwidth=1\n[video]\nwidth=640\n[audio]\nvolume=8\n"},
    };
    for (const Check30IniCase& c : cases) {
        Check30IniPut(c.text);
        Call("ini_open", {V("options.ini")});
        EXPECT_EQ(Check30IniRead("video", "width"), "640") << c.why;
        EXPECT_EQ(Check30IniRead("audio", "volume"), "8") << c.why;
        EXPECT_TRUE(Call("ini_section_exists", {V("audio")}).Num()) << c.why;
        // Nothing under a header that cannot be read is taken for a key.
        EXPECT_FALSE(Call("ini_key_exists", {V("video"), V("fire")}).Num()) << c.why;
        EXPECT_FALSE(Call("ini_key_exists", {V("audio"), V("fire")}).Num()) << c.why;
        // The game saves one change; the file it leaves holds every section.
        Call("ini_write_real", {V("audio"), V("music"), V(3)});
        EXPECT_EQ(Call("ini_close").Text(),
                  "[video]\r\nwidth=\"640\"\r\n[audio]\r\nvolume=\"8\"\r\nmusic=\"3.000000\"\r\n")
            << c.why;
        Call("ini_open", {V("options.ini")});
        EXPECT_EQ(Call("ini_read_real", {V("audio"), V("volume"), V(-1)}).Num(), 8) << c.why;
        Call("ini_close");
    }
}
