// The operating-system dialogs, in place of the desktop system's dialog boxes
// and common file dialogs: question, message and error boxes through SDL;
// text, login and file dialogs through zenity or kdialog when one is
// installed (started directly with an argument array), else cancelled with a
// console line. A scripted back-end stands in for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum SysDialogKind : int32_t {
    SYS_DIALOG_INPUT = 0,
    SYS_DIALOG_QUESTION = 1,
    SYS_DIALOG_MESSAGE = 2,
    SYS_DIALOG_LOGIN = 3,
    SYS_DIALOG_OPEN_FILE = 4,
    SYS_DIALOG_SAVE_FILE = 5,
    SYS_DIALOG_ERROR = 6,
};

// Answers are cut to this many bytes.
constexpr size_t SYS_DIALOG_TEXT_MAX = 8193;

struct SysDialogRequest {
    SysDialogKind kind = SYS_DIALOG_MESSAGE;
    std::string caption;
    std::string prompt;       // prompt, question, message or error text
    std::string defaultText;  // input default, login user name, file name
    std::string defaultPassword;
    std::string filter;  // file dialogs: "description|pattern|..."
    std::string folder;
    bool canIgnore = false;  // error dialog
};

struct SysDialogAnswer {
    bool ok = false;       // OK / Yes / a file chosen; for the error dialog: Abort
    std::string text;      // input answer, user name or chosen path
    std::string password;  // login only; the caller wipes it after use
};

using SysDialogBackend = bool (*)(const SysDialogRequest& request, SysDialogAnswer* answer);
// Replaces the system dialogs (null restores them).
void SysDialog_SetBackend(SysDialogBackend backend);
// Shows the dialog and waits for it; false when none could be shown (the
// answer is then a cancel).
bool SysDialog_Run(const SysDialogRequest& request, SysDialogAnswer* answer);
// Ends every dialog program shown now (their answers are no longer wanted:
// the game that asked has ended), and a program a dialog under way starts
// after this call; their runs give a cancel. A message box is not a
// program and stays until it is answered.
void SysDialog_EndRunningProgram();
// Called on the thread that shows a dialog just before its program is
// started (null: nothing). A seam for tests/services.
extern void (*g_pSysDialogBeforeStart)();
// Overwrites a text's bytes before it is released.
void SysDialog_Wipe(std::string& text);
