// The item and weapon scenario tests: the test room of PlayerScene with a
// ship that holds still where the test puts it (in its entry state, which
// neither moves it nor fires), and the counts of sounds started in a step.
#pragma once

#include <string>

#include "PlayerTest.h"

class ItemsScene : public PlayerScene {
protected:
    int32_t ship = -4;

    void SetUp() override
    {
        PlayerScene::SetUp();
        // The tests count flashes; they need not draw them.
        GameHarness_Real("object_set_visible", {testval::Num(obj_flash_screen), testval::Num(0)});
    }

    // A ship with control: created below the view, its entry flight run out.
    void FlyShipIn()
    {
        Ship(320, Global("y_camera_begin") + 384);
        int32_t steps = 0;
        while (Get(ship, "is_appearing") > 0.5 && steps < 400) {
            game.Step();
            ++steps;
        }
        ASSERT_LT(steps, 400);
    }
    // A ship at (x, y): above its entry line it neither moves nor fires.
    int32_t Ship(double x = 320, double y = 300)
    {
        ship = CreateOn("battlefield", obj_player, x, y);
        return ship;
    }
    int32_t Make(int32_t object, double x, double y, const char* layer = "battlefield")
    {
        return CreateOn(layer, object, x, y);
    }
    // Steps once; the sounds started in it.
    int32_t StepSounds(int32_t frames = 1)
    {
        const double mark = VoiceMark();
        game.Step(frames);
        return static_cast<int32_t>(VoiceMark() - mark) - 1;
    }
    int32_t Count(int32_t object)
    {
        return static_cast<int32_t>(GameHarness_Real("instance_number", {testval::Num(object)}));
    }
};

// What one weapon did to one target over a few steps of contact, paused so
// that neither moves (collisions still run).
struct ItemsHitResult {
    double damage = 0;  // the target's hit_count, or the boss counter
    double flash = 0;
    bool killed = false;
    bool targetGone = false;
    bool weaponGone = false;
    int32_t sparks = 0;
};

// What a row should do, per step of contact.
enum class ItemsHitWant { Nothing, Cancel, Kill, Hit, FlashHit, Vanish };

class ItemsHitScene : public ItemsScene {
protected:
    static constexpr double kHitX = 320;
    static constexpr double kHitY = 180;

    void SetUp() override
    {
        ItemsScene::SetUp();
        game.SetGlobal("pause", 1);
    }

    // The target's own Create may set what the rules read: set them plainly.
    int32_t Target(int32_t object, double x = kHitX, double y = kHitY)
    {
        const int32_t id = Make(object, x, y, "enemies");
        Set(id, "hit_count", 0);
        Set(id, "is_alive", 1);
        Set(id, "flash_alpha", 0);
        Set(id, "image_alpha", 1);
        Set(id, "image_xscale", 1);
        Set(id, "image_yscale", 1);  // obj_enemy_19 grows in from scale 0
        return id;
    }
    // Everything a hit or a target may leave behind.
    void Clear()
    {
        for (int32_t object : {obj_explosion_small, obj_bullet_5, obj_bullet_6, obj_bomb_particle, obj_boss_7_canon})
            GameHarness_Real("instance_destroy", {testval::Num(object), testval::Num(0)});
    }
    // `prepare` runs on the target before the contact steps (guards' set-up).
    template <class F>
    ItemsHitResult HitFor(int32_t weapon, int32_t target, const char* counter, int32_t steps, F&& prepare)
    {
        Clear();
        const int32_t t = Target(target);
        // A boss may bring its canons: the guard cases make their own.
        if (target != obj_boss_7_canon)
            GameHarness_Real("instance_destroy", {testval::Num(obj_boss_7_canon), testval::Num(0)});
        if (counter) game.SetGlobal(counter, 0);
        prepare(t);
        const int32_t w = Make(weapon, kHitX, kHitY, "enemies");
        game.Step(steps);
        ItemsHitResult hit;
        hit.targetGone = !Exists(t);
        if (!hit.targetGone) {
            hit.damage = counter ? Global(counter) : Get(t, "hit_count");
            hit.flash = Get(t, "flash_alpha");
            hit.killed = Get(t, "is_alive") < 0.5;
        }
        hit.weaponGone = !Exists(w);
        const std::vector<int32_t> sparks = game.Instances("obj_explosion_small");
        hit.sparks = static_cast<int32_t>(sparks.size());
        for (int32_t id : sparks) {
            EXPECT_EQ(Get(id, "depth"), -20);
            EXPECT_FLOAT_EQ(Get(id, "x"), kHitX);
            EXPECT_FLOAT_EQ(Get(id, "y"), kHitY);
        }
        if (!hit.targetGone) GameHarness_Real("instance_destroy", {testval::Num(t), testval::Num(0)});
        return hit;
    }
    // A canon of boss 7 away from the contact, alive.
    int32_t Canon() { return Target(obj_boss_7_canon, 100, 300); }

    ItemsHitResult HitFor(int32_t weapon, int32_t target, const char* counter, int32_t steps)
    {
        return HitFor(weapon, target, counter, steps, [](int32_t) {});
    }

    // The result checked against what the row should do in `steps` steps.
    void Expect(const ItemsHitResult& hit, ItemsHitWant want, double amount, int32_t steps, const std::string& what)
    {
        const bool hits = want == ItemsHitWant::Hit || want == ItemsHitWant::FlashHit;
        // A killed target may already be gone by its own death check.
        if (want == ItemsHitWant::Kill) {
            EXPECT_TRUE(hit.killed || hit.targetGone) << what;
        } else {
            EXPECT_FALSE(hit.killed) << what;
            EXPECT_EQ(hit.targetGone, want == ItemsHitWant::Cancel) << what;
        }
        EXPECT_EQ(hit.weaponGone, want == ItemsHitWant::Vanish) << what;
        EXPECT_DOUBLE_EQ(hit.damage, hits ? amount * steps : 0) << what;
        EXPECT_EQ(hit.flash, want == ItemsHitWant::FlashHit ? 1 : 0) << what;
        EXPECT_EQ(hit.sparks, hits ? steps : 0) << what;
    }
};
