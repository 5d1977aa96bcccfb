// The live-wallpaper configuration in a running game: members named as the
// game's built-in variables are, and the games one process runs (a follow-on
// game named by "-exit" loads in the same process).
#include <gtest/gtest.h>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"

namespace {

struct Check22Net_WallpaperInAGame : runnerroom::RunnerRoomGameTest {
    static RValue Parsed(const char* json)
    {
        RValue v;
        RValue_InitUndefined(&v);
        EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
        return v;
    }
    static void SetConfig(const char* json)
    {
        RValue r = CallBuiltin("wallpaper_set_config", {Parsed(json)});
        RValue_Release(&r);
    }
    // wallpaper_config as game code reads it: whether it gave a value.
    static bool ReadConfig(RValue* out)
    {
        const int32_t row = Variable_BuiltIn_Find("wallpaper_config");
        EXPECT_GE(row, 0);
        RValue_InitUndefined(out);
        return row >= 0 && Variable_GetBuiltIn(nullptr, row, NO_ARRAY_INDEX, out);
    }
    // The game ends as at its end and another game starts in the process.
    void NextGame()
    {
        Run_End();
        started = false;
        TearDown();
        SetUp();
    }
};

// The first game's configuration went with that game's last collection, but
// the holder kept pointing at it, and the next game made its own objects in
// that place: its wallpaper_config read a member of whatever object stood
// there (here the next game's globals), and its wallpaper_set_config let go
// of that object as if it were the holder.
TEST_F(Check22Net_WallpaperInAGame, TheNextGameStartsWithoutTheLastGamesConfiguration)
{
    Step(1);
    SetConfig(R"([{"name": "brightness", "value": 3}])");
    RValue config;
    ASSERT_TRUE(ReadConfig(&config));
    EXPECT_EQ(KindOf(&config), VALUE_STRUCT);
    RValue_Release(&config);

    NextGame();
    Step(1);
    RValue r = CallBuiltin("variable_global_set", {testval::Str("value"), testval::Num(7)});
    RValue_Release(&r);
    EXPECT_EQ(Wallpaper_Config(), nullptr);
    EXPECT_FALSE(ReadConfig(&config)) << "read " << RValue_AsReal(&config);
    RValue_Release(&config);
    // The next game's own configuration is made and read as in a fresh process.
    SetConfig(R"([{"name": "brightness", "value": 5}])");
    ASSERT_TRUE(ReadConfig(&config));
    ASSERT_EQ(KindOf(&config), VALUE_STRUCT);
    RValue* brightness = Wallpaper_Member(config.pObj, "brightness");
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(RValue_AsReal(brightness), 5);
    RValue_Release(&config);
}

// Settings and sections named as the game's built-in variables (speed, x,
// depth): a struct keeps such a member under the built-in's row, which the
// name lookup of the configuration did not look at. An update into a
// section of such a name ended there, silently, and lost the rest.
TEST_F(Check22Net_WallpaperInAGame, SectionsAndSettingsNamedAsBuiltInVariablesTakeUpdates)
{
    Step(1);
    SetConfig(R"([{"type": "section", "name": "speed", "children": [{"name": "x", "value": 1}]},)"
              R"( {"name": "depth", "value": 2}, {"name": "brightness", "value": 3}])");
    ZBObjectBase* config = Wallpaper_Config();
    ASSERT_NE(config, nullptr);
    ZBObjectBase* speed = Wallpaper_StructOf(Wallpaper_Member(config, "speed"));
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(Wallpaper_Member(speed, "x"), nullptr);
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(speed, "x")), 1);

    Wallpaper_ApplyUpdateText(R"({"speed": {"x": 4}, "depth": 5, "brightness": 6})");
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(speed, "x")), 4);
    ASSERT_NE(Wallpaper_Member(config, "depth"), nullptr);
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(config, "depth")), 5);
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(config, "brightness")), 6);
    // As game code reads it.
    RValue text = CallBuiltin("json_stringify", {CallBuiltin("variable_struct_get", {[&] {
                                                     RValue v;
                                                     RValue_InitUndefined(&v);
                                                     ReadConfig(&v);
                                                     return v;
                                                 }(), testval::Str("speed")})});
    EXPECT_STREQ(RValue_GetText(&text), R"({"x":4.0})");
    RValue_Release(&text);
}

}  // namespace
