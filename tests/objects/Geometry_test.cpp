// Instance bounding boxes (scale, mirroring, rotation, whole pixels; the
// common case's short path against the general one) and the point,
// rectangle, line, ellipse and instance tests.
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

#include "Event_TestGame.h"
#include "objects/Geometry.h"

using namespace objtest;

namespace {

// Sprite 0: 16x16 frame, box (0,0)-(15,15), origin (8,8), box only.
// Sprite 1: the same with rotated-rectangle collisions. Sprite 2: precise.
bool GetSprite(int32_t s, CollisionSprite* out)
{
    // A false return leaves *out untouched. Index -1 lands here too, which is how a test gets an
    // instance without a box.
    if (s < 0 || s > 2) return false;
    *out = CollisionSprite{};
    // These are the last pixels the box covers, and the computed box reaches one further: at x 100
    // with origin 8, the edges are 100 - 8 = 92 and 100 - 8 + 15 + 1 = 108.
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    out->collisionKind = s == 1 ? COLLISION_KIND_ROTATED : (s == 2 ? COLLISION_KIND_PRECISE : 0);
    return true;
}
bool Exists(int32_t s) { return s >= 0 && s <= 2; }
int32_t Frames(int32_t) { return 1; }

// A global, because the mask hook is a plain function pointer and can carry no state. The test
// that reads it sets it to zero first.
int g_pointCalls = 0;
// Reports every pixel as unset, so a precise query that reaches it must fail, and the counter
// shows whether it was reached.
bool MaskPointNone(const MaskPlacement&, int32_t, int32_t)
{
    ++g_pointCalls;
    return false;
}

// The hooks and options are globals shared by the whole test program, so TearDown puts back
// everything SetUp installs. A test that sets a further hook has to clear it itself.
struct Geometry : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // GoogleTest skips the test body when this fails, but still runs TearDown.
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        g_pSpriteGetCollision = GetSprite;
        g_pSpriteExists = Exists;
        g_pSpriteFrameCount = Frames;
        g_GameOptions.inclusiveBoundingBoxes = false;
    }
    void TearDown() override
    {
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        g_SpriteMaskTests = SpriteMaskTests{};
        g_GameOptions.inclusiveBoundingBoxes = false;
        GameTest::TearDown();
    }
    // Creates an instance of the single loaded object. At the default position an unscaled sprite
    // 0 covers 92..108 on both axes, the numbers most tests below rely on.
    CInstance* Make(int32_t sprite, float x = 100, float y = 100)
    {
        CInstance* i = Create(0, x, y);
        i->SetSpriteIndex(sprite);
        return i;
    }
};

// One row of the table. The instance's y is 100 in each row, so only x is listed.
struct BoxCase {
    float x, sx, sy, angle;
    bool whole;
    float l, t, r, b;
};

}  // namespace

TEST_F(Geometry, BoundingBoxTable)
{
    // An edge is the position plus the scale times its distance from the origin: scale 2 gives 100
    // - 16 = 84 and 100 + 16 = 116. At 45 degrees the half diagonal 8 * sqrt(2) = 11.3137 replaces
    // the 8. Whole pixels round both edges and then take 1 from the right and bottom: 88.6863
    // becomes 89, and 111.3137 becomes 111 - 1 = 110.
    const BoxCase cases[] = {
        // x, sx, sy, angle, whole: left, top, right, bottom
        {100, 1, 1, 0, false, 92, 92, 108, 108},
        {100, 2, 1, 0, false, 84, 92, 116, 108},
        {100, -1, 1, 0, false, 92, 92, 108, 108},   // mirrored: still ordered
        {100, 1, -2, 0, false, 92, 84, 108, 116},   // flipped and stretched
        {100, 1, 1, 0, true, 92, 92, 107, 107},     // last covered pixel
        {100.3f, 0.5f, 1, 0, false, 96.3f, 92, 104.3f, 108},
        {100.3f, 0.5f, 1, 0, true, 96, 92, 103, 107},  // 96.3 -> 96, 104.3 -> 104 - 1
        {100.6f, 0.5f, 1, 0, true, 97, 92, 104, 107},  // 96.6 -> 97, 104.6 -> 105 - 1
        {100, -1, 1, 0, true, 92, 92, 107, 107},
        {100, 1, 1, 90, false, 92, 92, 108, 108},
        {100, 1, 1, 45, false, 88.6863f, 88.6863f, 111.3137f, 111.3137f},
        {100, 1, 1, 45, true, 89, 89, 110, 110},
        {100, 2, 1, 90, false, 92, 84, 108, 116},
    };
    for (const BoxCase& c : cases) {
        // Set before the box is computed, since the rounding is applied at that point and not when
        // the edges are read.
        g_GameOptions.inclusiveBoundingBoxes = c.whole;
        CInstance* i = Make(0, c.x, 100);
        i->SetImageXScale(c.sx);
        i->SetImageYScale(c.sy);
        i->SetImageAngle(c.angle);
        Compute_BoundingBox(i, false);
        SCOPED_TRACE(testing::Message() << "x " << c.x << " scale " << c.sx << "," << c.sy << " angle " << c.angle
                                        << " whole " << c.whole);
        // The tolerance covers the table's four decimals and values such as 100.3f that a float
        // cannot hold exactly.
        EXPECT_NEAR(i->m_bboxLeft, c.l, 1e-3);
        EXPECT_NEAR(i->m_bboxTop, c.t, 1e-3);
        EXPECT_NEAR(i->m_bboxRight, c.r, 1e-3);
        EXPECT_NEAR(i->m_bboxBottom, c.b, 1e-3);
        EXPECT_FALSE(i->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    }
}

TEST_F(Geometry, PreciseFlagAndNoSprite)
{
    CInstance* p = Make(2);
    Compute_BoundingBox(p, false);
    EXPECT_TRUE(p->m_instanceFlags & INSTANCE_PRECISE_BBOX);
    // Without a sprite the box shrinks to the instance's own position. The queries below must
    // still miss, even at that very point and with a rectangle around it.
    CInstance* none = Make(-1, 40, 50);
    Compute_BoundingBox(none, false);
    EXPECT_EQ(none->m_bboxLeft, 40);
    EXPECT_EQ(none->m_bboxRight, 40);
    EXPECT_EQ(none->m_bboxTop, 50);
    EXPECT_EQ(none->m_bboxBottom, 50);
    EXPECT_FALSE(none->CollisionPoint(40, 50, false));
    EXPECT_FALSE(none->CollisionRectangle(0, 0, 100, 100, false));
}

TEST_F(Geometry, PointOnRightEdge)
{
    // The left and top edges belong to the box, the right and bottom ones do not.
    CInstance* i = Make(0);  // 92..108
    EXPECT_TRUE(i->CollisionPoint(92, 92, false));
    EXPECT_TRUE(i->CollisionPoint(107.9f, 100, false));
    EXPECT_FALSE(i->CollisionPoint(108, 100, false));
    EXPECT_FALSE(i->CollisionPoint(91.9f, 100, false));
    g_GameOptions.inclusiveBoundingBoxes = true;
    // Changing the option does not touch a box that is already stored, so the instance has to be
    // marked for recomputing.
    i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;  // 92..107
    EXPECT_TRUE(i->CollisionPoint(107, 100, false));
    // The stored edge is now 107, but it names a whole pixel, which reaches up to but not
    // including 108.
    EXPECT_TRUE(i->CollisionPoint(107.9f, 100, false));
    EXPECT_FALSE(i->CollisionPoint(108, 100, false));
}

TEST_F(Geometry, RectangleNeedsAPixelCentre)
{
    CInstance* i = Make(0);  // 92..108
    // The last pixel column spans 107 to 108 with its centre at 107.5. A rectangle starting at
    // 107.6 misses that centre, one starting at 107.4 covers it.
    EXPECT_FALSE(i->CollisionRectangle(107.6f, 95, 120, 100, false));  // 0.4 of a pixel
    EXPECT_TRUE(i->CollisionRectangle(107.4f, 95, 120, 100, false));
    EXPECT_TRUE(i->CollisionRectangle(120, 100, 107.4f, 95, false));  // unordered corners
    EXPECT_FALSE(i->CollisionRectangle(108, 95, 120, 100, false));
    g_GameOptions.inclusiveBoundingBoxes = true;
    i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    // With whole pixels, part of column 107 is enough and its centre need not be covered.
    EXPECT_TRUE(i->CollisionRectangle(107.6f, 95, 120, 100, false));
}

TEST_F(Geometry, LinesAndEllipses)
{
    CInstance* i = Make(0);  // 92..108
    EXPECT_TRUE(i->CollisionLine(0, 100, 200, 100, false));
    EXPECT_TRUE(i->CollisionLine(200, 0, 0, 200, false));      // diagonal through the centre
    // Between x 92 and 108 this line runs from y 23 to 27, far above the top edge at 92. The next
    // one runs from about 157 to 163, below the bottom edge at 108.
    EXPECT_FALSE(i->CollisionLine(0, 0, 200, 50, false));      // passes above the box
    EXPECT_FALSE(i->CollisionLine(0, 120, 200, 200, false));   // below
    EXPECT_TRUE(i->CollisionEllipse(80, 80, 120, 120, false));
    // Centre outside on both axes and no box corner inside the ellipse.
    EXPECT_FALSE(i->CollisionEllipse(105, 105, 135, 135, false));
    // The centre is (115, 115) and the radius 15, so the box corner (108, 108) lies 9.9 away,
    // inside. For the ellipse before it the centre is (120, 120) and the same corner is 17 away,
    // outside.
    EXPECT_TRUE(i->CollisionEllipse(100, 100, 130, 130, false));
    // Degenerate ellipse: tested as a rectangle.
    EXPECT_EQ(i->CollisionEllipse(100, 50, 100.2f, 150, false), i->CollisionRectangle(100, 50, 100.2f, 150, false));
    g_GameOptions.inclusiveBoundingBoxes = true;
    i->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    EXPECT_TRUE(i->CollisionEllipse(100, 50, 100.2f, 150, false));  // a rectangle would touch
}

TEST_F(Geometry, RotatedRectangleSprite)
{
    CInstance* rot = Make(1);
    rot->SetImageAngle(45);
    // The same turn with a sprite that collides by its bounding box only, 200 to the right, so
    // that x 289.5 here matches x 89.5 on the other instance.
    CInstance* plain = Make(0, 300, 100);
    plain->SetImageAngle(45);
    // Inside the bounding box near its corner, outside the turned square.
    EXPECT_TRUE(rot->CollisionRectangle(80, 80, 120, 120, false));
    // The turned square holds points whose x and y distances from the centre add up to at most
    // 11.3. Here they are 10.5 + 10.5 = 21, although the bounding box starts at 88.7 and contains
    // the point.
    EXPECT_FALSE(rot->CollisionPoint(89.5f, 89.5f, false));
    EXPECT_TRUE(rot->CollisionPoint(100, 100, false));
    EXPECT_TRUE(plain->CollisionPoint(289.5f, 89.5f, false));
    RotatedBox b;
    rot->ComputeRotatedBox(b);
    EXPECT_FALSE(b.ContainsPoint(89.5f, 89.5f));
    EXPECT_TRUE(b.IntersectsLine(80, 100, 120, 100));
    // Along this line x + y is 169, while the nearest side of the square lies at x + y = 188.7.
    EXPECT_FALSE(b.IntersectsLine(80, 89, 89, 80));
}

TEST_F(Geometry, PreciseTestRunsOnlyWhenAsked)
{
    g_SpriteMaskTests.point = MaskPointNone;
    g_pointCalls = 0;
    CInstance* p = Make(2);
    // Without the precise argument the box alone decides, even for a sprite of the precise kind,
    // so the counter stays at zero.
    EXPECT_TRUE(p->CollisionPoint(100, 100, false));
    EXPECT_EQ(g_pointCalls, 0);
    // The point passes the box and the mask test then turns it down.
    EXPECT_FALSE(p->CollisionPoint(100, 100, true));
    EXPECT_EQ(g_pointCalls, 1);
    EXPECT_FALSE(p->CollisionPoint(50, 50, true));  // box rejects first
    EXPECT_EQ(g_pointCalls, 1);
    g_SpriteMaskTests.point = nullptr;  // box mask: the whole box is set
    EXPECT_TRUE(p->CollisionPoint(100, 100, true));
}

TEST_F(Geometry, InstancesTouchingDoNotCollide)
{
    CInstance* a = Make(0, 100, 100);  // 92..108
    CInstance* b = Make(0, 116, 100);  // 108..124
    // Both boxes have an edge at 108, but the shared strip has no width.
    EXPECT_FALSE(Collision_Instance(a, b, true));
    // Now b covers 107..123 and overlaps by one pixel.
    b->SetPosition(115, 100);
    EXPECT_TRUE(Collision_Instance(a, b, true));
    // An instance never collides with itself, though its box plainly overlaps.
    EXPECT_FALSE(Collision_Instance(a, a, true));
    // The boxes still overlap, so the flag alone must rule the instance out. It is cleared again
    // below so that the later checks depend on position only.
    b->m_instanceFlags |= INSTANCE_DESTROYED;
    EXPECT_FALSE(Collision_Instance(a, b, true));
    b->m_instanceFlags &= ~INSTANCE_DESTROYED;
    g_GameOptions.inclusiveBoundingBoxes = true;
    // Nothing moves a again, so its box is marked by hand. With the old right edge of 108 the last
    // check would find column 108 shared with b.
    a->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    b->SetPosition(115, 100);
    EXPECT_TRUE(Collision_Instance(a, b, true));  // 92..107 and 107..122 share column 107
    b->SetPosition(116, 100);
    EXPECT_FALSE(Collision_Instance(a, b, true));  // 108..123: neighbours only
}

namespace {

// Bit for bit the same float; two NaNs match (their payloads follow operand
// order, which the compiler may swap in either path).
bool SameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Comparing bits tells 0.0 from -0.0, which == would treat as equal.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Mostly ordinary values, with the edge cases mixed in: zeros of both signs,
// whole and half steps, negatives, infinities, NaN, denormals and huge values.
float EdgeOrRandom(std::mt19937& rng, float lo, float hi)
{
    static const float kEdges[] = {0.0f,
                                   -0.0f,
                                   1.0f,
                                   -1.0f,
                                   0.5f,
                                   -2.5f,
                                   1e-40f,
                                   -1e-40f,
                                   3e38f,
                                   -3e38f,
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN()};
    // About one draw in ten takes an edge value, and those ignore lo and hi: 3e38 can turn up as a
    // scale, where multiplying it overflows to infinity.
    std::uniform_int_distribution<int> pick(0, 9);
    if (pick(rng) == 0) return kEdges[std::uniform_int_distribution<size_t>(0, std::size(kEdges) - 1)(rng)];
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

CollisionSprite RandomSprite(std::mt19937& rng)
{
    CollisionSprite s;
    s.bboxLeft = EdgeOrRandom(rng, -64, 64);  // edges in either order
    s.bboxTop = EdgeOrRandom(rng, -64, 64);
    s.bboxRight = EdgeOrRandom(rng, -64, 64);
    s.bboxBottom = EdgeOrRandom(rng, -64, 64);
    std::uniform_int_distribution<int32_t> origin(-100, 100);
    // The first draw only decides, with a chance of 1 in 201, whether to use the extreme value;
    // otherwise a second draw supplies the origin. INT32_MIN matters because its negation does not
    // fit in an int32_t.
    s.originX = origin(rng) == 0 ? INT32_MIN : origin(rng);
    s.originY = origin(rng) == 0 ? INT32_MAX : origin(rng);
    s.frameCount = 1;
    return s;
}

// The sprite that GetTableSprite hands out. Each case must fill it in before the box is computed.
CollisionSprite g_tableSprite;
bool GetTableSprite(int32_t s, CollisionSprite* out)
{
    // Only index 0 exists, so an instance showing sprite 5 gets a box only through its mask.
    if (s != 0) return false;
    *out = g_tableSprite;
    return true;
}
// Edges relative to the instance's position, in the order left, top, right, bottom. They are
// scaled but not sorted: sx = -1 gives left 3 and right -5.
bool NineSliceBox(int32_t, float sx, float sy, float out[4])
{
    out[0] = -3 * sx;
    out[1] = -4 * sy;
    out[2] = 5 * sx;
    out[3] = 6 * sy;
    return true;
}

}  // namespace

// The common case's short path gives the general path's box bit for bit.
TEST(GeometryFrameBox, UnrotatedPathMatchesGeneralPath)
{
    // A fixed seed repeats the same cases on each run with the same standard library, so a failing
    // case can be found again.
    std::mt19937 rng(20261230);
    for (int n = 0; n < 20000; ++n) {
        const CollisionSprite s = RandomSprite(rng);
        // Each declarator is evaluated in turn, so x is drawn before y. As arguments of one call
        // the draws would have no fixed order.
        const float x = EdgeOrRandom(rng, -1000, 1000), y = EdgeOrRandom(rng, -1000, 1000);
        const float sx = EdgeOrRandom(rng, -4, 4), sy = EdgeOrRandom(rng, -4, 4);
        float general[4], fast[4];
        // The angle alternates between 0.0 and -0.0, since both count as unrotated.
        Geometry_FrameBox(s, x, y, sx, sy, n % 2 ? -0.0f : 0.0f, false, general);
        Geometry_UnrotatedFrameBox(s, x, y, sx, sy, fast);
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(SameFloat(general[k], fast[k]))
                << "edge " << k << ": " << general[k] << " vs " << fast[k] << "; box " << s.bboxLeft << ","
                << s.bboxTop << "," << s.bboxRight << "," << s.bboxBottom << " origin " << s.originX << ","
                << s.originY << " at " << x << "," << y << " scale " << sx << "," << sy;
    }
}

// Every kind of sprite and placement: the instance's box is the general
// path's (or the nine-slice bounds'), and its flags follow the mask kind.
TEST_F(Geometry, BoundingBoxMatchesGeneralPath)
{
    g_pSpriteGetCollision = GetTableSprite;
    g_pSpriteNineSliceBBox = NineSliceBox;
    const int32_t kinds[] = {0, COLLISION_KIND_PRECISE, COLLISION_KIND_ROTATED, COLLISION_KIND_SKELETON};
    const float angles[] = {0.0f, -0.0f, 90.0f, 45.0f, -30.0f, std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 rng(7);
    CInstance* i = Make(0);
    // Its own sprite does not exist, so the box has to come from mask index 0.
    CInstance* masked = Make(5);
    masked->SetMaskIndex(0);
    for (int n = 0; n < 4000; ++n) {
        g_tableSprite = RandomSprite(rng);
        // The kind changes with each case and the angle after every four, so 24 cases pair each
        // kind with each angle.
        g_tableSprite.collisionKind = kinds[n % std::size(kinds)];
        g_tableSprite.nineSlice = n % 7 == 0;
        const bool whole = n % 5 == 0;
        g_GameOptions.inclusiveBoundingBoxes = whole;
        CInstance* inst = n % 3 ? i : masked;
        // The fields are written directly instead of through the setters, which is why the dirty
        // flag is set by hand below.
        inst->m_x = EdgeOrRandom(rng, -1000, 1000);
        inst->m_y = EdgeOrRandom(rng, -1000, 1000);
        inst->m_imageXScale = EdgeOrRandom(rng, -4, 4);
        inst->m_imageYScale = EdgeOrRandom(rng, -4, 4);
        inst->m_imageAngle = angles[(n / 4) % std::size(angles)];
        inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        // Odd cases have the precise or the skeleton kind. For the skeleton one the computation
        // must clear this leftover flag, not merely leave it alone.
        if (n % 2) inst->m_instanceFlags |= INSTANCE_PRECISE_BBOX;
        Compute_BoundingBox(inst, false);
        float expect[4];
        // True for -0.0 as well, but not for NaN. The expected nine-slice box takes no account of
        // the whole-pixel option: case 0 has both and its edges stay unrounded.
        if (g_tableSprite.nineSlice && inst->m_imageAngle == 0) {
            float ns[4];
            NineSliceBox(0, inst->m_imageXScale, inst->m_imageYScale, ns);
            // Even entries are the left and right edges and move with x, odd ones are top and
            // bottom and move with y.
            for (int k = 0; k < 4; ++k) expect[k] = (k % 2 ? inst->m_y : inst->m_x) + ns[k];
        } else if (!g_tableSprite.nineSlice) {
            Geometry_FrameBox(g_tableSprite, inst->m_x, inst->m_y, inst->m_imageXScale, inst->m_imageYScale,
                              inst->m_imageAngle, whole, expect);
        } else {
            // This skips the flag checks below as well as the box comparison.
            continue;  // a turned nine-slice box: the rotated tests' part
        }
        const float got[4] = {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
        SCOPED_TRACE(testing::Message() << "case " << n << " kind " << g_tableSprite.collisionKind << " angle "
                                        << inst->m_imageAngle << " whole " << whole);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(SameFloat(got[k], expect[k])) << got[k] << " vs " << expect[k];
        EXPECT_FALSE(inst->m_instanceFlags & INSTANCE_BBOX_DIRTY);
        EXPECT_EQ((inst->m_instanceFlags & INSTANCE_PRECISE_BBOX) != 0,
                  g_tableSprite.collisionKind == COLLISION_KIND_PRECISE);
    }
    // The fixture's TearDown does not reset this hook. The checks above are EXPECTs, which carry
    // on after a failure, so this line is still reached.
    g_pSpriteNineSliceBBox = nullptr;
}
