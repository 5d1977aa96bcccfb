// Struct members written, removed and read through prototype chains by the
// variable built-ins, against a model: each level holds what was last set
// on it, and a read answers from the nearest level that holds the name.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "GC_Support.h"

using Ck34VarsChainModelV = ds_test::V;

namespace {

struct Ck34VarsChainModel : GCBuiltinsTestBase {
    void SetUp() override { StartWithAreas(false, {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH}); }
};

Ck34VarsChainModelV Ck34VarsChainCall(const char* name, std::vector<Ck34VarsChainModelV> args)
{
    const int32_t row = Function_FindBuiltin(name);
    EXPECT_GE(row, 0) << name;
    std::vector<RValue*> pointers;
    for (Ck34VarsChainModelV& a : args) pointers.push_back(&a.v);
    Ck34VarsChainModelV result;
    if (row >= 0) Builtin_Call(nullptr, nullptr, result.v, static_cast<int32_t>(pointers.size()), row, pointers.data());
    return result;
}

TEST_F(Ck34VarsChainModel, ReadsFollowWritesAndRemovalsAtEveryLevel)
{
    constexpr int kLevels = 3, kNames = 40;
    std::vector<Ck34VarsChainModelV> levels(kLevels);
    for (Ck34VarsChainModelV& l : levels) {
        l.v = GCTest_StructValue(NewStruct());
        GC_AddRoot(l.v.pObj);
    }
    // 0 is the child, 2 the root of the chain.
    for (int i = 0; i + 1 < kLevels; ++i) Ck34VarsChainCall("static_set", {levels[i], levels[i + 1]});
    std::vector<std::map<int, int>> model(kLevels);
    // Each level's prototype among the levels (kLevels: none).
    std::vector<int> parent = {1, 2, kLevels};
    std::mt19937 rng(34);
    for (int step = 0; step < 6000; ++step) {
        const int level = static_cast<int>(rng() % kLevels);
        const int n = static_cast<int>(rng() % kNames);
        const std::string name = "m" + std::to_string(n);
        const int op = static_cast<int>(rng() % 5);
        if (op == 0) {
            const int value = static_cast<int>(rng() % 1000);
            Ck34VarsChainCall("struct_set",
                              {levels[level], Ck34VarsChainModelV(name.c_str()), Ck34VarsChainModelV(value)});
            model[level][n] = value;
        } else if (op == 1) {
            Ck34VarsChainCall("struct_remove", {levels[level], Ck34VarsChainModelV(name.c_str())});
            model[level].erase(n);
        } else if (op == 2 && rng() % 8 == 0) {
            // The child skips the middle level, or takes it back.
            parent[0] = parent[0] == 1 ? 2 : 1;
            Ck34VarsChainCall("static_set", {levels[0], levels[parent[0]]});
        } else {
            // Reads at every level, the child's through the whole chain.
            for (int l = 0; l < kLevels; ++l) {
                int expected = -1;
                for (int up = l; up < kLevels && expected < 0; up = parent[up])
                    if (auto it = model[up].find(n); it != model[up].end()) expected = it->second;
                Ck34VarsChainModelV got =
                    Ck34VarsChainCall("struct_get", {levels[l], Ck34VarsChainModelV(name.c_str())});
                const bool has =
                    Ck34VarsChainCall("struct_exists", {levels[l], Ck34VarsChainModelV(name.c_str())}).v.val != 0;
                ASSERT_EQ(has, expected >= 0) << "step " << step << " level " << l << " " << name;
                if (expected < 0) ASSERT_TRUE(got.IsUndefined()) << "step " << step << " level " << l << " " << name;
                else ASSERT_EQ(got.Num(), expected) << "step " << step << " level " << l << " " << name;
            }
        }
        if (step % 500 == 499) {
            for (int l = 0; l < kLevels; ++l) {
                ASSERT_EQ(Ck34VarsChainCall("struct_names_count", {levels[l]}).Num(), model[l].size());
                Ck34VarsChainModelV names = Ck34VarsChainCall("struct_get_names", {levels[l]});
                ASSERT_EQ(names.v.pRefArray->length, static_cast<int32_t>(model[l].size()));
            }
        }
    }
    for (Ck34VarsChainModelV& l : levels) GC_RemoveRoot(l.v.pObj);
}

}  // namespace
