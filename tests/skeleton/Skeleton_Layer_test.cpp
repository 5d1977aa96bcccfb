// The skeleton layer on tiny fixtures: reading, world transforms, the
// animation state with a mix and events, bounds and clipping, and broken
// texts refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

namespace {

// Runs the atlas and skeleton readers, the world transforms, the animation state, the bounds and
// the clipping on tiny texts and compares the results with fixed numbers. The fixture reads an
// atlas and then skeleton data against it, and several tests create a skeleton from that data and
// pose or transform it. The y direction, the page hooks and the event log are global, so a test
// sets or clears the one it uses first, and puts the direction and the hooks back afterwards. The
// last two tests feed in broken texts and expect a null result with an error text.
struct SkelFixture {
    SkelAtlas* atlas = nullptr;
    SkelData* data = nullptr;
    std::string error;
    SkelFixture(const char* json = kSkelFixtureJson)
    {
        atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "dir/", nullptr, &error);
        // The data needs the atlas to resolve its regions, so after a failed atlas it stays null
        // and error keeps the atlas reader's text. Tests therefore check f.data first and print
        // f.error.
        if (atlas) data = SkelData_Read(atlas, json, strlen(json), &error);
    }
    ~SkelFixture()
    {
        // Freed in the reverse order of reading, since the data was built on the atlas. This also
        // runs when an ASSERT leaves a test early.
        SkelData_Free(data);
        SkelAtlas_Free(atlas);
    }
};

// Global because the listener is a plain function with no object of its own to write to. A test
// clears it before the steps it wants to compare.
std::vector<std::string> g_SkelLog;

void SkelTest_Listener(SkelState*, SkelEventType type, SkelTrackEntry* entry, const SkelEvent* event)
{
    // Indexed directly by the event type, so the order here must stay that of the SkelEventType
    // values.
    static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    std::string line = std::string(names[type]) + " " + (entry->animation ? entry->animation->name : "<empty>");
    // Only a keyed event carries data. std::to_string gives 0.5 as "0.500000" and the first three
    // characters keep "0.5", so a line reads "event walk step 3 0.5 left".
    if (event)
        line += " " + event->data->name + " " + std::to_string(event->intValue) + " " +
                std::to_string(event->floatValue).substr(0, 3) + " " + event->stringValue;
    g_SkelLog.push_back(line);
}

struct SkelPageHookLog {
    static inline std::vector<std::string> lines;
    static void Create(SkelAtlas*, SkelAtlasPage* page, const char* path)
    {
        // The width is logged to show that the page's size has already been read when the hook is
        // called.
        lines.push_back(std::string("create ") + path + " " + std::to_string(page->width));
    }
    static void Dispose(SkelAtlas*, SkelAtlasPage* page) { lines.push_back("dispose " + page->name); }
};

}  // namespace

TEST(SkeletonLayer, ReadsTheAtlasPagesRegionsAndCallsThePageHooks)
{
    SkelPageHookLog::lines.clear();
    // The hooks must be in place before the fixture reads the atlas, as the create call comes
    // during reading.
    SkelAtlas_SetHooks(SkelPageHookLog::Create, SkelPageHookLog::Dispose);
    {
        // The inner scope ends the fixture's life while the hooks are still set; otherwise the
        // dispose line would be missing from the log.
        SkelFixture f;
        ASSERT_NE(f.data, nullptr) << f.error;
        ASSERT_EQ(f.atlas->pages.size(), 1u);
        EXPECT_EQ(f.atlas->pages[0].name, "chain.png");
        ASSERT_EQ(f.atlas->regions.size(), 2u);
        const SkelAtlasRegion* eye = SkelAtlas_FindRegion(f.atlas, "eye");
        ASSERT_NE(eye, nullptr);
        EXPECT_EQ(eye->x, 16);
        EXPECT_EQ(eye->width, 32);
        // The region starts at x 16 and is 32 wide on a page 64 wide: 16 / 64 = 0.25 and (16 + 32)
        // / 64 = 0.75.
        EXPECT_FLOAT_EQ(eye->u, 0.25f);
        EXPECT_FLOAT_EQ(eye->u2, 0.75f);
        EXPECT_FLOAT_EQ(eye->v2, 0.5f);
        EXPECT_EQ(eye->originalWidth, 32);  // orig defaults to the size
    }
    SkelAtlas_SetHooks(nullptr, nullptr);
    EXPECT_EQ(SkelPageHookLog::lines, (std::vector<std::string>{"create dir/chain.png 64", "dispose chain.png"}));
}

TEST(SkeletonLayer, ThreeBoneChainWorldTransformsBothWays)
{
    SkelFixture f;
    ASSERT_NE(f.data, nullptr) << f.error;
    // With y down the heights are mirrored about the skeleton's own y of 50: 55 becomes 45, 65
    // becomes 35, and the rotation changes sign. The x values stay as they are.
    struct Case {
        bool yDown;
        float b1x, b1y, b2x, b2y, b2rotation;
    } cases[] = {
        {false, 115, 55, 115, 65, 90},
        // y down: the chain turned by 90 degrees reaches up the screen.
        {true, 115, 45, 115, 35, -90},
    };
    for (const Case& c : cases) {
        // The direction is a global setting, not part of a skeleton, so it is set before the
        // transform runs and put back after the loop for the tests that follow.
        Skel_SetYDown(c.yDown);
        Skel* s = Skel_Create(f.data);
        s->x = 100, s->y = 50;
        Skel_UpdateWorldTransform(s);
        EXPECT_NEAR(s->bones[0].worldX, 105, 1e-4);
        EXPECT_NEAR(s->bones[1].worldX, c.b1x, 1e-4) << c.yDown;
        EXPECT_NEAR(s->bones[1].worldY, c.b1y, 1e-4) << c.yDown;
        EXPECT_NEAR(s->bones[2].worldX, c.b2x, 1e-4) << c.yDown;
        EXPECT_NEAR(s->bones[2].worldY, c.b2y, 1e-4) << c.yDown;
        EXPECT_NEAR(SkelBone_WorldRotationX(s->bones[2]), c.b2rotation, 1e-3) << c.yDown;
        EXPECT_NEAR(SkelBone_WorldScaleX(s->bones[2]), 1, 1e-5);
        float lx, ly;
        // b2 sits 10 along b1's own x axis. The inverse undoes both the 90 degree turn and the y
        // flip, so the same local point (10, 0) is expected in both directions.
        SkelBone_WorldToLocal(s->bones[1], c.b2x, c.b2y, &lx, &ly);
        EXPECT_NEAR(lx, 10, 1e-4);
        EXPECT_NEAR(ly, 0, 1e-4);
        Skel_Free(s);
    }
    Skel_SetYDown(false);
}

TEST(SkeletonLayer, SetupSlotsSkinsAndRegionWorldVertices)
{
    SkelFixture f;
    ASSERT_NE(f.data, nullptr) << f.error;
    Skel* s = Skel_Create(f.data);
    s->x = 100, s->y = 50;
    Skel_UpdateWorldTransform(s);
    ASSERT_NE(s->slots[1].attachment, nullptr);
    EXPECT_EQ(s->slots[1].attachment->name, "head");
    EXPECT_EQ(s->slots[2].attachment, nullptr);
    EXPECT_FLOAT_EQ(s->slots[1].color.g, 128.0f / 255.0f);
    // A 16x16 region centred on b2 (turned 90 degrees): corner (-8, -8) lands at (115 + 8, 65 - 8).
    float v[8];
    // Writes four corners as x, y pairs, starting at index 0 and stepping by 2, which fills the 8
    // floats exactly.
    Skel_ComputeWorldVertices(s, s->slots[1], s->slots[1].attachment, v, 0, 2);
    EXPECT_NEAR(v[0], 123, 1e-4);
    EXPECT_NEAR(v[1], 57, 1e-4);
    // The opposite corner (8, 8) turns to (-8, 8), which lands at (115 - 8, 65 + 8).
    EXPECT_NEAR(v[4], 107, 1e-4);
    EXPECT_NEAR(v[5], 73, 1e-4);

    EXPECT_FALSE(Skel_SetSkinByName(s, "missing"));
    // Setting the skin changes the attachment of a slot already showing one, with no further
    // update call. The unknown name before it is refused.
    ASSERT_TRUE(Skel_SetSkinByName(s, "alt"));
    EXPECT_EQ(s->slots[1].attachment->path, "eye");
    Skel_Free(s);
}

TEST(SkeletonLayer, LoopingAnimationMixesIntoAnotherWithEvents)
{
    SkelFixture f;
    ASSERT_NE(f.data, nullptr) << f.error;
    Skel* s = Skel_Create(f.data);
    SkelStateData* sd = SkelStateData_Create(f.data);
    // The mix time belongs to the pair walk to jump and has to be set before the change of
    // animation below. An unknown name is refused.
    ASSERT_TRUE(SkelStateData_SetMixByName(sd, "walk", "jump", 0.4f));
    EXPECT_FALSE(SkelStateData_SetMixByName(sd, "walk", "fly", 0.4f));
    SkelState* st = SkelState_Create(sd);
    st->listener = SkelTest_Listener;
    g_SkelLog.clear();
    ASSERT_NE(SkelState_SetAnimationByName(st, 0, "walk", true), nullptr);
    // A failed set must leave the track alone: the log below has no interrupt of walk at this
    // point.
    EXPECT_EQ(SkelState_SetAnimationByName(st, 0, "fly", true), nullptr);

    // From a setup rotation of 90, walk adds 9 degrees per 0.1 s here: 135 at 0.5 s and 99 at 0.1
    // s. When jump is set, the next 0.2 s advance both: walk reaches 0.3 s, which is 117, and jump
    // x 14. The last step brings the mix to 0.5 s, past its 0.4 s, so only jump is left.
    struct Step {
        const char* animation;  // set before the update, or null
        float delta;
        float rotation, x;  // of b1 after applying
        const char* face;   // attachment of the face slot
    } steps[] = {
        {nullptr, 0.5f, 135, 10, "head"},
        {nullptr, 0.6f, 99, 10, "head"},  // wrapped to 0.1 s
        // Half-way through the 0.4 s mix: rotation halfway back to setup from 117,
        // x halfway from setup to jump's 14.
        {"jump", 0.2f, 103.5f, 12, "eye"},
        {nullptr, 0.3f, 90, 20, "eye"},
    };
    for (const Step& step : steps) {
        if (step.animation) SkelState_SetAnimationByName(st, 0, step.animation, false);
        SkelState_Update(st, step.delta);
        SkelState_Apply(st, s);
        // These are local values, so no world transform is needed. The skeleton is not reset
        // between steps, so the final 90 shows that the state itself puts back a rotation jump
        // leaves alone.
        EXPECT_NEAR(s->bones[1].rotation, step.rotation, 1e-3) << step.delta;
        EXPECT_NEAR(s->bones[1].x, step.x, 1e-3) << step.delta;
        EXPECT_EQ(s->slots[1].attachment->name, step.face);
    }
    // walk is interrupted as soon as jump is set, but it ends and is disposed only when the mix is
    // over, after jump has completed. Its own complete comes from the wrap at 1 s.
    EXPECT_EQ(g_SkelLog, (std::vector<std::string>{
                             "start walk", "event walk step 3 0.5 left", "event walk step 1 0.5 right",
                             "complete walk", "interrupt walk", "start jump", "complete jump", "end walk",
                             "dispose walk"}));
    // jump was set without looping and has just reached its end.
    EXPECT_NEAR(SkelTrackEntry_AnimationTime(SkelState_GetCurrent(st, 0)), 0.5f, 1e-5);

    // The empty animation fades jump's keyed properties back to the setup pose.
    g_SkelLog.clear();
    // Half of the 0.5 s fade takes x from jump's 20 halfway to the setup value of 10, which is 15.
    SkelState_SetEmptyAnimation(st, 0, 0.5f);
    SkelState_Update(st, 0.25f);
    SkelState_Apply(st, s);
    EXPECT_NEAR(s->bones[1].x, 15, 1e-3);
    // Clearing in the middle of the mix drops both entries, the current empty one first and then
    // the jump it was fading out.
    SkelState_ClearTrack(st, 0);
    EXPECT_EQ(SkelState_GetCurrent(st, 0), nullptr);
    EXPECT_EQ(g_SkelLog, (std::vector<std::string>{"interrupt jump", "start <empty>", "end <empty>",
                                                   "dispose <empty>", "end jump", "dispose jump"}));
    SkelState_Free(st);
    SkelStateData_Free(sd);
    Skel_Free(s);
}

TEST(SkeletonLayer, BoundsContainPointsAndCrossSegments)
{
    SkelFixture f;
    ASSERT_NE(f.data, nullptr) << f.error;
    Skel* s = Skel_Create(f.data);
    s->x = 100, s->y = 50;
    Skel_UpdateWorldTransform(s);
    SkelBounds b;
    // Reads the posed bones, so it has to follow the world transform.
    SkelBounds_Update(&b, s);
    ASSERT_EQ(b.polygons.size(), 1u);
    EXPECT_EQ(b.boxes[0]->name, "box");
    // The box is a 10x10 square around b1 at (115, 55).
    EXPECT_NEAR(b.minX, 110, 1e-4);
    EXPECT_NEAR(b.maxY, 60, 1e-4);
    // Both tests return the index of the polygon met, here 0 for the only one, or -1 for none.
    struct PointCase {
        float x, y;
        int32_t hit;
    } points[] = {{115, 55, 0}, {111, 59, 0}, {109, 55, -1}, {130, 55, -1}};
    for (const PointCase& p : points) EXPECT_EQ(SkelBounds_ContainsPoint(&b, p.x, p.y), p.hit) << p.x << "," << p.y;
    // The box spans 110 to 120 by 50 to 60. The corner case runs along y = x - 75 and is at y 45
    // when x is 120, so it misses the corner (120, 50) although its own bounding rectangle
    // overlaps the box. Comparing rectangles alone would wrongly report a hit.
    struct SegmentCase {
        float x1, y1, x2, y2;
        int32_t hit;
    } segments[] = {
        {100, 55, 130, 55, 0},  // across
        {114, 54, 116, 56, -1}, // wholly inside: no edge met
        {100, 40, 130, 40, -1}, // below
        {100, 25, 130, 55, -1}, // passes a corner outside
        {100, 60, 120, 60, 0},  // along an edge
    };
    for (const SegmentCase& c : segments)
        EXPECT_EQ(SkelBounds_IntersectsSegment(&b, c.x1, c.y1, c.x2, c.y2), c.hit) << c.x1 << "," << c.y1;
    Skel_Free(s);
}

TEST(SkeletonLayer, QuadClippedByTriangle)
{
    const char* json = R"({"bones": [{"name": "root"}],
      "slots": [{"name": "clip", "bone": "root", "attachment": "c"}],
      "skins": {"default": {"clip": {"c": {"type": "clipping", "vertexCount": 3, "vertices": [0, 10, 10, 0, 0, 0]}}}}})";
    SkelFixture f(json);
    ASSERT_NE(f.data, nullptr) << f.error;
    Skel* s = Skel_Create(f.data);
    Skel_UpdateWorldTransform(s);
    SkelClipping clip;
    // The root is at the origin, so the clip triangle has the same coordinates in the world as in
    // the text.
    SkelClipping_Start(&clip, s, s->slots[0], s->slots[0].attachment);
    ASSERT_TRUE(SkelClipping_IsClipping(&clip));
    const float quad[] = {0, 0, 10, 0, 10, 10, 0, 10};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint16_t tris[] = {0, 1, 2, 0, 2, 3};
    // The counts are 4 vertices, not 8 floats, and 6 indices.
    SkelClipping_ClipTriangles(&clip, quad, 4, tris, 6, uvs);
    // The triangle covers half of the 10 by 10 quad, so the pieces must add up to 50. Summing
    // areas leaves open how many triangles the clipper makes, and fabs makes their winding
    // irrelevant.
    float area = 0;
    for (size_t t = 0; t + 2 < clip.triangles.size(); t += 3) {
        const float* a = &clip.vertices[clip.triangles[t] * 2u];
        const float* b = &clip.vertices[clip.triangles[t + 1] * 2u];
        const float* c = &clip.vertices[clip.triangles[t + 2] * 2u];
        area += std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
    }
    EXPECT_NEAR(area, 50, 1e-3);
    for (size_t i = 0; i < clip.vertices.size(); i += 2) {
        // The slanted clip edge is x + y = 10, and no output vertex may lie beyond it.
        EXPECT_LE(clip.vertices[i] + clip.vertices[i + 1], 10 + 1e-4);
        // The quad's texture coordinates are its positions divided by 10, so vertices made by the
        // cut must be interpolated to the same ratio.
        EXPECT_NEAR(clip.uvs[i], clip.vertices[i] / 10, 1e-4);
        EXPECT_NEAR(clip.uvs[i + 1], clip.vertices[i + 1] / 10, 1e-4);
    }
    // The clip names no end slot, so passing slot 5 leaves it on and only SkelClipping_End stops
    // it.
    SkelClipping_EndForSlot(&clip, 5);
    EXPECT_TRUE(SkelClipping_IsClipping(&clip));
    SkelClipping_End(&clip);
    EXPECT_FALSE(SkelClipping_IsClipping(&clip));
    Skel_Free(s);
}

TEST(SkeletonLayer, BrokenAtlasTextsAreRefused)
{
    // In the first region case 10 + 16 = 26 exceeds the page's 16. In the turned one the 4 by 16
    // region occupies 4 rows, and 14 + 4 = 18 is too many.
    const char* cases[] = {
        "",
        "\n\n",
        "p.png\nsize: 16, 16\nr\n  xy: 10, 10\n  size: 16, 16\n",  // outside the page
        "p.png\nsize: 16, 16\nr\n  rotate: true\n  xy: 0, 14\n  size: 4, 16\n",  // turned: 4 rows from 14
        "p.png\nsize: a, b\n",
        "p.png\nsize: 16, -3\n",
        "p.png\nr\n  xy: 1\n",
        "p.png\nr\n  bounds: 1, 2, 3\n",
        "p.png\nr\n  xy: 1, 2, 3\n",
        "p.png\nr\n  size: 99999999999, 1\n",
        "p.png\nr\n  xy: -1, 0\n  size: 1, 1\n",
    };
    for (const char* text : cases) {
        std::string error;
        std::vector<char> copy(text, text + strlen(text));  // exactly the bytes: an over-read shows
        SkelAtlas* atlas = SkelAtlas_Read(copy.data(), copy.size(), "", nullptr, &error);
        EXPECT_EQ(atlas, nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
        // On the expected path this is a call with null.
        SkelAtlas_Free(atlas);
    }
}

TEST(SkeletonLayer, BrokenSkeletonTextsAreRefused)
{
    const std::string bones = R"("bones": [{"name": "root"}, {"name": "a", "parent": "root"}])";
    const std::string slot = R"("slots": [{"name": "s", "bone": "a"}])";
    // Among the cases, a mesh of three vertices uses index 3 where 2 is the highest, a rotate
    // timeline goes back from time 1 to 0.5, and the colour "12" is too short.
    const std::string cases[] = {
        "{",
        "[]",
        "{}",
        R"({"bones": []})",
        R"({"bones": [{"name": "root"}, {"name": "a", "parent": "zz"}]})",
        R"({"bones": [{"name": "root"}, {"name": "a"}]})",  // a second root
        R"({"bones": [{"name": "root"}, {"name": "root", "parent": "root"}]})",
        "{" + bones + R"(, "slots": [{"name": "s", "bone": "zz"}]})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"zz": {"x": {}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"x": {"path": "nowhere"}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"x": {"type": "path"}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"m": {"type": "mesh", "path": "head",
            "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3], "vertices": [0, 0, 1, 0, 1, 1]}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"m": {"type": "mesh", "path": "head",
            "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2], "vertices": [1, 0, 0, 0, 1, 1, 7, 0, 0, 1, 1, 0, 1, 1]}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 3,
            "vertices": [1, 5, 0, 0, 1]}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"b": {"type": "clipping", "vertexCount": 3,
            "vertices": [0, 0, 1, 0, 1, 1], "end": "zz"}}}}})",
        "{" + bones + "," + slot + R"(, "skins": {"default": {"s": {"x": {"path": "head", "color": "zz"}}}}})",
        "{" + bones + R"(, "animations": {"a": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
        "{" + bones + R"(, "animations": {"a": {"bones": {"zz": {"rotate": [{"time": 1}]}}}}})",
        "{" + bones + R"(, "animations": {"a": {"bones": {"a": {"wobble": [{"time": 1}]}}}}})",
        "{" + bones + R"(, "animations": {"a": {"bones": {"a": {"rotate": []}}}}})",
        "{" + bones + R"(, "animations": {"a": {"events": [{"time": 0, "name": "nothing"}]}}})",
        "{" + bones + "," + slot + R"(, "animations": {"a": {"slots": {"s": {"color": [{"time": 0, "color": "12"}]}}}}})",
    };
    // Only the atlas is used here. It holds "head", so cases with that path are refused for their
    // own fault and not for a missing region.
    SkelFixture f;
    ASSERT_NE(f.atlas, nullptr);
    for (const std::string& text : cases) {
        std::string error;
        // As with the atlas texts, there is no terminating zero, so the reader has to go by the
        // size alone.
        std::vector<char> copy(text.begin(), text.end());
        SkelData* data = SkelData_Read(f.atlas, copy.data(), copy.size(), &error);
        EXPECT_EQ(data, nullptr) << text;
        EXPECT_FALSE(error.empty()) << text;
        SkelData_Free(data);
    }
}
