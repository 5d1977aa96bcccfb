// Numbers that are no integer (NaN, infinities, values past the 32-bit
// range) handed to the rollback built-ins as constants and player ids, as a
// game may compute them: each reads as the most negative integer, the
// interpreter's own truncation of such a number, and is reported or kept as
// that.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

struct RbkCheck7Builtins : GameTest {
    static RValue OneMember(const char* name, RValue value)
    {
        RValue v;
        RValue_InitUndefined(&v);
        RValue_SetNewStruct(&v)->AddRValue(name, &value, PROP_DEFAULT);
        RValue_Release(&value);
        return v;
    }
};

TEST_F(RbkCheck7Builtins, NumbersThatAreNoIntegerReadAsTheMostNegativeInteger)
{
    using namespace testval;
    const double kNoInteger[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e300, -3e9};
    const std::string lowest = std::to_string(std::numeric_limits<int32_t>::min());
    for (const double n : kNoInteger) {
        ConsoleCapture out;
        EXPECT_EQ(Call("rollback_define_input", {OneMember("jump", Num(n))}), "") << n;
        ASSERT_EQ(g_RollbackInputs.definition.size(), 1u) << n;
        EXPECT_EQ(g_RollbackInputs.definition[0].constant, std::numeric_limits<int32_t>::min()) << n;
        EXPECT_EQ(Call("rollback_define_mock_input", {Num(n), OneMember("fire", Num(n))}), "") << n;
        ASSERT_EQ(g_RollbackInputs.mock.size(), 1u) << n;
        EXPECT_EQ(g_RollbackInputs.mock[0].first, std::numeric_limits<int32_t>::min()) << n;
        ASSERT_EQ(g_RollbackInputs.mock[0].second.size(), 1u) << n;
        EXPECT_EQ(g_RollbackInputs.mock[0].second[0].constant, std::numeric_limits<int32_t>::min()) << n;
        EXPECT_TRUE(Has(out.error.Text(), "Pushing 'fire' with keycode '" + lowest +
                                              "' to mock input definition for player_id " + lowest + ".\n"))
            << out.error.Text();
    }

    // A running sync test read for the player an instance's "player_id" names.
    ConsoleCapture quiet;
    Layer_CreateInRoom(room, 0, "Instances");
    g_RollbackInputs.definition.clear();
    Call("rollback_create_game", {Num(2)});
    for (int32_t f = 0; f < 2; ++f) Rollback_FrameHook();
    ASSERT_TRUE(g_Rollback.running);
    CInstance* ship = Command_Create(0, 0, 0, 0, nullptr, nullptr);
    for (const double n : kNoInteger) {
        ship->AddReal("player_id", n, PROP_DEFAULT);
        EXPECT_EQ(Call("rollback_get_input", {}, ship), "Input player_id " + lowest + " is out of range.") << n;
        EXPECT_EQ(Call("rollback_get_info", {}, ship), "Info player_id " + lowest + " is out of range.") << n;
    }
}

}  // namespace
