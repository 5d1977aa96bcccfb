#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Services_TestUtil.h"
#include "platform/IniFile.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

using namespace svc_test;

namespace {

using Layout = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// Every section with its keys, in list order.
Layout Dump(const IniFile& ini)
{
    Layout out;
    for (IniSection* s = ini.GetSections(); s; s = s->next) {
        out.push_back({s->name, {}});
        for (IniKey* k = s->keys; k; k = k->next) out.back().second.push_back({k->key, k->value});
    }
    return out;
}

Layout Parse(const char* text)
{
    IniFile ini;
    ini.OpenFromString(text);
    return Dump(ini);
}

std::string Write(IniFile& ini)
{
    char* text = ini.WriteToString();
    std::string result = text;
    MEM_FREE(text);
    return result;
}

std::string Value(const IniFile& ini, const char* section, const char* key)
{
    IniKey* k = ini.Find(section, key);
    return k ? k->value : "(none)";
}

// Current folder, bundle and save area in a temporary folder.
struct IniFiles : testing::Test {
    TempDir root;
    std::unique_ptr<ChangeDir> cwd;
    void SetUp() override
    {
        std::filesystem::create_directories(root / "run");
        cwd = std::make_unique<ChangeDir>(root / "run");
        LoadSave_SetBundleFolder((root / "bundle").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
    }
};

}  // namespace

TEST(Ini, ParsingRules)
{
    struct {
        const char* text;
        Layout expected;
    } cases[] = {
        {"[a]\r\nk = v ; note\r\n", {{"a", {{"k", "v"}}}}},
        {"[a]\nk=\"x;y\" trailing\nq='say \"hi\"'\n", {{"a", {{"k", "x;y"}, {"q", "say \"hi\""}}}}},
        // "=" at the end of its line stores nothing; an empty pair of quotes is a value.
        {"[a]\nnone=\nempty=\"\"\n", {{"a", {{"empty", ""}}}}},
        {"[a]\nnone= ; just a comment\nx=1", {{"a", {{"x", "1"}}}}},
        {"top=1\n[a]\nb=2\n", {{"a", {{"b", "2"}}}}},
        {"[a]\n# comment\nb=2\n; another\nc=3", {{"a", {{"b", "2"}, {"c", "3"}}}}},
        {"[a]\r\n# comment\r\nb=2\r\n", {{"a", {{"b", "2"}}}}},
        {"\xEF\xBB\xBF[bom]\nk=v\n", {{"bom", {{"k", "v"}}}}},
        {"[s p]\n  key two\t=\t value two \t\n", {{"s p", {{"key two", "value two"}}}}},
        {"[a]\nk=v\n[broken\nx=1\n", {{"a", {{"k", "v"}}}}},
        {"no sections here\nk=v\n", {}},
        {"", {}},
        {"[a]\nunclosed=\"abc\nnext=1\n", {{"a", {{"unclosed", "abc"}, {"next", "1"}}}}},
        {"[a]\nk=v#c\n[b]\n", {{"a", {{"k", "v"}}}, {"b", {}}}},
    };
    for (auto& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST(Ini, RoundTripKeepsSectionAndKeyOrder)
{
    const char* text = "[b]\nx=1\ny=2\nz=3\n[a]\nk=v\n[c]\n";
    IniFile ini;
    ini.OpenFromString(text);
    std::string written = Write(ini);
    EXPECT_EQ(written, "[b]\r\nx=\"1\"\r\ny=\"2\"\r\nz=\"3\"\r\n[a]\r\nk=\"v\"\r\n[c]\r\n");

    IniFile again;
    again.OpenFromString(written.c_str());
    EXPECT_EQ(Dump(again), Dump(ini));
    EXPECT_EQ(Write(again), written);

    // New entries go after the existing ones.
    again.SetValue("a", "new", "n");
    again.SetValue("d", "first", "f");
    EXPECT_EQ(Write(again),
              "[b]\r\nx=\"1\"\r\ny=\"2\"\r\nz=\"3\"\r\n[a]\r\nk=\"v\"\r\nnew=\"n\"\r\n[c]\r\n[d]\r\nfirst=\"f\"\r\n");
}

TEST(Ini, ValuesWithQuotesAndLineBreaksSurviveWriteAndRead)
{
    const char* values[] = {
        "plain",        "with \"double\" quotes", "it's",   "both ' and \"", "line\nbreak",
        "cr\r\nlf",     "\"",                     "\"\"",   "trailing \"",   "; # not comments",
        "  padded  ",   "C:\\new\\dir",           "'quoted'", "\"n literally", "",
    };
    IniFile ini;
    for (size_t i = 0; i < std::size(values); ++i)
        ini.SetValue("s", ("k" + std::to_string(i)).c_str(), values[i]);
    std::string text = Write(ini);
    IniFile back;
    back.OpenFromString(text.c_str());
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(Value(back, "s", ("k" + std::to_string(i)).c_str()), values[i]) << text;
    // Values without quotes or line breaks are written exactly as given.
    EXPECT_NE(text.find("k0=\"plain\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("k11=\"C:\\new\\dir\"\r\n"), std::string::npos);
}

// Names are stored unless they could not read back as written: a "]" ends a
// section's name and a "=" a key's, so only those (and line ends) are refused.
TEST(Ini, NamesThatReadBackAreStored)
{
    const std::pair<const char*, const char*> stored[] = {
        {"inv", "slot[0]"}, {"inv", "a]b"}, {"x=y", "k"}, {"[nested", "k"}, {"s", "k[2]"},
    };
    IniFile ini;
    for (auto& [section, key] : stored) EXPECT_TRUE(ini.SetValue(section, key, "v")) << section << " " << key;
    std::string text = Write(ini);
    IniFile back;
    back.OpenFromString(text.c_str());
    for (auto& [section, key] : stored) EXPECT_EQ(Value(back, section, key), "v") << text;

    const std::pair<const char*, const char*> refused[] = {{"s]", "k"}, {"s", "k=1"}, {"s", "a\nb"}, {"s\r", "k"}};
    for (auto& [section, key] : refused) EXPECT_FALSE(ini.SetValue(section, key, "v")) << section << " " << key;
}

TEST(Ini, LookupsFindTheLaterOfRepeatedNames)
{
    IniFile ini;
    ini.OpenFromString("[a]\nk=1\nk=2\n[b]\nz=0\n[a]\nk=3\nm=4\n");
    EXPECT_EQ(Value(ini, "a", "k"), "3");
    EXPECT_EQ(Value(ini, "a", "m"), "4");
    EXPECT_EQ(Value(ini, "A", "k"), "(none)");  // names are case-sensitive
    EXPECT_EQ(Value(ini, "b", "z"), "0");

    EXPECT_TRUE(ini.DeleteKey("a", "k"));
    EXPECT_EQ(Value(ini, "a", "k"), "(none)");  // the earlier [a] is not searched
    EXPECT_TRUE(ini.DeleteSection("a"));
    EXPECT_EQ(Value(ini, "a", "k"), "2");       // now the earlier [a] is the one found
    EXPECT_FALSE(ini.DeleteSection("zz"));
    EXPECT_FALSE(ini.DeleteKey("a", "zz"));
    EXPECT_FALSE(ini.DeleteKey("zz", "k"));
    EXPECT_FALSE(ini.SetValue(nullptr, "k", "v"));
    EXPECT_FALSE(ini.SetValue("a", nullptr, "v"));
    EXPECT_TRUE(ini.SetValue("a", "nullvalue", nullptr));
    EXPECT_EQ(Value(ini, "a", "nullvalue"), "");
}

// A file of 300,000 keys: one long section and many short ones, every key
// kept in file order and the later of two equal names found.
TEST(Ini, LargeFilesKeepEveryKeyInOrder)
{
    constexpr int kLong = 200000, kSections = 50000;  // 200,000 + 2 x 50,000 keys
    std::string text = "[Windows]\nSleepMargin=1\n";
    for (int i = 0; i < kLong; ++i) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    text += "SleepMargin=7\n";
    for (int i = 0; i < kSections; ++i) text += "[s" + std::to_string(i) + "]\na=" + std::to_string(i) + "\nb=x\n";

    IniFile ini;
    ini.OpenFromString(text.c_str());
    int sections = 0;
    for (IniSection* s = ini.GetSections(); s; s = s->next, ++sections) {
        int keys = 0;
        for (IniKey* k = s->keys; k; k = k->next, ++keys) {
            std::string expected = keys == 0 ? "a" : "b";
            if (sections == 0)
                expected = keys == 0 || keys == kLong + 1 ? "SleepMargin" : "k" + std::to_string(keys - 1);
            else
                ASSERT_EQ(s->name, "s" + std::to_string(sections - 1));
            ASSERT_EQ(k->key, expected);
        }
        ASSERT_EQ(keys, sections == 0 ? kLong + 2 : 2) << s->name;
    }
    EXPECT_EQ(sections, kSections + 1);
    EXPECT_EQ(Value(ini, "Windows", "SleepMargin"), "7");
    EXPECT_EQ(Value(ini, "Windows", "k123456"), "123456");
    EXPECT_EQ(Value(ini, "s49999", "a"), "49999");

    IniStartupOptions options;
    Options_ReadIni(&ini, &options);
    EXPECT_EQ(options.sleepMargin, 7);
}

TEST_F(IniFiles, OpenPrefersTheSaveAreaAndWritesOnlyWhenChanged)
{
    WriteAll(root / "bundle/cfg.ini", "[v]\nwhere=bundle\n");
    {
        IniFile ini("cfg.ini", true);
        EXPECT_EQ(Value(ini, "v", "where"), "bundle");
        MEM_FREE(ini.WriteToString());
        EXPECT_FALSE(std::filesystem::exists(root / "save/cfg.ini"));  // unchanged: not written

        ini.SetValue("v", "where", "save");
        MEM_FREE(ini.WriteToString());
        EXPECT_FALSE(ini.IsChanged());
    }
    EXPECT_EQ(ReadAll(root / "save/cfg.ini"), "[v]\r\nwhere=\"save\"\r\n");
    IniFile reopened("cfg.ini", false);
    EXPECT_EQ(Value(reopened, "v", "where"), "save");

    IniFile missing("none.ini", true);
    EXPECT_EQ(missing.GetSections(), nullptr);
    missing.SetValue("new", "k", "v");
    MEM_FREE(missing.WriteToString());
    EXPECT_EQ(ReadAll(root / "save/none.ini"), "[new]\r\nk=\"v\"\r\n");
}

TEST_F(IniFiles, FlushCommandWritesAtOnce)
{
    WriteAll(root / "bundle/f.ini", "[a]\nx=1\n");
    IniFile ini("f.ini", true);
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(ReadAll(root / "save/f.ini"), "[a]\r\nx=\"1\"\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);  // nothing stored
    EXPECT_TRUE(ini.SetValue("SYSTEM_COMMAND", "OTHER", "NOW"));
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
}

TEST(IniOptions, StartupOptionsFromTheFile)
{
    IniFile ini;
    ini.OpenFromString(
        "[Windows]\nVertexBufferMethod=2\nAlternateSyncMethod=1\nSleepMargin=-5\n"
        "[ext1]\nPreGraphicsInitFile=\"a.so;b.so\"\nPreGraphicsInitArg=go\n"
        "[ext2]\nPreGraphicsInitFile=c.so\n");
    IniStartupOptions options;
    Options_ReadIni(&ini, &options);
    EXPECT_EQ(options.vertexBufferMode, 2);
    EXPECT_TRUE(options.manualVSync);
    EXPECT_EQ(options.sleepMargin, 0);
    ASSERT_EQ(options.preGraphicsInit.size(), 2u);
    EXPECT_EQ(options.preGraphicsInit[0].files, "a.so;b.so");
    EXPECT_EQ(options.preGraphicsInit[0].argument, "go");
    EXPECT_EQ(options.preGraphicsInit[1].files, "c.so");
    EXPECT_EQ(options.preGraphicsInit[1].argument, "");

    // The command line wins; unknown modes change nothing.
    IniStartupOptions given;
    given.vertexBufferGiven = given.manualVSyncGiven = given.sleepMarginGiven = true;
    given.sleepMargin = 3;
    Options_ReadIni(&ini, &given);
    EXPECT_EQ(given.vertexBufferMode, 0);
    EXPECT_FALSE(given.manualVSync);
    EXPECT_EQ(given.sleepMargin, 3);

    IniFile odd;
    odd.OpenFromString("[Windows]\nVertexBufferMethod=7\nSleepMargin=25ms\n");
    IniStartupOptions o;
    Options_ReadIni(&odd, &o);
    EXPECT_EQ(o.vertexBufferMode, 0);
    EXPECT_EQ(o.sleepMargin, 25);

    // Numbers past the int range stay past it: 4294967297 is no mode (not
    // 1, its low 32 bits), 5000000000 the largest margin (not 705032704) and
    // -5000000000 none.
    IniFile large;
    large.OpenFromString("[Windows]\nVertexBufferMethod=4294967297\nAlternateSyncMethod=4294967296\n"
                         "SleepMargin=5000000000\n");
    IniStartupOptions l;
    Options_ReadIni(&large, &l);
    EXPECT_EQ(l.vertexBufferMode, 0);
    EXPECT_TRUE(l.manualVSync);
    EXPECT_EQ(l.sleepMargin, INT_MAX);
    IniFile negative;
    negative.OpenFromString("[Windows]\nVertexBufferMethod=-4294967294\nSleepMargin=-5000000000\n");
    IniStartupOptions n;
    n.vertexBufferMode = 1;
    Options_ReadIni(&negative, &n);
    EXPECT_EQ(n.vertexBufferMode, 1);
    EXPECT_EQ(n.sleepMargin, 0);
}
