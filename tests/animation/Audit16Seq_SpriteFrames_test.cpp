// A sprite's own sequence read from game data whose frames keys hold image
// indices at the ends of the 32-bit range: the index between two keys is
// their blend, with no integer overflow on the way.
#include <cstdint>

#include "../objects/Event_TestGame.h"
#include "SpriteSequenceGame.h"
#include "animation/Sequence_Sprite.h"
#include "data/Header.h"

namespace audit16seq_spriteframes {

struct Audit16SeqSpriteFrames : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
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

TEST_F(Audit16SeqSpriteFrames, IndicesAtTheEndsOfTheIntegerRangeBlendBetweenKeys)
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
        const double want = c.from + 0.5 * (static_cast<double>(c.to) - c.from);
        EXPECT_NEAR(SpriteSequence_FrameAt(*seq, 0.5f, 1.0f), want, 512) << c.from << " to " << c.to;
        EXPECT_NEAR(SpriteSequence_FrameAt(*seq, 0.0f, 1.0f), c.from, 512) << c.from << " to " << c.to;
        SpriteSequence_FreeAll();
    }
}

}  // namespace audit16seq_spriteframes
