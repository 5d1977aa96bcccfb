// What a long pause leaves of each flying enemy: none of its own variables
// moves on while the game stands still, and it fires nothing, whatever phase
// the pause finds it in.
#include <map>
#include <string>

#include "Flyers2Test.h"

namespace {

using testval::Num;

// Fixture for comparing an enemy before and after a long pause. Snapshot turns its variables into
// text keyed by name, so two moments can be compared with no list of variables per kind, and Shots
// adds up the shot objects in the room.
class GameCheck21Fly_PauseState : public Flyers2Scene {
protected:
    // Every instance variable of the instance, as text.
    std::map<std::string, std::string> Snapshot(int32_t id)
    {
        std::map<std::string, std::string> out;
        RValue names = CallBuiltin("variable_instance_get_names", {Num(id)});
        const int32_t n = static_cast<int32_t>(GameHarness_Real("array_length", {names}));
        for (int32_t i = 0; i < n; ++i) {
            RValue name = CallBuiltin("array_get", {names, Num(i)});
            const std::string key = RValue_GetText(&name) ? RValue_GetText(&name) : "?";
            RValue value = CallBuiltin("variable_instance_get", {Num(id), name});
            // The kind name stands in for anything that is not a number or a bool, so a string or
            // array whose contents change under the same name is not noticed. Numbers are compared
            // to the six decimals std::to_string writes.
            std::string text = RValue_KindName(&value);
            if (RValue_GetKind(&value) == VALUE_NUMBER || RValue_GetKind(&value) == VALUE_BOOL)
                text = std::to_string(RValue_AsReal(&value));
            out[key] = text;
            RValue_Release(&value);
        }
        RValue_Release(&names);
        return out;
    }
    // The flame obj_enemy_25_fire is counted with the bombs and the laser.
    size_t Shots()
    {
        size_t n = 0;
        for (const char* shot : {"obj_bomb_1", "obj_bomb_2", "obj_bomb_3", "obj_bomb_4", "obj_bomb_5", "obj_bomb_6",
                                 "obj_bomb_7", "obj_bomb_8", "obj_bomb_9", "obj_bomb_10", "obj_bomb_11",
                                 "obj_bomb_12", "obj_bomb_laser", "obj_enemy_25_fire"})
            n += game.Instances(shot).size();
        return n;
    }
};

struct PauseKind {
    const char* label;
    int32_t object;
    double x, y;
};

// Starting places vary with how a kind moves: obj_enemy_5 rises, so it begins low at y 300, while
// the kinds that come down begin at y 20.
const PauseKind kPauseKinds[] = {
    {"6", obj_enemy_6, 300, 20},    {"8", obj_enemy_8, 300, 20},   {"13", obj_enemy_13, 300, 20},
    {"23", obj_enemy_23, 300, 20},  {"9", obj_enemy_9, 300, 20},   {"3", obj_enemy_3, 300, 20},
    {"15", obj_enemy_15, 300, 20},  {"21", obj_enemy_21, 300, 20}, {"14", obj_enemy_14, 300, 20},
    {"10", obj_enemy_10, 200, 60},  {"7", obj_enemy_7, 170, 100},  {"18", obj_enemy_18, 300, 20},
    {"25", obj_enemy_25, 200, 100}, {"2", obj_enemy_2, 300, 20},   {"24", obj_enemy_24, 300, 20},
    {"22", obj_enemy_22, 300, 100}, {"16", obj_enemy_16, 200, 20}, {"1", obj_enemy_1, 300, 20},
    {"11", obj_enemy_11, 300, 20},  {"10b", obj_enemy_10b, 300, 20}, {"5", obj_enemy_5, 300, 300},
    {"20", obj_enemy_20, 300, 20},  {"4", obj_enemy_4, 300, 20},   {"19", obj_enemy_19, 300, 150},
    {"12", obj_enemy_12, 300, 20},  {"17", obj_enemy_17, 300, 20},
};

TEST_F(GameCheck21Fly_PauseState, NothingOfAKindMovesOnDuringAPause)
{
    // Above 10, where the weaving kinds also aim shots.
    game.SetGlobal("player_rank", 11);
    // The shots pass the ship by: a ship lost in the test room would end the game there.
    game.SetGlobal("invincible", 1);
    // Three ages per kind, 26 kinds, so 78 pauses that catch entry, flight and later phases.
    for (int32_t before : {1, 60, 200}) {
        for (const PauseKind& k : kPauseKinds) {
            SCOPED_TRACE(testing::Message() << k.label << " after " << before);
            StillShip(320, 330);
            const int32_t id = CreateOn("enemies", k.object, k.x, k.y);
            game.Step(before);
            // A kind may have left by 60 or 200 steps, which leaves nothing to pause. The ship
            // still has to go, since each turn creates its own.
            if (!Exists(id)) {
                RemoveAll("obj_player");
                continue;
            }
            game.SetGlobal("pause", 1);
            // The baseline is taken only after the pause has had two steps to take hold, so
            // changes made while entering it do not count.
            game.Step(2);
            if (!Exists(id)) {
                game.SetGlobal("pause", 0);
                RemoveAll("obj_player");
                continue;
            }
            const auto was = Snapshot(id);
            const size_t shots = Shots();
            // Longer than the 180-step shot beat in FlyerCheckKinds, so a timer that kept running
            // would show as a changed variable or a new shot.
            game.Step(400);
            ASSERT_TRUE(Exists(id));
            const auto now = Snapshot(id);
            for (const auto& [name, value] : was) {
                auto it = now.find(name);
                if (it == now.end()) ADD_FAILURE() << name << " gone";
                else EXPECT_EQ(it->second, value) << name;
            }
            // The loop above finds changed and vanished variables; this one finds those first
            // created during the pause.
            for (const auto& [name, value] : now)
                if (!was.count(name)) ADD_FAILURE() << name << " new: " << value;
            EXPECT_EQ(Shots(), shots);
            // The next enemy needs the game running to reach its own phase.
            game.SetGlobal("pause", 0);
            Remove(id);
            RemoveAll("obj_enemy_25_fire");
            RemoveAll("obj_player");
            for (const char* shot : {"obj_bomb_1", "obj_bomb_2", "obj_bomb_3", "obj_bomb_4", "obj_bomb_5",
                                     "obj_bomb_6", "obj_bomb_7", "obj_bomb_8", "obj_bomb_9", "obj_bomb_10",
                                     "obj_bomb_11", "obj_bomb_12", "obj_bomb_laser"})
                RemoveAll(shot);
        }
    }
}

}  // namespace
