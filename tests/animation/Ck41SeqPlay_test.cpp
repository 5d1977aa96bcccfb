// Sequences played at the edges: the keys a head crosses at paces and ends
// of a sequence that are not the plain ones.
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
    // whose key over the whole length shows sprite 0; with an image speed
    // sub-track of that value when it is not 0.
    static CSequenceInstance* PlayGraphic(float imageSpeed)
    {
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->loopMode = 1;
        s->playbackSpeed = 60;
        s->playbackSpeedType = 0;
        s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
        CSequenceTrack& t = *s->tracks.back();
        auto key = [](CSequenceTrack& track, float value) {
            SequenceChannelMap m;
            m[0] = std::make_unique<CTrackKey>(track.store->keyClass);
            m[0]->channel = 0;
            m[0]->spriteIndex = 0;
            m[0]->realValue = value;
            EXPECT_TRUE(track.store->AddKeyframe(0, 100, false, false, m));
        };
        key(t, 0);
        if (imageSpeed != 0) {
            t.tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_REAL));
            t.tracks.back()->subType = 17;
            key(*t.tracks.back(), imageSpeed);
        }
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        return inst;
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

}  // namespace Ck41SeqPlay
