// The events the walls, side cannons, side arm, asteroid and organisms share:
// the contact with the ship, the contact with the shield, the end-of-step
// death check and the hit-flash drawing. One table says which body each
// member's event runs; the event functions are thin named entries below.
#include <cstddef>
#include <iterator>

#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"
#include "helpers/Game_HitFlash.h"

namespace {

// Contact with the ship (other = the ship).
enum class GroundShipBody : uint8_t {
    None,
    Ram,       // outside respawn and invincibility, a ship not dying: self goes, the ship is lost
    Hurt,      // the same test: the ship is lost, self stays
    Wall,      // deadly during respawn too; not under invincibility nor to a dying ship
    Asteroid,  // outside respawn and invincibility, dying or not: the ship is lost, self stays
    Burst      // outside respawn and invincibility the ship is lost; self goes in every case
};

// Contact with the shield (other = the shield); only respawn holds it back.
enum class GroundShieldBody : uint8_t { None, Ram, Block };

// The end-of-step death check.
enum class GroundDeathBody : uint8_t { None, Plain, Asteroid };

struct GroundMember {
    int32_t object;
    GroundShipBody ship;
    GroundShieldBody shield;
    GroundDeathBody death;
    bool flash;  // the Draw event draws the hit flash
};

constexpr GroundMember kGroundMembers[] = {
    {obj_side_cannon, GroundShipBody::Ram, GroundShieldBody::Ram, GroundDeathBody::None, false},
    {obj_side_arm, GroundShipBody::Hurt, GroundShieldBody::Block, GroundDeathBody::None, false},
    {obj_wall, GroundShipBody::Wall, GroundShieldBody::None, GroundDeathBody::None, false},
    {obj_wall_2, GroundShipBody::Wall, GroundShieldBody::None, GroundDeathBody::None, false},
    {obj_asteroid, GroundShipBody::Asteroid, GroundShieldBody::Block, GroundDeathBody::Asteroid, true},
    {obj_organism, GroundShipBody::Burst, GroundShieldBody::Block, GroundDeathBody::Plain, true},
    {obj_organism_2, GroundShipBody::Burst, GroundShieldBody::Block, GroundDeathBody::Plain, true},
};

constexpr size_t GroundContact_Find(int32_t object)
{
    for (size_t i = 0; i < std::size(kGroundMembers); ++i)
        if (kGroundMembers[i].object == object) return i;
    return std::size(kGroundMembers);
}

bool GroundContact_Clear(GameCtx& c) { return !Global<"respawn">(c) && !Global<"invincible">(c); }

void GroundContact_Ship(CInstance* self, CInstance* other, const char* name, GroundShipBody body)
{
    GameFrame c(self, other, name);
    switch (body) {
    case GroundShipBody::None: break;
    case GroundShipBody::Ram:
        if (GroundContact_Clear(c) && !Other<"is_dying">(c)) {
            Call<"instance_destroy">(c);
            Other<"is_alive">(c) = false;
        }
        break;
    case GroundShipBody::Hurt:
        if (GroundContact_Clear(c) && !Other<"is_dying">(c)) Other<"is_alive">(c) = false;
        break;
    case GroundShipBody::Wall:
        if (!Global<"invincible">(c) && !Other<"is_dying">(c)) Other<"is_alive">(c) = false;
        break;
    case GroundShipBody::Asteroid:
        if (GroundContact_Clear(c)) Other<"is_alive">(c) = false;
        break;
    case GroundShipBody::Burst:
        if (GroundContact_Clear(c)) Other<"is_alive">(c) = false;
        Call<"instance_destroy">(c);
        break;
    }
}

void GroundContact_Shield(CInstance* self, CInstance* other, const char* name, GroundShieldBody body)
{
    GameFrame c(self, other, name);
    if (body == GroundShieldBody::None || Global<"respawn">(c)) return;
    if (body == GroundShieldBody::Ram) Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void GroundContact_Death(CInstance* self, CInstance* other, const char* name, GroundDeathBody body)
{
    GameFrame c(self, other, name);
    if (body == GroundDeathBody::None || Self<"is_alive">(c)) return;
    const bool small = body == GroundDeathBody::Asteroid && Self<"sprite_index">(c) == GameValue(spr_asteroid_small);
    Call<"audio_play_sound">(c, small ? snd_asteroid_small : snd_explosion, 10, false);
    Call<"instance_destroy">(c);
}

void GroundContact_Draw(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    Call<"draw_self">(c);
    if (Self<"flash_alpha">(c) > GameValue(0)) Game_DrawHitFlash(c);
}

}  // namespace

#define GROUND_SHIP_CONTACTS(X) \
    X(obj_side_cannon) X(obj_side_arm) X(obj_wall) X(obj_wall_2) X(obj_asteroid) X(obj_organism) X(obj_organism_2)
#define GROUND_SHIELD_CONTACTS(X) X(obj_side_cannon) X(obj_side_arm) X(obj_asteroid) X(obj_organism) X(obj_organism_2)
#define GROUND_DEATH_CHECKS(X) X(obj_asteroid) X(obj_organism) X(obj_organism_2)

// One entry per member and event, bound to the member's row when compiled.
#define GROUND_ENTRY(object, event, run, field)                                       \
    void txs_Object_##object##_##event(CInstance* self, CInstance* other)             \
    {                                                                                 \
        constexpr size_t row = GroundContact_Find(object);                            \
        static_assert(row < std::size(kGroundMembers), "no member row for " #object); \
        run(self, other, __func__, kGroundMembers[row].field);                        \
    }
#define GROUND_SHIP_ENTRY(object) GROUND_ENTRY(object, Collision_obj_player, GroundContact_Ship, ship)
#define GROUND_SHIELD_ENTRY(object) GROUND_ENTRY(object, Collision_obj_player_shield, GroundContact_Shield, shield)
#define GROUND_DEATH_ENTRY(object) GROUND_ENTRY(object, Step_2, GroundContact_Death, death)
#define GROUND_DRAW_ENTRY(object)                                                                 \
    void txs_Object_##object##_Draw_0(CInstance* self, CInstance* other)                          \
    {                                                                                             \
        static_assert(kGroundMembers[GroundContact_Find(object)].flash, "no flash for " #object); \
        GroundContact_Draw(self, other, __func__);                                                \
    }
GROUND_SHIP_CONTACTS(GROUND_SHIP_ENTRY)
GROUND_SHIELD_CONTACTS(GROUND_SHIELD_ENTRY)
GROUND_DEATH_CHECKS(GROUND_DEATH_ENTRY)
GROUND_DEATH_CHECKS(GROUND_DRAW_ENTRY)

void GroundContacts_AddFunctions(std::vector<GameFunction>& out)
{
#define GROUND_SHIP_ROW(object) GAME_FUNCTION(txs_Object_##object##_Collision_obj_player),
#define GROUND_SHIELD_ROW(object) GAME_FUNCTION(txs_Object_##object##_Collision_obj_player_shield),
#define GROUND_DEATH_ROW(object) GAME_FUNCTION(txs_Object_##object##_Step_2),
#define GROUND_DRAW_ROW(object) GAME_FUNCTION(txs_Object_##object##_Draw_0),
    out.insert(out.end(), {GROUND_SHIP_CONTACTS(GROUND_SHIP_ROW) GROUND_SHIELD_CONTACTS(GROUND_SHIELD_ROW)
                               GROUND_DEATH_CHECKS(GROUND_DEATH_ROW) GROUND_DEATH_CHECKS(GROUND_DRAW_ROW)});
#undef GROUND_SHIP_ROW
#undef GROUND_SHIELD_ROW
#undef GROUND_DEATH_ROW
#undef GROUND_DRAW_ROW
}

#undef GROUND_SHIP_ENTRY
#undef GROUND_SHIELD_ENTRY
#undef GROUND_DEATH_ENTRY
#undef GROUND_DRAW_ENTRY
#undef GROUND_ENTRY
#undef GROUND_SHIP_CONTACTS
#undef GROUND_SHIELD_CONTACTS
#undef GROUND_DEATH_CHECKS
