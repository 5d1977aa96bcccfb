// Debugger code that makes the game run its own code: a watch creating an
// instance or performing an event whose code runs past what debugger code may
// run. The evaluation ends as failed; the game runs on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "VMAsm.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

// The create event of the game's one object type: it runs bytecode that
// never ends (as a game's own long loop would look to the debugger).
void Check29Dbg_EndlessCreate(CInstance* self, CInstance* other)
{
    VMAsm a;
    a.Label(1).Branch(0xB6, 1);
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue result;
    RValue_InitUndefined(&result);
    VM_ExecuteBuffer(&buffer, "check29_endless", self, other, &result, 0, nullptr);
    RValue_Release(&result);
}

// The create event of the second object type: it throws, as game code may.
void Check29Dbg_ThrowingCreate(CInstance*, CInstance*)
{
    RValue reason;
    RValue_InitString(&reason, "check29 create failed");
    ZBTXSException thrown(&reason);
    RValue_Release(&reason);
    throw thrown;
}

struct Check29Dbg_Watches : link_test::LinkGameTest {
    std::vector<std::optional<objtest::ObjectDef>> Objects() override
    {
        return {objtest::ObjectDef{"obj_check29_slow", -1, {{EVENT_CREATE, 0, Check29Dbg_EndlessCreate}}},
                objtest::ObjectDef{"obj_check29_throws", -1, {{EVENT_CREATE, 0, Check29Dbg_ThrowingCreate}}}};
    }
    // One watch calling the built-in with these arguments: its value's kind
    // and text.
    std::pair<uint32_t, std::string> Watch(const char* builtin, const std::vector<int16_t>& args)
    {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(builtin, &id)) << builtin;
        VMAsm code;
        // The last argument first: the first is on top.
        for (auto a = args.rbegin(); a != args.rend(); ++a) code.PushImm(*a).Conv(I, V);
        code.Call(id, static_cast<uint16_t>(args.size())).Ret();
        const std::vector<uint8_t> bytes = code.Bytes();
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put32(p, 9);  // watch id
        PutString(p, "watch");
        Put32(p, static_cast<uint32_t>(bytes.size()));
        p.insert(p.end(), bytes.begin(), bytes.end());
        for (int i = 0; i < 4; ++i) Put32(p, 0);  // variables, functions, strings, string pushes
        const std::vector<uint8_t> reply = client->Ask(10, p);
        Cursor c{reply};
        EXPECT_EQ(c.U32(), 10u);
        EXPECT_EQ(c.U32(), 1u);
        EXPECT_EQ(c.U32(), 9u);
        const uint32_t kind = c.U32() & 0xFFFFFFu;
        return {kind, kind == VALUE_STRING ? c.Str() : std::string()};
    }
};

// A watch that creates an instance whose create event runs past what
// debugger code may run, or throws: the event's catch point took either for
// an exception the game let through, and the game ended (after waiting in an
// error the debugger was shown inside the watch's own request, so that its
// reply never came).
TEST_F(Check29Dbg_Watches, AnEventThatRunsTooLongOrThrowsEndsTheWatchNotTheGame)
{
    for (int16_t object : {0, 1}) {
        SCOPED_TRACE(object);
        const auto created = Watch("instance_create_depth", {0, 0, 0, object});
        EXPECT_EQ(created.first, static_cast<uint32_t>(VALUE_STRING));
        EXPECT_EQ(created.second, "Unable to evaluate");
        EXPECT_TRUE(Debug_IsConnected());
        EXPECT_TRUE(Debug_IsPaused());
        EXPECT_EQ(Debug_PendingError(), nullptr);
    }
    // The link serves on, and debugger code still runs.
    const auto number = Watch("abs", {-6});
    EXPECT_EQ(number.first, static_cast<uint32_t>(VALUE_NUMBER));
    const std::vector<uint8_t> poll = client->Ask(1, PollPayload(41));
    Cursor p{poll};
    p.Take(8);
    EXPECT_EQ(p.U32(), 41u);
}

// The game's unhandled-exception handler: it ends the game with exit code 7.
bool g_check29DbgHandlerRan = false;
void Check29Dbg_ExitSeven(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_check29DbgHandlerRan = true;
    RValue_Release(&result);
    RValue_InitReal(&result, 7);
}

// In the child: sets the handler through the built-in, then runs a watch
// creating the instance whose create event throws. 0 when the watch failed,
// the handler did not run and the link is still paused.
int Check29Dbg_HandlerWatch(Check29Dbg_Watches& t)
{
    RValue handler, previous;
    handler.pObj = JS_NewBuiltinFunction(Check29Dbg_ExitSeven, 1, false);
    handler.flags = 0;
    handler.kind = VALUE_STRUCT;
    RValue_InitUndefined(&previous);
    RValue* args[1] = {&handler};
    int32_t row = -1;
    if (!Function_Find("exception_unhandled_handler", &row)) return 2;
    Builtin_Call(nullptr, nullptr, previous, 1, row, args);
    RValue_Release(&handler);
    RValue_Release(&previous);
    const auto created = t.Watch("instance_create_depth", {0, 0, 0, 1});
    const bool failed = created.first == static_cast<uint32_t>(VALUE_STRING) && created.second == "Unable to evaluate";
    return failed && !g_check29DbgHandlerRan && Debug_IsPaused() && Debug_PendingError() == nullptr ? 0 : 3;
}

// With the game's unhandled-exception handler set, the event's catch point
// handed the throw of a create event that only the watch made run to it:
// the handler ended the game with its exit code. The handler is the game's,
// for the game's own exceptions; the watch ends as failed instead.
TEST_F(Check29Dbg_Watches, AThrowingEventLeavesTheGamesUnhandledHandlerAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(Check29Dbg_HandlerWatch(*this)), testing::ExitedWithCode(0), "");
}

}  // namespace
