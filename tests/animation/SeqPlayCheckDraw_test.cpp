// Sequence elements on a scrolled layer, drawn under the offscreen driver and
// read back: the layer's offset moves the placed sequence as a whole, after
// the element's scale, as it moves the instances the tracks place.
#include "SequenceDrawTest.h"

extern const ModuleRecord g_RunnerModule;

namespace {

constexpr uint32_t kScrollBlack = seqdrawtest::kBlack, kScrollRed = seqdrawtest::kRed;

class SeqPlayCheckDraw : public seqdrawtest::SequenceDrawTest {};

}  // namespace

TEST_F(SeqPlayCheckDraw, ALayersOffsetIsNotScaledByTheElement)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, 0xFF0000FFu);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t red = Sprite_Add(sprite);

    CSequence* s = Sequence_Create();
    s->length = 100;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
    SequenceChannelMap key;
    key[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
    key[0]->spriteIndex = red;
    ASSERT_TRUE(s->tracks.back()->store->AddKeyframe(0, 100, false, false, key));

    // The 4 x 4 sprite at twice its size, at (4, 4) of a layer scrolled by
    // (12, 8): it covers [16, 24) x [12, 20) of the target.
    CLayer layer;
    layer.m_x = 12;
    layer.m_y = 8;
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    CLayerSequenceElement e;
    e.m_layer = &layer;
    e.m_x = 4;
    e.m_y = 4;
    e.m_xscale = 2;
    e.m_yscale = 2;
    e.m_sequence = s->index;
    e.m_instanceId = inst->index;
    e.m_dirty = 0x8000;
    Sequence_DrawElement(&layer, &e);
    GR_Batch_Flush();
    e.m_layer = nullptr;
    const std::vector<uint32_t> p = Read(target);
    auto at = [&](int x, int y) { return p[size_t(y) * W + x]; };
    const struct {
        int x, y;
        uint32_t colour;
    } pixels[] = {{16, 12, kScrollRed}, {23, 19, kScrollRed}, {20, 16, kScrollRed},
                  {15, 16, kScrollBlack}, {24, 16, kScrollBlack}, {20, 11, kScrollBlack}, {20, 20, kScrollBlack}};
    for (const auto& px : pixels) EXPECT_EQ(at(px.x, px.y), px.colour) << px.x << "," << px.y;
}

// An image_index track past the sprite's frames shows its last frame, also
// for an index past the int32 range.
TEST_F(SeqPlayCheckDraw, AnImageIndexPastTheFramesShowsTheLastOne)
{
    std::vector<SpriteBitmap> frames;
    for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u}) frames.emplace_back(4, 4, c);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t twoFrames = Sprite_Add(sprite);
    for (float index : {1.0f, 7.0f, 1e10f}) {
        SCOPED_TRACE(index);
        GR_Clear(kScrollBlack, 1.0f, 3);
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
        CSequenceTrack& g = *s->tracks.back();
        SequenceChannelMap key;
        key[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
        key[0]->spriteIndex = twoFrames;
        ASSERT_TRUE(g.store->AddKeyframe(0, 100, false, false, key));
        g.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
        g.tracks.back()->subType = 18;  // image_index
        SequenceChannelMap value;
        value[0] = std::make_unique<CTrackKey>(SEQKEY_REAL);
        value[0]->realValue = index;
        ASSERT_TRUE(g.tracks.back()->store->AddKeyframe(0, 100, false, false, value));
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        CLayerSequenceElement e;
        e.m_sequence = s->index;
        e.m_instanceId = inst->index;
        e.m_dirty = 0x4000000;
        Sequence_DrawElement(nullptr, &e);
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        EXPECT_EQ(p[size_t(2) * W + 2], RGBA(0, 255, 0));
    }
}

// Wrapping needs a frame: text with wrap on and no frame size shows whole,
// as it does with wrap off.
TEST_F(SeqPlayCheckDraw, WrappedTextWithoutAFrameIsDrawn)
{
    const SequenceTrackHooks kept = g_SequenceTrackHooks;
    g_RunnerModule.wireHooks();  // the text module's layout and drawing
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, 0xFFFFFFFFu);
    auto* glyphs = new CSprite();
    glyphs->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t font = Font_AddSpriteExt(Sprite_Add(glyphs), "W", false, 0);
    int lit[2] = {0, 0};
    for (bool wrap : {false, true}) {
        GR_Clear(kScrollBlack, 1.0f, 3);
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_TEXT));
        SequenceChannelMap key;
        key[0] = std::make_unique<CTrackKey>(SEQKEY_TEXT);
        key[0]->text = "WWW";
        key[0]->wrap = wrap;
        key[0]->fontIndex = font;
        ASSERT_TRUE(s->tracks.back()->store->AddKeyframe(0, 100, false, false, key));
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        CLayerSequenceElement e;
        e.m_x = 2;
        e.m_y = 2;
        e.m_sequence = s->index;
        e.m_instanceId = inst->index;
        e.m_dirty = 0x4000;
        Sequence_DrawElement(nullptr, &e);
        GR_Batch_Flush();
        for (uint32_t px : Read(target)) lit[wrap] += px != kScrollBlack;
    }
    EXPECT_GT(lit[0], 0);
    EXPECT_EQ(lit[1], lit[0]);
    g_SequenceTrackHooks = kept;
    Font_FreeAll();
    Text_Shutdown();
}

// A stretched graphic key lasts till the next key (or the sequence's end):
// its sprite keeps animating past the key's own length.
TEST_F(SeqPlayCheckDraw, AStretchedGraphicKeyKeepsAnimating)
{
    std::vector<SpriteBitmap> frames;
    for (uint32_t c : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}) frames.emplace_back(4, 4, c);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    sprite->m_playbackSpeed = 1;
    sprite->m_playbackSpeedType = 1;
    const int32_t four = Sprite_Add(sprite);
    CSequence* s = Sequence_Create();
    s->length = 100;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
    SequenceChannelMap key;
    key[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
    key[0]->spriteIndex = four;
    ASSERT_TRUE(s->tracks.back()->store->AddKeyframe(0, 1, true, false, key));
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    inst->headPosition = 6;  // six frames in: frame 2
    CLayerSequenceElement e;
    e.m_sequence = s->index;
    e.m_instanceId = inst->index;
    e.m_dirty = 0x4000000;
    Sequence_DrawElement(nullptr, &e);
    GR_Batch_Flush();
    EXPECT_EQ(Read(target)[size_t(1) * W + 1], RGBA(0, 0, 255));
}
