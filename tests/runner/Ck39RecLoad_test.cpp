// Saved games in a game the runner plays (two rooms, one instance each, the
// second room persistent), loaded through game_load: instance records whose
// words say what the running game holds only in passing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_State.h"

namespace Ck39RecLoad {

using testval::Num;
using testval::Str;

constexpr EventRowKind kEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, 0}, {EVENT_DESTROY, 0}};
constexpr const char* kObjects[] = {"obj_ck39rec_a", "obj_ck39rec_b"};

// The Create and Destroy events run, as "C<id> " and "D<id> ".
std::string g_events;

void Event(CInstance* self, CInstance*)
{
    if (g_CurrentEventType == EVENT_CREATE) g_events += "C" + std::to_string(self->m_id) + " ";
    if (g_CurrentEventType == EVENT_DESTROY) g_events += "D" + std::to_string(self->m_id) + " ";
}

std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kObjects, kEvents);
    return names;
}

// Room 0 holds 100001 (obj_ck39rec_a), room 1 (persistent) holds 100011 (obj_ck39rec_b).
struct Ck39RecLoadGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_events.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck39rec"));
        PackGame g = EventGame_Make("Ck39Rec", 320, 240, 2, RowNames());
        EventGame_AddObjects(g, kObjects, kEvents, nullptr);
        g.rooms = {EventGame_Room("ck39rec_r0", 320, 240, {{10, 20, 0, 100001}}),
                   EventGame_Room("ck39rec_r1", 320, 240, {{10, 20, 1, 100011}})};
        g.rooms[1]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RowNames, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    std::string Read(const std::string& name)
    {
        std::ifstream in(folder + "/save/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The offset of the saved record of the instance: its id then its flags.
    static size_t RecordOf(const std::string& save, const CInstance* i)
    {
        const int32_t words[2] = {i->m_id, static_cast<int32_t>(i->m_instanceFlags & ~INSTANCE_UNMAPPED)};
        const size_t at = save.rfind(std::string(reinterpret_cast<const char*>(words), sizeof words));
        return at;
    }
};

}  // namespace Ck39RecLoad

using namespace Ck39RecLoad;

// A game saved while an instance's destruction waits to be confirmed (a
// managed instance destroyed in a rollback session) has the instance marked
// so. Loaded, no session confirms it: the instance is destroyed at the first
// step, with its Destroy event when it was asked for with one, as the saving
// game would have. It was kept in the running room unreachable: no event, no
// draw, never destroyed, its id held for good.
TEST_F(Ck39RecLoadGame, AnInstanceSavedWaitingForItsDestructionIsDestroyedAfterTheLoad)
{
    struct Case {
        uint32_t marks;
        const char* events;
    };
    const Case cases[] = {
        {INSTANCE_DESTROY_PENDING | INSTANCE_DESTROY_WITH_EVENT, "D100001 "},
        {INSTANCE_DESTROY_PENDING, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marks);
        CInstance* i = Instance_FindById(100001);
        ASSERT_NE(i, nullptr);
        Real("game_save", {Str("ck39rec.sav")});
        std::string save = Read("ck39rec.sav");
        const size_t record = RecordOf(save, i);
        ASSERT_NE(record, std::string::npos);
        uint32_t flags = 0;
        memcpy(&flags, save.data() + record + 4, 4);
        flags |= c.marks;
        memcpy(save.data() + record + 4, &flags, 4);
        ASSERT_NO_FATAL_FAILURE(Write("ck39rec_pending.sav", save));
        g_events.clear();
        Real("game_load", {Str("ck39rec_pending.sav")});
        ASSERT_NO_FATAL_FAILURE(Step(1));
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(Instance_FindById(100001), nullptr);
        EXPECT_EQ(Real("instance_number", {Num(0)}), 0);
        for (const CInstance* k = g_RunRoom->m_active.first; k; k = k->m_roomNext) EXPECT_NE(k->m_id, 100001);
        // The room placed anew gives the instance back for the next case.
        Real("room_restart", {});
        ASSERT_NO_FATAL_FAILURE(Step(1));
        ASSERT_NE(Instance_FindById(100001), nullptr);
    }
}

// So is one of a persistent room the game had left: when the room is
// entered again.
TEST_F(Ck39RecLoadGame, AnInstanceWaitingForItsDestructionInARoomLeftGoesWhenTheRoomIsEntered)
{
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    Real("room_goto", {Num(0)});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_GE(Run_RoomSlots().size(), 2u);
    ASSERT_NE(Run_RoomSlots()[1], nullptr);
    const CInstance* kept = Run_RoomSlots()[1]->m_active.first;
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->m_id, 100011);
    Real("game_save", {Str("ck39rec.sav")});
    std::string save = Read("ck39rec.sav");
    const size_t record = RecordOf(save, kept);
    ASSERT_NE(record, std::string::npos);
    uint32_t flags = 0;
    memcpy(&flags, save.data() + record + 4, 4);
    flags |= INSTANCE_DESTROY_PENDING | INSTANCE_DESTROY_WITH_EVENT;
    memcpy(save.data() + record + 4, &flags, 4);
    ASSERT_NO_FATAL_FAILURE(Write("ck39rec_pending.sav", save));
    Real("game_load", {Str("ck39rec_pending.sav")});
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_EQ(g_RunState.roomIndex, 0);
    g_events.clear();
    Real("room_goto", {Num(1)});
    ASSERT_NO_FATAL_FAILURE(Step(2));
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(g_events, "D100011 ");
    EXPECT_EQ(Instance_FindById(100011), nullptr);
    EXPECT_EQ(g_RunRoom->m_active.count, 0);
}
