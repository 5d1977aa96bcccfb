// The dialog built-ins on a machine without a desktop: no display and no
// dialog program. Every dialog is answered as cancelled (a message as read)
// with a line on the error console, the modal ones return at once and the
// asynchronous ones still raise their "Dialog" events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace {

// Runs the dialog built-ins with an empty folder as PATH and no display variables, so the real
// dialogs find nothing to show themselves with. Modal calls are checked by their return value and
// their console line. Asynchronous calls return an id, and their events arrive later, when Deliver
// pumps the queue and the replaced dispatcher copies each event map into g_headlessEvents. SetUp
// and TearDown change process-wide state, so the order in which it is put back matters.
struct HeadlessDialogEvent {
    double id, status;
    bool hasResult;
    std::string result;
};
std::vector<HeadlessDialogEvent> g_headlessEvents;

// Copies the values out during the event, so the checks made after Deliver do not depend on
// g_AsyncLoadMap still naming a live map.
void HeadlessRecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_DIALOG) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    auto find = [m](const char* key) -> const RValue* {
        V k(key);
        DsMapEntry* e = m ? m->Find(&k.v) : nullptr;
        return e ? &e->value : nullptr;
    };
    const RValue* id = find("id");
    const RValue* status = find("status");
    const RValue* result = find("result");
    // A missing id or status is recorded as -1. hasResult keeps a missing result apart from an
    // empty one, since both leave the text empty.
    g_headlessEvents.push_back({id ? id->val : -1, status ? status->val : -1, result != nullptr,
                                result && KindOf(result) == VALUE_STRING ? RValue_GetText(result) : ""});
}

struct Check27HsHeadlessDialogs : ServicesTest {
    std::string emptyDir, oldPath, oldDisplay, oldWayland;
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        // The built-ins are entered only when the table lacks them, so a table that already has
        // them is left as it is.
        if (Function_FindBuiltin("show_question") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        SysDialog_SetBackend(nullptr);  // the real dialogs
        char pattern[] = "/tmp/check27hs_nodesk_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        emptyDir = pattern;
        const char* path = getenv("PATH");
        oldPath = path ? path : "";
        setenv("PATH", emptyDir.c_str(), 1);  // neither zenity nor kdialog
        const char* display = getenv("DISPLAY");
        const char* wayland = getenv("WAYLAND_DISPLAY");
        oldDisplay = display ? display : "";
        oldWayland = wayland ? wayland : "";
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = HeadlessRecordEvent;
        g_headlessEvents.clear();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        // Dialogs still under way must end before the dispatcher, PATH and display variables come
        // back, or they could run against the real desktop.
        Dialog_WaitIdle();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        setenv("PATH", oldPath.c_str(), 1);
        // An empty saved text stands for a variable that was not set, so it stays unset.
        if (!oldDisplay.empty()) setenv("DISPLAY", oldDisplay.c_str(), 1);
        if (!oldWayland.empty()) setenv("WAYLAND_DISPLAY", oldWayland.c_str(), 1);
        rmdir(emptyDir.c_str());
        ServicesTest::TearDown();
    }
    void Deliver(size_t count)
    {
        // Gives up after 1000 rounds, about two seconds of sleeping, so a lost event fails the
        // test and does not hang it. The exact comparison below also catches surplus events.
        for (int i = 0; i < 1000 && g_headlessEvents.size() < count; ++i) {
            Dialog_WaitIdle();
            Http_ProcessResponses();
            if (g_headlessEvents.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(g_headlessEvents.size(), count);
    }
};

TEST_F(Check27HsHeadlessDialogs, ModalDialogsReturnCancelledWithALine)
{
    const struct {
        const char* builtin;
        std::vector<V> args;
        const char* line;  // part of what the error console says
    } cases[] = {
        {"show_question", {V("Continue?")}, "Continue?"},
        {"get_string", {V("Your name?"), V("Ann")}, "cancelled"},
        {"get_integer", {V("How many?"), V(3)}, "cancelled"},
        {"get_open_filename", {V("Text|*.txt"), V("a.txt")}, "cancelled"},
        {"get_save_filename", {V("Text|*.txt"), V("a.txt")}, "cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        ConsoleCapture consoles;
        const V result = Call(c.builtin, c.args);
        EXPECT_NE(std::string(consoles.error.Text()).find(c.line), std::string::npos) << consoles.error.Text();
        // Each kind of built-in has its own value for a cancel: 0 for the question, undefined for
        // the integer, an empty text for the others. The defaults "Ann", 3 and "a.txt" must not
        // come back as answers.
        if (std::string(c.builtin) == "show_question") {
            EXPECT_EQ(result.Num(), 0);  // no one to say yes
            EXPECT_NE(std::string(consoles.error.Text()).find("Finished dialog - IDCANCEL"), std::string::npos);
        } else if (std::string(c.builtin) == "get_integer") {
            EXPECT_TRUE(result.IsUndefined());  // a cancel sets no result
        } else {
            EXPECT_EQ(result.Kind(), VALUE_STRING);
            EXPECT_EQ(result.Text(), "");
        }
    }
}

TEST_F(Check27HsHeadlessDialogs, AsynchronousDialogsStillRaiseTheirEvents)
{
    ConsoleCapture consoles;
    const double message = Call("show_message_async", {V("Saved.")}).Num();
    const double question = Call("show_question_async", {V("Quit?")}).Num();
    const double input = Call("get_string_async", {V("Name?"), V("Ann")}).Num();
    const double number = Call("get_integer_async", {V("Count?"), V(4)}).Num();
    const double login = Call("get_login_async", {V("ann"), V("pw")}).Num();
    Deliver(5);
    // In call order, each with its own id; a message counts as read, the others as cancelled.
    const double ids[] = {message, question, input, number, login};
    const double statuses[] = {1, 0, 0, 0, 0};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_headlessEvents[i].id, ids[i]);
        EXPECT_EQ(g_headlessEvents[i].status, statuses[i]);
        // Whether an event carries a result is left open, but one that is there must be empty, not
        // the default that was offered.
        if (g_headlessEvents[i].hasResult) {
            EXPECT_EQ(g_headlessEvents[i].result, "");
        }
    }
    EXPECT_LT(message, question);
    EXPECT_LT(number, login);
    // The console text is read only once the dialogs are idle, so that their lines are all in it.
    Dialog_WaitIdle();
    const std::string text = consoles.error.Text();
    EXPECT_NE(text.find("Saved."), std::string::npos) << text;
    EXPECT_NE(text.find("Quit?"), std::string::npos) << text;
    EXPECT_NE(text.find("cancelled"), std::string::npos) << text;
}

}  // namespace
