// Particles as a game played by the runner shows them in its off-screen
// window: sprite particles step through their frames (by age, spread over
// their life, or not at all), a system on a hidden layer is not drawn while
// its particles go on ageing, and emitters count delays and intervals in
// seconds by the frames' elapsed time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "ParticleBuiltinCalls.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"

namespace Ck38Part {

using testval::Bool;
using testval::Num;
using testval::Str;

void Ck38Part_NoEvent(CInstance*, CInstance*) {}

constexpr EventRowKind kCk38PartEvents[] = {{EVENT_STEP, 0}};
constexpr const char* kCk38PartObjects[] = {"obj_still"};

std::vector<std::string>& Ck38Part_Rows()
{
    static std::vector<std::string> names = EventRows_Names(kCk38PartObjects, kCk38PartEvents);
    return names;
}

constexpr uint32_t kCk38Red = 0x0000FFu;
constexpr uint32_t kCk38Green = 0x00FF00u;
constexpr uint32_t kCk38Black = 0x000000u;

// A 16 x 16 sprite "spr_two" of two frames, red then green, with its origin
// at its centre.
void Ck38Part_AddTwoFrameSprite(PackGame& g)
{
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    std::vector<uint8_t> pixels(size_t(32) * 16 * 4, 0xFF);
    for (size_t y = 0; y < 16; ++y)
        for (size_t x = 0; x < 32; ++x) {
            uint8_t* p = &pixels[(y * 32 + x) * 4];
            p[0] = x < 16 ? 0xFF : 0;  // red, then green
            p[1] = x < 16 ? 0 : 0xFF;
            p[2] = 0;
        }
    page.image = Pack_RawImage(32, 16, 0, pixels);
    g.texturePages.push_back(page);
    for (int16_t k = 0; k < 2; ++k) {
        PackTPageEntry entry;
        entry.sourceX = int16_t(16 * k);
        entry.sourceWidth = entry.targetWidth = entry.boundingWidth = 16;
        entry.sourceHeight = entry.targetHeight = entry.boundingHeight = 16;
        g.texturePageEntries.push_back(entry);
    }
    PackSprite two = EventGame_WhiteBox("spr_two", 8);
    two.frames = {0, 1};
    g.sprites = {two};
}

// One room on a black background with the instance layer "Field" and an
// assets layer "Sky" at depth 100.
struct Ck38PartOutside : RunnerEventGameTest, ParticleBuiltinCalls {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck38part"));
        PackGame g = EventGame_Make("Outside", 320, 240, 1, Ck38Part_Rows());
        EventGame_AddObjects(g, kCk38PartObjects, kCk38PartEvents);
        Ck38Part_AddTwoFrameSprite(g);
        PackRoom room = EventGame_Room("outside_room", 320, 240, {{10, 20, 0, 100001}});
        PackLayer sky;
        sky.name = "Sky";
        sky.id = 2;
        sky.type = 3;
        sky.depth = 100;
        room.layers.push_back(sky);
        room.colour = 0;
        g.rooms = {room};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck38Part_Rows, Ck38Part_NoEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    static uint32_t Colour(int32_t x, int32_t y) { return ScreenPixelAt(x, y) & 0xFFFFFFu; }
    // A type drawn with the two-frame sprite, living life steps.
    static double SpriteType(bool animate, bool stretch, int32_t life)
    {
        const double t = Call("part_type_create", {});
        Call("part_type_sprite", {Num(t), Num(0), Bool(animate), Bool(stretch), Bool(false)});
        Call("part_type_life", {Num(t), Num(life), Num(life)});
        return t;
    }
    // The system's particle count after each of n frames, as "1 1 2 ...".
    static std::string Counts(double ps, int32_t n)
    {
        std::string counts;
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_TRUE(Run_Step());
            counts += (k ? " " : "") + std::to_string(static_cast<int32_t>(Call("part_particles_count", {Num(ps)})));
        }
        return counts;
    }
};

// Each frame shows the particles after that frame's update, at age k: an
// animated particle shows frame k (wrapped into the two), a stretched one
// frame 2k / life, and one that is not animated its first frame throughout.
TEST_F(Ck38PartOutside, SpriteParticlesShowTheFramesOfTheirAge)
{
    const double ps = Call("part_system_create", {});
    const double animated = SpriteType(true, false, 100);
    const double stretched = SpriteType(true, true, 10);
    const double still = SpriteType(false, false, 100);
    Call("part_type_subimage", {Num(still), Num(1)});
    Call("part_particles_create", {Num(ps), Num(50), Num(50), Num(animated), Num(1)});
    Call("part_particles_create", {Num(ps), Num(100), Num(50), Num(stretched), Num(1)});
    Call("part_particles_create", {Num(ps), Num(150), Num(50), Num(still), Num(1)});
    for (int32_t age = 1; age <= 9; ++age) {
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(Colour(50, 50), age % 2 ? kCk38Green : kCk38Red) << "animated at age " << age;
        EXPECT_EQ(Colour(100, 50), 2 * age / 10 ? kCk38Green : kCk38Red) << "stretched at age " << age;
        EXPECT_EQ(Colour(150, 50), kCk38Green) << "first frame 1 at age " << age;
    }
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Colour(100, 50), kCk38Black) << "the stretched particle's life is over";
    EXPECT_EQ(Call("part_particles_count", {Num(ps)}), 2);
}

// Hidden, the layer draws nothing of its system, whose particles still age
// and die at their time; shown again, the live ones are back.
TEST_F(Ck38PartOutside, ASystemOnAHiddenLayerIsNotDrawnButKeepsAgeing)
{
    const double ps = Call("part_system_create_layer", {Str("Sky")});
    const double green = GreenSquare();
    const double brief = GreenSquare();
    Call("part_type_life", {Num(brief), Num(3), Num(3)});
    Call("part_particles_create", {Num(ps), Num(50), Num(50), Num(green), Num(1)});
    Call("part_particles_create", {Num(ps), Num(150), Num(50), Num(brief), Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Colour(50, 50), kCk38Green);
    EXPECT_EQ(Colour(150, 50), kCk38Green);
    Call("layer_set_visible", {Str("Sky"), Bool(false)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Colour(50, 50), kCk38Black);
    EXPECT_EQ(Colour(150, 50), kCk38Black);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Call("part_particles_count", {Num(ps)}), 1) << "the brief particle died while hidden";
    Call("layer_set_visible", {Str("Sky"), Bool(true)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Colour(50, 50), kCk38Green);
    EXPECT_EQ(Colour(150, 50), kCk38Black);
}

// At 60 frames a second each update takes 1/60 s off a countdown in seconds:
// an interval of 0.5 s first runs out in the 31st frame (30 steps leave a
// sliver) and again 31 frames later; a delay of 10 frames fires once in its
// 10th frame and the interval of 5 frames runs from then on.
TEST_F(Ck38PartOutside, CountdownsInSecondsFollowTheFramesTime)
{
    // The run's first frame takes no time.
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(EventGame_Variable("room_speed"), 60);
    const double ps = Call("part_system_create", {});
    const double green = GreenSquare();
    const double e = Call("part_emitter_create", {Num(ps)});
    Call("part_emitter_region", {Num(ps), Num(e), Num(10), Num(10), Num(10), Num(10), Num(0), Num(0)});
    Call("part_emitter_stream", {Num(ps), Num(e), Num(green), Num(1)});
    Call("part_emitter_interval", {Num(ps), Num(e), Num(0.5), Num(0.5), Num(0)});
    std::string expected;
    for (int32_t k = 1; k <= 62; ++k) expected += (k > 1 ? " " : "") + std::to_string(k <= 30 ? 0 : k <= 61 ? 1 : 2);
    EXPECT_EQ(Counts(ps, 62), expected);
    Call("part_particles_clear", {Num(ps)});
    Call("part_emitter_interval", {Num(ps), Num(e), Num(5), Num(5), Num(1)});
    Call("part_emitter_delay", {Num(ps), Num(e), Num(10), Num(10), Num(1)});
    EXPECT_EQ(Counts(ps, 20), "0 0 0 0 0 0 0 0 0 1 1 1 1 1 2 2 2 2 2 3");
}

}  // namespace Ck38Part

namespace Ck38Part {

// A system on a layer moves with the layer's offset, as the layer's other
// elements do: a scrolled layer takes its particles along.
TEST_F(Ck38PartOutside, ASystemOnALayerMovesWithTheLayersOffset)
{
    const double ps = Call("part_system_create_layer", {Str("Sky")});
    Call("part_particles_create", {Num(ps), Num(60), Num(30), Num(GreenSquare()), Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Colour(60, 30), kCk38Green);
    Call("layer_x", {Str("Sky"), Num(40)});
    Call("layer_y", {Str("Sky"), Num(20)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Colour(100, 50), kCk38Green) << "the particle is drawn at its place plus the layer's offset";
    EXPECT_EQ(Colour(60, 30), kCk38Black);
}

}  // namespace Ck38Part
