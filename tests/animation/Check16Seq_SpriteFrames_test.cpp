// A sprite's own sequence read from game data whose frames keys hold image
// indices at the ends of the 32-bit range: the index between two keys is
// their blend, with no integer overflow on the way; a sequence showing that
// sprite draws it at the frame its index names, held at the int32 range.
#include <cstdint>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence_Draw.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Sprite.h"
#include "core/Module_Record.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

extern const ModuleRecord g_RunnerModule;

namespace check16seq_spriteframes {

struct Check16SeqSpriteFrames : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The header is global to the process, so its flag is kept here and put back in TearDown.
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
    }
    void TearDown() override
    {
        SpriteSequence_FreeAll();
        g_GameHeader.version2 = m_version2;
        GameTest::TearDown();
    }
    bool m_version2 = false;
};

TEST_F(Check16SeqSpriteFrames, IndicesAtTheEndsOfTheIntegerRangeBlendBetweenKeys)
{
    const struct {
        int32_t from, to;
    } cases[] = {{INT32_MAX, -2}, {INT32_MIN, INT32_MAX}, {-5, INT32_MAX}};
    for (const auto& c : cases) {
        PackSequence q = spriteseq::FramesSequence(2);
        q.tracks[0].keyframes[0].channels = {{0, {c.from}, std::nullopt}};
        q.tracks[0].keyframes[1].channels = {{0, {c.to}, std::nullopt}};
        PackGame g;
        g.sprites = {spriteseq::SequenceSprite(q)};
        ASSERT_TRUE(spriteseq::LoadGame(g));
        const CSequence* seq = SpriteSequence_Get(0);
        ASSERT_NE(seq, nullptr);
        // Widening c.to first makes the subtraction run in double, where int32 would overflow. For
        // INT32_MAX to -2 this gives 2147483647 - 1073741824.5 = 1073741822.5.
        const double want = c.from + 0.5 * (static_cast<double>(c.to) - c.from);
        // The slack of 512 covers float rounding: just below 2^31 neighbouring floats lie 128
        // apart.
        EXPECT_NEAR(SpriteSequence_FrameAt(*seq, 0.5f, 1.0f), want, 512) << c.from << " to " << c.to;
        EXPECT_NEAR(SpriteSequence_FrameAt(*seq, 0.0f, 1.0f), c.from, 512) << c.from << " to " << c.to;
        SpriteSequence_FreeAll();
    }
}

// The draw hook is a plain function pointer, so its lambda can capture nothing and records through
// this function's static instead.
std::vector<float>& Check16SeqSpriteFrames_Drawn()
{
    static std::vector<float> drawn;
    return drawn;
}

TEST_F(Check16SeqSpriteFrames, AGraphicKeyShowingAnIndexPastTheIntegersDrawsHeldThere)
{
    PackSequence q = spriteseq::FramesSequence(2);
    // Both keys hold the same index, so the blend is INT32_MAX wherever the head stands.
    q.tracks[0].keyframes[0].channels = {{0, {INT32_MAX}, std::nullopt}};
    q.tracks[0].keyframes[1].channels = {{0, {INT32_MAX}, std::nullopt}};
    PackGame g;
    g.sprites = {spriteseq::SequenceSprite(q)};
    ASSERT_TRUE(spriteseq::LoadGame(g));
    g_RunnerModule.wireHooks();
    // Taken after wireHooks, so the pointers put back below are the wired ones.
    auto* const draw = g_pSpriteDraw;
    auto* const metrics = g_pSpriteGetMetrics;
    auto* const count = g_pSpriteFrameCount;
    Check16SeqSpriteFrames_Drawn().clear();
    g_pSpriteDraw = [](int32_t, float frame, float, float, float, float, float, uint32_t, float) {
        Check16SeqSpriteFrames_Drawn().push_back(frame);
    };
    g_pSpriteGetMetrics = [](int32_t sprite, SpriteMetrics* out) {
        *out = SpriteMetrics{};
        return sprite == 0;
    };
    g_pSpriteFrameCount = [](int32_t) { return 2; };
    // A sequence made at run time showing sprite 0 from frame 0 on.
    CSequence* s = Sequence_Create();
    s->length = 10;
    s->playbackSpeed = 1;
    s->playbackSpeedType = 1;
    s->tracks.push_back(std::make_unique<CSequenceTrack>(SEQTRACK_GRAPHIC));
    SequenceChannelMap keys;
    keys[0] = std::make_unique<CTrackKey>(SEQKEY_GRAPHIC);
    keys[0]->channel = 0;
    keys[0]->spriteIndex = 0;
    ASSERT_TRUE(s->tracks[0]->store->AddKeyframe(0, 10, false, false, keys));
    CSequenceInstance* inst = SequenceInstance_Create();
    inst->sequenceIndex = s->index;
    inst->headPosition = 0.5f;
    CLayerSequenceElement e;
    e.m_sequence = s->index;
    e.m_instanceId = inst->index;
    e.m_dirty = 0x4000000;
    Sequence_DrawElement(nullptr, &e);
    g_pSpriteDraw = draw;
    g_pSpriteGetMetrics = metrics;
    g_pSpriteFrameCount = count;
    SequenceInstance_FreeAll();
    Sequence_FreeAll();
    // As a float INT32_MAX rounds up to 2147483648. Comparing whole vectors also requires exactly
    // one draw.
    EXPECT_EQ(Check16SeqSpriteFrames_Drawn(), std::vector<float>{static_cast<float>(INT32_MAX)});
}

}  // namespace check16seq_spriteframes
