// Keyboard, mouse and legacy joystick events as the room update performs them.
#include <SDL.h>

#include "../objects/Event_TestGame.h"
#include "Square16Sprite.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_Mapping.h"
#include "sys/pads/SysJoystick.h"

using namespace objtest;

namespace {

// Feeds hand-made input to HandleKeyboard, HandleMouse and HandleJoystick and checks which events
// reach LogEvent and in what order. The keyboard and mouse tests write straight into the shared
// IO_Frame(), with no input step between, so a field stays set until the test clears it and a
// second call sees the same input again. The joystick test goes through an SDL virtual device
// instead. Log() collects across calls too, so it is cleared before each new expectation.
bool s_eventsWindowShown = true;

// 0 keys (K and the any/no-key events), 1 mouse watcher (sprite 0), 2 joystick watcher
struct InputEvents : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        square16::Install();
        std::vector<EventDef> keys;
        // Sub 5 is registered so that the test of keys 0-7 would see an event for key 5 if one
        // were raised.
        for (int32_t type : {5, 9, 10})
            for (int32_t sub : {int32_t('K'), 0, 1, 5}) keys.push_back({type, sub, LogEvent});
        std::vector<EventDef> mouse;
        for (int32_t sub : {0, 3, 4, 7, 10, 11, 12, 13, 50, 53, 56, 60, 61}) mouse.push_back({6, sub, LogEvent});
        std::vector<EventDef> joystick;
        // 31 and 38 have handlers but stand in no expected list, so an event raised for either
        // fails the test.
        for (int32_t sub : {16, 17, 18, 19, 21, 28, 31, 38}) joystick.push_back({6, sub, LogEvent});
        ASSERT_TRUE(LoadGame({ObjectDef{"keys", -1, keys}, ObjectDef{"mouse", -1, mouse},
                              ObjectDef{"pad", -1, joystick}}));
        // The frame is global and would otherwise carry keys and mouse positions over from an
        // earlier test.
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        // The room and window mapping that an earlier test filled in (any
        // that attached the built-ins) would map the mouse through its views.
        g_IOMappingHooks = IOMappingHooks{};
        s_eventsWindowShown = true;
        g_pIOWindowVisible = [] { return s_eventsWindowShown; };
        Joystick_Reset();
    }
    void TearDown() override
    {
        g_pIOWindowVisible = nullptr;
        // One test sets the data version, which outlives the fixture.
        g_GameHeader.majorVersion = 0;
        square16::Remove();
        GameTest::TearDown();
    }
    static std::vector<std::string> Subs(int32_t type)
    {
        std::vector<std::string> out;
        for (const std::string& line : Log()) {
            // In "mouse:6:11:100" the colons are at 5, 7 and 10, so the type is "6" and the sub
            // "11".
            const size_t a = line.find(':'), b = line.find(':', a + 1), c = line.find(':', b + 1);
            if (std::stoi(line.substr(a + 1, b - a - 1)) == type) out.push_back(line.substr(b + 1, c - b - 1));
        }
        return out;
    }
    CInstance* Watcher(float x, float y)
    {
        CInstance* i = Create(1, x, y);
        // Gives the instance an area the mouse can be over or outside.
        i->m_spriteIndex = 0;
        return i;
    }
};

TEST_F(InputEvents, KeyboardEventsAndTheAnyKeyPair)
{
    const std::string id = std::to_string(Create(0)->m_id);
    auto lines = [&id](std::vector<std::string> events) {
        for (std::string& e : events) e = "keys:" + e + ":" + id;
        return events;
    };
    // With no key at all, each of the three types still performs its sub 0.
    HandleKeyboard();
    EXPECT_EQ(Log(), lines({"5:0", "9:0", "10:0"}));

    // Pressed and released between two steps.
    Log().clear();
    // keyHeld stays 0, yet 5:75 is expected: a tap inside one step still performs the held event.
    // 'K' is 75, and the key's own events come before the any-key ones.
    IO_Frame().keyPressed['K'] = IO_Frame().keyReleased['K'] = 1;
    HandleKeyboard();
    EXPECT_EQ(Log(), lines({"5:75", "9:75", "10:75", "5:1", "9:1", "10:1"}));

    // Keys 0-7 give no events and do not count as any key.
    Log().clear();
    std::memset(&IO_Frame(), 0, sizeof IO_Frame());
    IO_Frame().keyHeld[5] = IO_Frame().keyPressed[5] = 1;
    HandleKeyboard();
    EXPECT_EQ(Log(), lines({"5:0", "9:0", "10:0"}));

    // A playback's any-key flags start the pair.
    Log().clear();
    IO_Frame().anyKeyOverride[2] = 1;
    HandleKeyboard();
    // This flag moves only type 5 to sub 1; type 9 still reports no key.
    EXPECT_EQ(Subs(5), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Subs(9), (std::vector<std::string>{"0"}));
}

TEST_F(InputEvents, PressedBeforeHeldOnlyForVersionTwoData)
{
    Watcher(100, 100);
    Watcher(300, 300);  // not under the mouse: only the global events
    IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 100;
    IO_Frame().mouseHeld[0] = IO_Frame().mousePressed[0] = 1;
    // 0 and 4 appear once, for the watcher under the mouse; 50, 12 and 53 appear twice, once for
    // each watcher.
    const std::vector<std::string> heldFirst = {"0", "50", "50", "4", "12", "12", "53", "53"};
    const std::vector<std::string> pressedFirst = {"4", "12", "12", "53", "53", "0", "50", "50"};
    for (uint32_t version : {1u, 2u}) {
        g_GameHeader.majorVersion = version;
        Log().clear();
        HandleMouse();
        std::vector<std::string> subs = Subs(6);
        // Enter (10) is logged only in the first pass, because by the second the mouse is already
        // inside. Dropping 10 and 11 lets both passes be compared by order alone.
        subs.erase(std::remove_if(subs.begin(), subs.end(), [](const std::string& s) { return s == "10" || s == "11"; }),
                   subs.end());
        EXPECT_EQ(subs, version == 1 ? heldFirst : pressedFirst) << version;
    }
    // Nothing held: Mouse/3 under the mouse; released and wheel.
    std::memset(IO_Frame().mouseHeld, 0, sizeof IO_Frame().mouseHeld);
    std::memset(IO_Frame().mousePressed, 0, sizeof IO_Frame().mousePressed);
    IO_Frame().mouseReleased[0] = 1;
    IO_Frame().wheelDown[0] = 1;
    Log().clear();
    HandleMouse();
    EXPECT_EQ(Subs(6), (std::vector<std::string>{"3", "7", "13", "13", "56", "56", "61", "61"}));
}

TEST_F(InputEvents, EnterAndLeave)
{
    CInstance* a = Watcher(100, 100);
    Watcher(300, 300);
    IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 100;
    HandleMouse();
    EXPECT_EQ(Subs(6), (std::vector<std::string>{"3", "10"}));
    Log().clear();
    HandleMouse();
    EXPECT_EQ(Subs(6), (std::vector<std::string>{"3"}));  // still inside: no second enter
    Log().clear();
    IO_Frame().deviceX[0] = 50;
    HandleMouse();
    // The whole log is compared, which proves that the leave went to this instance and that its
    // Mouse/3 stopped.
    EXPECT_EQ(Log(), (std::vector<std::string>{"mouse:6:11:" + std::to_string(a->m_id)}));
}

TEST_F(InputEvents, NothingWhileTheWindowIsHidden)
{
    Watcher(100, 100);
    IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 100;
    // The input would raise both events bound to the instance and global ones, so the empty log
    // covers both kinds.
    IO_Frame().mousePressed[0] = IO_Frame().wheelUp[0] = 1;
    s_eventsWindowShown = false;
    HandleMouse();
    EXPECT_TRUE(Log().empty());
}

// Owns an SDL virtual joystick with 2 axes and 8 buttons. The joystick pointer stays null if any
// setup step fails, so check it before calling Set. The destructor closes before it detaches, and
// skips whatever a test has already closed or detached and marked as gone.
struct VirtualStick {
    SDL_Joystick* joystick = nullptr;
    int index = -1;
    VirtualStick()
    {
        if (!SysJoystick_Init()) return;
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
        if (index >= 0) joystick = SDL_JoystickOpen(index);
    }
    ~VirtualStick()
    {
        if (joystick) SDL_JoystickClose(joystick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SysJoystick_Quit();
    }
    // Position in the legacy 0-65535 range.
    void Set(uint32_t x, uint32_t y)
    {
        // The legacy centre 32768 becomes axis value 0, 20000 becomes -12768 and 65535 becomes
        // 32767.
        SDL_JoystickSetVirtualAxis(joystick, 0, static_cast<Sint16>(static_cast<int32_t>(x) - 32768));
        SDL_JoystickSetVirtualAxis(joystick, 1, static_cast<Sint16>(static_cast<int32_t>(y) - 32768));
    }
};

TEST_F(InputEvents, LegacyJoystickThresholds)
{
    VirtualStick stick;
    ASSERT_NE(stick.joystick, nullptr) << SDL_GetError();
    Create(2);
    struct Case {
        uint32_t x, y;
        std::vector<std::string> subs;
    };
    // The limits themselves are quiet: 20000 and 44000 give nothing, while 19999 gives 16 and
    // 44001 gives 17. The axes act independently, so a corner gives two events.
    const Case cases[] = {
        {32768, 32768, {}},
        {20000, 44000, {}},
        {19999, 32768, {"16"}},
        {44001, 32768, {"17"}},
        {32768, 10, {"18"}},
        {65535, 65535, {"17", "19"}},
    };
    for (const Case& c : cases) {
        stick.Set(c.x, c.y);
        Log().clear();
        HandleJoystick();
        EXPECT_EQ(Subs(6), c.subs) << c.x << "," << c.y;
    }
    stick.Set(32768, 32768);
    SDL_JoystickSetVirtualButton(stick.joystick, 0, 1);
    SDL_JoystickSetVirtualButton(stick.joystick, 7, 1);
    Log().clear();
    HandleJoystick();
    // The sub is 21 plus the button index, so button 7 gives 28.
    EXPECT_EQ(Subs(6), (std::vector<std::string>{"21", "28"}));

    // A joystick that goes away is polled again on the device-change message.
    Joystick_Poll();
    SDL_JoystickClose(stick.joystick);
    // Cleared here, and the index below, so that the destructor does not close or detach the
    // device twice.
    stick.joystick = nullptr;
    SDL_JoystickDetachVirtual(stick.index);
    stick.index = -1;
    // Buttons 0 and 7 were never released, so the empty log shows that their state went with the
    // device.
    Joystick_Poll();
    Log().clear();
    HandleJoystick();
    EXPECT_TRUE(Log().empty());

    // Off with "-nodirectinput".
    g_IO.legacyJoystickOff = true;
    Log().clear();
    HandleJoystick();
    // Restored before the check because g_IO outlives this test.
    g_IO.legacyJoystickOff = false;
    EXPECT_TRUE(Log().empty());
}

}  // namespace
