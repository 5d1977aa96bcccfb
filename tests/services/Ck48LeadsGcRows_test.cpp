// The collector's built-ins (gc_collect .. gc_get_target_frame_time) are
// entered in the function table only for version-2 data: a game whose data
// file has major version 1 finds none of them, while its other debug rows
// stay.
#include <gtest/gtest.h>

#include "RunnerRoomGame.h"
#include "core/Code_Function.h"

namespace Ck48LeadsGcRows {

constexpr const char* kCk48LeadsGcNames[] = {"gc_collect",   "gc_enable",           "gc_is_enabled",
                                             "gc_get_stats", "gc_target_frame_time", "gc_get_target_frame_time"};

struct Ck48LeadsGcRowsGame : runnerroom::RunnerRoomGameTest {
    uint32_t majorVersion = 2;
    void AdjustGame(PackGame& g) override { g.header.majorVersion = majorVersion; }
    static bool Entered(const char* name) { return Function_FindBuiltin(name) >= 0; }
};

struct Ck48LeadsGcRowsOlder : Ck48LeadsGcRowsGame {
    Ck48LeadsGcRowsOlder() { majorVersion = 1; }
};

TEST_F(Ck48LeadsGcRowsGame, Version2DataEntersTheCollectorRows)
{
    for (const char* name : kCk48LeadsGcNames) EXPECT_TRUE(Entered(name)) << name;
    EXPECT_TRUE(Entered("show_debug_message"));
}

TEST_F(Ck48LeadsGcRowsOlder, Version1DataLeavesTheCollectorRowsOut)
{
    for (const char* name : kCk48LeadsGcNames) EXPECT_FALSE(Entered(name)) << name;
    EXPECT_TRUE(Entered("show_debug_message"));
    EXPECT_TRUE(Entered("debug_event"));
}

}  // namespace Ck48LeadsGcRows
