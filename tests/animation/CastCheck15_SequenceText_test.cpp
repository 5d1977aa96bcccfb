// A text track's frame size set from script (the active track's struct) to
// a number that is no int32 (NaN, infinite, past the range), then drawn: the
// layout's box is held at the ends of the range (a frame wider than any
// integer wraps as the widest one does, NaN lays out in a box of 0),
// instead of a conversion the machine leaves undefined.
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SequenceDrawTest.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Script.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"

extern const ModuleRecord g_RunnerModule;

namespace {

using CastCheck15V = ds_test::V;

class CastCheck15SequenceText : public seqdrawtest::SequenceDrawTest {
protected:
    static CastCheck15V CastCheck15Get(const CastCheck15V& o, const char* name, int32_t index = NO_ARRAY_INDEX)
    {
        CastCheck15V out;
        Variable_GetValue(o.v.pObj, Code_Variable_Lookup(name), index, &out.v, false, false);
        return out;
    }
    static void CastCheck15Set(const CastCheck15V& o, const char* name, CastCheck15V value)
    {
        Variable_SetValue(o.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &value.v);
    }
    // The frame drawn by a wrapped text track whose frame size script set to (w, h).
    std::vector<uint32_t> DrawnWithFrame(int32_t font, double w, double h)
    {
        return DrawnWith(font, [&](const CastCheck15V& node) {
            CastCheck15Set(node, "frameSizeX", w);
            CastCheck15Set(node, "frameSizeY", h);
        });
    }
    // The frame drawn by a wrapped text track after script changed its active track.
    std::vector<uint32_t> DrawnWith(int32_t font, const std::function<void(const CastCheck15V&)>& change)
    {
        GR_Clear(seqdrawtest::kBlack, 1.0f, 3);
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_TEXT));
        SequenceChannelMap key;
        key[0] = std::make_unique<CTrackKey>(SEQKEY_TEXT);
        key[0]->text = "WW WW";
        key[0]->wrap = true;
        key[0]->fontIndex = font;
        EXPECT_TRUE(s->tracks.back()->store->AddKeyframe(0, 100, false, false, key));
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        CLayerSequenceElement e;
        e.m_x = 2;
        e.m_y = 2;
        e.m_sequence = s->index;
        e.m_instanceId = inst->index;
        e.m_dirty = 0x4000;
        Sequence_DrawElement(nullptr, &e);  // builds the active tracks
        CastCheck15V iv;
        SequenceScript_SetValue(&iv.v, inst);
        CastCheck15V node = CastCheck15Get(iv, "activeTracks", 0);
        EXPECT_EQ(node.Kind(), VALUE_STRUCT);
        if (node.Kind() != VALUE_STRUCT) return {};
        change(node);
        GR_Clear(seqdrawtest::kBlack, 1.0f, 3);
        Sequence_DrawElement(nullptr, &e);
        GR_Batch_Flush();
        return Read(target);
    }
};

}  // namespace

TEST_F(CastCheck15SequenceText, FrameSizesPastTheIntegersLayOutHeldAtTheRangesEnds)
{
    const SequenceTrackHooks kept = g_SequenceTrackHooks;
    g_RunnerModule.wireHooks();  // the text module's layout and drawing
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, 0xFFFFFFFFu);
    auto* glyphs = new CSprite();
    glyphs->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t font = Font_AddSpriteExt(Sprite_Add(glyphs), "W", false, 0);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    const std::vector<uint32_t> widest = DrawnWithFrame(font, 2147483647.0, 2147483647.0);
    const std::vector<uint32_t> lowest = DrawnWithFrame(font, -2147483648.0, -2147483648.0);
    struct Case {
        double size;
        const std::vector<uint32_t>& drawn;
    } cases[] = {{kInf, widest}, {1e300, widest}, {3e9, widest}, {-kInf, lowest}, {-3e9, lowest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(DrawnWithFrame(font, c.size, c.size), c.drawn);
    }
    // One line in the widest frame, a word a line in the narrowest.
    EXPECT_NE(widest, lowest);
    // A frame that is not a number clips nothing: its words are drawn.
    const std::vector<uint32_t> unsized = DrawnWithFrame(font, kNaN, kNaN);
    EXPECT_NE(std::count(unsized.begin(), unsized.end(), seqdrawtest::kBlack), static_cast<long>(unsized.size()));
    g_SequenceTrackHooks = kept;
    Font_FreeAll();
    Text_Shutdown();
}

// The active track's colour multiply set from script to channels that are no
// number or past any byte: the draw colour's channel is 0 for NaN and held
// at 0 and 255 past the ends, as for any value below or above them.
TEST_F(CastCheck15SequenceText, ColourChannelsPastTheBytesAreHeldAtTheirEnds)
{
    const SequenceTrackHooks kept = g_SequenceTrackHooks;
    g_RunnerModule.wireHooks();
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, 0xFFFFFFFFu);
    auto* glyphs = new CSprite();
    glyphs->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t font = Font_AddSpriteExt(Sprite_Add(glyphs), "W", false, 0);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double r, g, b;
        uint32_t colour;
    } cases[] = {{kNaN, 1e30, -kInf, RGBA(0, 255, 0)}, {kInf, kNaN, 0.5, RGBA(255, 0, 127)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const std::vector<uint32_t> drawn = DrawnWith(font, [&](const CastCheck15V& node) {
            CastCheck15V channels;  // [a, r, g, b]
            RefArray* a = RValue_InitArray(&channels.v);
            Array_Resize(a, 4);
            const double values[4] = {1, c.r, c.g, c.b};
            for (int32_t k = 0; k < 4; ++k) RValue_InitReal(&a->items[k], values[k]);
            CastCheck15Set(node, "colourmultiply", channels);
        });
        // Every lit pixel is of the glyphs, in the draw colour.
        int32_t lit = 0;
        for (uint32_t px : drawn)
            if (px != seqdrawtest::kBlack) {
                ++lit;
                EXPECT_EQ(px, c.colour);
            }
        EXPECT_GT(lit, 0);
    }
    g_SequenceTrackHooks = kept;
    Font_FreeAll();
    Text_Shutdown();
}
