// The organisms: two stationary living obstacles with the same events. They
// animate, die at 15 points of damage and burst on any contact with the ship
// (the contacts, death check and drawing are shared).
#include "Game_AssetIds.h"
#include "ground/Ground_Parts.h"

namespace {

constexpr int32_t kOrganismWhite = 16777215;
constexpr int32_t kOrganismHitLimit = 15;
constexpr int32_t kOrganismScore = 100;

void GroundOrganism_Create(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    Self<"hit_count">(c) = 0;
    Self<"is_alive">(c) = true;
    Self<"flash_alpha">(c) = 0;
    Self<"flash_color">(c) = kOrganismWhite;
}

void GroundOrganism_Step(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    if (Global<"pause">(c)) {
        Self<"image_speed">(c) = 0;
        return;
    }
    Self<"image_speed">(c) = 1;
    if (Self<"hit_count">(c) >= GameValue(kOrganismHitLimit)) Self<"is_alive">(c) = false;
}

void GroundOrganism_Destroy(CInstance* self, CInstance* other, const char* name)
{
    GameFrame c(self, other, name);
    Call<"instance_create_layer">(c, Self<"x">(c), Self<"y">(c), Str<"battlefield">(), obj_explosion_big);
    Global<"score">(c) += kOrganismScore;
}

}  // namespace

#define GROUND_ORGANISM_EVENTS(object)                                      \
    void txs_Object_##object##_Create_0(CInstance* self, CInstance* other)  \
    {                                                                       \
        GroundOrganism_Create(self, other, __func__);                       \
    }                                                                       \
    void txs_Object_##object##_Step_0(CInstance* self, CInstance* other)    \
    {                                                                       \
        GroundOrganism_Step(self, other, __func__);                         \
    }                                                                       \
    void txs_Object_##object##_Destroy_0(CInstance* self, CInstance* other) \
    {                                                                       \
        GroundOrganism_Destroy(self, other, __func__);                      \
    }
GROUND_ORGANISM_EVENTS(obj_organism)
GROUND_ORGANISM_EVENTS(obj_organism_2)
#undef GROUND_ORGANISM_EVENTS

void GroundOrganisms_AddFunctions(std::vector<GameFunction>& out)
{
    out.insert(out.end(), {
                              GAME_FUNCTION(txs_Object_obj_organism_Create_0),
                              GAME_FUNCTION(txs_Object_obj_organism_Step_0),
                              GAME_FUNCTION(txs_Object_obj_organism_Destroy_0),
                              GAME_FUNCTION(txs_Object_obj_organism_2_Create_0),
                              GAME_FUNCTION(txs_Object_obj_organism_2_Step_0),
                              GAME_FUNCTION(txs_Object_obj_organism_2_Destroy_0),
                          });
}
