// The particle and effect built-ins read their arguments in script order:
// with two arguments of a wrong kind, the report names the first one.
#include <string>
#include <utility>
#include <vector>

#include "../ParticleGame.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

RValue PartRefOf(uint32_t type, int32_t id)
{
    RValue v;
    RValue_InitRef(&v, type, id);
    return v;
}

// A string stands in for a wrong argument because the text expected below ends in "incorrect type
// (string)". Another kind of value here would need that text changed too.
RValue Bad() { return testval::Str("bad"); }

constexpr uint32_t kSystemRef = 0x4000004, kEmitterRef = 0x4000008, kTypeRef = 0x4000010;

struct ParticleArgumentOrder : parttest::ParticleGame {
    // The suppress flag is saved after the base set-up, so TearDown puts back the value the test
    // really started from. It is then turned off for the whole test, since the cases are about
    // reported errors.
    void SetUp() override
    {
        ParticleGame::SetUp();
        suppress = g_ErrorSuppress;
        g_ErrorSuppress = false;
    }
    // The two error globals outlive the test, so both are set back here. The abort request is
    // cleared because the cases raise errors on purpose.
    void TearDown() override
    {
        g_ErrorSuppress = suppress;
        g_ErrorAbortRequested = false;
        ParticleGame::TearDown();
        Sprite_Init();
    }
    bool suppress = false;
};

TEST_F(ParticleArgumentOrder, TheFirstBadArgumentIsReported)
{
    // part_type_sprite needs a real sprite as its second argument, so that the first bad one is
    // the third.
    std::vector<SpriteBitmap> bitmaps;
    bitmaps.emplace_back(4, 4, 0xFFFFFFFFu);
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(bitmaps), 0, 0);
    const int32_t sprite = Sprite_Add(s);
    const int32_t type = Handle("part_type_create", {});
    const int32_t system = Handle("part_system_create", {});
    const int32_t emitter = Handle("part_emitter_create", {PartRefOf(kSystemRef, system)});
    ASSERT_GE(type, 0);
    ASSERT_GE(system, 0);
    ASSERT_GE(emitter, 0);
    // Each call builds a new reference value, so the rows of the table share no argument.
    const auto t = [&] { return PartRefOf(kTypeRef, type); };
    const auto ps = [&] { return PartRefOf(kSystemRef, system); };
    const auto em = [&] { return PartRefOf(kEmitterRef, emitter); };

    struct Case {
        const char* name;
        std::vector<RValue> args;
        int32_t firstBad;  // from 0
    };
    // Each row holds exactly two bad arguments, the second of them last, with usable values
    // elsewhere. A built-in that read part_type_size from the end would name argument 5 instead of
    // 2.
    Case cases[] = {
        {"part_type_sprite", {t(), Num(sprite), Bad(), Num(0), Bad()}, 2},
        {"part_type_size", {t(), Bad(), Num(1), Num(0), Bad()}, 1},
        {"part_type_speed", {t(), Bad(), Num(1), Num(0), Bad()}, 1},
        {"part_type_direction", {t(), Bad(), Num(1), Num(0), Bad()}, 1},
        {"part_type_scale", {t(), Bad(), Bad()}, 1},
        {"part_type_life", {t(), Bad(), Bad()}, 1},
        {"part_type_orientation", {t(), Bad(), Num(0), Num(0), Num(0), Bad()}, 1},
        {"part_type_gravity", {t(), Bad(), Bad()}, 1},
        {"part_type_colour_mix", {t(), Bad(), Bad()}, 1},
        {"part_type_colour_rgb", {t(), Bad(), Num(0), Num(0), Num(0), Num(0), Bad()}, 1},
        {"part_type_colour_hsv", {t(), Bad(), Num(0), Num(0), Num(0), Num(0), Bad()}, 1},
        {"part_type_colour2", {t(), Bad(), Bad()}, 1},
        {"part_type_colour3", {t(), Bad(), Num(0), Bad()}, 1},
        {"part_type_alpha2", {t(), Bad(), Bad()}, 1},
        {"part_type_alpha3", {t(), Bad(), Num(1), Bad()}, 1},
        {"part_system_colour", {ps(), Bad(), Bad()}, 1},
        {"part_system_position", {ps(), Bad(), Bad()}, 1},
        {"part_particles_create_colour", {ps(), Num(0), Num(0), t(), Bad(), Bad()}, 4},
        {"part_emitter_region", {ps(), em(), Bad(), Num(4), Num(0), Num(4), Num(0), Bad()}, 2},
        {"part_emitter_delay", {ps(), em(), Bad(), Num(1), Bad()}, 2},
        {"part_emitter_interval", {ps(), em(), Bad(), Num(1), Bad()}, 2},
        {"effect_create_below", {Bad(), Num(0), Num(0), Num(0), Bad()}, 0},
        {"effect_create_depth", {Num(0), Bad(), Num(0), Num(0), Num(0), Bad()}, 1},
    };
    for (Case& c : cases) {
        // The arguments are moved out of the row, which is why the table is not const and a row
        // can be run only once. The name and index stay usable for the messages.
        const std::string report = ReportedScriptError([&] { CallBuiltin(c.name, std::move(c.args)); });
        // Reports count arguments from 1 and the table from 0: firstBad 2 for part_type_sprite
        // gives "part_type_sprite argument 3 incorrect type (string)".
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.firstBad + 1) + " incorrect type (string)";
        // The text may stand anywhere in the report. An empty report fails as well, so a call that
        // accepts both bad values does not pass.
        EXPECT_NE(report.find(expected), std::string::npos) << c.name << ": " << report;
    }
}

}  // namespace
