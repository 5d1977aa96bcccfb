// The origin a graphic or sequence track plays with: its origin track's value
// with the shown sprite's (nested sequence's) own origin added, unless game
// code set the node's origin.
#include <gtest/gtest.h>

#include "SeqDataCheck.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck37Seq {

using namespace seqdatacheck;

struct Ck37SeqOrigin : SeqDataCheckTest {
    V seq, iv;
    CSequenceInstance* inst = nullptr;
    SequenceElementView view;

    void SetUp() override
    {
        SeqDataCheckTest::SetUp();
        Sprite_InstallHooks();
    }
    void TearDown() override
    {
        if (inst) SequenceInstance_Destroy(inst);
        Sprite_FreeAll();
        SeqDataCheckTest::TearDown();
    }
    // A sprite of one 16 x 16 frame whose origin is (ox, oy).
    static int32_t SpriteWithOrigin(int32_t ox, int32_t oy)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(16, 16, 0xFFFFFFFFu);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), ox, oy);
        return Sprite_Add(s);
    }
    // Plays a track of `type` whose key shows `asset` (a sprite or a sequence) with an origin track of (x, y)
    // below it (none when `withTrack` is false); returns the node.
    V Played(int32_t type, const V& asset, bool withTrack, double x, double y)
    {
        seq = Call("sequence_create");
        Set(seq, "length", 30);
        Set(seq, "playbackSpeedType", 1);
        Set(seq, "playbackSpeed", 1);
        V graphic = Call("sequence_track_new", {type});
        V key = Key(type, 0);
        Set(key, type == SEQTRACK_GRAPHIC ? "spriteIndex" : "sequence", asset);
        Set(graphic, "keyframes", Array({Keyframe(type, 0, 30, {key})}));
        if (withTrack) {
            V origin = Call("sequence_track_new", {SEQTRACK_REAL});
            Set(origin, "name", "origin");
            V ox = Key(SEQTRACK_REAL, 0), oy = Key(SEQTRACK_REAL, 1);
            Set(ox, "value", x);
            Set(oy, "value", y);
            Set(origin, "keyframes", Array({Keyframe(SEQTRACK_REAL, 0, 30, {ox, oy})}));
            Set(graphic, "tracks", Array({origin}));
        }
        Set(seq, "tracks", Array({graphic}));
        inst = SequenceInstance_Create();
        SequenceScript_SetValue(&iv.v, inst);
        Set(iv, "sequence", seq);
        view.changeBits = 0x4000000;
        SequenceInstance_Update(inst, view, false, 60);
        return Get(iv, "activeTracks", 0);
    }
};

}  // namespace Ck37Seq

using namespace Ck37Seq;

TEST_F(Ck37SeqOrigin, AnOriginTrackAddsToTheShownAssetsOrigin)
{
    const V sprite(SpriteWithOrigin(8, 6));
    V nested = Call("sequence_create");
    Set(nested, "length", 30);
    Set(nested, "xorigin", 8);
    Set(nested, "yorigin", 6);
    const struct {
        bool withTrack;
        double x, y, seenX, seenY;
    } cases[] = {{false, 0, 0, 8, 6}, {true, 0, 0, 8, 6}, {true, 2, 3, 10, 9}, {true, -8, -6, 0, 0}};
    for (const int32_t type : {SEQTRACK_GRAPHIC, SEQTRACK_SEQUENCE})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << type << ": " << c.withTrack << " " << c.x << "," << c.y);
            V node = Played(type, type == SEQTRACK_GRAPHIC ? sprite : nested, c.withTrack, c.x, c.y);
            ASSERT_EQ(node.Kind(), VALUE_STRUCT);
            EXPECT_EQ(Get(node, "xorigin").Num(), c.seenX);
            EXPECT_EQ(Get(node, "yorigin").Num(), c.seenY);
            // The local matrix moves the sprite's pivot to the node's place.
            EXPECT_EQ(Get(node, "matrix", 12).Num(), -c.seenX);
            EXPECT_EQ(Get(node, "matrix", 13).Num(), -c.seenY);
            SequenceInstance_Destroy(inst);
            inst = nullptr;
        }
    // A script's origin replaces the sum until the next evaluation.
    V node = Played(SEQTRACK_GRAPHIC, sprite, true, 2, 3);
    Set(node, "xorigin", 1);
    EXPECT_EQ(Get(node, "xorigin").Num(), 1);
    EXPECT_EQ(Get(node, "matrix", 12).Num(), -1);
}
