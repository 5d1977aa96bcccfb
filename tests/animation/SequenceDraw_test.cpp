// Sequence elements drawn under the offscreen driver and read back: the frame
// a graphic key shows, and nested clip masks through the stencil, which is
// left as it was found. Frames are written under frames/ to look at.
#include "SequenceDrawTest.h"
extern const ModuleRecord g_RunnerModule;

using namespace seqdrawtest;

TEST(SequenceGraphicFrame, FrameOfAKeyByRateAndTime)
{
    struct Case {
        int32_t frames;
        float c, t;
        int32_t frame;
    } const cases[] = {
        {4, 1, 6, 2},     // wraps past the last frame
        {4, -1, 1, 3},    // backwards from frame 0
        {4, -1, 4, 0},    // a whole turn backwards
        {4, 0.5f, 7, 3},  // half speed
        {4, 1, 0, 0},
        {1, 1, 5, 0},     // one frame: always frame 0
        {4, 1, 1e30f, 0}, // a rate far past any frame count stays inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sequence_GraphicFrame(c.frames, c.c, c.t), c.frame) << c.frames << " " << c.c << " " << c.t;
}

TEST_F(SequenceDrawTest, AGraphicKeyShowsTheFrameItsTimeReaches)
{
    // Four frames, one per game frame: six units into the key is frame 2.
    CSequence* s = MakeSequence();
    Graphic(s->tracks, MakeSprite(8, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}), 8, 8);
    Draw(s, 6);
    auto p = Frame("sequence_graphic_frame2");
    EXPECT_EQ(At(p, 10, 10), kBlue);
    EXPECT_EQ(At(p, 8, 8), kBlue);
    EXPECT_EQ(At(p, 16, 16), kBlack);
    EXPECT_EQ(At(p, 7, 7), kBlack);

    // Backwards at one frame per game frame: one unit in shows the last frame.
    GR_Clear(kBlack, 1.0f, 3);
    CSequence* back = MakeSequence();
    Graphic(back->tracks, MakeSprite(8, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF}, -1), 0, 0);
    Draw(back, 1);
    EXPECT_EQ(At(Frame("sequence_graphic_backwards"), 4, 4), RGBA(255, 255, 0));
}

TEST_F(SequenceDrawTest, NestedClipMasksShowTheSubjectOnlyWhereBothCoverItAndPutTheStencilBack)
{
    const uint32_t states[] = {4, 5, 10, 11, 24, 25, 28, 29, 30};
    uint32_t before[9];
    for (int i = 0; i < 9; ++i) before[i] = g_RenderStateManager.GetRenderState(int32_t(states[i]));

    // Outer mask (0,0)-(16,16); inside its subject an inner mask (8,8)-(24,24)
    // over a red square on the whole target, then a green square at (2,2)
    // and another at (20,2), outside the outer mask.
    CSequence* s = MakeSequence();
    auto& outer = ClipMask(s->tracks, 16, 0, 0);
    auto& inner = ClipMask(outer, 16, 8, 8);
    Graphic(inner, MakeSprite(32, 32, {0x0000FF}), 0, 0);
    Graphic(outer, MakeSprite(4, 4, {0x00FF00}), 2, 2);
    Graphic(outer, MakeSprite(4, 4, {0x00FF00}), 20, 2);
    Draw(s, 0);
    auto p = Frame("sequence_nested_clip_masks");
    struct Probe {
        int x, y;
        uint32_t colour;
    } const probes[] = {
        {8, 8, kRed},     {15, 15, kRed},  {12, 9, kRed},     // both masks
        {4, 12, kBlack},  {12, 4, kBlack},                    // the outer only
        {20, 20, kBlack}, {16, 16, kBlack}, {30, 30, kBlack},  // the inner only, neither
        {3, 3, kGreen},                                       // drawn after the inner mask closed
        {21, 3, kBlack},                                      // outside the outer mask
    };
    for (const Probe& q : probes) EXPECT_EQ(At(p, q.x, q.y), q.colour) << q.x << "," << q.y;

    EXPECT_EQ(Sequence_ClipDepth(), 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g_RenderStateManager.GetRenderState(int32_t(states[i])), before[i]) << "state " << states[i];
    // Every mark was taken back: the stencil is 0 everywhere again.
    auto ds = ReadDepthStencil(target);
    ASSERT_EQ(ds.size(), size_t(W * H));
    int marked = 0;
    for (uint32_t v : ds) marked += (v >> 24) != 0;
    EXPECT_EQ(marked, 0);
}

TEST_F(SequenceDrawTest, PlacedSpritesMatchTheWorldMatrixPath)
{
    // A 12 x 4 bar at (20, 10), turned 30 degrees and scaled (1.5, 2) by its
    // track, under an element turned 90 degrees about (16, 16) at half size:
    // placing it by position, scales and angle lights the same pixels as
    // drawing it under a world matrix of its own.
    CSequence* s = MakeSequence();
    CSequenceTrack& g = Graphic(s->tracks, MakeSprite(12, 4, {0x00FF00}), 20, 10);
    const struct {
        int32_t param;
        std::vector<float> values;
    } params[] = {{8, {30}}, {15, {1.5f, 2}}};
    for (const auto& p : params) {
        CSequenceTrack& t = AddTrack(g.tracks, SEQTRACK_REAL);
        t.subType = p.param;
        SequenceChannelMap keys;
        for (size_t ch = 0; ch < p.values.size(); ++ch) {
            keys[int32_t(ch)] = std::make_unique<CTrackKey>(SEQKEY_REAL);
            keys[int32_t(ch)]->channel = int32_t(ch);
            keys[int32_t(ch)]->realValue = p.values[ch];
        }
        ASSERT_TRUE(t.store->AddKeyframe(0, 100, false, false, keys));
    }
    auto draw = [&](bool throughWorld, const char* name) {
        GR_Clear(kBlack, 1.0f, 3);
        Sequence_SetDrawThroughWorld(throughWorld);
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        CLayerSequenceElement e;
        e.m_sequence = s->index;
        e.m_instanceId = inst->index;
        e.m_dirty = 0x4000000;
        e.m_x = e.m_y = 16;
        e.m_angle = 90;
        e.m_xscale = e.m_yscale = 0.5f;
        Sequence_DrawElement(nullptr, &e);
        GR_Batch_Flush();
        Sequence_SetDrawThroughWorld(false);
        return Frame(name);
    };
    const auto world = draw(true, "sequence_placed_world");
    const auto placed = draw(false, "sequence_placed_direct");
    int lit = 0, differ = 0;
    for (size_t i = 0; i < world.size(); ++i) {
        lit += world[i] == kGreen;
        differ += world[i] != placed[i];
    }
    EXPECT_GT(lit, 15);
    EXPECT_LE(differ, 3) << "of " << lit << " lit pixels";
}

namespace {

// A real track of one key over [0, 100) for the parameter, one value per channel.
void SeqDrawTest_Param(CSequenceTrack& parent, int32_t param, std::vector<float> values)
{
    parent.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
    CSequenceTrack& t = *parent.tracks.back();
    t.subType = param;
    SequenceChannelMap keys;
    for (size_t ch = 0; ch < values.size(); ++ch) {
        keys[int32_t(ch)] = std::make_unique<CTrackKey>(SEQKEY_REAL);
        keys[int32_t(ch)]->channel = int32_t(ch);
        keys[int32_t(ch)]->realValue = values[ch];
    }
    EXPECT_TRUE(t.store->AddKeyframe(0, 100, false, false, keys));
}

}  // namespace

TEST_F(SequenceDrawTest, WrappedTextThatOverflowsItsFrameIsClippedAndTheStencilIsPutBack)
{
    const SequenceTrackHooks kept = g_SequenceTrackHooks;
    g_RunnerModule.wireHooks();  // the text module's layout and drawing
    const uint32_t states[] = {4, 5, 10, 11, 24, 25, 28, 29, 30};
    uint32_t before[9];
    for (int i = 0; i < 9; ++i) before[i] = g_RenderStateManager.GetRenderState(int32_t(states[i]));

    // One long word of 4 x 4 glyphs at (3, 3); with wrap on and a frame of
    // 8 x 8 it shows only inside (3, 3) - (12, 12).
    const int32_t font = Font_AddSpriteExt(MakeSprite(4, 4, {0xFFFFFF}), "W", false, 0);
    auto draw = [&](bool wrap, const char* name) {
        GR_Clear(kBlack, 1.0f, 3);
        CSequence* s = MakeSequence();
        CSequenceTrack& t = AddTrack(s->tracks, SEQTRACK_TEXT);
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(SEQKEY_TEXT);
        keys[0]->channel = 0;
        keys[0]->text = "WWWWWWWWWWWW";
        keys[0]->wrap = wrap;
        keys[0]->fontIndex = font;
        EXPECT_TRUE(t.store->AddKeyframe(0, 100, false, false, keys));
        SeqDrawTest_Param(t, 14, {3, 3});
        SeqDrawTest_Param(t, 20, {8, 8});
        Draw(s, 0);
        return Frame(name);
    };
    int outside = 0, inside = 0;
    const auto open = draw(false, "sequence_text_unclipped");
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) (x > 12 || y > 12 ? outside : inside) += At(open, x, y) != kBlack;
    ASSERT_GT(outside, 0) << "the text must reach past the frame for the test to mean anything";
    ASSERT_GT(inside, 0);

    const auto clipped = draw(true, "sequence_text_clipped");
    int clippedInside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool lit = At(clipped, x, y) != kBlack;
            if (x < 3 || y < 3 || x > 12 || y > 12) EXPECT_FALSE(lit) << x << "," << y;
            else clippedInside += lit;
        }
    EXPECT_GT(clippedInside, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g_RenderStateManager.GetRenderState(int32_t(states[i])), before[i]) << "state " << states[i];
    auto ds = ReadDepthStencil(target);
    int marked = 0;
    for (uint32_t v : ds) marked += (v >> 24) != 0;
    EXPECT_EQ(marked, 0);
    g_SequenceTrackHooks = kept;
    Font_FreeAll();
    Text_Shutdown();
}
