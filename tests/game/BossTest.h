// The bosses' scenario tests: the test room with the globals a boss fight
// reads at rest (rank 0, no respawn, no pause, counters at 0, no music), the
// boss placed by the test, and the instances each step made.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "PlayerTest.h"

class BossScene : public PlayerScene {
protected:
    void SetUp() override
    {
        PlayerScene::SetUp();
        for (const char* flag : {"pause", "respawn", "invincible", "game_over", "boss_is_dying", "boss_is_alive",
                                 "boss_is_destroyed", "player_rank", "spawn_timer_level"})
            game.SetGlobal(flag, 0);
        for (const char* counter : {"hit_count_boss_1", "hit_count_boss_2", "hit_count_boss_3", "hit_count_boss_4",
                                    "hit_count_boss_5", "hit_count_boss_6", "hit_count_boss_7"})
            game.SetGlobal(counter, 0);
        game.SetGlobal("current_song", -4);
        // The screen flash a boss leaves is drawn with a blend mode this
        // runner lacks; its layer stays hidden so a death can be watched.
        GameHarness_Real("layer_set_visible",
                         {testval::Num(GameHarness_Real("layer_get_id", {testval::Str("battlefield")})),
                          testval::Num(0)});
    }

    int32_t Place(int32_t object, double x, double y) { return CreateOn("enemies", object, x, y); }
    // A ship past its return, under developer invincibility so that no shot
    // ends it while the boss is watched.
    int32_t Ship(double x, double y)
    {
        const int32_t ship = CreateOn("enemiesover", obj_player, x, y);
        Set(ship, "is_respawn", 0);
        Set(ship, "respawn_time", 300);
        game.SetGlobal("invincible", 1);
        return ship;
    }

    // A main shot of the ship held still over a point: it hits what it overlaps.
    int32_t Bullet(double x, double y)
    {
        const int32_t shot = game.Create("obj_bullet_2", x, y, -10);
        Set(shot, "speed", 0);
        Set(shot, "cur_speed", 0);
        return shot;
    }

    // The object's instances that no earlier call of Fresh has seen.
    std::vector<int32_t> Fresh(const char* object)
    {
        int32_t& seen = m_seen[object];
        std::vector<int32_t> out;
        for (int32_t id : game.Instances(object))
            if (id > seen) out.push_back(id);
        std::sort(out.begin(), out.end());
        if (!out.empty()) seen = out.back();
        return out;
    }
    // Steps until the object's next new instances appear (at most `limit`
    // steps); the steps taken, the new ids in `made`.
    int32_t StepsUntil(const char* object, std::vector<int32_t>& made, int32_t limit)
    {
        for (int32_t n = 1; n <= limit; ++n) {
            game.Step();
            made = Fresh(object);
            if (!made.empty()) return n;
        }
        return -1;
    }
    // Counts the object's new instances over `steps` steps.
    int32_t MadeOver(const char* object, int32_t steps)
    {
        Fresh(object);
        int32_t made = 0;
        for (int32_t n = 0; n < steps; ++n) {
            game.Step();
            made += static_cast<int32_t>(Fresh(object).size());
        }
        return made;
    }

private:
    std::map<std::string, int32_t> m_seen;
};
