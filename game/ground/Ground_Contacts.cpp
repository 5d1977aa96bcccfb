// The events the walls, side cannons, side arm, asteroid and organisms share:
// the contact with the ship, the contact with the shield, the end-of-step
// death check and the hit-flash drawing. One table says which body each
// member's event runs; each member has the rows of the events it takes.
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"
#include "helpers/Game_HitFlash.h"
#include "helpers/Game_Rows.h"
#include "helpers/Game_ShipFlyingOut.h"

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
    const char* object;
    GroundShipBody ship;
    GroundShieldBody shield;
    GroundDeathBody death;
    bool flash;  // the Draw event draws the hit flash
};

constexpr GroundMember kGroundMembers[] = {
    {"obj_side_cannon", GroundShipBody::Ram, GroundShieldBody::Ram, GroundDeathBody::None, false},
    {"obj_side_arm", GroundShipBody::Hurt, GroundShieldBody::Block, GroundDeathBody::None, false},
    {"obj_wall", GroundShipBody::Wall, GroundShieldBody::None, GroundDeathBody::None, false},
    {"obj_wall_2", GroundShipBody::Wall, GroundShieldBody::None, GroundDeathBody::None, false},
    {"obj_asteroid", GroundShipBody::Asteroid, GroundShieldBody::Block, GroundDeathBody::Asteroid, true},
    {"obj_organism", GroundShipBody::Burst, GroundShieldBody::Block, GroundDeathBody::Plain, true},
    {"obj_organism_2", GroundShipBody::Burst, GroundShieldBody::Block, GroundDeathBody::Plain, true},
};

bool GroundContact_Clear(GameCtx& c) { return !Global<"respawn">(c) && !Global<"invincible">(c); }

void GroundContact_Ship(GameCtx& c, const GroundMember& member)
{
    if (Game_ShipFlyingOut(c)) return;
    const GroundShipBody body = member.ship;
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

void GroundContact_Shield(GameCtx& c, const GroundMember& member)
{
    const GroundShieldBody body = member.shield;
    if (body == GroundShieldBody::None || Global<"respawn">(c)) return;
    if (body == GroundShieldBody::Ram) Call<"instance_destroy">(c);
    Other<"is_alive">(c) = false;
}

void GroundContact_Death(GameCtx& c, const GroundMember& member)
{
    const GroundDeathBody body = member.death;
    if (body == GroundDeathBody::None || Self<"is_alive">(c)) return;
    const bool small = body == GroundDeathBody::Asteroid && Self<"sprite_index">(c) == GameValue(spr_asteroid_small);
    Call<"audio_play_sound">(c, small ? snd_asteroid_small : snd_explosion, 10, false);
    Call<"instance_destroy">(c);
}

void GroundContact_Draw(GameCtx& c, const GroundMember&)
{
    Call<"draw_self">(c);
    if (Self<"flash_alpha">(c) > GameValue(0)) Game_DrawHitFlash(c);
}

constexpr bool GroundContact_HasShield(const GroundMember& m) { return m.shield != GroundShieldBody::None; }
constexpr bool GroundContact_HasDeath(const GroundMember& m) { return m.death != GroundDeathBody::None; }
constexpr bool GroundContact_HasFlash(const GroundMember& m) { return m.flash; }

}  // namespace

void GroundContacts_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Collision_obj_player">, kGroundMembers, GroundContact_Ship>(out);
    GameRows_Add<GameRowsByObject<"Collision_obj_player_shield">, kGroundMembers, GroundContact_Shield,
                 GroundContact_HasShield>(out);
    GameRows_Add<GameRowsByObject<"Step_2">, kGroundMembers, GroundContact_Death, GroundContact_HasDeath>(out);
    GameRows_Add<GameRowsByObject<"Draw_0">, kGroundMembers, GroundContact_Draw, GroundContact_HasFlash>(out);
}
