// Asynchronous dialogs whose requests are dropped (the game ends) while the
// dialog is still open on the dialog thread.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "services/Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace {

// A user who answers each dialog only when the test lets them: the dialog
// says it is open, writes its answer, then waits to be closed.
struct Gate {
    std::mutex lock;
    std::condition_variable wake;
    int opened = 0;
    int closeUpTo = 0;
} g_gate;
std::vector<std::string> g_prompts;  // written by the dialog thread, read after Dialog_WaitIdle

bool GatedDialog(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    {
        std::lock_guard<std::mutex> hold(g_gate.lock);
        g_prompts.push_back(request.prompt);
        ++g_gate.opened;
    }
    g_gate.wake.notify_all();
    // The answer is typed while the dialog is open, as a user does: nothing
    // orders it with what the game thread does meanwhile.
    answer->ok = true;
    answer->text = std::string(64, 'u');
    answer->password = std::string(64, 'p');
    std::unique_lock<std::mutex> hold(g_gate.lock);
    const int mine = g_gate.opened;
    g_gate.wake.wait(hold, [mine] { return g_gate.closeUpTo >= mine; });
    return true;
}

std::vector<double> g_dialogIds;
void RecordDialog(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_DIALOG) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    V key("id");
    DsMapEntry* e = m ? m->Find(&key.v) : nullptr;
    g_dialogIds.push_back(e ? e->value.val : -1);
}

struct DroppedDialogTest : ServicesTest {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        Dialog_WaitIdle();
        Async_ClearRequests();
        SysDialog_SetBackend(GatedDialog);
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordDialog;
        g_dialogIds.clear();
        g_prompts.clear();
        std::lock_guard<std::mutex> hold(g_gate.lock);
        g_gate.opened = g_gate.closeUpTo = 0;
    }
    void TearDown() override
    {
        CloseUpTo(1 << 30);
        Dialog_WaitIdle();
        Async_ClearRequests();
        SysDialog_SetBackend(nullptr);
        g_pSequenceDispatchObjectEvent = saved;
        ServicesTest::TearDown();
    }
    static void WaitOpened(int n)
    {
        std::unique_lock<std::mutex> hold(g_gate.lock);
        g_gate.wake.wait(hold, [n] { return g_gate.opened >= n; });
    }
    static void CloseUpTo(int n)
    {
        {
            std::lock_guard<std::mutex> hold(g_gate.lock);
            g_gate.closeUpTo = n;
        }
        g_gate.wake.notify_all();
    }
};

// The game ends with a login dialog open and another waiting: the open one's
// answer, still being written on the dialog thread, is left to that thread
// (the thread sanitizer saw the game thread wipe it meanwhile), the waiting
// one is never shown, no event is raised, and a dialog asked for afterwards
// is shown and answered as usual.
TEST_F(DroppedDialogTest, DialogsDroppedWhileOpenAreNeitherDeliveredNorShown)
{
    Dialog_LoginAsync("first", "");
    Dialog_ShowMessageAsync("T", "second");
    WaitOpened(1);
    Async_ClearRequests();
    CloseUpTo(1);
    Dialog_WaitIdle();
    Http_ProcessResponses();
    EXPECT_TRUE(g_dialogIds.empty());

    const int32_t later = Dialog_ShowMessageAsync("T", "third");
    WaitOpened(2);
    CloseUpTo(2);
    Dialog_WaitIdle();
    Http_ProcessResponses();
    EXPECT_EQ(g_dialogIds, std::vector<double>{static_cast<double>(later)});
    EXPECT_EQ(g_prompts, (std::vector<std::string>{"", "third"}));
}

}  // namespace
