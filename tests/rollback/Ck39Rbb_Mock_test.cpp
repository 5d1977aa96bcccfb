// Mock definitions whose members are no numbers: text, undefined, arrays.
// Each is reported once as a non-real value and the definition still stands
// with its good members reading this machine's keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Array.h"
#include "input/IO_State.h"
#include "rooms/Layer.h"

namespace Ck39Rbb {

using namespace rollcheck;
using testval::Num;

struct Ck39RbbMock : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
        memset(&IO_Frame(), 0, sizeof IO_Frame());
    }
    void TearDown() override
    {
        memset(&IO_Frame(), 0, sizeof IO_Frame());
        GameTest::TearDown();
    }
    // Player 1's input of a two-player sync test once it runs, key 70 held.
    static double Fire()
    {
        double fire = -1;
        const std::string report = ReportFrom([&] {
            Call("rollback_use_random_input", {Num(0)});
            Call("rollback_create_game", {Num(2)});
            Rollback_FrameHook();
            IO_Frame().keyHeld[70] = 1;
            Rollback_FrameHook();
            RValue input = CallBuiltin("rollback_get_input", {Num(1)});
            const RValue* v = input.pObj ? input.pObj->FindValue("fire") : nullptr;
            if (v) fire = v->val;
            RValue_Release(&input);
        });
        EXPECT_EQ(report, "");
        return fire;
    }
};

TEST_F(Ck39RbbMock, AMemberThatIsNoNumberIsReportedAndTheGoodOnesStand)
{
    ConsoleCapture quiet;
    struct Case {
        const char* what;
        RValue bad;
    };
    RValue list;
    RValue_InitArray(&list);
    std::vector<Case> cases = {{"text", testval::Str("jump")}, {"undefined", testval::Undef()}, {"array", list}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        RValue mock;
        RValue_InitUndefined(&mock);
        ZBObjectBase* o = RValue_SetNewStruct(&mock);
        o->AddRValue("bad", &c.bad, PROP_DEFAULT);
        o->AddReal("fire", 70, PROP_DEFAULT);
        RValue_Release(&c.bad);
        EXPECT_EQ(Call("rollback_define_mock_input", {Num(1), mock}), "Mock definition contains non-real value.");
        EXPECT_EQ(Fire(), 1.0) << "the mock of player 1 reads the held key";
    }
}

// Text that reads as a number is that constant.
TEST_F(Ck39RbbMock, TextThatReadsAsANumberIsThatConstant)
{
    ConsoleCapture quiet;
    RValue mock;
    RValue_InitUndefined(&mock);
    ZBObjectBase* o = RValue_SetNewStruct(&mock);
    RValue key = testval::Str("70");
    o->AddRValue("fire", &key, PROP_DEFAULT);
    RValue_Release(&key);
    EXPECT_EQ(Call("rollback_define_mock_input", {Num(1), mock}), "Mock definition contains non-real value.");
    EXPECT_EQ(Fire(), 1.0);
}

}  // namespace Ck39Rbb
