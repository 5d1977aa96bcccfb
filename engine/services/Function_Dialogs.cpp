// Dialog and high-score built-ins (see Function_Dialogs.h).
#include "services/Function_Dialogs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Code_Function.h"
#include "data/Header.h"
#include "input/IO_State.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "services/Dialogs.h"
#include "services/HighScore.h"
#include "window/Graphics_Window.h"

namespace {

#define DIALOG_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)

// Every dialog of these rows shows the game's display name as its caption (a
// copy made at registration) until the game gives the window a caption of its
// own (window_set_caption), an empty one included: then the window's, as
// show_message's box shows it. Taken after the rows' texts: a struct's
// toString, run to make one, may set the caption (and free the one read before).
std::string s_dialogCaption;
const char* DialogRows_Caption()
{
    const char* window = Window_GetCaption();
    return window ? window : s_dialogCaption.c_str();
}

// The modal dialogs end with the frame state cleared, so keys held when the
// dialog opened are not seen as still held.
DIALOG_BUILTIN(F_ShowQuestion)
{
    const char* text = ZBGetString(args, 0);
    const bool yes = Dialog_ShowQuestion(DialogRows_Caption(), text);
    IO_Clear();
    RValue_SetReal(&result, yes ? 1.0 : 0.0);
}
DIALOG_BUILTIN(F_ShowMessageAsync)
{
    const char* text = ZBGetString(args, 0);
    RValue_SetReal(&result, Dialog_ShowMessageAsync(DialogRows_Caption(), text));
    IO_Clear();
}
DIALOG_BUILTIN(F_ShowQuestionAsync)
{
    const char* text = ZBGetString(args, 0);
    RValue_SetReal(&result, Dialog_ShowQuestionAsync(DialogRows_Caption(), text));
    IO_Clear();
}
DIALOG_BUILTIN(F_HighscoreClear) { HighScore_Clear(); }
// A row holds a 32-bit score: one past that range is held at its nearest end,
// not wrapped (3e9 read as a negative score never entered the table, -1e12
// entered it at the top).
DIALOG_BUILTIN(F_HighscoreAdd)
{
    const char* name = ZBGetString(args, 0);
    const int64_t score = ZBGetInt64(args, 1);
    HighScore_Add(name, static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX)));
}
// A place that no int32 holds names none (0), not the place of its low word.
int32_t HighScoreFn_Place(RValue* args) { return ZBGetIdHeld(args, 0, 0); }
DIALOG_BUILTIN(F_HighscoreValue) { RValue_SetReal(&result, HighScore_GetValue(HighScoreFn_Place(args))); }
DIALOG_BUILTIN(F_HighscoreName)
{
    const char* name = HighScore_GetName(HighScoreFn_Place(args));
    RValue_SetString(&result, name ? name : "");
}
DIALOG_BUILTIN(F_DrawHighscore)
{
    const auto [x1, y1, x2, y2] = ZBGetInt32s<4>(args, 0);
    HighScore_Draw(x1, y1, x2, y2);
}

// The modal input dialog: true with the entered text, false when cancelled.
bool DialogRows_InputQuery(RValue* args, std::string* text)
{
    char* answer = nullptr;
    const char* prompt = ZBGetString(args, 0);
    const char* defaultText = ZBGetString(args, 1);
    const bool ok = InputQuery_Show(DialogRows_Caption(), prompt, defaultText, &answer);
    if (ok && answer) *text = answer;
    MemoryManager::Free(answer);
    IO_Clear();
    return ok;
}
// A cancelled dialog leaves the result unset.
DIALOG_BUILTIN(F_GetInteger)
{
    std::string text;
    if (DialogRows_InputQuery(args, &text)) RValue_SetReal(&result, Dialog_AnswerNumber(text.c_str()));
}
DIALOG_BUILTIN(F_GetString)
{
    std::string text;
    DialogRows_InputQuery(args, &text);
    RValue_SetString(&result, text.c_str());
}
DIALOG_BUILTIN(F_InputQueryAsync)
{
    const char* prompt = ZBGetString(args, 0);
    const char* defaultText = ZBGetString(args, 1);
    RValue_SetReal(&result, InputQuery_ShowAsync(DialogRows_Caption(), prompt, defaultText));
}
DIALOG_BUILTIN(F_GetLoginAsync)
{
    const char* username = ZBGetString(args, 0);
    const char* password = ZBGetString(args, 1);
    RValue_SetReal(&result, Dialog_LoginAsync(username, password));
}

// The file dialogs: the chosen name joins the sandbox's read (open) or write
// (save) list as a whole-name entry.
void DialogRows_FileDialog(RValue& result, RValue* args, int32_t argc, bool save)
{
    const char* filter = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    const char* folder = argc >= 4 ? ZBGetString(args, 2) : "";
    const char* title = argc >= 4 ? ZBGetString(args, 3) : DialogRows_Caption();
    const char* chosen = save ? Dialog_GetSaveFileName(filter, name, folder, title)
                              : Dialog_GetOpenFileName(filter, name, folder, title);
    if (chosen) LoadSave_AddAllowed(save ? &g_LoadSaveWriteAllowList : &g_LoadSaveReadAllowList, chosen, false);
    RValue_SetString(&result, chosen ? chosen : "");
    IO_Clear();
}
void F_GetOpenFilename(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    DialogRows_FileDialog(r, a, argc, false);
}
void F_GetSaveFilename(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a)
{
    DialogRows_FileDialog(r, a, argc, true);
}

#undef DIALOG_BUILTIN

const BuiltinFunctionRow kDialogRows[] = {
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_InputQueryAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_InputQueryAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilename, 4},
    {"get_save_filename_ext", F_GetSaveFilename, 4},
};

}  // namespace

void Dialogs_RegisterBuiltins()
{
    s_dialogCaption = g_GameHeader.displayName.value_or("");
    Function_Attach(kDialogRows);
}
