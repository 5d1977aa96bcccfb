// The obstacles' shared events in the test room: which contact body each
// member runs against the ship and the shield (respawn, invincibility, a
// dying ship), the death checks with their sounds, and the hit flash read
// back from the screen.
#include "GroundTest.h"
#include "GamePicture.h"

namespace {

using testval::Num;

constexpr double kContactX = 320;
constexpr double kContactY = 180;

class GroundContacts : public GroundScene {
protected:
    void SetUp() override
    {
        GroundScene::SetUp();
        // Everything holds still; collisions still run.
        game.SetGlobal("pause", 1);
    }
    // The obstacle over (kContactX, kContactY); walls hang above their origin.
    int32_t Obstacle(int32_t object)
    {
        if (object == obj_wall || object == obj_wall_2) return Place(object, kContactX - 55, kContactY + 150);
        return Place(object, kContactX, kContactY);
    }
};

struct ContactCase {
    int32_t object;
    bool respawn;
    bool invincible;
    bool dying;
    bool shipLost;
    bool stays;
    double score;
};

const ContactCase kShipCases[] = {
    // Plain contact.
    {obj_side_cannon, false, false, false, true, false, 150},
    {obj_side_arm, false, false, false, true, true, 0},
    {obj_wall, false, false, false, true, true, 0},
    {obj_wall_2, false, false, false, true, true, 0},
    {obj_asteroid, false, false, false, true, true, 0},
    {obj_organism, false, false, false, true, false, 100},
    {obj_organism_2, false, false, false, true, false, 100},
    // The return period: only a wall still kills; an organism still bursts.
    {obj_side_cannon, true, false, false, false, true, 0},
    {obj_side_arm, true, false, false, false, true, 0},
    {obj_wall, true, false, false, true, true, 0},
    {obj_wall_2, true, false, false, true, true, 0},
    {obj_asteroid, true, false, false, false, true, 0},
    {obj_organism, true, false, false, false, false, 100},
    // Invincible: nothing loses the ship; an organism still bursts and pays.
    {obj_side_cannon, false, true, false, false, true, 0},
    {obj_side_arm, false, true, false, false, true, 0},
    {obj_wall, false, true, false, false, true, 0},
    {obj_asteroid, false, true, false, false, true, 0},
    {obj_organism, false, true, false, false, false, 100},
    {obj_organism_2, false, true, false, false, false, 100},
    // A dying ship: walls, side cannons and arms leave it; asteroids and organisms strike again.
    {obj_side_cannon, false, false, true, false, true, 0},
    {obj_side_arm, false, false, true, false, true, 0},
    {obj_wall, false, false, true, false, true, 0},
    {obj_asteroid, false, false, true, true, true, 0},
    {obj_organism, false, false, true, true, false, 100},
};

}  // namespace

TEST_F(GroundContacts, ShipContactsFollowTheMembersBodies)
{
    const int32_t ship = Place(obj_player, kContactX, kContactY, "battlefield");
    for (const ContactCase& k : kShipCases) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object << " respawn " << k.respawn << " invincible "
                                          << k.invincible << " dying " << k.dying);
        Set(ship, "is_alive", 1);
        Set(ship, "is_dying", k.dying ? 1 : 0);
        game.SetGlobal("respawn", k.respawn);
        game.SetGlobal("invincible", k.invincible);
        const int32_t id = Obstacle(k.object);
        const double score = Global("score");
        game.Step();
        EXPECT_EQ(Get(ship, "is_alive") < 0.5, k.shipLost);
        EXPECT_EQ(Exists(id), k.stays);
        EXPECT_EQ(Global("score") - score, k.score);
        // A member that goes leaves its explosion through its Destroy event.
        EXPECT_EQ(Number(obj_explosion_big), k.stays ? 0 : 1);
        if (Exists(id)) Remove(id);
        RemoveAll(obj_explosion_big);
    }
}

TEST_F(GroundContacts, ShieldContacts)
{
    struct ShieldCase {
        int32_t object;
        bool respawn;
        bool shieldLost;
        bool stays;
    };
    const ShieldCase cases[] = {
        {obj_side_cannon, false, true, false}, {obj_side_arm, false, true, true},    {obj_asteroid, false, true, true},
        {obj_organism, false, true, true},     {obj_organism_2, false, true, true},  {obj_wall, false, false, true},
        {obj_wall_2, false, false, true},      {obj_side_cannon, true, false, true}, {obj_side_arm, true, false, true},
        {obj_asteroid, true, false, true},     {obj_organism, true, false, true},
    };
    const int32_t shield = Place(obj_player_shield, kContactX, kContactY, "battlefield");
    // Invincibility and a dying ship play no part against the shield.
    game.SetGlobal("invincible", 1);
    for (const ShieldCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object << " respawn " << k.respawn);
        Set(shield, "is_alive", 1);
        game.SetGlobal("respawn", k.respawn);
        const int32_t id = Obstacle(k.object);
        const double score = Global("score");
        game.Step();
        EXPECT_EQ(Get(shield, "is_alive") < 0.5, k.shieldLost);
        EXPECT_EQ(Exists(id), k.stays);
        // A side cannon that rams the shield still pays.
        EXPECT_EQ(Global("score") - score, k.stays ? 0 : 150);
        if (Exists(id)) Remove(id);
        RemoveAll(obj_explosion_big);
    }
}

// The end-of-step checks run during a pause too: the asteroid's smallest size
// dies with its own sound, the others and the organisms with the common one.
TEST_F(GroundContacts, DeathChecksPlayTheirSound)
{
    struct DeathCase {
        int32_t object;
        int32_t sprite;  // -1: the object's own
        int32_t sound;
        double score;
    };
    const DeathCase cases[] = {
        {obj_asteroid, spr_asteroid_small, snd_asteroid_small, 250},
        {obj_asteroid, spr_asteroid_medium, snd_explosion, 250},
        {obj_asteroid, -1, snd_explosion, 250},
        {obj_organism, -1, snd_explosion, 100},
        {obj_organism_2, -1, snd_explosion, 100},
    };
    for (const DeathCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "object " << k.object << " sprite " << k.sprite);
        GameHarness_Real("audio_stop_all", {});
        const int32_t id = Place(k.object, kContactX, kContactY);
        if (k.sprite >= 0) Set(id, "sprite_index", k.sprite);
        game.Step();
        EXPECT_TRUE(Exists(id));
        Set(id, "is_alive", 0);
        const double score = Global("score");
        const int32_t sounds = SoundsDuring([&] { game.Step(); });
        EXPECT_FALSE(Exists(id));
        EXPECT_EQ(sounds, 1);
        EXPECT_TRUE(Playing(k.sound));
        EXPECT_EQ(Global("score") - score, k.score);
        RemoveAll(obj_explosion_big);
    }
}

namespace {

// The tests that read the screen: the game draws its frames.
class GroundContactsDrawn : public GroundContacts {
protected:
    GroundContactsDrawn() { m_drawn = true; }
};

// The window pixel under a point of the 640x360 view.
uint32_t GroundFlash_ViewPixel(GameHarness& game, double x, double y) { return GamePicture_Pixel(game, x, y); }

}  // namespace

// A hit from 1 fades by 0.05 a running step: the overlay covers the sprite's
// opaque texels in the flash colour for 20 frames, then is gone. A pause
// holds it at its strength.
TEST_F(GroundContactsDrawn, HitFlashShowsTwentyFramesInItsColour)
{
    constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA, red in the low byte
    const int32_t rock = Place(obj_asteroid, kContactX, kContactY);
    Set(rock, "speed", 0);
    Set(rock, "cur_speed", 0);
    game.Step();
    const uint32_t plain = GroundFlash_ViewPixel(game, kContactX, kContactY);
    ASSERT_EQ(plain >> 24, 0xFFu);
    ASSERT_NE(plain, kRed);
    Set(rock, "flash_color", 255);
    Set(rock, "flash_alpha", 1);
    game.Step();
    // At full strength the opaque texels are the flash colour itself.
    EXPECT_EQ(GroundFlash_ViewPixel(game, kContactX, kContactY), kRed);
    game.Step(3);
    EXPECT_NEAR(Get(rock, "flash_alpha"), 1, 1e-9);
    game.SetGlobal("pause", 0);
    int32_t frames = 0;
    for (int32_t i = 0; i < 25; ++i) {
        game.Step();
        if (GroundFlash_ViewPixel(game, kContactX, kContactY) != plain) ++frames;
    }
    // With the frame drawn at full strength: 1, 0.95, ... 0.05.
    EXPECT_EQ(frames + 1, 20);
    EXPECT_NEAR(Get(rock, "flash_alpha"), 0, 1e-5);
}

// Damage 14 leaves an organism; 15 ends it at the next running step, not
// during a pause, with its explosion and 100 points.
TEST_F(GroundContacts, OrganismDiesAtFifteenOnceRunning)
{
    for (int32_t object : {obj_organism, obj_organism_2}) {
        SCOPED_TRACE(::testing::Message() << "object " << object);
        game.SetGlobal("pause", 0);
        const int32_t id = Place(object, kContactX, kContactY);
        Set(id, "hit_count", 14.9);
        game.Step();
        EXPECT_TRUE(Exists(id));
        EXPECT_EQ(Get(id, "image_speed"), 1);
        game.SetGlobal("pause", 1);
        Set(id, "hit_count", 15);
        game.Step(2);
        EXPECT_TRUE(Exists(id));
        EXPECT_EQ(Get(id, "image_speed"), 0);
        game.SetGlobal("pause", 0);
        const double score = Global("score");
        game.Step();
        EXPECT_FALSE(Exists(id));
        EXPECT_EQ(Global("score") - score, 100);
        EXPECT_EQ(Number(obj_explosion_big), 1);
        RemoveAll(obj_explosion_big);
    }
}
