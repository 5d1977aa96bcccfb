// A settings description that holds itself: a section whose children are the
// very array the section stands in.
#include "Builtins.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"

using namespace net_test;

namespace {

// Counts configuration events through a plain function, since the hook is a function pointer and
// cannot capture.
int s_checkConfigEvents = 0;
void CountCheckConfigEvent() { ++s_checkConfigEvents; }

struct WallpaperCheck : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        // The configuration is global, so it is cleared before and after each test to keep one
        // test's settings out of the next.
        Wallpaper_Clear();
        g_pWallpaperConfigEvent = CountCheckConfigEvent;
        s_checkConfigEvents = 0;
    }
    void TearDown() override
    {
        Wallpaper_Clear();
        NetTest::TearDown();
    }
    // The caller owns the returned value and must release it.
    static RValue Parsed(const char* json)
    {
        RValue v;
        RValue_InitUndefined(&v);
        EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
        return v;
    }
    // Returns the text of the script error, or an empty string when the definition was accepted.
    // The built-in is given a separate reference, so the caller's own stays valid for further use.
    static std::string SetConfig(const RValue& definition)
    {
        return ReportedScriptError([&] {
            RValue copy;
            RValue_InitUndefined(&copy);
            RValue_Assign(&copy, &definition);
            RValue r = CallBuiltin("wallpaper_set_config", {copy});
            RValue_Release(&r);
        });
    }
};

TEST_F(WallpaperCheck, ASectionHoldingItsOwnDescriptionIsRefusedAndTheOldConfigurationStays)
{
    RValue good = Parsed(R"([{"name": "speed", "value": 3}])");
    EXPECT_EQ(SetConfig(good), "");
    ASSERT_NE(Wallpaper_Config(), nullptr);
    // Taken after the good definition, so that only events from the refused ones could change the
    // count.
    const int eventsBefore = s_checkConfigEvents;

    // [{"type": "section", "name": "loop", "children": <this array>}] and
    // the same loop one section further down.
    for (int depth : {1, 2}) {
        SCOPED_TRACE(depth);
        RValue outer = Parsed(
            R"([{"type": "section", "name": "loop", "children": [{"type": "section", "name": "inner", "children": []}]}])");
        ZBObjectBase* section = Wallpaper_StructOf(Array_ItemPtr(outer.pRefArray, 0));
        ASSERT_NE(section, nullptr);
        ZBObjectBase* holder = section;
        // At depth 1 the outer section itself gets the loop and loses "inner"; at depth 2 "inner"
        // gets it, so one lap passes through two sections.
        if (depth == 2) holder = Wallpaper_StructOf(Array_ItemPtr(Wallpaper_Member(section, "children")->pRefArray, 0));
        ASSERT_NE(holder, nullptr);
        holder->AddRValue("children", &outer, PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE);

        // The description has no end, so it is the nesting limit that stops the walk: 126 levels
        // take 126 laps at depth 1 and 63 at depth 2.
        const std::string error = SetConfig(outer);
        EXPECT_NE(error.find("Error in LiveWallpaper config definition. Sections nested more than 126 deep."),
                  std::string::npos)
            << error;

        // The cycle broken again so the values can go.
        RValue none;
        RValue_InitUndefined(&none);
        holder->AddRValue("children", &none, PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE);
        RValue_Release(&outer);
    }
    // Both refusals must have left the first configuration in place, with speed still 3 and no
    // further event raised.
    ZBObjectBase* config = Wallpaper_Config();
    ASSERT_NE(config, nullptr);
    RValue* speed = Wallpaper_Member(config, "speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(RValue_AsReal(speed), 3);
    EXPECT_EQ(s_checkConfigEvents, eventsBefore);
    RValue_Release(&good);
}

}  // namespace
