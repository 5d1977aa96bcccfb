// Every array built-in that reads a number, called with a struct whose valueOf
// runs game code at that argument: the game code empties the walked array,
// grows it (its storage moves) or fills it with other values. The built-in
// must finish without touching freed memory or reading past the array.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "NativeMember.h"
#include "library/Function_Array.h"

namespace array_gamecode {

RValue* g_Holder = nullptr;
int g_Hit = 0;
bool g_Armed = false;

enum Hit { HIT_EMPTY, HIT_GROW, HIT_ONE, HIT_NESTED_EMPTY, HIT_KINDS };

void Check26Ds_RunHit()
{
    if (!g_Armed || g_Holder == nullptr || KindOf(g_Holder) != VALUE_ARRAY) return;
    g_Armed = false;
    RefArray* a = g_Holder->pRefArray;
    switch (g_Hit) {
    case HIT_EMPTY: Array_SetLength(a, 0); break;
    case HIT_NESTED_EMPTY:
        for (int32_t i = 0; i < a->length; ++i)
            if (KindOf(&a->items[i]) == VALUE_ARRAY) Array_SetLength(a->items[i].pRefArray, 0);
        break;
    case HIT_GROW:
        for (int32_t i = a->length; i < 300; ++i) {
            RValue n;
            RValue_InitReal(&n, i);
            Array_SetValueDirect(g_Holder, &n, nullptr, i);
        }
        break;
    case HIT_ONE: Array_SetLength(a, 1); break;
    }
}

void Check26Ds_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Check26Ds_RunHit();
    RValue_SetReal(&r, 1);
}

// A callback that runs the same game code and answers true.
void Check26Ds_Callback(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Check26Ds_RunHit();
    RValue_SetReal(&r, 1);
}

struct Row {
    const char* name;
    const char* shape;  // per argument: a array (the walked one), n number, f function, v any value
};

const Row kRows[] = {
    {"array_get", "an"},
    {"array_set", "anv"},
    {"array_set_pre", "anv"},
    {"array_set_post", "anv"},
    {"array_copy", "ananv"},
    {"array_resize", "an"},
    {"array_insert", "anv"},
    {"array_delete", "ann"},
    {"array_shuffle", "ann"},
    {"array_shuffle_ext", "ann"},
    {"array_reverse", "ann"},
    {"array_reverse_ext", "ann"},
    {"array_concat", "aa"},
    {"array_find_index", "afnn"},
    {"array_get_index", "avnn"},
    {"array_contains", "avnn"},
    {"array_contains_ext", "aavnn"},
    {"array_any", "afnn"},
    {"array_all", "afnn"},
    {"array_foreach", "afnn"},
    {"array_reduce", "afvnn"},
    {"array_filter", "afnn"},
    {"array_filter_ext", "afnn"},
    {"array_map", "afnn"},
    {"array_map_ext", "afnn"},
    {"array_copy_while", "afnn"},
    {"array_unique", "ann"},
    {"array_unique_ext", "ann"},
    {"array_sort", "af"},
    {"array_create_ext", "nf"},
    {"array_equals", "aa"},
    {"array_union", "aa"},
    {"array_intersection", "aa"},
    {"array_get_2D", "Ann"},
    {"array_set_2D", "Annv"},
    {"array_set_2D_pre", "Annv"},
    {"array_set_2D_post", "Annv"},
    {"array_length_2d", "An"},
    {"array_push", "avv"},
    {"array_create", "nv"},
};

struct Check26Ds_ArrayGameCode : LibraryTest {
    void TearDown() override
    {
        g_Holder = nullptr;
        g_Armed = false;
        LibraryTest::TearDown();
    }
    RValue* Hitter()
    {
        RValue* v = Own();
        TestStruct_PutNative(RValue_SetNewStruct(v), "valueOf", Check26Ds_ValueOf);
        return v;
    }
    // The arguments of a row: `atValue` at `at`, the held array first and
    // where the row takes the same array again, plain values elsewhere.
    std::vector<RValue*> Args(const std::string& shape, size_t at, RValue* atValue, RValue* held)
    {
        std::vector<RValue*> args;
        for (size_t i = 0; i < shape.size(); ++i) {
            if (i == at) args.push_back(atValue);
            else if (shape[i] == 'a' || shape[i] == 'A') args.push_back(i == 0 ? held : Nums({3, 9, 4}));
            else if (shape[i] == 'n') args.push_back(N(i == 1 ? 1 : 3));
            else if (shape[i] == 'f') args.push_back(Fn(Check26Ds_Callback));
            else if (shape[i] == 'b') args.push_back(held);
            else args.push_back(N(3));
        }
        return args;
    }
    // Calls the built-in (a refused argument raises the script error; that is
    // sound) and checks the held array is still whole: every element readable.
    void CallAndCheck(const char* name, std::vector<RValue*>& args, RValue* held)
    {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(name, &id)) << name;
        RValue* result = Own();
        try {
            Builtin_Call(nullptr, nullptr, *result, (int32_t)args.size(), id, args.data());
        } catch (const ZBTXSException&) {
        }
        RefArray* a = held->pRefArray;
        for (int32_t i = 0; i < a->length; ++i) EXPECT_LT(KindOf(&a->items[i]), 32u);
    }
};

}  // namespace array_gamecode

using namespace array_gamecode;

TEST_F(Check26Ds_ArrayGameCode, GameCodeInAnArgumentLeavesTheArraySound)
{
    int ran = 0;
    for (const Row& row : kRows) {
        const std::string shape = row.shape;
        // at == shape.size(): only the callbacks run game code.
        for (size_t at = 0; at <= shape.size(); ++at) {
            if (at < shape.size() && shape[at] != 'n') continue;
            for (int hit = 0; hit < HIT_KINDS; ++hit) {
                SCOPED_TRACE(std::string(row.name) + " argument " + std::to_string(at) + " hit " +
                             std::to_string(hit));
                RValue* held = Nums({5, 3, 9, 1, 7, 3, 8});
                if (shape[0] == 'A') held = A({Nums({1, 2, 3}), Nums({4, 5, 6}), Nums({7, 8})});
                g_Holder = held;
                g_Hit = hit;
                g_Armed = true;
                std::vector<RValue*> args = Args(shape, at, at < shape.size() ? Hitter() : nullptr, held);
                CallAndCheck(row.name, args, held);
                if (!g_Armed) ++ran;
                g_Holder = nullptr;
                g_Armed = false;
            }
        }
    }
    EXPECT_GT(ran, 200);  // the game code did run in most calls
}

TEST_F(Check26Ds_ArrayGameCode, OddNumbersAtEveryNumberArgument)
{
    const double odd[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300, 2147483648.0, -2147483649.0, -0.5, 0.99999};
    for (const Row& row : kRows) {
        const std::string shape = row.shape;
        for (size_t at = 0; at < shape.size(); ++at) {
            if (shape[at] != 'n') continue;
            for (double d : odd) {
                SCOPED_TRACE(std::string(row.name) + " argument " + std::to_string(at) + " value " + std::to_string(d));
                RValue* held = shape[0] == 'A' ? A({Nums({1, 2, 3}), Nums({4, 5, 6})}) : Nums({5, 3, 9, 1, 7});
                std::vector<RValue*> args = Args(shape, at, N(d), held);
                CallAndCheck(row.name, args, held);
            }
        }
    }
}
