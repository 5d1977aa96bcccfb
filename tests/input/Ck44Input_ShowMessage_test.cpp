// show_message given a value it cannot show: the error is raised before the
// dialog is opened, so the debugger's modal bracket is never left open (an
// open one keeps a second thread serving the debugger beside the game).
#include <vector>

#include "Builtins.h"
#include "../core/ValueTest.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Exception.h"

namespace Ck44Input {

int g_ck44InputBegins = 0, g_ck44InputEnds = 0;

void Ck44InputModalHook(bool begin, bool)
{
    (begin ? g_ck44InputBegins : g_ck44InputEnds)++;
}

struct Ck44InputShowMessage : ValueTest {
    void (*saved)(bool, bool) = nullptr;
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("show_message") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        saved = g_DebugModalHook;
        g_DebugModalHook = Ck44InputModalHook;
        g_ck44InputBegins = g_ck44InputEnds = 0;
    }
    void TearDown() override
    {
        g_DebugModalHook = saved;
        Exception_Reset();
        ValueTest::TearDown();
    }
};

TEST_F(Ck44InputShowMessage, AValueItCannotShowLeavesNoDialogOpen)
{
    RValue nothing;
    nothing.kind = VALUE_NULL;
    nothing.flags = 0;
    nothing.ptr = nullptr;
    bool raised = false;
    try {
        RValue r = CallBuiltin("show_message", {nothing});
        RValue_Release(&r);
    } catch (const ZBTXSException&) {
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(g_ck44InputBegins, g_ck44InputEnds);
    // A text is shown inside one bracket.
    RValue text;
    RValue_InitString(&text, "hello");
    RValue r = CallBuiltin("show_message", {text});  // takes the text
    RValue_Release(&r);
    EXPECT_EQ(g_ck44InputBegins, g_ck44InputEnds);
    EXPECT_GE(g_ck44InputBegins, 1);
}

}  // namespace Ck44Input
