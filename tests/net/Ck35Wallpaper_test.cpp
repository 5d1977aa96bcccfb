// Resets of the live-wallpaper settings after the host (or the game) left a
// section holding something other than a struct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

namespace {

int s_ck35WallpaperEvents = 0;
void Ck35Wallpaper_CountEvent() { ++s_ck35WallpaperEvents; }

RValue Ck35Wallpaper_Json(const char* json)
{
    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
    return v;
}

// A member by its dotted path, as text: numbers as %g, strings quoted, "-" when missing.
std::string Ck35Wallpaper_Value(const char* path)
{
    ZBObjectBase* object = Wallpaper_Config();
    std::string rest = path;
    for (;;) {
        if (object == nullptr) return "-";
        const size_t dot = rest.find('.');
        RValue* member = Wallpaper_Member(object, rest.substr(0, dot).c_str());
        if (member == nullptr) return "-";
        if (dot == std::string::npos) {
            if (KindOf(member) == VALUE_STRING) return std::string("\"") + RValue_GetText(member) + "\"";
            if (Wallpaper_StructOf(member)) return "{}";
            char text[32];
            snprintf(text, sizeof text, "%g", RValue_AsReal(member));
            return text;
        }
        object = Wallpaper_StructOf(member);
        rest = rest.substr(dot + 1);
    }
}

std::vector<uint8_t> Ck35Wallpaper_Packet(const std::string& json)
{
    std::vector<uint8_t> out;
    net_test::PutLE(out, static_cast<uint32_t>(json.size()));
    out.insert(out.end(), json.begin(), json.end());
    return out;
}

struct Ck35Wallpaper : net_test::NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        NetworkManager_Free();
        Wallpaper_Clear();
        g_pWallpaperConfigEvent = Ck35Wallpaper_CountEvent;
        s_ck35WallpaperEvents = 0;
    }
    void TearDown() override
    {
        NetworkManager_Free();
        Wallpaper_Clear();
        NetTest::TearDown();
    }
    static void SetConfig(const char* json)
    {
        RValue r = CallBuiltin("wallpaper_set_config", {Ck35Wallpaper_Json(json)});
        RValue_Release(&r);
    }
    // Bytes as the host sends them, read by a link without a connection.
    static void FromHost(NetworkManager* link, const std::string& json)
    {
        const std::vector<uint8_t> bytes = Ck35Wallpaper_Packet(json);
        NetworkManager_Receive(link, bytes.data(), bytes.size());
    }
};

}  // namespace

// The host may give a setting any supported kind, a section's name included;
// its reset then still brings back every first value, the section's and those
// of the settings after it.
TEST_F(Ck35Wallpaper, AResetAfterASectionWasGivenAPlainValueRestoresEveryFirstValue)
{
    SetConfig(R"([{"type": "section", "name": "colours", "children": [{"name": "red", "value": 1},)"
              R"( {"type": "section", "name": "deep", "children": [{"name": "blue", "value": 0.25}]}]},)"
              R"( {"name": "speed", "value": 3}, {"name": "title", "value": "sky"}])");
    ASSERT_NE(Wallpaper_Config(), nullptr);
    const char* updates[] = {
        R"({"colours": 5, "speed": 9, "title": "sea"})",
        R"({"speed": 9, "title": "sea", "colours": "none"})",
        R"({"colours": {"red": 2, "deep": false}, "speed": 9, "title": "sea"})",
        R"({"colours": true, "speed": 9, "title": "sea", "extra": 4})",
    };
    NetworkManager link;
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    for (const char* update : updates) {
        SCOPED_TRACE(update);
        FromHost(&link, std::string(R"({"type": "config_update", "value": )") + update + "}");
        EXPECT_EQ(Ck35Wallpaper_Value("speed"), "9");
        EXPECT_NE(Ck35Wallpaper_Value("colours.deep"), "{}");
        s_ck35WallpaperEvents = 0;
        FromHost(&link, R"({"type": "config_reset"})");
        EXPECT_EQ(s_ck35WallpaperEvents, 1);
        EXPECT_EQ(Ck35Wallpaper_Value("colours.red"), "1");
        EXPECT_EQ(Ck35Wallpaper_Value("colours.deep.blue"), "0.25");
        EXPECT_EQ(Ck35Wallpaper_Value("speed"), "3");
        EXPECT_EQ(Ck35Wallpaper_Value("title"), "\"sky\"");
    }
    // A member an update added stays through the reset.
    EXPECT_EQ(Ck35Wallpaper_Value("extra"), "4");
    g_ErrorSuppress = false;
    EXPECT_FALSE(g_ErrorFlag);
    EXPECT_TRUE(link.pending.empty());

    // An ordinary update still ends, as before, at a section the configuration lacks.
    Wallpaper_ApplyUpdateText(R"({"sound": {"volume": 1}})");
    EXPECT_EQ(Ck35Wallpaper_Value("sound"), "-");
}

namespace {

// A configuration event that gives wallpaper_set_config a bad description.
void Ck35Wallpaper_BadDefinitionEvent()
{
    ++s_ck35WallpaperEvents;
    RValue r = CallBuiltin("wallpaper_set_config", {Ck35Wallpaper_Json("[7]")});
    RValue_Release(&r);
}

}  // namespace

// What the host sends is reported on the console only; the game's own code
// that its configuration event runs still raises its script errors in full.
TEST_F(Ck35Wallpaper, TheGamesOwnErrorsInAnEventAHostPacketFiredAreScriptErrors)
{
    SetConfig(R"([{"name": "speed", "value": 3}])");
    g_pWallpaperConfigEvent = Ck35Wallpaper_BadDefinitionEvent;
    s_ck35WallpaperEvents = 0;
    NetworkManager link;
    const std::string error =
        ReportedScriptError([&] { FromHost(&link, R"({"type": "config_update", "value": {"speed": 4}})"); });
    EXPECT_EQ(s_ck35WallpaperEvents, 1);
    EXPECT_NE(error.find("Error in LiveWallpaper config definition. Array members should be objects."),
              std::string::npos)
        << error;
    EXPECT_EQ(Ck35Wallpaper_Value("speed"), "4");

    // The host's own faults stay off the script errors.
    g_pWallpaperConfigEvent = Ck35Wallpaper_CountEvent;
    EXPECT_EQ(ReportedScriptError([&] { FromHost(&link, R"({"type": "config_update", "value": {"speed": [1]}})"); }),
              "");
}
