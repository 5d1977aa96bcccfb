// The messages of a sprite's own sequence name the layer element that played
// them: the element of the game instance whose sprite it is.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence_Events.h"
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

std::vector<int32_t>& SeqCheckSprite_Heard()
{
    static std::vector<int32_t> heard;
    return heard;
}

struct SeqCheckSprite : GameTest {
    bool version2 = false;
    void SetUp() override
    {
        GameTest::SetUp();
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();
        SeqCheckSprite_Heard().clear();
    }
    void TearDown() override
    {
        g_pSequenceBroadcast = nullptr;
        Room_FreeLayers(room);
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    // Sprite 0 (two frames) plays its own sequence of 2 units, one a game
    // frame, looping, with a message key at unit 1; object 0 shows it.
    static bool LoadSprite()
    {
        PackSequence q = spriteseq::FramesSequence(2);
        PackSeqKeyframe m;
        m.frame = 1;
        m.channels = {{0, {1, std::optional<std::string>("mid")}, std::nullopt}};
        q.messages = {m};
        PackGame g;
        g.header.projectName = "SeqCheckSprite";
        g.sprites = {spriteseq::SequenceSprite(q)};
        return spriteseq::LoadGame(g);
    }
};

}  // namespace

// The broadcast's element_id is the id of the instance's element on its
// layer.
TEST_F(SeqCheckSprite, AnInstancesSpriteMessagesNameItsLayerElement)
{
    ASSERT_TRUE(LoadSprite());
    g_pSequenceBroadcast = [](const char*, int32_t element, const char*) { SeqCheckSprite_Heard().push_back(element); };
    CInstance* i = Create(0);
    if (!(i->m_instanceFlags & INSTANCE_ON_LAYER)) Layer_AddInstance(room, Layer_Create(room, 0, "Instances"), i);
    int32_t element = -1;
    for (CLayer* l = room->m_layers.first; l; l = l->m_next)
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next)
            if (e->m_type == eLayerElementType_Instance && static_cast<CLayerInstanceElement*>(e)->m_instance == i)
                element = e->m_id;
    ASSERT_GE(element, 0);
    for (int32_t step = 0; step < 2; ++step) {  // the second step crosses the key at 1
        Instance_AdvanceAnimation(i);
        Sequence_DispatchMessages();
    }
    EXPECT_EQ(SeqCheckSprite_Heard(), std::vector<int32_t>{element});
}
