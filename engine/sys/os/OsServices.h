// Small operating-system services: message boxes, display and locale queries,
// OS version and machine identity, environment, browser launch, the save-area
// root. Texts are UTF-8; new texts come from the memory manager.
// In place of the desktop system's services: SDL message boxes and display
// DPI for the message box and the screen device context, getifaddrs for the
// connected-state query, the locale variables (LC_ALL, LC_MESSAGES, LANG) for
// the user's language and region, uname for the kernel32 file version, /etc/machine-id
// for the registry's machine identity, xdg-open for the registry's browser
// command and the shell's open verb.
#pragma once

#include <vector>

// A modal message box titled with the window caption (through SDL when a
// display is present, otherwise the text goes to the error console).
// Returns 1 (OK) once the box was shown or the text written.
int Common_ShowMessage(const char* text);
// The caption the game window was last given; message boxes use it as title.
void Common_SetWindowCaption(const char* caption);
const char* Common_GetWindowCaption();

// True when a graphical display can be used (not with SDL's offscreen or
// dummy video drivers, nor without DISPLAY / WAYLAND_DISPLAY).
bool OS_HasDisplay();

// Pixels per logical inch of the first screen; 96 without a display.
float Display_GetDPIX();
float Display_GetDPIY();

// The game window's client size as kept by the display code.
void Browser_SetSize(int width, int height);
double Browser_GetWidth();
double Browser_GetHeight();

// True when some non-loopback interface is up with an address.
bool OS_IsNetworkConnected();
// ISO 639 language and ISO 3166 region of the user's locale, in process-wide
// 16-byte texts that the next call overwrites ("en" and "US" without a locale).
const char* OS_GetLanguage();
const char* OS_GetRegion();
// Kernel version as major * 65536 + minor; -1 when it cannot be read.
double OS_GetVersion();
// The machine's identity (/etc/machine-id) as a new text; "NOT SUPPORTED" when
// it cannot be read.
char* OS_GetDeviceId();
// A new copy of the variable's value, or null when it is not set.
char* OS_GetEnvironmentVariable(const char* name);

// The per-user data root that stands in for the local application data
// folder: $XDG_DATA_HOME, else ~/.local/share. New text, no trailing "/".
char* OS_GetLocalAppDataFolder();

// Opens the address in the user's browser (xdg-open, started directly with the
// address as its one argument). 0 when the program was started, 1 otherwise.
int OpenURL(const char* address);
// The slash clean-up OpenURL applies before starting the browser.
char* OpenURL_NormaliseAddress(const char* address);
// Test seam: the program OpenURL starts (null restores "xdg-open").
void OpenURL_SetLauncher(const char* program);
// An environment variable the launcher and every other program the runner
// starts (the dialog programs) are started without: those that hand a started
// game this one's descriptors, which such a program does not get.
void OpenURL_WithholdVariable(const char* name);
// This process's environment less the withheld variables, null-terminated,
// for posix_spawn; the texts are environ's own, valid until it changes.
std::vector<char*> OS_ChildEnvironment();

// The open-file dialog for a game file. No system dialog is available to the
// runner here, so this is always "cancelled" (null).
char* Runner_ChooseGameFile();
