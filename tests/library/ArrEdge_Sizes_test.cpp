// Array lengths from game code that no block can hold (resizes, creations and
// stores far past the end) are refused with a report before anything is
// allocated, and the array keeps its elements; the calls run under an
// address-space cap so that a wrong multi-gigabyte request fails instead of
// being served.
#include <string>
#include <vector>

#include "HugeSizeCap.h"
#include "MathBuiltinFixture.h"

namespace {

using ArrEdgeSizesTest = LibraryTest;

int ArrEdgeSizes_Calls = 0;
void ArrEdgeSizes_Count(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++ArrEdgeSizes_Calls;
    RValue_SetReal(&r, 1);
}

TEST_F(ArrEdgeSizesTest, LengthsPastTheLargestBlockAreRefusedBeforeAllocating)
{
    struct Case {
        const char* what;
        const char* report;  // the beginning of the report
    };
    RValue* a = nullptr;
    RValue* made = nullptr;
    RValue* f = Fn(ArrEdgeSizes_Count);
    const std::pair<Case, std::function<void()>> cases[] = {
        {{"resize to the largest int", "Array size 2147483647 is too large"},
         [&] { Call("array_resize", {a, N(2147483647.0)}); }},
        {{"resize one past the limit", "Array size 134217729 is too large"},
         [&] { Call("array_resize", {a, N(134217729.0)}); }},
        {{"create", "Array size 2000000000 is too large"}, [&] { made = &Call("array_create", {N(2e9), N(1)}); }},
        {{"create_ext", "Array size 2000000000 is too large"}, [&] { made = &Call("array_create_ext", {N(2e9), f}); }},
        {{"set", "Array size 2000000001 is too large"}, [&] { Call("array_set", {a, N(2e9), N(9)}); }},
        {{"set_2D outer", "Array size 2000000001 is too large"}, [&] { Call("array_set_2D", {a, N(2e9), N(0), N(9)}); }},
        {{"copy", "Array size 2000000001 is too large"}, [&] { Call("array_copy", {a, N(2e9), Nums({5}), N(0), N(1)}); }},
        {{"insert", "Array size 2000000001 is too large"}, [&] { Call("array_insert", {a, N(2e9), N(9)}); }},
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const auto& [c, call] : cases) {
        SCOPED_TRACE(c.what);
        a = Nums({1, 2, 3});
        made = nullptr;
        ArrEdgeSizes_Calls = 0;
        const std::string report = ReportOf(call);
        EXPECT_EQ(report.rfind(c.report, 0), 0u) << report;
        EXPECT_EQ(Show(*a), "[ 1,2,3 ]");
        if (made) {
            EXPECT_EQ(Show(*made), "[  ]");
        }
        EXPECT_EQ(ArrEdgeSizes_Calls, 0);
    }
    // Sizes an array can have are served.
    a = Nums({1});
    Call("array_resize", {a, N(100000)});
    EXPECT_EQ(Real("array_length", {a}), 100000);

    // A concatenation past what an int32 counts: 2048 times 2^20 elements.
    RValue* mega = Own();
    RValue_InitArray(mega);
    ASSERT_TRUE(Array_Resize(mega->pRefArray, 1 << 20));
    int32_t concat = -1;
    ASSERT_TRUE(Function_Find("array_concat", &concat));
    std::vector<RValue*> copies(2048, mega);
    RValue* joined = Own();
    const std::string report = ReportOf([&] {
        Builtin_Call(nullptr, nullptr, *joined, (int32_t)copies.size(), concat, copies.data());
    });
    EXPECT_EQ(report.rfind("Array size 2147483648 is too large", 0), 0u) << report;

    // The slot for a write past the limit is none at all, not one past the block.
    a = Nums({1, 2, 3});
    g_ErrorSuppress = true;
    EXPECT_EQ(Array_GetElementForWrite(a, 134217728), nullptr);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
    EXPECT_EQ(Show(*a), "[ 1,2,3 ]");
}

}  // namespace
