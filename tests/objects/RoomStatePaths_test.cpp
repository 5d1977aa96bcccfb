// Through the built-in table, with the arguments game code passes: emptied
// path slots as arguments, grid coordinates at the ends of the 32-bit range,
// and the order that the room's instance lists keep across deactivation.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using testval::Num;
using namespace objtest;

namespace {

struct RoomStatePaths : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}, ObjectDef{"other"}}));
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
        BuiltinVarTest::TearDown();
    }
    // The call's result as a number (NaN when it is none).
    static double N(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

TEST_F(RoomStatePaths, EmptiedPathSlotIsAValidIndexThatHoldsNoPath)
{
    const double gone = N("path_add", {});
    const double source = N("path_add", {});
    N("path_add_point", {Num(source), Num(1), Num(2), Num(100)});
    N("path_add_point", {Num(source), Num(4), Num(6), Num(100)});
    EXPECT_EQ(N("path_delete", {Num(gone)}), 1);

    // Read as a missing path, without a reference report.
    double length = 0, closed = 1;
    EXPECT_EQ(ReportedScriptError([&] {
                  length = N("path_get_length", {Num(gone)});
                  closed = N("path_get_closed", {Num(gone)});
              }),
              "");
    EXPECT_EQ(length, -1);
    EXPECT_EQ(closed, 0);
    // Deleting it again is refused with the path family's own message.
    EXPECT_EQ(ReportedScriptError([&] { N("path_delete", {Num(gone)}); }), "Trying to delete non-existing path.");

    // Assigning into the empty slot gives it a path again.
    EXPECT_EQ(ReportedScriptError([&] { N("path_assign", {Num(gone), Num(source)}); }), "");
    EXPECT_EQ(N("path_exists", {Num(gone)}), 1);
    EXPECT_EQ(N("path_get_number", {Num(gone)}), 2);
    EXPECT_EQ(N("path_get_point_y", {Num(gone), Num(1)}), 6);

    // Past the table's end is still an invalid reference.
    EXPECT_EQ(ReportedScriptError([&] { N("path_delete", {Num(9)}); }), "path_delete argument 1 invalid reference to (path)");
}

TEST_F(RoomStatePaths, GridCoordinatesAtTheEndsOfTheIntegerRange)
{
    const double path = N("path_add", {});
    N("path_add_point", {Num(path), Num(3), Num(3), Num(100)});
    // A grid away from the origin: the coordinate minus the grid's corner
    // leaves the 32-bit range at either end.
    const double grid = N("mp_grid_create", {Num(10), Num(20), Num(4), Num(3), Num(8), Num(8)});
    ASSERT_EQ(grid, 0);
    N("mp_grid_add_rectangle", {Num(grid), Num(INT_MIN), Num(INT_MIN), Num(INT_MAX), Num(INT_MAX)});
    for (int32_t h = 0; h < 4; ++h)
        for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(N("mp_grid_get_cell", {Num(grid), Num(h), Num(v)}), -1) << h << "," << v;
    N("mp_grid_clear_rectangle", {Num(grid), Num(INT_MAX), Num(INT_MAX), Num(INT_MIN), Num(INT_MIN)});
    EXPECT_EQ(N("mp_grid_get_cell", {Num(grid), Num(3), Num(2)}), 0);

    // Start or goal that far off lies outside the grid: no route, path kept.
    struct {
        double xs, ys, xg, yg;
    } outside[] = {
        {INT_MIN, 24, 30, 30},
        {14, INT_MIN, 30, 30},
        {14, 24, INT_MAX, 30},
        {14, 24, 30, INT_MAX},
    };
    for (const auto& c : outside) {
        EXPECT_EQ(N("mp_grid_path", {Num(grid), Num(path), Num(c.xs), Num(c.ys), Num(c.xg), Num(c.yg), Num(1)}), 0)
            << c.xs << "," << c.ys << " -> " << c.xg << "," << c.yg;
        EXPECT_EQ(N("path_get_number", {Num(path)}), 1);
    }
    EXPECT_EQ(N("mp_grid_path", {Num(grid), Num(path), Num(14), Num(24), Num(38), Num(36), Num(0)}), 1);
    EXPECT_EQ(N("path_get_x", {Num(path), Num(1)}), 38);
}

TEST_F(RoomStatePaths, ActivationChangesKeepTheRoomListsOrder)
{
    // Active list: a1 (thing), b1 (other), a2 (thing), c (other, stays).
    CInstance* a1 = Create(0);
    CInstance* b1 = Create(1);
    CInstance* a2 = Create(0);
    CInstance* c = Create(1);
    auto ids = [](const RoomInstanceList& list) {
        std::vector<int32_t> out;
        for (CInstance* i = list.first; i; i = i->m_roomNext) out.push_back(i->m_id);
        return out;
    };
    // Deactivated by object, the later object first: they leave the active
    // list in its own order, whatever the order of the calls.
    CallBuiltin("instance_deactivate_object", {Num(b1->m_id)});
    CallBuiltin("instance_deactivate_object", {Num(0)});
    UpdateActiveLists();
    EXPECT_EQ(ids(room->m_active), (std::vector<int32_t>{c->m_id}));
    EXPECT_EQ(ids(room->m_inactive), (std::vector<int32_t>{a1->m_id, b1->m_id, a2->m_id}));
    // Reactivated in reverse: they return in the deactivated list's order.
    CallBuiltin("instance_activate_object", {Num(a2->m_id)});
    CallBuiltin("instance_activate_object", {Num(b1->m_id)});
    CallBuiltin("instance_activate_object", {Num(a1->m_id)});
    UpdateActiveLists();
    EXPECT_EQ(ids(room->m_active), (std::vector<int32_t>{c->m_id, a1->m_id, b1->m_id, a2->m_id}));
    EXPECT_TRUE(room->m_inactive.first == nullptr);
    EXPECT_EQ(N("instance_number", {Num(0)}), 2);
}
