// What a loaded game draws, read back from the screen: a game run by the
// runner's frame with two instances of a white 16 x 16 sprite on one layer,
// changed through their built-in variables and the layer built-ins after a
// save and drawn as saved once the load is applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"

namespace {

using testval::Num;
using testval::Str;

constexpr EventRowKind kCk34DrawEvents[] = {{EVENT_STEP, 0}};
constexpr const char* kCk34DrawObjects[] = {"obj_ck34d_a", "obj_ck34d_b"};
constexpr uint32_t kCk34DrawWhite = 0xFFFFFF, kCk34DrawRed = 0x0000FF, kCk34DrawBlack = 0;

void Ck34Draw_Event(CInstance*, CInstance*) {}

std::vector<std::string>& Ck34Draw_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk34DrawObjects, kCk34DrawEvents);
    return names;
}

double Ck34Draw_Real(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

void Ck34Draw_Set(double id, const char* variable, double value)
{
    Ck34Draw_Real("variable_instance_set", {Num(id), Str(variable), Num(value)});
}

// A black room holding 100001 at (10, 20) and 100002 at (100, 20), both of
// the sprite with its origin at the top left, on the layer "Field".
struct Ck34SaveDraw : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck34d"));
        PackGame g = EventGame_Make("Ck34Draw", 320, 240, 1, Ck34Draw_RowNames());
        EventGame_AddWhitePage(g);
        PackSprite box = EventGame_WhiteBox("spr_ck34d", 0, 1);
        g.sprites = {box};
        EventGame_AddObjects(g, kCk34DrawObjects, kCk34DrawEvents, nullptr);
        for (auto& type : g.objects) type->sprite = 0;
        g.rooms = {EventGame_Room("ck34d_r0", 320, 240, {{10, 20, 0, 100001}, {100, 20, 1, 100002}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck34Draw_RowNames, Ck34Draw_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
};

}  // namespace

// Saved with the first instance tinted red and the second stretched three
// times wide; moved, untinted, unstretched and its layer hidden after the
// save. The frame after the load shows the saved picture.
TEST_F(Ck34SaveDraw, ALoadedGameDrawsAsSaved)
{
    Ck34Draw_Set(100001, "image_blend", kCk34DrawRed);
    Ck34Draw_Set(100002, "image_xscale", 3);
    ASSERT_TRUE(Run_Step());
    const std::vector<std::pair<int32_t, int32_t>> points = {{12, 22}, {102, 22}, {140, 22}, {200, 150}};
    std::vector<uint32_t> saved;
    for (const auto& p : points) saved.push_back(ScreenPixelAt(p.first, p.second));
    EXPECT_EQ(saved, (std::vector<uint32_t>{kCk34DrawRed, kCk34DrawWhite, kCk34DrawWhite, kCk34DrawBlack}));
    Ck34Draw_Real("game_save", {Str("ck34d.sav")});

    Ck34Draw_Set(100001, "x", 200);
    Ck34Draw_Set(100001, "y", 150);
    Ck34Draw_Set(100001, "image_blend", kCk34DrawWhite);
    Ck34Draw_Set(100002, "image_xscale", 1);
    Ck34Draw_Real("layer_set_visible", {Num(Ck34Draw_Real("layer_get_id", {Str("Field")})), Num(0)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(ScreenPixelAt(12, 22), kCk34DrawBlack);

    Ck34Draw_Real("game_load", {Str("ck34d.sav")});
    ASSERT_TRUE(Run_Step());
    std::vector<uint32_t> loaded;
    for (const auto& p : points) loaded.push_back(ScreenPixelAt(p.first, p.second));
    EXPECT_EQ(loaded, saved);
}
