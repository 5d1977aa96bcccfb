// Values nested deeper than a state may hold them: a game's long chain is
// saved up to the limit, and damaged bytes nesting deeper are refused, where
// the writer and the reader ran out of stack.
#include <gtest/gtest.h>

#include <algorithm>

#include "RollCheck.h"
#include "core/Array.h"

using namespace rollcheck;

namespace {

struct RollCheckDeep : StateTest {
    static void PutInt(Bytes& b, int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + 4);
    }
    // A chain of structs under the member "s": n structs, each holding the
    // next as "next", the last holding "end" = 1.
    static void Chain(ZBObjectBase* holder, int32_t n)
    {
        ZBObjectBase* o = NewStruct(holder, "s");
        for (int32_t k = 1; k < n; ++k) o = NewStruct(o, "next");
        SetNumber(o, "end", 1);
    }
    // How many structs of the chain under "s" hold structs, and what the
    // last one holds under "next" (its kind) or -1 when it ends with "end".
    static std::pair<int32_t, int32_t> Walk(ZBObjectBase* holder)
    {
        int32_t n = 0;
        const RValue* v = Member(holder, "s");
        while (v && KindOf(v) == VALUE_STRUCT && v->pObj) {
            ++n;
            const RValue* next = Member(v->pObj, "next");
            if (next == nullptr || next->kind == VALUE_UNSET) return {n, -1};
            if (KindOf(next) != VALUE_STRUCT) return {n, static_cast<int32_t>(KindOf(next))};
            v = next;
        }
        return {n, -2};
    }
};

// A chain one struct longer than a state holds, and one much longer: checked
// for references and saved without a fault, reported once, the structs
// within the limit kept and the one past it saved as undefined; a chain at
// the limit comes back whole.
TEST_F(RollCheckDeep, AChainDeeperThanAStateHoldsIsSavedUpToTheLimit)
{
    CInstance* a = Create(0);
    Chain(a, ROLLBACK_STREAM_MAX_NESTING);
    std::vector<int32_t> list;
    {
        ConsoleCapture out;
        const Bytes whole = Block(&list);
        EXPECT_FALSE(Has(out.error.Text(), "nested deeper")) << "at the limit";
        SetNumber(a, "s", 0);
        ASSERT_TRUE(Load(whole, list));
        EXPECT_EQ(Walk(a), std::make_pair(ROLLBACK_STREAM_MAX_NESTING, -1));
        EXPECT_EQ(Block(), whole);
    }
    a->m_instanceFlags |= INSTANCE_PERSISTENT;  // its references are checked when a room starts
    for (const int32_t length : {ROLLBACK_STREAM_MAX_NESTING + 1, 50000}) {
        Chain(a, length);
        ConsoleCapture out;
        Rollback_CheckReferences();
        const Bytes cut = Block(&list);
        EXPECT_EQ(Count(out.error.Text(), "Rollback: values nested deeper than " +
                                              std::to_string(ROLLBACK_STREAM_MAX_NESTING) +
                                              " arrays and structs are saved as undefined.\n"),
                  1u)
            << length;
        SetNumber(a, "s", 0);
        ASSERT_TRUE(Load(cut, list)) << length;
        EXPECT_EQ(Walk(a), std::make_pair(ROLLBACK_STREAM_MAX_NESTING, static_cast<int32_t>(VALUE_UNDEFINED)))
            << length;
        EXPECT_EQ(Block(), cut) << length;
    }
    SetNumber(a, "s", 0);
}

// Arrays nested far deeper than any state holds, as damaged bytes from a
// peer can make them: the load, the detached read and the single value read
// refuse them and change nothing.
TEST_F(RollCheckDeep, BytesNestingPastTheLimitAreRefused)
{
    CInstance* a = Create(0);
    RValue outer, inner;
    RValue_InitArray(&outer);
    RValue_InitArray(&inner);
    Array_SetValue(&outer, &inner, nullptr, 0);
    RValue_Release(&inner);
    Put(a, "a", outer);
    SetNumber(a, "hp", 3);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    // The member's array holding an empty array, as written: kind word,
    // New, RefID, length, then the inner one.
    Bytes pattern;
    for (int32_t k = 0; k < 2; ++k) {
        PutInt(pattern, VALUE_ARRAY);
        pattern.push_back(0);
        PutInt(pattern, k);
        PutInt(pattern, 1 - k);
    }
    const auto at = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, block.end());
    constexpr int32_t kDepth = 200000;
    Bytes nested;
    for (int32_t k = 0; k <= kDepth; ++k) {
        PutInt(nested, VALUE_ARRAY);
        nested.push_back(0);
        PutInt(nested, k);
        PutInt(nested, k < kDepth ? 1 : 0);
    }
    Bytes deep(block.begin(), at);
    deep.insert(deep.end(), nested.begin(), nested.end());
    deep.insert(deep.end(), at + static_cast<long>(pattern.size()), block.end());

    SetNumber(a, "hp", 4);
    const Bytes before = Block();
    ConsoleCapture out;
    const int32_t refused = g_RollbackStreamErrors[ROLLBACK_STREAM_TOO_DEEP];
    EXPECT_FALSE(Load(deep, list));
    EXPECT_EQ(g_RollbackStreamErrors[ROLLBACK_STREAM_TOO_DEEP], refused + 1);
    EXPECT_TRUE(Has(out.error.Text(), "values nested too deep")) << out.error.Text();
    EXPECT_EQ(Block(), before);

    int32_t pos = 0;
    std::vector<CInstance*> detached;
    EXPECT_FALSE(Rollback_DeserialiseDetached(deep.data(), static_cast<int32_t>(deep.size()), &pos, &detached));
    EXPECT_TRUE(detached.empty());
    Bytes state(12, 0);
    state.insert(state.end(), deep.begin(), deep.end());
    Rollback_StateSummary(state.data(), static_cast<int32_t>(state.size()));
    Rollback_DiffStates(state.data(), static_cast<int32_t>(state.size()), state.data(),
                        static_cast<int32_t>(state.size()), false);

    RValue value;
    EXPECT_FALSE(Rollback_ReadSingleValue(nested.data(), static_cast<int32_t>(nested.size()), &value));
    EXPECT_EQ(KindOf(&value), VALUE_UNDEFINED);
}

}  // namespace
