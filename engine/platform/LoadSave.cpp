#include "platform/LoadSave.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/MemoryManager.h"
#include "platform/SharedRunnerBlock.h"
#include "sys/os/OsFiles.h"
#include "sys/os/OsServices.h"

LoadSaveAllowList g_LoadSaveReadAllowList;
LoadSaveAllowList g_LoadSaveWriteAllowList;

static std::string s_bundleFolder;
static std::string s_saveFolder;
static std::string s_saveWorkingDirectory;
static bool s_saveWorkingDirectorySet = false;
static std::string s_parentWorkingDirectory;  // empty: not started by another game
static bool s_sandboxOff = false;

// ---- Allow lists -----------------------------------------------------------

// Guards both lists: native extensions add and test entries from their threads.
static std::mutex s_allowMutex;

void LoadSave_AddAllowed(LoadSaveAllowList* list, const char* text, bool prefix)
{
    if (!list || !text || !*text) return;
    std::lock_guard<std::mutex> lock(s_allowMutex);
    list->entries.push_back({text, prefix});
}

void LoadSave_ClearAllowed(LoadSaveAllowList* list)
{
    if (!list) return;
    std::lock_guard<std::mutex> lock(s_allowMutex);
    list->entries.clear();
}

std::vector<LoadSaveAllowEntry> LoadSave_AllowedEntries(const LoadSaveAllowList* list)
{
    if (!list) return {};
    std::lock_guard<std::mutex> lock(s_allowMutex);
    return list->entries;
}

// The entry's text begins the name exactly and ends there or at a separator
// (its own last character, or the name's next one).
static bool PrefixAllows(const std::string& entry, const char* name)
{
    const size_t n = entry.size();
    if (strncmp(entry.c_str(), name, n) != 0) return false;
    return entry.back() == '/' || name[n] == '\0' || name[n] == '/';
}

// One code point of UTF-8 text at *p (continuation bytes taken as they come).
static wint_t NextCodePoint(const unsigned char*& p)
{
    unsigned char lead = *p++;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    wint_t c = extra == 3 ? (lead & 0x07) : extra == 2 ? (lead & 0x0F) : extra == 1 ? (lead & 0x1F) : lead;
    for (; extra > 0 && *p; --extra) c = (c << 6) | (*p++ & 0x3F);
    return c;
}

// Lower case by the Unicode tables whatever the process locale is.
static wint_t LowerCodePoint(wint_t c)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8 ? towlower_l(c, utf8) : towlower(c);
}

static bool WholeNameAllows(const std::string& entry, const char* name)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(entry.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(name);
    while (*a && *b)
        if (LowerCodePoint(NextCodePoint(a)) != LowerCodePoint(NextCodePoint(b))) return false;
    return *a == '\0' && *b == '\0';
}

bool LoadSave_IsCoveredByPrefix(const LoadSaveAllowList* list, const char* name)
{
    if (!list || !name) return false;
    std::lock_guard<std::mutex> lock(s_allowMutex);
    for (const LoadSaveAllowEntry& e : list->entries)
        if (e.prefix && PrefixAllows(e.text, name)) return true;
    return false;
}

bool LoadSave_MatchAllowedList(const LoadSaveAllowList* list, const char* name)
{
    if (!list || !name) return false;
    std::lock_guard<std::mutex> lock(s_allowMutex);
    for (const LoadSaveAllowEntry& e : list->entries)
        if (e.prefix ? PrefixAllows(e.text, name) : WholeNameAllows(e.text, name)) return true;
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

static std::string AbsoluteParts(const char* name, bool* climbed);

void LoadSave_SetWorkingDirectory(const char* folder)
{
    s_saveWorkingDirectorySet = folder && *folder;
    s_saveWorkingDirectory = s_saveWorkingDirectorySet ? folder : "";
    s_parentWorkingDirectory.clear();
    const char* parent = getenv(PARENT_WORKING_DIR_VARIABLE);
    bool climbed = false;
    if (s_saveWorkingDirectorySet && parent && parent[0] == '/') {
        std::string normal = AbsoluteParts(parent, &climbed);
        if (normal != "/") s_parentWorkingDirectory = WithTrailingSlash(normal.c_str());
    }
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

// An absolute name outside the game's folder and the working folder (by its
// spelling and with links followed): when an allowed list lets it through
// (the player picked it in a file dialog) or the sandbox is off, it is used
// where it is, also when the runner was started from a folder above it (the
// home folder a desktop launcher starts in). Mapped as a name inside the
// current folder, it would be taken into the game's folder or the save area
// under its whole path: another file, or none.
static bool InFolderAnyWay(const std::string& a, const std::string& folder)
{
    if (folder.empty()) return false;
    if (FolderRest(a, folder) != std::string::npos) return true;
    std::string realName, realFolder;
    return RealPath(a, &realName) && RealPath(folder, &realFolder) &&
           FolderRest(realName, realFolder) != std::string::npos;
}

static bool OutsideGameFolders(const char* name, const std::string& a)
{
    return name[0] == '/' && !InFolderAnyWay(a, s_bundleFolder) &&
           !(s_saveWorkingDirectorySet && InFolderAnyWay(a, s_saveWorkingDirectory));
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
    } else if ((s_sandboxOff || LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, a.c_str())) &&
               OutsideGameFolders(name, a)) {
        // Chosen by the player, or the sandbox is off: read where it is (below).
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
    } else if ((s_sandboxOff || (allowed && !InFolderAnyWay(a, s_parentWorkingDirectory))) &&
               OutsideGameFolders(name, a)) {
        // Chosen by the player, or the sandbox is off: written where it is (below).
    } else {
        // A path in both the current folder and the working folder (one lies
        // in the other, as when the game is started from a folder above its
        // own) is mapped by the deeper one: a file of the game's folder then
        // has the save path its bare name has, where the existing-file rule
        // finds it again.
        const size_t inCurrent = CurrentFolderRest(a, name[0] != '/');
        const size_t inWorking =
            s_saveWorkingDirectorySet ? FolderRest(a, s_saveWorkingDirectory) : std::string::npos;
        rest = inCurrent == std::string::npos   ? inWorking
               : inWorking == std::string::npos ? inCurrent
                                                : std::max(inCurrent, inWorking);
        if (rest != std::string::npos) {
            mapped = s_saveFolder + a.substr(rest);
        } else if (FolderRest(a, s_parentWorkingDirectory) != std::string::npos) {
            // The working folder of the game that started this one: written
            // where it is, while its links keep it there.
            int result = StoreInside(out, outSize, a, s_parentWorkingDirectory, "parent game's working folder");
            if (result == 0 && out[0] && allowed)
                ErrorConsole_Output("Warning! Save location - redirected to  parent app working dir: '%s'\n", out);
            return result;
        }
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

// ---- Contained opens --------------------------------------------------------

// The area (save folder or game folder; the deeper one when they nest) that
// the mapped path lies in, and the rest of the path after it ("" for the
// folder itself). False for a path in neither.
static bool AreaOf(const std::string& path, std::string* folder, std::string* rest)
{
    folder->clear();
    for (const std::string* area : {&s_saveFolder, &s_bundleFolder}) {
        size_t at = FolderRest(path, *area);
        if (at == std::string::npos || area->size() <= folder->size()) continue;
        *folder = *area;
        *rest = path.substr(at);
    }
    while (!rest->empty() && rest->back() == '/') rest->pop_back();
    return !folder->empty();
}

// openat2 below dirFd: no part of the name, no link on the way, may lead out.
static int OpenBeneath(int dirFd, const char* rest, int flags, int mode)
{
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? static_cast<uint64_t>(mode) : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do {
        fd = syscall(SYS_openat2, dirFd, *rest ? rest : ".", &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return static_cast<int>(fd);
}

// A name that ends in a separator names a folder, never a file.
static bool EndsWithSeparator(const char* path)
{
    const size_t n = path ? strlen(path) : 0;
    return n > 0 && path[n - 1] == '/';
}

static void ReportEscape(const std::string& path)
{
    ErrorConsole_Output("Error! not allowing file operation with filename '%s': a link leads out of its folder.\n",
                        path.c_str());
}

// The area's folder, made first when asked (the save area appears on its first write).
static int OpenAreaFolder(const std::string& folder, bool make)
{
    int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && make && errno == ENOENT && Support_CreateDirectoryTree(folder.c_str()))
        fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// The folder that holds the path's last part, opened beneath its area (or
// plainly outside both areas), and that last part. -1 for an area folder itself.
static int OpenParent(const std::string& path, bool make, std::string* last)
{
    std::string folder, rest;
    size_t cut = path.rfind('/');
    if (!AreaOf(path, &folder, &rest)) {
        if (cut == std::string::npos) return -1;
        *last = path.substr(cut + 1);
        return open(cut == 0 ? "/" : path.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (rest.empty()) return -1;
    const int areaFd = OpenAreaFolder(folder, make);
    if (areaFd < 0) return -1;
    cut = rest.rfind('/');
    *last = cut == std::string::npos ? rest : rest.substr(cut + 1);
    const std::string parent = cut == std::string::npos ? "" : rest.substr(0, cut);
    const int fd = OpenBeneath(areaFd, parent.c_str(), O_PATH | O_DIRECTORY, 0);
    const int saved = errno;
    close(areaFd);
    if (fd < 0 && saved == EXDEV) ReportEscape(path);
    errno = saved;
    return fd;
}

int LoadSave_OpenContained(const char* path, int flags, int mode)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string folder, rest;
    if (!AreaOf(path, &folder, &rest)) return open(path, flags | O_CLOEXEC, mode);
    // The separator stays on the part below the area, as on a path outside
    // both: "a.txt/" is no way to the file a.txt (ENOTDIR), nor one to make.
    if (!rest.empty() && EndsWithSeparator(path)) rest += '/';
    const int areaFd = OpenAreaFolder(folder, (flags & O_CREAT) != 0);
    if (areaFd < 0) return -1;
    const int fd = OpenBeneath(areaFd, rest.c_str(), flags, mode);
    const int saved = errno;
    close(areaFd);
    if (fd < 0 && saved == EXDEV) ReportEscape(path);
    errno = saved;
    return fd;
}

bool LoadSave_UnlinkContained(const char* path)
{
    std::string last;
    const int parent = path ? OpenParent(path, false, &last) : -1;
    if (parent < 0) return false;
    const bool ok = unlinkat(parent, last.c_str(), 0) == 0;
    close(parent);
    return ok;
}

bool LoadSave_RenameContained(const char* oldPath, const char* newPath, bool replace)
{
    if (!oldPath || !newPath) return false;
    std::string oldLast, newLast;
    const int from = OpenParent(oldPath, false, &oldLast);
    const int to = from < 0 ? -1 : OpenParent(newPath, true, &newLast);
    bool ok = false;
    // As rename(2): a name ending in a separator is a folder's, and a file is
    // not renamed to or from it.
    struct stat st;
    const bool folderNames = EndsWithSeparator(oldPath) || EndsWithSeparator(newPath);
    if (to >= 0 && folderNames && fstatat(from, oldLast.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Nothing to rename; errno says why.
    } else if (to >= 0 && folderNames && !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
    } else if (to >= 0 && replace) {
        ok = renameat(from, oldLast.c_str(), to, newLast.c_str()) == 0;
    } else if (to >= 0) {
        ok = renameat2(from, oldLast.c_str(), to, newLast.c_str(), RENAME_NOREPLACE) == 0;
        // A file system without the flag: look first, then rename.
        if (!ok && errno == EINVAL && fstatat(to, newLast.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            ok = renameat(from, oldLast.c_str(), to, newLast.c_str()) == 0;
        // The new name is the file's own name ("a.txt" to "./a.txt"): as
        // rename(2), there is nothing to do, and the file has that name.
        struct stat fromSt, toSt;
        if (!ok && errno == EEXIST && oldLast == newLast && fstat(from, &fromSt) == 0 && fstat(to, &toSt) == 0 &&
            fromSt.st_dev == toSt.st_dev && fromSt.st_ino == toSt.st_ino)
            ok = true;
    }
    if (from >= 0) close(from);
    if (to >= 0) close(to);
    return ok;
}

bool LoadSave_MakeFolderContained(const char* path)
{
    if (!path || !*path) return false;
    std::string folder, rest;
    if (!AreaOf(path, &folder, &rest)) return Support_CreateDirectoryTree(path);
    int fd = OpenAreaFolder(folder, true);
    // One part at a time, each opened beneath the area before the next is made in it.
    size_t at = 0;
    while (fd >= 0 && at < rest.size()) {
        size_t next = rest.find('/', at);
        if (next == std::string::npos) next = rest.size();
        const std::string part = rest.substr(at, next - at);
        at = next + 1;
        if (part.empty()) continue;
        if (mkdirat(fd, part.c_str(), 0755) != 0 && errno != EEXIST) {
            close(fd);
            return false;
        }
        const int child = OpenBeneath(fd, part.c_str(), O_PATH | O_DIRECTORY, 0);
        if (child < 0 && errno == EXDEV) ReportEscape(path);
        close(fd);
        fd = child;
    }
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool LoadSave_DestroyFolderContained(const char* path)
{
    std::string last;
    const int parent = path ? OpenParent(path, false, &last) : -1;
    if (parent < 0) return false;
    const bool ok = Support_DestroyDirectoryAt(parent, last.c_str());
    close(parent);
    return ok;
}

bool LoadSave_DirectoryExists(const char* path)
{
    const int fd = LoadSave_OpenContained(path, O_PATH | O_DIRECTORY);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// ---- Whole files -----------------------------------------------------------

FILE* LoadSave_OpenFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode) return nullptr;
    const bool plus = strchr(mode, '+') != nullptr;
    const bool readOnly = mode[0] != 'w' && mode[0] != 'a' && !plus;
    int flags;
    if (mode[0] == 'w') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (mode[0] == 'a') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    else flags = plus ? O_RDWR : O_RDONLY;
    // A FIFO named where a file is expected would hold a plain open until its
    // other end opens: the open never waits, and a FIFO is refused. A read
    // takes regular files only: a device may never end, a folder holds no bytes.
    const int fd = LoadSave_OpenContained(path, flags | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENXIO: a socket, a device with nothing behind it, a FIFO without a reader.
        const int saved = errno;
        if (saved == ENXIO) ErrorConsole_Output("LoadSave: '%s' is not a regular file\n", path);
        else if (readOnly && saved != ENOENT && saved != ENOTDIR && saved != EXDEV)
            ErrorConsole_Output("LoadSave: could not read '%s': %s\n", path, strerror(saved));
        errno = saved;
        return nullptr;
    }
    struct stat st = {};
    const bool statted = fstat(fd, &st) == 0;
    const bool refused = statted && (S_ISFIFO(st.st_mode) || (readOnly && !S_ISREG(st.st_mode)));
    if (!statted || refused || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        if (refused && S_ISDIR(st.st_mode)) ErrorConsole_Output("LoadSave: '%s' is a directory, not a file\n", path);
        else if (refused) ErrorConsole_Output("LoadSave: '%s' is not a regular file\n", path);
        close(fd);
        errno = refused && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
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
    LoadSave_MakeFolderContained(folder.c_str());
}

bool LoadSave_WriteFile(const char* name, const void* bytes, int64_t count)
{
    if (count < 0 || (count > 0 && !bytes)) return false;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(path, sizeof path, name) != 0 || !path[0]) return false;
    if (EndsWithSeparator(path)) {
        ErrorConsole_Output("Error! '%s' names a folder, not a file; nothing written\n", path);
        return false;
    }
    LoadSave_CreateDirectoryForFile(path);
    FILE* f = LoadSave_OpenFile(path, "wb");
    if (!f) return false;
    size_t written = count > 0 ? fwrite(bytes, 1, static_cast<size_t>(count), f) : 0;
    bool closed = fclose(f) == 0;
    return closed && static_cast<int64_t>(written) == count;
}

ssize_t (*g_pLoadSaveWriteCall)(int fd, const void* bytes, size_t count) = ::write;

namespace {

// Names tried for the temporary of one write before it is given up.
constexpr int kTemporaryNameTries = 64;

bool WriteAllBytes(int fd, const uint8_t* bytes, int64_t count)
{
    while (count > 0) {
        const size_t chunk = static_cast<size_t>(count < (1 << 30) ? count : (1 << 30));
        const ssize_t n = g_pLoadSaveWriteCall(fd, bytes, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

// Flushes the folder's entry of a renamed file (best effort: some file
// systems refuse fsync on folders).
void SyncParentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool LoadSave_WriteFileAtomic(const char* name, const void* bytes, int64_t count)
{
    if (count < 0 || (count > 0 && !bytes)) return false;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(path, sizeof path, name) != 0 || !path[0]) return false;
    // The save folder itself (its own name, or a name that comes back to it)
    // is no file, and the temporary beside it would lie outside the area.
    std::string area, rest;
    if (AreaOf(path, &area, &rest) && rest.empty()) {
        ErrorConsole_Output("Error! '%s' names the folder of the save area, not a file; nothing written\n", path);
        return false;
    }
    // Nor is a name ending in a separator one: the folders made for it would
    // hold the temporary, and a folder of the file's name would be left.
    if (EndsWithSeparator(path)) {
        ErrorConsole_Output("Error! '%s' names a folder, not a file; nothing written\n", path);
        return false;
    }
    // What holds the name now: a FIFO, device or socket there is no file to
    // replace, and one renamed over would vanish from under its users.
    struct stat old {};
    bool replaces = false;
    if (const int oldFd = LoadSave_OpenContained(path, O_PATH); oldFd >= 0) {
        replaces = fstat(oldFd, &old) == 0;
        close(oldFd);
    }
    if (replaces && !S_ISREG(old.st_mode)) {
        ErrorConsole_Output("Error! '%s' is not a regular file; nothing written\n", path);
        return false;
    }
    // A file the player may not write (made read-only to keep it) stays as
    // it is, as a write straight into it would: moved over, it would not.
    if (replaces) {
        const int probe = LoadSave_OpenContained(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
        if (probe < 0 && (errno == EACCES || errno == EPERM)) {
            ErrorConsole_Output("Error! could not write '%s': %s\n", path, strerror(errno));
            return false;
        }
        if (probe >= 0) close(probe);
    }
    LoadSave_CreateDirectoryForFile(path);
    // A name of its own per process and attempt, created exclusively beside
    // the target. The target's name is cut where the temporary's would pass
    // the file system's limit for one name (the target itself may be that long).
    // A name already taken is a temporary left by a run that stopped in the
    // middle of a write under the same process id (each run of a game in a
    // process namespace of its own has the same one): the next attempt's
    // name is tried.
    static std::atomic<int> s_attempt{0};
    const std::string target = path;
    const size_t base = target.rfind('/') + 1;
    std::string temporaryName;
    int fd = -1;
    for (int tries = 0; tries < kTemporaryNameTries && fd < 0; ++tries) {
        char suffix[64];
        snprintf(suffix, sizeof suffix, ".tmp%d.%d", static_cast<int>(getpid()), ++s_attempt);
        const size_t keep = std::min(target.size() - base, static_cast<size_t>(NAME_MAX) - strlen(suffix));
        temporaryName = target.substr(0, base + keep) + suffix;
        fd = LoadSave_OpenContained(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    const char* temporary = temporaryName.c_str();
    if (fd < 0) {
        ErrorConsole_Output("Error! could not write '%s': %s\n", path, strerror(errno));
        return false;
    }
    // The new file keeps the permission bits of the file it replaces: made
    // afresh, it would have the default ones (a private file made readable).
    if (replaces && fchmod(fd, old.st_mode & 0777) != 0)
        ErrorConsole_Output("LoadSave: '%s' could not keep the permissions of the file it replaces\n", path);
    bool ok = WriteAllBytes(fd, static_cast<const uint8_t*>(bytes), count);
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && LoadSave_RenameContained(temporary, path);
    if (!ok) {
        ErrorConsole_Output("Error! could not write '%s': %s\n", path, strerror(errno));
        LoadSave_UnlinkContained(temporary);
        return false;
    }
    SyncParentFolder(path);
    return true;
}

bool LoadSave_FileExists(const char* path)
{
    // Looked at, not opened for reading: a file the player may write but not
    // read is there, and taken for missing it would be written over by a
    // record that holds only what was added to it.
    const int fd = LoadSave_OpenContained(path, O_PATH);
    if (fd < 0) return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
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

uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, int32_t* size)
{
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
    return LoadSave_ReadBundleFile(name, size);
}

bool Support_DeleteSaveFile(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(path, sizeof path, name) != 0 || !path[0]) return false;
    return LoadSave_UnlinkContained(path);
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
