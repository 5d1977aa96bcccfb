// The ground objects' scenario tests: the test room as the player's tests
// set it up, with the ground objects placed by the test, a ship that stands
// where it is put, and counts of what a step made.
#pragma once

#include <cmath>
#include <vector>

#include "PlayerTest.h"

class GroundScene : public PlayerScene {
protected:
    int32_t Place(int32_t object, double x, double y, const char* layer = "enemies")
    {
        return CreateOn(layer, object, x, y);
    }
    // A ship past its entry flight and its return: it holds still (no input)
    // and keeps `respawn` false in every unpaused step.
    int32_t StillShip(double x, double y)
    {
        const int32_t ship = Place(obj_player, x, y, "battlefield");
        Set(ship, "is_respawn", 0);
        Set(ship, "is_appearing", 0);
        Set(ship, "respawn_time", 300);
        return ship;
    }
    // A ship in its return period: it holds still below the entry bound and
    // keeps `respawn` true for its return's 300 steps (set at once when
    // `respawnNow`, else by its first step).
    int32_t ReturningShip(double x, double y, bool respawnNow = false)
    {
        const int32_t ship = Place(obj_player, x, y, "battlefield");
        Set(ship, "is_respawn", 1);
        Set(ship, "is_appearing", 0);
        Set(ship, "respawn_time", 0);
        Set(ship, "moving", 0);
        if (respawnNow) game.SetGlobal("respawn", 1);
        return ship;
    }
    int32_t Number(int32_t object)
    {
        return static_cast<int32_t>(GameHarness_Real("instance_number", {testval::Num(object)}));
    }
    // Removes an instance without its Destroy event.
    void Remove(int32_t id) { GameHarness_Real("instance_destroy", {testval::Num(id), testval::Num(0)}); }
    void RemoveAll(int32_t object)
    {
        for (;;) {
            const double id = GameHarness_Real("instance_find", {testval::Num(object), testval::Num(0)});
            if (id < 0) return;
            Remove(static_cast<int32_t>(id));
        }
    }
    // Sounds started while `run` runs.
    template <class F>
    int32_t SoundsDuring(F&& run)
    {
        const double mark = VoiceMark();
        run();
        return static_cast<int32_t>(VoiceMark() - mark) - 1;
    }
    double PointDirection(double x1, double y1, double x2, double y2)
    {
        using testval::Num;
        return GameHarness_Real("point_direction", {Num(x1), Num(y1), Num(x2), Num(y2)});
    }
    // Ids of an object's instances by its index, in creation order.
    std::vector<int32_t> All(int32_t object)
    {
        std::vector<int32_t> out;
        const int32_t n = Number(object);
        for (int32_t i = 0; i < n; ++i)
            out.push_back(
                static_cast<int32_t>(GameHarness_Real("instance_find", {testval::Num(object), testval::Num(i)})));
        std::sort(out.begin(), out.end());
        return out;
    }
};
