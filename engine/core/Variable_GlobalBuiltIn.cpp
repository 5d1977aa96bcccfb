// The built-in variable rows core answers itself: script arguments,
// constants, the game's names, folders and clocks, and the last error. The
// accessors ignore the self. Also the engine-wide state behind the game's own
// globals (score, lives, health and their captions).
#include "core/Variable_GlobalBuiltIn.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Script_Arguments.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "core/Variable_Global.h"
#include "data/Header.h"
#include "platform/Console.h"
#include "platform/Timing.h"

// Holds the only references to the three caption strings. The health caption stays null until
// Variable_GlobalReset makes it.
GlobalGameState g_GlobalGame;

namespace {

// Once set, the text ends in a separator, so a file name can be appended to it directly.
std::string s_workingDirectory;
constexpr const char* kCurrentFolder = "./";
// Tells a folder that was taken from one that was not: while false, the getter answers null and
// the next set call is accepted.
bool s_workingDirectorySet = false;

// ---- script arguments ----
bool Get_Zero(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, 0); }
bool Get_ArgumentCount(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_ScriptArgumentCount); }

// Here index picks the argument itself, unlike argument0 to argument15, where it picks an element
// inside one. An index outside 0 to count - 1 is reported and leaves r untouched.
bool Get_Argument(CInstance*, int32_t index, RValue* r)
{
    if (index < 0 || index >= g_ScriptArgumentCount || !g_ScriptArguments) {
        Error_Report("illegal access of argument, argument is not provided to script");
        return false;
    }
    RValue_Release(r);
    RValue_CopyConstruct(r, g_ScriptArguments[index]);
    return true;
}

// A write to an argument the script was not given is dropped, yet the answer is still true, so the
// caller sees no failure.
bool Set_Argument(CInstance* self, int32_t index, RValue* v)
{
    // As unsigned, -1 becomes 4294967295, so one comparison sends both negative indexes and those
    // above 15 to slot 0.
    uint32_t slot = static_cast<uint32_t>(index);
    if (slot > 15) slot = 0;
    if (static_cast<int32_t>(slot) < g_ScriptArgumentCount && g_ScriptArguments)
        Array_SetValue(g_ScriptArguments[slot], v, self, NO_ARRAY_INDEX);
    return true;
}

// A missing argument reads as undefined and succeeds, where Get_Argument reports an error. With
// NO_ARRAY_INDEX the whole argument is copied; any other index goes to the array-element read.
bool GetArgumentN(int32_t n, CInstance* self, int32_t index, RValue* r)
{
    RValue_Release(r);
    if (n >= g_ScriptArgumentCount || !g_ScriptArguments) {
        RValue_InitUndefined(r);
        return true;
    }
    if (index == NO_ARRAY_INDEX) {
        RValue_CopyConstruct(r, g_ScriptArguments[n]);
        return true;
    }
    // r gets a valid value before the element read, whose own result is then the answer.
    RValue_InitUndefined(r);
    return Array_GetElement(r, g_ScriptArguments[n], self, index, false, false);
}

// The index passes through unchanged, so NO_ARRAY_INDEX and an element index take the same call.
bool SetArgumentN(int32_t n, CInstance* self, int32_t index, RValue* v)
{
    if (n < g_ScriptArgumentCount && g_ScriptArguments) Array_SetValue(g_ScriptArguments[n], v, self, index);
    return true;
}

// Each pair fixes N at compile time, which leaves the row's index free for an element: reading
// argument3[2] becomes GetArgumentN(3, s, 2, r).
#define ARGUMENT_ROW(N)                                                                           \
    bool Get_Argument##N(CInstance* s, int32_t i, RValue* r) { return GetArgumentN(N, s, i, r); } \
    bool Set_Argument##N(CInstance* s, int32_t i, RValue* v) { return SetArgumentN(N, s, i, v); }
ARGUMENT_ROW(0)
ARGUMENT_ROW(1)
ARGUMENT_ROW(2) ARGUMENT_ROW(3) ARGUMENT_ROW(4) ARGUMENT_ROW(5) ARGUMENT_ROW(6) ARGUMENT_ROW(7) ARGUMENT_ROW(8)
    ARGUMENT_ROW(9) ARGUMENT_ROW(10) ARGUMENT_ROW(11) ARGUMENT_ROW(12) ARGUMENT_ROW(13) ARGUMENT_ROW(14)
        ARGUMENT_ROW(15)
#undef ARGUMENT_ROW

    // ---- constants ----
    bool Get_DebugMode(CInstance*, int32_t, RValue* r)
{
    // Only bit 0 of debugDisable counts: values 0 and 2 both give 1, and 1 and 3 both give 0.
    return BuiltIn_Real(r, (g_GameHeader.debugDisable & 1) ? 0 : 1);
}
bool Get_PointerInvalid(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    // All bits set, which keeps this value distinct from pointer_null.
    RValue_InitPtr(r, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
    return true;
}
bool Get_PointerNull(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitPtr(r, nullptr);
    return true;
}
bool Get_Undefined(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitUndefined(r);
    return true;
}
bool Get_NaN(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitReal(r, 0);
    // RValue_InitReal sets the kind; the bits are then replaced by one fixed quiet NaN, so each
    // read gives the same pattern with the sign clear.
    r->bits = 0x7FF8000000000000ull;
    return true;
}
bool Get_Infinity(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, std::numeric_limits<double>::infinity()); }

// ---- names and folders ----
bool Get_GameId(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_GameHeader.gameId); }
bool Get_GameProjectName(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_Text(r, g_GameHeader.projectName ? g_GameHeader.projectName->c_str() : "");
}
bool Get_GameDisplayName(CInstance*, int32_t, RValue* r)
{
    // A null display name falls back to a fixed title, whereas a null project name reads as empty
    // text.
    return BuiltIn_Text(r, g_GameHeader.displayName ? g_GameHeader.displayName->c_str() : "Made with Tessel");
}

bool Get_WorkingDirectory(CInstance*, int32_t, RValue* r)
{
    RValue_SetPathString(r, Variable_GetWorkingDirectory());
    return true;
}
bool Get_TempDirectory(CInstance*, int32_t, RValue* r)
{
    // An unset and an empty TMPDIR are treated alike; either way the result is "/tmp/" once the
    // separator is added.
    const char* tmp = std::getenv("TMPDIR");
    RValue_SetPathString(r, tmp && *tmp ? tmp : "/tmp");
    return true;
}

bool Get_CurrentTime(CInstance*, int32_t, RValue* r)
{
    // The division comes before the conversion, so it is done in the type Timing_Time returns.
    return BuiltIn_Real(r, static_cast<double>(Timing_Time() / 1000));
}

bool Get_ErrorOccurred(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, g_ErrorOccurred); }
bool Set_ErrorOccurred(CInstance*, int32_t, RValue* v)
{
    // The flag is set from 0.5 upwards: 0.4 clears it, 0.5 and 1 set it, and NaN clears it because
    // the comparison fails.
    g_ErrorOccurred = BuiltIn_ToReal(v) >= 0.5;
    return true;
}
bool Get_ErrorLast(CInstance*, int32_t, RValue* r) { return BuiltIn_GetSharedText(g_ErrorLast, r); }
bool Set_ErrorLast(CInstance*, int32_t, RValue* v) { return BuiltIn_SetSharedText(&g_ErrorLast, v, "error_last"); }

bool Get_OsType(CInstance*, int32_t, RValue* r) { return BuiltIn_Real(r, 0); }

// Each row is a name, its getter and its setter, with null where there is no setter.
// "argument_relative" and "event_action" share Get_Zero, so both read as 0.
const BuiltinVariableRow kGlobalVariableRows[] = {
    {"argument_relative", Get_Zero, nullptr},
    {"argument", Get_Argument, Set_Argument},
    {"argument0", Get_Argument0, Set_Argument0},
    {"argument1", Get_Argument1, Set_Argument1},
    {"argument2", Get_Argument2, Set_Argument2},
    {"argument3", Get_Argument3, Set_Argument3},
    {"argument4", Get_Argument4, Set_Argument4},
    {"argument5", Get_Argument5, Set_Argument5},
    {"argument6", Get_Argument6, Set_Argument6},
    {"argument7", Get_Argument7, Set_Argument7},
    {"argument8", Get_Argument8, Set_Argument8},
    {"argument9", Get_Argument9, Set_Argument9},
    {"argument10", Get_Argument10, Set_Argument10},
    {"argument11", Get_Argument11, Set_Argument11},
    {"argument12", Get_Argument12, Set_Argument12},
    {"argument13", Get_Argument13, Set_Argument13},
    {"argument14", Get_Argument14, Set_Argument14},
    {"argument15", Get_Argument15, Set_Argument15},
    {"argument_count", Get_ArgumentCount, nullptr},
    {"debug_mode", Get_DebugMode, nullptr},
    {"pointer_invalid", Get_PointerInvalid, nullptr},
    {"pointer_null", Get_PointerNull, nullptr},
    {"undefined", Get_Undefined, nullptr},
    {"NaN", Get_NaN, nullptr},
    {"infinity", Get_Infinity, nullptr},
    {"game_id", Get_GameId, nullptr},
    {"game_display_name", Get_GameDisplayName, nullptr},
    {"game_project_name", Get_GameProjectName, nullptr},
    {"working_directory", Get_WorkingDirectory, nullptr},
    {"temp_directory", Get_TempDirectory, nullptr},
    {"current_time", Get_CurrentTime, nullptr},
    {"event_action", Get_Zero, nullptr},
    {"error_occurred", Get_ErrorOccurred, Set_ErrorOccurred},
    {"error_last", Get_ErrorLast, Set_ErrorLast},
    {"os_type", Get_OsType, nullptr},
};

}  // namespace

// "/tmp" becomes "/tmp/", "saves\" stays as it is, and null or empty text becomes "/". The path
// must not be text held by value itself, because value is released before the path is copied.
void RValue_SetPathString(RValue* value, const char* path)
{
    const char* p = path ? path : "";
    size_t n = std::strlen(p);
    RValue_Release(value);
    if (n > 0 && (p[n - 1] == '/' || p[n - 1] == '\\')) {
        RValue_InitString(value, p);
        return;
    }
    std::string withSeparator(p);
    withSeparator += '/';
    RValue_InitString(value, withSeparator.c_str());
}

namespace {

// Walks the addresses of the fields so that each one can be set to null after its release; a
// second call then finds nothing to release.
void ReleaseCaptions()
{
    for (RefString** caption : {&g_GlobalGame.captionScore, &g_GlobalGame.captionLives, &g_GlobalGame.captionHealth}) {
        if (*caption) RefString_Release(*caption);
        *caption = nullptr;
    }
}

}  // namespace

void Variable_GlobalReset()
{
    // Must come before the assignment below, which overwrites the caption pointers and would lose
    // their references.
    ReleaseCaptions();
    GlobalGameState fresh;
    g_GlobalGame = fresh;
    // Made after the assignment, since fresh carries a null caption. The score and lives captions
    // stay null.
    g_GlobalGame.captionHealth = RefString_New("Health: ");
}

void Variable_GlobalFree()
{
    ReleaseCaptions();
    // A game run after this one in the same process takes the folder of its
    // own data file.
    s_workingDirectory.clear();
    // Without this the next game's call to Variable_SetWorkingDirectory would return at once.
    s_workingDirectorySet = false;
}

// The first non-null path wins; later calls change nothing until Variable_GlobalFree.
void Variable_SetWorkingDirectory(const char* dataFilePath)
{
    if (s_workingDirectorySet || !dataFilePath) return;
    s_workingDirectorySet = true;
    std::string path(dataFilePath);
    // A backslash is looked for only when there is no forward slash at all.
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) {
        // A bare file name lies in the current folder, as the game's folder
        // and the file mappings take it: an empty text read as "/", the root,
        // where nothing of the game is and the sandbox refuses every name.
        s_workingDirectory = kCurrentFolder;
        return;
    }
    // cut + 1 keeps the separator: "games/demo/data.bin" has its last slash at 10, so the first 11
    // characters, "games/demo/", are taken.
    s_workingDirectory = path.substr(0, cut + 1);
    std::string hashes(73, '#');
    DebugConsole_Output("%s\n", hashes.c_str());
    DebugConsole_Output("####!!!!$$$$$$ pwd - %s\n", s_workingDirectory.c_str());
    DebugConsole_Output("%s\n", hashes.c_str());
}

// The pointer is into the stored string, so it must not be kept past Variable_GlobalFree.
const char* Variable_GetWorkingDirectory() { return s_workingDirectorySet ? s_workingDirectory.c_str() : nullptr; }

void Variable_RegisterBuiltins() { Variable_BuiltIn_Attach(kGlobalVariableRows); }

// The table is emptied before any row is attached, and core's rows go in ahead of the named ones.
void Variable_BuiltIn_Init()
{
    Variable_BuiltIn_ResetTable();
    Variable_RegisterBuiltins();  // core's own rows
    Variable_BuiltIn_AddNamedRows();
}

void Variable_BuiltIn_Free()
{
    Variable_BuiltIn_FreeTable();
    Variable_Global_FreeFlags();
}
