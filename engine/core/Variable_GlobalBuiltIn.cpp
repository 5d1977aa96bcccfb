// The global rows of the built-in variable table: script arguments,
// constants, score/lives/health, the current room, input, names and folders,
// clocks, the current event and error, graphics and audio handles. The
// accessors ignore the self unless a row says otherwise.
#include "core/Variable_GlobalBuiltIn.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Script_Arguments.h"
#include "core/Variable_BuiltIn_Rows.h"
#include "graphics/Graphics_Globals.h"
#include "input/IO_Builtin.h"
#include "input/IO_Main.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "rooms/Room_Backgrounds.h"
#include "rooms/Room_Main.h"
#include "runner/Console.h"
#include "runner/Error_Raise.h"
#include "runner/Frame_Clock.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "runner/Runner_Assets.h"
#include "runner/Runner_Header.h"
#include "runner/Runner_Paths.h"

GlobalGameState g_GlobalGame;

namespace {

constexpr int32_t OTHER_NO_MORE_LIVES = 6;
constexpr int32_t OTHER_NO_MORE_HEALTH = 9;

std::string s_workingDirectory;
bool s_workingDirectorySet = false;

inline bool Text(RValue* r, const char* text)
{
    RValue_Release(r);
    RValue_InitString(r, text ? text : "");
    return true;
}
inline int32_t RoundInt(RValue* v) { return static_cast<int32_t>(BuiltIn_Round(BuiltIn_ToReal(v))); }
inline bool RuleB(RValue* v) { return BuiltIn_FlagRuleB(BuiltIn_ToReal(v)); }
inline bool IsString(const RValue* v) { return (v->kind & KIND_MASK) == VALUE_STRING; }
inline const char* StringOf(const RValue* v)
{
    return IsString(v) && v->pRefString && v->pRefString->text ? v->pRefString->text : nullptr;
}
// The slot of a background or view family: the index as unsigned, above 7 is 0.
inline uint32_t Slot(int32_t index)
{
    uint32_t u = static_cast<uint32_t>(index);
    return u > 7 ? 0 : u;
}

// A caption or last-error text: a string shares the stored text; an empty
// store (start-up leaves the score and lives captions without text) reads "".
bool GetShared(RefString* stored, RValue* r)
{
    if (!stored) return Text(r, "");
    RValue_SetStringRecordCopy(r, stored);
    return true;
}
// Only a string value replaces the stored text; anything else is refused
// with a line on the error console.
bool SetShared(RefString** stored, RValue* v, const char* name)
{
    if (!IsString(v) || !v->pRefString) {
        ErrorConsole_Output("%s must be set to a string\n", name);
        return false;
    }
    RefString_AddRef(v->pRefString);
    if (*stored) RefString_Release(*stored);
    *stored = v->pRefString;
    return true;
}

// ---- script arguments ----
bool Get_Zero(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, 0); }
bool Get_ArgumentCount(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_ScriptArgumentCount); }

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

bool Set_Argument(CInstance* self, int32_t index, RValue* v)
{
    uint32_t slot = static_cast<uint32_t>(index);
    if (slot > 15) slot = 0;
    if (static_cast<int32_t>(slot) < g_ScriptArgumentCount && g_ScriptArguments)
        Array_SetValue(g_ScriptArguments[slot], v, self, NO_ARRAY_INDEX);
    return true;
}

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
    RValue_InitUndefined(r);
    return Array_GetElement(r, g_ScriptArguments[n], self, index, false, false);
}

bool SetArgumentN(int32_t n, CInstance* self, int32_t index, RValue* v)
{
    if (n < g_ScriptArgumentCount && g_ScriptArguments) Array_SetValue(g_ScriptArguments[n], v, self, index);
    return true;
}

#define ARGUMENT_ROW(N)                                                                                        \
    bool Get_Argument##N(CInstance* s, int32_t i, RValue* r) { return GetArgumentN(N, s, i, r); }            \
    bool Set_Argument##N(CInstance* s, int32_t i, RValue* v) { return SetArgumentN(N, s, i, v); }
ARGUMENT_ROW(0) ARGUMENT_ROW(1) ARGUMENT_ROW(2) ARGUMENT_ROW(3) ARGUMENT_ROW(4) ARGUMENT_ROW(5)
ARGUMENT_ROW(6) ARGUMENT_ROW(7) ARGUMENT_ROW(8) ARGUMENT_ROW(9) ARGUMENT_ROW(10) ARGUMENT_ROW(11)
ARGUMENT_ROW(12) ARGUMENT_ROW(13) ARGUMENT_ROW(14) ARGUMENT_ROW(15)
#undef ARGUMENT_ROW

// ---- constants ----
bool Get_DebugMode(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, (g_GameHeader.debugDisable & 1) ? 0 : 1); }
bool Get_PointerInvalid(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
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
    r->bits = 0x7FF8000000000000ull;
    return true;
}
bool Get_Infinity(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, std::numeric_limits<double>::infinity()); }

// ---- score, lives, health ----
bool Get_Score(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.score); }
bool Set_Score(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.score = RoundInt(v);
    return true;
}
bool Get_Lives(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.lives); }
bool Set_Lives(CInstance*, int32_t, RValue* v)
{
    int32_t old = g_GlobalGame.lives;
    g_GlobalGame.lives = RoundInt(v);
    if (old > 0 && g_GlobalGame.lives <= 0) Perform_EventAll(EVENT_OTHER, OTHER_NO_MORE_LIVES);
    return true;
}
bool Get_Health(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.health); }
bool Set_Health(CInstance*, int32_t, RValue* v)
{
    double old = g_GlobalGame.health;
    g_GlobalGame.health = BuiltIn_ToReal(v);
    if (old > 0 && g_GlobalGame.health <= 0) Perform_EventAll(EVENT_OTHER, OTHER_NO_MORE_HEALTH);
    return true;
}
bool Get_ShowScore(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.showScore); }
bool Set_ShowScore(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.showScore = RuleB(v);
    g_GlobalGame.showScoreSet = true;
    return true;
}
bool Get_ShowLives(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.showLives); }
bool Set_ShowLives(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.showLives = RuleB(v);
    return true;
}
bool Get_ShowHealth(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.showHealth); }
bool Set_ShowHealth(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.showHealth = RuleB(v);
    return true;
}
bool Get_CaptionScore(CInstance*, int32_t, RValue* r) { return GetShared(g_GlobalGame.captionScore, r); }
bool Set_CaptionScore(CInstance*, int32_t, RValue* v)
{
    return SetShared(&g_GlobalGame.captionScore, v, "caption_score");
}
bool Get_CaptionLives(CInstance*, int32_t, RValue* r) { return GetShared(g_GlobalGame.captionLives, r); }
bool Set_CaptionLives(CInstance*, int32_t, RValue* v)
{
    return SetShared(&g_GlobalGame.captionLives, v, "caption_lives");
}
bool Get_CaptionHealth(CInstance*, int32_t, RValue* r) { return GetShared(g_GlobalGame.captionHealth, r); }
bool Set_CaptionHealth(CInstance*, int32_t, RValue* v)
{
    return SetShared(&g_GlobalGame.captionHealth, v, "caption_health");
}
bool Get_CursorSprite(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.cursorSprite); }
bool Set_CursorSprite(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.cursorSprite = RoundInt(v);
    return true;
}

// ---- rooms ----
bool Get_Room(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitRef(r, REFTYPE_ROOM, Run_RoomIndex);
    return true;
}
bool Set_Room(CInstance*, int32_t, RValue* v)
{
    Command_RoomGoto(ZBGetInt32(v, 0));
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
bool Get_TransitionKind(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GlobalGame.transitionKind); }
bool Set_TransitionKind(CInstance*, int32_t, RValue* v)
{
    g_GlobalGame.transitionKind = RoundInt(v);
    ErrorConsole_Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn.cpp "
        "SV_TransitionKind() .\n");
    g_GlobalGame.transitionKind = 0;
    return true;
}
bool Get_TransitionSteps(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, 0); }
bool Set_TransitionSteps(CInstance*, int32_t, RValue*) { return true; }

bool Get_RoomWidth(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Run_Room ? Run_Room->m_width : -1); }
bool Set_RoomWidth(CInstance*, int32_t, RValue* v)
{
    if (Run_Room) Run_Room->m_width = RoundInt(v);
    return true;
}
bool Get_RoomHeight(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Run_Room ? Run_Room->m_height : -1); }
bool Set_RoomHeight(CInstance*, int32_t, RValue* v)
{
    if (Run_Room) Run_Room->m_height = RoundInt(v);
    return true;
}
bool Get_RoomCaption(CInstance*, int32_t, RValue* r) { return Text(r, Run_Room ? Run_Room->m_caption : nullptr); }
bool Set_RoomCaption(CInstance*, int32_t, RValue* v)
{
    if (!Run_Room) return true;
    const char* text = StringOf(v);
    char* copy = text ? String_Duplicate(text) : nullptr;
    MEM_FREE(Run_Room->m_caption);
    Run_Room->m_caption = copy;
    return true;
}
bool Get_RoomSpeed(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, GameSpeed_GetFPS(&g_GameSpeed)); }
bool Set_RoomSpeed(CInstance*, int32_t, RValue* v)
{
    double speed = BuiltIn_ToReal(v);
    if (BuiltIn_Round(speed) <= 0) {
        Error_Report("Trying to set the room speed to a value <= 0.");
        return false;
    }
    if (g_GameHeader.version2)
        GameSpeed_Set(&g_GameSpeed, speed);
    else if (Run_Room)
        Run_Room->m_speed = static_cast<int32_t>(speed);
    return true;
}
bool Get_RoomPersistent(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Run_Room ? Run_Room->m_persistent : -1); }
bool Set_RoomPersistent(CInstance*, int32_t, RValue* v)
{
    if (Run_Room) Run_Room->m_persistent = RuleB(v);
    return true;
}
bool Get_InstanceCount(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Run_Room ? Run_Room->m_active.count : 0); }
bool Get_InstanceId(CInstance*, int32_t index, RValue* r)
{
    if (!Run_Room || index < 0 || index >= Run_Room->m_active.count) return BuiltIn_SetReal(r, -4);
    CInstance* i = Run_Room->m_active.first;
    for (int32_t k = 0; k < index && i; ++k) i = i->m_roomNext;
    return BuiltIn_SetReal(r, i ? i->m_id : -4);
}

// ---- backgrounds of the current room ----
bool Get_BackgroundColour(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_SetReal(r, Run_Room ? static_cast<double>(Run_Room->m_backgroundColour) : -1);
}
bool Set_BackgroundColour(CInstance*, int32_t, RValue* v)
{
    if (Run_Room) Run_Room->m_backgroundColour = static_cast<uint32_t>(static_cast<int64_t>(BuiltIn_Round(BuiltIn_ToReal(v))));
    return true;
}
bool Get_BackgroundShowColour(CInstance*, int32_t, RValue* r)
{
    return BuiltIn_SetReal(r, Run_Room ? Run_Room->m_showBackgroundColour : -1);
}
bool Set_BackgroundShowColour(CInstance*, int32_t, RValue* v)
{
    if (Run_Room) Run_Room->m_showBackgroundColour = RuleB(v);
    return true;
}
RoomBackground* Background(int32_t index) { return Run_Room ? &Room_GetBackgrounds(Run_Room)[Slot(index)] : nullptr; }

#define BACKGROUND_FLAG(NAME, FIELD)                                                        \
    bool Get_Background_##NAME(CInstance*, int32_t i, RValue* r)                           \
    {                                                                                       \
        RoomBackground* b = Background(i);                                                  \
        return BuiltIn_SetReal(r, b ? b->FIELD : -1);                                                  \
    }                                                                                       \
    bool Set_Background_##NAME(CInstance*, int32_t i, RValue* v)                           \
    {                                                                                       \
        if (RoomBackground* b = Background(i)) b->FIELD = RuleB(v);                         \
        return true;                                                                        \
    }
#define BACKGROUND_VALUE(NAME, FIELD, CONVERT)                                              \
    bool Get_Background_##NAME(CInstance*, int32_t i, RValue* r)                           \
    {                                                                                       \
        RoomBackground* b = Background(i);                                                  \
        return BuiltIn_SetReal(r, b ? b->FIELD : -1);                                                  \
    }                                                                                       \
    bool Set_Background_##NAME(CInstance*, int32_t i, RValue* v)                           \
    {                                                                                       \
        if (RoomBackground* b = Background(i)) b->FIELD = CONVERT(v);                       \
        return true;                                                                        \
    }
inline float AsFloat(RValue* v) { return static_cast<float>(BuiltIn_ToReal(v)); }
BACKGROUND_FLAG(visible, visible)
BACKGROUND_FLAG(foreground, foreground)
BACKGROUND_FLAG(htiled, htiled)
BACKGROUND_FLAG(vtiled, vtiled)
BACKGROUND_VALUE(index, index, RoundInt)
BACKGROUND_VALUE(x, x, AsFloat)
BACKGROUND_VALUE(y, y, AsFloat)
BACKGROUND_VALUE(xscale, xscale, AsFloat)
BACKGROUND_VALUE(yscale, yscale, AsFloat)
BACKGROUND_VALUE(hspeed, hspeed, AsFloat)
BACKGROUND_VALUE(vspeed, vspeed, AsFloat)
BACKGROUND_VALUE(alpha, alpha, AsFloat)
BACKGROUND_VALUE(blend, blend, RoundInt)
#undef BACKGROUND_FLAG
#undef BACKGROUND_VALUE
// Background assets are not loaded by this runner yet, so no slot index names
// one: the size reads 0.
bool Get_BackgroundSize(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, 0); }

// ---- views of the current room ----
bool Get_ViewEnabled(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Run_Room ? Run_Room->m_viewsEnabled : -1); }
bool Set_ViewEnabled(CInstance*, int32_t, RValue* v)
{
    if (Run_Room) Run_Room->m_viewsEnabled = RuleB(v);
    return true;
}
bool Get_ViewCurrent(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_ViewCurrent); }
RoomView* View(int32_t index) { return Run_Room ? &Run_Room->m_views[Slot(index)] : nullptr; }

#define VIEW_ROW(NAME, FIELD, CONVERT, MARK, NOROOM)                                        \
    bool Get_View_##NAME(CInstance*, int32_t i, RValue* r)                                 \
    {                                                                                       \
        RoomView* view = View(i);                                                           \
        return BuiltIn_SetReal(r, view ? view->FIELD : NOROOM);                                        \
    }                                                                                       \
    bool Set_View_##NAME(CInstance*, int32_t i, RValue* v)                                 \
    {                                                                                       \
        if (RoomView* view = View(i)) view->FIELD = CONVERT(v);                             \
        if (MARK) View_MarkChanged();                                                       \
        return true;                                                                        \
    }
VIEW_ROW(visible, visible, RuleB, false, -1)
VIEW_ROW(xview, x, AsFloat, true, -1)
VIEW_ROW(yview, y, AsFloat, true, -1)
VIEW_ROW(wview, width, AsFloat, true, -1)
VIEW_ROW(hview, height, AsFloat, true, -1)
VIEW_ROW(angle, angle, AsFloat, true, -1)
VIEW_ROW(xport, portX, RoundInt, true, -1)
VIEW_ROW(yport, portY, RoundInt, true, -1)
VIEW_ROW(wport, portWidth, RoundInt, true, -1)
VIEW_ROW(hport, portHeight, RoundInt, true, -1)
VIEW_ROW(hborder, hborder, RoundInt, false, -1)
VIEW_ROW(vborder, vborder, RoundInt, false, -1)
VIEW_ROW(hspeed, hspeed, RoundInt, false, -1)
VIEW_ROW(vspeed, vspeed, RoundInt, false, -1)
VIEW_ROW(object, followObject, RoundInt, false, -1)
VIEW_ROW(surface_id, surfaceId, RoundInt, false, -1)
VIEW_ROW(camera, cameraId, RoundInt, false, 0)
#undef VIEW_ROW

// ---- input (mouse device 0) ----
// Without views the room position of the mouse is its window position.
bool Get_MouseX(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_IOMouse.x[0]); }
bool Get_MouseY(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_IOMouse.y[0]); }
bool Get_MouseButton(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, IO_GetMouseButton(0)); }
bool Set_MouseButton(CInstance*, int32_t, RValue* v)
{
    IO_SetMouseButton(0, RoundInt(v));
    return true;
}
bool Get_MouseLastButton(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, IO_GetLastMouseButton(0)); }
bool Set_MouseLastButton(CInstance*, int32_t, RValue* v)
{
    IO_SetLastMouseButton(0, RoundInt(v));
    return true;
}
bool Get_KeyboardKey(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, IO_GetKeyboardKey()); }
bool Set_KeyboardKey(CInstance*, int32_t, RValue* v)
{
    IO_SetKeyboardKey(RoundInt(v));
    return true;
}
bool Get_KeyboardLastKey(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, IO_GetLastKey()); }
bool Set_KeyboardLastKey(CInstance*, int32_t, RValue* v)
{
    IO_SetLastKey(RoundInt(v));
    return true;
}
bool Get_KeyboardLastChar(CInstance*, int32_t, RValue* r)
{
    uint32_t c = IO_GetLastChar();
    char text[5] = {};
    if (c < 0x80) {
        text[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text[0] = static_cast<char>(0xE0 | (c >> 12));
        text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        text[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[3] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return Text(r, text);
}
bool Set_KeyboardLastChar(CInstance*, int32_t, RValue* v)
{
    if (const char* text = StringOf(v)) IO_SetLastChar(static_cast<uint8_t>(text[0]));
    return true;
}
bool Get_KeyboardString(CInstance*, int32_t, RValue* r) { return Text(r, IO_GetKeyboardString()); }
bool Set_KeyboardString(CInstance*, int32_t, RValue* v)
{
    const char* text = StringOf(v);
    IO_SetKeyboardString(text ? text : "");
    return true;
}

// ---- names and folders ----
bool Get_GameId(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_GameHeader.gameId); }
bool Get_GameProjectName(CInstance*, int32_t, RValue* r)
{
    return Text(r, g_GameHeader.projectName ? g_GameHeader.projectName->c_str() : "");
}
bool Get_GameDisplayName(CInstance*, int32_t, RValue* r)
{
    return Text(r, g_GameHeader.displayName ? g_GameHeader.displayName->c_str() : "Made with Tessel");
}
bool Get_GameSaveId(CInstance*, int32_t, RValue* r)
{
    RValue_SetPathString(r, GetSavePrePend());
    return true;
}
bool Get_WorkingDirectory(CInstance*, int32_t, RValue* r)
{
    RValue_SetPathString(r, Variable_GetWorkingDirectory());
    return true;
}
bool Get_TempDirectory(CInstance*, int32_t, RValue* r)
{
    const char* tmp = std::getenv("TMPDIR");
    RValue_SetPathString(r, tmp && *tmp ? tmp : "/tmp");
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
bool Get_Fps(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_FrameFPS); }
bool Get_FpsReal(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_FrameFPSReal); }
bool Get_CurrentTime(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, static_cast<double>(Timing_Time() / 1000)); }
std::tm Now()
{
    std::time_t t = std::time(nullptr);
    std::tm fields{};
    localtime_r(&t, &fields);
    return fields;
}
bool Get_Current_year(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_year + 1900); }
bool Get_Current_month(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_mon + 1); }
bool Get_Current_day(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_mday); }
bool Get_Current_weekday(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_wday); }
bool Get_Current_hour(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_hour); }
bool Get_Current_minute(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_min); }
bool Get_Current_second(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Now().tm_sec); }

// ---- events and errors ----
bool Get_EventType(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Current_Event_Type); }
bool Get_EventNumber(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Current_Event_Number); }
bool Get_EventObject(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, Current_Object); }
bool Get_ErrorOccurred(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_ErrorOccurred); }
bool Set_ErrorOccurred(CInstance*, int32_t, RValue* v)
{
    g_ErrorOccurred = BuiltIn_ToReal(v) >= 0.5;
    return true;
}
bool Get_ErrorLast(CInstance*, int32_t, RValue* r) { return GetShared(g_ErrorLast, r); }
bool Set_ErrorLast(CInstance*, int32_t, RValue* v) { return SetShared(&g_ErrorLast, v, "error_last"); }

// ---- graphics and audio ----
bool Get_ApplicationSurface(CInstance*, int32_t, RValue* r) { return BuiltIn_SetReal(r, g_ApplicationSurfaceId); }
bool Get_FontTexturePageSize(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitInt64(r, g_FontTexturePageSize);
    return true;
}
bool Set_FontTexturePageSize(CInstance*, int32_t, RValue* v)
{
    g_FontTexturePageSize = ZBGetInt32(v, 0);
    return true;
}
// Audio is not part of this runner yet: there is no bus to hand out.
bool Get_AudioBusMain(CInstance*, int32_t, RValue* r)
{
    RValue_Release(r);
    RValue_InitUndefined(r);
    return true;
}

}  // namespace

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

void Variable_GlobalReset()
{
    Variable_GlobalFree();
    GlobalGameState fresh;
    g_GlobalGame = fresh;
    g_GlobalGame.captionHealth = RefString_New("Health: ");
}

void Variable_GlobalFree()
{
    for (RefString** caption : {&g_GlobalGame.captionScore, &g_GlobalGame.captionLives, &g_GlobalGame.captionHealth}) {
        if (*caption) RefString_Release(*caption);
        *caption = nullptr;
    }
}

void Variable_SetWorkingDirectory(const char* dataFilePath)
{
    if (s_workingDirectorySet || !dataFilePath) return;
    s_workingDirectorySet = true;
    std::string path(dataFilePath);
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) cut = path.rfind('\\');
    if (cut == std::string::npos) {
        s_workingDirectory.clear();
        return;
    }
    s_workingDirectory = path.substr(0, cut + 1);
    std::string hashes(73, '#');
    DebugConsole_Output("%s\n", hashes.c_str());
    DebugConsole_Output("####!!!!$$$$$$ pwd - %s\n", s_workingDirectory.c_str());
    DebugConsole_Output("%s\n", hashes.c_str());
}

const char* Variable_GetWorkingDirectory() { return s_workingDirectorySet ? s_workingDirectory.c_str() : nullptr; }

// In id order. The interpreter addresses the argument rows by their distance
// from the first global row, so these lead the list.
const BuiltinRowInit g_GlobalVariableRows[] = {
    {"argument_relative", Get_Zero, nullptr}, {"argument", Get_Argument, Set_Argument},
    {"argument0", Get_Argument0, Set_Argument0}, {"argument1", Get_Argument1, Set_Argument1}, {"argument2", Get_Argument2, Set_Argument2},
    {"argument3", Get_Argument3, Set_Argument3}, {"argument4", Get_Argument4, Set_Argument4}, {"argument5", Get_Argument5, Set_Argument5},
    {"argument6", Get_Argument6, Set_Argument6}, {"argument7", Get_Argument7, Set_Argument7}, {"argument8", Get_Argument8, Set_Argument8},
    {"argument9", Get_Argument9, Set_Argument9}, {"argument10", Get_Argument10, Set_Argument10},
    {"argument11", Get_Argument11, Set_Argument11}, {"argument12", Get_Argument12, Set_Argument12},
    {"argument13", Get_Argument13, Set_Argument13}, {"argument14", Get_Argument14, Set_Argument14},
    {"argument15", Get_Argument15, Set_Argument15}, {"argument_count", Get_ArgumentCount, nullptr},
    {"debug_mode", Get_DebugMode, nullptr}, {"pointer_invalid", Get_PointerInvalid, nullptr},
    {"pointer_null", Get_PointerNull, nullptr}, {"undefined", Get_Undefined, nullptr}, {"NaN", Get_NaN, nullptr},
    {"infinity", Get_Infinity, nullptr}, {"room", Get_Room, Set_Room}, {"room_first", Get_RoomFirst, nullptr},
    {"room_last", Get_RoomLast, nullptr}, {"transition_kind", Get_TransitionKind, Set_TransitionKind},
    {"transition_steps", Get_TransitionSteps, Set_TransitionSteps}, {"score", Get_Score, Set_Score}, {"lives", Get_Lives, Set_Lives},
    {"health", Get_Health, Set_Health}, {"game_id", Get_GameId, nullptr}, {"game_display_name", Get_GameDisplayName, nullptr},
    {"game_project_name", Get_GameProjectName, nullptr}, {"game_save_id", Get_GameSaveId, nullptr},
    {"working_directory", Get_WorkingDirectory, nullptr}, {"temp_directory", Get_TempDirectory, nullptr},
    {"program_directory", Get_ProgramDirectory, nullptr}, {"instance_count", Get_InstanceCount, nullptr},
    {"instance_id", Get_InstanceId, nullptr}, {"room_width", Get_RoomWidth, Set_RoomWidth},
    {"room_height", Get_RoomHeight, Set_RoomHeight}, {"room_caption", Get_RoomCaption, Set_RoomCaption},
    {"room_speed", Get_RoomSpeed, Set_RoomSpeed}, {"room_persistent", Get_RoomPersistent, Set_RoomPersistent},
    // background_color/colour and background_showcolor/showcolour share one accessor pair each.
    {"background_color", Get_BackgroundColour, Set_BackgroundColour}, {"background_showcolor", Get_BackgroundShowColour, Set_BackgroundShowColour},
    {"background_colour", Get_BackgroundColour, Set_BackgroundColour}, {"background_showcolour", Get_BackgroundShowColour, Set_BackgroundShowColour},
    {"background_visible", Get_Background_visible, Set_Background_visible}, {"background_foreground", Get_Background_foreground, Set_Background_foreground},
    {"background_index", Get_Background_index, Set_Background_index}, {"background_x", Get_Background_x, Set_Background_x},
    {"background_y", Get_Background_y, Set_Background_y}, {"background_width", Get_BackgroundSize, nullptr},
    {"background_height", Get_BackgroundSize, nullptr}, {"background_htiled", Get_Background_htiled, Set_Background_htiled},
    {"background_vtiled", Get_Background_vtiled, Set_Background_vtiled}, {"background_xscale", Get_Background_xscale, Set_Background_xscale},
    {"background_yscale", Get_Background_yscale, Set_Background_yscale}, {"background_hspeed", Get_Background_hspeed, Set_Background_hspeed},
    {"background_vspeed", Get_Background_vspeed, Set_Background_vspeed}, {"background_blend", Get_Background_blend, Set_Background_blend},
    {"background_alpha", Get_Background_alpha, Set_Background_alpha}, {"view_enabled", Get_ViewEnabled, Set_ViewEnabled},
    {"view_current", Get_ViewCurrent, nullptr}, {"view_visible", Get_View_visible, Set_View_visible},
    {"view_xview", Get_View_xview, Set_View_xview}, {"view_yview", Get_View_yview, Set_View_yview}, {"view_wview", Get_View_wview, Set_View_wview},
    {"view_hview", Get_View_hview, Set_View_hview}, {"view_xport", Get_View_xport, Set_View_xport}, {"view_yport", Get_View_yport, Set_View_yport},
    {"view_wport", Get_View_wport, Set_View_wport}, {"view_hport", Get_View_hport, Set_View_hport}, {"view_angle", Get_View_angle, Set_View_angle},
    {"view_hborder", Get_View_hborder, Set_View_hborder}, {"view_vborder", Get_View_vborder, Set_View_vborder},
    {"view_hspeed", Get_View_hspeed, Set_View_hspeed}, {"view_vspeed", Get_View_vspeed, Set_View_vspeed},
    {"view_object", Get_View_object, Set_View_object}, {"view_surface_id", Get_View_surface_id, Set_View_surface_id},
    {"view_camera", Get_View_camera, Set_View_camera}, {"mouse_x", Get_MouseX, nullptr}, {"mouse_y", Get_MouseY, nullptr},
    {"mouse_button", Get_MouseButton, Set_MouseButton}, {"mouse_lastbutton", Get_MouseLastButton, Set_MouseLastButton},
    {"keyboard_key", Get_KeyboardKey, Set_KeyboardKey}, {"keyboard_lastkey", Get_KeyboardLastKey, Set_KeyboardLastKey},
    {"keyboard_lastchar", Get_KeyboardLastChar, Set_KeyboardLastChar}, {"keyboard_string", Get_KeyboardString, Set_KeyboardString},
    {"cursor_sprite", Get_CursorSprite, Set_CursorSprite}, {"show_score", Get_ShowScore, Set_ShowScore},
    {"show_lives", Get_ShowLives, Set_ShowLives}, {"show_health", Get_ShowHealth, Set_ShowHealth},
    {"caption_score", Get_CaptionScore, Set_CaptionScore}, {"caption_lives", Get_CaptionLives, Set_CaptionLives},
    {"caption_health", Get_CaptionHealth, Set_CaptionHealth}, {"fps", Get_Fps, nullptr}, {"fps_real", Get_FpsReal, nullptr},
    {"current_time", Get_CurrentTime, nullptr}, {"current_year", Get_Current_year, nullptr},
    {"current_month", Get_Current_month, nullptr}, {"current_day", Get_Current_day, nullptr},
    {"current_weekday", Get_Current_weekday, nullptr}, {"current_hour", Get_Current_hour, nullptr},
    {"current_minute", Get_Current_minute, nullptr}, {"current_second", Get_Current_second, nullptr},
    {"event_type", Get_EventType, nullptr}, {"event_number", Get_EventNumber, nullptr},
    {"event_object", Get_EventObject, nullptr}, {"event_action", Get_Zero, nullptr},
    {"error_occurred", Get_ErrorOccurred, Set_ErrorOccurred}, {"error_last", Get_ErrorLast, Set_ErrorLast},
    {"application_surface", Get_ApplicationSurface, nullptr}, {"font_texture_page_size", Get_FontTexturePageSize, Set_FontTexturePageSize},
    {"audio_bus_main", Get_AudioBusMain, nullptr},
};
const int32_t g_GlobalVariableRowCount = sizeof g_GlobalVariableRows / sizeof g_GlobalVariableRows[0];
