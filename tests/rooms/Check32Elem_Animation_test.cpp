// Sprite and sequence elements as a running room plays them: the step moves
// a sprite element's frame by its sprite's speed times the element's speed
// (per step or per second as the sprite says) and wraps it into the frames,
// the frame drawn follows; a sequence element moved to a nearer layer is
// drawn at that layer's offset over the deeper one, and played again
// backwards after its end starts one frame before the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Data.h"
#include "objects/Room.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace runnerroom;
using testval::Num;

// Opaque frame colours (red in the low byte) and the same read back as 0xBBGGRR.
constexpr uint32_t kCheck32ElemRed = 0xFF0000FFu, kCheck32ElemGreen = 0xFF00FF00u;
constexpr uint32_t kCheck32ElemBlue = 0xFFFF0000u, kCheck32ElemWhite = 0xFFFFFFFFu;

struct Check32ElemPlay : RunnerRoomGameTest {
    Check32ElemPlay() { projectName = "ElemPlay"; }
    int32_t layer = -1;

    void SetUp() override
    {
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        Step(2);  // the application surface is made
        layer = static_cast<int32_t>(Real("layer_create", {Num(100), testval::Str("Play")}));
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    // A 4 x 4 sprite of one frame per colour, origin at its corner, playing
    // `speed` frames per step (perStep) or per second.
    static int32_t Sprite(std::vector<uint32_t> colours, bool perStep, float speed)
    {
        std::vector<SpriteBitmap> frames;
        for (uint32_t c : colours) frames.emplace_back(4, 4, c);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        s->m_playbackSpeed = speed;
        s->m_playbackSpeedType = perStep ? 1 : 0;
        return Sprite_Add(s);
    }
};

TEST_F(Check32ElemPlay, TheStepMovesASpriteElementsFrameAndWrapsIt)
{
    const std::vector<uint32_t> four = {kCheck32ElemRed, kCheck32ElemGreen, kCheck32ElemBlue, kCheck32ElemWhite};
    const uint32_t seen[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    ASSERT_GT(g_RunRoom->m_speed, 0);
    const double perSecond = 30.0 / g_RunRoom->m_speed;
    const struct {
        const char* what;
        bool perStep;
        float spriteSpeed;
        double elementSpeed, start, after;
    } cases[] = {
        {"per step", true, 1, 1, 0, 1},
        {"per step, twice the element speed", true, 1, 2, 1, 3},
        {"backwards past the first frame", true, 1, -1, 0, 3},
        {"per second", false, 30, 1, 0, perSecond},
        {"backwards per second", false, 30, -1, 0, 4 - perSecond},
        {"still, an index past the frames", true, 1, 0, 6.5, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t sprite = Sprite(four, c.perStep, c.spriteSpeed);
        const double id = Real("layer_sprite_create", {Num(layer), Num(20), Num(30), Num(sprite)});
        Real("layer_sprite_speed", {Num(id), Num(c.elementSpeed)});
        Real("layer_sprite_index", {Num(id), Num(c.start)});
        Run_Step();
        EXPECT_FLOAT_EQ(Real("layer_sprite_get_index", {Num(id)}), c.after);
        EXPECT_EQ(ScreenPixelAt(21, 31), seen[static_cast<int32_t>(c.after)]);
        Real("layer_sprite_destroy", {Num(id)});
    }
}

TEST_F(Check32ElemPlay, ASequenceMovedToANearerLayerDrawsThereAndPlaysBackFromItsEnd)
{
    // A sequence of 10 steps showing a red square over its whole length.
    const int32_t red = Sprite({kCheck32ElemRed}, true, 1);
    CSequence* seq = Sequence_Create();
    seq->length = 10;
    seq->playbackSpeed = 1;
    seq->playbackSpeedType = 1;
    seq->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
    SequenceChannelMap keys;
    keys[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
    keys[0]->channel = 0;
    keys[0]->spriteIndex = red;
    ASSERT_TRUE(seq->tracks.back()->store->AddKeyframe(0, 10, false, false, keys));

    const double q = Real("layer_sequence_create", {Num(layer), Num(50), Num(60), Num(seq->index)});
    Run_Step();
    EXPECT_EQ(ScreenPixelAt(51, 61), 0x0000FFu) << "drawn at its place";

    // The nearer layer is scrolled so that the sequence lands on a green
    // sprite of the deeper layer.
    const double near = Real("layer_create", {Num(-100), testval::Str("Near")});
    Real("layer_x", {Num(near), Num(100)});
    const double green =
        Real("layer_sprite_create", {Num(layer), Num(150), Num(60), Num(Sprite({kCheck32ElemGreen}, true, 0))});
    Real("layer_element_move", {Num(q), Num(near)});
    Run_Step();
    EXPECT_EQ(ScreenPixelAt(51, 61), kRoomColour) << "gone from its place on the deeper layer";
    EXPECT_EQ(ScreenPixelAt(151, 61), 0x0000FFu) << "drawn at the nearer layer's offset, over the green sprite";
    Real("layer_element_move", {Num(q), Num(layer)});
    Run_Step();
    EXPECT_EQ(ScreenPixelAt(51, 61), 0x0000FFu) << "back on the deeper layer";
    EXPECT_EQ(ScreenPixelAt(151, 61), 0x00FF00u);
    Real("layer_sprite_destroy", {Num(green)});
    Real("layer_element_move", {Num(q), Num(near)});

    Step(20);
    EXPECT_EQ(Real("layer_sequence_is_finished", {Num(q)}), 1);
    EXPECT_EQ(Real("layer_sequence_get_headpos", {Num(q)}), 10);
    EXPECT_EQ(ScreenPixelAt(151, 61), 0x0000FFu) << "the last frame stays after the end";
    Real("layer_sequence_headdir", {Num(q), Num(-0.5)});
    Real("layer_sequence_play", {Num(q)});
    EXPECT_EQ(Real("layer_sequence_get_headpos", {Num(q)}), 9);
    EXPECT_EQ(Real("layer_sequence_is_finished", {Num(q)}), 0);
    Run_Step();
    EXPECT_EQ(Real("layer_sequence_get_headpos", {Num(q)}), 8);
    EXPECT_EQ(ScreenPixelAt(151, 61), 0x0000FFu);
}

}  // namespace
