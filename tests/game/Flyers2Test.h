// The second set of flying enemies in the test room: a shot, enemy, ship or
// shield placed by the test, as its creator would, in the view over the
// whole room (playfield x 185 to 455, view y 0 to 360).
#pragma once

#include <cmath>

#include "Builtins.h"
#include "PlayerTest.h"

class Flyers2Scene : public PlayerScene {
protected:
    void SetUp() override
    {
        PlayerScene::SetUp();
        game.SetGlobal("pause", 0);
        game.SetGlobal("respawn", 0);
        game.SetGlobal("invincible", 0);
        game.SetGlobal("player_rank", 0);
        game.SetGlobal("player_skill", 1);
        game.SetGlobal("boss_is_dying", 0);
    }

    // The sounds started by n steps.
    int32_t SoundsOver(int32_t steps)
    {
        const double mark = VoiceMark();
        game.Step(steps);
        return static_cast<int32_t>(VoiceMark() - mark) - 1;
    }
    // A global set to a new empty array, as a stage controller's Create does.
    void FreshList(const char* global)
    {
        RValue done =
            CallBuiltin("variable_global_set", {testval::Str(global), CallBuiltin("array_create", {testval::Num(0)})});
        RValue_Release(&done);
    }
    // A ship that stays where it is put: its entry flight over, its return
    // grace (which its step copies into the global respawn) as asked.
    int32_t StillShip(double x, double y, bool respawn = false)
    {
        const int32_t id = Ship(x, y);
        Set(id, "is_appearing", 0);
        Set(id, "is_respawn", respawn);
        return id;
    }
    // Steps until the variable of the instance holds the value (within 1e-5); the steps taken, -1 past the limit.
    int32_t StepsUntil(int32_t id, const char* variable, double value, int32_t limit = 600)
    {
        for (int32_t n = 1; n <= limit; ++n) {
            game.Step();
            if (!Exists(id)) return -1;
            if (std::fabs(Get(id, variable) - value) <= 1e-5) return n;
        }
        return -1;
    }
    // A shot as its firer leaves it: direction, speed and cur_speed set after Create.
    int32_t Shot(int32_t object, double x, double y, double direction, double speed)
    {
        const int32_t id = CreateOn("enemies", object, x, y);
        Set(id, "depth", -10);
        Set(id, "direction", direction);
        Set(id, "speed", speed);
        Set(id, "cur_speed", speed);
        return id;
    }
    // A ship with its own events, and an inert shield.
    int32_t Ship(double x, double y) { return CreateOn("battlefield", obj_player, x, y); }
    int32_t Shield(double x, double y)
    {
        const int32_t id = CreateOn("battlefield", obj_player_shield, x, y);
        Set(id, "is_alive", 1);
        Set(id, "hit_count", 0);
        return id;
    }
    // Gone without its Destroy event (the ship's would cost a life).
    void Remove(int32_t id) { GameHarness_Real("instance_destroy", {testval::Num(id), testval::Num(0)}); }
    void RemoveAll(const char* object)
    {
        for (int32_t id : game.Instances(object)) Remove(id);
    }
};
