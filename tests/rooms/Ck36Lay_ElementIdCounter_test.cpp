// A saved game whose layer element counter is damaged (just below the
// largest id, or below 0): the elements made after loading it still take
// ids of their own, none of them negative (-1 is the built-ins' "none"),
// and each answers to its id.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Check31LayGame.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "objects/Command_Instance.h"
#include "rooms/Layer.h"
#include "runner/Run_Room.h"

namespace {
using namespace check31lay;
using testval::Num;
using testval::Str;
}  // namespace

TEST_F(Check31LayGame, Ck36LayElementsMadeAfterADamagedCounterTakeIdsOfTheirOwn)
{
    Step(2);
    const double layer = Check31Lay_Call("layer_get_id", {Str("Back")});
    for (const int32_t damaged : {INT32_MAX - 1, -3}) {
        SCOPED_TRACE(std::to_string(damaged));
        const double save = Check31Lay_Call("buffer_create", {Num(16), Num(1), Num(1)});
        Check31Lay_Call("game_save_buffer", {Num(save)});
        IBuffer* b = Buffer_Get(static_cast<int32_t>(save));
        ASSERT_NE(b, nullptr);
        // The room count and the two id counters begin the rooms block.
        const int32_t words[3] = {static_cast<int32_t>(Run_RoomSlots().size()), g_InstanceIdCounter,
                                  g_ElementIdCounter};
        int32_t at = -1;
        for (int32_t k = 0; k + static_cast<int32_t>(sizeof words) <= b->Position(); ++k)
            if (memcmp(b->Data() + k, words, sizeof words) == 0) at = k + 8;
        ASSERT_GE(at, 0);
        memcpy(b->Data() + at, &damaged, 4);
        Check31Lay_Call("game_load_buffer", {Num(save)});
        Step(1);
        Check31Lay_Call("buffer_delete", {Num(save)});

        std::set<double> ids;
        for (int k = 0; k < 4; ++k) {
            const double id = Check31Lay_Call("layer_sprite_create", {Num(layer), Num(10 * k), Num(0), Num(0)});
            EXPECT_GE(id, 0) << k;
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
        }
        int k = 0;
        for (const double id : Check31Lay_Array("layer_get_all_elements", {Str("Back")})) {
            EXPECT_EQ(ids.count(id), 1u) << id;
            EXPECT_EQ(Check31Lay_Call("layer_get_element_type", {Num(id)}), 4) << id;
            ++k;
        }
        EXPECT_EQ(k, 4);
        EXPECT_EQ(Check31Lay_Call("layer_get_element_type", {Num(-1)}), -1) << "no element answers to -1";
        for (const double id : ids) Check31Lay_Call("layer_sprite_destroy", {Num(id)});
    }
}
