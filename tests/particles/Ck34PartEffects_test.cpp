// What a player sees of the ready-made effects and of a system's drawing, in a
// game played by the runner in an off-screen window and read back: each effect
// kind and size shows near its point (rain and snow across the top of the
// room) and is gone after its life, the shared systems sit above and below a
// system at depth 0 like layers at their depths do, and a system's draw order,
// colour, alpha and automatic drawing change what is on the screen.
#include <cmath>
#include <cstring>
#include <string>

#include "ParticleRoomsGame.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Main.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr uint32_t kCk34PartRoom = 0xFF000000u | runnerroom::kRoomColour;
constexpr uint32_t kCk34PartGreen = 0xFF00FF00u;
constexpr uint32_t kCk34PartWhite = 0xFFFFFFFFu;
constexpr uint32_t kCk34PartRed = 0xFF0000FFu;
constexpr uint32_t kCk34PartBlue = 0xFFFF0000u;
constexpr int32_t kCk34PartStar = 6;

// Room 0 "room_sky" has an assets layer "Sky" at depth 100.
struct Ck34PartEffects : particlerooms::ParticleRoomsTest {
    Ck34PartEffects() { projectName = "Ck34Effects"; }
    void AdjustGame(PackGame& g) override
    {
        particlerooms::SkyAndPlainRooms(g, particlerooms::AssetsLayer("Sky", 2, 100));
    }
    // Pixels of the rectangle that are not the room's colour.
    static int32_t Marked(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, w, h, &format);
        if (p == nullptr) return -1;
        int32_t n = 0;
        for (int32_t k = 0; k < w * h; ++k) {
            const uint32_t c = uint32_t(p[4 * k]) | uint32_t(p[4 * k + 1]) << 8 | uint32_t(p[4 * k + 2]) << 16;
            n += c != runnerroom::kRoomColour;
        }
        MEM_FREE(p);
        return n;
    }
    static double Square(uint32_t colour)
    {
        const double t = Call("part_type_create", {});
        Call("part_type_shape", {Num(t), Num(2)});
        Call("part_type_size", {Num(t), Num(0.2), Num(0.2), Num(0), Num(0)});
        Call("part_type_colour1", {Num(t), Num(colour)});
        Call("part_type_life", {Num(t), Num(100000), Num(100000)});
        return t;
    }
};

// Each kind in each size: its particles are made in the above system in one
// call, show around the point (a quarter into their life, when the cloud has
// faded in), and are gone from the system and the screen once the longest
// life has run out. Rain and snow ignore the point and fall from above the
// room: they show in its top band.
TEST_F(Ck34PartEffects, EachKindAndSizeShowsAtItsPlaceForItsLife)
{
    Step(2);
    const struct {
        int32_t kind;
        int32_t count[3];
        float longest[3];  // the longest life at factor 1, per size
        bool top;          // shown across the top of the room
        bool exact;        // some particle lives exactly the longest life
    } cases[] = {
        {0, {21, 21, 21}, {15, 17, 20}, false, true}, {1, {1, 1, 1}, {12, 15, 20}, false, false},
        {2, {1, 1, 1}, {12, 15, 20}, false, false},   {3, {75, 150, 250}, {25, 30, 40}, false, false},
        {4, {6, 11, 16}, {25, 30, 50}, false, true},  {5, {6, 11, 16}, {25, 30, 50}, false, true},
        {6, {1, 1, 1}, {20, 25, 30}, false, true},    {7, {1, 1, 1}, {20, 25, 30}, false, true},
        {8, {1, 1, 1}, {20, 25, 30}, false, true},    {9, {1, 1, 1}, {100, 100, 100}, false, true},
        {10, {2, 5, 9}, {48, 48, 48}, true, true},    {11, {1, 3, 7}, {120, 120, 120}, true, true},
    };
    bool scaled = false;
    const int32_t cx = 160, cy = 120;
    for (const auto& c : cases) {
        for (int32_t size = 0; size < 3; ++size) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + " size " + std::to_string(size));
            const float f = Effect_SpeedFactor();
            scaled = scaled || f != 1;
            Call("effect_create_above", {Num(c.kind), Num(cx), Num(cy), Num(size), Num(0xFFFFFF)});
            EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), c.count[size]);
            const int32_t life = static_cast<int32_t>(std::nearbyint(c.longest[size] / f));
            const int32_t quarter = life / 4;
            Step(quarter);
            // Rain and snow drops may start past the right edge: two or one of
            // them could all miss the room.
            if (c.top && c.count[size] >= 5) {
                EXPECT_GT(Marked(0, 0, runnerroom::kRoomW, runnerroom::kRoomH / 2), 0);
            } else if (!c.top) {
                EXPECT_GT(Marked(cx - 64, cy - 64, 128, 128), 0);
            }
            Step(life - quarter - 1);
            if (c.exact) {
                EXPECT_GT(ParticleSystem_CountParticles(g_EffectsAbove), 0) << "gone a step early";
            }
            Step(1);
            EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 0);
            EXPECT_EQ(Marked(0, 0, runnerroom::kRoomW, runnerroom::kRoomH), 0);
        }
    }
    EXPECT_TRUE(scaled) << "the measured rate never reached the game speed";
    EXPECT_EQ(std::string(consoles.error.Text()).find("part_"), std::string::npos) << consoles.error.Text();
}

// A large star effect below is hidden under a square of a system at depth 0, one
// above hides it; at a depth or on a layer they sit like the layers there.
// The colour given tints the effect.
TEST_F(Ck34PartEffects, EffectsSitAboveOrBelowLikeLayersAtTheirDepths)
{
    const double green = Square(0x00FF00);
    const double ps = Call("part_system_create", {});
    const struct {
        const char* builtin;
        double where;  // depth or none
        int32_t x, y;
        uint32_t seen;
    } cases[] = {
        {"effect_create_below", 0, 60, 60, kCk34PartGreen},   {"effect_create_above", 0, 160, 60, kCk34PartRed},
        {"effect_create_depth", -100, 260, 60, kCk34PartRed}, {"effect_create_depth", 100, 60, 160, kCk34PartGreen},
        {"effect_create_layer", 0, 160, 160, kCk34PartGreen},
    };
    for (const auto& c : cases) {
        Call("part_particles_create", {Num(ps), Num(c.x), Num(c.y), Num(green), Num(1)});
        const std::string b = c.builtin;
        std::vector<RValue> args = {Num(kCk34PartStar), Num(c.x), Num(c.y), Num(2), Num(0x0000FF)};
        if (b == "effect_create_depth") args.insert(args.begin(), Num(c.where));
        if (b == "effect_create_layer") args.insert(args.begin(), Str("Sky"));
        Call(c.builtin, std::move(args));
    }
    Step(1);
    for (const auto& c : cases) {
        EXPECT_EQ(Pixel(c.x, c.y), c.seen) << c.builtin << " " << c.where;
        EXPECT_EQ(Pixel(c.x + 10, c.y), kCk34PartRed) << c.builtin << ": the star beside the square";
    }
}

// Two squares at one point: the newer covers the older, or the older the
// newer once the draw order is new to old; the system's colour multiplies
// theirs, its alpha fades them, and with automatic drawing off nothing shows.
TEST_F(Ck34PartEffects, DrawOrderColourAlphaAndAutomaticDrawChangeTheScreen)
{
    const double red = Square(0x0000FF), blue = Square(0xFF0000);
    const double ps = Call("part_system_create", {});
    Call("part_particles_create", {Num(ps), Num(50), Num(50), Num(red), Num(1)});
    Call("part_particles_create", {Num(ps), Num(50), Num(50), Num(blue), Num(1)});
    Step(1);
    EXPECT_EQ(Pixel(50, 50), kCk34PartBlue) << "old to new: the newer on top";
    Call("part_system_draw_order", {Num(ps), Bool(false)});
    Step(1);
    EXPECT_EQ(Pixel(50, 50), kCk34PartRed) << "new to old: the older on top";
    Call("part_system_colour", {Num(ps), Num(0xFF00FF), Num(1)});
    Step(1);
    EXPECT_EQ(Pixel(50, 50), kCk34PartRed) << "magenta keeps red";
    Call("part_system_colour", {Num(ps), Num(0x00FF00), Num(1)});
    Step(1);
    EXPECT_EQ(Pixel(50, 50) & 0xFFFFFFu, 0u) << "green takes all of red";
    Call("part_system_colour", {Num(ps), Num(0xFFFFFF), Num(0.5)});
    Step(1);
    // Blue, then red over it, each at half over the room colour.
    const uint32_t half = Pixel(50, 50);
    EXPECT_NEAR(double(half & 0xFF), 0x20 / 4 + 0x7F, 2);
    EXPECT_NEAR(double((half >> 8) & 0xFF), 0x40 / 4, 2);
    EXPECT_NEAR(double((half >> 16) & 0xFF), (0x80 / 2 + 0x7F) / 2, 2);
    Call("part_system_automatic_draw", {Num(ps), Bool(false)});
    Step(1);
    EXPECT_EQ(Pixel(50, 50), kCk34PartRoom);
    EXPECT_EQ(Call("part_particles_count", {Num(ps)}), 2) << "still there, only not drawn";
    Call("part_system_automatic_draw", {Num(ps), Bool(true)});
    Step(1);
    EXPECT_NE(Pixel(50, 50), kCk34PartRoom);
}

// A game without layer-based rooms has no system to show effects in: each
// particle creation of an effect says so, and nothing is drawn.
struct Ck34PartNoLayers : Ck34PartEffects {
    void AdjustGame(PackGame& g) override { g.header.majorVersion = 1; }
};

TEST_F(Ck34PartNoLayers, EffectsTellThereIsNoSystemAndShowNothing)
{
    Step(1);
    const std::string before = consoles.error.Text();
    Call("effect_create_above", {Num(0), Num(100), Num(100), Num(1), Num(0xFFFFFF)});  // flames and smoke
    Call("effect_create_below", {Num(kCk34PartStar), Num(100), Num(100), Num(1), Num(0xFFFFFF)});
    const std::string said = std::string(consoles.error.Text()).substr(before.size());
    const std::string line = "part_particles_create :: particle system does not exist!";
    EXPECT_EQ(said, line + line + line);
    EXPECT_EQ(Call("part_system_create", {}), -1);
    Step(2);
    EXPECT_EQ(Marked(0, 0, runnerroom::kRoomW, runnerroom::kRoomH), 0);
}

}  // namespace
