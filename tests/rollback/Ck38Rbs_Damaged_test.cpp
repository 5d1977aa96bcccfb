// The diff report and the state summary given states cut short or with bytes
// changed: they print what they can read and never read outside the state.
#include <gtest/gtest.h>

#include <cstring>

#include "RollCheck.h"
#include "core/Array.h"
#include "library/Function_Math.h"

namespace Ck38Rbs {

using rollcheck::Bytes;

struct Ck38RbsDamaged : rollcheck::StateTest {
    // A state of two instances holding a text, an array two members share, a
    // struct holding itself, a reference and an int64.
    Bytes Dressed()
    {
        CInstance* a = Create(0);
        CInstance* b = Create(1);
        RValue text;
        RValue_InitString(&text, "ship");
        Put(a, "name", text);
        RValue arr;
        RValue_InitArray(&arr);
        Array_Resize(arr.pRefArray, 3);
        RValue_InitReal(&arr.pRefArray->items[1], -0.0);
        SetValue(a, "arr", arr);
        SetValue(b, "arr", arr);
        RValue_Release(&arr);
        ZBObjectBase* s = NewStruct(a, "s");
        RValue* held = Member(a, "s");
        s->AddRValue("me", held, PROP_DEFAULT);
        RValue ref;
        RValue_InitRef(&ref, REFTYPE_INSTANCE, b->m_id);
        SetValue(a, "target", ref);
        RValue big;
        RValue_InitInt64(&big, -(int64_t{1} << 40));
        SetValue(b, "big", big);
        Bytes state = State(7, 3);
        // The inputs (none here) and the random state end a state.
        state.resize(state.size() + sizeof(RandomState), 0x5A);
        return state;
    }
};

TEST_F(Ck38RbsDamaged, CutShortOrChangedTheyPrintWithinTheState)
{
    const Bytes good = Dressed();
    {
        rollcheck::StateTest::Diff(good, good);  // warms the name tables
        ConsoleCapture out;
        Rollback_StateSummary(good.data(), static_cast<int32_t>(good.size()));
        const std::string text = out.error.Text();
        EXPECT_TRUE(Has(text, "current frame: 7, current room: 3\n")) << text;
        EXPECT_TRUE(Has(text, "number of instances: 2\n")) << text;
    }
    Random_SetSeed(38);
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // A copy of just that many bytes, so a read past them is caught.
        Bytes part(good.begin(), good.begin() + static_cast<long>(cut));
        std::unique_ptr<uint8_t[]> exact(new uint8_t[cut ? cut : 1]);
        if (cut) memcpy(exact.get(), part.data(), cut);
        ConsoleCapture out;
        Rollback_StateSummary(exact.get(), static_cast<int32_t>(cut));
        Rollback_DiffStates(good.data(), static_cast<int32_t>(good.size()), exact.get(), static_cast<int32_t>(cut),
                            true);
        const std::string text = out.error.Text();
        EXPECT_TRUE(Has(text, "=========== End Diff ===========\n")) << cut;
    }
    for (int32_t round = 0; round < 3000; ++round) {
        Bytes bad = good;
        const int32_t changes = 1 + static_cast<int32_t>(Random_Int(3));
        for (int32_t c = 0; c < changes; ++c)
            bad[12 + static_cast<size_t>(Random_Int(static_cast<double>(bad.size() - 13)))] =
                static_cast<uint8_t>(Random_Int(255));
        ConsoleCapture out;
        Rollback_StateSummary(bad.data(), static_cast<int32_t>(bad.size()));
        Rollback_DiffStates(good.data(), static_cast<int32_t>(good.size()), bad.data(),
                            static_cast<int32_t>(bad.size()), round % 2 == 0);
        const std::string text = out.error.Text();
        ASSERT_TRUE(Has(text, "=========== End Diff ===========\n")) << round;
    }
}

}  // namespace Ck38Rbs
