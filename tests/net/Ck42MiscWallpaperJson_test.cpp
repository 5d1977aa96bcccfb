// Live-wallpaper descriptions and configurations whose JSON text no string
// can hold (an array holding one array twice at every level): their JSON
// used to be built whole, taking all memory. The description is refused and
// the previous configuration stays; the configuration is not sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "NetTestUtil.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"

namespace Ck42Misc {

int s_events = 0;
void CountEvent() { ++s_events; }

RValue Parsed(const char* json)
{
    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
    return v;
}

// Forty levels of an array holding the level below twice, a string of a
// mebibyte at the bottom: 2^40 strings written out, 80 values held.
RValue Doubling()
{
    RValue level;
    RValue_InitString(&level, std::string(size_t(1) << 20, 'a').c_str());
    for (int i = 0; i < 40; ++i) {
        RValue outer;
        RefArray* a = RValue_InitArray(&outer);
        Array_Resize(a, 2);
        for (int k = 0; k < 2; ++k) RValue_Assign(Array_ItemPtr(a, k), &level);
        RValue_Release(&level);
        level = outer;
    }
    return level;
}

double Speed()
{
    ZBObjectBase* config = Wallpaper_Config();
    RValue* speed = config ? Wallpaper_Member(config, "speed") : nullptr;
    return speed ? RValue_AsReal(speed) : -1;
}

struct Ck42MiscWallpaperJson : net_test::NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        NetworkManager_Free();
        Wallpaper_Clear();
        g_pWallpaperConfigEvent = CountEvent;
        s_events = 0;
    }
    void TearDown() override
    {
        NetworkManager_Free();
        Wallpaper_Clear();
        NetTest::TearDown();
    }
    // Takes the entries.
    static void SetConfig(RValue entries)
    {
        RValue r = CallBuiltin("wallpaper_set_config", {entries});
        RValue_Release(&r);
    }
};

TEST_F(Ck42MiscWallpaperJson, ADescriptionWhoseTextNoStringCanHoldIsRefusedAndTheOldConfigurationStays)
{
    SetConfig(Parsed(R"([{"name": "speed", "value": 3}])"));
    ASSERT_EQ(Speed(), 3);
    ASSERT_EQ(s_events, 1);
    // Members of an entry other than its type, name, value and children are
    // left out of the configuration but written in the description.
    RValue entries = Parsed(R"([{"name": "speed", "value": 9}])");
    RValue doubling = Doubling();
    Wallpaper_StructOf(Array_ItemPtr(entries.pRefArray, 0))->AddRValue("extra", &doubling, PROP_DEFAULT);
    std::string report;
    {
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        RValue held;
        RValue_CopyConstruct(&held, &entries);
        report = ReportedScriptError([&] { SetConfig(held); });
    }
    EXPECT_NE(report.find("Error in LiveWallpaper config definition. The JSON text would be longer than a string "
                          "can hold."),
              std::string::npos)
        << report;
    EXPECT_EQ(Speed(), 3) << "the previous configuration stays";
    EXPECT_EQ(s_events, 1) << "no configuration event for a refused description";
    RValue_Release(&doubling);
    RValue_Release(&entries);
}

TEST_F(Ck42MiscWallpaperJson, AConfigurationWhoseTextNoStringCanHoldIsNotSentToTheHost)
{
    // A link in wallpaper mode, with nothing listening at its port.
    int32_t port = 0;
    const int listener = net_test::LoopbackSocket(SOCK_STREAM, &port);
    ASSERT_GE(listener, 0);
    close(listener);
    ConsoleCapture console;
    setenv("OSTREL_WALLPAPER_PORT", std::to_string(port).c_str(), 1);
    NetworkManager_Init();
    unsetenv("OSTREL_WALLPAPER_PORT");
    ASSERT_NE(NetworkManager_Get(), nullptr);
    SetConfig(Parsed(R"([{"name": "speed", "value": 3}])"));
    ASSERT_EQ(Speed(), 3);
    // The game keeps a value of its own in the configuration struct.
    RValue doubling = Doubling();
    Wallpaper_Config()->AddRValue("history", &doubling, PROP_DEFAULT);
    RValue_Release(&doubling);
    // The host asks for a reset: the first values come back, and the
    // configuration would be sent.
    const std::string reset = R"({"type": "config_reset"})";
    std::vector<uint8_t> packet;
    net_test::PutLE(packet, static_cast<uint32_t>(reset.size()));
    packet.insert(packet.end(), reset.begin(), reset.end());
    NetworkManager host;
    {
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        NetworkManager_Receive(&host, packet.data(), packet.size());
    }
    EXPECT_NE(std::string(console.error.Text())
                  .find("Error in LiveWallpaper config. The JSON text would be longer than a string "
                        "can hold."),
              std::string::npos)
        << console.error.Text();
    EXPECT_EQ(Speed(), 3);
    EXPECT_EQ(s_events, 2) << "the reset's configuration event";
    EXPECT_NE(Wallpaper_Member(Wallpaper_Config(), "history"), nullptr) << "the game's value stays";
}

}  // namespace Ck42Misc
