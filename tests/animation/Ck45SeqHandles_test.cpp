// The arguments of the sequence and animation-curve asset built-ins. A
// number that no int32 holds names no sequence or curve, as it names no
// other asset: NaN was read as index 0, so sequence_destroy(NaN) removed
// sequence 0 and animcurve_destroy(NaN) curve 0.
#include <cmath>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "SequenceRoomTest.h"
#include "animation/AnimCurve.h"
#include "rooms/Layer.h"

using ds_test::V;

namespace Ck45SeqHandles {

struct Ck45SeqHandles : seqroom::SequenceRoomTest {
    void SetUp() override
    {
        GameTest::SetUp();
        SetUpSequences();
        AnimCurve_FreeAll();
    }
    void TearDown() override
    {
        AnimCurve_FreeAll();
        SequenceRoomTest::TearDown();
    }
    // The call's result and the script error it raised ("" for none).
    static std::pair<V, std::string> Run(const char* name, std::vector<V> args)
    {
        V out;
        const std::string error = ReportedScriptError([&] { out = ds_test::Call(name, std::move(args)); });
        return {out, error};
    }
};

TEST_F(Ck45SeqHandles, ANumberWithoutAnIntegerNamesNoSequenceOrCurve)
{
    const V seq = ds_test::Call("sequence_create");
    const V curve = ds_test::Call("animcurve_create");
    ASSERT_EQ(ds_test::Call("sequence_exists", {V(0)}).Num(), 1);
    ASSERT_EQ(ds_test::Call("animcurve_exists", {V(0)}).Num(), 1);
    const double layer = Layer_Create(room, 0, "Play")->m_id;

    for (const double number : {std::nan(""), -std::nan("")}) {
        const V n(number);
        const struct {
            const char* name;
            std::vector<V> args;
            double result;
            const char* error;
        } cases[] = {
            {"sequence_exists", {n}, 0, ""},
            {"sequence_get", {n}, -1, "sequence_get() - specified sequence not valid"},
            {"sequence_get_name", {n}, -1, ""},
            {"sequence_get_length", {n}, -1, ""},
            {"sequence_destroy", {n}, -1, "sequence_destroy() - specified sequence not valid"},
            {"layer_sequence_create", {V(layer), V(0), V(0), n}, -1,
             "layer_sequence_create() - couldn't find specified sequence\n"},
            {"animcurve_exists", {n}, 0, ""},
            {"animcurve_get", {n}, -1, "animcurve_get() - specified curve not valid"},
            {"animcurve_get_channel", {n, V(0)}, -1, ""},
            {"animcurve_destroy", {n}, -1, "animcurve_destroy() - specified curve not valid"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const auto [result, error] = Run(c.name, c.args);
            EXPECT_EQ(error, c.error);
            // A refusal ends the call with its error: there is no result.
            if (*c.error != 0) continue;
            EXPECT_EQ(result.Kind(), uint32_t(VALUE_NUMBER));
            EXPECT_EQ(result.Num(), c.result);
        }
    }
    // Both still there, and nothing plays.
    EXPECT_EQ(ds_test::Call("sequence_exists", {seq}).Num(), 1);
    EXPECT_EQ(ds_test::Call("animcurve_exists", {curve}).Num(), 1);
    EXPECT_EQ(SequenceInstance_Count(), 0);
}

// sequence_create takes no arguments: given any, it refuses the call with its
// count line and makes no sequence (it made one and said nothing).
TEST_F(Ck45SeqHandles, SequenceCreateRefusesArguments)
{
    for (const std::vector<V>& args : {std::vector<V>{V(1)}, std::vector<V>{V("a"), V(2)}}) {
        const auto [result, error] = Run("sequence_create", args);
        EXPECT_EQ(error, "sequence_create() - wrong number of arguments");
        EXPECT_EQ(Sequence_Count(), 0);
    }
    const auto [made, error] = Run("sequence_create", {});
    EXPECT_EQ(error, "");
    EXPECT_EQ(made.Kind(), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(Sequence_Count(), 1);
}

}  // namespace Ck45SeqHandles
