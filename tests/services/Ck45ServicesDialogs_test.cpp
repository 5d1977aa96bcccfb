// The input dialogs' answers read as decimal numbers, and the dialogs'
// caption once the game has set the window's caption, an empty one included.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "ServicesTestUtil.h"
#include "data/Header.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "services/Dialogs.h"
#include "services/Function_Dialogs.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace Ck45ServicesDialogs {

// What the scripted user types, and the captions of the dialogs shown.
std::string g_typed;
std::vector<std::string> g_captions;

bool TypeAnswer(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    g_captions.push_back(request.caption);
    answer->ok = true;
    answer->text = g_typed;
    return true;
}

// "value" of the last "Dialog" event.
double g_eventValue = 0;
int g_events = 0;

void RecordDialogEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_DIALOG) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    V key("value");
    DsMapEntry* e = m ? m->Find(&key.v) : nullptr;
    g_eventValue = e ? e->value.val : -12345;
    ++g_events;
}

struct Ck45ServicesDialogs : ServicesTest {
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("show_question") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        SysDialog_SetBackend(TypeAnswer);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = RecordDialogEvent;
        g_captions.clear();
        g_events = 0;
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Dialog_WaitIdle();
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        SysDialog_SetBackend(nullptr);
        Call("window_set_caption", {V("")});
        ServicesTest::TearDown();
    }
    void Deliver(int count)
    {
        for (int i = 0; i < 1000 && g_events < count; ++i) {
            Dialog_WaitIdle();
            Http_ProcessResponses();
            if (g_events < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(g_events, count);
    }
};

// Typed text that is no decimal number ("nan", "inf", hexadecimal) is read
// as far as it is one: a game asking for a count never gets NaN or infinity.
TEST_F(Ck45ServicesDialogs, AnswersAreReadAsDecimalNumbers)
{
    const struct {
        const char* typed;
        double value;
    } cases[] = {
        {"42", 42},       {" -7", -7},     {"+3.5", 3.5},   {"12abc", 12},  {"1e3", 1000},
        {"1e", 1},        {"2e+", 2},      {".5", 0.5},     {"-.5e1", -5},  {"5.", 5},
        {"0x10", 0},      {"0X1p4", 0},    {"inf", 0},      {"-Infinity", 0}, {"nan", 0},
        {"NAN(1)", 0},    {"abc", 0},      {"", 0},         {".", 0},       {"-", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        g_typed = c.typed;
        const V modal = Call("get_integer", {V("How many?"), V(1)});
        ASSERT_EQ(modal.Kind(), VALUE_NUMBER);
        EXPECT_EQ(modal.Num(), c.value);
        const int before = g_events;
        Call("get_integer_async", {V("How many?"), V(1)});
        Deliver(before + 1);
        EXPECT_EQ(g_eventValue, c.value);
    }
}

// window_set_caption("") gives the window no caption: the dialogs show none
// either (show_message's box already showed none), not the game's name.
TEST_F(Ck45ServicesDialogs, AnEmptyWindowCaptionIsTheDialogsCaption)
{
    const std::string savedName = g_GameHeader.displayName.value_or("");
    const bool hadName = g_GameHeader.displayName.has_value();
    g_GameHeader.displayName = "Name Of The Game";
    Dialogs_RegisterBuiltins();
    g_typed = "1";
    Call("window_set_caption", {V("Shown")});
    Call("window_set_caption", {V("")});
    Call("show_question", {V("Quit?")});
    Call("get_string", {V("Name?"), V("")});
    Call("show_message_async", {V("Saved.")});
    Deliver(1);
    if (hadName) g_GameHeader.displayName = savedName;
    else g_GameHeader.displayName.reset();
    Dialogs_RegisterBuiltins();
    EXPECT_EQ(g_captions, std::vector<std::string>({"", "", ""}));
}

}  // namespace Ck45ServicesDialogs
