// The typed conversion from a type that holds no value on the stack (.ds,
// .~, .u, .e): no source of a conversion, so the instruction raises its
// execution error instead of inventing a zero, in both loops; while reports
// are suppressed (a debugger's evaluation) the run ends there with no result.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/VM_Exec.h"

namespace {

using namespace VMAsmTypes;

struct Ck35InterpConv : ValueTest {
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        g_ErrorSuppress = false;
    }
};

// The run's result ("unset" when none is left, "d:<n>" for a number), or
// "!" + the message it raised.
std::string Ck35InterpConvRun(VMAsm& a)
{
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    std::string got = "unset";
    const std::string error = ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        if (!VM_ExecuteBuffer(&buffer, "conv", nullptr, nullptr, &r, 0, nullptr)) got = "refused";
        else if (KindOf(&r) == VALUE_NUMBER) got = "d:" + std::to_string(static_cast<int64_t>(r.val));
        else if (KindOf(&r) != VALUE_UNSET) got = "kind " + std::to_string(KindOf(&r));
        RValue_Release(&r);
    });
    return error.empty() ? got : "!" + error;
}

TEST_F(Ck35InterpConv, ATypeWithoutAValueIsNoSourceOfAConversion)
{
    const uint32_t sources[] = {7, 8, 9, E};
    const uint32_t targets[] = {D, F, I, L, B, V, S};
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (uint32_t from : sources) {
            for (uint32_t to : targets) {
                SCOPED_TRACE("conv " + std::to_string(from) + " to " + std::to_string(to) +
                             (checking ? ", checking loop" : ""));
                // 5 under the conversion: what the run leaves when it goes on.
                VMAsm a;
                a.PushD(5).Conv(D, V).Conv(from, to);
                if (to != V) a.PopZ(to);
                a.Ret();
                EXPECT_EQ(Ck35InterpConvRun(a), "!DoConv :: Execution Error");
                g_ErrorSuppress = true;
                EXPECT_EQ(Ck35InterpConvRun(a), "unset");
                g_ErrorSuppress = false;
            }
            // The same type on both sides is no copy either.
            VMAsm same;
            same.PushD(5).Conv(D, V).Conv(from, from).Ret();
            EXPECT_EQ(Ck35InterpConvRun(same), "!DoConv :: Execution Error") << from;
        }
        // A conversion from a value type still goes on to the code after it.
        VMAsm valued;
        valued.PushD(5).Conv(D, I).Conv(I, V).Ret();
        EXPECT_EQ(Ck35InterpConvRun(valued), "d:5");
    }
}

}  // namespace
