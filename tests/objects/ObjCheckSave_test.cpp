// A saved game read back into the running game: every field of an instance,
// deactivated and persistent instances, and what the loaded game's events
// and queries see in the frames after the load.
#include <cstring>

#include "ObjCheck.h"
#include "SavedRoomGame.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "objects/CollisionTree.h"
#include "objects/Path.h"
#include "runner/Run_SaveGame.h"

using namespace objtest;
using testval::Num;

namespace {

// Saves a small running game into a buffer, changes the game, loads the buffer back and checks
// that the saved state has returned. The fixture builds the rooms with an actor and a block, whose
// indices follow the order in which Start passes them. Save fills a new buffer, while Load queues
// that buffer and applies it at once; some tests only queue it and let the next Run_Frame apply
// it. Instances are found again by id after a load: 100001 and 100002 in room 0, 100003 in room 1.
// Event order is read from the shared Log, which tests clear just before the frame or call they
// check.
enum : int32_t { SAVED_ACTOR = 0, SAVED_BLOCK = 1 };

struct SavedGame : objcheck::SavedRoomGameTest {
    // The collision event's number 1 is the block's object index, so the order of the two
    // definitions must stay in step with the enum. The block is made solid because the place_free
    // checks depend on it.
    void Start(bool room1Persistent = false)
    {
        ObjectDef actor{"actor",
                        -1,
                        {{EVENT_CREATE, 0, LogEvent},
                         {EVENT_STEP, STEP_NORMAL, LogEvent},
                         {EVENT_ALARM, 0, LogEvent},
                         {EVENT_COLLISION, 1, LogEvent}}};
        ObjectDef block{"block", -1, {{EVENT_STEP, STEP_NORMAL, LogEvent}}};
        block.solid = true;
        ASSERT_NO_FATAL_FAILURE(StartRooms({actor, block}, room1Persistent));
    }
    // Returns the buffer's index for Load. The check is an EXPECT because ASSERT macros return
    // without a value, which a function returning int32_t cannot do.
    int32_t Save()
    {
        const int32_t index = Buffer_Create(16, buffer_grow, 1);
        EXPECT_TRUE(Game_SaveBuffer(index));
        return index;
    }
    // Applies the load without running a frame, so no Step or alarm comes between the load and the
    // checks that follow. A failed ASSERT ends only this helper, not the calling test.
    void Load(int32_t index)
    {
        ASSERT_TRUE(Game_QueueLoadBuffer(index));
        ASSERT_TRUE(Game_ApplyPendingLoad());
    }
    static void SetMember(CInstance* i, const char* name, double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        i->AddRValue(name, &v, PROP_DEFAULT);
        RValue_Release(&v);
    }
    // A missing or non-numeric member gives NaN, which equals nothing, so an EXPECT_EQ against any
    // number fails instead of matching a default such as 0. The mask strips the other bits of kind
    // before the type is compared.
    static double Member(CInstance* i, const char* name)
    {
        const RValue* v = i->FindValue(name);
        return v && (v->kind & KIND_MASK) == VALUE_NUMBER ? v->val : std::nan("");
    }
};

// The instance's fields as text, in the saved record's order.
std::string SavedFields(CInstance* i)
{
    // One text per instance lets a single comparison cover all the fields and show any difference
    // in place. The stream keeps its default of six significant digits, so smaller differences
    // between floats do not show.
    std::ostringstream out;
    // Flag bits are picked out one by one, so a change in a bit not named here does not make the
    // texts differ.
    out << "id " << i->m_id << " obj " << i->m_objectIndex << " sprite " << i->m_spriteIndex << " image "
        << i->m_imageIndex << " " << i->m_imageSpeed << " " << i->m_imageXScale << " " << i->m_imageYScale << " "
        << i->m_imageAngle << " " << i->m_imageAlpha << " blend " << i->m_imageBlend << " mask " << i->m_maskIndex
        << " depth " << i->m_depth << " pos " << i->m_x << "," << i->m_y << " start " << i->m_xStart << ","
        << i->m_yStart << " previous " << i->m_xPrevious << "," << i->m_yPrevious << " motion " << i->m_direction << " "
        << i->m_speed << " " << i->m_friction << " " << i->m_gravityDirection << " " << i->m_gravity << " "
        << i->m_hspeed << " " << i->m_vspeed << " persistent " << ((i->m_instanceFlags & INSTANCE_PERSISTENT) != 0)
        << " visible " << ((i->m_instanceFlags & INSTANCE_VISIBLE) != 0) << " solid "
        << ((i->m_instanceFlags & INSTANCE_SOLID) != 0) << " timeline flags "
        << (i->m_instanceFlags & (INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP)) << " alarms";
    for (int32_t a = 0; a < INSTANCE_ALARM_COUNT; ++a) out << " " << i->GetAlarm(a);
    // The path and timeline block is optional. Its absence is written out too, so an instance that
    // loses or gains the block on loading gives a different text.
    if (const InstancePathTimeline* p = i->m_pathTimeline)
        out << " path " << p->pathIndex << " " << p->pathPosition << " " << p->pathPositionPrevious << " "
            << p->pathSpeed << " " << p->pathScale << " " << p->pathOrientation << " " << p->pathEndAction << " "
            << p->pathStartX << "," << p->pathStartY << " timeline " << p->timelineIndex << " "
            << p->timelinePrevPosition << " " << p->timelinePosition << " " << p->timelineSpeed;
    else out << " no path";
    out << " layer " << i->m_layerId;
    return out.str();
}

// Every field given a value of its own.
void SavedFill(CInstance* i, float k)
{
    // k is 1 before the save and 2 after it, so values left over from the second fill stand out: x
    // is 101 when saved and 202 afterwards, alarm 0 is 2 and then 4.
    i->SetSpriteIndex(objcheck::SPRITE_BOX);
    i->m_imageIndex = 1.25f * k;
    i->m_imageSpeed = 0.5f * k;
    i->SetImageXScale(2 * k);
    i->SetImageYScale(-1.5f * k);
    i->SetImageAngle(30 * k);
    i->m_imageAlpha = 0.25f * k;
    // The cast keeps the product in integers. With k = 2, 0x102030 becomes 0x204060: each byte
    // doubles without carrying into the next.
    i->m_imageBlend = 0x102030u * static_cast<uint32_t>(k);
    i->SetMaskIndex(objcheck::SPRITE_PRECISE);
    i->m_depth = -7 * k;
    i->SetPosition(101 * k, 202 * k);
    i->m_xStart = 3 * k, i->m_yStart = 4 * k;
    i->m_xPrevious = 99 * k, i->m_yPrevious = 199 * k;
    i->SetDirection(45 * k);
    i->SetSpeed(3 * k);
    i->m_friction = 0.125f * k;
    i->m_gravityDirection = 180 + k;
    i->m_gravity = 0.75f * k;
    // Two alarms far apart get different values, so alarms that come back in the wrong slots
    // change the text.
    i->SetAlarm(0, static_cast<int32_t>(2 * k));
    i->SetAlarm(11, static_cast<int32_t>(40 * k));
    // Only this bit is added; the visible, solid and persistent bits stay as the instance had
    // them.
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    i->SetPathIndex(0);
    i->SetPathPosition(0.25f * k);
    i->SetPathPositionPrevious(0.125f * k);
    i->SetPathSpeed(6 * k);
    i->SetPathScale(1.5f * k);
    i->SetPathOrientation(15 * k);
    i->SetPathEndAction(static_cast<int32_t>(k));
    i->SetPathStartX(11 * k);
    i->SetPathStartY(12 * k);
    i->SetTimelineIndex(static_cast<int32_t>(k));
    i->SetTimelinePrevPosition(5 * k);
    i->SetTimelinePosition(6 * k);
    i->SetTimelineSpeed(0.5f * k);
}

}  // namespace

TEST_F(SavedGame, EveryInstanceFieldAndMemberComesBack)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Added before SavedFill, which assigns path index 0.
    CPath* path = Path_Data(Path_Add());
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    CInstance* actor = Find(100001);
    ASSERT_NE(actor, nullptr);
    SavedFill(actor, 1);
    SetMember(actor, "hp", 42);
    SetMember(actor, "mana", -3.5);
    // Taken before the save and the second fill, as the text to compare the loaded instance with.
    const std::string saved = SavedFields(actor);
    const int32_t index = Save();

    SavedFill(actor, 2);
    SetMember(actor, "hp", 1);
    SetMember(actor, "shield", 8);  // made after the save: not in it
    Load(index);
    CInstance* loaded = Find(100001);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(SavedFields(loaded), saved);
    EXPECT_EQ(Member(loaded, "hp"), 42);
    EXPECT_EQ(Member(loaded, "mana"), -3.5);
    // The name may still have a variable id after the load, since names are looked up apart from
    // the instance. Both no slot and an unset slot therefore count as the member being gone.
    const RValue* shield = loaded->FindValueById(Code_Variable_Find("shield"));
    EXPECT_TRUE(shield == nullptr || (shield->kind & KIND_MASK) == VALUE_UNSET);
    // The lookup by id has to lead to the same instance as the search in the room, not to the one
    // from before the load.
    EXPECT_EQ(Instance_FindById(100001), loaded);
}

TEST_F(SavedGame, LoadedInstancesRunTheirEventsOnceAndNoCreate)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CInstance* actor = Find(100001);
    actor->SetAlarm(0, 2);
    const int32_t index = Save();
    // A second actor made after the save goes with the load.
    Command_Create(SAVED_ACTOR, 5, 5, 0, nullptr, nullptr);
    Log().clear();
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    Run_Frame();  // the load is applied at the start of the step
    const std::string a = "100001", b = "100002";
    // Entries read object name, event type, event number and instance id. The alarm saved at 2
    // goes down to 1 in this frame, so only the Steps run. A Create event or the second actor
    // would add entries.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:" + a, "block:3:0:" + b}));
    Log().clear();
    Run_Frame();  // the saved alarm goes on counting
    // The alarm goes from 1 to 0 and fires, ahead of the Steps of the same frame.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:2:0:" + a, "actor:3:0:" + a, "block:3:0:" + b}));
    EXPECT_EQ(objcheck::Real("instance_number", {Num(SAVED_ACTOR)}), 1.0);
    // -3 stands for all instances: the actor and the block.
    EXPECT_EQ(objcheck::Real("instance_number", {Num(-3)}), 2.0);
}

TEST_F(SavedGame, DeactivatedInstanceStaysDeactivatedUntilActivated)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CInstance* actor = Find(100001);
    CInstance* block = Find(100002);
    block->SetSpriteIndex(objcheck::SPRITE_BOX);
    block->SetPosition(300, 300);
    actor->SetSpriteIndex(objcheck::SPRITE_BOX);
    objcheck::Real("instance_deactivate_object", {Num(SAVED_BLOCK)}, actor);
    Run_Frame();  // the block moves to the inactive list
    ASSERT_NE(Find(100002, true), nullptr);
    const int32_t index = Save();
    // Activated again after the save, so the deactivated state found below can only come from the
    // buffer.
    objcheck::Real("instance_activate_all", {}, actor);
    Run_Frame();
    ASSERT_NE(Find(100002), nullptr);

    Load(index);
    // With true, Find looks among the inactive instances; the plain search below must not see the
    // block.
    CInstance* loadedBlock = Find(100002, true);
    ASSERT_NE(loadedBlock, nullptr);
    EXPECT_EQ(Find(100002), nullptr);
    EXPECT_TRUE(loadedBlock->m_instanceFlags & INSTANCE_DEACTIVATED);
    actor = Find(100001);
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100002)}, actor), 0.0);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(SAVED_BLOCK)}, actor), 0.0);
    // The block stands at exactly this spot and is solid, so the place is free only because
    // deactivated instances take no part in collisions.
    EXPECT_EQ(objcheck::Real("place_free", {Num(300), Num(300)}, actor), 1.0);
    Log().clear();
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001"}));

    objcheck::Real("instance_activate_object", {Num(100002)}, actor);
    // Activation counts for queries at once, before any frame has run.
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100002)}, actor), 1.0);
    Log().clear();
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001", "block:3:0:100002"}));
    EXPECT_EQ(objcheck::Real("instance_number", {Num(SAVED_BLOCK)}, actor), 1.0);
    // Back in the collision queries, as the solid it is.
    EXPECT_EQ(objcheck::Real("place_free", {Num(300), Num(300)}, actor), 0.0);
    EXPECT_EQ(objcheck::Hit("instance_place", {Num(300), Num(300), Num(SAVED_BLOCK)}, actor), 100002);
}

TEST_F(SavedGame, PersistentInstanceAndPersistentRoomAfterALoad)
{
    ASSERT_NO_FATAL_FAILURE(Start(true));
    CInstance* actor = Find(100001);
    // Persistence takes the actor along through the room changes below.
    actor->m_instanceFlags |= INSTANCE_PERSISTENT;
    SetMember(actor, "hp", 5);
    // Room 1 visited once: its instance moved, then room 0 again.
    Command_RoomGoto(1);
    // The room change is carried out within the frame, so the room index is checked only after it.
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    CInstance* far = Find(100003);
    ASSERT_NE(far, nullptr);
    // Moved by hand, so that 70, 80 later shows the room's kept state and not a freshly built
    // room.
    far->SetPosition(70, 80);
    Command_RoomGoto(0);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    ASSERT_NE(Find(100001), nullptr);
    const int32_t index = Save();
    // Cleared after the save, so the flag checked after the load must have come from the buffer.
    Find(100001)->m_instanceFlags &= ~INSTANCE_PERSISTENT;
    Load(index);

    // The loaded persistent instance goes along to room 1, where the saved
    // state of the persistent room waits.
    ASSERT_NE(Find(100001), nullptr);
    EXPECT_TRUE(Find(100001)->m_instanceFlags & INSTANCE_PERSISTENT);
    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    CInstance* carried = Find(100001);
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(Member(carried, "hp"), 5);
    far = Find(100003);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->m_x, 70);
    EXPECT_EQ(far->m_y, 80);
    EXPECT_EQ(Instance_FindById(100003), far);
    // The carried actor and room 1's own instance; the block stayed behind in room 0.
    EXPECT_EQ(objcheck::Real("instance_number", {Num(-3)}, carried), 2.0);
}

TEST_F(SavedGame, LoadedGameGoesOnWithItsCollisionsAndPaths)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CPath* path = Path_Data(Path_Add());
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    CInstance* actor = Find(100001);
    CInstance* block = Find(100002);
    actor->SetSpriteIndex(objcheck::SPRITE_BOX);
    block->SetSpriteIndex(objcheck::SPRITE_BOX);
    block->SetPosition(200, 100);
    actor->SetPosition(50, 100);
    actor->StartPath(0, 10, 1, 0, true, 0);  // from x 50, ten pixels a step
    const int32_t index = Save();
    // Ends the path and moves the actor away, so reaching x 60 in the next frame takes both the
    // saved position 50 and the saved path speed of 10.
    actor->StartPath(-1, 0, 1, 0, false, 0);
    actor->SetPosition(400, 400);
    ASSERT_TRUE(Game_QueueLoadBuffer(index));
    Log().clear();
    Run_Frame();
    actor = Find(100001);
    ASSERT_NE(actor, nullptr);
    EXPECT_FLOAT_EQ(actor->m_x, 60);
    EXPECT_EQ(actor->m_y, 100);
    // Onto the solid block: the collision event, and both moved back.
    actor->StartPath(-1, 0, 1, 0, false, 0);
    // The box sprite reaches 8 pixels to either side: the actor covers 187 to 203 and the block
    // 192 to 208, so they overlap. The path was ended first so that it does not move the actor
    // away.
    actor->SetPosition(195, 100);
    Log().clear();
    Run_Frame();
    // The collision comes after both Steps. Only the actor has a collision event, so the pair
    // gives one entry.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001", "block:3:0:100002", "actor:4:1:100001"}));
    EXPECT_EQ(objcheck::Hit("instance_place", {Num(195), Num(100), Num(SAVED_BLOCK)}, actor), 100002);
}

namespace {

// The buffer a Step event queues for loading (-1 none), and the hp its
// instance's End Step sees.
int32_t s_loadFromStep = -1;
// Event handlers are plain functions without access to the fixture, so the values they see are
// gathered in a static list that the test clears first.
std::vector<double>& EndStepHp()
{
    static std::vector<double> hp;
    return hp;
}
// The index is reset after the first use, so the load is queued once. Otherwise the Step of the
// next frame would queue it again.
void QueueLoadInStep(CInstance*, CInstance*)
{
    if (s_loadFromStep >= 0) Game_QueueLoadBuffer(s_loadFromStep);
    s_loadFromStep = -1;
}
// Pushes -1 when there is no number, so each End Step still leaves one entry and the frames can be
// told apart.
void RecordHpAtEndStep(CInstance* self, CInstance*)
{
    const RValue* v = self->FindValueById(Code_Variable_Find("hp"));
    EndStepHp().push_back(v && (v->kind & KIND_MASK) == VALUE_NUMBER ? v->val : -1);
}

struct LoadFromAnEvent : SavedGame {};

}  // namespace

TEST_F(LoadFromAnEvent, TheFrameThatAsksFinishesWithTheOldStateAndTheNextHasTheSavedOne)
{
    ObjectDef actor{
        "actor", -1, {{EVENT_STEP, STEP_NORMAL, QueueLoadInStep}, {EVENT_STEP, STEP_END, RecordHpAtEndStep}}};
    ASSERT_NO_FATAL_FAILURE(StartRooms({actor, ObjectDef{"block"}}));
    EndStepHp().clear();
    SetMember(Find(100001), "hp", 10);
    const int32_t index = Save();
    SetMember(Find(100001), "hp", 20);
    // Set only after the save, when the buffer exists; hp is already 20 in the running game by
    // then.
    s_loadFromStep = index;
    Run_Frame();  // queued in Step: the End Step still sees the running game
    Run_Frame();  // applied at the start of this step
    // The first frame queues the load in Step, yet its End Step still records 20. The second
    // applies the load before its events, so its End Step records 10.
    EXPECT_EQ(EndStepHp(), (std::vector<double>{20, 10}));
    EXPECT_EQ(Member(Find(100001), "hp"), 10);
}

TEST_F(SavedGame, InstanceChangedInTheSavingStepCountsForItsNewObject)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Changed in this step: its type lists are not updated yet when saved.
    objcheck::Real("instance_change", {Num(SAVED_BLOCK), Num(0)}, Find(100001));
    const int32_t index = Save();
    Load(index);
    CInstance* changed = Find(100001);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->m_objectIndex, SAVED_BLOCK);
    // The changed actor and the original block. The loaded instance must be counted under the
    // object it has now, and no longer under the actor.
    EXPECT_EQ(objcheck::Real("instance_number", {Num(SAVED_BLOCK)}, changed), 2.0);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(SAVED_ACTOR)}, changed), 0.0);
    Log().clear();
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"block:3:0:100001", "block:3:0:100002"}));
    EXPECT_EQ(objcheck::Real("instance_number", {Num(SAVED_BLOCK)}, changed), 2.0);
}

TEST_F(SavedGame, InstanceDestroyedInTheSavingStepIsGoneAfterTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    objcheck::Real("instance_destroy", {Num(100002)}, Find(100001));
    const int32_t index = Save();
    Load(index);
    Run_Frame();
    EXPECT_EQ(Find(100002), nullptr);
    // Only the actor is left on the active list, so the destroyed block is not merely hidden from
    // the search.
    EXPECT_EQ(g_RunRoom->m_active.count, 1);
}

namespace {

// Saves the game from its Destroy event, the first time only.
int32_t s_savedInDestroy = -1;
// Logs before the guard, so the second destruction, after the load, still leaves its entry without
// making another save.
void SaveInDestroy(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (s_savedInDestroy >= 0) return;
    s_savedInDestroy = Buffer_Create(16, buffer_grow, 1);
    Game_SaveBuffer(s_savedInDestroy);
}

struct SaveFromDestroy : SavedGame {};

}  // namespace

// Saved while its destruction was under way, the instance comes back live:
// no destruction is under way in the loaded game, and it can be destroyed.
TEST_F(SaveFromDestroy, InstanceSavedInItsDestroyEventCanBeDestroyedAfterTheLoad)
{
    // The static outlives a test run, and a value left from an earlier one would keep the event
    // from saving.
    s_savedInDestroy = -1;
    ObjectDef actor{"actor", -1, {{EVENT_DESTROY, 0, SaveInDestroy}}};
    ASSERT_NO_FATAL_FAILURE(LoadRooms({actor, ObjectDef{"block"}}));
    Run_Start();
    objcheck::Real("instance_destroy", {}, Find(100001));
    ASSERT_GE(s_savedInDestroy, 0);
    Load(s_savedInDestroy);
    CInstance* back = Find(100001);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100001)}), 1.0);
    Log().clear();
    objcheck::Real("instance_destroy", {}, back);
    // Exactly one entry: the Destroy event runs again for the loaded instance, and runs once.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:1:0:100001"}));
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100001)}), 0.0);
}

TEST_F(SavedGame, InstanceDeactivatedInTheSavingStepComesBackDeactivatedAndCanBeActivated)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    CInstance* actor = Find(100001);
    // Deactivated in this step: still on the active list when saved.
    objcheck::Real("instance_deactivate_object", {Num(100002)}, actor);
    const int32_t index = Save();
    Load(index);
    // The frame gives the pending deactivation time to be carried out, and the block must still be
    // absent afterwards.
    Run_Frame();
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100002)}, Find(100001)), 0.0);
    objcheck::Real("instance_activate_all", {}, Find(100001));
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100002)}, Find(100001)), 1.0);
    Log().clear();
    Run_Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001", "block:3:0:100002"}));
}

TEST_F(SavedGame, InstanceActivatedInTheSavingStepComesBackActive)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    objcheck::Real("instance_deactivate_object", {Num(100002)}, Find(100001));
    Run_Frame();
    // Confirms that the block has reached the inactive list, which the activation below depends on
    // to be still pending when the game is saved.
    ASSERT_NE(Find(100002, true), nullptr);
    // Activated in this step: still on the inactive list when saved.
    objcheck::Real("instance_activate_object", {Num(100002)}, Find(100001));
    const int32_t index = Save();
    Load(index);
    Log().clear();
    Run_Frame();
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(100002)}, Find(100001)), 1.0);
    // The block's Step already runs in the first frame after the load, with no further activation.
    EXPECT_EQ(Log(), (std::vector<std::string>{"actor:3:0:100001", "block:3:0:100002"}));
}
