// Physics built-ins called from outside on worlds, bodies, contacts and
// particles in the states game code leaves them in.
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "NativeMember.h"
#include "PhysicsGame.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "physics/Physics_Particles.h"
#include "runner/Run_RoomTable.h"

using namespace objtest;
using namespace phytest;

namespace {

std::function<void()> g_Check17Action;  // what the valueOf below runs

void F_Check17ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Check17Action) g_Check17Action();
    RValue_SetReal(&r, 1);
}

std::function<void(CInstance*, CInstance*)> g_Check17Collide;  // obj_a's collision event with obj_b

struct Check17Phys : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        auto a = [](CInstance* self, CInstance* other) {
            if (g_Check17Collide) g_Check17Collide(self, other);
        };
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, a}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}})}));
        UsePhysics();
        MakeWorld(0.1f);
    }
    void TearDown() override
    {
        g_Check17Action = nullptr;
        g_Check17Collide = nullptr;
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    // A struct whose valueOf runs g_Check17Action.
    static RValue Check17Struct()
    {
        RValue v;
        TestStruct_PutNative(RValue_SetNewStruct(&v), "valueOf", F_Check17ValueOf);
        return v;
    }
};

TEST_F(Check17Phys, ARegionPolygonListDestroyedByItsOwnValueIsReadWhole)
{
    // A particle inside the square (1, 1) - (20, 20) and one outside it.
    for (double at : {10.0, 50.0})
        Call("physics_particle_create", {Num(0), Num(at), Num(at), Num(0), Num(0), Num(0), Num(1), Num(0)});
    // The first x is a struct whose valueOf destroys the list being read.
    const int32_t list = DsList_CreateIndex();
    {
        RValue first = Check17Struct();
        DsLock lock;
        CDS_List* l = g_DsListPool.Get(list);
        l->Add(&first);
        RValue_Release(&first);
        for (double v : {1.0, 20.0, 1.0, 20.0, 20.0, 1.0, 20.0}) {
            RValue n = Num(v);
            l->Add(&n);
        }
    }
    g_Check17Action = [list] { DsList_DestroyIndex(list); };
    EXPECT_EQ(ReportOf([&] { Call("physics_particle_delete_region_poly", {Num(list)}); }), "");
    EXPECT_EQ(g_DsListPool.Get(list), nullptr);
    // The polygon is the list as it was when the call read it.
    Step();
    EXPECT_EQ(Call("physics_particle_count"), 1);
    EXPECT_FLOAT_EQ(Physics_CurrentWorld()->m_particles.position[0].x, 5.0f);
}

TEST_F(Check17Phys, AFarOffsetLeavesTheTemplateAsItWas)
{
    // A box of half size 3 pixels (0.3 m, which no float sum far away keeps).
    const int32_t f = Box(3, 3, 0);
    const b2PolygonShape before = PhysicsFixture_Find(f)->polygon;
    auto unchanged = [&] {
        const b2PolygonShape& now = PhysicsFixture_Find(f)->polygon;
        bool same = now.m_count == before.m_count;
        for (int32_t k = 0; same && k < now.m_count; ++k) same = now.m_vertices[k] == before.m_vertices[k];
        return same;
    };
    CInstance* far = Create(0, 100, 100);
    CInstance* farther = Create(0, 100, 100);
    const struct {
        CInstance* target;
        double density, offsetY;
        const char* report;
    } cases[] = {
        {far, 0, 1e5, ""},  // a static box 10 km away
        // A dynamic one 1e9 m away, its corners rounded together: refused.
        {farther, 1, 1e10, "area > b2_epsilon "},
    };
    for (const auto& c : cases) {
        Call("physics_fixture_set_density", {Num(f), Num(c.density)});
        EXPECT_EQ(ReportOf([&] {
                      Call("physics_fixture_bind_ext", {Num(f), Num(c.target->m_id), Num(0), Num(c.offsetY)}, c.target);
                  }),
                  c.report);
        EXPECT_EQ(Body(c.target) != nullptr, *c.report == 0) << c.offsetY;
        EXPECT_TRUE(unchanged()) << c.offsetY;
    }
    ASSERT_TRUE(unchanged());
    // Bound again, it is the box it was made as.
    CInstance* near = Create(1, 200, 100);
    EXPECT_EQ(Call("physics_fixture_bind", {Num(f), Num(near->m_id)}, near), 0);
    const auto* shape = static_cast<const b2PolygonShape*>(Body(near)->body->GetFixtureList()->GetShape());
    for (int32_t k = 0; k < shape->m_count; ++k) EXPECT_EQ(shape->m_vertices[k], before.m_vertices[k]) << k;
    Step();
}

// Packs one room with physics on or off at the scale and loads it; the
// error console's lines go to errors.
bool Check17LoadRoom(int32_t on, float scale, std::string* errors)
{
    PackGame g;
    g.header.bytecodeVersion = 17;
    g.header.projectName = "PhysicsScale";
    PackRoom r;
    r.name = "rm_scale";
    r.speed = 30;
    g.rooms.push_back(r);
    static std::vector<uint8_t> file;
    std::string error;
    if (!Pack_WriteDataFile(g, file, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t size = 0;
        memcpy(&size, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0) {
            uint32_t record = 0;
            memcpy(&record, &file[at + 12], 4);
            memcpy(&file[record + 56], &on, 4);
            memcpy(&file[record + 84], &scale, 4);
            break;
        }
        at += 8 + size;
    }
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    bool ok = Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size()));
    for (uint32_t at = 8; ok && at + 8 <= file.size();) {
        uint32_t len = 0;
        memcpy(&len, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0) {
            ok = Room_LoadChunk(WadChunk{Wad_Tag("ROOM"), at + 8, len, file.data() + at + 8});
            break;
        }
        at += 8 + len;
    }
    g_pErrorConsole = saved;
    *errors = console.Text();
    return ok;
}

TEST_F(PhysicsTest, ARoomWorldOfNoScaleIsABadRoomRecord)
{
    // Instances would be written back at a body's metres divided by 0.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        int32_t on;
        float scale;
        bool loads;
    } cases[] = {{1, 0, false}, {1, -0.0f, false}, {1, nan, false}, {1, inf, false},
                 {1, 0.05f, true}, {0, 0, true}, {0, nan, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.scale);
        std::string errors;
        EXPECT_EQ(Check17LoadRoom(c.on, c.scale, &errors), c.loads) << errors;
        EXPECT_EQ(errors.find("its physics scale") != std::string::npos, !c.loads) << errors;
        if (c.loads && c.on) {
            ASSERT_NE(Room_Get(0), nullptr);
            ASSERT_NE(Physics_RoomWorld(Room_Get(0)), nullptr);
            EXPECT_FLOAT_EQ(Physics_RoomWorld(Room_Get(0))->m_pixelsToMetres, c.scale);
        }
    }
}

}  // namespace
