#include "sys/os/OsServices.h"

#include <SDL.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sys/SysHost_Names.h"
#include "sys/window/SysWindow.h"

extern char** environ;

static char* DupText(const char* text)
{
    size_t length = strlen(text);
    char* p = static_cast<char*>(MEM_ALLOC(length + 1));
    if (p) memcpy(p, text, length + 1);
    return p;
}

// ---- Message boxes -------------------------------------------------------

static std::string s_windowCaption;

void Common_SetWindowCaption(const char* caption) { s_windowCaption = caption ? caption : ""; }
const char* Common_GetWindowCaption() { return s_windowCaption.c_str(); }

bool OS_HasDisplay()
{
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)) return false;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int Common_ShowMessage(const char* text)
{
    if (!text) text = "";
    if (OS_HasDisplay() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, s_windowCaption.c_str(), text, nullptr) == 0)
        return 1;
    // No display (or the box could not be shown): the console stands in, and
    // nothing waits for an answer.
    if (s_windowCaption.empty())
        ErrorConsole_Output("%s\n", text);
    else
        ErrorConsole_Output("%s: %s\n", s_windowCaption.c_str(), text);
    return 1;
}

// ---- Display -------------------------------------------------------------

// Logical pixels per inch: what the desktop scales by (96 at no scaling),
// not the monitor's physical density; 96 when the desktop tells none.
static float LogicalDpi()
{
    const float dpi = SysWindow_LogicalDpi();
    return dpi > 0 ? dpi : 96.0f;
}

float Display_GetDPIX() { return LogicalDpi(); }

float Display_GetDPIY() { return LogicalDpi(); }

static int s_browserWidth = 0;
static int s_browserHeight = 0;

void Browser_SetSize(int width, int height)
{
    s_browserWidth = width;
    s_browserHeight = height;
}
double Browser_GetWidth() { return s_browserWidth; }
double Browser_GetHeight() { return s_browserHeight; }

// ---- System ----------------------------------------------------------------

bool OS_IsNetworkConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = a->ifa_flags;
        connected = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

// The user's locale name ("de_AT.UTF-8@euro"), or null for none / "C" / "POSIX".
static const char* LocaleName()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(var);
        if (value && *value) {
            if (strcmp(value, "C") == 0 || strcmp(value, "POSIX") == 0 || strncmp(value, "C.", 2) == 0)
                return nullptr;
            return value;
        }
    }
    return nullptr;
}

// Copies the letters of text up to the first of stops (at most 10) into out.
static void CopyLocalePart(char (&out)[16], const char* text, const char* stops)
{
    size_t n = 0;
    while (text && text[n] && !strchr(stops, text[n]) && n < 10) ++n;
    memcpy(out, text, n);
    out[n] = '\0';
}

static char s_language[16];
static char s_region[16];

const char* OS_GetLanguage()
{
    const char* name = LocaleName();
    if (!name) {
        strcpy(s_language, "en");
        return s_language;
    }
    CopyLocalePart(s_language, name, "_.@");
    if (!s_language[0]) strcpy(s_language, "en");
    return s_language;
}

const char* OS_GetRegion()
{
    const char* name = LocaleName();
    if (!name) {
        strcpy(s_region, "US");
        return s_region;
    }
    const char* underscore = strchr(name, '_');
    const char* end = name + strcspn(name, ".@");
    if (!underscore || underscore > end) {
        s_region[0] = '\0';
        return s_region;
    }
    CopyLocalePart(s_region, underscore + 1, ".@");
    return s_region;
}

double OS_GetVersion()
{
    utsname info;
    if (uname(&info) != 0) return -1.0;
    int major = 0, minor = 0;
    if (sscanf(info.release, "%d.%d", &major, &minor) != 2) return -1.0;
    return major * 65536.0 + minor;
}

char* OS_GetDeviceId()
{
    char buffer[1025];
    size_t n = 0;
    if (FILE* f = fopen("/etc/machine-id", "rb")) {
        n = fread(buffer, 1, sizeof buffer - 1, f);
        fclose(f);
    }
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' ')) --n;
    buffer[n] = '\0';
    if (n == 0 || strlen(buffer) != n) return DupText("NOT SUPPORTED");
    return DupText(buffer);
}

char* OS_GetEnvironmentVariable(const char* name)
{
    // No variable's name holds '=': getenv would match "A=B" against the
    // variable A whose value starts "B=" and give the rest.
    if (!name || !*name || strchr(name, '=')) return nullptr;
    const char* value = getenv(name);
    return value ? DupText(value) : nullptr;
}

char* OS_GetLocalAppDataFolder()
{
    const char* xdg = getenv("XDG_DATA_HOME");
    std::string root;
    if (xdg && xdg[0] == '/') {
        root = xdg;
    } else {
        const char* home = getenv("HOME");
        if (!home || !*home) {
            passwd pw, *found = nullptr;
            char buffer[4096];
            if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) home = found->pw_dir;
        }
        if (!home || !*home) {
            ErrorConsole_Output("OS: no home folder for the save area\n");
            return nullptr;
        }
        root = std::string(home) + "/.local/share";
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return DupText(root.c_str());
}

// ---- Browser ---------------------------------------------------------------

static std::string s_urlLauncher = "xdg-open";

void OpenURL_SetLauncher(const char* program) { s_urlLauncher = program ? program : "xdg-open"; }

static std::vector<std::string> s_urlWithheld;

void OpenURL_WithholdVariable(const char* name)
{
    if (name && *name && std::find(s_urlWithheld.begin(), s_urlWithheld.end(), name) == s_urlWithheld.end())
        s_urlWithheld.emplace_back(name);
}

std::vector<char*> OS_ChildEnvironment()
{
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e) {
        const char* equals = strchr(*e, '=');
        const std::string name(*e, equals ? static_cast<size_t>(equals - *e) : strlen(*e));
        if (std::find(s_urlWithheld.begin(), s_urlWithheld.end(), name) == s_urlWithheld.end()) env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

char* OpenURL_NormaliseAddress(const char* address)
{
    std::string out;
    for (const char* p = address; *p; ++p) {
        char c = *p == '\\' ? '/' : *p;
        // One slash of every doubled slash goes, except the pair after a scheme's colon.
        if (c == '/' && !out.empty() && out.back() == '/' && !(out.size() >= 2 && out[out.size() - 2] == ':'))
            continue;
        out += c;
    }
    return DupText(out.c_str());
}

int OpenURL(const char* address)
{
    if (!address || !*address) {
        ErrorConsole_Output("OpenURL: ShellExecute failed.\n");
        return 1;
    }
    char* url = OpenURL_NormaliseAddress(address);
    // An address that starts with "-" would be read as an option of the launcher.
    if (!url || url[0] == '-') {
        ErrorConsole_Output("OpenURL: ShellExecute failed.\n");
        if (url) MEM_FREE(url);
        return 1;
    }
    std::string program = s_urlLauncher;
    char* argv[] = {program.data(), url, nullptr};
    // The launcher gets the standard streams and nothing else the game holds
    // open (the shared runner block, files, sockets, the audio device), and
    // no variable that names one of them.
    std::vector<char*> env = OS_ChildEnvironment();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    MEM_FREE(url);
    if (rc != 0) {
        ErrorConsole_Output("OpenURL: ShellExecute failed.\n");
        return 1;
    }
    // Reap the launcher when it ends so that it does not stay a zombie. With
    // no thread to be had the launcher still went: it is left to the exit.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        ErrorConsole_Output("OpenURL: no thread to wait for the launcher\n");
    }
    return 0;
}

char* Runner_ChooseGameFile()
{
    return nullptr;
}
