#include "platform/LoadSave.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsFiles.h"
#include "sys/os/OsServices.h"

LoadSaveAllowList g_LoadSaveReadAllowList;
LoadSaveAllowList g_LoadSaveWriteAllowList;

static std::string s_bundleFolder;
static std::string s_saveFolder;
static std::string s_saveWorkingDirectory;
static bool s_saveWorkingDirectorySet = false;
static bool s_sandboxOff = false;

// ---- Allow lists -----------------------------------------------------------

void LoadSave_AddAllowed(LoadSaveAllowList* list, const char* nameOrPattern)
{
    if (list && nameOrPattern && *nameOrPattern) list->entries.emplace_back(nameOrPattern);
}

void LoadSave_ClearAllowed(LoadSaveAllowList* list)
{
    if (list) list->entries.clear();
}

// Length in bytes of the UTF-8 character that starts with lead.
static int Utf8Length(unsigned char lead)
{
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

bool LoadSave_WildcardMatch(const char* pattern, const char* text)
{
    if (!pattern || !text) return false;
    const char* p = pattern;
    const char* t = text;
    const char* starP = nullptr;  // pattern just after the last "*"
    const char* starT = nullptr;  // text position that "*" has reached
    while (*t) {
        if (*p == '*') {
            starP = ++p;
            starT = t;
        } else if (*p == '?') {
            ++p;
            int n = Utf8Length(static_cast<unsigned char>(*t));
            while (n-- > 0 && *t) ++t;
        } else if (*p && *p == *t) {
            ++p;
            ++t;
        } else if (starP) {
            // Let the last "*" swallow one more byte and retry from there.
            p = starP;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0';
}

bool LoadSave_MatchAllowedList(const LoadSaveAllowList* list, const char* path)
{
    if (!list || !path) return false;
    for (const std::string& entry : list->entries) {
        if (entry == path) return true;
        if (entry.find_first_of("*?") != std::string::npos && LoadSave_WildcardMatch(entry.c_str(), path))
            return true;
    }
    return false;
}

// ---- Folders ---------------------------------------------------------------

static std::string WithTrailingSlash(const char* folder)
{
    std::string f = folder ? folder : "";
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

void LoadSave_SetBundleFolder(const char* folder) { s_bundleFolder = WithTrailingSlash(folder); }
void LoadSave_SetSaveFolder(const char* folder) { s_saveFolder = WithTrailingSlash(folder); }

void LoadSave_SetWorkingDirectory(const char* folder)
{
    s_saveWorkingDirectorySet = folder && *folder;
    s_saveWorkingDirectory = s_saveWorkingDirectorySet ? folder : "";
}

const char* LoadSave_GetWorkingDirectory()
{
    return s_saveWorkingDirectorySet ? s_saveWorkingDirectory.c_str() : nullptr;
}

void LoadSave_SetSandboxOff(bool off) { s_sandboxOff = off; }
bool LoadSave_IsSandboxOff() { return s_sandboxOff; }

// ---- Path mapping ----------------------------------------------------------

// name made absolute against the current folder, "." and ".." parts removed.
// *climbed tells that a ".." part found nothing left to take back: such a
// name reaches above the root, and from the root folder "../x" would
// otherwise look like the harmless "x".
static std::string AbsoluteParts(const char* name, bool* climbed)
{
    *climbed = false;
    std::string full;
    if (name && name[0] == '/') {
        full = name;
    } else {
        char* cwd = Support_GetCurrentDirectory();
        full = cwd ? cwd : "/";
        if (cwd) MEM_FREE(cwd);
        full += '/';
        if (name) full += name;
    }
    bool trailing = full.size() > 1 && full.back() == '/';

    // Rebuild from the parts, dropping empty and "." parts and letting ".."
    // take back the previous one (never above the root).
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < full.size()) {
        size_t next = full.find('/', i);
        if (next == std::string::npos) next = full.size();
        std::string part = full.substr(i, next - i);
        if (part == "..") {
            if (parts.empty()) *climbed = true;
            else parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = next + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    if (result.empty()) return "/";
    if (trailing) result += '/';
    return result;
}

std::string LoadSave_AbsolutePath(const char* name)
{
    bool climbed = false;
    return AbsoluteParts(name, &climbed);
}

// When path lies in folder (the folder itself, or a name below it: the
// separator must follow, so "/g" is not a prefix of "/gx/..."), the index
// where the rest after the folder and its separator starts; else npos.
static size_t FolderRest(const std::string& path, std::string folder)
{
    if (folder.empty()) return std::string::npos;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (path == folder) return path.size();
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
        return folder.size() + 1;
    return std::string::npos;
}

static std::string CurrentDirectory()
{
    char* cwd = Support_GetCurrentDirectory();
    std::string result = cwd ? cwd : "";
    if (cwd) MEM_FREE(cwd);
    return result;
}

// FolderRest of the absolute name a in the current folder. Started from the
// root folder every absolute name would lie "in" it and be taken into the
// bundle or save area under its whole path; there only relative names count.
static size_t CurrentFolderRest(const std::string& a, bool relative)
{
    const std::string cwd = CurrentDirectory();
    if (cwd == "/" && !relative) return std::string::npos;
    return FolderRest(a, cwd);
}

// The real path of an absolute, normalised path: its longest existing part
// with every link followed, then the parts that do not exist yet. False when
// the existing part cannot be resolved (a link that leads nowhere: opening it
// for writing would create its target wherever it points).
static bool RealPath(std::string path, std::string* out)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string tail;
    struct stat st;
    while (lstat(path.c_str(), &st) != 0) {
        // Missing parts, parts under a file and overlong names: the open
        // fails on its own; what exists above them is what counts.
        if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG) return false;
        size_t cut = path.rfind('/');
        if (cut == std::string::npos || path == "/") return false;
        tail = path.substr(cut) + tail;
        path.resize(cut == 0 ? 1 : cut);
    }
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    std::string real = resolved;
    free(resolved);
    if (real == "/" && !tail.empty()) real.clear();
    *out = real + tail;
    return true;
}

// True when path stays inside folder once the links of both are followed.
static bool StaysInside(const std::string& path, const std::string& folder)
{
    std::string realPath, realFolder;
    return RealPath(path, &realPath) && RealPath(folder, &realFolder) &&
           FolderRest(realPath, realFolder) != std::string::npos;
}

// Copies text into out; -1 (out empty) when it does not fit.
static int StoreMapped(char* out, int outSize, const std::string& text)
{
    if (static_cast<int64_t>(text.size()) + 1 > outSize) {
        out[0] = '\0';
        ErrorConsole_Output("LoadSave: path too long '%.256s...'\n", text.c_str());
        return -1;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// Stores a path mapped into folder when its links keep it there (a link to
// nowhere counts as leaving); otherwise out stays empty and the line names
// the folder.
static int StoreInside(char* out, int outSize, const std::string& mapped, const std::string& folder, const char* what)
{
    int result = StoreMapped(out, outSize, mapped);
    if (result != 0 || StaysInside(mapped, folder)) return result;
    out[0] = '\0';
    ErrorConsole_Output("Error! not allowing file operation with filename '%s': with its links followed it leaves "
                        "the %s.\n", mapped.c_str(), what);
    return 0;
}

int LoadSave_BundlePath(char* out, int outSize, const char* name)
{
    if (!out || outSize <= 0) return -1;
    out[0] = '\0';
    if (!name) return -1;
    bool climbed = false;
    const std::string a = AbsoluteParts(name, &climbed);

    size_t rest = std::string::npos;
    std::string mapped;
    if (climbed || s_bundleFolder.empty()) {
        // In neither folder.
    } else if ((rest = CurrentFolderRest(a, name[0] != '/')) != std::string::npos) {
        mapped = FolderRest(a, s_bundleFolder) != std::string::npos ? a : s_bundleFolder + a.substr(rest);
    } else if (s_saveWorkingDirectorySet && (rest = FolderRest(a, s_saveWorkingDirectory)) != std::string::npos) {
        mapped = s_bundleFolder + a.substr(rest);
    }
    if (!mapped.empty()) return StoreInside(out, outSize, mapped, s_bundleFolder, "game's folder");
    if (s_sandboxOff || LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, a.c_str()))
        return StoreMapped(out, outSize, a);
    return 0;
}

int LoadSave_SavePath(char* out, int outSize, const char* name)
{
    if (!out || outSize <= 0) return -1;
    out[0] = '\0';
    if (!name || !*name) return -1;
    bool climbed = false;
    const std::string a = AbsoluteParts(name, &climbed);
    bool allowed = LoadSave_MatchAllowedList(&g_LoadSaveWriteAllowList, a.c_str());

    std::string mapped;
    size_t rest;
    if (climbed || s_saveFolder.empty()) {
        // In no folder that maps into the save area.
    } else if (FolderRest(a, s_saveFolder) != std::string::npos) {
        // A path already inside the save area stays (checked first: the save
        // area may lie below the current folder, e.g. when run from ~).
        mapped = a;
    } else if ((rest = CurrentFolderRest(a, name[0] != '/')) != std::string::npos) {
        mapped = s_saveFolder + a.substr(rest);
    } else if (s_saveWorkingDirectorySet && (rest = FolderRest(a, s_saveWorkingDirectory)) != std::string::npos) {
        mapped = s_saveFolder + a.substr(rest);
    }
    if (mapped.empty()) {
        if (s_sandboxOff || allowed) return StoreMapped(out, outSize, a);
        // Without a save folder every look into the save area comes here; the
        // runner says once, at start-up, why there is none.
        if (!s_saveFolder.empty())
            ErrorConsole_Output("Error! not allowing file operation with filename '%s'.\n", a.c_str());
        return 0;
    }
    int result = StoreInside(out, outSize, mapped, s_saveFolder, "save area");
    if (result == 0 && out[0] && allowed) ErrorConsole_Output("Warning! Save location - redirected to: '%s'\n", out);
    return result;
}

bool LoadSave_InSaveArea(const char* name)
{
    if (!name || !*name || s_saveFolder.empty()) return false;
    bool climbed = false;
    const std::string a = AbsoluteParts(name, &climbed);
    return !climbed && FolderRest(a, s_saveFolder) != std::string::npos && StaysInside(a, s_saveFolder);
}

// ---- Whole files -----------------------------------------------------------

FILE* LoadSave_OpenFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode) return nullptr;
    return fopen(path, mode);
}

uint8_t* LoadSave_ReadFile(const char* path, int32_t* size)
{
    if (size) *size = 0;
    FILE* f = LoadSave_OpenFile(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return nullptr;
    }
    setvbuf(f, nullptr, _IOFBF, 32768);
    int64_t length = -1;
    if (fseeko(f, 0, SEEK_END) == 0) length = ftello(f);
    if (length < 0 || length >= INT32_MAX || fseeko(f, 0, SEEK_SET) != 0) {
        if (length >= INT32_MAX) ErrorConsole_Output("LoadSave: file '%s' is too large to read\n", path);
        fclose(f);
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(length) + 1));
    if (!block) {
        fclose(f);
        return nullptr;
    }
    size_t got = length > 0 ? fread(block, 1, static_cast<size_t>(length), f) : 0;
    fclose(f);
    block[got] = 0;
    if (size) *size = static_cast<int32_t>(got);
    return block;
}

void LoadSave_CreateDirectoryForFile(const char* path)
{
    if (!path) return;
    const char* cut = strrchr(path, '/');
    if (!cut || cut == path) return;
    std::string folder(path, static_cast<size_t>(cut - path));
    Support_CreateDirectoryTree(folder.c_str());
}

bool LoadSave_WriteFile(const char* name, const void* bytes, int64_t count)
{
    if (count < 0 || (count > 0 && !bytes)) return false;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(path, sizeof path, name) != 0 || !path[0]) return false;
    LoadSave_CreateDirectoryForFile(path);
    FILE* f = LoadSave_OpenFile(path, "wb");
    if (!f) return false;
    size_t written = count > 0 ? fwrite(bytes, 1, static_cast<size_t>(count), f) : 0;
    bool closed = fclose(f) == 0;
    return closed && static_cast<int64_t>(written) == count;
}

bool LoadSave_FileExists(const char* path)
{
    FILE* f = LoadSave_OpenFile(path, "rb");
    if (!f) return false;
    struct stat st;
    bool regular = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
    fclose(f);
    return regular;
}

bool LoadSave_BundleFileExists(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    return LoadSave_BundlePath(path, sizeof path, name) == 0 && LoadSave_FileExists(path);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    return LoadSave_SavePath(path, sizeof path, name) == 0 && LoadSave_FileExists(path);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size)
{
    char path[LOADSAVE_PATH_MAX];
    if (size) *size = 0;
    if (LoadSave_BundlePath(path, sizeof path, name) != 0) return nullptr;
    return LoadSave_ReadFile(path, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size)
{
    char path[LOADSAVE_PATH_MAX];
    if (size) *size = 0;
    if (LoadSave_SavePath(path, sizeof path, name) != 0) return nullptr;
    return LoadSave_ReadFile(path, size);
}

bool Support_DeleteSaveFile(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(path, sizeof path, name) != 0 || !path[0]) return false;
    return unlink(path) == 0;
}

namespace {
struct AsyncRead {
    char* path;
    LoadSaveReadCallback callback;
    void* value;
};
}  // namespace

static void AsyncReadJob(void* data)
{
    AsyncRead* read = static_cast<AsyncRead*>(data);
    int32_t size = 0;
    uint8_t* block = LoadSave_ReadFile(read->path, &size);
    read->callback(block, size, read->value);  // the callback owns the block
    MEM_FREE(read->path);
    MEM_FREE(read);
}

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* value)
{
    if (!name || !callback || !g_pJobManager) return false;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_BundlePath(path, sizeof path, name) != 0) return false;
    AsyncRead* read = static_cast<AsyncRead*>(MEM_ALLOC_CLEAR(sizeof(AsyncRead)));
    if (!read) return false;
    read->path = MemoryManager_Strdup(path);
    read->callback = callback;
    read->value = value;
    if (!read->path || g_pJobManager->AddJob(AsyncReadJob, read, -1, nullptr, 0, false) < 0) {
        if (read->path) MEM_FREE(read->path);
        MEM_FREE(read);
        return false;
    }
    return true;
}
