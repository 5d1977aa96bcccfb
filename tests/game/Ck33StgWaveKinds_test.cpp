// The wave numbers each stage's triggers hand to its two spawners, run by the
// spawners placed in that stage's room: each number brings groups of the
// enemy kind the stage's schedule names, and none of the stage's other wave
// kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

// Runs one test for each table row: it enters the row's stage, writes the wave number and a
// trigger flag into the globals of the primary or the secondary spawner, and plays until the
// expected kind appears. The same table serves twice, as the list of cases and, filtered by stage,
// as the list of kinds that must stay absent meanwhile. The stage's progress is put back before
// each step, so the wave set by hand is not mixed with the stage's own.
struct Ck33StgWaveKind {
    int32_t level;
    bool primary;
    int32_t wave;
    const char* kind;
};

// A new row also tightens the stage's other rows, because its kind becomes forbidden for them.
// Kinds are compared by name, so stage 5's primary waves 12 and 13, both obj_enemy_21, do not
// forbid each other, while both forbid obj_enemy_19.
const Ck33StgWaveKind kCk33StgWaveKinds[] = {
    {2, true, 5, "obj_enemy_4"},   {2, true, 7, "obj_enemy_11"},   {2, true, 8, "obj_enemy_10"},
    {2, true, 9, "obj_enemy_10b"}, {2, false, 1, "obj_enemy_5"},   {2, false, 4, "obj_enemy_13"},
    {3, true, 1, "obj_enemy_1"},   {3, true, 8, "obj_enemy_10"},   {3, true, 9, "obj_enemy_10b"},
    {3, true, 10, "obj_enemy_15"}, {3, false, 2, "obj_enemy_8"},   {3, false, 6, "obj_enemy_20"},
    {3, false, 7, "obj_enemy_16"}, {4, true, 7, "obj_enemy_11"},   {4, true, 8, "obj_enemy_10"},
    {4, true, 9, "obj_enemy_10b"}, {4, true, 10, "obj_enemy_15"},  {4, false, 5, "obj_enemy_14"},
    {4, false, 6, "obj_enemy_20"}, {4, false, 7, "obj_enemy_16"},  {5, true, 11, "obj_enemy_19"},
    {5, true, 12, "obj_enemy_21"}, {5, true, 13, "obj_enemy_21"},  {5, false, 6, "obj_enemy_20"},
    {5, false, 8, "obj_asteroid"}, {6, true, 1, "obj_enemy_1"},    {6, true, 6, "obj_enemy_9"},
    {6, true, 12, "obj_enemy_21"}, {6, false, 5, "obj_enemy_14"},  {6, false, 7, "obj_enemy_16"},
    {6, false, 9, "obj_enemy_25"}, {6, false, 10, "obj_enemy_23"}, {7, true, 10, "obj_enemy_15"},
    {7, true, 11, "obj_enemy_19"}, {7, true, 13, "obj_enemy_21"},  {7, true, 14, "obj_enemy_24"},
    {7, false, 5, "obj_enemy_14"}, {7, false, 9, "obj_enemy_25"},  {7, false, 10, "obj_enemy_23"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
void PrintTo(const Ck33StgWaveKind& w, std::ostream* os)
{
    *os << "stage " << w.level << (w.primary ? " primary " : " secondary ") << w.wave << " " << w.kind;
}

constexpr int32_t kCk33StgWaveLimit = 2000;

class Ck33StgWaveKinds : public StageScene, public ::testing::WithParamInterface<Ck33StgWaveKind> {};

TEST_P(Ck33StgWaveKinds, TheWaveBringsItsKind)
{
    const Ck33StgWaveKind& w = GetParam();
    const bool fixed = w.level == 3 || w.level == 5 || w.level == 7;
    // Held away from every row: past the boss's count, or between the entry
    // and the first row of a climbing stage.
    Enter(w.level, fixed ? 20000 : 4880);
    ClearWaveFlags();
    std::set<std::string> others;
    for (const Ck33StgWaveKind& k : kCk33StgWaveKinds)
        if (k.level == w.level && std::string(k.kind) != w.kind) others.insert(k.kind);
    game.SetGlobal(w.primary ? "primary_wave" : "secondary_wave", w.wave);
    game.SetGlobal(w.primary ? "is_check_point" : "is_check_point_secondary", 1);
    int32_t frame = 0;
    // Ends on the first step that shows the kind: the other kinds are checked up to and including
    // that step, not through the rest of the wave.
    for (; frame < kCk33StgWaveLimit && game.Count(w.kind) == 0; ++frame) {
        if (fixed) game.SetGlobal("spawn_timer_level", 20000);
        else CameraTo(4870);
        Play();
        for (const std::string& other : others) ASSERT_EQ(game.Count(other.c_str()), 0) << other << " at " << frame;
    }
    EXPECT_GT(game.Count(w.kind), 0) << "none in " << kCk33StgWaveLimit << " steps";
    EXPECT_EQ(game.ErrorLines(), "");
}

// Gives names such as Stage2Primary5. The kind is left out, so two rows with the same stage,
// spawner and wave would clash, and GoogleTest needs unique names.
std::string Ck33StgWaveKindName(const ::testing::TestParamInfo<Ck33StgWaveKind>& info)
{
    const Ck33StgWaveKind& w = info.param;
    return "Stage" + std::to_string(w.level) + (w.primary ? "Primary" : "Secondary") + std::to_string(w.wave);
}

INSTANTIATE_TEST_SUITE_P(Stages, Ck33StgWaveKinds, ::testing::ValuesIn(kCk33StgWaveKinds), Ck33StgWaveKindName);

}  // namespace
