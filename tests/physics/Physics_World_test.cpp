// Room worlds: the physics fields of a packed room made into a world (and
// into the copy of a running room), the frame step with its sub-steps and
// write-back, the contact records and their events, sensors, and the 32
// collision categories.
#include <cmath>
#include <cstring>

#include "PhysicsGame.h"
#include "core/Variable_BuiltIn.h"
#include "physics/Physics_Draw.h"
#include "runner/Run_Frame.h"
#include "runner/Run_RoomTable.h"

using namespace objtest;
using namespace phytest;

namespace {

// Packs one room, writes the physics fields into its record and loads it.
bool LoadPhysicsRoom(uint8_t bytecodeVersion, int32_t on, float gx, float gy, float scale)
{
    PackGame g;
    g.header.bytecodeVersion = bytecodeVersion;
    g.header.projectName = "PhysicsRoom";
    PackRoom r;
    r.name = "rm_physics";
    r.speed = 30;
    g.rooms.push_back(r);
    static std::vector<uint8_t> file;
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    // The room chunk: a list of record offsets; the fields sit at 56 to 87.
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size = 0;
        memcpy(&size, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0) {
            uint32_t record = 0;
            memcpy(&record, &file[at + 12], 4);
            memcpy(&file[record + 56], &on, 4);
            memcpy(&file[record + 76], &gx, 4);
            memcpy(&file[record + 80], &gy, 4);
            memcpy(&file[record + 84], &scale, 4);
            break;
        }
        at += 8 + size;
    }
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    if (!Code_Load(file.data(), uint32_t(file.size())) || !LoadGameChunks(file.data(), uint32_t(file.size())))
        return false;
    // The room list is the runner's chunk.
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t len = 0;
        memcpy(&len, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0)
            return Room_LoadChunk(WadChunk{Wad_Tag("ROOM"), at + 8, len, file.data() + at + 8});
        at += 8 + len;
    }
    return false;
}

using PhysicsWorldTest = PhysicsTest;

TEST_F(PhysicsWorldTest, PackedRoomMakesItsWorldAndTheRunningCopyGetsOne)
{
    ASSERT_TRUE(LoadPhysicsRoom(17, 1, 0.5f, 9.8f, 0.05f));
    CRoom* asset = Room_Get(0);
    ASSERT_NE(asset, nullptr);
    EXPECT_TRUE(asset->m_physicsOn);
    EXPECT_EQ(asset->m_physicsGravityX, 0);  // truncated
    EXPECT_EQ(asset->m_physicsGravityY, 9);
    auto* w = Physics_RoomWorld(asset);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->m_pixelsToMetres, 0.05f);
    // The game speed with version-2 data, else the room speed.
    EXPECT_EQ(w->m_updateSpeed, g_GameHeader.version2 ? int32_t(g_GameHeader.gameSpeed) : 30);
    EXPECT_EQ(w->m_world.GetGravity(), b2Vec2(0, 9));

    CRoom copy;
    copy.InitFromDefinition(asset, false, nullptr);
    auto* c = Physics_RoomWorld(&copy);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, w);
    EXPECT_FLOAT_EQ(c->m_pixelsToMetres, 0.05f);
    EXPECT_EQ(c->m_world.GetGravity(), b2Vec2(0, 9));
    EXPECT_EQ(copy.m_physicsGravityY, 9);
}

TEST_F(PhysicsWorldTest, PhysicsFieldsBeforeVersionSixAreNotRead)
{
    ASSERT_TRUE(LoadPhysicsRoom(5, 1, 0, 10, 0.1f));
    ASSERT_NE(Room_Get(0), nullptr);
    EXPECT_FALSE(Room_Get(0)->m_physicsOn);
    EXPECT_EQ(Room_Get(0)->m_physicsWorld, nullptr);
}

TEST_F(PhysicsWorldTest, SubStepsFollowTheUpdateSpeedAndWriteBackTheInstance)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_ball")}));
    CPhysicsWorld* w = MakeWorld();
    w->SetGravity(0, 10);
    CInstance* ball = Create(0, 100, 100);
    ASSERT_EQ(Call("physics_fixture_bind", {Num(Box(8, 8, 1)), Num(ball->m_id)}, ball), 0);
    // 60 steps a second at 30 frames: two steps of 1/60 s, v = 10/60 m/s each.
    Step(30);
    const float v = 2 * 10.0f / 60.0f;
    EXPECT_NEAR(Body(ball)->body->GetLinearVelocity().y, v, 1e-4);
    EXPECT_NEAR(ball->m_y, 100 + (10.0f / 60 / 60 + v / 60) / 0.1f, 1e-3);
    EXPECT_FLOAT_EQ(Body(ball)->previousY, 10.0f);
    // Paused: nothing moves.
    Call("physics_pause_enable", {Num(1)});
    const float y = ball->m_y;
    Step(30);
    EXPECT_EQ(ball->m_y, y);
}

// Two boxes pressed together over a frame of two sub-steps.
TEST_F(PhysicsWorldTest, RestingPairGivesOneRecordOfTwoManifoldsAndOneEventEach)
{
    static int32_t manifolds = 0, points = 0;
    static float pointY = 0, normalY = 0;
    static bool pastTheEnd = true;
    manifolds = points = 0;
    auto logged = [](CInstance* self, CInstance* other) {
        LogEvent(self, other);
        manifolds = Physics_CurrentWorld()->m_currentContact->count;
        points = PhysicsCollision_GetPointCount(self);
        float x = 0;
        PhysicsCollision_GetPoint(self, 3, &x, &pointY);  // the second manifold's second point
        PhysicsCollision_GetNormal(self, 3, &x, &normalY);
        pastTheEnd = PhysicsCollision_GetPoint(self, 4, &x, &x);
    };
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, logged}}),
                          ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, logged}})}));
    PressBoxOnFloor();
    EXPECT_EQ(Log().size(), 2u);  // one event on each side
    EXPECT_EQ(manifolds, 2);
    EXPECT_EQ(points, 4);
    EXPECT_NEAR(pointY, 92, 0.5);  // where the boxes meet, in pixels
    EXPECT_FLOAT_EQ(std::fabs(normalY), 1);
    EXPECT_FALSE(pastTheEnd);
    EXPECT_EQ(Physics_CurrentWorld()->m_contacts.Count(), 0);
}

// A contact row read through the variable table as compiled code reads it
// (NaN when it is not a number).
double ReadContactRow(CInstance* self, const char* name, int32_t index)
{
    RValue r;
    RValue_InitUnset(&r);
    Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), index, &r);
    const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
    RValue_Release(&r);
    return d;
}

// phy_collision_points is a plain read-only count: compiled code reads it
// with no index, inside a collision event (the pair's points) and outside one
// (0); only the indexed contact rows refuse a missing index.
struct PhysicsContactRowTest : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();  // the variable rows are attached with the built-ins
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
};

TEST_F(PhysicsContactRowTest, CollisionPointCountReadsAsAPlainVariable)
{
    static std::string inEventReport, indexedReport;
    static double inEvent = -1;
    inEventReport = indexedReport = "<none>";
    auto counted = [](CInstance* self, CInstance* other) {
        LogEvent(self, other);
        inEventReport = ReportOf([&] { inEvent = ReadContactRow(self, "phy_collision_points", NO_ARRAY_INDEX); });
        indexedReport = ReportOf([&] { ReadContactRow(self, "phy_collision_x", NO_ARRAY_INDEX); });
    };
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, counted}}), ObjectDef("obj_b")}));
    CInstance* top = PressBoxOnFloor();
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(inEventReport, "");
    EXPECT_EQ(inEvent, 4);  // two manifolds of two points
    EXPECT_EQ(indexedReport, "Invalid index passed to phy_collision_x -2147483648");
    double count = -1;
    const std::string outside = ReportOf([&] { count = ReadContactRow(top, "phy_collision_points", NO_ARRAY_INDEX); });
    EXPECT_EQ(outside, "");
    EXPECT_EQ(count, 0);
}

// A fixture removed inside an event is cleared from the record being
// performed too: after it the instance matches the pair no more, even once a
// new fixture has taken the removed one's memory.
TEST_F(PhysicsContactRowTest, FixtureRemovedInTheEventLeavesThePair)
{
    static std::vector<double> before, after;
    before.clear();
    after.clear();
    auto rebound = [](CInstance* self, CInstance* other) {
        LogEvent(self, other);
        before.push_back(ReadContactRow(self, "phy_collision_points", NO_ARRAY_INDEX));
        CallBuiltin("physics_remove_fixture", {Num(self->m_id), Num(0)}, self, other);
        RValue f = CallBuiltin("physics_fixture_create", {});
        CallBuiltin("physics_fixture_set_box_shape", {Num(f.val), Num(8), Num(8)});
        CallBuiltin("physics_fixture_bind", {Num(f.val), Num(-1)}, self, other);
        after.push_back(ReadContactRow(self, "phy_collision_points", NO_ARRAY_INDEX));
    };
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, rebound}})}));
    UsePhysics();
    MakeWorld();
    CInstance* a = Create(0, 100, 100);
    Create(0, 104, 100);
    Call("physics_fixture_bind", {Num(Box(8, 8, 1)), Num(0)}, a);
    Step();
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_GT(before[0], 0);
    EXPECT_GT(before[1], 0);  // still one of the pair by its own fixture
    EXPECT_EQ(after, (std::vector<double>{0, 0}));
}

TEST_F(PhysicsWorldTest, SensorPairHasEventsOnlyInTheFrameTheOverlapStarts)
{
    static int32_t points = -1;
    auto logged = [](CInstance* self, CInstance* other) {
        LogEvent(self, other);
        points = PhysicsCollision_GetPointCount(self);
    };
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, logged}}),
                          ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, logged}})}));
    UsePhysics();
    MakeWorld();
    CInstance* a = Create(0, 100, 100);
    CInstance* b = Create(1, 104, 100);
    const int32_t sensor = Box(8, 8, 1);
    Call("physics_fixture_set_sensor", {Num(sensor), Num(1)});
    Call("physics_fixture_bind", {Num(sensor), Num(a->m_id)}, a);
    Call("physics_fixture_bind", {Num(Box(8, 8, 0)), Num(b->m_id)}, b);
    Step();
    EXPECT_EQ(Log().size(), 2u);
    EXPECT_EQ(points, 0);
    Step();
    Step();
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(PhysicsWorldTest, TheThirtyThirdObjectGetsNoCategory)
{
    std::vector<std::optional<ObjectDef>> objects;
    for (int32_t k = 0; k < 33; ++k)
        objects.push_back(ObjectDef("obj_" + std::to_string(k), -1, {{EVENT_COLLISION, k, LogEvent}}));
    ASSERT_TRUE(LoadGame(objects));
    UsePhysics();
    CPhysicsWorld* w = MakeWorld();
    for (int32_t k = 0; k < 32; ++k) EXPECT_EQ(w->AssignCollisionCategory(k), k);
    EXPECT_EQ(ReportOf([&] { w->AssignCollisionCategory(32); }),
              "Unable to assign a collision category for object obj_32.\nConsider using parenting to reduce "
              "collision overheads where possible.");
    EXPECT_EQ(w->AssignCollisionCategory(40), -1);  // no partners: no slot, no message
}

// Twenty objects each colliding only with itself: the slots past 16 bits
// keep their own pairs apart.
TEST_F(PhysicsWorldTest, TwentyObjectsCollideOnlyInTheirOwnCategories)
{
    std::vector<std::optional<ObjectDef>> objects;
    for (int32_t k = 0; k < 20; ++k)
        objects.push_back(ObjectDef("obj_" + std::to_string(k), -1, {{EVENT_COLLISION, k, LogEvent}}));
    ASSERT_TRUE(LoadGame(objects));
    UsePhysics();
    MakeWorld();
    const int32_t box = Box(8, 8, 1);
    for (int32_t k = 0; k < 20; ++k) {
        // Two of the same object overlap, and overlap the next object's pair.
        for (float x : {100.0f + k * 12, 106.0f + k * 12}) {
            CInstance* i = Create(k, x, 100);
            Call("physics_fixture_bind", {Num(box), Num(i->m_id)}, i);
        }
    }
    Step();
    ASSERT_EQ(Log().size(), 40u);
    for (const std::string& line : Log()) {
        // "<object>:4:<sub>:<id>": every event names its own object.
        const std::string object = line.substr(0, line.find(':'));
        const std::string sub = line.substr(line.find(":4:") + 3, line.rfind(':') - line.find(":4:") - 3);
        EXPECT_EQ(object, "obj_" + sub) << line;
    }
}

// A child whose collisions are all its parent's shares the parent's slot;
// one with a collision of its own gets its own.
TEST_F(PhysicsWorldTest, ChildSharesTheParentCategoryOnlyForEqualPartners)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_parent", -1, {{EVENT_COLLISION, 3, LogEvent}}), ObjectDef("obj_same", 0),
                          ObjectDef("obj_other", 0, {{EVENT_COLLISION, 4, LogEvent}}), ObjectDef("obj_wall"),
                          ObjectDef("obj_rock")}));
    UsePhysics();
    CPhysicsWorld* w = MakeWorld();
    const int32_t parent = w->AssignCollisionCategory(0);
    EXPECT_EQ(w->AssignCollisionCategory(1), parent);
    const int32_t own = w->AssignCollisionCategory(2);
    EXPECT_NE(own, parent);
}

}  // namespace

namespace {

// In a room with a world the frame's update moves nothing by its speed and
// runs no ordinary collision pass: the world steps instead.
TEST_F(PhysicsWorldTest, FrameUpdateStepsTheWorldInPlaceOfMotion)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, LogEvent}})}));
    UsePhysics();
    MakeWorld()->SetGravity(0, 10);
    CInstance* body = Create(0, 100, 100);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(-1)}, body);
    CInstance* bare = Create(0, 300, 100);  // overlaps nothing with a body
    CInstance* twin = Create(0, 300, 100);
    bare->m_hspeed = twin->m_hspeed = 5;
    Run_Update();
    EXPECT_EQ(bare->m_x, 300);
    EXPECT_EQ(twin->m_x, 300);
    EXPECT_GT(body->m_y, 100);
    EXPECT_TRUE(Log().empty());  // no body-less collision events
}

// The world's debug picture goes to the drawing hooks in pixels, only for
// the flags given, once.
struct DebugRecorder {
    struct Item {
        char kind;  // 'l' line, 't' triangle, 'e' ellipse
        float p[6];
        int32_t colour;
    };
    static inline std::vector<Item> items;
    DebugRecorder()
    {
        items.clear();
        g_PhysicsDrawHooks.line = [](float x1, float y1, float x2, float y2, int32_t c) {
            items.push_back({'l', {x1, y1, x2, y2, 0, 0}, c});
        };
        g_PhysicsDrawHooks.triangle = [](float x1, float y1, float x2, float y2, float x3, float y3, int32_t c) {
            items.push_back({'t', {x1, y1, x2, y2, x3, y3}, c});
        };
        g_PhysicsDrawHooks.ellipse = [](float x1, float y1, float x2, float y2, bool, int32_t c) {
            items.push_back({'e', {x1, y1, x2, y2, 0, 0}, c});
        };
    }
    ~DebugRecorder() { g_PhysicsDrawHooks = PhysicsDrawHooks{}; }
    static std::string Kinds()
    {
        std::string k;
        for (const Item& i : items) k += i.kind;
        return k;
    }
};

TEST_F(PhysicsTest, WorldDebugDrawingFollowsTheFlags)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(-1)}, a);
    DebugRecorder r;
    struct Case {
        int32_t flags;
        const char* kinds;
    };
    // Shapes: a box as two filled triangles; centre of mass: the two axes;
    // bounding box: four lines; joints (none here), 16 and 32: nothing.
    const Case cases[] = {{1, "tt"}, {4, "ll"}, {8, "llll"}, {2, ""}, {16 | 32, ""}, {1 | 4, "ttll"}};
    for (const Case& c : cases) {
        DebugRecorder::items.clear();
        Call("physics_world_draw_debug", {Num(c.flags)});
        EXPECT_EQ(DebugRecorder::Kinds(), c.kinds) << "flags " << c.flags;
    }
    DebugRecorder::items.clear();
    Call("physics_world_draw_debug", {Num(1 | 4)});
    // The box's corners in pixels, in Box2D's colour for an awake body
    // (0.9, 0.7, 0.7) turned to bytes by 256 and truncated.
    const auto& t = DebugRecorder::items[0];
    EXPECT_NEAR(t.p[0], 96, 1e-3);
    EXPECT_NEAR(t.p[1], 46, 1e-3);
    EXPECT_NEAR(t.p[2], 104, 1e-3);
    EXPECT_NEAR(t.p[3], 46, 1e-3);
    EXPECT_EQ(t.colour, 230 | (179 << 8) | (179 << 16));
    // The x axis 0.4 m (4 pixels) long in red, the y axis in blue.
    const auto& x = DebugRecorder::items[2];
    const auto& y = DebugRecorder::items[3];
    EXPECT_NEAR(x.p[2] - x.p[0], 4, 1e-3);
    EXPECT_EQ(x.colour, 0xFF);
    EXPECT_NEAR(y.p[3] - y.p[1], 4, 1e-3);
    EXPECT_EQ(y.colour, 0xFF0000);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), 1);
}

TEST_F(PhysicsTest, InstanceDebugDrawingShowsItsFixturesAndJoints)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    CInstance* b = Create(0, 160, 50);
    CInstance* none = Create(0, 10, 10);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(-1)}, a);
    const int32_t circle = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(circle), Num(5)});
    Call("physics_fixture_bind_ext", {Num(circle), Num(-1), Num(20), Num(0)}, a);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(-1)}, b);
    Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(0), Num(0), Num(0),
                                           Num(0), Num(0), Num(0), Num(0)});
    DebugRecorder r;
    Call("physics_draw_debug", {}, a);
    // The fixtures newest first (the circle over its square, the box's four
    // sides), then the joint's cross.
    EXPECT_EQ(DebugRecorder::Kinds(), "e" "llll" "ll");
    const auto& e = DebugRecorder::items[0];
    EXPECT_NEAR(e.p[0], 115, 1e-3);
    EXPECT_NEAR(e.p[2], 125, 1e-3);
    const auto& cross = DebugRecorder::items[5];
    EXPECT_NEAR(cross.p[0], 128, 1e-3);
    EXPECT_NEAR(cross.p[3], 52, 1e-3);
    for (const auto& item : DebugRecorder::items) EXPECT_EQ(item.colour, PHYSICS_DRAW_CURRENT);
    // A rope (a distance joint to Box2D) is not drawn; a distance joint is a
    // line between its anchors.
    Call("physics_joint_rope_create",
         {Num(a->m_id), Num(b->m_id), Num(100), Num(50), Num(160), Num(50), Num(80), Num(0)});
    DebugRecorder::items.clear();
    Call("physics_draw_debug", {}, a);
    EXPECT_EQ(DebugRecorder::Kinds(), "e" "llll" "ll");
    Call("physics_joint_distance_create", {Num(a->m_id), Num(b->m_id), Num(100), Num(40), Num(160), Num(40), Num(0)});
    DebugRecorder::items.clear();
    Call("physics_draw_debug", {}, a);
    ASSERT_EQ(DebugRecorder::Kinds(), "e" "llll" "lll");
    const auto& span = DebugRecorder::items[5];  // the newest joint first
    EXPECT_NEAR(span.p[0], 100, 1e-3);
    EXPECT_NEAR(span.p[2], 160, 1e-3);
    // No body: nothing drawn and nothing reported.
    DebugRecorder::items.clear();
    EXPECT_EQ(ReportOf([&] { Call("physics_draw_debug", {}, none); }), "");
    EXPECT_TRUE(DebugRecorder::items.empty());
}

}  // namespace
