// The array walks whose callback changes the length of the array it walks,
// over forward, backward and out-of-range ranges: the walk reads and writes
// only elements that still exist (the sanitizer build checks the reads), and
// it never grows the array back behind the callback's change.
#include <string>

#include "MathBuiltinFixture.h"
#include "core/Error.h"
#include "library/Function_Array.h"

namespace Ck44Array {

enum class Ck44ArrayCut { ToEmpty, ByOne, Grow, Alternate };

RValue* Ck44ArrayWalked = nullptr;
Ck44ArrayCut Ck44ArrayHow = Ck44ArrayCut::ToEmpty;
int32_t Ck44ArrayCalls = 0;
int32_t Ck44ArrayLeft = 0;  // the length the last callback left

// Changes the walked array's length as the case asks; answers true two calls in three.
void Ck44Array_Resizer(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++Ck44ArrayCalls;
    RefArray* a = Ck44ArrayWalked->pRefArray;
    const int32_t len = a->length;
    switch (Ck44ArrayHow) {
    case Ck44ArrayCut::ToEmpty: Array_SetLength(a, 0); break;
    case Ck44ArrayCut::ByOne: Array_SetLength(a, len - 1); break;
    case Ck44ArrayCut::Grow: Array_SetLength(a, len + 50); break;
    case Ck44ArrayCut::Alternate: Array_SetLength(a, Ck44ArrayCalls % 2 ? 1 : 20); break;
    }
    Ck44ArrayLeft = a->length;
    RValue_SetReal(&r, Ck44ArrayCalls % 3 ? 1 : 0);
}

using Ck44ArrayWalkResize = LibraryTest;

TEST_F(Ck44ArrayWalkResize, ACallbackThatResizesTheWalkedArrayKeepsTheWalkInside)
{
    const char* walks[] = {"array_foreach",    "array_map", "array_map_ext", "array_filter",     "array_filter_ext",
                           "array_find_index", "array_any", "array_all",     "array_copy_while", "array_reduce",
                           "array_sort"};
    const Ck44ArrayCut cuts[] = {Ck44ArrayCut::ToEmpty, Ck44ArrayCut::ByOne, Ck44ArrayCut::Grow,
                                 Ck44ArrayCut::Alternate};
    g_ErrorSuppress = true;
    for (Ck44ArrayCut cut : cuts)
        for (const char* name : walks)
            for (double offset : {0.0, 2.0, -1.0, -3.0, 9.0, -9.0})
                for (double count : {8.0, -8.0, 3.0, -3.0, 0.0, 1e10, -1e10}) {
                    SCOPED_TRACE(std::string(name) + " cut " + std::to_string((int)cut) + " offset " +
                                 std::to_string(offset) + " count " + std::to_string(count));
                    Ck44ArrayHow = cut;
                    Ck44ArrayCalls = 0;
                    Ck44ArrayWalked = Nums({1, 2, 3, 4, 5, 6, 7, 8});
                    Ck44ArrayLeft = 8;
                    RValue* fn = Fn(Ck44Array_Resizer, 2);
                    const std::string n = name;
                    if (n == "array_sort") Call(name, {Ck44ArrayWalked, fn});
                    else if (n == "array_reduce") Call(name, {Ck44ArrayWalked, fn, N(0), N(offset), N(count)});
                    else Call(name, {Ck44ArrayWalked, fn, N(offset), N(count)});
                    EXPECT_EQ(Ck44ArrayWalked->pRefArray->length, Ck44ArrayLeft);
                }
    g_ErrorSuppress = false;
    Ck44ArrayWalked = nullptr;
}

}  // namespace Ck44Array
