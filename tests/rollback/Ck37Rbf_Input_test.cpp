// Random input of a sync test's other players, as rollback_get_input gives
// it: every trigger and stick a game defined reads within its device's
// range, however the random bits fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "rooms/Layer.h"

namespace Ck37Rbf {

using namespace rollcheck;
using testval::Num;

struct Ck37RbfRandomInput : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    static RValue Definition(const std::vector<std::pair<const char*, double>>& members)
    {
        RValue s;
        RValue_InitUndefined(&s);
        ZBObjectBase* o = RValue_SetNewStruct(&s);
        for (const auto& [name, constant] : members) o->AddReal(name, constant, PROP_DEFAULT);
        return s;
    }
};

// A field of 8 bits holds up to 255 and one of 9 up to 511, while a trigger
// fully down packs as 250 and a stick fully over as 500: the random bytes
// read as triggers past 1 and sticks past 1.
TEST_F(Ck37RbfRandomInput, TriggersAndSticksOfRandomPlayersReadWithinTheirRange)
{
    ConsoleCapture quiet;
    const std::vector<std::pair<const char*, double>> members = {
        {"lt", 32775}, {"rt", 32776}, {"lx", 32785}, {"ly", 32786}, {"rx", 32787}, {"ry", 32788}, {"fire", 32}};
    EXPECT_EQ(Call("rollback_define_input", {Definition(members)}), "");
    EXPECT_EQ(Call("rollback_create_game", {Num(3)}), "");
    double low[6], high[6];
    for (int32_t k = 0; k < 6; ++k) low[k] = 2, high[k] = -2;
    for (int32_t frame = 0; frame < 200; ++frame) {
        ASSERT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
        if (!g_Rollback.running) continue;
        for (int32_t player : {1, 2}) {
            RValue input = CallBuiltin("rollback_get_input", {Num(player)});
            ASSERT_EQ(KindOf(&input), VALUE_STRUCT);
            for (int32_t k = 0; k < 6; ++k) {
                const RValue* v = input.pObj->FindValue(members[static_cast<size_t>(k)].first);
                ASSERT_NE(v, nullptr) << members[static_cast<size_t>(k)].first;
                low[k] = std::min(low[k], v->val);
                high[k] = std::max(high[k], v->val);
            }
            RValue_Release(&input);
        }
    }
    for (int32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(members[static_cast<size_t>(k)].first);
        const bool trigger = k < 2;
        EXPECT_GE(low[k], trigger ? 0.0 : -1.0);
        EXPECT_LE(high[k], 1.0);
        // Bits past the device's end are common among random ones.
        EXPECT_EQ(high[k], 1.0);
    }
}

}  // namespace Ck37Rbf
