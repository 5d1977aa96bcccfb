// Asset indices of the game data, by asset name.
#pragma once

#include <cstdint>

// Objects
constexpr int32_t obj_particle_stars = 83;

// Sprites
constexpr int32_t spr_title_logo = 9;
constexpr int32_t spr_font = 24;
constexpr int32_t spr_fader = 39;
constexpr int32_t spr_credits = 66;
constexpr int32_t spr_title_logo_anim = 67;
constexpr int32_t spr_copyright = 79;

// Sounds
constexpr int32_t snd_coin = 18;
constexpr int32_t snd_start = 19;

// Rooms
constexpr int32_t room_start = 0;
constexpr int32_t room_title = 1;
constexpr int32_t room_interlude = 3;
constexpr int32_t room_credits = 10;
