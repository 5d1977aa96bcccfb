// Session events as every instance of the room sees them, and mock inputs of
// each kind of device as rollback_get_input gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "input/IO_State.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

// A value as "name=value" words in name order (numbers as integers).
std::string Check30RbkText(const RValue* v)
{
    if (v == nullptr) return "<none>";
    // The cast drops a fraction, so 2.7 reads as "2"; true reads as "1".
    if (KindOf(v) == VALUE_NUMBER || KindOf(v) == VALUE_BOOL) return std::to_string(static_cast<int64_t>(v->val));
    if (KindOf(v) == VALUE_STRING) return std::string("'") + RValue_GetText(v) + "'";
    // A struct value without an object also ends here, so the code below can use pObj freely.
    if (KindOf(v) != VALUE_STRUCT || v->pObj == nullptr) return "kind " + std::to_string(KindOf(v));
    std::vector<std::string> words;
    // A struct with no slot map yields an empty text, which the session events show as "{}".
    if (v->pObj->m_slotMap)
        v->pObj->m_slotMap->ForEach([&](int32_t id, RValue* m) {
            const char* name = Code_Variable_GetName(0, id);
            // Members that are structs are written by the same function, without braces of their
            // own.
            words.push_back(std::string(name ? name : "?") + "=" + Check30RbkText(m));
        });
    // Makes the text independent of the order in which the map visits its members: to, from and
    // message come out as "from=1 message='hi all' to=-1".
    std::sort(words.begin(), words.end());
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// What each instance's session event saw: its id, then the event id and
// parameter.
std::vector<std::string> s_check30RbkSeen;

// Gives only the ship an event that records what it saw, and the tests make ships their player
// objects, so s_check30RbkSeen gets one line for each player object an event reaches. The id and
// members are read from g_Rollback while the event runs, as game code would see them.
struct Check30RbkEvents : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<objtest::ObjectDef>> objects{objtest::ObjectDef{"ship"}, objtest::ObjectDef{"rock"},
                                                               objtest::ObjectDef{"loose"}};
        // Added before LoadGame, which is handed the finished definitions.
        objects[0]->events.push_back({EVENT_OTHER, 78, [](CInstance* self, CInstance*) {
                                          s_check30RbkSeen.push_back(std::to_string(self->m_id) + " " +
                                                                     std::to_string(g_Rollback.eventId) + " {" +
                                                                     Check30RbkText(&g_Rollback.eventParam) + "}");
                                      }});
        ASSERT_TRUE(objtest::LoadGame(objects));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        Layer_CreateInRoom(room, 0, "Instances");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        s_check30RbkSeen.clear();
        // The input state is shared by the whole program, so it is zeroed here and again in
        // TearDown; a key left held would show up in another test.
        memset(&IO_Frame(), 0, sizeof IO_Frame());
    }
    void TearDown() override
    {
        memset(&IO_Frame(), 0, sizeof IO_Frame());
        GameTest::TearDown();
    }
    // Builds the raw record a session would deliver: the fields as 32-bit integers, then, if
    // given, the text with its terminator starting at byte textAt. {1013, 1, -1} takes 12 bytes,
    // so "hi all" at 12 makes a record of 19. A textAt beyond the fields pads with zeros, and one
    // inside them would cut them off.
    static void Send(const std::vector<int32_t>& fields, const char* text = nullptr, size_t textAt = 0)
    {
        std::vector<uint8_t> record(fields.size() * 4);
        memcpy(record.data(), fields.data(), record.size());
        if (text) {
            record.resize(textAt);
            record.insert(record.end(), text, text + strlen(text) + 1);
        }
        Rollback_Listener()->OnEvent(record.data(), static_cast<int32_t>(record.size()));
    }
    // The caller owns the struct returned and has to release it.
    static RValue Definition(const std::vector<std::pair<const char*, double>>& members)
    {
        RValue s;
        RValue_InitUndefined(&s);
        ZBObjectBase* o = RValue_SetNewStruct(&s);
        for (const auto& [name, constant] : members) o->AddReal(name, constant, PROP_DEFAULT);
        return s;
    }
    static std::string Input(int32_t player)
    {
        RValue r = CallBuiltin("rollback_get_input", {Num(player)});
        // The text is made before the release, since the members belong to r.
        std::string text = Check30RbkText(&r);
        RValue_Release(&r);
        return text;
    }
    // The added spaces make it match whole words only, at the ends of the text too: "fire=1" is
    // not found in "fire=10". The word itself must hold no space.
    static bool Has(const std::string& text, const std::string& word)
    {
        return (" " + text + " ").find(" " + word + " ") != std::string::npos;
    }
};

// Every event reaches every instance of the room with the members of its
// code; the player's status, the player objects and the console follow it.
TEST_F(Check30RbkEvents, EachEventReachesEveryInstanceWithItsMembers)
{
    ConsoleCapture out;
    Call("rollback_define_player", {Num(0)});
    Call("rollback_create_game", {Num(2)});
    Rollback_FrameHook();
    ASSERT_EQ(g_Rollback.playerObjects.size(), 2u);
    const int32_t first = g_Rollback.playerObjects[0], second = g_Rollback.playerObjects[1];
    // A null line means that the event writes nothing to the console; members is the text expected
    // between the braces.
    struct Case {
        std::vector<int32_t> fields;
        const char* text;
        size_t textAt;
        const char* line;
        const char* members;
    };
    // Synchronizing at 1 of 4 is reported as 25%, while the next step, 2 of 4, reaches the
    // instances without a console line. The last code has no members, and its empty text also
    // shows that those of the chat message before it are not carried over.
    const Case cases[] = {
        {{1000, 3}, nullptr, 0, "Connected to player 3.\n", "player_id=3"},
        {{1001, 3, 1, 4}, nullptr, 0, "Synchronizing with player 3, progress: 25%\n", "count=1 player_id=3 total=4"},
        {{1001, 3, 2, 4}, nullptr, 0, nullptr, "count=2 player_id=3 total=4"},
        {{1002, 3}, nullptr, 0, "Synchronized with player 3.\n", "player_id=3"},
        {{1006, 1, 500}, nullptr, 0, "Connection to player 1 interrupted, timeout: 500\n", "player_id=1 timeout=500"},
        {{1007, 1}, nullptr, 0, "Connection to player 1 resumed.\n", "player_id=1"},
        {{1013, 1, -1},
         "hi all",
         12,
         "Received chat message from player 1 to everyone: \"hi all\".\n",
         "from=1 message='hi all' to=-1"},
        {{1013, 1, 0}, "hi", 12, "Received chat message from player 1 to 0: \"hi\".\n", "from=1 message='hi' to=0"},
        {{1099, 1}, nullptr, 0, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields[0]);
        s_check30RbkSeen.clear();
        // The capture keeps growing over the cases, so only the text past this length belongs to
        // the current event.
        const size_t before = std::string(out.error.Text()).size();
        Send(c.fields, c.text, c.textAt);
        const std::string written = std::string(out.error.Text()).substr(before);
        if (c.line) {
            EXPECT_EQ(written, c.line);
        } else {
            EXPECT_EQ(written, "");
        }
        const std::string seen = " " + std::to_string(c.fields[0]) + " {" + c.members + "}";
        // Comparing whole vectors also fixes the order, player 0's object first, and rules out an
        // instance seeing the event twice.
        EXPECT_EQ(s_check30RbkSeen,
                  (std::vector<std::string>{std::to_string(first) + seen, std::to_string(second) + seen}));
        if (c.fields[0] == 1006) {
            EXPECT_EQ(g_Rollback.playerInfo[1].status, "INTERRUPTED");
        }
        if (c.fields[0] == 1007) {
            EXPECT_EQ(g_Rollback.playerInfo[1].status, "RESUMED");
        }
    }
    // The entry made by the connect event holds -1 for now, which is why the cases above were seen
    // by two instances and not three.
    EXPECT_EQ(g_Rollback.playerObjects[3], -1) << "connected: still to be made";

    // A joining player's object is made before the event, and sees it too.
    s_check30RbkSeen.clear();
    Send({1016, 3});
    const int32_t joined = g_Rollback.playerObjects[3];
    ASSERT_NE(joined, -1);
    // The two first players' objects and the new one, which is the last to get the event.
    EXPECT_EQ(s_check30RbkSeen.size(), 3u);
    EXPECT_EQ(s_check30RbkSeen.back(), std::to_string(joined) + " 1016 {}");

    // A leaving player's object goes with its entry; the others see it.
    s_check30RbkSeen.clear();
    Send({1004, 1});
    EXPECT_EQ(g_Rollback.playerObjects.count(1), 0u);
    EXPECT_EQ(g_Rollback.playerInfo[1].status, "DISCONNECTED");
    CInstance* gone = Instance_FindById(second);
    // The object may be gone already or only marked, destroyed or with its destruction pending;
    // what matters is that it got no event.
    EXPECT_TRUE(gone == nullptr || (gone->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)));
    EXPECT_EQ(s_check30RbkSeen, (std::vector<std::string>{std::to_string(first) + " 1004 {player_id=1}",
                                                          std::to_string(joined) + " 1004 {player_id=1}"}));
    // The members of the last event stay readable after its handlers have returned.
    EXPECT_EQ(Check30RbkText(&g_Rollback.eventParam), "player_id=1");
}

// A mock definition makes the chosen labels of a sync-test player read this
// machine's keys, mouse buttons and mouse positions; the other players and a
// single-player game read only their own bits.
TEST_F(Check30RbkEvents, MockInputsReadEveryKindOfDeviceForTheirPlayer)
{
    ConsoleCapture quiet;
    // Each label is paired with a device code: 70 is the index used in the key arrays below, and 1
    // the button given to IO_MouseSlot. The results tie mx to mouseX and wy to mouseY.
    RValue mock = Definition({{"fire", 70}, {"lmb", 1}, {"mx", 40960}, {"wy", 40963}, {"wheel", 40964}});
    for (const bool syncTest : {true, false}) {
        SCOPED_TRACE(syncTest);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        memset(&IO_Frame(), 0, sizeof IO_Frame());
        RValue copy;
        RValue_InitUndefined(&copy);
        // The call is given a copy, so that the same definition serves both passes and is released
        // once after the loop.
        RValue_CopyConstruct(&copy, &mock);
        Call("rollback_define_mock_input", {Num(syncTest ? 1 : 0), copy});
        // With random input off, a label without a mock, such as space, can be expected to stay 0.
        Call("rollback_use_random_input", {Num(0)});
        // The call with the player count alone gives a sync test; the added 0 gives the
        // single-player game.
        if (syncTest) Call("rollback_create_game", {Num(2)});
        else Call("rollback_create_game", {Num(1), Num(0)});
        // This frame runs with all devices at rest, so what is read later comes from the state set
        // below and the frame after it.
        Rollback_FrameHook();
        IO_Frame().keyHeld[70] = IO_Frame().keyPressed[70] = 1;
        IO_Frame().mouseHeld[IO_MouseSlot(1, 0)] = 1;
        // Held and released are set but pressed is not, so lmb=1, lmb_pressed=0 and lmb_released=1
        // show that each suffix is read from its own array.
        IO_Frame().mouseReleased[IO_MouseSlot(1, 0)] = 1;
        IO_Frame().wheelUp[0] = 1;
        IO_Frame().mouseX = 100;
        IO_Frame().mouseY = 50;
        Rollback_FrameHook();
        const std::string mocked = Input(syncTest ? 1 : 0);
        // The definition was made for player 0 here, yet that player's fire stays unset although
        // key 70 is down.
        if (!syncTest) {
            EXPECT_FALSE(Has(mocked, "fire=1")) << mocked;
            EXPECT_TRUE(Has(mocked, "space=0")) << mocked;
            continue;
        }
        for (const char* word : {"fire=1", "fire_pressed=1", "fire_released=0", "lmb=1", "lmb_pressed=0",
                                 "lmb_released=1", "mx=100", "wy=50", "wheel=0", "wheel_pressed=0", "space=0"})
            EXPECT_TRUE(Has(mocked, word)) << word << " in " << mocked;
        EXPECT_FALSE(Has(Input(0), "fire=1")) << "player 0 has no mock";
        // No frame runs between this change and the next read, so the new position can only come
        // from the current device state.
        IO_Frame().mouseY = 20000;
        EXPECT_TRUE(Has(Input(1), "wy=20000")) << "read live, not packed";
    }
    RValue_Release(&mock);
}

}  // namespace
