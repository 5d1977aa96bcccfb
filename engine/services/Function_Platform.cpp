// The "Zabro.." area's platform rows: opening addresses, the cloud and
// analytics requests this platform answers without a service, and the rows of
// other platforms that only answer a fixed number.
#include "services/Function_Platform.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "library/Async_Queue.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "platform/SharedRunnerBlock.h"
#include "sys/os/OsServices.h"

namespace {

constexpr int32_t kZabroPathMax = 1024;  // the longest file path url_open hands on

bool Zabro_StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// A web or mail address. Its scheme is read with backslashes as slashes, as
// the browser is handed it: "http:\\example.org" opens as "http://example.org".
bool Zabro_IsWebOrMailAddress(const char* url)
{
    std::string address(url);
    std::replace(address.begin(), address.end(), '\\', '/');
    return Zabro_StartsWithNoCase(address.c_str(), "http://") || Zabro_StartsWithNoCase(address.c_str(), "https://") ||
           Zabro_StartsWithNoCase(address.c_str(), "mailto:");
}

// The address of a file: "file:/" and the path from its root (a second slash
// would make the path's first folder the address's host: "file://home/..."
// names "/..."). Bytes an address reads as something else ("#" starts a
// fragment, "?" a query, "%" an escape, a backslash becomes "/") or may not
// hold are written as "%XX": the address names the file whatever its name.
std::string Zabro_FileAddress(const char* path)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string address = "file:/";
    for (const char* p = path[0] == '/' ? path + 1 : path; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isalnum(c) || strchr("/-._~!$&'()*+,;=:@", c) != nullptr) {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += kDigits[c >> 4];
            address += kDigits[c & 15];
        }
    }
    return address;
}

// The full path of a file the sandbox names: the game's folder (and a save
// folder given on the command line) may be relative to the current folder,
// as when the game was started as "-game data.win", and an address has no
// current folder to start from.
std::string Zabro_FullPath(const char* path)
{
    if (path[0] == '/') return path;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? std::string(path) : full.lexically_normal().string();
}

// url_open: web and mail addresses go to the browser; a bare name opens the
// file of that name in the save area. Every other scheme is refused.
void Zabro_OpenAddress(RValue& result, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, 0);
    if (argc != 1) {
        Error_Report("Illegal argument count");
        return;
    }
    if (KindOf(&args[0]) != VALUE_STRING) {
        Error_Report("Illegal argument type");
        return;
    }
    const char* url = RValue_GetText(&args[0]);
    if (url == nullptr) url = "";
    const char* colon = strchr(url, ':');
    if (colon == nullptr || colon - url == 1) {
        // The save area first, then the game's folder (each path function
        // leaves the path empty when it cannot give one).
        char path[kZabroPathMax];
        path[0] = '\0';
        if (LoadSave_SaveFileExists(url)) LoadSave_SavePath(path, sizeof path, url);
        else if (LoadSave_BundleFileExists(url)) LoadSave_BundlePath(path, sizeof path, url);
        if (path[0] == '\0') {
            Error_Report("Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                         "included file.");
            return;
        }
        const std::string address = Zabro_FileAddress(Zabro_FullPath(path).c_str());
        RValue_SetReal(&result, OpenURL(address.c_str()));
        return;
    }
    if (!Zabro_IsWebOrMailAddress(url)) {
        Error_Report("Requested URI protocol is not supported.");
        return;
    }
    RValue_SetReal(&result, OpenURL(url));
}

void F_UrlOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Zabro_OpenAddress(result, argc, args);
}

// url_open_ext and url_open_full: the target and options are not used.
void F_UrlOpenExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Zabro_OpenAddress(result, argc > 0 ? 1 : 0, args);
}

void F_UrlGetDomain(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitString(&result, "localhost");
}

// cloud_file_save and cloud_string_save: no cloud service here, so the id the
// request would take is answered and no event follows.
void Zabro_CloudSave(RValue& result, int32_t argc, RValue* args, bool file)
{
    RValue_InitReal(&result, 0);
    if (argc != 2) {
        Error_Report("Illegal argument count");
        return;
    }
    if (KindOf(&args[0]) != VALUE_STRING && KindOf(&args[1]) != VALUE_STRING) {
        Error_Report("Illegal argument type");
        return;
    }
    if (file) {
        const char* name = RValue_GetText(&args[0]);
        int32_t size = 0;
        uint8_t* bytes = nullptr;
        if (name && LoadSave_SaveFileExists(name)) bytes = LoadSave_ReadSaveFile(name, &size);
        else if (name && LoadSave_BundleFileExists(name)) bytes = LoadSave_ReadBundleFile(name, &size);
        if (bytes == nullptr) {
            ErrorConsole_Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
            return;
        }
        MemoryManager::Free(bytes);
    }
    RValue_SetReal(&result, Async_PeekNextId());
}

void F_CloudFileSave(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) { Zabro_CloudSave(r, argc, a, true); }
void F_CloudStringSave(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* a) { Zabro_CloudSave(r, argc, a, false); }
void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, Async_PeekNextId());
}

void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 2) return;
    bool malformed = false;
    for (int32_t i = 1; i + 1 < argc; i += 2)
        if (KindOf(&args[i]) != VALUE_STRING || KindOf(&args[i + 1]) != VALUE_NUMBER) malformed = true;
    if (malformed) Error_Report("malformed analytics parameter must be string, number pair");
}

void F_ShopLeaveRating(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    for (int32_t i = 0; i < 4; ++i) ZBGetString(args, i);
}

void F_ExtensionStubString(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitString(&result, ""); }
void F_ZabroStubZero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 0); }
void F_ZabroStubMinusOne(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, -1); }
void F_Win8NotSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, 0);
    ErrorConsole_Output("Windows8 functionality not supported\n");
}
void F_UwpNotSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, 0);
    ErrorConsole_Output("Windows UWP functionality not supported\n");
}

const BuiltinFunctionRow kZabroRows[] = {
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"Zabro_OpenURL", F_UrlOpen, 1},
    {"Zabro_OpenURL_ext", F_UrlOpenExt, 2},
    {"Zabro_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"url_open_full", F_UrlOpenExt, 3},
    // Entered with one argument, called with none.
    {"url_get_domain", F_UrlGetDomain, 1, true},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
    {"extension_stubfunc_string", F_ExtensionStubString, 0},
};

}  // namespace

void Platform_RegisterBuiltins()
{
    Function_Attach(kZabroRows);
    // The browser launcher is started without this game's descriptors, and so
    // without the variables that hand a game it starts the shared block and
    // this game's folder: a game it starts begins on its own.
    OpenURL_WithholdVariable(SHARED_RUNNER_BLOCK_VARIABLE);
    OpenURL_WithholdVariable(PARENT_WORKING_DIR_VARIABLE);
    // The other platforms' rows, by the fixed number each family answers.
    static std::vector<BuiltinFunctionRow> s_stubs;
    if (s_stubs.empty()) {
        for (int32_t i = 0; i < g_OtherPlatformZeroCount; ++i)
            s_stubs.push_back({g_OtherPlatformZeroNames[i], F_ZabroStubZero, -1});
        for (int32_t i = 0; i < g_OtherPlatformMinusOneCount; ++i)
            s_stubs.push_back({g_OtherPlatformMinusOneNames[i], F_ZabroStubMinusOne, -1});
        for (int32_t i = 0; i < g_Win8Count; ++i) s_stubs.push_back({g_Win8Names[i], F_Win8NotSupported, -1});
        for (int32_t i = 0; i < g_UwpCount; ++i) s_stubs.push_back({g_UwpNames[i], F_UwpNotSupported, -1});
    }
    Function_Attach(s_stubs.data(), static_cast<int32_t>(s_stubs.size()));
}
