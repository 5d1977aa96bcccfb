// The organisms: two stationary living obstacles with the same events. They
// animate, die at 15 points of damage and burst on any contact with the ship
// (the contacts, death check and drawing are shared).
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"
#include "helpers/Game_Rows.h"

namespace {

constexpr int32_t kOrganismWhite = 16777215;
constexpr int32_t kOrganismHitLimit = 15;
constexpr int32_t kOrganismScore = 100;

struct GroundOrganism {
    const char* object;
};
constexpr GroundOrganism kGroundOrganisms[] = {{"obj_organism"}, {"obj_organism_2"}};

void GroundOrganism_Create(GameCtx& c, const GroundOrganism&)
{
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kOrganismWhite;
}

void GroundOrganism_Step(GameCtx& c, const GroundOrganism&)
{
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    Self<"image_speed">(c) = 1;
    if (Self<"hit_count">(c) >= GameValue(kOrganismHitLimit)) Self<"is_alive">(c) = false;
}

void GroundOrganism_Destroy(GameCtx& c, const GroundOrganism&)
{
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_explosion_big);
    Global<"score">(c) += kOrganismScore;
}

}  // namespace

void GroundOrganisms_AddFunctions(std::vector<GameFunction>& out)
{
    GameRows_Add<GameRowsByObject<"Create_0">, kGroundOrganisms, GroundOrganism_Create>(out);
    GameRows_Add<GameRowsByObject<"Step_0">, kGroundOrganisms, GroundOrganism_Step>(out);
    GameRows_Add<GameRowsByObject<"Destroy_0">, kGroundOrganisms, GroundOrganism_Destroy>(out);
}
