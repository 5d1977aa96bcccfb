// The shared scripts other objects call directly (script calling form).
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// True when self lies inside the playfield (bounds included).
RValue* txs_Script_scp_inside_screen(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
// (t, b, c, d, kind): the eased value; undefined for a kind other than 1 to 5.
RValue* txs_Script_scp_ease(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);
// (object, acceleration, max speed): pushes self away from the object.
RValue* txs_Script_scp_bounce_enemies(CInstance* self, CInstance* other, RValue* result, int32_t argc,
                                      RValue** args);
