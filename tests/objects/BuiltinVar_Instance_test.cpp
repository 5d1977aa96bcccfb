// The instance built-in variables through the table: each family's setter
// rules, the depth queue, alarms by index, paths and time lines before and
// after their record exists, physics rows without a body.
#include <cmath>

#include "BuiltinVar_Support.h"
#include "objects/Instance.h"
#include "objects/Instance_Variables.h"
#include "runner/Run_FrameClock.h"

using namespace objtest;

namespace {

// Reads and writes instance variables by name through the built-in table and compares the results
// with the instance's own fields and flags. The fixture loads two objects, the second a child of
// the first, and tests create instances of them as needed. Several tests set global hooks for
// sprites, layers, tracking or bounding boxes; teardown clears these and the frame delta, since
// they outlive the fixture and would answer in later tests. Within a test the steps often build on
// each other, so the order of the writes matters.
struct InstanceVars : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    void TearDown() override
    {
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        g_pSpriteGetMetrics = nullptr;
        g_InstanceVariableServices = {};
        FrameClock_SetDelta(0);
        BuiltinVarTest::TearDown();
    }
};

}  // namespace

// Instance rows fill the table from 0 to 90 and the globals start at 91 with argument_relative.
// Adding or removing an instance row shifts that border, and the 91 here has to follow.
TEST_F(InstanceVars, RowsStartTheTableInOrder)
{
    EXPECT_EQ(Variable_BuiltIn_Find("x"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("drawn_by_sequence"), BuiltinGlobalsStart - 1);
    EXPECT_EQ(BuiltinGlobalsStart, 91);
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), BuiltinGlobalsStart);
}

TEST_F(InstanceVars, PositionAndStoredFloats)
{
    CInstance* i = Create(0, 10, 20);
    // Cleared by hand so that the check below can only pass if writing x marks the box again.
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    EXPECT_TRUE(Set("x", i, 30.5));
    EXPECT_EQ(i->m_x, 30.5f);
    EXPECT_EQ(i->m_y, 20.0f);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(Set("y", i, -4));
    EXPECT_EQ(Real("y", i), -4.0);
    // Pointers to members let one loop cover the rows that store the value as a plain float with
    // no further rule.
    struct {
        const char* name;
        float CInstance::*field;
    } fields[] = {{"xprevious", &CInstance::m_xPrevious}, {"yprevious", &CInstance::m_yPrevious},
                  {"xstart", &CInstance::m_xStart},       {"ystart", &CInstance::m_yStart},
                  {"friction", &CInstance::m_friction},   {"gravity", &CInstance::m_gravity},
                  {"gravity_direction", &CInstance::m_gravityDirection}, {"image_speed", &CInstance::m_imageSpeed},
                  {"image_index", &CInstance::m_imageIndex}};
    for (const auto& f : fields) {
        EXPECT_TRUE(Set(f.name, i, 0.1)) << f.name;
        EXPECT_EQ(i->*f.field, 0.1f) << f.name;
        // 0.1 has no exact binary form, so the float kept in the field reads back as 0.1f widened
        // to double, which differs from the double 0.1 that was written.
        EXPECT_EQ(Real(f.name, i), static_cast<double>(0.1f)) << f.name;
    }
    // A string is converted like any other value.
    RValue text;
    RValue_InitString(&text, "7");
    EXPECT_TRUE(SetValue("x", i, &text));
    RValue_Release(&text);
    EXPECT_EQ(i->m_x, 7.0f);
}

TEST_F(InstanceVars, DirectionAndSpeedAgainstHVSpeed)
{
    CInstance* i = Create(0);
    struct Case {
        const char* name;
        double value;
        double hspeed, vspeed, direction, speed;
    } cases[] = {
        {"hspeed", 3, 3, 0, 0, 3},
        {"vspeed", -4, 3, -4, 53.1301, 5},   // up and right
        {"speed", 10, 6, -8, 53.1301, 10},   // same direction, longer
        {"direction", 90, 0, -10, 90, 10},   // straight up
        {"direction", -90, 0, 10, 270, 10},  // wraps into 0..360
        {"direction", 720 + 180, -10, 0, 180, 10},
        {"speed", 0, 0, 0, 180, 0},
        {"vspeed", 2, 0, 2, 270, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        EXPECT_TRUE(Set(c.name, i, c.value));
        // The parts come from sines and cosines and the expected angle is given to four decimals,
        // so the comparison allows a small error.
        EXPECT_NEAR(Real("hspeed", i), c.hspeed, 1e-4);
        EXPECT_NEAR(Real("vspeed", i), c.vspeed, 1e-4);
        EXPECT_NEAR(Real("direction", i), c.direction, 1e-3);
        EXPECT_NEAR(Real("speed", i), c.speed, 1e-4);
    }
}

TEST_F(InstanceVars, IdentityAndReadOnlyRows)
{
    CInstance* i = Create(1);
    RValue v = Value("object_index", i);
    EXPECT_EQ(v.kind & KIND_MASK, VALUE_REF);
    // A reference carries its index in the low 32 bits of the value; the instance was created from
    // object 1.
    EXPECT_EQ(static_cast<int32_t>(v.v64 & 0xFFFFFFFF), 1);
    v = Value("id", i);
    EXPECT_EQ(v.kind & KIND_MASK, VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(v.v64 & 0xFFFFFFFF), i->m_id);
    // A plain struct running code has no id, and no instance fields to read.
    RValue s;
    ZBObjectBase* plain = RValue_SetNewStruct(&s);
    // The cast passes a struct where an instance is expected, as happens when a struct's method
    // runs. The rows have to tell the two apart before touching any instance field.
    EXPECT_EQ(Real("id", reinterpret_cast<CInstance*>(plain)), -1.0);
    RValue x = Value("x", reinterpret_cast<CInstance*>(plain));
    EXPECT_EQ(x.kind & KIND_MASK, VALUE_UNDEFINED);
    // The write counts as handled although it stores nothing, unlike the read-only rows below, for
    // which Set returns false.
    EXPECT_TRUE(Set("x", reinterpret_cast<CInstance*>(plain), 5));
    RValue_Release(&s);
    for (const char* ro : {"object_index", "id", "in_collision_tree", "managed", "bbox_left", "image_number",
                           "sprite_width", "path_index", "in_sequence", "delta_time", "phy_mass"})
        EXPECT_FALSE(Set(ro, i, 1)) << ro;
}

TEST_F(InstanceVars, FlagRules)
{
    CInstance* i = Create(0);
    // Under rule A, -0.6 rounds to -1 and sets the flag, while 0.5 rounds to the even 0 and clears
    // it. Under rule B the rounded value must reach 1: 0.6 does, but -1 does not, though rule A
    // would accept it.
    struct Case {
        const char* name;
        uint32_t flag;
        double value;
        bool set;
    } cases[] = {
        // Rule A: float, rounded, non-zero.
        {"solid", INSTANCE_SOLID, -1, true},       {"solid", INSTANCE_SOLID, 0.4, false},
        {"visible", INSTANCE_VISIBLE, -0.6, true}, {"visible", INSTANCE_VISIBLE, 0.5, false},
        {"persistent", INSTANCE_PERSISTENT, 2, true}, {"persistent", INSTANCE_PERSISTENT, 0, false},
        // Rule B: rounded, at least 1.
        {"timeline_running", INSTANCE_TIMELINE_RUNNING, 0.6, true},
        {"timeline_running", INSTANCE_TIMELINE_RUNNING, 0.4, false},
        {"timeline_running", INSTANCE_TIMELINE_RUNNING, -1, false},
        {"timeline_loop", INSTANCE_TIMELINE_LOOP, 1.5, true}, {"timeline_loop", INSTANCE_TIMELINE_LOOP, 0.5, false},
        {"drawn_by_sequence", INSTANCE_DRAWN_BY_SEQUENCE, 0, false},
        {"drawn_by_sequence", INSTANCE_DRAWN_BY_SEQUENCE, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        i->m_instanceFlags ^= c.flag;  // start from the opposite state
        // Whatever the flag was before, it now differs from the expected result, so a setter that
        // did nothing would fail.
        if (((i->m_instanceFlags & c.flag) != 0) == c.set) i->m_instanceFlags ^= c.flag;
        EXPECT_TRUE(Set(c.name, i, c.value));
        EXPECT_EQ((i->m_instanceFlags & c.flag) != 0, c.set);
        EXPECT_EQ(Real(c.name, i), c.set ? 1.0 : 0.0);
    }
}

// An instance leaves the collision tree on a write of 0 only when neither its object nor the whole
// game is tracked. The three writes of 0 try these in turn. Solid is already clear at the second
// and third, so the setter must apply the rule on every write and not just when the value changes.
TEST_F(InstanceVars, SolidSetMarksTheBoxAndClearingLeavesTheTreeWhenUntracked)
{
    CInstance* i = Create(0);
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    Set("solid", i, 1);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    // Set directly, with no real tree entry behind it; the test follows only the flag.
    i->m_instanceFlags |= INSTANCE_IN_COLLISION_TREE;
    i->m_pObject->m_flags |= OBJECT_COLLISION_TRACKED;
    Set("solid", i, 0);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);  // the type is tracked
    i->m_pObject->m_flags &= ~OBJECT_COLLISION_TRACKED;
    g_InstanceVariableServices.trackingAll = [] { return true; };
    Set("solid", i, 0);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);  // every instance is tracked
    // With no hook set, nothing counts as tracked game-wide, and the object's own flag is off as
    // well.
    g_InstanceVariableServices.trackingAll = nullptr;
    Set("solid", i, 0);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_IN_COLLISION_TREE);
}

TEST_F(InstanceVars, DepthIsQueuedOncePerChange)
{
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    // Settles the two creations first, so that the queue holds only what the writes below add.
    UpdateActiveLists();
    EXPECT_TRUE(Set("depth", a, 0));  // the current depth: nothing queued
    EXPECT_EQ(g_DepthChangeList.Count(), 0);
    Set("depth", a, 10);
    Set("depth", b, 5);
    // The second change of a adds no entry and keeps its place ahead of b; only the wanted depth
    // is replaced, so -3 is what reads back before the update.
    Set("depth", a, -3);
    ASSERT_EQ(g_DepthChangeList.Count(), 2);
    EXPECT_EQ(g_DepthChangeList[0], a);  // in the order of first change
    EXPECT_EQ(g_DepthChangeList[1], b);
    EXPECT_EQ(Real("depth", a), -3.0);
    UpdateActiveLists();
    EXPECT_EQ(g_DepthChangeList.Count(), 0);
}

// Indices 0 to 11 address their own alarm, and an index outside that range, or none at all, falls
// back to alarm 0.
TEST_F(InstanceVars, AlarmsByIndex)
{
    CInstance* i = Create(0);
    struct Case {
        int32_t index;
        int32_t alarm;  // the alarm it addresses
    } cases[] = {{0, 0}, {5, 5}, {11, 11}, {12, 0}, {-1, 0}, {NO_ARRAY_INDEX, 0}};
    // The value grows with each case because four of them share alarm 0: index 12 must replace the
    // 1 left by index 0 with 4, so a write that went astray cannot pass on an old value.
    int32_t v = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_TRUE(Set("alarm", i, v + 0.9, c.index));  // truncated
        EXPECT_EQ(i->GetAlarm(c.alarm), v);
        EXPECT_EQ(Real("alarm", i, c.index), v);
        ++v;
    }
}

TEST_F(InstanceVars, ImageRows)
{
    // Only sprite 2 exists, but the frame count and metrics hooks answer for any index. The width
    // of 0 for sprite 7 further down therefore has to come from the check that the sprite exists.
    g_pSpriteExists = [](int32_t s) { return s == 2; };
    g_pSpriteFrameCount = [](int32_t) { return 4; };
    g_pSpriteGetMetrics = [](int32_t, SpriteMetrics* m) {
        *m = {32, 16, 8, 4};
        return true;
    };
    CInstance* i = Create(0);
    EXPECT_TRUE(Set("sprite_index", i, 2));
    EXPECT_EQ(i->m_spriteIndex, 2);
    EXPECT_EQ(Real("image_number", i), 4.0);
    Set("image_xscale", i, 2);
    Set("image_yscale", i, -0.5);
    // Sizes and offsets are the sprite's own times the signed scale: 32 * 2 = 64 and 16 * -0.5 =
    // -8, then 8 * 2 = 16 and 4 * -0.5 = -2.
    EXPECT_EQ(Real("sprite_width", i), 64.0);
    EXPECT_EQ(Real("sprite_height", i), -8.0);
    EXPECT_EQ(Real("sprite_xoffset", i), 16.0);
    EXPECT_EQ(Real("sprite_yoffset", i), -2.0);
    Set("sprite_index", i, 7);  // out of range is allowed; no sprite reads 0
    EXPECT_EQ(i->m_spriteIndex, 7);
    EXPECT_EQ(Real("sprite_width", i), 0.0);
    Set("mask_index", i, 3);
    EXPECT_EQ(i->m_maskIndex, 3);

    // image_single: negative animates again, otherwise a fixed frame.
    Set("image_index", i, 1);
    // Reads -1 while the instance animates, and the frame number once a fixed frame has set the
    // speed to 0.
    EXPECT_EQ(Real("image_single", i), -1.0);
    Set("image_single", i, -5);
    EXPECT_EQ(i->m_imageSpeed, 1.0f);
    // Going back to animation leaves the current frame alone; only the speed changes.
    EXPECT_EQ(i->m_imageIndex, 1.0f);
    Set("image_single", i, 2);
    EXPECT_EQ(i->m_imageIndex, 2.0f);
    EXPECT_EQ(i->m_imageSpeed, 0.0f);
    EXPECT_EQ(Real("image_single", i), 2.0);

    // Alpha and blend keep the simple-draw flag current.
    Set("image_xscale", i, 1);
    // Both scales return to 1 first, so that alpha alone decides the flag in the next checks.
    Set("image_yscale", i, 1);
    Set("image_alpha", i, 0.5);
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    Set("image_alpha", i, 1);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    Set("image_blend", i, 255);
    EXPECT_EQ(Real("image_blend", i), 255.0);
    // The blend clears the flag even though alpha is back at 1.
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    Set("image_angle", i, 45);
    EXPECT_EQ(i->m_imageAngle, 45.0f);
}

// Until something is written there is no path and time line record, and reads give fixed defaults
// without creating one. The first write creates it with starting values of its own, so path_scale
// goes from 1 to 0 and timeline_speed from -1 to 1, although neither was assigned.
TEST_F(InstanceVars, PathAndTimelineRecordDefaults)
{
    CInstance* i = Create(0);
    EXPECT_EQ(Real("path_scale", i), 1.0);
    EXPECT_EQ(Real("timeline_speed", i), -1.0);
    EXPECT_EQ(Real("timeline_position", i), -1.0);
    EXPECT_EQ(Real("timeline_index", i), -1.0);
    RValue p = Value("path_index", i);
    EXPECT_EQ(p.kind & KIND_MASK, VALUE_REF);
    EXPECT_EQ(static_cast<int32_t>(p.v64 & 0xFFFFFFFF), -1);
    EXPECT_EQ(i->m_pathTimeline, nullptr);

    Set("path_speed", i, 3);
    EXPECT_EQ(Real("path_scale", i), 0.0);  // the record starts with scale 0
    EXPECT_EQ(Real("timeline_speed", i), 1.0);
    Set("path_position", i, 1.5);
    EXPECT_EQ(Real("path_position", i), 1.0);  // clamped
    Set("path_positionprevious", i, -2);
    EXPECT_EQ(Real("path_positionprevious", i), 0.0);
    Set("path_endaction", i, 2.5);
    EXPECT_EQ(Real("path_endaction", i), 2.0);  // ties to even
    Set("timeline_index", i, 3.5);
    // Rounding ties go to the even number, so 3.5 becomes 4 where 2.5 above became 2.
    EXPECT_EQ(Real("timeline_index", i), 4.0);

    // A fresh instance shows that a time line write creates the record just as a path write does.
    CInstance* j = Create(0);
    Set("timeline_index", j, 1);
    EXPECT_EQ(Real("timeline_speed", j), 1.0);
}

TEST_F(InstanceVars, LayerAndBoundingBoxUseTheirModules)
{
    CInstance* i = Create(0);
    EXPECT_EQ(Real("layer", i), -1.0);
    // Static so that the hooks below, which capture nothing, can still reach it; it is cleared
    // because it keeps its contents if the test runs again in the same process.
    static std::vector<std::string> calls;
    calls.clear();
    // Layer 7 is of kind 1, layer 8 is dynamic, and any other id has no layer.
    g_InstanceVariableServices.layerKind = [](int32_t id) { return id == 7 ? 1 : (id == 8 ? 2 : 0); };
    g_InstanceVariableServices.layerRemoveInstance = [](CInstance*, int32_t) { calls.push_back("remove"); };
    g_InstanceVariableServices.layerAddInstance = [](int32_t id, CInstance*) {
        calls.push_back("add " + std::to_string(id));
    };
    // The id is truncated, so 7.9 selects layer 7.
    Set("layer", i, 7.9);
    EXPECT_EQ(Real("layer", i), 7.0);
    Set("layer", i, 8);
    EXPECT_EQ(Real("layer", i), -1.0);  // a dynamic layer reads -1
    Set("layer", i, 99);
    EXPECT_EQ(i->m_layerId, 99);
    EXPECT_EQ(Real("layer", i), -1.0);
    // Each change removes the instance from its old layer first, even when it had none. The last
    // one, to 99, has no add after it because no such layer exists, though the id is still stored.
    EXPECT_EQ(calls, (std::vector<std::string>{"remove", "add 7", "remove", "add 8", "remove"}));

    g_InstanceVariableServices.computeBoundingBox = [](CInstance* inst, bool) {
        inst->m_bboxLeft = inst->m_x - 1;
        inst->m_bboxRight = inst->m_x + 1;
        // The hook clears the mark itself, as the box is now current. Writing x below sets it
        // again, and that makes the next read of bbox_left call the hook.
        inst->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    };
    Set("x", i, 50);
    EXPECT_EQ(Real("bbox_left", i), 49.0);
    EXPECT_EQ(Real("bbox_right", i), 51.0);
}

// A box read after a move in the same step is the moved one (an instance
// with no sprite has its position as its box).
TEST_F(InstanceVars, ABoxReadAfterAMoveIsTheMovedOne)
{
    CInstance* i = Create(0, 10, 20);
    // This read works out the box at the old place, so the reads after the move would still give
    // 10 if the writes did not mark it as out of date.
    EXPECT_EQ(Real("bbox_left", i), 10.0);
    Set("x", i, 50);
    Set("y", i, -30);
    EXPECT_EQ(Real("bbox_left", i), 50.0);
    EXPECT_EQ(Real("bbox_right", i), 50.0);
    EXPECT_EQ(Real("bbox_top", i), -30.0);
    EXPECT_EQ(Real("bbox_bottom", i), -30.0);
}

TEST_F(InstanceVars, EngineValuesIgnoreSelf)
{
    FrameClock_SetDelta(16667);
    // Self is null here, so these rows must not look at it.
    EXPECT_EQ(Real("delta_time", nullptr), 16667.0);
    EXPECT_EQ(Real("webgl_enabled", nullptr), 1.0);
    RValue m = Value("iap_data", nullptr);
    EXPECT_EQ(m.kind & KIND_MASK, VALUE_REF);
    // A reference holding -1 refers to nothing; async_load reads the same way.
    EXPECT_EQ(static_cast<int32_t>(m.v64 & 0xFFFFFFFF), -1);
    m = Value("async_load", nullptr);
    EXPECT_EQ(static_cast<int32_t>(m.v64 & 0xFFFFFFFF), -1);
}

TEST_F(InstanceVars, PhysicsRowsWithoutBodyOrWorld)
{
    CInstance* i = Create(0);
    RValue v = Value("phy_rotation", i);
    EXPECT_EQ(v.kind & KIND_MASK, VALUE_UNDEFINED);
    // Reading a body property without a body quietly gives undefined, while writing it raises a
    // script error that names the object.
    EXPECT_EQ(ReportOf([&] { Set("phy_rotation", i, 1); }),
              "Can not set the physics property for object \"base\", as physics have not been enabled for this "
              "object.");
    // World rows: no world in the room refuses first.
    EXPECT_EQ(ReportOf([&] { Set("phy_position_x", i, 1); }),
              "Can not set any physics properties as physics has not been in this room.");
    // Contact rows: no world reads undefined; a negative index in a world reports.
    v = Value("phy_col_normal_x", i, -1);
    EXPECT_EQ(v.kind & KIND_MASK, VALUE_UNDEFINED);
    // Only the address is needed, to make the room appear to have a world: the negative index is
    // refused before the world is used. It is a local, so the room's pointer must be cleared again
    // before the test ends.
    int world = 0;
    room->m_physicsWorld = &world;
    // The same read gave undefined a moment ago without a report, so the check for a world comes
    // before the check of the index.
    EXPECT_EQ(ReportOf([&] { Value("phy_col_normal_x", i, -1); }), "Invalid index passed to phy_col_normal_x -1");
    room->m_physicsWorld = nullptr;
    // Without a room, world rows ignore writes.
    g_RunRoom = nullptr;
    EXPECT_TRUE(Set("phy_position_x", i, 1));
    // Put back so that teardown finds the current room as the fixture left it.
    g_RunRoom = room;
}
