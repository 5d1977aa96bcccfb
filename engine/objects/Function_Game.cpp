// The game and room built-ins: thin readers of their arguments that hand over
// to the run commands and the room order. And the game area's registrar.
#include "objects/Function_Game.h"

#include <cstring>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Game_Builtins.h"
#include "platform/Timing.h"
#include "runner/Console.h"
#include "runner/Error_Raise.h"
#include "runner/Run_Room.h"
#include "runner/Runner_Assets.h"
#include "runner/Runner_Paths.h"

namespace {


// A room argument: an asset reference of type room or a plain index.
int32_t RoomArg(RValue* args, int32_t i) { return static_cast<int32_t>(ZBGetRefTyped(args, i, REFTYPE_ROOM, true)); }

// The one built-in of this table that looks at argc, matching its row's count of -1. Without an
// argument the game ends with the current g_ExitCode, so a code set beforehand is kept. Game_End
// below applies the same rule for callers that pass an array of pointers.
void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t code = argc > 0 ? ZBGetInt32(args, 0) : g_ExitCode;
    Run_GameEndBuiltin(code);
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameRestart(); }

// The saved-state code is not part of this runner yet: say so rather than
// pretend the game was saved or loaded.
void SavedStateMissing(const char* name)
{
    // Only a line is printed: no error is raised here and the four callers leave their result
    // untouched, so a script gets no return value that tells it the save or load did not happen.
    ErrorConsole_Output("%s: saving and loading the game state is not available\n", name);
}

void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The string is dropped. The call only puts the argument through the string reader before the
    // line is printed.
    ZBGetString(args, 0);
    SavedStateMissing("game_load");
}

void F_GameSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ZBGetString(args, 0);
    SavedStateMissing("game_save");
}

void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The buffer argument is read as a plain integer, not through a typed reference reader as
    // RoomArg does for rooms, and the number is then unused.
    ZBGetInt32(args, 0);
    SavedStateMissing("game_save_buffer");
}

void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    ZBGetInt32(args, 0);
    SavedStateMissing("game_load_buffer");
}

void F_GameChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Both arguments are read in order before the line is printed, though neither value is used.
    ZBGetString(args, 0);
    ZBGetString(args, 1);
    ErrorConsole_Output("game_change: launching another game is not available\n");
}

void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Command_RoomGoto(RoomArg(args, 0)); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoNext(); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoPrevious(); }
// A restart is a room_goto whose target is the current room's own index, so both take the same
// path through Command_RoomGoto.
void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGoto(Run_RoomIndex); }

void F_RoomNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t room = RoomArg(args, 0);
    // The existence test comes first, so Room_Next is asked only about a real room that has a
    // successor. An unknown room and the last one both give -1: with the order 4, 7, 2,
    // room_next(7) gives 2 and room_next(2) gives -1.
    double next = (!Room_Exists(room) || room == Room_Last()) ? -1 : Room_Next(room);
    RValue_InitReal(&result, next);
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t room = RoomArg(args, 0);
    // Mirror of F_RoomNext with the first room as the end of the order: with 4, 7, 2,
    // room_previous(7) gives 4 and room_previous(4) gives -1.
    double previous = (!Room_Exists(room) || room == Room_First()) ? -1 : Room_Previous(room);
    RValue_InitReal(&result, previous);
}

// The argument is widened to 64 bits before the multiplication. In 32 bits an argument of 3000000
// would overflow, since 3000000000 is above 2147483647, and the clamp would then see a wrong
// value.
void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Timing_Sleep clamps to 3 seconds and returns at once for 0 or less.
    Timing_Sleep(static_cast<int64_t>(ZBGetInt32(args, 0)) * 1000, false);
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Timing_SetSchedulerResolution(ZBGetInt32(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, Timing_GetSchedulerResolution());
}

// Shared by transition_define and transition_exists: the arguments are not read and the answer is
// -1 whatever they are.
void F_StubMinusOne(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, -1.0); }

// Appends to the rows other modules have already put in. The order of rows here does not set the
// order of registration, which InitGameFunctions takes from g_GameBuiltinOrder; a row whose name
// is missing from that list is not registered there.
void Game_GetBuiltins(std::vector<GameBuiltinRow>& rows)
{
    rows.insert(rows.end(), {
        {"room_goto", F_RoomGoto, 1},
        {"room_goto_previous", F_RoomGotoPrevious, 0},
        {"room_goto_next", F_RoomGotoNext, 0},
        {"room_previous", F_RoomPrevious, 1},
        {"room_next", F_RoomNext, 1},
        {"room_restart", F_RoomRestart, 0},
        {"game_end", F_GameEnd, -1},
        {"game_restart", F_GameRestart, 0},
        {"game_load", F_GameLoad, 1},
        {"game_save", F_GameSave, 1},
        {"game_save_buffer", F_GameSaveBuffer, 1},
        {"game_load_buffer", F_GameLoadBuffer, 1},
        {"game_change", F_GameChange, 2},
        {"transition_define", F_StubMinusOne, 2},
        {"transition_exists", F_StubMinusOne, 1},
        {"sleep", F_Sleep, 1},
        {"scheduler_resolution_set", F_SchedulerResolutionSet, 1},
        {"scheduler_resolution_get", F_SchedulerResolutionGet, 0},
    });
}

}  // namespace

// A new built-in of these modules needs its name here as well as a row in its module's table. The
// spelling must match exactly, as the lookup is a case-sensitive strcmp and a mismatch is passed
// over without a message.
const char* const g_GameBuiltinOrder[] = {
    "move_random", "place_free", "place_empty", "place_meeting", "place_snapped", "move_snap",
    "move_towards_point", "move_contact_solid", "move_contact_all", "move_outside_solid", "move_outside_all",
    "move_and_collide", "move_bounce_solid", "move_bounce_all", "move_wrap", "motion_set", "motion_add",
    "distance_to_point", "distance_to_object", "path_start", "path_end", "mp_linear_step", "mp_linear_path",
    "mp_linear_step_object", "mp_linear_path_object", "mp_potential_settings", "mp_potential_step",
    "mp_potential_path", "mp_potential_step_object", "mp_potential_path_object", "mp_grid_create",
    "mp_grid_destroy", "mp_grid_clear_all", "mp_grid_clear_cell", "mp_grid_clear_rectangle", "mp_grid_add_cell",
    "mp_grid_get_cell", "mp_grid_add_rectangle", "mp_grid_add_instances", "mp_grid_path", "mp_grid_draw",
    "mp_grid_to_ds_grid", "collision_point", "collision_point_list", "collision_rectangle",
    "collision_rectangle_list", "collision_circle", "collision_circle_list", "collision_ellipse",
    "collision_ellipse_list", "collision_line", "collision_line_list", "instance_find", "instance_exists",
    "instance_number", "instance_position", "instance_position_list", "instance_nearest", "instance_furthest",
    "instance_place", "instance_place_list", "instance_create_depth", "instance_create_layer", "instance_copy",
    "instance_change", "instance_destroy", "position_empty", "position_meeting", "position_destroy",
    "position_change", "instance_id_get", "instance_deactivate_all", "instance_deactivate_object",
    "instance_deactivate_region", "instance_activate_all", "instance_activate_object",
    "instance_activate_region", "room_goto", "room_goto_previous", "room_goto_next", "room_previous",
    "room_next", "room_restart", "game_end", "game_restart", "game_load", "game_save", "game_save_buffer",
    "game_load_buffer", "game_change", "transition_define", "transition_exists", "sleep",
    "scheduler_resolution_set", "scheduler_resolution_get", "point_in_rectangle", "point_in_triangle",
    "point_in_circle", "rectangle_in_rectangle", "rectangle_in_triangle", "rectangle_in_circle",
};
// Derived from the array's size, so adding or removing a name needs no second edit.
const int32_t g_GameBuiltinOrderCount = sizeof g_GameBuiltinOrder / sizeof g_GameBuiltinOrder[0];

void InitGameFunctions()
{
    // Rows from all modules are gathered before anything is registered, because neighbouring names
    // in the fixed order may come from different tables.
    std::vector<GameBuiltinRow> rows;
    // The order of these five calls matters only for a name offered twice: the search below takes
    // the first match, so a Motion row wins over a Game row of the same name.
    Motion_GetBuiltins(rows);
    MotionPlanning_GetBuiltins(rows);
    Collision_GetBuiltins(rows);
    Instance_GetBuiltins(rows);
    Game_GetBuiltins(rows);
    // Walk the fixed order; a name that no module provides yet is skipped, and
    // each name is entered once even if two modules offer it.
    for (int32_t k = 0; k < g_GameBuiltinOrderCount; ++k) {
        const char* name = g_GameBuiltinOrder[k];
        for (const GameBuiltinRow& row : rows) {
            if (std::strcmp(row.name, name) == 0) {
                Function_Add(row.name, row.function, row.argc);
                // Ends only the search through the rows; the outer loop goes on with the next
                // name.
                break;
            }
        }
    }
}

// Here args is an array of pointers to values, unlike the contiguous values F_GameEnd receives.
void Game_End(int32_t argc, RValue** args)
{
    int32_t code = g_ExitCode;
    // args[0] already points at the first value, so it is read at index 0. A null array or a null
    // first entry counts as no argument and leaves the code at g_ExitCode.
    if (argc > 0 && args && args[0]) code = ZBGetInt32(args[0], 0);
    Run_GameEndBuiltin(code);
}
