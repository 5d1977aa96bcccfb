// audio_effect_create given a type no int32 holds (not a number, an infinity,
// a number past the 32-bit range): no effect is made and the console says so,
// as for any other unknown type, instead of the kind its low word (or 0)
// happens to name.
#include <cmath>
#include <initializer_list>
#include <string>

#include "StructTest.h"

namespace Ck41Bus {

struct Ck41BusEffectKinds : audiotest::StructTest {
    void SetUp() override
    {
        StructTest::SetUp();
        Start();
        Frame(0);
    }
};

TEST_F(Ck41BusEffectKinds, ATypeNoInt32HoldsMakesNoEffect)
{
    // 2^32 + 5 wrapped to 5 (a reverb), 2^32 - 3 to 3 (a high-pass).
    const double two32 = 4294967296.0;
    for (double type : std::initializer_list<double>{NAN, INFINITY, -INFINITY, two32 + 5,
                                                     two32, -two32 + 3, 1e300}) {
        SCOPED_TRACE(type);
        const size_t before = Release().size();
        RValue made = Call("audio_effect_create", {N(type)});
        EXPECT_EQ(ObjectOf(made), nullptr);
        const std::string said = Release().substr(before);
        EXPECT_NE(said.find("audio_effect_create: unknown effect type"), std::string::npos) << said;
    }
    // Whole numbers of the table, and fractions of them, still name their kind.
    for (double type : std::initializer_list<double>{0.0, 11.9, 3.0}) {
        SCOPED_TRACE(type);
        RValue made = Call("audio_effect_create", {N(type)});
        ZBObjectBase* effect = ObjectOf(made);
        ASSERT_NE(effect, nullptr);
        RValue kind = Member(effect, "type");
        EXPECT_EQ(RValue_ToReal(&kind), std::trunc(type));
    }
}

}  // namespace Ck41Bus
