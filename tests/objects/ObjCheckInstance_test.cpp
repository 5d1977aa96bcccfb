// instance_change and instance_copy through the built-in table: what the
// new object decides and what the instance keeps, the events and the object
// they run as, and a change asked for from the instance's own Destroy event;
// the sprite setter's frame test for indices beyond any integer.
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "core/Code_Variable.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

// The object the running event belongs to, with the log line.
std::vector<int32_t>& ChangeEventObjects()
{
    static std::vector<int32_t> objects;
    return objects;
}
void LogWithObject(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    ChangeEventObjects().push_back(self->m_objectIndex);
}

// From its own Destroy event the instance turns into object 1.
void ChangeFromDestroy(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    objcheck::Real("instance_change", {Num(1), Num(1)}, self);
}

enum : int32_t { CHANGE_FROM = 0, CHANGE_INTO = 1, CHANGE_DYING = 2 };

struct ChangeAndCopy : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;

    void SetUp() override
    {
        GameTest::SetUp();
        ChangeEventObjects().clear();
        const std::vector<EventDef> events = {{EVENT_CREATE, 0, LogWithObject},
                                              {EVENT_PRECREATE, 0, LogWithObject},
                                              {EVENT_DESTROY, 0, LogWithObject},
                                              {EVENT_CLEANUP, 0, LogWithObject}};
        ASSERT_TRUE(LoadGame({ObjectDef{"from", -1, events}, ObjectDef{"into", -1, events},
                              ObjectDef{"dying", -1, {{EVENT_DESTROY, 0, ChangeFromDestroy}}}}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        // "into" is solid, invisible and persistent, with its own sprite, mask and depth.
        CObjectType* into = Object_FindByIndex(CHANGE_INTO);
        into->m_flags = (into->m_flags & ~OBJECT_VISIBLE) | OBJECT_SOLID | OBJECT_PERSISTENT;
        into->m_spriteIndex = objcheck::SPRITE_PRECISE;
        into->m_maskIndex = objcheck::SPRITE_ROTATED;
        into->m_depth = -40;
        Object_FindByIndex(CHANGE_FROM)->m_spriteIndex = objcheck::SPRITE_BOX;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Path_FreeAll();
    }
    void TearDown() override
    {
        Function_Free();
        Path_FreeAll();
        sprites.reset();
        GameTest::TearDown();
    }
    static double Member(CInstance* i, const char* name)
    {
        const RValue* v = i->FindValueById(Code_Variable_Find(name));
        return v && (v->kind & KIND_MASK) == VALUE_NUMBER ? v->val : std::nan("");
    }
};

}  // namespace

TEST_F(ChangeAndCopy, ChangeTakesTheNewObjectsSettingsAndKeepsTheInstancesOwn)
{
    CInstance* i = Create(CHANGE_FROM, 30, 40);
    RValue_InitReal(i->SlotById(Code_Variable_Lookup("hp")), 7);
    i->SetAlarm(2, 9);
    i->SetDirection(90);
    i->SetSpeed(3);
    i->m_imageIndex = 1.5f;
    i->m_imageBlend = 0x00FF00;
    i->m_depth = 5;
    const int32_t id = i->m_id;
    Log().clear();
    ChangeEventObjects().clear();
    objcheck::Real("instance_change", {Num(CHANGE_INTO), Num(1)}, i);
    // The old object's Destroy and CleanUp, then the new one's PreCreate and Create.
    const std::string s = std::to_string(id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"from:1:0:" + s, "from:12:0:" + s, "into:14:0:" + s, "into:0:0:" + s}));
    EXPECT_EQ(ChangeEventObjects(), (std::vector<int32_t>{CHANGE_FROM, CHANGE_FROM, CHANGE_INTO, CHANGE_INTO}));
    EXPECT_EQ(i->m_objectIndex, CHANGE_INTO);
    EXPECT_EQ(i->m_spriteIndex, objcheck::SPRITE_PRECISE);
    EXPECT_EQ(i->m_maskIndex, objcheck::SPRITE_ROTATED);
    EXPECT_EQ(i->m_depth, 5);  // version-2 data: the instance keeps its depth
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_SOLID);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_VISIBLE);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_PERSISTENT);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DESTROYED);
    // Its own: id, place, motion, variables, alarms, image settings; the
    // image index fits the new sprite's two frames and stays.
    EXPECT_EQ(i->m_id, id);
    EXPECT_EQ(i->m_x, 30);
    EXPECT_EQ(i->m_y, 40);
    EXPECT_NEAR(i->m_vspeed, -3, 1e-5);
    EXPECT_EQ(Member(i, "hp"), 7);
    EXPECT_EQ(i->GetAlarm(2), 9);
    EXPECT_EQ(i->m_imageIndex, 1.5f);
    EXPECT_EQ(i->m_imageBlend, 0x00FF00u);

    // Into the same object: nothing happens; without events: only the change.
    Log().clear();
    objcheck::Real("instance_change", {Num(CHANGE_INTO), Num(1)}, i);
    EXPECT_TRUE(Log().empty());
    objcheck::Real("instance_change", {Num(CHANGE_FROM), Num(0)}, i);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(i->m_objectIndex, CHANGE_FROM);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_SOLID);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_VISIBLE);
}

TEST_F(ChangeAndCopy, ChangeFromTheInstancesOwnDestroyEventSkipsTheOldEvents)
{
    CInstance* i = Create(CHANGE_DYING);
    Log().clear();
    objcheck::Real("instance_destroy", {}, i);
    const std::string s = std::to_string(i->m_id);
    // Destroy has started: no second Destroy or CleanUp of the old object;
    // the new object's PreCreate and Create run, and the destruction goes on
    // with the CleanUp of the object the instance now has.
    EXPECT_EQ(Log(), (std::vector<std::string>{"dying:1:0:" + s, "into:14:0:" + s, "into:0:0:" + s, "into:12:0:" + s}));
    EXPECT_EQ(i->m_objectIndex, CHANGE_INTO);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
}

TEST_F(ChangeAndCopy, CopyTakesEveryFieldTheRecordAndMembersWithItsOwnId)
{
    CPath* path = Path_Data(Path_Add());
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    CInstance* a = Create(CHANGE_FROM, 5, 6);
    a->m_imageIndex = 1.25f;
    a->SetImageXScale(-2);
    a->m_imageAlpha = 0.5f;
    a->SetMaskIndex(objcheck::SPRITE_ROTATED);
    a->m_xStart = -1;
    a->m_yPrevious = -2;
    a->SetHSpeed(3);
    a->m_friction = 0.25f;
    a->m_gravity = 0.5f;
    a->SetAlarm(11, 4);
    a->StartPath(0, 2, 1, 0, true, 3);
    a->SetTimelineIndex(3);
    a->SetTimelinePosition(8);
    RValue_InitReal(a->SlotById(Code_Variable_Lookup("hp")), 9);
    const int32_t copyId = objcheck::Hit("instance_copy", {Num(0)}, a);
    CInstance* c = Instance_FindById(copyId);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->m_id, a->m_id);
    EXPECT_EQ(c->m_imageIndex, 1.25f);
    EXPECT_EQ(c->m_imageXScale, -2);
    EXPECT_EQ(c->m_imageAlpha, 0.5f);
    EXPECT_EQ(c->m_maskIndex, objcheck::SPRITE_ROTATED);
    EXPECT_EQ(c->m_xStart, -1);
    EXPECT_EQ(c->m_yPrevious, -2);
    EXPECT_EQ(c->m_hspeed, 3);
    EXPECT_EQ(c->m_speed, 3);
    EXPECT_EQ(c->m_friction, 0.25f);
    EXPECT_EQ(c->m_gravity, 0.5f);
    EXPECT_EQ(c->GetAlarm(11), 4);
    ASSERT_NE(c->m_pathTimeline, nullptr);
    EXPECT_NE(c->m_pathTimeline, a->m_pathTimeline);
    EXPECT_EQ(c->m_pathTimeline->pathIndex, 0);
    EXPECT_EQ(c->m_pathTimeline->pathSpeed, 2);
    EXPECT_EQ(c->m_pathTimeline->pathEndAction, 3);
    EXPECT_EQ(c->m_pathTimeline->pathStartX, 5);
    EXPECT_EQ(c->m_pathTimeline->timelineIndex, 3);
    EXPECT_EQ(c->m_pathTimeline->timelinePosition, 8);
    EXPECT_EQ(Member(c, "hp"), 9);
    // A member of the copy is its own.
    RValue_InitReal(c->SlotById(Code_Variable_Lookup("hp")), 1);
    EXPECT_EQ(Member(a, "hp"), 9);
    // The copy follows its path on its own.
    c->AdvancePath();
    EXPECT_EQ(a->m_pathTimeline->pathPosition, 0);
    EXPECT_GT(c->m_pathTimeline->pathPosition, 0);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(CHANGE_FROM)}), 2.0);
}

TEST_F(ChangeAndCopy, SpriteChangeResetsAnImageIndexBeyondItsFramesWhateverItsSize)
{
    CInstance* i = Create(CHANGE_FROM);
    struct Case {
        float index;
        float after;
    };
    // The new sprite has two frames: an index at or past 2 starts again at 0.
    for (Case c : {Case{1.75f, 1.75f}, Case{2, 0}, Case{5e9f, 0}, Case{1e20f, 0}, Case{3.4e38f, 0}}) {
        i->SetSpriteIndex(-1);
        i->m_imageIndex = c.index;
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        EXPECT_EQ(i->m_imageIndex, c.after) << c.index;
    }
}

namespace {

// Leaves a copy of itself behind when it is destroyed, the first time only.
int32_t s_copyLeftBehind = -1;
void CopyOnDestroy(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (s_copyLeftBehind < 0) s_copyLeftBehind = objcheck::Hit("instance_copy", {Num(0)}, self);
}

struct CopyFromDestroy : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        s_copyLeftBehind = -1;
        ASSERT_TRUE(LoadGame({ObjectDef{"phoenix", -1, {{EVENT_DESTROY, 0, CopyOnDestroy}}}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
};

}  // namespace

// The copy is a new instance: being made while the original is destroyed
// does not make it destroyed, or one whose destruction has begun.
TEST_F(CopyFromDestroy, ACopyMadeInADestroyEventCanBeDestroyedInItsTurn)
{
    CInstance* a = Create(0);
    objcheck::Real("instance_destroy", {}, a);
    ASSERT_GT(s_copyLeftBehind, 0);
    CInstance* copy = Instance_FindById(s_copyLeftBehind);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(copy->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_STARTED));
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(copy->m_id)}), 1.0);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(0)}), 1.0);
    Log().clear();
    objcheck::Real("instance_destroy", {Num(copy->m_id)});
    EXPECT_EQ(Log(), (std::vector<std::string>{"phoenix:1:0:" + std::to_string(copy->m_id)}));
    EXPECT_TRUE(copy->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(objcheck::Real("instance_exists", {Num(copy->m_id)}), 0.0);
}
