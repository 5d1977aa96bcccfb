// What the dialog built-ins hand to the dialogs: a default text too long for
// its buffer is cut before a character, never inside one (a dialog program
// refuses a text that is not UTF-8 and the dialog never shows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace Ck41Dlg {

std::vector<SysDialogRequest> g_textsShown;

bool TextsCancel(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    g_textsShown.push_back(request);
    answer->ok = false;
    return true;
}

// True when the bytes are whole UTF-8 characters (no cut sequence at the end).
bool EndsOnACharacter(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + n > text.size()) return false;
        i += n;
    }
    return true;
}

std::string Repeat(const char* piece, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

struct Ck41DlgTexts : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("show_question") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        SysDialog_SetBackend(TextsCancel);
        g_textsShown.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Dialog_WaitIdle();
        Async_ClearRequests();
        SysDialog_SetBackend(nullptr);
        ServicesTest::TearDown();
    }
};

TEST_F(Ck41DlgTexts, LongDefaultTextsAreCutBeforeACharacter)
{
    // 8,194 bytes of two-byte characters: the text buffer keeps 8,193 bytes,
    // which would end in half a character.
    const std::string twoByte = Repeat("\xC3\xA9", 4097);
    // 260 bytes of three-byte characters, for the file name's 259.
    const std::string threeByte = Repeat("\xE2\x82\xAC", 87);
    const struct {
        const char* builtin;
        std::vector<V> args;
        size_t defaultBytes, passwordBytes;
    } cases[] = {
        {"get_string", {V("Name"), V(twoByte.c_str())}, 8192, 0},
        {"get_integer", {V("Number"), V(twoByte.c_str())}, 8192, 0},
        {"get_string_async", {V("Name"), V(twoByte.c_str())}, 8192, 0},
        {"get_integer_async", {V("Number"), V(twoByte.c_str())}, 8192, 0},
        {"get_login_async", {V(twoByte.c_str()), V(twoByte.c_str())}, 8192, 8192},
        {"get_open_filename", {V("Text|*.txt"), V(threeByte.c_str())}, 258, 0},
        {"get_save_filename_ext", {V("Text|*.txt"), V(threeByte.c_str()), V(""), V("Save")}, 258, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        g_textsShown.clear();
        Call(c.builtin, c.args);
        Dialog_WaitIdle();
        ASSERT_EQ(g_textsShown.size(), 1u);
        const SysDialogRequest& shown = g_textsShown[0];
        EXPECT_EQ(shown.defaultText.size(), c.defaultBytes);
        EXPECT_TRUE(EndsOnACharacter(shown.defaultText));
        EXPECT_EQ(shown.defaultPassword.size(), c.passwordBytes);
        EXPECT_TRUE(EndsOnACharacter(shown.defaultPassword));
        Http_ProcessResponses();
    }
    // One-byte characters still fill the buffer.
    g_textsShown.clear();
    Call("get_string", {V("Name"), V(std::string(9000, 'a').c_str())});
    ASSERT_EQ(g_textsShown.size(), 1u);
    EXPECT_EQ(g_textsShown[0].defaultText.size(), 8193u);
}

}  // namespace Ck41Dlg
