// What the layer_sequence_* setters and playback built-ins show in the drawn
// frame, and what they do to a room that is not running, reached through
// layer_set_target_room.
#include <algorithm>
#include <cmath>

#include "../graphics/LayerDrawTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "platform/Console.h"
#include "runner/Run_SequenceHooks.h"

using namespace drawtest;
using testval::Num;
using testval::Str;

namespace {

constexpr uint32_t kCk34LseqShBlack = RGBA(0, 0, 0);
constexpr uint32_t kCk34LseqShRed = RGBA(255, 0, 0), kCk34LseqShGreen = RGBA(0, 255, 0);

// A number result as a double; a result that is no number gives NaN.
double Ck34LseqShNum(const char* name, std::vector<RValue> args)
{
    // The result is released only after its number has been read. NaN equals nothing, itself
    // included, so an EXPECT_EQ against any number fails when a built-in gives back undefined or a
    // string.
    RValue v = CallBuiltin(name, std::move(args));
    const uint32_t kind = v.kind & KIND_MASK;
    const double d = (kind == VALUE_NUMBER || kind == VALUE_BOOL) ? v.val : std::nan("");
    RValue_Release(&v);
    return d;
}

// Inclusive pixel bounds. The default has its corners the wrong way round (99 against -1) and
// stands for no pixel at all. The minimum starts from 99, so a box that begins beyond pixel 99
// would be reported wrongly.
struct Ck34LseqShBox {
    int x0 = 99, y0 = 99, x1 = -1, y1 = -1;
    bool operator==(const Ck34LseqShBox&) const = default;
};

// Lets a failed EXPECT_EQ print the corners rather than the raw bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Ck34LseqShBox& b)
{
    return o << "(" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

// Owned by the test that makes it and freed in TearDown. It is a global because the room lookup is
// a plain function pointer and cannot reach the fixture.
CRoom* s_ck34LseqShAway = nullptr;
CRoom* Ck34LseqShRoomByIndex(int32_t index) { return index == 1 ? s_ck34LseqShAway : nullptr; }

class Ck34LseqShown : public LayerDrawTest {
protected:
    // Called by each test before it makes sprites, sequences or layers. A built-in area is added
    // only when one of its functions cannot be found, so a test that follows another in the same
    // process does not add it twice.
    void Begin()
    {
        StartGame({objtest::ObjectDef("ghost")});
        Sprite_InstallHooks();
        Run_InstallSequenceHooks();
        SequenceRoom_WireHooks();
        g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
        if (Function_FindBuiltin("sequence_create") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("layer_sequence_create") < 0) Function_AddArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        // A failed ASSERT returns from the test before its own layer_reset_target_room call, so
        // the target is put back here too.
        g_LayerTargetRoomIndex = -1;
        if (s_ck34LseqShAway) {
            // The lookup goes back before the room is deleted. A test that sets s_ck34LseqShAway
            // must also fill keptRoomByIndex, or this would install a null lookup.
            g_pLayerRoomByIndex = keptRoomByIndex;
            Room_FreeLayers(s_ck34LseqShAway);
            delete s_ck34LseqShAway;
            s_ck34LseqShAway = nullptr;
        }
        // Instances go before the sequences they play, and the base fixture is torn down last.
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        g_LayerRuntimeHooks.drawSequence = nullptr;
        LayerDrawTest::TearDown();
    }
    std::vector<uint32_t> Step(const char* name)
    {
        // The update comes before the drawing, so the frame shows the key under the head as this
        // step leaves it: a head at 0.5 that moves by 2 is drawn at 2.5. Every call is one step of
        // playback, even where only the picture is wanted.
        SequenceRoom_Update(room, 60);
        ClearTo(kCk34LseqShBlack);
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
        return Frame(name);
    }
    // One key per sprite, each two frames long, drawn at the sequence's origin.
    static CSequence* Keys(std::vector<int32_t> sprites, int32_t loop)
    {
        // Key k covers [2k, 2k + 2), so two sprites give a length of 4 with keys at 0 and 2. With
        // a playback speed of 1 the head moves one frame per Step. The caller does not delete the
        // sequence; TearDown calls Sequence_FreeAll.
        CSequence* s = Sequence_Create();
        s->length = 2.0f * static_cast<float>(sprites.size());
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        s->loopMode = loop;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
        CSequenceTrack& g = *s->tracks.back();
        for (size_t k = 0; k < sprites.size(); ++k) {
            // The map is filled afresh for each keyframe, and the slot and the key's own channel
            // number are both 0.
            SequenceChannelMap keys;
            keys[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
            keys[0]->channel = 0;
            keys[0]->spriteIndex = sprites[k];
            EXPECT_TRUE(g.store->AddKeyframe(2.0f * static_cast<float>(k), 2, false, false, keys));
        }
        return s;
    }
    // Matches the colour exactly, so a blended edge pixel would not count. With no match the
    // default box comes back.
    static Ck34LseqShBox BoxOf(const std::vector<uint32_t>& p, uint32_t colour)
    {
        Ck34LseqShBox b;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(p, x, y) == colour) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    // The lookup that was in place before a test swapped in its own; read in TearDown only when
    // the away room exists.
    CRoom* (*keptRoomByIndex)(int32_t) = nullptr;
};

}  // namespace

// The element setters place, scale, mirror and turn what is drawn, also
// while the instance is paused, and read back what was set.
TEST_F(Ck34LseqShown, TheElementSettersMoveScaleAndTurnTheDrawnKey)
{
    Begin();
    const int32_t red = MakeSprite(4, 2, {0xFF0000FF});
    // One key, looping, so the sprite is under the head at every one of the steps below.
    const CSequence* s = Keys({red}, 1);
    Layer_Create(room, 0, "Seq");
    const double id = Ck34LseqShNum("layer_sequence_create", {Str("Seq"), Num(16), Num(16), Num(s->index)});
    ASSERT_GE(id, 0);
    // The boxes follow from a 4 by 2 sprite whose top left corner is the origin. At (16, 16) it
    // covers x 16 to 19 and y 16 to 17. An xscale of -1 mirrors it about the origin to x 12 to 15,
    // and a scale of 2 by 3 makes it 8 by 6. Positive angles turn anticlockwise on screen: 90 puts
    // the 4 pixel side upwards, y 12 to 15.
    const struct {
        double x, y, xscale, yscale, angle;
        Ck34LseqShBox box;
    } cases[] = {
        {16, 16, 1, 1, 0, {16, 16, 19, 17}},   {4, 16, 1, 1, 0, {4, 16, 7, 17}},
        {16, 8, 1, 1, 0, {16, 8, 19, 9}},      {16, 16, -1, 1, 0, {12, 16, 15, 17}},
        {16, 16, 1, -1, 0, {16, 14, 19, 15}},  {16, 16, 2, 3, 0, {16, 16, 23, 21}},
        {16, 16, 1, 1, 180, {12, 14, 15, 15}}, {16, 16, 1, 1, -90, {14, 16, 15, 19}},
        {16, 16, 1, 1, 90, {16, 12, 17, 15}},
    };
    // The paused round starts from the 90 degree turn the first round ended on, so a transform
    // frozen by the pause would miss its first box.
    for (bool paused : {false, true}) {
        if (paused) Ck34LseqShNum("layer_sequence_pause", {Num(id)});
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (paused ? "paused " : "") << c.x << ", " << c.y << " scale " << c.xscale
                                            << " x " << c.yscale << " angle " << c.angle);
            Ck34LseqShNum("layer_sequence_x", {Num(id), Num(c.x)});
            Ck34LseqShNum("layer_sequence_y", {Num(id), Num(c.y)});
            Ck34LseqShNum("layer_sequence_xscale", {Num(id), Num(c.xscale)});
            Ck34LseqShNum("layer_sequence_yscale", {Num(id), Num(c.yscale)});
            Ck34LseqShNum("layer_sequence_angle", {Num(id), Num(c.angle)});
            EXPECT_EQ(BoxOf(Step("ck34lseq_setters"), kCk34LseqShRed), c.box);
            EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_x", {Num(id)}), c.x);
            EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_y", {Num(id)}), c.y);
            EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_xscale", {Num(id)}), c.xscale);
            EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_yscale", {Num(id)}), c.yscale);
            EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_angle", {Num(id)}), c.angle);
        }
    }
    // None of the setters resumed playback.
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_is_paused", {Num(id)}), 1);
}

// Red over [0, 2), green over [2, 4) of a sequence that stops at its ends:
// the head the playback built-ins leave, and the key drawn under it.
TEST_F(Ck34LseqShown, ThePlaybackBuiltinsDrawTheKeyUnderTheHeadTheyLeave)
{
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(4, 4, {0xFF00FF00});
    const CSequence* s = Keys({red, green}, 0);
    Layer_Create(room, 0, "Seq");
    const double id = Ck34LseqShNum("layer_sequence_create", {Str("Seq"), Num(4), Num(4), Num(s->index)});
    ASSERT_GE(id, 0);
    auto head = [&] { return Ck34LseqShNum("layer_sequence_get_headpos", {Num(id)}); };
    // Pixel (5, 5) lies inside the 4 by 4 sprite drawn at (4, 4). Each call also advances playback
    // by one step, so adding or removing one shifts every head position after it.
    auto shown = [&](const char* name) { return At(Step(name), 5, 5); };

    EXPECT_EQ(shown("ck34lseq_play0"), kCk34LseqShRed);
    EXPECT_EQ(head(), 1);
    // Paused, the head holds; a head set meanwhile still shows its key.
    Ck34LseqShNum("layer_sequence_pause", {Num(id)});
    EXPECT_EQ(shown("ck34lseq_paused"), kCk34LseqShRed);
    EXPECT_EQ(head(), 1);
    Ck34LseqShNum("layer_sequence_headpos", {Num(id), Num(2.5)});
    EXPECT_EQ(shown("ck34lseq_paused_head"), kCk34LseqShGreen);
    EXPECT_EQ(head(), 2.5);
    Ck34LseqShNum("layer_sequence_headpos", {Num(id), Num(0.5)});
    EXPECT_EQ(shown("ck34lseq_paused_back"), kCk34LseqShRed);
    // Played at a speed scale of 0 the head holds, at 2 it moves two frames.
    Ck34LseqShNum("layer_sequence_play", {Num(id)});
    // A speed scale of 0 stops the head without pausing the instance, which is why is_paused must
    // still give 0.
    Ck34LseqShNum("layer_sequence_speedscale", {Num(id), Num(0)});
    EXPECT_EQ(shown("ck34lseq_speed0"), kCk34LseqShRed);
    EXPECT_EQ(head(), 0.5);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_is_paused", {Num(id)}), 0);
    // 0.5 plus one frame at scale 2 is 2.5, past the change of key at 2.
    Ck34LseqShNum("layer_sequence_speedscale", {Num(id), Num(2)});
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_speedscale", {Num(id)}), 2);
    EXPECT_EQ(shown("ck34lseq_speed2"), kCk34LseqShGreen);
    EXPECT_EQ(head(), 2.5);
    // At the end it stops, finished, on the last key; play starts it over.
    Ck34LseqShNum("layer_sequence_speedscale", {Num(id), Num(1)});
    // From 2.5 the steps give 3.5, then 4.5 held at the length of 4, then no further movement.
    for (int i = 0; i < 3; ++i) shown("ck34lseq_to_end");
    EXPECT_EQ(head(), 4);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_is_finished", {Num(id)}), 1);
    Ck34LseqShNum("layer_sequence_play", {Num(id)});
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_is_finished", {Num(id)}), 0);
    EXPECT_EQ(head(), 0);
    EXPECT_EQ(shown("ck34lseq_again"), kCk34LseqShRed);
    // Played backwards it stops at 0; play starts it over from its length - 1.
    Ck34LseqShNum("layer_sequence_headdir", {Num(id), Num(-1)});
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_headdir", {Num(id)}), -1);
    for (int i = 0; i < 3; ++i) shown("ck34lseq_to_start");
    EXPECT_EQ(head(), 0);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_is_finished", {Num(id)}), 1);
    Ck34LseqShNum("layer_sequence_play", {Num(id)});
    // The step from 3 lands on 2, the first position of the green key, which shows that a key
    // includes its start.
    EXPECT_EQ(head(), 3);
    EXPECT_EQ(shown("ck34lseq_backwards"), kCk34LseqShGreen);
    EXPECT_EQ(head(), 2);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_length", {Num(id)}), 4);

    // Gone with layer_sequence_destroy: nothing is drawn, each built-in gives
    // its default, a setter names the fault on the error console.
    Ck34LseqShNum("layer_sequence_destroy", {Num(id)});
    // Had the element lived on, this step would have taken the head from 2 to 1, onto the red key,
    // so red is the colour to look for.
    EXPECT_EQ(BoxOf(Step("ck34lseq_gone"), kCk34LseqShRed), Ck34LseqShBox{});
    EXPECT_EQ(SequenceInstance_Count(), 0);
    for (const char* getter : {"layer_sequence_get_x", "layer_sequence_get_headpos", "layer_sequence_get_speedscale",
                               "layer_sequence_is_paused", "layer_sequence_is_finished", "layer_sequence_get_length",
                               "layer_sequence_get_instance", "layer_sequence_get_sequence"})
        EXPECT_EQ(Ck34LseqShNum(getter, {Num(id)}), -1) << getter;
    // Kept out of the list above because its default is 1, not -1.
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_headdir", {Num(id)}), 1);
    // The console is a local, so the global pointer is put back before anything else runs. Only
    // one call is made in between, which lets the whole text be compared.
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    const double r = Ck34LseqShNum("layer_sequence_angle", {Num(id), Num(5)});
    g_pErrorConsole = saved;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(std::string(console.Text()), "layer_sequence_angle() - invalid sequence element specified\n");
}

// With a room that is not running as the target: its element takes the
// element setters, has no instance for the others, and is the only one the
// built-ins reach; the running room's element is left alone.
TEST_F(Ck34LseqShown, ARoomThatIsNotRunningHasElementsButNoInstances)
{
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF});
    const CSequence* s = Keys({red}, 1);
    Layer_Create(room, 0, "Seq");
    const double here = Ck34LseqShNum("layer_sequence_create", {Str("Seq"), Num(4), Num(4), Num(s->index)});
    s_ck34LseqShAway = new CRoom();
    Layer_Create(s_ck34LseqShAway, 0, "Away");
    // Saved before the replacement below, for TearDown to restore.
    keptRoomByIndex = g_pLayerRoomByIndex;
    g_pLayerRoomByIndex = Ck34LseqShRoomByIndex;

    // Index 1 is the only one the replaced lookup answers, with the away room.
    Ck34LseqShNum("layer_set_target_room", {Num(1)});
    const double away = Ck34LseqShNum("layer_sequence_create", {Str("Away"), Num(8), Num(8), Num(s->index)});
    ASSERT_GE(away, 0);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_exists", {Str("Away"), Num(away)}), 1);
    Ck34LseqShNum("layer_sequence_x", {Num(away), Num(20)});
    Ck34LseqShNum("layer_sequence_xscale", {Num(away), Num(2)});
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_x", {Num(away)}), 20);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_xscale", {Num(away)}), 2);
    // Only called, with no result checked; the three setters below must each give -1.
    for (const char* call : {"layer_sequence_pause", "layer_sequence_play"}) Ck34LseqShNum(call, {Num(away)});
    for (const char* call : {"layer_sequence_headpos", "layer_sequence_headdir", "layer_sequence_speedscale"})
        EXPECT_EQ(Ck34LseqShNum(call, {Num(away), Num(3)}), -1) << call;
    for (const char* getter :
         {"layer_sequence_get_headpos", "layer_sequence_get_speedscale", "layer_sequence_is_paused",
          "layer_sequence_is_finished", "layer_sequence_get_length", "layer_sequence_get_instance"})
        EXPECT_EQ(Ck34LseqShNum(getter, {Num(away)}), -1) << getter;
    // The same question gives 1 at the end of the test, after the target is reset, so the answer
    // depends on the target room.
    EXPECT_EQ(Ck34LseqShNum("sequence_instance_exists", {Num(s->index)}), 0);
    // The running room's element is not found from there.
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_headpos", {Num(here)}), -1);
    // Aimed at the running room's element while the other room is the target, so it must do
    // nothing; the count and the x of 4 below confirm it.
    Ck34LseqShNum("layer_sequence_destroy", {Num(here)});
    Ck34LseqShNum("layer_reset_target_room", {});
    EXPECT_EQ(SequenceInstance_Count(), 1);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_x", {Num(here)}), 4) << "the running room's element stays";
    // The other room's element, at x 20 and twice as wide, would have stretched this box beyond 7
    // had it been drawn.
    EXPECT_EQ(BoxOf(Step("ck34lseq_here"), kCk34LseqShRed), (Ck34LseqShBox{4, 4, 7, 7}));
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_get_x", {Num(away)}), -1) << "nor is the other room's from here";

    // Destroyed there, the element leaves that room and nothing else.
    Ck34LseqShNum("layer_set_target_room", {Num(1)});
    Ck34LseqShNum("layer_sequence_destroy", {Num(away)});
    // Looks in the room directly, without going through the target room, so the element itself is
    // shown to be gone.
    EXPECT_EQ(Room_FindElement(s_ck34LseqShAway, static_cast<int32_t>(away), nullptr), nullptr);
    EXPECT_EQ(Ck34LseqShNum("layer_sequence_exists", {Str("Away"), Num(away)}), 0);
    Ck34LseqShNum("layer_reset_target_room", {});
    EXPECT_EQ(SequenceInstance_Count(), 1);
    EXPECT_EQ(Ck34LseqShNum("sequence_instance_exists", {Num(s->index)}), 1);
}
