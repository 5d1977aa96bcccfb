// The collision, motion, path and motion-planning built-ins read their
// arguments in the order the script gives them: with two arguments of a wrong
// kind, the report names the first.
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using testval::Num;
using namespace objtest;

namespace {

// Calls built-ins by name with an argument list that is right except for two strings, and checks
// that the script error names the earlier of the two. The fixture loads a game with one object,
// empties the global paths and the function table, and only then registers the game and resource
// areas, since a clear made afterwards would take them out again. The test makes one path and one
// grid for the rows that need a valid handle before their later arguments are read, then builds
// each row's list from scratch. Teardown frees grids and paths before the base class takes the
// game down.
struct ObjectArgumentOrder : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        Path_FreeAll();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        MotionGrid_FreeAll();
        Path_FreeAll();
        Function_Free();
        GameTest::TearDown();
    }
};

// What argument 0 (and 1) must be for the built-in to reach its later reads.
enum class ObjectLead { None, Path, Grid, GridPath };

}  // namespace

TEST_F(ObjectArgumentOrder, TheFirstBadArgumentIsReported)
{
    CInstance* self = Create(0, 10, 10);
    ASSERT_NE(self, nullptr);
    // In each row first is below second and both are below count, and neither falls on a slot that
    // lead fills with a handle. A new row must keep to this, or the handle is overwritten by a
    // string and the wrong argument is tested.
    struct Case {
        const char* name;
        int32_t count;
        int32_t first, second;  // the two bad arguments, from 0
        ObjectLead lead;
    };
    // The row for collision_point passes 1, 1, 1, "first", "second", so the report has to start
    // with "collision_point argument 4 incorrect type (string)". A built-in that read its last
    // argument first would name argument 5 instead.
    const Case cases[] = {
        {"collision_point", 5, 3, 4, ObjectLead::None},
        {"collision_point_list", 7, 3, 6, ObjectLead::None},
        {"collision_rectangle", 7, 5, 6, ObjectLead::None},
        {"collision_rectangle_list", 9, 5, 8, ObjectLead::None},
        {"collision_ellipse", 7, 5, 6, ObjectLead::None},
        {"collision_ellipse_list", 9, 5, 8, ObjectLead::None},
        {"collision_line", 7, 5, 6, ObjectLead::None},
        {"collision_line_list", 9, 5, 8, ObjectLead::None},
        {"collision_circle", 6, 4, 5, ObjectLead::None},
        {"collision_circle_list", 8, 4, 7, ObjectLead::None},
        {"instance_position_list", 5, 3, 4, ObjectLead::None},
        {"instance_place", 3, 0, 1, ObjectLead::None},
        {"instance_place_list", 5, 3, 4, ObjectLead::None},
        {"place_meeting", 3, 0, 1, ObjectLead::None},
        {"place_free", 2, 0, 1, ObjectLead::None},
        {"position_empty", 2, 0, 1, ObjectLead::None},
        {"position_destroy", 2, 0, 1, ObjectLead::None},
        {"position_change", 4, 0, 3, ObjectLead::None},
        {"point_in_rectangle", 6, 0, 5, ObjectLead::None},
        {"point_in_circle", 5, 1, 2, ObjectLead::None},
        {"motion_add", 2, 0, 1, ObjectLead::None},
        {"move_towards_point", 3, 0, 2, ObjectLead::None},
        {"move_contact_solid", 2, 0, 1, ObjectLead::None},
        {"move_contact_all", 2, 0, 1, ObjectLead::None},
        {"move_outside_solid", 2, 0, 1, ObjectLead::None},
        {"move_outside_all", 2, 0, 1, ObjectLead::None},
        {"move_snap", 2, 0, 1, ObjectLead::None},
        {"path_start", 4, 0, 3, ObjectLead::None},
        {"path_add_point", 4, 1, 3, ObjectLead::Path},
        {"path_insert_point", 5, 1, 4, ObjectLead::Path},
        {"path_change_point", 5, 1, 4, ObjectLead::Path},
        {"path_rescale", 3, 1, 2, ObjectLead::Path},
        {"path_shift", 3, 1, 2, ObjectLead::Path},
        {"mp_linear_step", 4, 0, 3, ObjectLead::None},
        {"mp_linear_step_object", 4, 0, 3, ObjectLead::None},
        {"mp_linear_path", 5, 1, 4, ObjectLead::Path},
        {"mp_linear_path_object", 5, 1, 4, ObjectLead::Path},
        {"mp_potential_settings", 4, 0, 3, ObjectLead::None},
        {"mp_potential_step", 4, 0, 3, ObjectLead::None},
        {"mp_potential_step_object", 4, 0, 3, ObjectLead::None},
        {"mp_potential_path", 6, 1, 5, ObjectLead::Path},
        {"mp_potential_path_object", 6, 1, 5, ObjectLead::Path},
        {"mp_grid_create", 6, 0, 5, ObjectLead::None},
        {"mp_grid_clear_cell", 3, 1, 2, ObjectLead::Grid},
        {"mp_grid_add_cell", 3, 1, 2, ObjectLead::Grid},
        {"mp_grid_clear_rectangle", 5, 1, 4, ObjectLead::Grid},
        {"mp_grid_add_rectangle", 5, 1, 4, ObjectLead::Grid},
        {"mp_grid_add_instances", 3, 1, 2, ObjectLead::Grid},
        {"mp_grid_path", 7, 2, 6, ObjectLead::GridPath},
    };
    // One path and one grid serve all the rows, so a row for a built-in that frees its handle
    // would spoil the rows after it.
    const int32_t path = Path_Add();
    const int32_t grid = MotionGrid_Create(0, 0, 4, 4, 16, 16);
    ASSERT_TRUE(Path_Exists(path));
    ASSERT_NE(MotionGrid_Get(grid), nullptr);
    for (const Case& c : cases) {
        const std::string report = ReportedScriptError([&] {
            std::vector<RValue> args;
            // Each slot starts as the number 1, so apart from the two strings no argument is of a
            // wrong kind and no other report can come first.
            for (int32_t i = 0; i < c.count; ++i) args.push_back(Num(1));
            // The handle replaces the 1 in slot 0; for GridPath the grid goes in slot 0 and the
            // path in slot 1.
            if (c.lead == ObjectLead::Path) args[0] = Num(path);
            if (c.lead == ObjectLead::Grid || c.lead == ObjectLead::GridPath) args[0] = Num(grid);
            if (c.lead == ObjectLead::GridPath) args[1] = Num(path);
            args[c.first] = testval::Str("first");
            args[c.second] = testval::Str("second");
            RValue r = CallBuiltin(c.name, std::move(args), self);
            RValue_Release(&r);
        });
        // The table counts arguments from 0 and the report counts them from 1.
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.first + 1) + " incorrect type (string)";
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test: text after the kind is left free, while a report with anything before the
        // name fails.
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    }
}
