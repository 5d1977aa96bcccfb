// Built-in bodies that a sequence's bound event members and moments can name
// by function id, as the data names a game's functions: each records which of
// them ran and on which sequence instance (the struct it is given as self).
#pragma once

#include <cstdint>
#include <iterator>
#include <utility>

#include "animation/Sequence_Base.h"
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Script.h"
#include "core/Code_Function.h"

namespace seqcalls {

// What a test does with each call: the k of Id(k) and the sequence instance
// the body was given as self (null when self was none).
using Recorder = void (*)(int32_t function, const CSequenceInstance* instance);
inline Recorder& OnCall()
{
    static Recorder recorder = nullptr;
    return recorder;
}

// The table keeps the names it is given: they are static.
constexpr const char* kNames[] = {"seq_test_fn0", "seq_test_fn1", "seq_test_fn2", "seq_test_fn3", "seq_test_fn4",
                                  "seq_test_fn5", "seq_test_fn6", "seq_test_fn7", "seq_test_fn8", "seq_test_fn9"};
constexpr int32_t kCount = static_cast<int32_t>(std::size(kNames));

template <int32_t K>
void Record(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (OnCall()) OnCall()(K, SequenceScript_Object<CSequenceInstance, SEQKIND_INSTANCE>(self));
}

template <int32_t... K>
void AddAll(std::integer_sequence<int32_t, K...>)
{
    (Function_Add(kNames[K], Record<K>, 0), ...);
}

// The function id of test function k (0 .. kCount - 1); the functions enter
// the built-in table on first use (and again after the table was freed).
inline int32_t Id(int32_t k)
{
    if (Function_FindBuiltin(kNames[k]) < 0) AddAll(std::make_integer_sequence<int32_t, kCount>{});
    return Function_FindBuiltin(kNames[k]);
}

}  // namespace seqcalls
