// Numbers past the int32 range given to the secure map built-ins as a buffer
// or a map, and to the map replacements as the list or map put in, act as
// the nearest end of the range does: they name nothing, where the low word of
// 2^32 + 2 would name buffer 2 and that of 2^32 + m map m.
#include "Ck39VbwGame.h"

namespace Ck39VbwGame {

TEST_F(Ck39VbwGameCalls, AMapOrBufferPastTheRangeActsAsTheRangesEnd)
{
    const double P = kTwo32, M = map;
    ExpectEachActsAsTheEnd({
        {"ds_map_secure_save_buffer buffer", P + kEmpty, With("ds_map_secure_save_buffer", {M}, 1)},
        {"ds_map_secure_save_buffer map", P + M, With("ds_map_secure_save_buffer", {kEmpty}, 0)},
        {"ds_map_secure_load_buffer buffer", P + kSecure, With("ds_map_secure_load_buffer", {}, 0)},
        {"ds_map_secure_load_buffer int64 buffer", P + kSecure, With("ds_map_secure_load_buffer", {}, 0), true},
        {"ds_map_replace_list list", P + list,
         [M](RValue x) { return CallBuiltin("ds_map_replace_list", {Num(M), Str("k"), x}); }},
        {"ds_map_replace_map map", P + other,
         [M](RValue x) { return CallBuiltin("ds_map_replace_map", {Num(M), Str("k"), x}); }},
    });
}

}  // namespace Ck39VbwGame
