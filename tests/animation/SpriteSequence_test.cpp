// A sprite with its own sequence, packed into the sprite record: image_index
// follows the sequence's frames track as the instance animates (a script's
// image_index moves the head first), its messages go out as sprite events,
// and layer_sprite_index and sprite_get_info read the sequence.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Sprite.h"
#include "core/Array.h"
#include "core/Module_Record.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "rooms/Layer.h"
#include "runner/Run_GameStep.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

extern const ModuleRecord g_RunnerModule;
extern const ModuleRecord g_SpritesModule;

namespace {

std::vector<std::string>& SpriteSeq_Log()
{
    static std::vector<std::string> log;
    return log;
}

void SpriteSeq_AnimationEnd(CInstance*, CInstance*) { SpriteSeq_Log().push_back("animation end"); }

float g_SpriteLoadSpeed = 30;
int32_t g_SpriteLoadSpeedType = 0;

struct SpriteSequenceTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();  // also the sprite speed the layers ask for
        SpriteSeq_Log().clear();
    }
    void TearDown() override
    {
        g_pSequenceBroadcast = nullptr;
        g_LayerRuntimeHooks.advanceSpriteSequence = nullptr;
        g_LayerRuntimeHooks.spriteSpeed = nullptr;
        Room_FreeLayers(room);
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    // Four frames; its sequence plays one unit per game frame over 4 units,
    // looping, with a frame key per unit (frames 0-3) and a message at 2.
    bool LoadSprite(void (*adjust)(PackSprite&) = nullptr)
    {
        PackSequence q = spriteseq::FramesSequence(4);
        PackSeqKeyframe m;
        m.frame = 2;
        m.channels = {{0, {1, std::optional<std::string>("half")}, std::nullopt}};
        q.messages = {m};
        PackSprite s = spriteseq::SequenceSprite(q);
        if (adjust) adjust(s);
        PackGame g;
        g.header.projectName = "SpriteSequence";
        g.sprites = {s};
        PackObjectType o;
        Table().clear();
        Table().push_back(SpriteSeq_AnimationEnd);
        g.link.push_back({"txs_Object_obj_7_7"});
        o.events.push_back({EVENT_OTHER, OTHER_ANIMATION_END, 0});
        return spriteseq::LoadGame(g, o);
    }
    // A sequence of 40 frames at 60 a second, holding one track of `type`
    // whose key over the whole length names sprite 0 or object 0; with an
    // image speed sub-track when speed is not 0.
    static CSequenceInstance* PlayTrack(int32_t type, float speed)
    {
        CSequence* s = Sequence_Create();
        s->length = 40;
        s->loopMode = 1;
        s->playbackSpeed = 60;
        s->playbackSpeedType = 0;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(type));
        CSequenceTrack& t = *s->tracks.back();
        auto key = [](CSequenceTrack& track, float value) {
            SequenceChannelMap m;
            m[0] = std::make_unique<CTrackKey>(track.store->keyClass);
            m[0]->channel = 0;
            m[0]->spriteIndex = 0;
            m[0]->objectIndex = 0;
            m[0]->realValue = value;
            EXPECT_TRUE(track.store->AddKeyframe(0, 40, false, false, m));
        };
        key(t, 0);
        if (speed != 0) {
            t.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
            t.tracks.back()->subType = 17;
            key(*t.tracks.back(), speed);
        }
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        return inst;
    }
    bool version2 = false;
};

}  // namespace

TEST_F(SpriteSequenceTest, ImageIndexFollowsTheFramesTrackAndAScriptsIndexMovesTheHead)
{
    ASSERT_TRUE(LoadSprite());
    ASSERT_NE(SpriteSequence_Get(0), nullptr);
    g_pSequenceBroadcast = [](const char* type, int32_t, const char* message) {
        SpriteSeq_Log().push_back(std::string(type) + ": " + message);
    };
    CInstance* i = Create(0);
    ASSERT_EQ(i->m_spriteIndex, 0);
    std::vector<float> seen;
    for (int step = 0; step < 4; ++step) {
        Instance_AdvanceAnimation(i);
        seen.push_back(i->m_imageIndex);
        Sequence_DispatchMessages();
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(SpriteSeq_Log(), (std::vector<std::string>{"sprite event: half", "animation end"}));

    // A script shows frame 2: the head goes to that key, then moves on.
    i->m_imageIndex = 2;
    Instance_AdvanceAnimation(i);
    EXPECT_FLOAT_EQ(i->m_sequenceFrameTime, 3);
    EXPECT_FLOAT_EQ(i->m_imageIndex, 3);
}

TEST_F(SpriteSequenceTest, LayerSpriteIndexAndSpriteInfoReadTheSequence)
{
    ASSERT_TRUE(LoadSprite());
    struct Case {
        float index, reduced, position;
    } const cases[] = {{7.5f, 3.5f, 3.5f}, {1.25f, 1.25f, 1.25f}, {-1.5f, -1.5f, 9}};
    for (const Case& c : cases) {
        float index = c.index, position = 9;
        EXPECT_TRUE(SpriteSequence_LayerIndex(0, &index, &position));
        EXPECT_FLOAT_EQ(index, c.reduced) << c.index;
        EXPECT_FLOAT_EQ(position, c.position) << c.index;
    }

    RValue messages, frames;
    SpriteSequence_Info(0, &messages, &frames);
    ASSERT_EQ(Array_Length(messages.pRefArray), 1);
    ASSERT_EQ(Array_Length(frames.pRefArray), 4);
    // Member `name` of element i of the array.
    auto member = [](RValue& array, int32_t i, const char* name) {
        RValue item;
        RValue_InitUndefined(&item);
        EXPECT_TRUE(Array_GetElement(&item, &array, nullptr, i, false, false));
        RValue* v = item.pObj ? item.pObj->FindValue(name) : nullptr;
        std::string text = v == nullptr                                  ? "?"
                           : (v->kind & KIND_MASK) == VALUE_STRING ? RValue_GetText(v)
                                                                     : std::to_string(RValue_AsReal(v));
        RValue_Release(&item);
        return text;
    };
    EXPECT_EQ(member(messages, 0, "message"), "half");
    EXPECT_EQ(member(messages, 0, "frame"), std::to_string(2.0));
    EXPECT_EQ(member(frames, 3, "image_index"), std::to_string(3.0));
    EXPECT_EQ(member(frames, 3, "frame"), std::to_string(3.0));
    EXPECT_EQ(member(frames, 3, "duration"), std::to_string(1.0));
    RValue_Release(&messages);
    RValue_Release(&frames);
}

TEST_F(SpriteSequenceTest, TheSequencesOriginReplacesTheRecordsWhenLoaded)
{
    ASSERT_TRUE(LoadSprite([](PackSprite& s) {
        s.width = 8;
        s.height = 6;
        s.originX = s.originY = 1;
        s.sequence->xorigin = 6;
        s.sequence->yorigin = -2;
    }));
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_xOrigin, 6);
    EXPECT_EQ(sprite->m_yOrigin, -2);
    // The collision radius is measured from (6, -2): the far corner (0, 6) lies 10 away
    // (9 from the record's (1, 1)).
    EXPECT_EQ(sprite->m_cornerDistance, 10);
    // The sequence read for the origin is the one the sprite then plays.
    EXPECT_EQ(SpriteSequence_Get(0), SpriteSequence_AtOffset(sprite->m_sequenceOffset));
}

// Without a sequence of its own, an element runs at its sprite's playback
// speed: 15 frames a second in a 60-frame game is a quarter frame a step,
// and 1 frame a game frame is one frame a step; both wrap at the frame count.
TEST_F(SpriteSequenceTest, ASpriteElementWithoutASequenceRunsAtItsSpritesSpeed)
{
    g_LayerRuntimeHooks.advanceSpriteSequence = SpriteSequence_AdvanceElement;
    const struct {
        float speed;
        int32_t type;
        std::vector<float> seen;
    } cases[] = {
        {15, 0, {0.25f, 0.5f, 0.75f, 1, 1.25f}},
        {1, 1, {1, 2, 3, 0, 1}},
    };
    for (const auto& c : cases) {
        g_SpriteLoadSpeed = c.speed;
        g_SpriteLoadSpeedType = c.type;
        ASSERT_TRUE(LoadSprite([](PackSprite& s) {
            s.sequence.reset();
            s.playbackSpeed = g_SpriteLoadSpeed;
            s.playbackSpeedType = g_SpriteLoadSpeedType;
        }));
        CLayer* layer = Layer_Create(room, 0, "Sprites");
        CLayerSpriteElement* e = Layer_AllocSpriteElement();
        e->m_sprite = 0;
        Layer_AddNewElement(room, layer, e, true);
        std::vector<float> seen;
        for (int step = 0; step < 5; ++step) {
            Room_UpdateLayers(room, 60);
            seen.push_back(e->m_imageIndex);
        }
        EXPECT_EQ(seen, c.seen) << c.speed;
        Room_FreeLayers(room);
    }
}

TEST_F(SpriteSequenceTest, ASpriteElementAdvancesItsOwnSequenceEachLayerUpdate)
{
    ASSERT_TRUE(LoadSprite());
    g_LayerRuntimeHooks.advanceSpriteSequence = SpriteSequence_AdvanceElement;
    g_pSequenceBroadcast = [](const char* type, int32_t, const char* message) {
        SpriteSeq_Log().push_back(std::string(type) + ": " + message);
    };
    CLayer* layer = Layer_Create(room, 0, "Sprites");
    CLayerSpriteElement* e = Layer_AllocSpriteElement();
    e->m_sprite = 0;
    Layer_AddNewElement(room, layer, e, true);

    std::vector<float> seen;
    for (int step = 0; step < 4; ++step) {
        Room_UpdateLayers(room, 60);
        seen.push_back(e->m_imageIndex);
        Sequence_DispatchMessages();
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 0}));
    EXPECT_FLOAT_EQ(e->m_sequencePos, 0);
    EXPECT_EQ(SpriteSeq_Log(), (std::vector<std::string>{"sprite event: half"}));

    // Backwards at half speed: the head loops round the start.
    e->m_imageSpeed = -0.5f;
    seen.clear();
    for (int step = 0; step < 3; ++step) {
        Room_UpdateLayers(room, 60);
        seen.push_back(e->m_imageIndex);
    }
    EXPECT_EQ(seen, (std::vector<float>{3.5f, 3, 2.5f}));  // a key's frame runs on through its length
    EXPECT_FLOAT_EQ(e->m_sequencePos, 2.5f);
}

// A graphic track showing the sprite plays the sprite's sequence from the
// key's start: its message at sprite frame 2 goes out on the steps that cross
// it, once for each time round the sprite's sequence, and at half image
// speed at half the pace.
TEST_F(SpriteSequenceTest, AGraphicTrackSendsItsSpriteSequencesMessagesAsItPlays)
{
    ASSERT_TRUE(LoadSprite());
    g_pSequenceBroadcast = [](const char* type, int32_t element, const char* message) {
        SpriteSeq_Log().push_back(std::string(type) + " " + std::to_string(element) + ": " + message);
    };
    for (const float speed : {0.0f, 0.5f}) {
        SpriteSeq_Log().clear();
        CSequenceInstance* inst = PlayTrack(SEQTRACK_GRAPHIC, speed);
        SequenceElementView view;
        std::vector<int> steps;
        for (int step = 1; step <= 10; ++step) {
            SequenceInstance_Update(inst, view, false, 60);
            Sequence_DispatchMessages();
            if (SpriteSeq_Log().size() > steps.size()) steps.push_back(step);
        }
        const std::string sent = "sprite event " + std::to_string(inst->index) + ": half";
        if (speed == 0) {
            EXPECT_EQ(steps, (std::vector<int>{3, 7}));  // heads 2 to 3 and 6 to 7
        } else {
            EXPECT_EQ(steps, (std::vector<int>{5}));  // sprite frames 2 to 2.5
        }
        for (const std::string& line : SpriteSeq_Log()) EXPECT_EQ(line, sent);
        // A draw-only update moves nothing and sends nothing.
        SequenceInstance_Update(inst, view, true, 60);
        Sequence_DispatchMessages();
        EXPECT_EQ(SpriteSeq_Log().size(), steps.size());
        SequenceInstance_Destroy(inst);
    }
}

// An instance track's image speed picks the driven instance's image_index
// from its sprite's sequence: the frames elapsed under the speed since the
// key began, looped by the sprite's sequence.
TEST_F(SpriteSequenceTest, AnInstanceTracksImageSpeedPicksTheFrameOfTheSpritesSequence)
{
    ASSERT_TRUE(LoadSprite());
    CSequenceInstance* inst = PlayTrack(SEQTRACK_INSTANCE, 0.5f);
    SequenceElementView view;
    std::vector<float> seen;
    CInstance* driven = nullptr;
    for (int step = 1; step <= 10; ++step) {
        SequenceInstance_Update(inst, view, false, 60);
        ASSERT_EQ(inst->trackInstances.size(), 1u);
        driven = Instance_FindById(inst->trackInstances.begin()->second.instanceId);
        ASSERT_NE(driven, nullptr);
        seen.push_back(driven->m_imageIndex);
    }
    EXPECT_FLOAT_EQ(driven->m_imageSpeed, 0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 0, 0.5f, 1}));
    SequenceInstance_Destroy(inst);
}

// sprite_set_speed reaches the sprite's own sequence, which the sprite
// animates by; sprite_get_speed and sprite_get_speed_type read it back.
TEST_F(SpriteSequenceTest, SpriteSpeedIsTheSequencesSpeed)
{
    ASSERT_TRUE(LoadSprite());
    if (Function_FindBuiltin("sprite_set_speed") < 0) Function_AddArea(BUILTIN_AREA_RESOURCE);
    CInstance* i = Create(0);
    // The sequence plays one unit a game frame; the sprite's record says 1 too.
    RValue r = CallBuiltin("sprite_set_speed", {testval::Num(0), testval::Num(2), testval::Num(1)});
    RValue_Release(&r);
    EXPECT_EQ(CallBuiltin("sprite_get_speed", {testval::Num(0)}).val, 2);
    EXPECT_EQ(CallBuiltin("sprite_get_speed_type", {testval::Num(0)}).val, 1);
    ASSERT_NE(SpriteSequence_Get(0), nullptr);
    EXPECT_FLOAT_EQ(SpriteSequence_Get(0)->playbackSpeed, 2);
    std::vector<float> seen;
    for (int step = 0; step < 2; ++step) {
        Instance_AdvanceAnimation(i);
        seen.push_back(i->m_imageIndex);
    }
    EXPECT_EQ(seen, (std::vector<float>{2, 0}));
    // The sequence is what is read: changed there, the sprite answers with it.
    SpriteSequence_Get(0)->playbackSpeed = 3;
    SpriteSequence_Get(0)->playbackSpeedType = 0;
    EXPECT_EQ(CallBuiltin("sprite_get_speed", {testval::Num(0)}).val, 3);
    EXPECT_EQ(CallBuiltin("sprite_get_speed_type", {testval::Num(0)}).val, 0);
}
