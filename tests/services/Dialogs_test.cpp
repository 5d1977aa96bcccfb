// Dialogs through a scripted back-end: the asynchronous dialogs' event maps,
// their order, bounded answers and the modal forms.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace {

// What the scripted user does, and the dialogs it saw, in order.
std::vector<SysDialogRequest> g_shown;
SysDialogAnswer g_reply;
bool g_replyShown = true;

// The return value is separate from the answer: a cancel is g_reply.ok false while this still
// returns true. g_reply is copied when the dialog runs, not when it is asked for, so a test
// changes it only after Deliver has brought in the earlier events.
bool ScriptedDialog(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    g_shown.push_back(request);
    *answer = g_reply;
    return g_replyShown;
}

struct DialogEvent {
    double id, status, value;
    std::string result, username, password;
};
std::vector<DialogEvent> g_dialogEvents;

// Gives an empty text for a missing key as well as for a value that is not a string.
std::string DialogText(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    V k(key);
    DsMapEntry* e = m ? m->Find(&k.v) : nullptr;
    return e && KindOf(&e->value) == VALUE_STRING ? RValue_GetText(&e->value) : "";
}
// -999 marks a missing key or a value that is not a number, which keeps it apart from the real 0
// the tests expect.
double DialogNumber(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    V k(key);
    DsMapEntry* e = m ? m->Find(&k.v) : nullptr;
    return e && KindOf(&e->value) == VALUE_NUMBER ? e->value.val : -999;
}

void RecordDialogEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_DIALOG) return;
    const int32_t m = g_AsyncLoadMap;
    g_dialogEvents.push_back({DialogNumber(m, "id"), DialogNumber(m, "status"), DialogNumber(m, "value"),
                              DialogText(m, "result"), DialogText(m, "username"), DialogText(m, "password")});
}

struct DialogTest : ServicesTest {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Set before any dialog is asked for, so no test here opens a real one.
        SysDialog_SetBackend(ScriptedDialog);
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordDialogEvent;
        g_shown.clear();
        g_dialogEvents.clear();
        // These globals outlive a test, so the reply one test scripted must not answer the next
        // one's dialogs.
        g_reply = SysDialogAnswer();
        g_replyShown = true;
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Dialog_WaitIdle();
        Async_ClearRequests();
        // A null back-end selects the real dialogs again, so this has to follow the wait above.
        SysDialog_SetBackend(nullptr);
        g_pSequenceDispatchObjectEvent = saved;
        ServicesTest::TearDown();
    }
    // The count is the total since SetUp, not the number of new events: a test that has seen one
    // event asks for 2 to get the next.
    void Deliver(size_t count)
    {
        for (int i = 0; i < 1000 && g_dialogEvents.size() < count; ++i) {
            Dialog_WaitIdle();
            Http_ProcessResponses();
            if (g_dialogEvents.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(g_dialogEvents.size(), count);
    }
};

TEST_F(DialogTest, MessagesAreShownInCallOrderWithIncreasingIds)
{
    g_reply.ok = true;
    g_reply.text = "OK";
    const int32_t a = Dialog_ShowMessageAsync("T", "first");
    const int32_t b = Dialog_ShowMessageAsync("T", "second");
    const int32_t c = Dialog_ShowMessageAsync("T", "third");
    Deliver(3);
    ASSERT_EQ(g_shown.size(), 3u);
    EXPECT_EQ(g_shown[0].prompt, "first");
    EXPECT_EQ(g_shown[2].prompt, "third");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(g_dialogEvents[0].id, a);
    EXPECT_EQ(g_dialogEvents[2].id, c);
    EXPECT_EQ(g_dialogEvents[1].status, 1);
}

TEST_F(DialogTest, InputQuestionAndLoginMaps)
{
    g_reply.ok = true;
    g_reply.text = "twelve";
    // The default of 9000 characters is longer than a request carries; the back-end sees it cut to
    // 8193.
    const int32_t input = InputQuery_ShowAsync("Caption", "A number?", std::string(9000, 'd').c_str());
    Deliver(1);
    EXPECT_EQ(g_dialogEvents[0].id, input);
    EXPECT_EQ(g_dialogEvents[0].result, "twelve");
    // "twelve" does not read as a number, so value is 0 while result keeps the text. The answer
    // "1" further down gives value 1.
    EXPECT_EQ(g_dialogEvents[0].value, 0);
    EXPECT_EQ(g_dialogEvents[0].status, 1);
    EXPECT_EQ(g_shown[0].defaultText.size(), 8193u);

    g_reply.text = "1";
    Dialog_ShowQuestionAsync("Caption", "Yes?");
    Deliver(2);
    EXPECT_EQ(g_dialogEvents[1].result, "1");
    EXPECT_EQ(g_dialogEvents[1].value, 1);

    // A cancelled input still raises its event, with status 0 and an empty result.
    g_reply.ok = false;
    g_reply.text.clear();
    InputQuery_ShowAsync("Caption", "cancel me", nullptr);
    Deliver(3);
    EXPECT_EQ(g_dialogEvents[2].status, 0);
    EXPECT_EQ(g_dialogEvents[2].result, "");

    g_reply.ok = true;
    g_reply.text = "";
    g_reply.password = "secret";
    Dialog_LoginAsync("", "");
    Deliver(4);
    // For a login the reply's text is the user name. With an empty name the status is 0 although
    // the reply was ok, and the password is still passed on; with "alice" the status is 6.
    EXPECT_EQ(g_dialogEvents[3].status, 0);
    EXPECT_EQ(g_dialogEvents[3].password, "secret");
    g_reply.text = "alice";
    Dialog_LoginAsync("alice", "");
    Deliver(5);
    EXPECT_EQ(g_dialogEvents[4].status, 6);
    EXPECT_EQ(g_dialogEvents[4].username, "alice");
}

TEST_F(DialogTest, ModalFormsAndUnavailableDialogs)
{
    g_reply.ok = true;
    g_reply.text = std::string(10000, 'x');  // cut to the bound
    char* out = nullptr;
    ASSERT_TRUE(InputQuery_Show("C", "P", "d", &out));
    EXPECT_EQ(strlen(out), 8193u);
    // The answer is handed over to the caller, who frees it through MemoryManager.
    MemoryManager::Free(out);
    // Cleared so that the check after the cancelled call shows that nothing was written to it.
    out = nullptr;

    g_reply.ok = false;
    EXPECT_FALSE(InputQuery_Show("C", "P", "d", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(Dialog_ShowQuestion("C", "Q"));
    // A cancelled file dialog gives a null pointer, not an empty name.
    EXPECT_EQ(Dialog_GetOpenFileName("Text|*.txt", "a.txt", "", "Open"), nullptr);

    g_reply.ok = true;
    g_reply.text = "/tmp/chosen.txt";
    EXPECT_STREQ(Dialog_GetSaveFileName("Text|*.txt", "a.txt", "", "Save"), "/tmp/chosen.txt");
    EXPECT_EQ(g_shown.back().kind, SYS_DIALOG_SAVE_FILE);
    EXPECT_EQ(g_shown.back().filter, "Text|*.txt");

    g_reply.ok = false;
    // The reply is the same cancel both times, so the second argument alone decides between 0 and
    // 1.
    EXPECT_EQ(Dialog_ShowErrorCode("boom", true), 0);
    EXPECT_EQ(Dialog_ShowErrorCode("boom", false), 1);
}

}  // namespace
