// Numbers past the int32 range given to the game built-ins and to the room
// variable, as a buffer, a room, a kind or a resolution, act as the nearest
// end of the range does: they name no buffer and no room, where the low word
// of 2^32 + 1 would save into buffer 1 or go to room 1, and a resolution of
// 2^32 + 1 is the longest, not one of 1 ms.
#include "Ck39VbwGame.h"

namespace Ck39VbwGame {

TEST_F(Ck39VbwGameCalls, ANumberPastTheRangeActsAsTheRangesEnd)
{
    const double P = kTwo32, N = -kTwo32;
    ExpectEachActsAsTheEnd({
        {"game_save_buffer buffer", P + kEmpty, With("game_save_buffer", {}, 0)},
        {"game_save_buffer int64 buffer", P + kEmpty, With("game_save_buffer", {}, 0), true},
        {"game_load_buffer buffer", P + kSaved, With("game_load_buffer", {}, 0)},
        {"game_load_buffer negative buffer", N + kSaved, With("game_load_buffer", {}, 0)},
        {"scheduler_resolution_set", P + 1, With("scheduler_resolution_set", {}, 0)},
        {"scheduler_resolution_set negative", N + 5, With("scheduler_resolution_set", {}, 0)},
        {"game_set_speed kind", P + 1, With("game_set_speed", {60}, 1)},
        {"game_get_speed kind", P + 0, With("game_get_speed", {}, 0)},
        {"room", P + 1, SetRoom},
        {"room int64", P + 1, SetRoom, true},
        {"room negative", N + 1, SetRoom},
    });
}

}  // namespace Ck39VbwGame
