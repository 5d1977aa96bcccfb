// Sequence elements of a drawn room, checked by the pixels of its frames:
// instance tracks against the layers' depths, heads at the ends of each loop
// mode, elements made in a room that is not running, ids that name nothing.
#include "../graphics/LayerDrawTest.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Script.h"
#include "runner/Run_SequenceHooks.h"

#include <cmath>
#include <functional>

using namespace drawtest;

namespace {

// Packed colours that the pixel checks compare with. The sprites are given in the same layout, red
// in the lowest byte: the 0xFF0000FF passed to MakeSprite is expected back as RGBA(255, 0, 0).
constexpr uint32_t kCk33SqElBlack = RGBA(0, 0, 0);
constexpr uint32_t kCk33SqElRed = RGBA(255, 0, 0), kCk33SqElGreen = RGBA(0, 255, 0);

// Calls a built-in by name and hands back its result as a plain double. The value is read before
// the release, so callers have nothing to free; setters are called through it too, with the result
// ignored.
double Ck33SqElNum(const char* name, std::vector<RValue> args)
{
    RValue v = CallBuiltin(name, std::move(args));
    const double d = RValue_AsReal(&v);
    RValue_Release(&v);
    return d;
}

// A test calls Begin first, builds its layers and sequences, then calls Step once for each frame.
// Head positions asked for after a Step belong to the frame that Step returned.
class Ck33SqElRoomDraw : public LayerDrawTest {
protected:
    void Begin()
    {
        StartGame({objtest::ObjectDef("ghost")});
        Sprite_InstallHooks();
        Run_InstallSequenceHooks();
        SequenceRoom_WireHooks();
        g_LayerRuntimeHooks.drawSequence = Sequence_DrawElement;
        // An area is added only while one of its functions cannot be found, so a later test in the
        // same process does not register it again.
        if (Function_FindBuiltin("sequence_create") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("layer_sequence_create") < 0) Function_AddArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        // Instances go before the sequences they play. The draw hook is a global, so it is cleared
        // here or it would stay set for tests that follow.
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        g_LayerRuntimeHooks.drawSequence = nullptr;
        LayerDrawTest::TearDown();
    }
    std::vector<uint32_t> Step(const char* name)
    {
        // The update comes before the drawing, so a frame shows the head after its move: a new
        // element with head 0 and speed 1 is first seen at head 1.
        SequenceRoom_Update(room, 60);
        ClearTo(kCk33SqElBlack);
        Room_DrawLayers(View(0, 0));
        GR_Batch_Flush();
        return Frame(name);
    }
};

}  // namespace

// A game instance on a low layer adopted by a sequence on a high one, a cover
// on a layer between: drawn by the sequence it shows above the cover; with
// drawn_by_sequence off, or once the element is gone, its own layer draws it.
TEST_F(Ck33SqElRoomDraw, AnInstanceDrawnBySequenceShowsAtTheSequencesLayerElseAtItsOwn)
{
    // The pixels tell who drew the instance. The green cover fills 8 to 15 both ways, the red
    // sprite at (10, 10) fills 10 to 13. So (11, 11) lies in both and shows whichever came last,
    // while (9, 9) is only ever the cover.
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(8, 8, {0xFF00FF00});
    CSequence* s = Sequence_Create();
    s->length = 100;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
    SequenceChannelMap keys;
    keys[0] = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
    keys[0]->channel = 0;
    keys[0]->objectIndex = 0;
    // One key over the whole length of 100 keeps the track active for all the frames stepped here,
    // so a change of colour can only come from the flag or from the element's end.
    ASSERT_TRUE(s->tracks.back()->store->AddKeyframe(0, 100, false, false, keys));

    // Layers of greater depth are drawn first: Low (100) lies under Mid (0), and Mid under High
    // (-100).
    Layer_Create(room, -100, "High");
    CLayer* mid = Layer_Create(room, 0, "Mid");
    CLayer* low = Layer_Create(room, 100, "Low");
    CLayerSpriteElement* cover = Layer_AllocSpriteElement();
    cover->m_sprite = green;
    cover->m_x = cover->m_y = 8;
    Layer_AddNewElement(room, mid, cover, true);
    CInstance* g = Command_Create(0, 10, 10, 0, nullptr, nullptr, low->m_id);
    ASSERT_NE(g, nullptr);
    g->SetSpriteIndex(red);
    const double id = Ck33SqElNum("layer_sequence_create",
                                  {testval::Str("High"), testval::Num(0), testval::Num(0), testval::Num(s->index)});
    ASSERT_GE(id, 0);
    RValue inst = CallBuiltin("layer_sequence_get_instance", {testval::Num(id)});
    // The second argument is the object whose instances the track shows, the third the id of the
    // game instance to use for it.
    RValue r = CallBuiltin("sequence_instance_override_object", {inst, testval::Num(0), testval::Num(g->m_id)});
    RValue_Release(&r);
    RValue_Release(&inst);
    auto p = Step("ck33sqel_bysequence");
    EXPECT_EQ(At(p, 11, 11), kCk33SqElRed) << "drawn by the sequence above the cover";
    EXPECT_EQ(At(p, 9, 9), kCk33SqElGreen);
    // The element still exists and still plays here; clearing the flag alone hands the drawing
    // back to the layer Low, beneath the cover.
    g->m_instanceFlags &= ~uint32_t(INSTANCE_DRAWN_BY_SEQUENCE);
    p = Step("ck33sqel_bylayer");
    EXPECT_EQ(At(p, 11, 11), kCk33SqElGreen) << "drawn by its own layer, under the cover";
    Ck33SqElNum("layer_sequence_destroy", {testval::Num(id)});
    // The flag is set again on purpose. With it on and no sequence left, the instance must still
    // be drawn by its layer, so the flag by itself must not hide it.
    g->m_instanceFlags |= INSTANCE_DRAWN_BY_SEQUENCE;
    p = Step("ck33sqel_released");
    EXPECT_EQ(At(p, 11, 11), kCk33SqElGreen) << "back on its own layer";
    // Destroying the element ends only the sequence's hold: an adopted instance belongs to the
    // game and has to outlive it.
    EXPECT_TRUE(Instance_FindById(g->m_id) != nullptr);
}

namespace {
// Red over [0, 2), green over [2, 4), both at (8, 8).
CSequence* Ck33SqElTwoKeys(int32_t red, int32_t green, int32_t loop)
{
    CSequence* s = Sequence_Create();
    s->length = 4;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->loopMode = loop;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
    CSequenceTrack& g = *s->tracks.back();
    for (int k = 0; k < 2; ++k) {
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
        keys[0]->channel = 0;
        keys[0]->spriteIndex = k == 0 ? red : green;
        // The keys start at 2 * k and last 2 frames, so they meet at frame 2 without overlapping.
        // The check is an EXPECT because an ASSERT returns without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(g.store->AddKeyframe(2.0f * k, 2, false, false, keys));
    }
    // The position track is a child of the graphic track, so it moves that sprite only. Its single
    // key spans all 4 frames and sets both channels to 8, which puts a 4x4 sprite on pixels 8 to
    // 11.
    g.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
    CSequenceTrack& pos = *g.tracks.back();
    pos.subType = 14;
    SequenceChannelMap xy;
    for (int32_t ch : {0, 1}) {
        xy[ch] = std::make_unique<CTrackKey>(SEQKEY_REAL);
        xy[ch]->channel = ch;
        xy[ch]->realValue = 8;
    }
    EXPECT_TRUE(pos.store->AddKeyframe(0, 4, false, false, xy));
    return s;
}
}  // namespace

// Stop, loop played backwards by its speed scale, ping-pong, and stop with
// the head turned back at 0: the head after each frame and the key drawn.
TEST_F(Ck33SqElRoomDraw, HeadsAtTheEndsShowTheKeyUnderThem)
{
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(4, 4, {0xFF00FF00});
    Layer_Create(room, 0, "Seq");
    // heads and colours run in parallel, one entry per frame. The loop below takes its count from
    // heads and indexes both, so they must have the same length.
    struct Case {
        int32_t loop;
        double speed, dir;
        std::vector<double> heads;
        std::vector<uint32_t> colours;
    } cases[] = {
        {0, 1, 1, {1, 2, 3, 4, 4}, {kCk33SqElRed, kCk33SqElGreen, kCk33SqElGreen, kCk33SqElGreen, kCk33SqElGreen}},
        {1, -1, 1, {3, 2, 1, 0, 3}, {kCk33SqElGreen, kCk33SqElGreen, kCk33SqElRed, kCk33SqElRed, kCk33SqElGreen}},
        {2, 1, 1, {1, 2, 3, 4, 3}, {kCk33SqElRed, kCk33SqElGreen, kCk33SqElGreen, kCk33SqElGreen, kCk33SqElGreen}},
        {0, 1, -1, {0, 0}, {kCk33SqElRed, kCk33SqElRed}},
    };
    // Every case starts at head 0 and moves by speed times direction. Stop goes 1, 2, 3, 4 and
    // rests at 4, where the last key still shows although it ends there. Looping at speed -1 steps
    // from 0 to -1, which wraps to 3. Ping-pong reaches 4 and turns to 3. Stop with direction -1
    // cannot leave 0.
    for (const Case& c : cases) {
        // The loop mode belongs to the sequence, so each case needs its own; speed and direction
        // are set per element afterwards.
        CSequence* s = Ck33SqElTwoKeys(red, green, c.loop);
        const double id = Ck33SqElNum("layer_sequence_create",
                                      {testval::Str("Seq"), testval::Num(0), testval::Num(0), testval::Num(s->index)});
        Ck33SqElNum("layer_sequence_speedscale", {testval::Num(id), testval::Num(c.speed)});
        Ck33SqElNum("layer_sequence_headdir", {testval::Num(id), testval::Num(c.dir)});
        for (size_t i = 0; i < c.heads.size(); ++i) {
            auto p = Step("ck33sqel_ends");
            EXPECT_EQ(Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)}), c.heads[i])
                << "loop " << c.loop << " step " << i;
            EXPECT_EQ(At(p, 9, 9), c.colours[i]) << "loop " << c.loop << " step " << i;
        }
        // All cases draw on the same spot of the same layer, so an element left behind would cover
        // or show through the next one.
        Ck33SqElNum("layer_sequence_destroy", {testval::Num(id)});
    }
}

namespace {
// The lookup hook is a plain function pointer and cannot carry state, so the room it returns is
// kept here. It gives this room for whatever index is asked.
CRoom* s_ck33SqElOther = nullptr;
CRoom* Ck33SqElOtherRoom(int32_t) { return s_ck33SqElOther; }
}  // namespace

// Made in a target room that is not running, the element has no instance
// until that room starts; its room's end takes the instance again and the
// next start makes a new one from the element's head.
TEST_F(Ck33SqElRoomDraw, AnElementMadeInAnotherRoomGetsItsInstanceWhenThatRoomStarts)
{
    // Past this point the checks are EXPECTs, so a failing one does not skip the lines that put
    // the globals back and free the second room.
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(4, 4, {0xFF00FF00});
    CSequence* s = Ck33SqElTwoKeys(red, green, 0);
    s_ck33SqElOther = new CRoom();
    Layer_Create(s_ck33SqElOther, 0, "Away");
    CRoom* (*keptLookup)(int32_t) = g_pLayerRoomByIndex;
    g_pLayerRoomByIndex = Ck33SqElOtherRoom;
    // With a target index set, layer calls resolve through the lookup instead of the running room.
    // The layer "Away" exists only in the other room, so a valid id proves that the target was
    // used.
    g_LayerTargetRoomIndex = 1;
    const double id = Ck33SqElNum("layer_sequence_create",
                                  {testval::Str("Away"), testval::Num(4), testval::Num(0), testval::Num(s->index)});
    EXPECT_GE(id, 0);
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_instance", {testval::Num(id)}), -1);
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)}), -1);
    EXPECT_EQ(Ck33SqElNum("sequence_instance_exists", {testval::Num(s->index)}), 0);
    EXPECT_EQ(Ck33SqElNum("layer_sequence_exists", {testval::Str("Away"), testval::Num(id)}), 1);
    // Position is kept by the element itself, so it can be set and read back while there is no
    // instance.
    Ck33SqElNum("layer_sequence_y", {testval::Num(id), testval::Num(4)});
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_y", {testval::Num(id)}), 4);
    EXPECT_EQ(SequenceInstance_Count(), 0);
    // Targeting ends before the other room is made the running one; from here the built-ins find
    // the element through g_RunRoom.
    g_LayerTargetRoomIndex = -1;
    g_pLayerRoomByIndex = keptLookup;
    CRoom* home = room;
    // Both have to change: Step updates and draws the fixture's room, the built-ins look in
    // g_RunRoom.
    room = g_RunRoom = s_ck33SqElOther;
    Room_StartLayers(room);
    EXPECT_EQ(SequenceInstance_Count(), 1);
    EXPECT_EQ(Ck33SqElNum("sequence_instance_exists", {testval::Num(s->index)}), 1);
    auto p = Step("ck33sqel_target");
    // The keys' (8, 8) plus the element's (4, 4) puts the sprite on pixels 12 to 15. Head 1 lies
    // in the red key.
    EXPECT_EQ(At(p, 13, 13), kCk33SqElRed);
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)}), 1);
    // This takes the instance but leaves the element in its layer, so the same id stays good for
    // the restart while its head reads -1.
    Room_ReleaseLayerElements(room);
    EXPECT_EQ(SequenceInstance_Count(), 0);
    EXPECT_EQ(Ck33SqElNum("sequence_instance_exists", {testval::Num(s->index)}), 0);
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)}), -1);
    Room_StartLayers(room);
    // The old instance had reached head 1. Reading 0 shows that the new one begins at the
    // element's own head and does not resume.
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)}), 0);
    // The layers are freed while their room still exists, and the home room is put back before the
    // delete, so neither pointer is left on freed memory for TearDown.
    Room_FreeLayers(room);
    room = g_RunRoom = home;
    delete s_ck33SqElOther;
    s_ck33SqElOther = nullptr;
}

// Ids that name nothing (no number, negative, past every integer) with and
// without a room: each built-in gives its default, none throws.
TEST_F(Ck33SqElRoomDraw, IdsThatNameNothingGiveTheDefaults)
{
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF}), green = MakeSprite(4, 4, {0xFF00FF00});
    CSequence* s = Ck33SqElTwoKeys(red, green, 0);
    Layer_Create(room, 0, "Seq");
    // No number reads as id 0: the element must not be the first one made.
    const double spare = Ck33SqElNum("layer_sequence_create",
                                     {testval::Str("Seq"), testval::Num(0), testval::Num(0), testval::Num(s->index)});
    Ck33SqElNum("layer_sequence_destroy", {testval::Num(spare)});
    const double id = Ck33SqElNum("layer_sequence_create",
                                  {testval::Str("Seq"), testval::Num(0), testval::Num(0), testval::Num(s->index)});
    ASSERT_GT(id, 0);
    const char* names[] = {"layer_sequence_destroy",        "layer_sequence_x",           "layer_sequence_y",
                           "layer_sequence_angle",          "layer_sequence_xscale",      "layer_sequence_yscale",
                           "layer_sequence_headpos",        "layer_sequence_headdir",     "layer_sequence_pause",
                           "layer_sequence_play",           "layer_sequence_speedscale",  "layer_sequence_get_x",
                           "layer_sequence_get_headpos",    "layer_sequence_get_headdir", "layer_sequence_get_sequence",
                           "layer_sequence_get_instance",   "layer_sequence_is_paused",   "layer_sequence_is_finished",
                           "layer_sequence_get_speedscale", "layer_sequence_get_length",  "sequence_instance_exists",
                           "layer_sequence_exists"};
    const double bad[] = {std::nan(""), -1, 1e300};
    // The cast gives both entries the type CRoom*, without which the list's type could not be
    // deduced.
    for (CRoom* r : {room, static_cast<CRoom*>(nullptr)}) {
        g_RunRoom = r;
        for (const char* n : names)
            for (double a : bad) {
                const char* name = nullptr;
                TBuiltinFunction fn = nullptr;
                int32_t want = 0;
                // The declared argument count is looked up so that each built-in gets a full list,
                // with the bad number in every place and not only as the id.
                Function_GetInfo(Function_FindBuiltin(n), &name, &fn, &want);
                std::vector<RValue> args;
                for (int32_t i = 0; i < want; ++i) args.push_back(testval::Num(a));
                RValue v;
                // Set first so that the release below has a valid value even when the call throws
                // and nothing is assigned.
                RValue_InitUndefined(&v);
                EXPECT_NO_THROW(v = CallBuiltin(n, std::move(args))) << n << " " << a;
                RValue_Release(&v);
            }
    }
    // The last pass left g_RunRoom null; the element can be found again only once the room is
    // back.
    g_RunRoom = room;
    // No frame was stepped, so the head is still 0 unless one of the calls, such as
    // layer_sequence_headpos, reached this element by mistake.
    EXPECT_EQ(Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)}), 0) << "the element was left alone";
    EXPECT_EQ(SequenceInstance_Count(), 1);
}

// sequence_instance_override_object with an instance id adopts it for every
// key of its object: it shows through each key, the later key that is not
// active no longer hiding it while the first one plays.
TEST_F(Ck33SqElRoomDraw, AnAdoptedInstanceStaysVisibleThroughEveryKeyOfItsObject)
{
    Begin();
    const int32_t red = MakeSprite(4, 4, {0xFF0000FF});
    CSequence* s = Sequence_Create();
    s->length = 4;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->loopMode = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_INSTANCE));
    // Two keys of the same object, over [0, 2) and [2, 4), so at each head one key is active and
    // the other is not.
    for (int k = 0; k < 2; ++k) {
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(SEQKEY_INSTANCE);
        keys[0]->channel = 0;
        keys[0]->objectIndex = 0;
        ASSERT_TRUE(s->tracks.back()->store->AddKeyframe(2.0f * k, 2, false, false, keys));
    }
    CLayer* layer = Layer_Create(room, 0, "Seq");
    // The instance sits on the sequence's own layer, so it does not matter to the pixel which of
    // the two draws it: black would mean that neither did.
    CInstance* g = Command_Create(0, 10, 10, 0, nullptr, nullptr, layer->m_id);
    g->SetSpriteIndex(red);
    const double id = Ck33SqElNum("layer_sequence_create",
                                  {testval::Str("Seq"), testval::Num(0), testval::Num(0), testval::Num(s->index)});
    RValue inst = CallBuiltin("layer_sequence_get_instance", {testval::Num(id)});
    RValue r = CallBuiltin("sequence_instance_override_object", {inst, testval::Num(0), testval::Num(g->m_id)});
    RValue_Release(&r);
    RValue_Release(&inst);
    // Six frames on a looping length of 4 take the head through both keys and past the wrap, back
    // into the first.
    for (int i = 0; i < 6; ++i) {
        auto p = Step("ck33sqel_adopted");
        EXPECT_EQ(At(p, 11, 11), kCk33SqElRed)
            << "frame " << i << " head " << Ck33SqElNum("layer_sequence_get_headpos", {testval::Num(id)});
    }
}
