// Player objects of a game whose player object type is not managed: the
// report is made, and every player still gets a whole, registered object.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

// The players whose object's Create event ran, in order.
std::vector<double> s_check30RbkCreated;

// ship and rock managed, loose not; each one's Create event notes the
// "player_id" it has by then.
struct Check30RbkPlayers : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<objtest::ObjectDef>> objects;
        for (const char* name : {"ship", "rock", "loose"}) {
            objtest::ObjectDef o{name};
            o.events.push_back({EVENT_CREATE, 0, [](CInstance* self, CInstance*) {
                                    const RValue* id = self->FindValue("player_id");
                                    s_check30RbkCreated.push_back(id && KindOf(id) == VALUE_NUMBER ? id->val : -1);
                                }});
            objects.push_back(o);
        }
        ASSERT_TRUE(objtest::LoadGame(objects));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        Layer_CreateInRoom(room, 0, "Instances");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        s_check30RbkCreated.clear();
    }
};

// The report raises a script error: made as the first object was made, it
// left that object unregistered, without its members or Create event, and
// the other players without objects.
TEST_F(Check30RbkPlayers, AnUnmanagedPlayerObjectIsReportedAndEveryPlayerStillGetsOne)
{
    ConsoleCapture quiet;
    const std::string unmanaged = "Player objects must be managed when running multiplayer games.";
    struct Case {
        int32_t object, players;
        bool reported;
    };
    for (const Case c : {Case{2, 2, true}, Case{2, 3, true}, Case{0, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.object << " " << c.players);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        s_check30RbkCreated.clear();
        Call("rollback_define_player", {Num(c.object)});
        Call("rollback_create_game", {Num(c.players)});
        const std::string report = ReportFrom([] { Rollback_FrameHook(); });
        EXPECT_EQ(report, c.reported ? unmanaged : "");
        ASSERT_EQ(g_Rollback.playerObjects.size(), static_cast<size_t>(c.players));
        std::vector<double> expected;
        for (int32_t p = 0; p < c.players; ++p) {
            expected.push_back(p);
            CInstance* i = Instance_FindById(g_Rollback.playerObjects[p]);
            ASSERT_NE(i, nullptr) << p;
            EXPECT_EQ(i->m_objectIndex, c.object);
            const RValue* id = i->FindValue("player_id");
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(id->val, p);
            const RValue* local = i->FindValue("player_local");
            ASSERT_NE(local, nullptr);
            EXPECT_EQ(local->val != 0, p == 0);
            EXPECT_TRUE(i->m_instanceFlags & INSTANCE_CREATED);
        }
        EXPECT_EQ(s_check30RbkCreated, expected) << "each Create event ran with its player's members set";
        // The game goes on: its frames run and no player is made again.
        if (!c.reported) continue;
        for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
        EXPECT_EQ(s_check30RbkCreated.size(), static_cast<size_t>(c.players));
    }
}

// A player who joins a running game gets an object, reported the same way.
TEST_F(Check30RbkPlayers, AJoiningPlayersUnmanagedObjectIsMadeWholeBeforeTheReport)
{
    ConsoleCapture quiet;
    Call("rollback_define_player", {Num(2)});
    Call("rollback_create_game", {Num(2)});
    ReportFrom([] { Rollback_FrameHook(); });
    s_check30RbkCreated.clear();
    const int32_t joined[] = {ROLLBACK_EVENT_PLAYER_JOINED, 2};
    const std::string report =
        ReportFrom([&] { Rollback_Listener()->OnEvent(reinterpret_cast<const uint8_t*>(joined), sizeof joined); });
    EXPECT_EQ(report, "Player objects must be managed when running multiplayer games.");
    ASSERT_EQ(g_Rollback.playerObjects.count(2), 1u);
    CInstance* i = Instance_FindById(g_Rollback.playerObjects[2]);
    ASSERT_NE(i, nullptr);
    const RValue* name = i->FindValue("player_name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(RValue_GetText(name), "local player 2");
    EXPECT_EQ(s_check30RbkCreated, std::vector<double>{2});
}

}  // namespace
