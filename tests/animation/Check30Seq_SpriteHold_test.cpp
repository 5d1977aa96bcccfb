// A sprite that plays its own sequence, held still by an image speed of 0:
// its head crosses no message keys, on an instance or on a layer's sprite
// element.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence.h"
#include "animation/Sequence_Events.h"
#include "animation/Sequence_Sprite.h"
#include "core/Module_Record.h"
#include "data/Header.h"
#include "rooms/Layer.h"
#include "runner/Run_GameStep.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

// Loads a one-sprite game whose four-frame sequence carries one message key, then plays it by two
// routes: an instance's own animation and a sprite element on a room layer. Both tests take the
// head to 2, where the message must have been sent exactly once, then empty the record, set the
// image speed to 0 and step three more times. The head must stay at 2 and the record stay empty.
// Messages arrive through a global broadcast hook that the loader installs and teardown clears.
extern const ModuleRecord g_RunnerModule;
extern const ModuleRecord g_SpritesModule;

namespace {

std::vector<std::string> s_check30SeqSpriteSent;

struct Check30SeqSpriteHold : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The header is global, so its flag is kept here and put back in TearDown, or later tests
        // in the same process would run with it changed.
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();
        s_check30SeqSpriteSent.clear();
    }
    void TearDown() override
    {
        // The hooks are globals too: left set, the broadcast one would go on adding to this file's
        // record during other tests.
        g_pSequenceBroadcast = nullptr;
        g_LayerRuntimeHooks.advanceSpriteSequence = nullptr;
        g_LayerRuntimeHooks.spriteSpeed = nullptr;
        Room_FreeLayers(room);
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    // Four frames played one a game frame, looping, with a message key over
    // [1, 2].
    static bool Check30Seq_LoadSprite()
    {
        PackSequence q = spriteseq::FramesSequence(4);
        PackSeqKeyframe m;
        m.frame = 1;
        m.length = 1;
        m.channels = {{0, {1, std::optional<std::string>("one")}, std::nullopt}};
        q.messages = {m};
        PackGame g;
        g.header.projectName = "SpriteHold";
        g.sprites = {spriteseq::SequenceSprite(q)};
        if (!spriteseq::LoadGame(g)) return false;
        // The key spans a frame, as the editor's keys do.
        CSequence* own = SpriteSequence_Get(0);
        if (own == nullptr || own->messageStore.keys.size() != 1) return false;
        // With frame 1 and length 1 the key ends at 2, exactly where the tests stop the head. A
        // still head therefore rests on the key's edge, the place where a repeated message would
        // show.
        own->messageStore.keys[0]->length = 1;
        g_pSequenceBroadcast = [](const char* type, int32_t, const char* message) {
            s_check30SeqSpriteSent.push_back(std::string(type) + ": " + message);
        };
        return true;
    }
    bool m_version2 = false;
};

}  // namespace

TEST_F(Check30SeqSpriteHold, AnInstanceWhoseImageSpeedIsZeroSendsNoMessages)
{
    ASSERT_TRUE(Check30Seq_LoadSprite());
    CInstance* i = Create(0);
    for (int step = 0; step < 2; ++step) {
        Instance_AdvanceAnimation(i);
        Sequence_DispatchMessages();
    }
    // The still phase means something only if the head stands on the key's end, so a wrong
    // position ends the test here.
    ASSERT_FLOAT_EQ(i->m_sequenceFrameTime, 2);
    EXPECT_EQ(s_check30SeqSpriteSent, (std::vector<std::string>{"sprite event: one"}));
    s_check30SeqSpriteSent.clear();
    i->m_imageSpeed = 0;
    for (int step = 0; step < 3; ++step) {
        Instance_AdvanceAnimation(i);
        Sequence_DispatchMessages();
    }
    EXPECT_FLOAT_EQ(i->m_sequenceFrameTime, 2);
    EXPECT_TRUE(s_check30SeqSpriteSent.empty()) << s_check30SeqSpriteSent.size() << " messages from a still head";
}

TEST_F(Check30SeqSpriteHold, ASpriteElementWhoseImageSpeedIsZeroSendsNoMessages)
{
    ASSERT_TRUE(Check30Seq_LoadSprite());
    // SetUp does not assign this hook itself; the layer update needs it to advance the element's
    // sequence.
    g_LayerRuntimeHooks.advanceSpriteSequence = SpriteSequence_AdvanceElement;
    CLayer* layer = Layer_Create(room, 0, "Sprites");
    CLayerSpriteElement* e = Layer_AllocSpriteElement();
    e->m_sprite = 0;
    Layer_AddNewElement(room, layer, e, true);
    for (int step = 0; step < 2; ++step) {
        Room_UpdateLayers(room, 60);
        Sequence_DispatchMessages();
    }
    ASSERT_FLOAT_EQ(e->m_sequencePos, 2);
    EXPECT_EQ(s_check30SeqSpriteSent, (std::vector<std::string>{"sprite event: one"}));
    s_check30SeqSpriteSent.clear();
    e->m_imageSpeed = 0;
    for (int step = 0; step < 3; ++step) {
        Room_UpdateLayers(room, 60);
        Sequence_DispatchMessages();
    }
    EXPECT_FLOAT_EQ(e->m_sequencePos, 2);
    EXPECT_TRUE(s_check30SeqSpriteSent.empty()) << s_check30SeqSpriteSent.size() << " messages from a still head";
}
