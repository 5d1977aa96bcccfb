// Input and mock definitions with bad members, through the built-ins as a
// script that catches the report calls them: the report comes once the new
// definition stands, which keeps its good members.
#include <gtest/gtest.h>

#include <cstring>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Array.h"
#include "input/IO_State.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;
using testval::Str;

namespace {

// The held keys are part of the shared IO frame, so they are cleared both before and after each
// test. Otherwise the key 32 that the mock test holds would still be held in whichever test runs
// next.
struct Check32RbDefinitions : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
        memset(IO_Frame().keyHeld, 0, sizeof IO_Frame().keyHeld);
    }
    void TearDown() override
    {
        memset(IO_Frame().keyHeld, 0, sizeof IO_Frame().keyHeld);
        GameTest::TearDown();
    }
    // A member's value: a number, or a text when text is set.
    struct Check32RbItem {
        double number = 0;
        const char* text = nullptr;
    };
    // A set text wins over the number: {0, "x"} becomes the string "x" and its 0 is unused, while
    // {32} becomes the number 32.
    static RValue Check32RbValue(const Check32RbItem& item) { return item.text ? Str(item.text) : Num(item.number); }
    // A struct value of members: one value each, or an array of values.
    using Check32RbMembers = std::vector<std::pair<const char*, std::vector<Check32RbItem>>>;
    // A member with exactly one item becomes that plain value, and with more it becomes an array
    // in the same order. So {"jump", {{32}}} gives the number 32, and {"up", {{38}, {87}}} gives
    // the array [38, 87].
    static RValue Check32RbStruct(const Check32RbMembers& members)
    {
        RValue s;
        RValue_SetNewStruct(&s);
        for (const auto& m : members) {
            RValue v;
            if (m.second.size() == 1) {
                v = Check32RbValue(m.second[0]);
            } else {
                RValue_InitArray(&v);
                for (size_t i = 0; i < m.second.size(); ++i) {
                    RValue item = Check32RbValue(m.second[i]);
                    Array_SetValue(&v, &item, nullptr, static_cast<int32_t>(i));
                    RValue_Release(&item);
                }
            }
            s.pObj->AddRValue(m.first, &v, PROP_DEFAULT);
            RValue_Release(&v);
        }
        return s;
    }
    // Player 0's input struct after one frame of a single-player game.
    static RValue Check32RbInput()
    {
        RValue input;
        RValue_InitUndefined(&input);
        // The hook is called twice, and the game has to be running after that before the input is
        // read. An error raised in either call or by the read shows up as a report that is not
        // empty.
        const std::string report = ReportFrom([&] {
            Rollback_FrameHook();
            Rollback_FrameHook();
            EXPECT_TRUE(g_Rollback.running);
            input = CallBuiltin("rollback_get_input", {Num(0)});
        });
        EXPECT_EQ(report, "");
        return input;
    }
    // A value without an object behind it counts as lacking the member, so a failed read fails the
    // expectation and does not crash the test.
    static bool Check32RbHas(const RValue& s, const char* name) { return s.pObj && s.pObj->FindValue(name); }
};

TEST_F(Check32RbDefinitions, ABadMemberIsReportedAndTheGoodOnesAreDefined)
{
    ConsoleCapture quiet;
    struct Case {
        const char* report;
        Check32RbMembers members;
        std::vector<const char*> defined;
        int32_t bytes;
        double count;
    };
    // A bad item does not cost its label the good ones. In the first case jump keeps one 32 of the
    // two; in the third, up keeps 38 and loses "w". In the second, fire has nothing but a text, so
    // the label is gone. The count covers the names in the player's input struct, not the labels:
    // two labels give six names in the first two cases and four in the last.
    const std::vector<Case> cases = {
        {"Input definition contains constant 32 twice which is not allowed.",
         {{"jump", {{32}, {32}}}, {"fire", {{88}}}},
         {"jump", "fire"},
         1,
         6},
        {"Input definition with label fire is not a real value or array of reals.",
         {{"fire", {{0, "x"}}}, {"jump", {{32}}}, {"up", {{38}, {87}}}},
         {"jump", "up"},
         1,
         6},
        {"Input definition with label up is not a real value or array of reals.",
         {{"up", {{38}, {0, "w"}}}, {"stick", {{32785}}}},
         {"up", "stick"},
         2,
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Definitions and the running game are global, so each case starts from a reset state.
        // Labels left from the case before would change the byte size and the name count.
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        RValue definition = Check32RbStruct(c.members);
        EXPECT_EQ(Call("rollback_define_input", {definition}), c.report);
        EXPECT_EQ(Rollback_InputBytes(), c.bytes);
        Call("rollback_create_game", {Num(1), Num(0)});
        RValue input = Check32RbInput();
        for (const char* label : c.defined) EXPECT_TRUE(Check32RbHas(input, label)) << label;
        // No more: the default definition does not stand in.
        RValue copy;
        RValue_InitUndefined(&copy);
        // The built-in is handed a copy, so that input stays this test's own value to release
        // below.
        RValue_CopyConstruct(&copy, &input);
        EXPECT_EQ(CallBuiltinResult("variable_struct_names_count", {copy}), c.count);
        RValue_Release(&input);
    }
}

TEST_F(Check32RbDefinitions, AMockMemberThatIsNoNumberIsReportedAndTheMockStillReadsTheDevices)
{
    ConsoleCapture quiet;
    RValue mock = Check32RbStruct({{"jump", {{32}}}});
    RValue held = testval::Bool(1);
    // Check32RbStruct makes numbers and texts only, so the bool that has to be refused is added by
    // hand.
    mock.pObj->AddRValue("fire", &held, PROP_DEFAULT);
    EXPECT_EQ(Call("rollback_define_mock_input", {Num(0), mock}), "Mock definition contains non-real value.");
    Call("rollback_create_game", {Num(1)});
    // The key is set before Check32RbInput runs the frames, because those frames are what sample
    // the devices.
    IO_Frame().keyHeld[32] = 1;
    RValue input = Check32RbInput();
    ASSERT_TRUE(Check32RbHas(input, "jump"));
    EXPECT_EQ(input.pObj->FindValue("jump")->val, 1) << "the mock reads the held key";
    // true is the constant 1, the left mouse button, not held.
    EXPECT_TRUE(Check32RbHas(input, "fire_pressed"));
    RValue_Release(&input);
}

}  // namespace
