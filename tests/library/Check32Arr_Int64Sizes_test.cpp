// A length or an index given as an int64 (what int64() and the 64-bit buffer
// reads give) past the int32 range is refused as the same number is, and the
// array keeps its elements: read through the int32 getter it lost its high
// word, so 2^32 + 1 became 1 and cut the array or wrote into it.
#include <cstdint>
#include <string>

#include "MathBuiltinFixture.h"

namespace check32arr_int64sizes {

using Check32ArrInt64Sizes = LibraryTest;

void Check32Arr_Zero(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, 0); }

RValue* Check32Arr_Int64(LibraryTest& t, int64_t v)
{
    RValue* r = t.Own();
    RValue_InitInt64(r, v);
    return r;
}

TEST_F(Check32ArrInt64Sizes, AnInt64PastTheInt32RangeIsRefusedNotWrapped)
{
    const int64_t sizes[] = {int64_t(1) << 31, (int64_t(1) << 32) + 1, INT64_MAX};
    for (const char* name : {"array_resize", "array_insert", "array_copy", "array_create", "array_create_ext"}) {
        for (int64_t size : sizes) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            RValue* a = Nums({1, 2, 3});
            RValue* n = Check32Arr_Int64(*this, size);
            const std::string call = name;
            RValue* made = nullptr;
            const std::string report = ReportOf([&] {
                if (call == "array_resize") Call(name, {a, n});
                else if (call == "array_insert") Call(name, {a, n, N(9)});
                else if (call == "array_copy") Call(name, {a, n, Nums({9}), N(0), N(1)});
                else if (call == "array_create") made = &Call(name, {n, N(7)});
                else made = &Call(name, {n, Fn(Check32Arr_Zero, 1)});
            });
            EXPECT_EQ(report.rfind("Array size ", 0), 0u) << report;
            EXPECT_NE(report.find("is too large (at most 134217728 elements)"), std::string::npos) << report;
            EXPECT_EQ(Show(*a), "[ 1,2,3 ]");
            if (made) {
                EXPECT_EQ(made->pRefArray->length, 0);
            }
        }
    }
}

TEST_F(Check32ArrInt64Sizes, AnInt64InsideTheRangeIsReadAsItIs)
{
    RValue* a = Nums({1, 2, 3});
    Call("array_resize", {a, Check32Arr_Int64(*this, 2)});
    EXPECT_EQ(Show(*a), "[ 1,2 ]");
    // Below the int32 range a position is held at its lowest: the start.
    Call("array_insert", {a, Check32Arr_Int64(*this, -(int64_t(1) << 32) + 1), N(9)});
    EXPECT_EQ(Show(*a), "[ 9,1,2 ]");
    Call("array_copy", {a, Check32Arr_Int64(*this, INT64_MIN), Nums({5}), N(0), N(1)});
    EXPECT_EQ(Show(*a), "[ 5,1,2 ]");
    Call("array_resize", {a, Check32Arr_Int64(*this, -(int64_t(1) << 32) + 2)});
    EXPECT_EQ(Show(*a), "[  ]");
    EXPECT_EQ(Show(Call("array_create", {Check32Arr_Int64(*this, 2), N(4)})), "[ 4,4 ]");
}

// An element index given as an int64 past the int32 range is an index error,
// as the same number is; read as an int32 it named element 1.
TEST_F(Check32ArrInt64Sizes, AnInt64ElementIndexPastTheInt32RangeIsAnIndexError)
{
    struct Case {
        const char* name;
        int index;  // the argument that takes the wrapping index
        const char* report;
    };
    const Case cases[] = {
        {"array_get", 1, "array_get :: Index [2147483647] out of range [3]"},
        {"array_set", 1, "array_set :: variable Index [2147483647] out of range [3]"},
        {"array_set_pre", 1, "array_set_pre :: variable Index [2147483647] out of range [3]"},
        {"array_set_post", 1, "array_set_post :: variable Index [2147483647] out of range [3]"},
        {"array_get_2D", 1, "array_get_2d :: variable Index [2147483647] out of range [3]"},
        {"array_get_2D", 2, "array_get_2d :: variable Index [2147483647] out of range [2]"},
        {"array_set_2D", 1, "array_set_2d :: variable Index [2147483647] out of range [3]"},
        {"array_set_2D", 2, "array_set_2d :: variable Index [2147483647] out of range [2]"},
        {"array_set_2D_pre", 2, "array_set_2d_pre :: variable Index [2147483647] out of range [2]"},
        {"array_set_2D_post", 2, "array_set_2d_post :: variable Index [2147483647] out of range [2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        RValue* a = A({Nums({1, 2}), Nums({3, 4}), Nums({5, 6})});
        RValue* wrapping = Check32Arr_Int64(*this, (int64_t(1) << 32) + 1);
        const std::string name = c.name;
        const std::string report = ReportOf([&] {
            const bool get2D = name == "array_get_2D";
            if (name.find("_2D") == std::string::npos) Call(c.name, {a, wrapping, N(9)});
            else if (c.index == 1) get2D ? Call(c.name, {a, wrapping, N(0)}) : Call(c.name, {a, wrapping, N(0), N(9)});
            else get2D ? Call(c.name, {a, N(0), wrapping}) : Call(c.name, {a, N(0), wrapping, N(9)});
        });
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(Show(*a), "[ [ 1,2 ],[ 3,4 ],[ 5,6 ] ]");
    }
    EXPECT_EQ(Real("array_length_2d", {A({N(0), Nums({1, 2})}), Check32Arr_Int64(*this, (int64_t(1) << 32) + 1)}), 0);
}

}  // namespace check32arr_int64sizes
