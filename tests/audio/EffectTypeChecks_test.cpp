// audio_effect_create with an effect type outside the twelve kinds: the game
// gets undefined back and the console says why, rather than a slot that
// later empties without a word.
#include <string>

#include "StructTest.h"

namespace effecttypechecks {

struct Check25Bus_EffectType : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
};

TEST_F(Check25Bus_EffectType, AnUnknownTypeIsReportedOnTheConsole)
{
    for (double type : {12.0, -1.0, 1e9}) {
        const size_t before = Release().size();
        EXPECT_EQ(Effect(static_cast<int32_t>(type)), nullptr) << type;
        const std::string said = Release().substr(before);
        EXPECT_NE(said.find("audio_effect_create: unknown effect type"), std::string::npos) << type << ": " << said;
    }
    // The twelve kinds say nothing.
    const size_t before = Release().size();
    for (int32_t kind = 0; kind < 12; ++kind) EXPECT_NE(Effect(kind), nullptr) << kind;
    EXPECT_EQ(Release().substr(before).find("audio_effect_create"), std::string::npos);
}

}  // namespace effecttypechecks
