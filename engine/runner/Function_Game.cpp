// The runner's built-ins: the game and room functions (thin readers of their
// arguments that hand over to the room switch and the room order), the
// release-mode switch, and the built-in variables of the room order, the
// frame clock and the folders.
#include "runner/Function_Game.h"

#include <cmath>
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameChange.h"
#include "runner/Run_ReleaseMode.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"

namespace {


// A room argument: an asset reference of type room or a plain index.
int32_t RoomArg(RValue* args, int32_t i) { return static_cast<int32_t>(ZBGetRefTyped(args, i, REFTYPE_ROOM, true)); }

void F_GameEnd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t code = argc > 0 ? ZBGetInt32(args, 0) : g_ExitCode;
    Run_GameEndBuiltin(code);
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_GameRestart(); }

void F_GameLoad(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Game_QueueLoad(ZBGetString(args, 0)); }

void F_GameSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    // A failed write leaves the previous file as it was; it is never a silent success.
    if (!Game_Save(name)) ErrorConsole_Output("game_save: the game could not be saved to %s\n", name ? name : "");
}

// Buffer indices, kinds and resolutions are held in the int32 range: a number
// past it names no buffer and no kind, not the one of its low word.
void F_GameSaveBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Game_SaveBuffer(ZBGetInt32Held(args, 0));
}

void F_GameLoadBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Game_QueueLoadBuffer(ZBGetInt32Held(args, 0));
}

// game_change(working folder, arguments): this executable starts again with
// the arguments, held until this game's ending has run; this game ends at
// once (the code of an ending that is followed by another game), at the end
// of the frame.
void F_GameChange(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Copied: reading the second argument may reuse the first one's buffer.
    const char* folderText = ZBGetString(args, 0);
    const std::string folder = folderText ? folderText : "";
    const char* argumentText = ZBGetString(args, 1);
    const std::string arguments = argumentText ? argumentText : "";
    if (Runner_LaunchGame("", arguments.c_str(), folder.c_str())) g_RoomSwitchCode = ROOM_SWITCH_ABORT;
}

void F_RoomGoto(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Command_RoomGoto(RoomArg(args, 0)); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoNext(); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoPrevious(); }
void F_RoomRestart(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGoto(g_RunState.roomIndex); }

void F_RoomNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t room = RoomArg(args, 0);
    double next = (!Room_Exists(room) || room == Room_Last()) ? -1 : Room_Next(room);
    RValue_InitReal(&result, next);
}

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t room = RoomArg(args, 0);
    double previous = (!Room_Exists(room) || room == Room_First()) ? -1 : Room_Previous(room);
    RValue_InitReal(&result, previous);
}

void F_Sleep(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Timing_Sleep clamps to 3 seconds and returns at once for 0 or less; the
    // milliseconds are held in the int32 range, so that 1e12 is a long sleep
    // and -(2^32) + 5 a negative one, not the 0 or 5 of their low word.
    Timing_Sleep(static_cast<int64_t>(ZBGetInt32Held(args, 0)) * 1000, false);
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Timing_SetSchedulerResolution(ZBGetInt32Held(args, 0));
}

void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, Timing_GetSchedulerResolution());
}

void F_StubMinusOne(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, -1.0); }

// The unit of the speed built-ins read as an id: NaN, like a number past the
// int32 range, names no unit (read as a number it would be frames per second).
constexpr int32_t kSpeedNoUnit = -1;

// game_set_speed(value, kind): kind 0 frames per second, kind 1 microseconds per frame.
void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double value = ZBGetReal(args, 0);
    const int32_t kind = ZBGetIdHeld(args, 1, kSpeedNoUnit);
    if (value < 0) {
        Error_Report("game_set_speed() - game time can't run backwards");
        return;
    }
    // NaN passes the sign test and would leave the game running unpaced; an
    // endless frame (infinite microseconds) would convert to 0, unpaced too.
    // Other kinds change nothing and are left alone.
    const bool notASpeed = std::isnan(value) || (kind == 1 && std::isinf(value));
    if ((kind == 0 || kind == 1) && notASpeed) {
        Error_Report("game_set_speed() - %g is not a game speed", value);
        return;
    }
    if (value == 0) GameSpeed_Set(&g_RunState.gameSpeed, 0);
    else if (kind == 0) GameSpeed_Set(&g_RunState.gameSpeed, value);
    else if (kind == 1) GameSpeed_Set(&g_RunState.gameSpeed, 1000000.0 / value);
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t kind = ZBGetIdHeld(args, 0, kSpeedNoUnit);
    double answer = 0;
    if (g_RunState.gameSpeed.speed > 0) {
        const double fps = GameSpeed_GetFPS(&g_RunState.gameSpeed);
        answer = kind == 0 ? fps : 1000000.0 / fps;
    }
    RValue_InitReal(&result, answer);
}

// The draw switch: while off, the game step skips the room draw and the frame
// is not presented; the step events go on.
void F_DrawEnableDrawEvent(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_RunState.frame.drawEnabled = ZBGetBool(args, 0);
}

// txs_release_mode(release): a true argument selects the fast bodies.
void F_TxsReleaseMode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    (void)result;
    Run_SetReleaseMode(ZBGetFloat(args, 0) < 0.5);
}

const BuiltinFunctionRow kFunctions[] = {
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
    {"game_set_speed", F_GameSetSpeed, 2},
    // Entered with two arguments, called with the kind alone.
    {"game_get_speed", F_GameGetSpeed, 2, true},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
};

const BuiltinFunctionRow kReleaseModeRows[] = {
    {"txs_release_mode", F_TxsReleaseMode, 1},
};

// ---- variables ----
bool Get_Room(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitRef(r, REFTYPE_ROOM, g_RunState.roomIndex);
    return true;
}
bool Set_Room(CInstance*, int32_t, RValue* v)
{
    Command_RoomGoto(ZBGetInt32Held(v, 0));  // 2^32 + 1 is no room, not room 1
    return true;
}
bool Get_RoomFirst(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitRef(r, REFTYPE_ROOM, Room_First());
    return true;
}
bool Get_RoomLast(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitRef(r, REFTYPE_ROOM, Room_Last());
    return true;
}

bool Get_RoomSpeed(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, GameSpeed_GetFPS(&g_RunState.gameSpeed)); }
bool Set_RoomSpeed(CInstance*, int32_t, RValue* v)
{
    double speed = BuiltIn_ToReal(v);
    // NaN passes a "<= 0" test: it is not a speed either.
    if (std::isnan(speed) || BuiltIn_Round(speed) <= 0) {
        Error_Report("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (g_GameHeader.version2) GameSpeed_Set(&g_RunState.gameSpeed, speed);
    // Truncated, and held at the largest room speed: a value past it runs as
    // fast as any room can, not at a wrapped speed.
    else if (g_RunRoom) g_RunRoom->m_speed = VM_TruncHeld32(speed);
    return true;
}

bool Get_GameSaveId(CInstance*, int32_t, RValue* r)
{
    RValue_SetPathString(r, GetSavePrePend());
    return true;
}

bool Get_ProgramDirectory(CInstance*, int32_t, RValue* r)
{
    std::string path = GetProgramPath() ? GetProgramPath() : "";
    size_t cut = path.find_last_of("/\\");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    RValue_SetPathString(r, path.c_str());
    return true;
}

// ---- clocks ----
bool Get_Fps(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_RunState.figures.fps); }
bool Get_FpsReal(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_RunState.figures.fpsReal); }

bool Get_DeltaTime(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_Real(r, static_cast<double>(FrameClock_GetDelta()));
}

const BuiltinVariableRow kVariables[] = {
    {"room", Get_Room, Set_Room},
    {"room_first", Get_RoomFirst, nullptr},
    {"room_last", Get_RoomLast, nullptr},
    {"game_save_id", Get_GameSaveId, nullptr},
    {"program_directory", Get_ProgramDirectory, nullptr},
    {"room_speed", Get_RoomSpeed, Set_RoomSpeed},
    {"fps", Get_Fps, nullptr},
    {"fps_real", Get_FpsReal, nullptr},
    {"delta_time", Get_DeltaTime, nullptr},
};

}  // namespace

void Run_RegisterBuiltins()
{
    Function_Attach(kFunctions);
    Variable_BuiltIn_Attach(kVariables);
}

void ReleaseMode_RegisterBuiltins()
{
    Run_ResetReleaseModeChecks();
    Function_Attach(kReleaseModeRows);
}

void Game_End(int32_t argc, RValue** args)
{
    int32_t code = g_ExitCode;
    if (argc > 0 && args && args[0]) code = ZBGetInt32(args[0], 0);
    Run_GameEndBuiltin(code);
}
