// Sprites that play a ping-pong frame sequence of their own, shown by an
// instance and by a sprite element, played backwards by a negative image
// speed.
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence_Sprite.h"
#include "core/Module_Record.h"
#include "data/Header.h"
#include "rooms/Layer.h"
#include "runner/Run_GameStep.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

extern const ModuleRecord g_RunnerModule;
extern const ModuleRecord g_SpritesModule;

namespace {

struct Ck35SeqSprite : GameTest {
    bool version2 = false;
    void SetUp() override
    {
        GameTest::SetUp();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();
    }
    void TearDown() override
    {
        g_LayerRuntimeHooks.advanceSpriteSequence = nullptr;
        g_LayerRuntimeHooks.spriteSpeed = nullptr;
        Room_FreeLayers(room);
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    // Sprite 0 of four frames whose sequence bounces over its 4 units, one a
    // game frame, showing frame f at unit f.
    static bool LoadPingPongSprite()
    {
        PackSequence q = spriteseq::FramesSequence(4);
        q.loopMode = 2;
        PackGame g;
        g.header.projectName = "Ck35SeqSprite";
        g.sprites = {spriteseq::SequenceSprite(q)};
        return spriteseq::LoadGame(g);
    }
};

}  // namespace

// Run backwards, the head bounces at the start and climbs to the end as one
// run forwards does: it shook between units 0 and 1 for good, the sprite
// flicking between its first two frames.
TEST_F(Ck35SeqSprite, APingPongSpriteRunBackwardsBouncesAtBothEnds)
{
    ASSERT_TRUE(LoadPingPongSprite());
    g_LayerRuntimeHooks.advanceSpriteSequence = SpriteSequence_AdvanceElement;
    CLayer* layer = Layer_Create(room, 0, "Sprites");
    const std::vector<float> heads{1, 2, 3, 4, 3, 2, 1, 0, 1, 2};
    for (const float speed : {1.0f, -1.0f}) {
        SCOPED_TRACE(speed);
        CInstance* i = Command_Create(0, 0, 0, 0, nullptr, nullptr, -1);
        ASSERT_NE(i, nullptr);
        i->m_imageSpeed = speed;
        CLayerSpriteElement* e = Layer_AllocSpriteElement();
        e->m_sprite = 0;
        e->m_imageSpeed = speed;
        Layer_AddNewElement(room, layer, e, true);
        std::vector<float> instanceHeads, elementHeads, instanceFrames, elementFrames;
        for (size_t step = 0; step < heads.size(); ++step) {
            Instance_AdvanceAnimation(i);
            Room_UpdateLayers(room, 60);
            instanceHeads.push_back(i->m_sequenceFrameTime);
            elementHeads.push_back(e->m_sequencePos);
            instanceFrames.push_back(i->m_imageIndex);
            elementFrames.push_back(e->m_imageIndex);
        }
        EXPECT_EQ(instanceHeads, heads);
        EXPECT_EQ(elementHeads, heads);
        EXPECT_EQ(instanceFrames, elementFrames);
        EXPECT_EQ(instanceFrames[2], 3);
        EXPECT_EQ(instanceFrames[6], 1);
        Room_DestroyElement(room, e->m_id, false, false);
        Command_Destroy(i);
    }
}
