// base64 text at its edges (short and missing padding, characters outside
// the alphabet, zero bytes, every byte value), and url_open of names that
// point outside the game's folders or hide a scheme: refused, nothing started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Ck34DateEncodings : ServicesTest {};

TEST_F(Ck34DateEncodings, Base64DecodesShortGroupsAndStopsAtTheFirstForeignCharacter)
{
    struct Case {
        const char* text;
        const char* decoded;
    } const cases[] = {
        {"", ""},           {"Q", ""},      {"QQ", "A"},           {"QQ=", "A"},       {"QQ==", "A"},
        {"QUI", "AB"},      {"QUI=", "AB"}, {"QUJD", "ABC"},       {"QUJDRA", "ABCD"}, {"QQ==QUJD", "A"},
        {"QU!JD", "A"},     {" QUJD", ""},  {"QUJD\nRA==", "ABC"}, {"-_-_", ""},       {"AAAA", ""},
        {"QUEAQUE=", "AA"},  // decoding stops at the zero byte
    };
    for (const Case& c : cases) EXPECT_EQ(Call("base64_decode", {V(c.text)}).Text(), c.decoded) << c.text;

    EXPECT_EQ(Call("base64_encode", {V("")}).Text(), "");
    EXPECT_EQ(Call("base64_encode", {V("A")}).Text(), "QQ==");
    EXPECT_EQ(Call("base64_encode", {V("AB")}).Text(), "QUI=");
    EXPECT_EQ(Call("base64_encode", {V("\xc3\xa9")}).Text(), "w6k=");
    // Every byte value but zero, at each of the three places in a group.
    for (int lead = 0; lead < 3; ++lead) {
        std::string text(static_cast<size_t>(lead), 'x');
        for (int b = 1; b < 256; ++b) text += static_cast<char>(b);
        const std::string encoded = Call("base64_encode", {V(text.c_str())}).Text();
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(Call("base64_decode", {V(encoded.c_str())}).Text(), text) << lead;
    }
}

TEST_F(Ck34DateEncodings, UrlOpenRefusesNamesOutsideTheGamesFoldersAndHiddenSchemes)
{
    svc_test::TempDir root;
    for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
    std::ofstream(root / "outside.html") << "x";
    LoadSave_SetBundleFolder((root / "game").c_str());
    LoadSave_SetSaveFolder((root / "save").c_str());
    PipeLauncher launcher;
    ASSERT_GE(launcher.reader, 0);
    const std::string outside = root / "outside.html";
    const char* const missing =
        "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included file.";
    const std::string names[] = {"", ".", "..", "../outside.html", outside, "/etc/passwd", "C:\\outside.html"};
    for (const std::string& name : names) {
        ConsoleSwap quiet(g_pErrorConsole);
        EXPECT_EQ(ReportOf([&] { Call("url_open", {V(name.c_str())}); }), missing) << name;
    }
    for (const char* address : {" javascript:x", "\thttp://example.org", "-http://example.org", "http:", "vbscript:x"})
        EXPECT_EQ(ReportOf([&] { Call("url_open", {V(address)}); }), "Requested URI protocol is not supported.")
            << address;
    // Only the one address that may be opened reaches the launcher.
    EXPECT_EQ(Call("url_open", {V("http://example.org/ok")}).Num(), 0);
    EXPECT_EQ(launcher.Next(), "http://example.org/ok");
    LoadSave_SetBundleFolder(nullptr);
    LoadSave_SetSaveFolder(nullptr);
}

}  // namespace
