// The dialog rows' caption: the game's display name until the game gives the
// window a caption of its own, then that caption, in every dialog kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Async_Queue.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace {

std::vector<std::string> g_svcCheck15Captions;

bool SvcCheck15Dialog(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    g_svcCheck15Captions.push_back(request.caption);
    answer->ok = false;
    return true;
}

struct SvcCheck15Dialogs : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("show_question") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SysDialog_SetBackend(SvcCheck15Dialog);
        g_svcCheck15Captions.clear();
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

// A message whose text sets a long caption (the one read before it is gone).
void SvcCheck15CaptionToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call("window_set_caption", {V(std::string(200, 'c').c_str())});
    RValue_SetString(&result, "text");
}

}  // namespace

TEST_F(SvcCheck15Dialogs, DialogsShowTheCaptionTheGameGaveTheWindow)
{
    Call("window_set_caption", {V("Stage 3 - Caption Of The Game")});
    const struct {
        const char* builtin;
        std::vector<V> args;
    } cases[] = {
        {"show_question", {V("q")}},
        {"get_string", {V("p"), V("d")}},
        {"get_integer", {V("p"), V(1)}},
        {"show_message_async", {V("m")}},
        {"show_question_async", {V("q")}},
        {"get_string_async", {V("p"), V("d")}},
        {"get_open_filename", {V("*.txt"), V("a.txt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        g_svcCheck15Captions.clear();
        Call(c.builtin, c.args);
        Dialog_WaitIdle();
        Http_ProcessResponses();
        Dialog_WaitIdle();
        ASSERT_EQ(g_svcCheck15Captions.size(), 1u);
        EXPECT_EQ(g_svcCheck15Captions[0], "Stage 3 - Caption Of The Game");
    }

    // A caption set by the message's own text is the one shown.
    V message;
    RValue_SetNewStruct(&message.v)
        ->AddObject("toString", JS_NewBuiltinFunction(SvcCheck15CaptionToString, 0, false), PROP_DEFAULT);
    for (const char* builtin : {"show_question", "show_message_async", "show_question_async"}) {
        SCOPED_TRACE(builtin);
        Call("window_set_caption", {V("short")});
        g_svcCheck15Captions.clear();
        Call(builtin, {message});
        Dialog_WaitIdle();
        Http_ProcessResponses();
        Dialog_WaitIdle();
        ASSERT_EQ(g_svcCheck15Captions.size(), 1u);
        EXPECT_EQ(g_svcCheck15Captions[0], std::string(200, 'c'));
    }
}

// show_message's box (the console where there is no display) is titled with
// the window's caption too.
TEST_F(SvcCheck15Dialogs, AMessageBoxIsTitledWithTheWindowsCaption)
{
    if (Function_FindBuiltin("show_message") < 0) GTEST_SKIP() << "show_message is not in this table";
    ConsoleCapture consoles;
    Call("window_set_caption", {V("Caption Of The Game")});
    Call("show_message", {V("hello")});
    EXPECT_NE(std::string(consoles.error.Text()).find("Caption Of The Game: hello"), std::string::npos) << consoles.error.Text();
}
