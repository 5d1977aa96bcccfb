// A sprite with its own sequence given an index that is no number of frames
// at all: by layer_sprite_index for a sprite element, by image_index for an
// instance.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "Builtins.h"
#include "animation/Sequence_Sprite.h"
#include "core/Module_Record.h"
#include "data/Header.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

// Feeds infinite, NaN and oversized frame indexes to a sprite that plays through its own sequence,
// and checks that the stored playback position stays usable. The fixture switches the global
// header to version2, wires the runner and sprite modules and makes the layer built-ins callable.
// Each test loads the same four-frame sprite, sets a good index, then applies the bad ones in turn
// to one element or instance, so a spoiled position would carry into the next pass.
extern const ModuleRecord g_RunnerModule;
extern const ModuleRecord g_SpritesModule;

namespace {

struct SeqPlayCheckSprite : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The header is global and outlives the test, so its flag is kept here for TearDown to
        // restore.
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        g_RunnerModule.wireHooks();
        g_SpritesModule.start();
        Run_AttachBuiltins();
        // Entered only when the lookup fails, so a later test in the same process does not add the
        // area again.
        if (Function_FindBuiltin("layer_sprite_create") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        // The hook table is global too: a hook left set would still be called in later tests.
        g_LayerRuntimeHooks.advanceSpriteSequence = nullptr;
        g_LayerRuntimeHooks.spriteSpeed = nullptr;
        Room_FreeLayers(room);
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    // Sprite 0: four frames shown by a frames track of one key per unit.
    static bool LoadSprite()
    {
        PackGame g;
        g.header.projectName = "SpriteIndex";
        g.sprites = {spriteseq::SequenceSprite(spriteseq::FramesSequence(4))};
        return spriteseq::LoadGame(g);
    }
    bool version2 = false;
};

}  // namespace

TEST_F(SeqPlayCheckSprite, AnIndexThatIsNoNumberOfFramesKeepsTheElementsPlace)
{
    ASSERT_TRUE(LoadSprite());
    ASSERT_NE(SpriteSequence_Get(0), nullptr);
    Layer_Create(room, 0, "Sprites");
    using ds_test::V;
    const double id = ds_test::Call("layer_sprite_create", {"Sprites", 0, 0, 0}).Num();
    ASSERT_GE(id, 0);
    auto* e = static_cast<CLayerSpriteElement*>(Room_FindElement(room, static_cast<int32_t>(id), nullptr));
    ASSERT_NE(e, nullptr);
    // A fractional position within the four frames, neither zero nor whole, so a reset or a
    // rounding would show.
    ds_test::Call("layer_sprite_index", {id, 2.5});
    EXPECT_FLOAT_EQ(e->m_sequencePos, 2.5f);
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 is finite as a double but far above the float maximum of about 3.4e38, so testing the
    // double for infinity or NaN alone would let it through.
    for (double bad : {inf, -inf, std::nan(""), 1e300}) {
        SCOPED_TRACE(bad);
        ds_test::Call("layer_sprite_index", {id, bad});
        EXPECT_FLOAT_EQ(e->m_sequencePos, 2.5f);
    }
}

TEST_F(SeqPlayCheckSprite, AnImageIndexThatIsNoNumberOfFramesKeepsTheInstancesHead)
{
    ASSERT_TRUE(LoadSprite());
    CInstance* inst = Create(0);
    ASSERT_NE(inst, nullptr);
    inst->m_imageIndex = 2;
    ASSERT_TRUE(SpriteSequence_AdvanceInstance(inst, 60));
    const float head = inst->m_sequenceFrameTime;
    ASSERT_TRUE(std::isfinite(head));
    const double inf = std::numeric_limits<double>::infinity();
    // 1e300 is not in this list because m_imageIndex is assigned through a float cast, which is
    // undefined for a finite value out of range.
    for (double bad : {inf, -inf, std::nan("")}) {
        SCOPED_TRACE(bad);
        inst->m_imageIndex = static_cast<float>(bad);
        ASSERT_TRUE(SpriteSequence_AdvanceInstance(inst, 60));
        EXPECT_TRUE(std::isfinite(inst->m_sequenceFrameTime)) << inst->m_sequenceFrameTime;
    }
}
