// Soft-body particles: the group table and its slots, shapes filled on the
// particle grid, statistics and read-outs in engine units, deletion at the
// next step, joining, the solver against a static body, and the reports.
#include <cmath>
#include <cstring>

#include "PhysicsGame.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "physics/Physics_Draw.h"
#include "physics/Physics_Particles.h"

using namespace objtest;
using namespace phytest;

namespace {

// Each test calls World() itself instead of having it done in SetUp, so that one test can run the
// builtins with no physics world. Groups are handled by the slot number that ending a definition
// returns. The builtins speak pixels while the particle system stores metres, so checks on stored
// positions divide by 0.1.
struct PhysicsParticleTest : PhysicsTest {
    // Null until World() has run; TableSize() and direct reads of m_particles depend on it.
    CPhysicsWorld* w = nullptr;

    // The scale is metres per pixel: at 0.1, ten pixels are one metre.
    void World(float scale = 0.1f)
    {
        ASSERT_TRUE(LoadGame({ObjectDef("obj_floor")}));
        w = MakeWorld(scale);
    }
    // Begins a group at (x, y) turned by angle degrees, colour and category given.
    void Begin(float x, float y, float angle = 0, int32_t category = 0)
    {
        // Only places the definition. A shape call has to follow before the group is ended, as
        // BoxGroup does.
        Call("physics_particle_group_begin", {Num(0), Num(0), Num(x), Num(y), Num(angle), Num(0), Num(0), Num(0),
                                              Num(0x3366CC), Num(1), Num(1), Num(category)});
    }
    // hw and hh are half sizes in pixels, so 20 by 20 covers 40 pixels each way, or 4 m at the
    // default scale. Returns the slot of the new group.
    int32_t BoxGroup(float x, float y, float hw, float hh)
    {
        Begin(x, y);
        Call("physics_particle_group_box", {Num(hw), Num(hh), Num(0)});
        return int32_t(Call("physics_particle_group_end"));
    }
    // For builtins whose single argument is a group slot; the name is passed so that one helper
    // serves all of these read-outs.
    double Stat(const char* name, int32_t group) { return Call(name, {Num(group)}); }
    // Counts freed slots too, since they stay in the table as null pointers. It is the capacity,
    // not the number of live groups.
    size_t TableSize() const { return w->m_particles.table.size(); }
};

TEST_F(PhysicsParticleTest, GroupTableGrowsAndReusesFreedSlots)
{
    World();
    Begin(100, 100);
    // The shape is added once. Ending a group leaves the definition in place, which is what lets
    // the loop below end it again and again.
    Call("physics_particle_group_box", {Num(20), Num(20), Num(0)});
    // One definition ends into equal groups; the table grows 1, 3, 6.
    struct Case {
        int32_t slot;
        size_t capacity;
    };
    // Slot 1 no longer fits a table of 1, so it grows to 3; slot 2 fits without growth; slot 3
    // makes it grow to 6.
    const Case cases[] = {{0, 1}, {1, 3}, {2, 3}, {3, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call("physics_particle_group_end"), c.slot);
        EXPECT_EQ(TableSize(), c.capacity) << "slot " << c.slot;
    }
    EXPECT_EQ(Stat("physics_particle_group_count", 0), Stat("physics_particle_group_count", 1));
    // Without this, the equality above would also hold for two empty groups.
    EXPECT_GT(Stat("physics_particle_group_count", 0), 0);
    // A deleted group's slot is the next one used.
    Call("physics_particle_group_delete", {Num(0)});
    // No Step() comes between: deleting a whole group empties its slot at once, whereas deleting
    // single particles waits for the next step.
    EXPECT_EQ(Stat("physics_particle_group_count", 0), 0);
    // The freed slot 0 is taken first. Slots 0 to 3 are then full again, so the next group gets 4,
    // which the table of 6 already has room for.
    EXPECT_EQ(Call("physics_particle_group_end"), 0);
    EXPECT_EQ(Call("physics_particle_group_end"), 4);
    // Bad slots read 0 and change nothing.
    for (int32_t bad : {-1, 6, 99}) {
        // The table has 6 slots here, so 6 is the first index past its end and -1 the first before
        // its start.
        EXPECT_EQ(Stat("physics_particle_group_count", bad), 0);
        EXPECT_EQ(Stat("physics_particle_group_get_mass", bad), 0);
        Call("physics_particle_group_delete", {Num(bad)});
    }
}

TEST_F(PhysicsParticleTest, BoxOfNoSizeIsOnePixelEachWay)
{
    World();
    // A radius of a quarter pixel puts the grid 0.375 pixels apart (three
    // quarters of a diameter): within one pixel of the centre lie the
    // points -0.75, -0.375, 0, 0.375 and 0.75 each way.
    Call("physics_particle_set_radius", {Num(0.25)});
    // The radius passes through metres (0.25 pixels is 0.025 m) and back as a float, hence the
    // tolerance.
    EXPECT_NEAR(Call("physics_particle_get_radius"), 0.25, 1e-5);
    const int32_t g = BoxGroup(100, 100, 0, 0);
    ASSERT_EQ(Stat("physics_particle_group_count", g), 5 * 5);
    const PhysicsParticleSystem& s = w->m_particles;
    for (int32_t i = 0; i < s.Count(); ++i) {
        // Stored positions are in metres; dividing by the scale gives pixels. The small allowance
        // covers float rounding around 100.
        EXPECT_LE(std::fabs(s.position[size_t(i)].x / 0.1f - 100), 1.0f + 1e-3f);
        EXPECT_LE(std::fabs(s.position[size_t(i)].y / 0.1f - 100), 1.0f + 1e-3f);
    }
    // The points lie evenly on both sides of the middle one, so their mean is the position the
    // group was begun at.
    EXPECT_NEAR(Stat("physics_particle_group_get_centre_x", g), 100, 1e-3);
    EXPECT_NEAR(Stat("physics_particle_group_get_centre_y", g), 100, 1e-3);
}

TEST_F(PhysicsParticleTest, GroupTransformReadsInPixelsAndTheBodyAngleSense)
{
    World();
    Begin(120, 80, 30);
    Call("physics_particle_group_circle", {Num(15), Num(0)});
    const int32_t g = int32_t(Call("physics_particle_group_end"));
    // The angle reads back with the opposite sign to the one given to the group's begin call, so
    // 30 becomes -30.
    EXPECT_NEAR(Stat("physics_particle_group_get_angle", g), -30, 1e-4);
    EXPECT_NEAR(Stat("physics_particle_group_get_x", g), 120, 1e-3);
    EXPECT_NEAR(Stat("physics_particle_group_get_y", g), 80, 1e-3);
    // Mass is the particle mass (density times the grid spacing squared) per particle.
    const double stride = 2 * 1.0 * 0.75;
    // The default radius is 1 m, so the grid spacing is 2 * 1 * 0.75 = 1.5 m and each particle
    // weighs 2.25 at density 1. The spacing is in metres, although the positions above read in
    // pixels.
    EXPECT_NEAR(Stat("physics_particle_group_get_mass", g), Stat("physics_particle_group_count", g) * stride * stride,
                1e-3);
    EXPECT_EQ(Stat("physics_particle_group_get_vel_x", g), 0);
}

TEST_F(PhysicsParticleTest, DataReadOutWritesTheFlaggedPartsAndKeepsThePosition)
{
    World();
    for (int32_t k = 0; k < 3; ++k)
        Call("physics_particle_create", {Num(0), Num(10 + k), Num(20 + k), Num(0), Num(0), Num(0), Num(1), Num(0)});
    // Starts out as zeros, which the check for a stray seventh float relies on.
    const int32_t b = Buffer_Create(64, 1, 1);
    IBuffer* buffer = Buffer_Get(b);
    RValue one = Num(7);
    // One byte moves the buffer position to 1. The data must then start at offset 1, so a read-out
    // that ignored the position and wrote at 0 would show.
    buffer->Write(buffer_u8, &one);
    Call("physics_particle_get_data", {Num(b), Num(2)});
    EXPECT_EQ(buffer->Position(), 1);
    // With mask 2 each particle takes 8 bytes, x then y as floats. The third particle's x is at 1
    // + 16 = 17 and its y at 21, so the data ends before offset 25.
    for (int32_t k = 0; k < 3; ++k) {
        RValue x, y;
        buffer->Peek(1 + 8 * k, buffer_f32, &x);
        buffer->Peek(5 + 8 * k, buffer_f32, &y);
        EXPECT_NEAR(x.val, 10 + k, 1e-4);
        EXPECT_NEAR(y.val, 20 + k, 1e-4);
    }
    RValue after;
    buffer->Peek(25, buffer_f32, &after);
    EXPECT_EQ(after.val, 0) << "a seventh float was written";

    // Every part of one particle, in order: flags, colour, category.
    const int32_t p = int32_t(Call("physics_particle_create", {Num(5), Num(0), Num(0), Num(3), Num(-4), Num(0x3366CC),
                                                               Num(0.5), Num(42)}));
    // The position bit (2) is left out of the mask, so the velocity follows directly on the 4
    // bytes of flags, at offset 5.
    Call("physics_particle_get_data_particle", {Num(p), Num(b), Num(1 | 4 | 8 | 16)});
    struct Part {
        int32_t offset, type;
        double value;
    };
    // In the colour, red and blue change places against the engine colour: 0x3366CC has red 0xCC
    // in its low byte, while the read-out has it in bits 16 to 23. Alpha 0.5 gives 127, as 127.5
    // is cut down.
    const Part parts[] = {{1, buffer_u32, 5}, {5, buffer_f32, 3}, {9, buffer_f32, -4},
                          {13, buffer_u32, double((127u << 24) | (0xCCu << 16) | (0x66u << 8) | 0x33u)},
                          {17, buffer_s32, 42}};
    for (const Part& part : parts) {
        RValue v;
        buffer->Peek(part.offset, part.type, &v);
        // The parts are a mix of floats and integers, so the value is converted rather than read
        // straight from the val field.
        EXPECT_NEAR(RValue_AsReal(&v), part.value, 1e-4) << "offset " << part.offset;
    }
    // An index outside the particles writes nothing, also the largest one
    // (whose range end would not fit); a missing buffer is reported.
    for (double index : {4.0, -1.0, 2147483647.0}) {
        // Four particles exist by now, indices 0 to 3, which makes 4 the first one past the end.
        Call("physics_particle_get_data_particle", {Num(index), Num(b), Num(2)});
        EXPECT_EQ(buffer->Position(), 1) << index;
    }
    EXPECT_EQ(ReportOf([&] { Call("physics_particle_get_data", {Num(b + 50), Num(2)}); }), "Illegal Buffer Index");
    Buffer_Free(b);
}

TEST_F(PhysicsParticleTest, DeletionTakesEffectAtTheNextStep)
{
    World();
    const int32_t g = BoxGroup(100, 100, 20, 20);
    const double n = Call("physics_particle_count");
    ASSERT_GT(n, 4);
    Call("physics_particle_delete", {Num(n)});  // one past the end: ignored
    Call("physics_particle_delete", {Num(0)});
    // The deleted particle is still counted, and indices stay as they were, until the step.
    EXPECT_EQ(Call("physics_particle_count"), n);
    Step();
    EXPECT_EQ(Call("physics_particle_count"), n - 1);
    EXPECT_EQ(Stat("physics_particle_group_count", g), n - 1);
    // A group emptied another way goes, and its slot is freed rather than left
    // pointing at nothing.
    Call("physics_particle_delete_region_box", {Num(100), Num(100), Num(50), Num(50)});
    // The region reaches 50 pixels each way from the group's centre and so covers all that is left
    // of it, but the particles only go here.
    Step();
    EXPECT_EQ(Call("physics_particle_count"), 0);
    // The two containers differ: the table keeps a null entry so that other groups' slot numbers
    // stay valid, while the groups list holds no entry for a group that is gone.
    EXPECT_EQ(w->m_particles.table[0], nullptr);
    EXPECT_TRUE(w->m_particles.groups.empty());
}

TEST_F(PhysicsParticleTest, RegionsDeleteWhatLiesInside)
{
    World();
    for (int32_t x : {0, 50, 100})
        Call("physics_particle_create", {Num(0), Num(x), Num(0), Num(0), Num(0), Num(0), Num(1), Num(0)});
    const int32_t list = DsList_CreateIndex();
    // The list holds x, y pairs in turn: (40, -10), (60, -10), (60, 10), (40, 10), a rectangle
    // around the particle at x = 50 alone.
    for (double v : {40.0, -10.0, 60.0, -10.0, 60.0, 10.0, 40.0, 10.0}) DsList_AddInt64(list, int64_t(v));
    struct Case {
        const char* what;
        std::function<void()> run;
        int32_t left;
    };
    // The cases build on each other and must run in this order: each removes one of the three
    // particles, at 0, then 50, then 100, so the count left goes 2, 1, 0.
    const Case cases[] = {
        {"circle", [&] { Call("physics_particle_delete_region_circle", {Num(0), Num(0), Num(5)}); }, 2},
        {"polygon", [&] { Call("physics_particle_delete_region_poly", {Num(list)}); }, 1},
        {"box", [&] { Call("physics_particle_delete_region_box", {Num(100), Num(0), Num(1), Num(1)}); }, 0},
    };
    for (const Case& c : cases) {
        c.run();
        // The region calls only mark particles; without a step the count would not change.
        Step();
        EXPECT_EQ(Call("physics_particle_count"), c.left) << c.what;
    }
    DsList_DestroyIndex(list);
    // The list was destroyed on the line before, so its index is now unknown.
    EXPECT_EQ(ReportOf([&] { Call("physics_particle_delete_region_poly", {Num(list)}); }),
              "Data structure with index does not exist.");
}

TEST_F(PhysicsParticleTest, JoinMovesTheSecondGroupIntoTheFirst)
{
    World();
    // The order of creation matters: group a, then a particle without a group, then group b, so
    // that the lone particle lies between the two in the arrays.
    const int32_t a = BoxGroup(50, 50, 10, 10);
    Call("physics_particle_create", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(0)});
    const int32_t b = BoxGroup(200, 50, 10, 10);
    const double na = Stat("physics_particle_group_count", a), nb = Stat("physics_particle_group_count", b);
    Call("physics_particle_group_join", {Num(a), Num(b)});
    // Joining takes effect at once; no step is needed before the counts change.
    EXPECT_EQ(Stat("physics_particle_group_count", a), na + nb);
    EXPECT_EQ(Stat("physics_particle_group_count", b), 0);
    EXPECT_EQ(w->m_particles.table[size_t(b)], nullptr);
    // The lone particle now follows the joined group.
    const PhysicsParticleSystem& s = w->m_particles;
    // A group's particles have to lie side by side. The particle between the two groups therefore
    // moves to the end, and every index before it belongs to the joined group.
    EXPECT_EQ(s.group[size_t(s.Count() - 1)], nullptr);
    for (int32_t i = 0; i + 1 < s.Count(); ++i) EXPECT_EQ(s.group[size_t(i)], s.table[size_t(a)]);
}

TEST_F(PhysicsParticleTest, FlagsByIndexCategoryAndGroup)
{
    World();
    for (int32_t category : {1, 2, 1})
        Call("physics_particle_create", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(1), Num(category)});
    Call("physics_particle_set_category_flags", {Num(1), Num(64)});
    const PhysicsParticleSystem& s = w->m_particles;
    // The flags are in order of creation, for categories 1, 2 and 1; the middle particle is left
    // alone.
    EXPECT_EQ(s.flags, (std::vector<uint32_t>{64, 0, 64}));
    Call("physics_particle_set_flags", {Num(1), Num(16)});
    Call("physics_particle_set_flags", {Num(3), Num(16)});  // past the end: ignored
    EXPECT_EQ(s.flags, (std::vector<uint32_t>{64, 16, 64}));
    // Category 0 stands for every category, although no particle here has it. The flags are
    // replaced, not added to: 64 and 16 both become 8.
    Call("physics_particle_set_category_flags", {Num(0), Num(8)});
    EXPECT_EQ(s.flags, (std::vector<uint32_t>{8, 8, 8}));
    const int32_t g = BoxGroup(0, 0, 5, 5);
    Call("physics_particle_set_group_flags", {Num(g), Num(3)});
    EXPECT_EQ(Stat("physics_particle_get_group_flags", g), 3);
}

TEST_F(PhysicsParticleTest, PolygonGroupsAndTheirFaults)
{
    World();
    Begin(100, 100);
    Call("physics_particle_group_polygon", {Num(0)});
    for (auto [x, y] : {std::pair{-20, -20}, {20, -20}, {20, 20}, {-20, 20}})
        Call("physics_particle_group_add_point", {Num(x), Num(y), Num(0)});
    const int32_t square = int32_t(Call("physics_particle_group_end"));
    // Same centre and same extent as the square of four points, so both shapes must cover the same
    // grid points.
    const int32_t box = BoxGroup(100, 100, 20, 20);
    EXPECT_EQ(Stat("physics_particle_group_count", square), Stat("physics_particle_group_count", box));
    // Two points: reported; where reports go on (suppressed), the group gets
    // a box of 1 m (10 pixels) each way.
    auto twoPoints = [&] {
        Begin(300, 100);
        Call("physics_particle_group_polygon", {Num(0)});
        Call("physics_particle_group_add_point", {Num(0), Num(0), Num(0)});
        Call("physics_particle_group_add_point", {Num(10), Num(0), Num(0)});
        return int32_t(Call("physics_particle_group_end"));
    };
    // The blank at the end is part of the expected text; the comparison is exact.
    EXPECT_EQ(ReportOf([&] { twoPoints(); }), "3 <= count && count <= b2_maxPolygonVertices ");
    g_ErrorSuppress = true;
    const int32_t fallback = twoPoints();
    // The switch is global, so it is put back at once, before further calls could have their
    // reports hidden.
    g_ErrorSuppress = false;
    const int32_t tenPixels = BoxGroup(0, 0, 10, 10);
    EXPECT_EQ(Stat("physics_particle_group_count", fallback), Stat("physics_particle_group_count", tenPixels));
}

TEST_F(PhysicsParticleTest, ParticlesComeToRestOnAStaticBox)
{
    World();
    // Positive y points down: the group starts at y = 150 and falls towards the floor at 200.
    w->SetGravity(0, 10);
    // Must come before the group is made, because the fill spacing follows the radius: 2 * 2 *
    // 0.75 = 3 pixels here, against 15 with the default radius.
    Call("physics_particle_set_radius", {Num(2)});
    // A static floor 200 pixels wide whose top is at y = 200.
    CInstance* floor = Create(0, 100, 210);
    // The instance stands at y = 210 and the box has a half height of 10, which gives the top at
    // 200. Density 0 makes the body static.
    Call("physics_fixture_bind", {Num(Box(100, 10, 0)), Num(floor->m_id)}, floor);
    BoxGroup(100, 150, 20, 20);
    const int32_t n = int32_t(Call("physics_particle_count"));
    ASSERT_GT(n, 20);
    for (int32_t f = 0; f < 240; ++f) Step();
    const PhysicsParticleSystem& s = w->m_particles;
    // No particle may vanish on the way, or the loop below would pass on fewer than were made.
    ASSERT_EQ(s.Count(), n);
    for (int32_t i = 0; i < n; ++i) {
        const float y = s.position[size_t(i)].y / 0.1f;
        // Half a pixel is allowed for particles pressed slightly into the surface by those above.
        EXPECT_LT(y, 200.0f + 0.5f) << "particle " << i << " sank into the floor";
        // The other bound catches particles thrown upwards; the group's top edge started at y =
        // 130.
        EXPECT_GT(y, 120.0f) << "particle " << i;
        EXPECT_LT(s.velocity[size_t(i)].Length() / 0.1f, 20.0f) << "particle " << i << " still moving";
    }
}

// Particles placed where no cell of the grid is (NaN, infinity, past the
// int range of cells) step beside ordinary ones, which still move.
TEST_F(PhysicsParticleTest, ParticlesOffTheGridStepWithTheOthers)
{
    World();
    w->SetGravity(0, 10);
    const double nan = std::nan("");
    // The coordinates are converted to metres first, so 1e38 pixels becomes 1e37, still a finite
    // float but far outside what an int cell index can hold.
    for (double x : {nan, double(INFINITY), -1e38, 1e38})
        Call("physics_particle_create", {Num(0), Num(x), Num(x), Num(0), Num(0), Num(0), Num(1), Num(0)});
    const int32_t ordinary =
        int32_t(Call("physics_particle_create", {Num(0), Num(50), Num(50), Num(0), Num(0), Num(0), Num(1), Num(0)}));
    ASSERT_GE(ordinary, 0);
    for (int32_t f = 0; f < 10; ++f) Step();
    // Gravity must have moved it down from y = 50, which shows that the others neither stopped the
    // step nor spoiled its position.
    EXPECT_GT(w->m_particles.position[size_t(ordinary)].y / 0.1f, 50.0f);
}

// What the drawing layers hand over and take: one 16x16 frame at (32, 64) on
// a 256x256 page, offset (2, 3) in a sprite of origin (8, 8).
struct DrawRecorder {
    // Static because the hooks are called without a recorder object. Each allocation is one entry,
    // and its size tells how many vertices were asked for.
    static inline std::vector<std::vector<PhysicsDrawVertex>> batches;
    static bool Frame(int32_t sprite, int32_t, PhysicsSpriteFrame* f)
    {
        // Sprite 5 is the only one known; any other number makes the lookup fail.
        if (sprite != 5) return false;
        // Only a non-null address is needed here; Alloc ignores the texture it is given.
        f->texture = &batches;
        f->x = 32, f->y = 64, f->width = 16, f->height = 16;
        f->texelWidth = f->texelHeight = 1.0f / 256;
        f->xOffset = 2, f->yOffset = 3, f->cropWidth = 16, f->cropHeight = 16;
        f->xOrigin = 8, f->yOrigin = 8;
        return true;
    }
    static PhysicsDrawVertex* Alloc(void*, int32_t n)
    {
        // The caller fills the vertices through the returned pointer. It stays good when more
        // batches are added, as moving the inner vectors keeps their storage, but not once batches
        // is cleared.
        batches.emplace_back(size_t(n));
        return batches.back().data();
    }
    DrawRecorder()
    {
        // The static list outlives each recorder, so entries from an earlier test are dropped
        // here.
        batches.clear();
        g_PhysicsDrawHooks.spriteFrame = Frame;
        g_PhysicsDrawHooks.allocVertices = Alloc;
        g_PhysicsDrawHooks.depth = [] { return 7.0f; };
    }
    ~DrawRecorder() { g_PhysicsDrawHooks = PhysicsDrawHooks{}; }
};

TEST_F(PhysicsParticleTest, DrawingMakesOneQuadPerMatchingParticle)
{
    World();
    DrawRecorder r;
    // Flags 0 and 4, categories 1 and 2; colour 0x3366CC at half alpha.
    for (auto [flags, category] : {std::pair{0, 1}, {4, 1}, {4, 2}, {8, 1}})
        Call("physics_particle_create",
             {Num(flags), Num(100), Num(50), Num(0), Num(0), Num(0x3366CC), Num(0.5), Num(category)});
    struct Case {
        uint32_t mask;
        int32_t category;
        size_t quads;
    };
    // Particles with flags 0 are drawn under every mask, those with 4 only when the mask has 4;
    // category 0 takes all categories. Mask 4 with category 1 thus finds the first two particles,
    // and mask 8 with category 2 finds none, as the only particle of that category has flag 4.
    const Case cases[] = {{0, 0, 1}, {4, 0, 3}, {4, 1, 2}, {12, 0, 4}, {8, 2, 0}};
    for (const Case& c : cases) {
        DrawRecorder::batches.clear();
        Call("physics_particle_draw", {Num(c.mask), Num(c.category), Num(5), Num(0)});
        // Nothing to draw may mean no allocation at all, so a missing batch counts as zero
        // vertices. A quad is two triangles, six vertices.
        const size_t vertices = DrawRecorder::batches.empty() ? 0 : DrawRecorder::batches[0].size();
        EXPECT_EQ(vertices, c.quads * 6) << "mask " << c.mask << " category " << c.category;
    }
    // The quad: x from 100 + (2 - 8) over 16 pixels, y from 50 + (3 - 8);
    // texture coordinates over the frame's rectangle; ABGR colour.
    DrawRecorder::batches.clear();
    // Mask 0 leaves just the first particle, the one with flags 0, so the batch holds a single
    // quad.
    Call("physics_particle_draw", {Num(0), Num(0), Num(5), Num(0)});
    ASSERT_EQ(DrawRecorder::batches.size(), 1u);
    const std::vector<PhysicsDrawVertex>& v = DrawRecorder::batches[0];
    // Unlike in the data read-out, red and blue keep the engine colour's order here.
    const uint32_t colour = (127u << 24) | 0x3366CCu;  // alpha, then the engine colour's blue, green, red
    // The left edge is 100 - 6 = 94 and the top 50 - 5 = 45, each with 16 added for the far side.
    // The two triangles share a diagonal, so rows 0 and 5 are equal, as are rows 2 and 3.
    const float expect[6][4] = {{94, 45, 32, 64}, {110, 45, 48, 64}, {110, 61, 48, 80},
                                {110, 61, 48, 80}, {94, 61, 32, 80}, {94, 45, 32, 64}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(v[k].x, expect[k][0], 1e-3) << k;
        EXPECT_NEAR(v[k].y, expect[k][1], 1e-3) << k;
        // Texture coordinates run from 0 to 1 over the page; times its size of 256 they are page
        // pixels again.
        EXPECT_NEAR(v[k].u * 256, expect[k][2], 1e-3) << k;
        EXPECT_NEAR(v[k].v * 256, expect[k][3], 1e-3) << k;
        EXPECT_EQ(v[k].colour, colour) << k;
        EXPECT_EQ(v[k].z, 7.0f);
    }
    // A sprite the drawing layers do not know draws nothing.
    DrawRecorder::batches.clear();
    Call("physics_particle_draw", {Num(0), Num(0), Num(6), Num(0)});
    EXPECT_TRUE(DrawRecorder::batches.empty());
}

TEST_F(PhysicsParticleTest, ExtendedDrawingScalesTurnsAndColoursAlike)
{
    World();
    DrawRecorder r;
    // Its own colour and alpha differ from those passed to the draw call, so the check at the end
    // shows which of them is used.
    Call("physics_particle_create", {Num(0), Num(100), Num(50), Num(0), Num(0), Num(0x3366CC), Num(0.5), Num(0)});
    // Scale 2 and a quarter turn: the corner (-12, -10) goes to (-10, 12).
    Call("physics_particle_draw_ext",
         {Num(0), Num(0), Num(5), Num(0), Num(2), Num(2), Num(90), Num(0x00FF00), Num(2)});
    ASSERT_EQ(DrawRecorder::batches.size(), 1u);
    const PhysicsDrawVertex& first = DrawRecorder::batches[0][0];
    // The unscaled corner is (2 - 8, 3 - 8) = (-6, -5), doubled to (-12, -10) before the turn. The
    // turn takes (x, y) to (y, -x).
    EXPECT_NEAR(first.x, 100 - 10, 1e-3);
    EXPECT_NEAR(first.y, 50 + 12, 1e-3);
    EXPECT_EQ(first.colour, 0xFF00FF00u) << "alpha clamped to 255, the one colour for all";
}

TEST_F(PhysicsParticleTest, ManyParticlesDrawInBatchesTheVertexBatchTakes)
{
    World();
    DrawRecorder r;
    Call("physics_particle_set_radius", {Num(0.1)});
    for (int32_t k = 0; k < 3000; ++k)
        Call("physics_particle_create", {Num(0), Num(k % 100), Num(k / 100), Num(0), Num(0), Num(0), Num(1), Num(0)});
    for (const char* builtin : {"physics_particle_draw", "physics_particle_draw_ext"}) {
        DrawRecorder::batches.clear();
        if (std::string(builtin) == "physics_particle_draw")
            Call(builtin, {Num(0), Num(0), Num(5), Num(0)});
        else
            Call(builtin, {Num(0), Num(0), Num(5), Num(0), Num(1), Num(1), Num(0), Num(0), Num(1)});
        std::vector<size_t> sizes;
        for (const auto& b : DrawRecorder::batches) sizes.push_back(b.size());
        // A batch holds whole quads: 16380 vertices are 2730 of them, and the other 270 make a
        // second batch of 1620. Both builtins must split at the same place.
        EXPECT_EQ(sizes, (std::vector<size_t>{16380, 3000 * 6 - 16380})) << builtin;
    }
}

TEST_F(PhysicsParticleTest, WithoutAWorldEachNamesItselfAndReturnsItsDefault)
{
    // The game is loaded but World() is not called, so the room has no physics world.
    ASSERT_TRUE(LoadGame({ObjectDef("obj_floor")}));
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        // The name in the report is not always the builtin's own: physics_particle_get_data
        // reports physics_particle_data, and the extended draw reports physics_particles_draw.
        const char* name;
    };
    const Case cases[] = {
        {"physics_particle_count", {}, "physics_particle_count"},
        {"physics_particle_get_data", {Num(0), Num(2)}, "physics_particle_data"},
        {"physics_particle_get_max_count", {}, "physics_particle_max_count"},
        {"physics_particle_group_get_angle", {Num(0)}, "physics_particle_group_get_angle"},
        {"physics_particle_group_end", {}, "physics_particle_group_end"},
        {"physics_particle_draw_ext", {Num(0), Num(0), Num(5), Num(0), Num(1), Num(1), Num(0), Num(0), Num(1)},
         "physics_particles_draw"},
    };
    for (const Case& c : cases) {
        double r = 0;
        EXPECT_EQ(ReportOf([&] { r = Call(c.builtin, c.args); }),
                  std::string(c.name) + "() The current room does not have a physics world representation");
    }
}

// Polygons Box2D would stop on (points that weld to fewer than three, or not
// finite) give the 1 m box instead, as an empty polygon does.
TEST_F(PhysicsParticleTest, PolygonsBox2DRefusesGiveTheFallbackBox)
{
    World();
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> points;
    } cases[] = {
        {"two points within the weld distance", {{0, 0}, {0.001, 0}, {1000, 1000}}},
        {"a point not a number", {{0, 0}, {50, 0}, {nan, 50}}},
        {"an infinite point", {{0, 0}, {50, 0}, {0, INFINITY}}},
    };
    const int32_t tenPixels = BoxGroup(0, 0, 10, 10);
    for (const auto& c : cases) {
        // All cases expect the same report and the same count, so a failure would not otherwise
        // tell which polygon caused it.
        SCOPED_TRACE(c.name);
        auto group = [&] {
            Begin(300, 100);
            Call("physics_particle_group_polygon", {Num(0)});
            for (const auto& [x, y] : c.points) Call("physics_particle_group_add_point", {Num(x), Num(y), Num(0)});
            return int32_t(Call("physics_particle_group_end"));
        };
        // Three points pass the check on the count, so the text differs from the one for two
        // points: here it is the area that is refused.
        EXPECT_EQ(ReportOf([&] { group(); }), "area > b2_epsilon ");
        g_ErrorSuppress = true;
        const int32_t fallback = group();
        g_ErrorSuppress = false;
        EXPECT_EQ(Stat("physics_particle_group_count", fallback), Stat("physics_particle_group_count", tenPixels));
    }
}

}  // namespace
