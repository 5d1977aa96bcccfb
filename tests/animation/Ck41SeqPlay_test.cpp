// Graphic tracks whose sprite plays its own sequence: the sprite sequence's
// messages sent at paces slower than its own and when a new key begins.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Sprite.h"
#include "core/Module_Record.h"
#include "data/Header.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Main.h"

extern const ModuleRecord g_RunnerModule;
extern const ModuleRecord g_SpritesModule;

namespace Ck41SeqPlay {

std::vector<std::string>& Sent()
{
    static std::vector<std::string> sent;
    return sent;
}

struct Ck41SeqPlaySprite : objtest::GameTest {
    bool version2 = false;
    void SetUp() override
    {
        GameTest::SetUp();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();
        Sent().clear();
    }
    void TearDown() override
    {
        g_pSequenceBroadcast = nullptr;
        g_LayerRuntimeHooks.advanceSpriteSequence = nullptr;
        g_LayerRuntimeHooks.spriteSpeed = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        Room_FreeLayers(room);
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    // Sprite 0 of four frames plays its own sequence of 4 units, one unit a
    // game frame, in the given loop mode, with the message "two" at unit 2.
    static bool LoadSprite(int32_t loopMode)
    {
        PackSequence q = spriteseq::FramesSequence(4);
        q.loopMode = loopMode;
        PackSeqKeyframe m;
        m.frame = 2;
        m.channels = {{0, {1, std::optional<std::string>("two")}, std::nullopt}};
        q.messages = {m};
        PackGame g;
        g.header.projectName = "Ck41SeqPlay";
        g.sprites = {spriteseq::SequenceSprite(q)};
        return spriteseq::LoadGame(g);
    }
    // A looping sequence of 100 frames at 60 a second with one graphic track
    // whose keys, from each start up to the next (the last up to the end),
    // show sprite 0; with an image speed sub-track of that value over the
    // whole length when it is not 0.
    static CSequenceInstance* PlayGraphic(float imageSpeed, std::vector<float> keyStarts = {0})
    {
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->loopMode = 1;
        s->playbackSpeed = 60;
        s->playbackSpeedType = 0;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
        CSequenceTrack& t = *s->tracks.back();
        auto key = [](CSequenceTrack& track, float frame, float length, float value) {
            SequenceChannelMap m;
            m[0] = std::make_unique<CTrackKey>(track.store->keyClass);
            m[0]->channel = 0;
            m[0]->spriteIndex = 0;
            m[0]->realValue = value;
            EXPECT_TRUE(track.store->AddKeyframe(frame, length, false, false, m));
        };
        for (size_t i = 0; i < keyStarts.size(); ++i)
            key(t, keyStarts[i], (i + 1 < keyStarts.size() ? keyStarts[i + 1] : 100) - keyStarts[i], 0);
        if (imageSpeed != 0) {
            t.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
            t.tracks.back()->subType = 17;
            key(*t.tracks.back(), 0, 100, imageSpeed);
        }
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        return inst;
    }
    // The instance plays, in place of its sequence, one of the same pace and
    // length whose sequence track plays that sequence from each key start up
    // to the next (the last up to the end).
    static void Nest(CSequenceInstance* inst, std::vector<float> keyStarts)
    {
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->loopMode = 1;
        s->playbackSpeed = 60;
        s->playbackSpeedType = 0;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_SEQUENCE));
        CSequenceTrack& t = *s->tracks.back();
        for (size_t i = 0; i < keyStarts.size(); ++i) {
            SequenceChannelMap m;
            m[0] = std::make_unique<CTrackKey>(SEQKEY_SEQUENCE);
            m[0]->channel = 0;
            m[0]->sequenceIndex = inst->sequenceIndex;
            const float end = i + 1 < keyStarts.size() ? keyStarts[i + 1] : 100;
            EXPECT_TRUE(t.store->AddKeyframe(keyStarts[i], end - keyStarts[i], false, false, m));
        }
        inst->sequenceIndex = s->index;
    }
    // The steps, of `steps` updates, that sent a message.
    static std::vector<int32_t> Run(CSequenceInstance* inst, SequenceElementView& view, int32_t steps)
    {
        std::vector<int32_t> sent;
        for (int32_t step = 1; step <= steps; ++step) {
            Sent().clear();
            SequenceInstance_Update(inst, view, false, 60);
            Sequence_DispatchMessages();
            if (!Sent().empty()) sent.push_back(step);
        }
        return sent;
    }
};

// A graphic track whose sprite plays its own ping-pong sequence sends the
// sprite sequence's message once each time its head passes it, also when
// the sprite's sequence runs slower than one unit a step (a speed scale or
// an image speed below 1). Each slower step was read as a bounce at the
// start: the message went out twice a step, on every step of a pass.
TEST_F(Ck41SeqPlaySprite, APingPongSpriteSequenceSendsEachMessageOncePerPassAtAnyPace)
{
    ASSERT_TRUE(LoadSprite(2));
    g_pSequenceBroadcast = [](const char*, int32_t, const char* message) { Sent().push_back(message); };
    const struct {
        float imageSpeed, speedScale, pace;  // pace: sprite units a step
    } cases[] = {{0, 1, 1}, {0, 0.5f, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0.5f, 0.25f}, {2, 0.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "image speed " << c.imageSpeed << ", speed scale " << c.speedScale);
        CSequenceInstance* inst = PlayGraphic(c.imageSpeed);
        inst->speedScale = c.speedScale;
        SequenceElementView view;
        // Four passes over the sprite's sequence (units 0 to 16): forwards,
        // back, forwards, back; each passes unit 2 once.
        const int32_t steps = static_cast<int32_t>(16 / c.pace);
        int32_t total = 0;
        for (int32_t step = 1; step <= steps; ++step) {
            Sent().clear();
            SequenceInstance_Update(inst, view, false, 60);
            Sequence_DispatchMessages();
            EXPECT_LE(Sent().size(), 1u) << "step " << step;
            total += static_cast<int32_t>(Sent().size());
        }
        EXPECT_EQ(total, 4);
        SequenceInstance_Destroy(inst);
    }
}

// A graphic track whose next key shows the sprite again plays the sprite's
// sequence from its start there, with or without an image speed track, also
// when the keys are those of a sequence track playing the graphic track's
// sequence twice: the message at unit 2 goes out on the steps that reach
// units 2 to 3 of each key, and none on the step onto the new key. With an
// image speed track the step onto the new key ran from the old key's units
// (9) to the new key's (0) as a wrap, and sent the message.
TEST_F(Ck41SeqPlaySprite, ANewKeyOfAGraphicTrackPlaysTheSpritesSequenceFromItsStart)
{
    ASSERT_TRUE(LoadSprite(1));
    g_pSequenceBroadcast = [](const char*, int32_t, const char* message) { Sent().push_back(message); };
    for (const bool nested : {false, true})
        for (const float imageSpeed : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "image speed " << imageSpeed << (nested ? ", nested" : ""));
            CSequenceInstance* inst = PlayGraphic(imageSpeed, nested ? std::vector<float>{0} : std::vector<float>{0, 10});
            if (nested) Nest(inst, {0, 10});
            SequenceElementView view;
            // Heads 2 to 3 and 6 to 7 of the key at 0, 12 to 13 and 16 to 17 of
            // the key at 10.
            EXPECT_EQ(Run(inst, view, 20), (std::vector<int32_t>{3, 7, 13, 17}));
            SequenceInstance_Destroy(inst);
        }
}

// A head moved by game code (both positions set, as layer_sequence_headpos
// does) plays the sprite's sequence on from there: the next step, from 5 to
// 6 (sprite units 1 to 2), sends nothing; the one from 6 to 7 sends the
// message. With an image speed track the step ran from the units worked out
// at the old head (1) to 6, as a wrap, and sent it at once.
TEST_F(Ck41SeqPlaySprite, AMovedHeadPlaysTheSpritesSequenceOnFromThere)
{
    ASSERT_TRUE(LoadSprite(1));
    g_pSequenceBroadcast = [](const char*, int32_t, const char* message) { Sent().push_back(message); };
    for (const float imageSpeed : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "image speed " << imageSpeed);
        CSequenceInstance* inst = PlayGraphic(imageSpeed);
        SequenceElementView view;
        EXPECT_TRUE(Run(inst, view, 1).empty());  // head 1
        inst->headPosition = inst->previousHeadPosition = 5;
        view.changeBits = 0x4000000;
        EXPECT_EQ(Run(inst, view, 2), (std::vector<int32_t>{2}));
        SequenceInstance_Destroy(inst);
    }
}

}  // namespace Ck41SeqPlay

