// Asset built-ins seen from a script: particle system assets by name and by
// their tags, and rooms made at run time (added or copied, then edited) that
// the game then goes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "RoomGame.h"
#include "core/Array.h"
#include "core/Assets.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Data.h"
#include "physics/Physics_Step.h"
#include "physics/Physics_World.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"

namespace {

using CheckV = ds_test::V;

// Calls asset and room built-ins by name through this helper and checks the engine state they
// leave. The particle fixture packs a small game into memory, loads it, and queries names,
// references and tags. The room fixture loads two rooms, starts the game, edits rooms through
// built-ins, then uses room_goto and a frame to enter them. RunningInstances turns the running
// room into sorted rows for comparison. A further fixture adds physics hooks, so that room_assign
// can be tested on a room with a world.
CheckV AssetCheck_Call(const char* name, std::vector<CheckV> args = {}) { return ds_test::Call(name, std::move(args)); }

// A reference packs its type above its index in 64 bits. The cast to unsigned comes before the
// shift so that no sign bits are brought down.
uint32_t AssetCheck_RefType(const CheckV& v) { return static_cast<uint32_t>(static_cast<uint64_t>(v.v.v64) >> 32); }

struct AssetCheckParticleTest : LoaderFixture {
    // A member, not a local of the test, so the loaded bytes stay in memory until TearDown has
    // finished.
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        // Particle state is global, so it is reset on both sides of the test: leftovers would
        // upset the count of 2 and the indices checked below.
        Particle_ResetAll();
    }
    void TearDown() override
    {
        LoaderFixture::TearDown();
        Particle_ResetAll();
        Object_FreeTable();
    }
};

// Particle system assets are kind 13: found by name (first index first),
// named back for the tag queries.
TEST_F(AssetCheckParticleTest, ParticleSystemAssetsAreFoundByNameAndCarryTags)
{
    PackGame g;
    g.header.projectName = "Particles";
    g.header.majorVersion = 2;
    PackParticleEmitter e;
    e.name = "pe_spark";
    g.particleEmitters = {e};
    PackParticleSystem first, second;
    first.name = "ps_stars";
    // An index into g.particleEmitters, not a count: both systems use pe_spark, the emitter at 0.
    first.emitters = {0};
    second.name = "ps_smoke";
    second.emitters = {0};
    g.particleSystems = {first, second};
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    Object_InitTable();
    // The loaders have to be registered before LoadPasses, which is what brings the particle
    // chunks in.
    Particle_RegisterChunkLoaders();
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    ASSERT_EQ(ParticleSystemAsset_Count(), 2);

    CheckV ref = AssetCheck_Call("asset_get_index", {CheckV("ps_smoke")});
    ASSERT_EQ(ref.Kind(), VALUE_REF);
    // With kind 13 the upper half must be 0x100000D. The lower half is the index, 1 for ps_smoke
    // because it was packed second.
    EXPECT_EQ(AssetCheck_RefType(ref), 0x1000000u + ASSET_PARTICLE_SYSTEM);
    EXPECT_EQ(ref.Index(), 1);
    EXPECT_EQ(AssetCheck_Call("asset_get_type", {CheckV("ps_stars")}).Num(), ASSET_PARTICLE_SYSTEM);
    EXPECT_EQ(AssetCheck_Call("asset_get_type", {CheckV("ps_none")}).Num(), -1);
    EXPECT_STREQ(Asset_GetName(0, ASSET_PARTICLE_SYSTEM), "ps_stars");
    // Two systems take indices 0 and 1, so 2 is the first one past the end and gives null, not an
    // empty name.
    EXPECT_EQ(Asset_GetName(2, ASSET_PARTICLE_SYSTEM), nullptr);

    EXPECT_EQ(AssetCheck_Call("asset_add_tags", {CheckV("ps_smoke"), CheckV("weather")}).Num(), 1);
    EXPECT_EQ(AssetCheck_Call("asset_has_tags", {CheckV("ps_smoke"), CheckV("weather")}).Num(), 1);
    CheckV names = AssetCheck_Call("tag_get_assets", {CheckV("weather")});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    ASSERT_EQ(Array_Length(names.v.pRefArray), 1);
    EXPECT_STREQ(RValue_GetText(Array_ItemPtr(names.v.pRefArray, 0)), "ps_smoke");
    CheckV ids = AssetCheck_Call("tag_get_asset_ids", {CheckV("weather"), CheckV(ASSET_PARTICLE_SYSTEM)});
    ASSERT_EQ(Array_Length(ids.v.pRefArray), 1);
    EXPECT_EQ(Array_ItemPtr(ids.v.pRefArray, 0)->v32, 1);
}

struct AssetCheckRoomRunTest : roomtest::TwoRoomGameTest {
    // The running room's instances as (id, object, x, y).
    static std::vector<std::tuple<int32_t, int32_t, float, float>> RunningInstances()
    {
        std::vector<std::tuple<int32_t, int32_t, float, float>> out;
        if (g_RunRoom == nullptr) return out;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            out.emplace_back(i->m_id, i->m_objectIndex, i->m_x, i->m_y);
        // Tuples compare by their first field, so rows come out by instance id and tests need not
        // know the order of the room's list.
        std::sort(out.begin(), out.end());
        return out;
    }
    void Load()
    {
        objtest::ObjectDef a("obj_a", -1, {}), b("obj_b", -1, {});
        // On failure this returns from Load only; a test that calls it still runs on. obj_a
        // becomes object 0 and obj_b object 1, the numbers used in the rows.
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}));
    }
};

TEST_F(AssetCheckRoomRunTest, AnAddedRoomStartsWithItsSizeAndTheInstancesGivenIt)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    const int32_t made = static_cast<int32_t>(AssetCheck_Call("room_add").Num());
    // The fixture's rooms hold indices 0 and 1, so the added room gets the next one.
    ASSERT_EQ(made, 2);
    AssetCheck_Call("room_set_width", {CheckV(made), CheckV(640)});
    AssetCheck_Call("room_set_height", {CheckV(made), CheckV(360)});
    AssetCheck_Call("room_set_caption", {CheckV(made), CheckV("Made")});
    // Positions lose their fraction toward zero: 12.9 becomes 12 and 30.1 becomes 30. The second
    // instance tells this from rounding down, as its -4.5 becomes -4 and not -5.
    const int32_t first = AssetCheck_Call("room_instance_add", {CheckV(made), CheckV(12.9), CheckV(30.1), CheckV(1)}).Index();
    const int32_t second = AssetCheck_Call("room_instance_add", {CheckV(made), CheckV(-4.5), CheckV(0), CheckV(0)}).Index();
    ASSERT_NE(first, second);

    AssetCheck_Call("room_goto", {CheckV(made)});
    // room_goto only asks for the change; the tests run a frame before they look at the new room.
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, made);
    ASSERT_NE(g_RunRoom, nullptr);
    EXPECT_EQ(g_RunRoom->m_width, 640);
    EXPECT_EQ(g_RunRoom->m_height, 360);
    EXPECT_STREQ(g_RunRoom->m_caption, "Made");
    using Row = std::tuple<int32_t, int32_t, float, float>;
    // The rows are sorted by id, so this also needs the instance added first to have the lower id.
    EXPECT_EQ(RunningInstances(), (std::vector<Row>{Row(first, 1, 12.0f, 30.0f), Row(second, 0, -4.0f, 0.0f)}));
}

TEST_F(AssetCheckRoomRunTest, ACopiedRoomClearedAndRefilledStartsWithTheNewInstancesOnly)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    const int32_t copy = static_cast<int32_t>(AssetCheck_Call("room_duplicate", {CheckV(1)}).Num());
    ASSERT_EQ(copy, 2);
    // Removes the instance copied from room 1. Had the copy shared its definition with the source,
    // the size check on room 1 would fail.
    AssetCheck_Call("room_instance_clear", {CheckV(copy)});
    const int32_t added = AssetCheck_Call("room_instance_add", {CheckV(copy), CheckV(7), CheckV(8), CheckV(0)}).Index();
    // The source keeps its own instance.
    ASSERT_EQ(Room_Get(1)->m_definition.size(), 1u);

    AssetCheck_Call("room_goto", {CheckV(copy)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, copy);
    using Row = std::tuple<int32_t, int32_t, float, float>;
    EXPECT_EQ(RunningInstances(), (std::vector<Row>{Row(added, 0, 7.0f, 8.0f)}));
    // Going to the source room as well shows that it still starts its own instance 100003,
    // whatever was done to the copy.
    AssetCheck_Call("room_goto", {CheckV(1)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(RunningInstances(), (std::vector<Row>{Row(100003, 1, 0.0f, 0.0f)}));
}

// An object given a sprite and a mask that no table holds still makes
// instances that live, move and draw through frames.
TEST_F(AssetCheckRoomRunTest, AnObjectWithAMissingSpriteAndMaskRunsInAnAddedRoom)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    AssetCheck_Call("object_set_sprite", {CheckV(0), CheckV(999)});
    AssetCheck_Call("object_set_mask", {CheckV(0), CheckV(-7)});
    // The setters keep unknown indices as given, so 999 and -7 read back unchanged, and later code
    // has to cope with them.
    EXPECT_EQ(AssetCheck_Call("object_get_sprite", {CheckV(0)}).Num(), 999);
    EXPECT_EQ(AssetCheck_Call("object_get_mask", {CheckV(0)}).Num(), -7);
    const int32_t made = static_cast<int32_t>(AssetCheck_Call("room_add").Num());
    const int32_t id = AssetCheck_Call("room_instance_add", {CheckV(made), CheckV(3), CheckV(4), CheckV(0)}).Index();
    AssetCheck_Call("room_goto", {CheckV(made)});
    Run_Frame();
    // The first frame enters the room; this second one takes the instance through a whole frame
    // there.
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, made);
    CInstance* i = g_RunRoom ? g_RunRoom->m_active.first : nullptr;
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->m_id, id);
    EXPECT_EQ(i->m_spriteIndex, 999);
}

struct AssetCheckRoomAssignTest : AssetCheckRoomRunTest {
    RoomPhysicsHooks savedHooks;

    void SetUp() override
    {
        AssetCheckRoomRunTest::SetUp();
        // Saved before the physics hooks go in, so that TearDown can put back exactly what was
        // there.
        savedHooks = g_RoomPhysicsHooks;
        PhysicsWorld_InstallHooks();
    }
    void TearDown() override
    {
        AssetCheckRoomRunTest::TearDown();  // the worlds go with the rooms
        g_RoomPhysicsHooks = savedHooks;
    }
};

// The assigned room is the source over again: a physics world of its own
// from before does not stay, so the room no longer runs physics.
TEST_F(AssetCheckRoomAssignTest, AnAssignedRoomKeepsNothingOfItsOwnPhysics)
{
    Load();
    CRoom* physical = Room_Get(1);
    physical->m_physicsOn = true;
    physical->m_physicsGravityY = 10;
    // The world is made by hand, after the physics settings and before the game starts, so room 1
    // owns one when it is assigned over.
    g_RoomPhysicsHooks.createWorld(physical);
    ConsoleCapture consoles;
    Run_Start();
    // Marks the source: finding 320 in room 1 later proves that its settings came from room 0.
    AssetCheck_Call("room_set_width", {CheckV(0), CheckV(320)});
    AssetCheck_Call("room_assign", {CheckV(1), CheckV(0)});
    EXPECT_EQ(consoles.error.m_text, "");
    EXPECT_STREQ(Room_GetName(1), "room1");
    // The room is fetched afresh because room_assign puts a new record in the slot, so the
    // physical pointer must not be used from here on.
    ASSERT_NE(Room_Get(1), nullptr);
    EXPECT_FALSE(Room_Get(1)->m_physicsOn);
    EXPECT_EQ(Physics_RoomWorld(Room_Get(1)), nullptr);

    AssetCheck_Call("room_goto", {CheckV(1)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(g_RunRoom->m_width, 320);
    EXPECT_EQ(Physics_RoomWorld(g_RunRoom), nullptr);
    // Room 0's instances, under their own ids.
    using Row = std::tuple<int32_t, int32_t, float, float>;
    EXPECT_EQ(RunningInstances(), (std::vector<Row>{Row(100001, 0, 10.0f, 20.0f), Row(100002, 1, 0.0f, 0.0f)}));
}

}  // namespace
