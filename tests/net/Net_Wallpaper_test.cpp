// The live-wallpaper settings and the host link. A fake host in the test
// listens on an ephemeral loopback port and speaks the link's packets (a u32
// length, then JSON text) over a raw socket; time is the network's virtual
// clock, so pings and reconnects are exact.
#include <gmock/gmock.h>

#include <string>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Checks the two ways the wallpaper settings change: a script defines them with
// wallpaper_set_config, and a host sends JSON packets over the link. Where a real socket is used,
// the test plays both ends in one thread, so a wait on the host's side must also step
// NetworkManager_Process or the link would never answer. Results come back through globals:
// s_configEvents counts the callback that the fixture installs, and s_linkNow is the time the link
// reads. The fixture frees the link and clears the configuration both before and after each test,
// so no state carries over.
int64_t s_linkNow = 0;
int64_t LinkClock() { return s_linkNow; }
// Defining a configuration raises the event too, so tests that count only the link's events set
// this back to zero after SetConfig.
int s_configEvents = 0;
void CountConfigEvent() { ++s_configEvents; }

// A parse failure marks the test as failed but does not stop it, and the value is returned all the
// same. A test that keeps the value releases it itself.
RValue ParsedJson(const char* json)
{
    RValue v;
    // Done before parsing so that v is never returned uninitialised, even if the parser fails
    // without writing to it.
    RValue_InitUndefined(&v);
    EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
    return v;
}

// A number member by its dotted path; -999 when it is missing.
double MemberNumber(ZBObjectBase* object, const char* path)
{
    // For "colours.red" the first pass looks up "colours", steps into its struct and leaves "red"
    // in rest; the second pass finds no dot and reads the number.
    std::string rest = path;
    for (;;) {
        const size_t dot = rest.find('.');
        // On the last part dot is npos, and substr(0, npos) gives the whole of rest, so no
        // separate case is needed.
        RValue* member = Wallpaper_Member(object, rest.substr(0, dot).c_str());
        if (member == nullptr) return -999;
        if (dot == std::string::npos) return RValue_AsReal(member);
        object = Wallpaper_StructOf(member);
        if (object == nullptr) return -999;
        rest = rest.substr(dot + 1);
    }
}

// Gives "?" both for a missing member and for one that is not a string, so a comparison fails with
// a readable mismatch and no null member is read.
std::string MemberText(ZBObjectBase* object, const char* name)
{
    RValue* member = Wallpaper_Member(object, name);
    return member && KindOf(member) == VALUE_STRING ? RValue_GetText(member) : "?";
}

// A packet as the host writes it.
std::vector<uint8_t> HostPacket(const std::string& json)
{
    std::vector<uint8_t> out;
    // The length counts the JSON bytes alone, not its own four bytes; HostRead adds those four
    // back when it works out a packet's size.
    PutLE(out, static_cast<uint32_t>(json.size()));
    out.insert(out.end(), json.begin(), json.end());
    return out;
}

// One entry for each shape the tests need: a section whose children become nested members, a
// number, a string, and a label that must add no member. The expectations repeat the values 1,
// 0.25, 3 and "sky", so a change here has to be made there as well.
constexpr const char* kDefinition =
    R"([{"type": "section", "name": "colours", "children": [{"name": "red", "value": 1}, {"name": "blue", "value": 0.25}]},)"
    R"( {"name": "speed", "value": 3}, {"name": "title", "value": "sky"}, {"type": "label", "text": "no name or value"}])";

struct WallpaperTest : NetTest {
    // -1 means there is no open listener. A test that closes the listener itself must set this
    // back to -1, or TearDown would close the same descriptor number again.
    int listener = -1;
    int32_t port = 0;
    void SetUp() override
    {
        NetTest::SetUp();
        // The lookup is negative while the built-in is not registered. The area is entered only
        // then, so a later test in the same process does not enter it again.
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        NetworkManager_Free();
        Wallpaper_Clear();
        g_pWallpaperConfigEvent = CountConfigEvent;
        s_configEvents = 0;
        s_linkNow = 0;
        // Set after the base SetUp so that a clock chosen there cannot replace it. From here on
        // link time moves only when a test changes s_linkNow; the 5 s limits below run on real
        // time.
        g_pNetClock = LinkClock;
    }
    void TearDown() override
    {
        NetworkManager_Free();
        Wallpaper_Clear();
        if (listener >= 0) close(listener);
        NetTest::TearDown();
    }

    // The script's wallpaper_set_config with the definition's JSON text.
    static void SetConfig(const char* json)
    {
        // The JSON is parsed before the call, so a bad definition in these tests is valid JSON of
        // the wrong shape and reaches the built-in's own checks.
        RValue r = CallBuiltin("wallpaper_set_config", {ParsedJson(json)});
        RValue_Release(&r);
    }
    template <class F>
    static std::string Reported(F call)
    {
        return ReportedScriptError(call);
    }

    // Starts the link in wallpaper mode against the fake host (its port set
    // as a user would, in the environment); the host's end of the connection.
    int StartLinkAndAccept()
    {
        listener = LoopbackSocket(SOCK_STREAM, &port);
        // The variable is set only around NetworkManager_Init, so it cannot steer a later start.
        // The port check that follows proves the link took its port from here.
        setenv("OSTREL_WALLPAPER_PORT", std::to_string(port).c_str(), 1);
        NetworkManager_Init();
        unsetenv("OSTREL_WALLPAPER_PORT");
        EXPECT_EQ(NetworkManager_Get()->port, port);
        return AcceptHost();
    }
    // Returns the host's end of the connection, which the caller closes, or -1 when no connection
    // arrives within 5 s. It serves both the first connection and each reconnect.
    int AcceptHost()
    {
        pollfd p{listener, POLLIN, 0};
        NetworkManager* link = NetworkManager_Get();
        // The link connects at its ping time when it has no connection.
        if (link->socket == nullptr) {
            // A whole interval is added so that an attempt is due at once, however recent the last
            // one was. A test that reconnects this way must therefore expect that a ping may be
            // due too.
            s_linkNow += link->pingInterval;
            NetworkManager_Process(link);
        }
        // The kernel completes a TCP connection before accept is called, so a readable listener
        // means one is waiting. Polling first keeps accept from blocking for good when the link
        // never connects.
        if (poll(&p, 1, 5000) != 1) return -1;
        const int fd = accept(listener, nullptr, nullptr);
        // The link marks itself connected during a step, so it is stepped until it does; tests
        // then start with both ends ready.
        EXPECT_TRUE(PumpLink([&] { return link->connected; }));
        return fd;
    }
    // Steps the link until done() holds, or returns false after 5 s of real time. The virtual
    // clock stands still meanwhile, so waiting here cannot by itself make a ping due.
    static bool PumpLink(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            NetworkManager_Process(NetworkManager_Get());
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The next packet the host receives, as text ("" when none within 5 s);
    // the link is stepped meanwhile.
    static std::string HostRead(int fd)
    {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Asks for the four length bytes first and then for exactly the rest: a length of 16
        // raises the goal from 4 to 20. Nothing beyond that is read, so a second packet stays in
        // the socket for the next call.
        auto want = [&]() -> size_t { return bytes.size() < 4 ? 4 : 4 + Net_GetWord(bytes.data()); };
        while (bytes.size() < want() && std::chrono::steady_clock::now() < deadline) {
            NetworkManager_Process(NetworkManager_Get());
            pollfd p{fd, POLLIN, 0};
            // The short poll returns to the loop quickly, because the link may need another step
            // before it sends anything.
            if (poll(&p, 1, 2) != 1) continue;
            uint8_t chunk[4096];
            const ssize_t r = recv(fd, chunk, std::min(sizeof chunk, want() - bytes.size()), 0);
            if (r <= 0) break;
            bytes.insert(bytes.end(), chunk, chunk + r);
        }
        if (bytes.size() < 4 || bytes.size() < want()) return "";
        return std::string(bytes.begin() + 4, bytes.end());
    }
    // True when nothing reaches the host within 50 ms of one step. A closed connection also makes
    // the socket readable and gives false, so quiet means open and silent.
    static bool HostQuiet(int fd)
    {
        NetworkManager_Process(NetworkManager_Get());
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 50) == 0;
    }
};

}  // namespace

TEST_F(WallpaperTest, ADefinitionBecomesTheConfigurationAndUpdatesChangeItInPlace)
{
    SetConfig(kDefinition);
    // This pointer is used to the end of the test. Updates and the reset have to change this same
    // struct, since a replacement would not show through it.
    ZBObjectBase* config = Wallpaper_Config();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(s_configEvents, 1);
    EXPECT_EQ(MemberNumber(config, "colours.red"), 1);
    EXPECT_EQ(MemberNumber(config, "colours.blue"), 0.25);
    EXPECT_EQ(MemberNumber(config, "speed"), 3);
    EXPECT_EQ(MemberText(config, "title"), "sky");
    // The label has a "text" property but no name, so nothing of it may turn into a setting.
    EXPECT_EQ(Wallpaper_Member(config, "text"), nullptr);

    // The built-in variable reads the same struct.
    Variable_BuiltIn_Init();
    const int32_t row = Variable_BuiltIn_Find("wallpaper_config");
    ASSERT_GE(row, 0);
    RValue seen;
    RValue_InitUndefined(&seen);
    ASSERT_TRUE(Variable_GetBuiltIn(nullptr, row, NO_ARRAY_INDEX, &seen));
    EXPECT_EQ(Wallpaper_StructOf(&seen), config);
    RValue_Release(&seen);

    // Only colours.red is named. Its sibling blue has to survive, which shows that a nested object
    // is merged into the section and does not replace it.
    Wallpaper_ApplyUpdateText(R"({"colours": {"red": 0.5}})");
    EXPECT_EQ(s_configEvents, 2);
    EXPECT_EQ(MemberNumber(config, "colours.red"), 0.5);
    EXPECT_EQ(MemberNumber(config, "colours.blue"), 0.25);
    EXPECT_EQ(MemberNumber(config, "speed"), 3);

    // A reset restores every initial value; a member an update added stays.
    Wallpaper_ApplyUpdateText(R"({"speed": 9, "title": "sea", "extra": 4})");
    Wallpaper_Reset();
    EXPECT_EQ(MemberNumber(config, "colours.red"), 1);
    EXPECT_EQ(MemberNumber(config, "speed"), 3);
    EXPECT_EQ(MemberText(config, "title"), "sky");
    EXPECT_EQ(MemberNumber(config, "extra"), 4);
    // The definition, the two updates and the reset raise one event each: 1 + 2 + 1 = 4.
    EXPECT_EQ(s_configEvents, 4);

    // An update naming a section the configuration lacks ends silently.
    Wallpaper_ApplyUpdateText(R"({"sound": {"volume": 1}})");
    EXPECT_EQ(Wallpaper_Member(config, "sound"), nullptr);
}

TEST_F(WallpaperTest, BadDefinitionsReportTheirErrorAndKeepThePreviousConfiguration)
{
    SetConfig(R"([{"name": "speed", "value": 3}])");
    ZBObjectBase* before = Wallpaper_Config();
    ASSERT_NE(before, nullptr);
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name": "speed"})", "Error in LiveWallpaper config definition. Expected array."},
        {R"([{"name": "a", "value": 1}, 7])", "Error in LiveWallpaper config definition. Array members should be objects."},
        {R"([{"type": "section", "name": "s", "children": 5}])",
         "Error in LiveWallpaper config definition. Expected array in children property in section."},
        {R"([{"name": "list", "value": [1, 2]}])",
         "Error in LiveWallpaper config definition. Unsupported value of property 'list' of kind '2'."},
    };
    // The second case puts a valid entry ahead of the bad one; even so, the old struct and its
    // speed must stay as they were.
    for (const Case& c : cases) {
        EXPECT_THAT(Reported([&] { SetConfig(c.json); }), ::testing::HasSubstr(c.error)) << c.json;
        EXPECT_EQ(Wallpaper_Config(), before) << c.json;
        EXPECT_EQ(MemberNumber(before, "speed"), 3);
    }
    // Still the single event of the first definition, as a refused one raises none. This is
    // counted before the updates below, because an update with an unsupported value can raise its
    // event even though it reports an error.
    EXPECT_EQ(s_configEvents, 1);
    EXPECT_THAT(Reported([] { Wallpaper_ApplyUpdateText("{oops"); }),
                ::testing::HasSubstr("JSON parse error of LiveWallpaper config update."));
    EXPECT_THAT(Reported([] { Wallpaper_ApplyUpdateText("[1]"); }),
                ::testing::HasSubstr("Error in LiveWallpaper config update. Expected object as argument."));
    EXPECT_THAT(Reported([] { Wallpaper_ApplyUpdateText(R"({"speed": [1]})"); }),
                ::testing::HasSubstr("Error in LiveWallpaper config update. Unsupported value of property 'speed' of kind '2'."));
}

TEST_F(WallpaperTest, TheHostsConnectedGetsTheDescriptionThenTheSettingsAndUpdatesFireTheEventOnce)
{
    SetConfig(kDefinition);
    s_configEvents = 0;
    const int host = StartLinkAndAccept();
    ASSERT_GE(host, 0);
    NetworkManager* link = NetworkManager_Get();

    RawWrite(host, HostPacket(R"({"type": "connected"})"));
    const std::string description = HostRead(host);
    const std::string settings = HostRead(host);
    // A struct's members come out in no set order: the description is read
    // back rather than matched as text.
    RValue definition = ParsedJson(description.c_str());
    ZBObjectBase* definitionHolder = Wallpaper_StructOf(&definition);
    ASSERT_NE(definitionHolder, nullptr) << description;
    EXPECT_EQ(MemberText(definitionHolder, "type"), "config_definition");
    // definitionHolder points into this value, so the release has to come after its last use.
    RValue_Release(&definition);
    // The link writes its JSON without a space after the colon, unlike the host packets in this
    // test, so the searched text has none either.
    EXPECT_NE(description.find(R"("type":"section")"), std::string::npos) << description;
    EXPECT_NE(description.find(R"("name":"colours")"), std::string::npos) << description;
    RValue sent = ParsedJson(settings.c_str());
    ZBObjectBase* holder = Wallpaper_StructOf(&sent);
    ASSERT_NE(holder, nullptr) << settings;
    EXPECT_EQ(MemberText(holder, "type"), "config");
    EXPECT_EQ(MemberNumber(holder, "value.colours.red"), 1);
    RValue_Release(&sent);
    // Answering "connected" only sends the settings and changes none, so no event is due.
    EXPECT_EQ(s_configEvents, 0);

    // Two packets in one write: an update (the event once), then one of a type the link ignores.
    std::vector<uint8_t> two = HostPacket(R"({"type": "config_update", "value": {"speed": 7}})");
    const std::vector<uint8_t> other = HostPacket(R"({"type": "other"})");
    two.insert(two.end(), other.begin(), other.end());
    RawWrite(host, two);
    ASSERT_TRUE(PumpLink([] { return s_configEvents > 0; }));
    // The extra step lets the link handle the second packet if it has not yet done so, which makes
    // the count below final. It also shows that neither packet is answered.
    EXPECT_TRUE(HostQuiet(host));
    EXPECT_EQ(s_configEvents, 1);
    EXPECT_EQ(MemberNumber(Wallpaper_Config(), "speed"), 7);

    // A reset restores the initial values and sends them.
    RawWrite(host, HostPacket(R"({"type": "config_reset"})"));
    // HostRead steps the link, and that is also what makes it handle the reset, so the settings
    // are checked only after this read.
    const std::string reset = HostRead(host);
    EXPECT_EQ(MemberNumber(Wallpaper_Config(), "speed"), 3);
    EXPECT_NE(reset.find(R"("speed":3)"), std::string::npos) << reset;
    EXPECT_EQ(s_configEvents, 2);

    // A malformed packet is reported on the console, never as a script error, and the link stays.
    RawWrite(host, HostPacket("not json"));
    RawWrite(host, HostPacket("[1, 2]"));
    // The first packet is not JSON at all, while the second parses but is an array and not an
    // object; both count under the same drop reason.
    ASSERT_TRUE(PumpLink([&] { return link->drops[DROP_MALFORMED_TYPE] == 2; }));
    EXPECT_TRUE(link->connected);
    close(host);
}

TEST_F(WallpaperTest, PingsFollowTheVirtualClock)
{
    const int host = StartLinkAndAccept();
    ASSERT_GE(host, 0);
    NetworkManager* link = NetworkManager_Get();
    const int64_t start = s_linkNow;
    // Set by hand so that the two checks below sit exactly on either side of the limit: interval -
    // 1 after this is too early, interval is due.
    link->lastPing = start;
    s_linkNow = start + link->pingInterval - 1;
    EXPECT_TRUE(HostQuiet(host));
    s_linkNow = start + link->pingInterval;
    NetworkManager_Process(link);
    // 20 bytes are the four of the length plus the 16 characters of the ping text.
    const std::vector<uint8_t> ping = RawRead(host, 20, false);
    EXPECT_EQ(ping, HostPacket(R"({"type": "ping"})"));
    // The clock has not moved since the ping, so further steps must not send a second one.
    EXPECT_TRUE(HostQuiet(host));
    close(host);
}

TEST_F(WallpaperTest, TruncatedOrOversizePacketsAreDroppedAndTheLinkReconnects)
{
    SetConfig(kDefinition);
    int host = StartLinkAndAccept();
    ASSERT_GE(host, 0);
    NetworkManager* link = NetworkManager_Get();
    const uint32_t connects = link->connects;

    // A packet cut off by the host closing: dropped, the link closed.
    std::vector<uint8_t> cut = HostPacket(R"({"type": "config_update", "value": {"speed": 5}})");
    // The text is 48 bytes and the length still says so, but only 42 of them are sent.
    cut.resize(cut.size() - 6);
    RawWrite(host, cut);
    // The close is what tells the link that the rest will not come; an incomplete packet on an
    // open connection is simply kept until more arrives.
    close(host);
    ASSERT_TRUE(PumpLink([&] { return link->socket == nullptr; }));
    EXPECT_EQ(link->drops[DROP_TRUNCATED], 1u);
    EXPECT_EQ(MemberNumber(Wallpaper_Config(), "speed"), 3);

    // The next ping time reconnects, and the new connection works.
    host = AcceptHost();
    ASSERT_GE(host, 0);
    EXPECT_EQ(link->connects, connects + 1);
    RawWrite(host, HostPacket(R"({"type": "connected"})"));
    std::string first = HostRead(host);
    // AcceptHost moved the clock to the ping time, so a ping may come ahead of the answer and is
    // skipped.
    if (first == R"({"type": "ping"})") first = HostRead(host);
    EXPECT_EQ(first.rfind(R"({"type":"config_definition")", 0), 0u) << first;
    // The closing quote after config keeps this from matching "config_definition".
    EXPECT_NE(HostRead(host).find(R"("type":"config")"), std::string::npos);

    // A length over the buffers: dropped without reading on, the link closed.
    std::vector<uint8_t> oversize;
    PutLE(oversize, kWallpaperMaxText + 1);
    // Only 100 bytes follow a length that is one over the limit, so the drop has to rest on the
    // length alone and not on receiving the whole text.
    oversize.resize(oversize.size() + 100, '{');
    RawWrite(host, oversize);
    ASSERT_TRUE(PumpLink([&] { return link->socket == nullptr; }));
    EXPECT_EQ(link->drops[DROP_OVERSIZE], 1u);
    close(host);
    host = AcceptHost();
    ASSERT_GE(host, 0);
    // This update is understood only if none of the dropped packet's bytes are still held ahead of
    // it.
    RawWrite(host, HostPacket(R"({"type": "config_update", "value": {"speed": 6}})"));
    ASSERT_TRUE(PumpLink([] { return MemberNumber(Wallpaper_Config(), "speed") == 6; }));
    close(host);
}

TEST_F(WallpaperTest, APacketOverSeveralReadsIsHandledOnceWhole)
{
    SetConfig(kDefinition);
    s_configEvents = 0;
    const int host = StartLinkAndAccept();
    ASSERT_GE(host, 0);
    const std::vector<uint8_t> packet = HostPacket(R"({"type": "config_update", "value": {"speed": 8}})");
    // The packet is 4 + 48 = 52 bytes, so it goes out as ten pieces of 5 and one of 2. The first
    // piece holds the whole length and a single character of text.
    for (size_t at = 0; at < packet.size(); at += 5) {
        RawWrite(host, std::vector<uint8_t>(packet.begin() + static_cast<ptrdiff_t>(at),
                                            packet.begin() + static_cast<ptrdiff_t>(std::min(at + 5, packet.size()))));
        // Stepping after each write lets the link meet the packet in parts, so it has to keep them
        // between steps.
        NetworkManager_Process(NetworkManager_Get());
    }
    ASSERT_TRUE(PumpLink([] { return s_configEvents > 0; }));
    EXPECT_EQ(s_configEvents, 1);
    EXPECT_EQ(MemberNumber(Wallpaper_Config(), "speed"), 8);
    close(host);
}

TEST_F(WallpaperTest, WithNoHostListeningTheLinkRetriesEachIntervalWithoutScriptErrors)
{
    listener = LoopbackSocket(SOCK_STREAM, &port);
    close(listener);  // the port is free again: nothing listens there
    listener = -1;
    TErrStreamConsole console;
    // The global will point at a local object, so the old console must be put back before the test
    // returns. That is why only EXPECT checks stand in between: a failing ASSERT would leave
    // early.
    tagIConsole* savedConsole = g_pErrorConsole;
    g_pErrorConsole = &console;
    setenv("OSTREL_WALLPAPER_PORT", std::to_string(port).c_str(), 1);
    NetworkManager_Init();
    unsetenv("OSTREL_WALLPAPER_PORT");
    NetworkManager* link = NetworkManager_Get();
    const uint32_t connects = link->connects;
    g_ErrorSuppress = true;
    // Cleared here and read after the loop, so a script error raised by a retry would show.
    g_ErrorFlag = false;
    for (int i = 1; i <= 3; ++i) {
        s_linkNow += link->pingInterval;
        NetworkManager_Process(link);
        // The second step happens at the same virtual time and must not try again, which is why
        // three rounds add 3 to connects and not 6.
        NetworkManager_Process(link);
        EXPECT_FALSE(link->connected);
    }
    g_ErrorSuppress = false;
    g_pErrorConsole = savedConsole;
    EXPECT_FALSE(g_ErrorFlag);
    EXPECT_EQ(link->connects, connects + 3);
    // The connect line is on the error console: once at start, then once an interval.
    const std::string line = "Connecting to localhost:" + std::to_string(port) + "...\n";
    const std::string text = console.Text();
    size_t lines = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++lines;
    EXPECT_EQ(lines, 4u) << text;
    // Without a connection nothing is sent.
    EXPECT_EQ(NetworkManager_Send(link, "{}", 2), -1);
}

// Hostile packets fed straight to the link's reader: each is reported on the
// console (never as a script error) and changes only what it may.
TEST_F(WallpaperTest, HostilePacketsChangeOnlyWhatTheyMayAndRaiseNoScriptError)
{
    SetConfig(kDefinition);
    // This link has no socket. NetworkManager_Receive is handed the bytes directly, while the
    // settings it changes are the shared configuration.
    NetworkManager link;
    TErrStreamConsole console;
    tagIConsole* savedConsole = g_pErrorConsole;
    g_pErrorConsole = &console;
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    const struct {
        // A std::string because one case holds a zero byte in the middle. The length sent counts
        // the bytes after it too, and the reader must refuse the text and not stop at the zero.
        std::string packet;
        const char* report;  // on the error console, "" for none
        // The settings are not restored between cases, so each row gives the state after all rows
        // up to it. The speed of 5 from the first row lasts until the last one, where true is
        // stored as 1.
        double speed, red;   // the settings afterwards
        // An update whose value is an object counts one event even when it changes nothing; a
        // value that is not an object counts none.
        int events;
    } cases[] = {
        {R"({"type": "config_update", "value": {"speed": 5}})", "", 5, 1, 1},
        {R"({"type": "config_update", "value": {"title": [1, 2]}})", "Unsupported value of property 'title' of kind",
         5, 1, 1},
        // A section the configuration lacks ends the update silently.
        {R"({"type": "config_update", "value": {"missing": {"red": 4}}})", "", 5, 1, 1},
        {R"({"type": "config_update", "value": 7})", "Expected object as argument.", 5, 1, 0},
        {R"({"type": "config_update"})", "Expected object as argument.", 5, 1, 0},
        {R"({"type": "connected", "value": "x"})", "Expected object as argument.", 5, 1, 0},
        {R"({"type": 12, "value": {"speed": 1}})", "", 5, 1, 0},
        {R"({"value": {"speed": 1}})", "", 5, 1, 0},
        {"", "JSON parse error of packet.", 5, 1, 0},
        {std::string(R"({"type": "config_update", "value": {"speed": 2})") + '\0' + "junk}", "JSON parse error of packet.",
         5, 1, 0},
        {std::string(5000, '[') + std::string(5000, ']'), "JSON parse error of packet.", 5, 1, 0},
        {R"({"type": "config_update", "value": {"colours": {"red": 0.5}, "speed": true}})", "", 1, 0.5, 1},
    };
    // The case with 5000 nested arrays is well-formed JSON, yet it must also end as a parse error.
    for (const auto& c : cases) {
        console.Clear();
        s_configEvents = 0;
        const std::vector<uint8_t> bytes = HostPacket(c.packet);
        NetworkManager_Receive(&link, bytes.data(), bytes.size());
        const std::string text = console.Text();
        if (*c.report) {
            EXPECT_NE(text.find(c.report), std::string::npos) << c.packet.substr(0, 80) << "\n" << text;
        }
        EXPECT_EQ(MemberNumber(Wallpaper_Config(), "speed"), c.speed) << c.packet.substr(0, 80);
        EXPECT_EQ(MemberNumber(Wallpaper_Config(), "colours.red"), c.red) << c.packet.substr(0, 80);
        EXPECT_EQ(s_configEvents, c.events) << c.packet.substr(0, 80);
    }
    g_ErrorSuppress = false;
    g_pErrorConsole = savedConsole;
    EXPECT_FALSE(g_ErrorFlag);
    // Each packet came whole, refused ones included, so no bytes may stay behind to be taken as
    // the start of another.
    EXPECT_TRUE(link.pending.empty());
}
