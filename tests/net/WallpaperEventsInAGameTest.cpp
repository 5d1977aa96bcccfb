// A game run with "-wallpaper" against a host on a loopback port: the
// configuration event (Other 79) reaches every instance when the game
// describes its settings and each time the host updates or resets them, and
// the values the instances read in that event are the host's.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "NetTestUtil.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"

namespace {

std::function<void(CInstance*, int32_t, int32_t)> g_wallpaperGameAct;

void Check27Net_WallpaperEvent(CInstance* self, CInstance*)
{
    if (g_wallpaperGameAct) g_wallpaperGameAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kWallpaperGameEvents[] = {{EVENT_CREATE, 0}, {EVENT_OTHER, kWallpaperEventSub}};
constexpr const char* kWallpaperGameObjects[] = {"obj_backdrop"};

std::vector<std::string>& Check27Net_WallpaperRows()
{
    static std::vector<std::string> names = EventRows_Names(kWallpaperGameObjects, kWallpaperGameEvents);
    return names;
}

constexpr const char* kWallpaperGameDefinition =
    R"([{"type": "section", "name": "colours", "children": [{"name": "red", "value": 1}]}, {"name": "speed", "value": 3}])";

struct Check27Net_WallpaperGame : RunnerEventGameTest {
    int listener = -1;
    int host = -1;
    int32_t port = 0;

    void SetUp() override
    {
        g_wallpaperGameAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("wallgame"));
        PackGame g = EventGame_Make("Backdrop", 320, 240, 1, Check27Net_WallpaperRows());
        EventGame_AddObjects(g, kWallpaperGameObjects, kWallpaperGameEvents);
        g.rooms = {EventGame_Room("room_backdrop", 320, 240, {{10, 20, 0, 100001}, {60, 20, 0, 100002}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check27Net_WallpaperRows, Check27Net_WallpaperEvent>));
        listener = net_test::LoopbackSocket(SOCK_STREAM, &port);
        ASSERT_GE(listener, 0);
        setenv("OSTREL_WALLPAPER_PORT", std::to_string(port).c_str(), 1);
    }
    void TearDown() override
    {
        g_wallpaperGameAct = nullptr;
        unsetenv("OSTREL_WALLPAPER_PORT");
        RunnerEventGameTest::TearDown();
        if (host >= 0) close(host);
        if (listener >= 0) close(listener);
    }
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) ASSERT_TRUE(Run_Step());
    }
    // The link connects at the game's start; the host takes the connection.
    void AcceptHost()
    {
        pollfd p{listener, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        host = accept(listener, nullptr, nullptr);
        ASSERT_GE(host, 0);
    }
    void HostSend(const std::string& json) const
    {
        std::vector<uint8_t> packet;
        net_test::PutLE(packet, static_cast<uint32_t>(json.size()));
        packet.insert(packet.end(), json.begin(), json.end());
        net_test::RawWrite(host, packet);
    }
    // The next packet the game sends the host ("" when none comes), frames
    // stepped meanwhile.
    std::string HostRead() const
    {
        std::vector<uint8_t> bytes;
        auto wanted = [&]() -> size_t { return bytes.size() < 4 ? 4 : 4 + Net_GetWord(bytes.data()); };
        for (int frame = 0; frame < 300 && bytes.size() < wanted(); ++frame) {
            if (!Run_Step()) break;
            pollfd p{host, POLLIN, 0};
            if (poll(&p, 1, 5) != 1) continue;
            uint8_t chunk[4096];
            const ssize_t r = recv(host, chunk, std::min(sizeof chunk, wanted() - bytes.size()), 0);
            if (r <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + r);
        }
        if (bytes.size() < 4 || bytes.size() != wanted()) return "";
        return std::string(bytes.begin() + 4, bytes.end());
    }
    // Steps frames until every instance has seen the configuration event
    // `count` times (at most 300 frames, each waiting briefly for the host's bytes).
    static bool StepUntilEvents(const std::map<int32_t, int>& seen, int count)
    {
        for (int frame = 0; frame < 300; ++frame) {
            bool all = seen.size() == 2;
            for (const auto& [id, n] : seen) all = all && n >= count;
            if (all) return true;
            if (!Run_Step()) return false;
            usleep(2000);
        }
        return false;
    }
    // wallpaper_config.colours.red as game code reads it; -1 when missing.
    static double ConfigRed()
    {
        const int32_t row = Variable_BuiltIn_Find("wallpaper_config");
        RValue config;
        RValue_InitUndefined(&config);
        double red = -1;
        if (row >= 0 && Variable_GetBuiltIn(nullptr, row, NO_ARRAY_INDEX, &config)) {
            ZBObjectBase* colours = Wallpaper_StructOf(Wallpaper_Member(Wallpaper_StructOf(&config), "colours"));
            RValue* member = colours ? Wallpaper_Member(colours, "red") : nullptr;
            if (member) red = RValue_AsReal(member);
        }
        RValue_Release(&config);
        return red;
    }
    static std::string TypeOf(const std::string& json)
    {
        RValue v;
        RValue_InitUndefined(&v);
        std::string type = "?";
        if (JSON_TextToRValue(&v, json.c_str())) {
            ZBObjectBase* o = Wallpaper_StructOf(&v);
            RValue* t = o ? Wallpaper_Member(o, "type") : nullptr;
            if (t && KindOf(t) == VALUE_STRING) type = RValue_GetText(t);
        }
        RValue_Release(&v);
        return type;
    }
};

}  // namespace

// The settings test of the link replaces the configuration event with a
// counter; here the event is the game's own Other 79 on its instances, run
// from the frame's last step, where the host's packets are handled.
TEST_F(Check27Net_WallpaperGame, EveryInstanceSeesTheHostsUpdatesAndResetsInTheConfigurationEvent)
{
    std::map<int32_t, int> events;
    std::map<int32_t, double> redSeen;
    bool described = false;
    g_wallpaperGameAct = [&](CInstance* self, int32_t type, int32_t sub) {
        if (type == EVENT_CREATE && !described) {
            described = true;
            RValue definition;
            RValue_InitUndefined(&definition);
            ASSERT_TRUE(JSON_TextToRValue(&definition, kWallpaperGameDefinition));
            RValue r = CallBuiltin("wallpaper_set_config", {definition}, self, self);
            RValue_Release(&r);
        } else if (type == EVENT_OTHER && sub == kWallpaperEventSub) {
            ++events[self->m_id];
            redSeen[self->m_id] = ConfigRed();
        }
    };
    ASSERT_NO_FATAL_FAILURE(Begin("-wallpaper"));
    ASSERT_NE(NetworkManager_Get(), nullptr);
    ASSERT_NO_FATAL_FAILURE(AcceptHost());
    Step(2);
    // Describing the settings runs the event once on each instance there.
    ASSERT_TRUE(described);
    EXPECT_EQ(events[100001], 1);
    EXPECT_EQ(events[100002], 1);

    // The host's greeting is answered with the description, then the values.
    HostSend(R"({"type": "connected"})");
    EXPECT_EQ(TypeOf(HostRead()), "config_definition");
    EXPECT_EQ(TypeOf(HostRead()), "config");

    HostSend(R"({"type": "config_update", "value": {"colours": {"red": 0.5}}})");
    ASSERT_TRUE(StepUntilEvents(events, 2));
    EXPECT_EQ(events[100001], 2);
    EXPECT_EQ(events[100002], 2);
    EXPECT_EQ(redSeen[100001], 0.5);
    EXPECT_EQ(redSeen[100002], 0.5);

    // A reset brings the first values back to the instances and to the host.
    HostSend(R"({"type": "config_reset"})");
    const std::string settings = HostRead();
    EXPECT_EQ(TypeOf(settings), "config");
    EXPECT_NE(settings.find(R"("red":1)"), std::string::npos) << settings;
    ASSERT_TRUE(StepUntilEvents(events, 3));
    EXPECT_EQ(redSeen[100001], 1);
    EXPECT_EQ(redSeen[100002], 1);
    Step(3);
    EXPECT_EQ(events[100001], 3);
    EXPECT_EQ(events[100002], 3);
}
