// The "Zabro.." area: url_open through a recording launcher, digests, base64,
// analytics checks, os_get_info, the GUI size and the other platforms' rows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ServicesTestUtil.h"
#include "core/Builtin_Names.h"
#include "input/IO_Mapping.h"
#include "library/DsMap.h"
#include "platform/LoadSave.h"
#include "services/Function_OS.h"
#include "sys/os/OsServices.h"

using namespace services_test;

namespace {

// Runs the built-ins of this area by name against a private temporary folder made for each test.
// The fixture writes a small shell script there and installs it as the URL launcher, so an opened
// address ends up as a line in a record file instead of in a browser. The save folder lies in the
// same place, which lets tests create files that the file built-ins then find. Opened reads the
// record back, waiting because the launcher runs as a separate process. The tests compare answers,
// report texts and console lines.
struct ZabroTest : ServicesTest {
    std::string dir;
    std::string record;
    void SetUp() override
    {
        ServicesTest::SetUp();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/ostrel-zabro-XXXXXX";
        dir = mkdtemp(pattern);
        record = dir + "/opened.txt";
        const std::string launcher = dir + "/launcher.sh";
        // Each start appends its first argument as one line. Appending keeps the addresses of
        // earlier starts, and the quotes around the argument keep an address in one piece.
        std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
        chmod(launcher.c_str(), 0755);
        OpenURL_SetLauncher(launcher.c_str());
        LoadSave_SetSaveFolder((dir + "/save/").c_str());
    }
    void TearDown() override
    {
        // The launcher setting outlives the test, so it is cleared before the script it points to
        // is deleted.
        OpenURL_SetLauncher(nullptr);
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        ServicesTest::TearDown();
    }
    // The addresses the launcher was started with, waiting for count of them.
    std::string Opened(size_t count)
    {
        std::string text;
        // At most 200 rounds of 10 ms, about two seconds. After that the text read so far is
        // returned, so a missing launch fails the caller's check instead of hanging the test.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(record);
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            size_t lines = 0;
            // Only finished lines count: an address whose newline is not yet written makes the
            // loop wait another round. A record file that does not exist yet reads as empty text
            // and counts 0.
            for (char c : text) lines += c == '\n';
            if (lines >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }
};

TEST_F(ZabroTest, UrlOpenPassesWebAndMailAndRefusesOtherSchemes)
{
    EXPECT_EQ(Call("url_open", {V("https://example.org/a")}).Num(), 0);
    EXPECT_EQ(Call("url_open_ext", {V("mailto:someone@example.org"), V("_blank")}).Num(), 0);
    const std::string two = Opened(2);  // the launchers run concurrently: any order
    EXPECT_NE(two.find("https://example.org/a\n"), std::string::npos);
    EXPECT_NE(two.find("mailto:someone@example.org\n"), std::string::npos);

    // The mixed-case spellings show that the scheme is matched without regard to case.
    for (const char* refused : {"javascript:alert(1)", "JavaScript:alert(1)", "file:///etc/passwd", "FILE:/etc/passwd",
                                "ftp://example.org", "data:text/html,x"})
        EXPECT_EQ(ReportOf([&] { Call("url_open", {V(refused)}); }), "Requested URI protocol is not supported.")
            << refused;
    // Text without a scheme is taken as a file name, and the report comes only because no such
    // file exists; page.html below takes the same path and opens.
    EXPECT_EQ(ReportOf([] { Call("url_open", {V("no_such_file.txt")}); }),
              "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
              "file.");
    EXPECT_EQ(ReportOf([] { CallRow("url_open", {V(5)}); }), "Illegal argument type");

    // A file in the save area opens by its full path.
    ASSERT_TRUE(LoadSave_WriteFile("page.html", "x", 1));
    EXPECT_EQ(Call("url_open", {V("page.html")}).Num(), 0);
    // Three lines are expected by now: the web address, the mail address and the file.
    const std::string opened = Opened(3);
    EXPECT_NE(opened.find("page.html"), std::string::npos);
    EXPECT_EQ(opened.find("javascript"), std::string::npos);
    EXPECT_EQ(Call("url_get_domain", {V(0)}).Text(), "localhost");
    EXPECT_EQ(Call("url_get_domain").Text(), "localhost");  // the usual call, without an argument
}

TEST_F(ZabroTest, DigestsAndBase64)
{
    EXPECT_EQ(Call("md5_string_utf8", {V("")}).Text(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Call("sha1_string_utf8", {V("abc")}).Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // "A" digests the bytes 41 00; U+1F600 the bytes 00 F6 01 00.
    const uint8_t a[] = {0x41, 0x00};
    // The code point 0x0001F600 is stored as four bytes, lowest first, and not as a surrogate
    // pair, which would give 3D D8 00 DE. "A" takes two bytes, so the width depends on the
    // character.
    const uint8_t smile[] = {0x00, 0xF6, 0x01, 0x00};
    ASSERT_TRUE(LoadSave_WriteFile("a.bin", a, sizeof a));
    ASSERT_TRUE(LoadSave_WriteFile("smile.bin", smile, sizeof smile));
    // The file digest of hand-written bytes serves as the expected value, which pins down exactly
    // which bytes the string variant feeds in.
    EXPECT_EQ(Call("md5_string_unicode", {V("A")}).Text(), Call("md5_file", {V("a.bin")}).Text());
    EXPECT_EQ(Call("sha1_string_unicode", {V("\xF0\x9F\x98\x80")}).Text(), Call("sha1_file", {V("smile.bin")}).Text());
    EXPECT_EQ(Call("md5_file", {V("missing.bin")}).Text(), "");

    EXPECT_EQ(Call("base64_encode", {V("hello, world")}).Text(), "aGVsbG8sIHdvcmxk");
    EXPECT_EQ(Call("base64_decode", {V("aGVsbG8sIHdvcmxk")}).Text(), "hello, world");
    // Decoding ends at the padding: "aGk=" gives "hi" and the four characters after it add
    // nothing.
    EXPECT_EQ(Call("base64_decode", {V("aGk=AAAA")}).Text(), "hi");
}

// After the event name the arguments are read as pairs of a string and a number. A name left
// without a value passes silently, while a text value or a numeric name is reported.
TEST_F(ZabroTest, AnalyticsCloudAndFixedRows)
{
    EXPECT_EQ(ReportOf([] { Call("analytics_event_ext", {V("e"), V("k"), V(1)}); }), "");
    EXPECT_EQ(ReportOf([] { Call("analytics_event_ext", {V("e"), V("k")}); }), "");
    EXPECT_EQ(ReportOf([] { Call("analytics_event_ext", {V("e"), V("k"), V("v")}); }),
              "malformed analytics parameter must be string, number pair");
    EXPECT_EQ(ReportOf([] { Call("analytics_event_ext", {V("e"), V(1), V(2)}); }),
              "malformed analytics parameter must be string, number pair");
    // Saving the same data and description again answers the same id.
    const double id = Call("cloud_string_save", {V("data"), V("desc")}).Num();
    EXPECT_EQ(Call("cloud_string_save", {V("data"), V("desc")}).Num(), id);

    struct Case {
        const char* name;
        double result;
    };
    // These rows ignore what they are given: all of them get the same three arguments of mixed
    // types and answer their fixed number.
    for (const Case& c : {Case{"achievement_login", 0}, Case{"push_local_notification", 0},
                          Case{"xboxone_get_user_count", -1}, Case{"switch_mask_profanity", -1},
                          Case{"psn_account_id_for_pad", -1}, Case{"os_lock_orientation", 0},
                          Case{"Zabro_GetDevice", -1}, Case{"code_is_compiled", 1}})
        EXPECT_EQ(CallRow(c.name, {V(1), V("x"), V(3)}).Num(), c.result) << c.name;
    EXPECT_EQ(Call("extension_stubfunc_string").Text(), "");
}

// The two tablet platforms' rows sit between the internal rows and the layer
// built-ins; each answers 0 and says so on the error console, whatever it is given.
TEST_F(ZabroTest, TabletPlatformRowsAnswerZeroAndSaySo)
{
    const BuiltinArea& zabro = g_BuiltinAreas[BUILTIN_AREA_ZABRO];
    // Pins the place of the tables by address: the second platform's names must end 184 entries
    // before the end of the area, so a row added or lost after them shows up here.
    ASSERT_EQ(g_UwpNames + g_UwpCount, zabro.names + zabro.count - 184);
    // Index -1 is meant: the table points into the area's larger name list, so the entry before
    // its first is the last internal row.
    EXPECT_STREQ(g_Win8Names[-1], "@@CopyStatic@@");
    EXPECT_STREQ(g_Win8Names[0], "win8_livetile_tile_notification");
    EXPECT_STREQ(g_Win8Names[g_Win8Count - 1], "win8_livetile_notification_end");
    EXPECT_STREQ(g_UwpNames[0], "uwp_livetile_tile_clear");
    EXPECT_STREQ(g_UwpNames[g_UwpCount - 1], "uwp_device_touchscreen_available");
    struct Case {
        const char* name;
        const char* line;
    };
    for (const Case& c : {Case{"win8_share_url", "Windows8 functionality not supported\n"},
                          Case{"win8_search_disable", "Windows8 functionality not supported\n"},
                          Case{"uwp_appbar_add_element", "Windows UWP functionality not supported\n"},
                          Case{"uwp_device_touchscreen_available", "Windows UWP functionality not supported\n"}}) {
        // Swapped anew for each row, so the text compared below is that row's line alone.
        ConsoleSwap error(g_pErrorConsole);
        EXPECT_EQ(CallRow(c.name, {V(1), V("x"), V(3)}).Num(), 0) << c.name;
        EXPECT_EQ(error.console.All(), c.line) << c.name;
    }
}

TEST_F(ZabroTest, OsInfoGivesADigestNeverTheMachineId)
{
    V map = Call("os_get_info");
    // An answer that is no valid index is turned into -1, and the check that follows stops the
    // test before the map is used.
    CDS_Map* info = DsMap_Get(map.Index() >= 0 ? static_cast<int32_t>(map.Num()) : -1);
    ASSERT_NE(info, nullptr);
    V ref = V::Ref(REFTYPE_DS_MAP, static_cast<int32_t>(map.Num()));
    EXPECT_EQ(Call("ds_map_find_value", {ref, V("is64bit")}).Num(), 1);
    V udid = Call("ds_map_find_value", {ref, V("udid")});
    char* id = OS_GetDeviceId();
    if (std::string(id) != "NOT SUPPORTED") {
        ASSERT_EQ(udid.Kind(), VALUE_STRING);
        // 64 characters, the length of a 32-byte digest in hex. The next check makes sure the raw
        // id does not appear inside it.
        EXPECT_EQ(udid.Text().size(), 64u);
        EXPECT_EQ(udid.Text().find(id), std::string::npos);
    } else {
        EXPECT_TRUE(udid.IsUndefined());
    }
    // The id text belongs to the caller and has to go back through the engine's own allocator.
    MemoryManager::Free(id);
    EXPECT_EQ(ReportOf([] { Call("os_is_network_connected", {V(4)}); }),
              "os_is_network_connected called with unsupported attempt_connection parameter (4)\n");
}

TEST_F(ZabroTest, GuiSizeAndTransform)
{
    // The GUI settings are global and outlive the test, so they are saved first and put back after
    // the changes.
    GUISettings saved = g_IO.gui;
    Call("display_set_gui_size", {V(640), V(360)});
    EXPECT_EQ(Call("display_get_gui_width").Num(), 640);
    EXPECT_EQ(Call("display_get_gui_height").Num(), 360);
    // A scale of -1 is stored as 1, and the call switches maximising on. With 2 and 4 below, each
    // axis keeps its own value.
    Call("display_set_gui_maximise", {V(-1), V(-1)});
    EXPECT_EQ(g_IO.gui.xScale, 1);
    EXPECT_TRUE(g_IO.gui.maximise);
    Call("display_set_gui_maximise", {V(2), V(4)});
    EXPECT_EQ(g_IO.gui.xScale, 2);
    EXPECT_EQ(g_IO.gui.yScale, 4);
    g_IO.gui = saved;

    // Gestures see the window through the room draw's GUI transform: with no
    // window shown yet it is the identity.
    float gx = 0, gy = 0;
    IO_WindowToGUI(100, 40, &gx, &gy);
    EXPECT_FLOAT_EQ(gx, 100);
    EXPECT_FLOAT_EQ(gy, 40);
    g_IO.gui = saved;
}

}  // namespace
