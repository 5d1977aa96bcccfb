// Graphic tracks drawn through a sequence element and read back: the frame a
// sprite of another frame rate shows, and nine-slice sprites scaled by their
// track on either drawing path.
#include <array>

#include "SequenceDrawTest.h"

namespace {

using seqdrawtest::kBlack;
using seqdrawtest::kBlue;
using seqdrawtest::kGreen;
using seqdrawtest::kRed;

class Check29SeqdDraw : public seqdrawtest::SequenceDrawTest {
protected:
    static void Param(CSequenceTrack& parent, int32_t param, std::vector<float> values)
    {
        CSequenceTrack& t = AddTrack(parent.tracks, SEQTRACK_REAL);
        t.subType = param;
        SequenceChannelMap keys;
        for (size_t ch = 0; ch < values.size(); ++ch) {
            keys[int32_t(ch)] = std::make_unique<CTrackKey>(SEQKEY_REAL);
            keys[int32_t(ch)]->channel = int32_t(ch);
            keys[int32_t(ch)]->realValue = values[ch];
        }
        EXPECT_TRUE(t.store->AddKeyframe(0, 100, false, false, keys));
    }
    // Draws through an element placed at (x, y), scaled and turned.
    static void DrawPlaced(CSequence* s, float head, float x, float y, float sx = 1, float sy = 1, float angle = 0,
                           uint32_t blend = 0xFFFFFF, float alpha = 1)
    {
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        inst->headPosition = head;
        CLayerSequenceElement e;
        e.m_sequence = s->index;
        e.m_instanceId = inst->index;
        e.m_dirty = 0x4000000;
        e.m_x = x;
        e.m_y = y;
        e.m_xscale = sx;
        e.m_yscale = sy;
        e.m_angle = angle;
        e.m_blend = blend;
        e.m_alpha = alpha;
        Sequence_DrawElement(nullptr, &e);
        GR_Batch_Flush();
    }
    // The box of pixels of that colour: x0, y0, x1, y1 (inclusive), or -1s.
    static std::array<int, 4> Box(const std::vector<uint32_t>& p, uint32_t colour)
    {
        std::array<int, 4> b{-1, -1, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(p, x, y) == colour) {
                    if (b[0] < 0) b = {x, y, x, y};
                    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
                    b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
                }
        return b;
    }
};

}  // namespace

// A sprite counting frames per second in a sequence of another rate: the
// frame is the rate ratio times the time into the key, as a float, so a
// time where that product is a whole number shows that frame, not the one
// before (25 fps in 30 fps: 6 frames in is frame 5).
TEST_F(Check29SeqdDraw, AFrameRateRatioShowsTheFrameItsTimeReachesExactly)
{
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x00FFFF, 0xFF00FF,
                                0xFFFF00, 0x808080, 0x000080, 0x008000, 0x800000};
    const struct {
        float spriteFps, sequenceFps, head;
        int frame;
    } cases[] = {{25, 30, 6, 5}, {25, 30, 12, 10}, {42, 60, 10, 7}, {21, 60, 20, 7}, {27, 60, 20, 9}, {30, 60, 7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spriteFps << " fps in " << c.sequenceFps << " at " << c.head);
        GR_Clear(kBlack, 1.0f, 3);
        const int32_t sprite =
            MakeSprite(4, 4, std::vector<uint32_t>(std::begin(colours), std::end(colours)), c.spriteFps);
        Sprite_Data(sprite)->m_playbackSpeedType = 0;
        CSequence* s = MakeSequence();
        s->playbackSpeed = c.sequenceFps;
        s->playbackSpeedType = 0;
        Graphic(s->tracks, sprite, 0, 0);
        DrawPlaced(s, c.head, 0, 0);
        const uint32_t want = colours[c.frame];
        EXPECT_EQ(At(Frame("check29seqd_rate"), 1, 1), RGBA(want & 0xFF, (want >> 8) & 0xFF, want >> 16));
    }
}

// A nine-slice sprite stretched by its track keeps its borders and grows its
// middle, whether it is placed by position and scales or drawn under a world
// matrix of its own (the path skewed transforms take).
TEST_F(Check29SeqdDraw, ANineSliceSpriteScaledByItsTrackKeepsItsBordersOnEitherPath)
{
    for (bool throughWorld : {false, true}) {
        SCOPED_TRACE(throughWorld ? "under its own world matrix" : "placed");
        GR_Clear(kBlack, 1.0f, 3);
        // 12 x 4: a red left border and a blue right one of 4 each, green between.
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(12, 4, 0xFF00FF00u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                frames.back().At(x, y) = 0xFF0000FFu;
                frames.back().At(x + 8, y) = 0xFFFF0000u;
            }
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 0, 0);
        sprite->m_nineSlice = std::make_shared<CNineSliceData>();
        sprite->m_nineSlice->enabled = true;
        sprite->m_nineSlice->left = 4;
        sprite->m_nineSlice->right = 4;
        CSequence* s = MakeSequence();
        Param(Graphic(s->tracks, Sprite_Add(sprite), 2, 2), 15, {2, 1});
        Sequence_SetDrawThroughWorld(throughWorld);
        DrawPlaced(s, 0, 0, 0);
        Sequence_SetDrawThroughWorld(false);
        const auto p = Frame(throughWorld ? "check29seqd_nine_world" : "check29seqd_nine_placed");
        const struct {
            uint32_t colour;
            int x0, x1;
        } spans[] = {{kRed, 2, 5}, {kGreen, 6, 21}, {kBlue, 22, 25}};
        for (const auto& span : spans) {
            const auto box = Box(p, span.colour);
            EXPECT_EQ(box[0], span.x0) << std::hex << span.colour;
            EXPECT_EQ(box[2], span.x1) << std::hex << span.colour;
            EXPECT_EQ(box[1], 2);
            EXPECT_EQ(box[3], 5);
        }
    }
}
