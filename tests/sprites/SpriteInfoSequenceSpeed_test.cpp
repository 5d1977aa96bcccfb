// sprite_get_info of a sprite with a frame sequence: "frame_speed" and
// "frame_type" are the sequence's own speed and type, which the sprite
// animates by and sprite_get_speed answers, also when they differ from the
// copy the sprite record holds.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "data/Header.h"
#include "sprites/Function_TextureInfo.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SequenceSpeedV = ds_test::V;

constexpr uint32_t kCheck20SequenceAt = 4096;

// The one frame sequence of the test: 12 frames per game frame.
bool Check20Sequence_Speed(uint32_t offset, bool set, float* speed, int32_t* type)
{
    if (offset != kCheck20SequenceAt) return false;
    if (!set) {
        *speed = 12;
        *type = 1;
    }
    return true;
}

class Check20Sprites_SequenceSpeed : public RenderTest {
protected:
    bool (*m_savedSpeed)(uint32_t, bool, float*, int32_t*) = nullptr;
    void (*m_savedInfo)(int32_t, RValue*, RValue*) = nullptr;
    bool m_savedVersion2 = false;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        // The speed built-ins are those of games of the new format.
        m_savedVersion2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("sprite_get_speed") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("sprite_get_info") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        m_savedSpeed = g_pSpriteSequenceSpeed;
        m_savedInfo = g_pSpriteSequenceInfo;
        g_pSpriteSequenceSpeed = Check20Sequence_Speed;
        g_pSpriteSequenceInfo = nullptr;
    }
    void TearDown() override
    {
        g_pSpriteSequenceSpeed = m_savedSpeed;
        g_pSpriteSequenceInfo = m_savedInfo;
        g_GameHeader.version2 = m_savedVersion2;
        Sprite_Init();
        RenderTest::TearDown();
    }
    static double Member(const SequenceSpeedV& info, const char* name)
    {
        RValue v;
        RValue_InitUndefined(&v);
        Variable_GetValue(info.v.pObj, Code_Variable_Lookup(name), NO_ARRAY_INDEX, &v, false, false);
        const double d = v.val;
        RValue_Release(&v);
        return d;
    }
};

}  // namespace

TEST_F(Check20Sprites_SequenceSpeed, InfoGivesTheSequencesSpeed)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, RGBA(10, 20, 30));
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 0, 0);
    s->m_playbackSpeed = 30;  // the record's copy
    s->m_playbackSpeedType = 0;
    s->m_sequenceOffset = kCheck20SequenceAt;
    const SequenceSpeedV sprite = SequenceSpeedV::Ref(REFTYPE_SPRITE, Sprite_Add(s));

    EXPECT_EQ(ds_test::Call("sprite_get_speed", {sprite}).Num(), 12);
    EXPECT_EQ(ds_test::Call("sprite_get_speed_type", {sprite}).Num(), 1);
    const SequenceSpeedV info = ds_test::Call("sprite_get_info", {sprite});
    ASSERT_EQ(info.Kind(), VALUE_STRUCT);
    EXPECT_EQ(Member(info, "frame_speed"), 12);
    EXPECT_EQ(Member(info, "frame_type"), 1);
}
