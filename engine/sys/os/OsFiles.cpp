/*
 * Splits path texts and works on folders and files through POSIX calls. Text results are blocks
 * made by DupText, even the empty ones, so a caller can free them all alike, except the pointer
 * from Support_GetTempDirectory, which stays owned here. Splitting accepts both separators, while
 * the folder functions cut only at "/". Tree creation climbs to an existing parent and makes
 * folders on the way back; removal goes down through open descriptors and deletes on the way up.
 */
#include "sys/os/OsFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/SysHost_Names.h"

// Copies exactly length bytes, so text need not end there. Null when the allocation fails, which
// its callers pass on.
static char* DupText(const char* text, size_t length)
{
    char* p = static_cast<char*>(MEM_ALLOC(length + 1));
    if (!p) return nullptr;
    if (length) memcpy(p, text, length);
    p[length] = '\0';
    return p;
}

// Index of the last "\" or "/" in text, or -1. Both are ASCII, so a byte scan
// never stops inside a multi-byte UTF-8 character.
static long LastSeparator(const char* text)
{
    long last = -1;
    for (long i = 0; text[i]; ++i)
        if (text[i] == '/' || text[i] == '\\') last = i;
    return last;
}

char* Support_ExtractPath(const char* path, bool withSeparator)
{
    if (!path) return DupText("", 0);
    long sep = LastSeparator(path);
    if (sep < 0) return DupText("", 0);
    // For "/file" sep is 0: the kept separator gives "/", otherwise the length is 0 and the text
    // is empty.
    long length = withSeparator ? sep + 1 : sep;
    if (length <= 0) return DupText("", 0);
    return DupText(path, static_cast<size_t>(length));
}

char* Support_ExtractExt(const char* name)
{
    if (!name) return DupText("", 0);
    const char* dot = strrchr(name, '.');
    if (!dot) return DupText("", 0);
    return DupText(dot, strlen(dot));
}

char* Support_FileName(const char* path)
{
    if (!path) return DupText("", 0);
    long sep = LastSeparator(path);
    // Without a separator sep is -1, so rest is path itself; "a/b/" gives an empty text.
    const char* rest = path + sep + 1;
    return DupText(rest, strlen(rest));
}

char* Support_FileDrive(const char* path)
{
    if (path && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':')
        return DupText(path, 2);
    return DupText("", 0);
}

bool Support_FileExists(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

bool Support_DirectoryExists(const char* path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    return S_ISDIR(st.st_mode);
}

bool Support_CreateDirectory(const char* path)
{
    return path && mkdir(path, 0777) == 0;
}

bool Support_CreateDirectoryTree(const char* path)
{
    if (!path || !*path) return false;
    std::string p = path;
    while (p.size() >= 2 && p.back() == '/') p.pop_back();
    if (p == "/" || Support_DirectoryExists(p.c_str())) return true;

    // A name without any separator has no parent to anchor it.
    size_t cut = p.rfind('/');
    if (cut == std::string::npos) return false;
    // For "/a" the cut is 0 and substr would give an empty parent, which the recursive call
    // refuses.
    std::string parent = cut == 0 ? std::string("/") : p.substr(0, cut);
    if (!Support_CreateDirectoryTree(parent.c_str())) return false;
    if (mkdir(p.c_str(), 0777) == 0) return true;
    // Someone else may have created the folder since the check above; a file of that name still
    // fails.
    return errno == EEXIST && Support_DirectoryExists(p.c_str());
}

// Empties the folder open as dirFd (which the caller owns) and everything below
// it. Entries are examined without following links: a link is unlinked itself.
static bool EmptyDirectoryAt(int dirFd)
{
    // closedir also closes the descriptor behind the stream, so the walk uses a duplicate and
    // dirFd stays valid for the *at calls.
    int walkFd = dup(dirFd);
    if (walkFd < 0) return false;
    DIR* dir = fdopendir(walkFd);
    if (!dir) {
        close(walkFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        // readdir returns null both at the end and on an error; only errno tells them apart.
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;

        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            // If the entry became a link after fstatat, O_NOFOLLOW makes this fail instead of
            // emptying a folder elsewhere.
            int childFd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                ok = false;
                break;
            }
            ok = EmptyDirectoryAt(childFd);
            close(childFd);
            // A folder can only be removed once empty, so its contents go first. A failure stops
            // the walk, and what was already deleted stays deleted.
            if (ok) ok = unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
        } else {
            ok = unlinkat(dirFd, name, 0) == 0;
        }
    }
    closedir(dir);
    return ok;
}

bool Support_DestroyDirectoryAt(int parentFd, const char* name)
{
    if (!name || !*name) return false;
    // O_NOFOLLOW refuses a target that is itself a symbolic link.
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = EmptyDirectoryAt(fd);
    close(fd);
    return ok && unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

bool Support_DestroyDirectory(const char* path)
{
    if (!path || !*path) return false;
    // Trailing slashes must go: "link/" would resolve through the link in spite of O_NOFOLLOW.
    std::string p = path;
    while (p.size() >= 2 && p.back() == '/') p.pop_back();
    return Support_DestroyDirectoryAt(AT_FDCWD, p.c_str());
}

int Support_RenameFile(const char* oldPath, const char* newPath)
{
    if (!oldPath || !newPath) return -1;
    return rename(oldPath, newPath) == 0 ? 0 : -1;
}

static char* s_tempDirectory = nullptr;
static char* s_tempDirectoryCopy = nullptr;

const char* Support_GetTempDirectory()
{
    const char* env = getenv("TMPDIR");
    if (!env || !*env) env = "/tmp";
    size_t length = strlen(env);
    // Each call reads the variable again and frees both old copies, so a pointer returned earlier
    // is no longer valid.
    if (s_tempDirectory) MEM_FREE(s_tempDirectory);
    s_tempDirectory = DupText(env, length);
    if (s_tempDirectoryCopy) MEM_FREE(s_tempDirectoryCopy);
    s_tempDirectoryCopy = DupText(env, length);
    return s_tempDirectoryCopy;
}

char* Support_GetTempDirectoryCopy()
{
    if (!s_tempDirectoryCopy) return nullptr;
    return DupText(s_tempDirectoryCopy, strlen(s_tempDirectoryCopy));
}

char* Support_GetCurrentDirectory()
{
    // With a null buffer getcwd allocates with malloc, hence free below and a copy from the memory
    // manager for the caller.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return nullptr;
    char* result = DupText(cwd, strlen(cwd));
    free(cwd);
    return result;
}
