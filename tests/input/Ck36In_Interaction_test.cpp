// The interaction built-ins as a game calls them through the table, with the
// frames that follow: keyboard_set_numlock's synthesised Num Lock key.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"

namespace {

using testval::Num;

constexpr int32_t kCk36InNumLock = 0x90;

struct Ck36InInteraction : InputBuiltinsWindow {
    static double Ck36InCall(const char* name, std::vector<RValue> args = {})
    {
        return CallBuiltinResult(name, std::move(args));
    }
};

// A change of the Num Lock state is a press and release of the Num Lock key,
// seen in the next frame as a key the player tapped; asking for the state it
// has already presses nothing.
TEST_F(Ck36InInteraction, SetNumlockTapsTheNumLockKeyOnlyWhenTheStateChanges)
{
    const bool was = Ck36InCall("keyboard_get_numlock") != 0;
    Ck36InCall("keyboard_set_numlock", {Num(was ? 0 : 1)});
    Step();
    EXPECT_EQ(Ck36InCall("keyboard_get_numlock") != 0, !was);
    EXPECT_EQ(Ck36InCall("keyboard_check_pressed", {Num(kCk36InNumLock)}), 1);
    EXPECT_EQ(Ck36InCall("keyboard_check_released", {Num(kCk36InNumLock)}), 1);
    EXPECT_EQ(Ck36InCall("keyboard_check", {Num(kCk36InNumLock)}), 0);
    EXPECT_EQ(IO_GetLastKey(), kCk36InNumLock);
    Step();
    EXPECT_EQ(Ck36InCall("keyboard_check_pressed", {Num(1)}), 0);
    EXPECT_EQ(Ck36InCall("keyboard_check_released", {Num(1)}), 0);

    // The state it has: no key.
    Ck36InCall("keyboard_set_numlock", {Num(was ? 0 : 1)});
    Step();
    EXPECT_EQ(Ck36InCall("keyboard_get_numlock") != 0, !was);
    EXPECT_EQ(Ck36InCall("keyboard_check_pressed", {Num(1)}), 0);
    EXPECT_EQ(Ck36InCall("keyboard_check_released", {Num(1)}), 0);

    // And back, with the key again.
    Ck36InCall("keyboard_set_numlock", {Num(was ? 1 : 0)});
    Step();
    EXPECT_EQ(Ck36InCall("keyboard_get_numlock") != 0, was);
    EXPECT_EQ(Ck36InCall("keyboard_check_pressed", {Num(kCk36InNumLock)}), 1);
}

}  // namespace
