// The wallpaper link's reader against arbitrary bytes from the host, and
// descriptions that refer back to themselves.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

namespace {

// Drives the wallpaper settings code from both ends: descriptions go in through the
// wallpaper_set_config builtin, host traffic through NetworkManager_Receive, and updates and
// resets through direct calls. Results are read back from the global configuration that
// Wallpaper_Config returns. Because that configuration and the event hook outlive a single test,
// the fixture clears the one and sets the other before each test. The counter here is the hook's
// only effect, zeroed by the fixture and read by the test that expects exactly one event.
int s_check32WallEvents = 0;
void Check32Wall_CountEvent() { ++s_check32WallEvents; }

// The caller owns the returned value and releases it. A parse failure is recorded without ending
// the test, since a fatal assertion can't be used in a function that returns a value.
RValue Check32Wall_Json(const char* json)
{
    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
    return v;
}

struct Check32Wall : net_test::NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        // The tests call the builtin by name, so its area is entered when the lookup finds
        // nothing, and skipped when an earlier test already did it.
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        NetworkManager_Free();
        Wallpaper_Clear();
        g_pWallpaperConfigEvent = Check32Wall_CountEvent;
        // Zeroed after the clearing above, so that a test counts only the events of its own calls.
        s_check32WallEvents = 0;
    }
    void TearDown() override
    {
        NetworkManager_Free();
        Wallpaper_Clear();
        NetTest::TearDown();
    }
};

}  // namespace

// Random runs of bytes, some shaped like packets (a small length and JSON
// pieces), cut at random places: the reader never holds more than one packet's
// worth and raises no script error.
TEST_F(Check32Wall, RandomBytesFromTheHostAreReadSafely)
{
    // One plain setting and one section, named so that the pieces "c" and {"speed": 2} below can
    // hit members that exist.
    RValue definition = Check32Wall_Json(
        R"([{"name": "speed", "value": 3}, {"type": "section", "name": "c", "children": [{"name": "r", "value": 1}]}])");
    RValue r = CallBuiltin("wallpaper_set_config", {definition});
    RValue_Release(&r);
    ASSERT_NE(Wallpaper_Config(), nullptr);
    tagIConsole* savedConsole = g_pErrorConsole;
    TErrStreamConsole console;
    g_pErrorConsole = &console;
    g_ErrorSuppress = true;
    // Cleared before the rounds, so that the flag found set at the end can only come from them.
    g_ErrorFlag = false;
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(32);
    const char* pieces[] = {"{",
                            "}",
                            "\"type\"",
                            ":",
                            "\"config_update\"",
                            "\"value\"",
                            ",",
                            "{\"speed\": 2}",
                            "\"config_reset\"",
                            "\"connected\"",
                            "[",
                            "]",
                            "1e999",
                            "\"c\"",
                            "null",
                            "\\u0000"};
    // One link serves all rounds, so an unfinished packet of one round swallows the start of the
    // next.
    NetworkManager link;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes;
        const int packets = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < packets; ++p) {
            std::string text;
            const int n = static_cast<int>(random() % 12);
            for (int i = 0; i < n; ++i) text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
            uint32_t length = static_cast<uint32_t>(text.size());
            // Two cases in eight touch the length: one makes it any 32-bit number, the other adds
            // 0 to 4, so that the text claims bytes of whatever follows it. The rest stay true.
            switch (random() % 8) {
            case 0: length = static_cast<uint32_t>(random()); break;
            case 1: length += static_cast<uint32_t>(random() % 5); break;
            default: break;
            }
            net_test::PutLE(bytes, length);
            bytes.insert(bytes.end(), text.begin(), text.end());
            // Eight stray bytes with no length of their own push the reader off the packet
            // boundaries.
            if (random() % 6 == 0)
                for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(random()));
        }
        size_t at = 0;
        while (at < bytes.size()) {
            // Takes 1 to 40 bytes, never more than are left. A cut can fall inside the length
            // itself, and the minimum of 1 keeps the loop moving.
            const size_t take = std::min(bytes.size() - at, 1 + static_cast<size_t>(random() % 40));
            NetworkManager_Receive(&link, bytes.data() + at, take);
            at += take;
            // The bound is the length word plus the longest text, checked after every call because
            // a huge claimed length must not make the link hoard bytes.
            ASSERT_LE(link.pending.size(), static_cast<size_t>(4 + kWallpaperMaxText));
        }
        if (random() % 4 == 0) link.pending.clear();
    }
    g_ErrorSuppress = false;
    g_pErrorConsole = savedConsole;
    EXPECT_FALSE(g_ErrorFlag);
    EXPECT_NE(Wallpaper_Config(), nullptr);
    RValue_Release(&definition);
}

// An entry with an ignored member that holds the description itself: the
// configuration is built from the settings and the description text is made
// without following the loop forever.
TEST_F(Check32Wall, ADescriptionHoldingItselfInAnIgnoredMemberStillMakesTheConfiguration)
{
    RValue definition = Check32Wall_Json(R"([{"name": "speed", "value": 3}])");
    ZBObjectBase* entry = Wallpaper_StructOf(Array_ItemPtr(definition.pRefArray, 0));
    ASSERT_NE(entry, nullptr);
    // Closes the loop: the array holds the entry, and the entry's "owner" now holds the array.
    entry->AddRValue("owner", &definition, PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE);
    const std::string error = ReportedScriptError([&] {
        RValue r = CallBuiltin("wallpaper_set_config", {definition});
        RValue_Release(&r);
    });
    ZBObjectBase* config = Wallpaper_Config();
    ASSERT_NE(config, nullptr) << error;
    RValue* speed = Wallpaper_Member(config, "speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(RValue_AsReal(speed), 3);
    EXPECT_EQ(s_check32WallEvents, 1);
    // Overwriting "owner" breaks the loop before the release; otherwise the array would still be
    // referred to from inside itself.
    RValue unset;
    RValue_InitUndefined(&unset);
    entry->AddRValue("owner", &unset, PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE);
    RValue_Release(&definition);
}

// A reset brings back every first value with its kind, after updates of
// other kinds to each setting.
TEST_F(Check32Wall, AResetRestoresEveryFirstValueWithItsKind)
{
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so a detour through a real would
    // come back as 9007199254740992.
    RValue definition = Check32Wall_Json(
        R"([{"name": "on", "value": true}, {"name": "big", "value": 9007199254740993}, {"name": "title", "value": "sky"},)"
        R"( {"name": "alpha", "value": 0.25}, {"type": "section", "name": "c", "children": [{"name": "r", "value": 1}]}])");
    RValue r = CallBuiltin("wallpaper_set_config", {definition});
    RValue_Release(&r);
    // Taken once and still used after the reset, so the reset has to restore the values inside
    // this same struct.
    ZBObjectBase* config = Wallpaper_Config();
    ASSERT_NE(config, nullptr);
    struct Check32WallFirst {
        const char* name;
        int kind;
    };
    std::vector<Check32WallFirst> firsts;
    // The kinds are recorded from the fresh configuration, not written down here. The section "c"
    // is left out and checked by its child at the end.
    for (const char* name : {"on", "big", "title", "alpha"})
        firsts.push_back({name, static_cast<int>(KindOf(Wallpaper_Member(config, name)))});
    // Each value arrives as another kind: the bool as a fraction, the integer and the child as
    // strings, the string as a number, the fraction as a bool.
    Wallpaper_ApplyUpdateText(R"({"on": 0.5, "big": "x", "title": 7, "alpha": false, "c": {"r": "red"}})");
    Wallpaper_Reset();
    for (const auto& first : firsts) {
        RValue* now = Wallpaper_Member(config, first.name);
        ASSERT_NE(now, nullptr) << first.name;
        EXPECT_EQ(static_cast<int>(KindOf(now)), first.kind) << first.name;
    }
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(config, "on")), 1);
    // v64 is read only when the kind is the 64-bit integer; any other kind yields 0 and fails the
    // comparison.
    EXPECT_EQ(KindOf(Wallpaper_Member(config, "big")) == VALUE_INT64 ? Wallpaper_Member(config, "big")->v64 : 0,
              9007199254740993LL);
    EXPECT_STREQ(RValue_GetText(Wallpaper_Member(config, "title")), "sky");
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(config, "alpha")), 0.25);
    ZBObjectBase* c = Wallpaper_StructOf(Wallpaper_Member(config, "c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(RValue_AsReal(Wallpaper_Member(c, "r")), 1);
    RValue_Release(&definition);
}
