// The flying enemies' scenario tests: the test room of PlayerScene with the
// enemies, their shots, a calm ship and force field placed by the test, and
// game code run as one of the room's instances (the wave scripts, records).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "PlayerTest.h"
#include "helpers/Game_Code.h"
#include "objects/Instance.h"

class FlyerScene : public PlayerScene {
protected:
    void SetUp() override
    {
        PlayerScene::SetUp();
        game.SetGlobal("pause", 0);
        game.SetGlobal("respawn", 0);
        game.SetGlobal("invincible", 0);
        game.SetGlobal("player_rank", 1);
        game.SetGlobal("player_skill", 1);
    }

    int32_t Enemy(int32_t object, double x, double y) { return CreateOn("enemies", object, x, y); }

    // A ship that holds its place: its entry flight over, no input.
    int32_t Ship(double x, double y)
    {
        const int32_t ship = CreateOn("battlefield", obj_player, x, y);
        Set(ship, "is_respawn", 0);
        Set(ship, "respawn_time", 300);
        Set(ship, "is_appearing", 0);
        return ship;
    }

    // Runs body with self (and other) the instance, as its own code would.
    template <class F>
    void As(int32_t id, F&& body)
    {
        CInstance* self = Instance_FindById(id);
        ASSERT_NE(self, nullptr);
        GameFrame c(self, self, "FlyerScene");
        body(static_cast<GameCtx&>(c));
    }

    // Sounds started while body runs.
    template <class F>
    int32_t SoundsDuring(F&& body)
    {
        const double mark = VoiceMark();
        body();
        return static_cast<int32_t>(VoiceMark() - mark) - 1;
    }

    bool Has(int32_t id, const char* variable)
    {
        return GameHarness_Real("variable_instance_exists", {testval::Num(id), testval::Str(variable)}) > 0.5;
    }

    double Score() { return Global("score"); }
};
