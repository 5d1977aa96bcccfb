// show_question_async says on the error console how its question was
// answered, as show_question does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ConsoleCapture.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace Ck41Dlg {

// The scripted user answers Yes, then No, then Yes ...
int g_questionsAsked = 0;

// Stands in for the user behind both the modal and the asynchronous questions. The count before
// the increment decides the answer: 0 gives Yes, 1 gives No, 2 gives Yes again. SetUp resets it so
// that a test starts at Yes.
bool AnswerYesThenNo(const SysDialogRequest&, SysDialogAnswer* answer)
{
    answer->ok = g_questionsAsked++ % 2 == 0;
    if (answer->ok) answer->text = "1";
    return true;
}

struct Ck41DlgAsyncQuestion : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("show_question") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        SysDialog_SetBackend(AnswerYesThenNo);
        g_questionsAsked = 0;
        Async_ClearRequests();
    }
    void TearDown() override
    {
        // Waits for running dialogs first, so that none is still using the scripted backend when
        // it is removed.
        Dialog_WaitIdle();
        Async_ClearRequests();
        SysDialog_SetBackend(nullptr);
        ServicesTest::TearDown();
    }
};

TEST_F(Ck41DlgAsyncQuestion, EachAnswerIsLoggedAsTheModalQuestionLogsIt)
{
    ConsoleCapture consoles;
    Call("show_question_async", {V("First?")});
    Call("show_question_async", {V("Second?")});
    // Stops once nothing is pending, and after 500 rounds at the latest, so a lost answer fails
    // the checks below and does not loop for ever.
    for (int i = 0; i < 500 && Async_PendingCount() > 0; ++i) {
        Dialog_WaitIdle();
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(g_questionsAsked, 2);
    EXPECT_EQ(std::string(consoles.error.Text()), "Finished dialog - IDOK\nFinished dialog - IDCANCEL\n");
    // The modal question logs the same way.
    Call("show_question", {V("Third?")});
    // The capture keeps the earlier lines, so the third answer, a Yes, is appended to them.
    EXPECT_EQ(std::string(consoles.error.Text()),
              "Finished dialog - IDOK\nFinished dialog - IDCANCEL\nFinished dialog - IDOK\n");
}

}  // namespace Ck41Dlg
