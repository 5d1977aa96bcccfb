// The bands an equaliser makes for itself hold float32 values like every
// other effect parameter: what a script reads back from a band is what
// writing that same value stores.
#include <cmath>

#include "StructTest.h"
#include "audio/Audio_Effect.h"

namespace check32fxeqbands {

struct Check32FxEqBands : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
    static double Check32FxRead(ZBObjectBase* o, const char* name)
    {
        RValue v = Member(o, name);
        const double d = RValue_ToReal(&v);
        RValue_Release(&v);
        return d;
    }
};

TEST_F(Check32FxEqBands, DefaultBandGainsAreFloat32AndSurviveBeingWrittenBack)
{
    // The gains an equaliser made without a parameter struct gives its bands.
    const struct {
        const char* band;
        double db;
    } rows[] = {{"loshelf", 12}, {"eq1", -24}, {"eq2", 0}, {"hishelf", 18}};
    ZBObjectBase* eq = Effect(AUDIO_EFFECT_EQ, {}, false);
    ASSERT_NE(eq, nullptr);
    for (const auto& r : rows) {
        RValue bandValue = Member(eq, r.band);
        ZBObjectBase* band = ObjectOf(bandValue);
        ASSERT_NE(band, nullptr) << r.band;
        const double gain = Check32FxRead(band, "gain");
        EXPECT_EQ(gain, static_cast<double>(static_cast<float>(std::pow(10.0, r.db / 20.0)))) << r.band;
        EXPECT_FALSE(Write(band, "gain", N(gain)));
        EXPECT_EQ(Check32FxRead(band, "gain"), gain) << r.band;
        RValue_Release(&bandValue);
    }
}

}  // namespace check32fxeqbands
