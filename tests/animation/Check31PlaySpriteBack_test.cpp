// A graphic track showing a sprite that plays its own ping-pong sequence,
// the track's sequence played backwards by a speed scale of -1: the sprite
// sequence's message keys are those its head crosses, as played forwards.
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Sprite.h"
#include "core/Module_Record.h"
#include "data/Header.h"

using namespace objtest;

extern const ModuleRecord g_RunnerModule;
extern const ModuleRecord g_SpritesModule;

namespace {

std::vector<std::string> s_check31PlaySent;

struct Check31PlaySpriteBack : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();
        s_check31PlaySent.clear();
    }
    void TearDown() override
    {
        g_pSequenceBroadcast = nullptr;
        SequenceInstance_FreeAll();
        Sequence_FreeAll();
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    // Sprite 0 of four frames bouncing in its own sequence, a message key at
    // frame 1 of no length.
    static bool Check31Play_LoadSprite()
    {
        PackSequence q = spriteseq::FramesSequence(4);
        q.loopMode = 2;
        PackSeqKeyframe m;
        m.frame = 1;
        m.length = 0;
        m.channels = {{0, {1, std::optional<std::string>("one")}, std::nullopt}};
        q.messages = {m};
        PackGame g;
        g.header.projectName = "SpriteBack";
        g.sprites = {spriteseq::SequenceSprite(q)};
        if (!spriteseq::LoadGame(g)) return false;
        g_pSequenceBroadcast = [](const char* type, int32_t, const char* message) {
            s_check31PlaySent.push_back(std::string(type) + ": " + message);
        };
        return true;
    }
    // A looping sequence of 100 frames whose graphic track shows sprite 0
    // over all of it.
    static CSequence* Check31Play_Showing()
    {
        CSequence* s = Sequence_Create();
        s->length = 100;
        s->playbackSpeed = 60;  // frames a second: one a game frame at 60
        s->playbackSpeedType = 0;
        s->loopMode = 1;
        auto track = std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC);
        SequenceChannelMap keys;
        keys[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
        keys[0]->spriteIndex = 0;
        if (!track->store->AddKeyframe(0, 100, false, false, keys)) return nullptr;
        s->tracks.push_back(std::move(track));
        return s;
    }
    // Messages sent by each of `steps` updates from the head at `from`.
    static std::vector<size_t> Check31Play_Run(CSequence* s, float from, float speedScale, int steps)
    {
        CSequenceInstance* inst = SequenceInstance_Create();
        inst->sequenceIndex = s->index;
        inst->headPosition = from;
        inst->speedScale = speedScale;
        SequenceElementView view;
        std::vector<size_t> sent;
        for (int i = 0; i < steps; ++i) {
            s_check31PlaySent.clear();
            SequenceInstance_Update(inst, view, false, 60);
            Sequence_DispatchMessages();
            sent.push_back(s_check31PlaySent.size());
        }
        SequenceInstance_Destroy(inst);
        return sent;
    }
    bool m_version2 = false;
};

}  // namespace

TEST_F(Check31PlaySpriteBack, ABackwardsRunCrossesTheSpriteSequencesKeysAsTheForwardRun)
{
    ASSERT_TRUE(Check31Play_LoadSprite());
    CSequence* s = Check31Play_Showing();
    ASSERT_NE(s, nullptr);
    // Heads 3.5 .. 11.5 put the bouncing sprite sequence at 3.5, 3.5, 2.5,
    // 1.5, 0.5, 0.5, 1.5, 2.5, 3.5: the key at 1 is crossed on the way down
    // and on the way up.
    const std::vector<size_t> forwards = Check31Play_Run(s, 3.5f, 1, 8);
    EXPECT_EQ(forwards, (std::vector<size_t>{0, 0, 0, 1, 0, 1, 0, 0}));
    // Played back, heads 11.5 .. 3.5 walk that path the other way: 3.5,
    // 2.5, 1.5, 0.5, 0.5, 1.5, 2.5, 3.5, 3.5.
    const std::vector<size_t> backwards = Check31Play_Run(s, 11.5f, -1, 8);
    EXPECT_EQ(backwards, (std::vector<size_t>{0, 0, 1, 0, 1, 0, 0, 0})) << "played back from 11.5";
}
