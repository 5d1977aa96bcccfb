// What the ground files share: each file's list of functions, and the pieces
// several ground objects run alike (the ship lookup, the screen test, an
// enemy shot set up, the two-muzzle volley, the burst a dying cannon or tank
// leaves, the wrecks' steps).
#pragma once

#include <vector>

#include "helpers/Game_Code.h"
#include "helpers/Game_Function.h"

void GroundContacts_AddFunctions(std::vector<GameFunction>& out);
void GroundAsteroid_AddFunctions(std::vector<GameFunction>& out);
void GroundOrganisms_AddFunctions(std::vector<GameFunction>& out);
void GroundTanks_AddFunctions(std::vector<GameFunction>& out);
void GroundCannons_AddFunctions(std::vector<GameFunction>& out);
void GroundWrecks_AddFunctions(std::vector<GameFunction>& out);
void GroundWalls_AddFunctions(std::vector<GameFunction>& out);
void GroundSideArm_AddFunctions(std::vector<GameFunction>& out);

// The player's ship (noone, -4, when there is none) and whether a lookup found it.
GameValue Ground_Ship(GameCtx& c);
bool Ground_Found(const GameValue& ship);
// scp_inside_screen on self.
bool Ground_Inside(GameCtx& c);
// The harder values hold while player_rank is above 10.
bool Ground_Hard(GameCtx& c);

// An enemy shot at (x, y) on "enemies", set up as its firer does: depth -10,
// the direction, _tmp_speed, speed (plus player_skill when asked) and cur_speed.
GameValue Ground_Shot(GameCtx& c, const GameValue& x, const GameValue& y, int32_t object, const GameValue& direction,
                      double tmpSpeed, bool addSkill);
// Two obj_bomb_2 from the muzzles 16 pixels ahead and 5 to either side,
// turned with the aim, both flying along it: 2 (rank above 10) or 1, plus
// player_skill when asked.
void Ground_TwinVolley(GameCtx& c, const GameValue& aim, bool addSkill);
// Turns self to the ship: `angle` and the frame of the angle. False when there is no ship.
bool Ground_AimFrame(GameCtx& c);

// The common death: sound 3 and the big explosion at self, depth -10.
void Ground_Explode(GameCtx& c);
// A tank's or cannon's end: sound 3, the big explosion at depth -10, the
// wreck on the layer, three puffs of smoke and 150 points.
void Ground_Burst(GameCtx& c, int32_t wreck, const RValue* layer);
