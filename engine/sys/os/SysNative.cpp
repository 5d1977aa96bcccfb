#include "sys/os/SysNative.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

#if defined(__aarch64__)
constexpr uint32_t kOwnElfMachine = 183;
#else
constexpr uint32_t kOwnElfMachine = 62;
#endif
constexpr uint32_t kOwnPeMachine = 0x8664;

bool NativeHasDotDot(const char* path)
{
    for (const char* p = path; *p;) {
        const char* end = strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

std::string NativeResolved(const std::string& folder)
{
    char buffer[PATH_MAX];
    if (!realpath(folder.c_str(), buffer)) return folder;
    return buffer;
}

bool NativeReadAt(FILE* f, long at, void* out, size_t n)
{
    return fseek(f, at, SEEK_SET) == 0 && fread(out, 1, n, f) == n;
}

std::string NativePeReport(FILE* f, uint64_t size)
{
    uint32_t offset = 0;
    if (!NativeReadAt(f, 60, &offset, 4)) return "Couldn't read the PE offset from the file.";
    uint32_t signature = 0;
    char line[256];
    if (uint64_t{offset} + 18 >= size || !NativeReadAt(f, offset, &signature, 4)) {
        snprintf(line, sizeof line,
                 "The file is not a valid DLL (file size of %lluB is too small to fit a PE header at reported "
                 "offset %u).",
                 static_cast<unsigned long long>(size), offset);
        return line;
    }
    if (signature != 0x00004550) {
        snprintf(line, sizeof line,
                 "The file is not a valid DLL (expected PE header at offset %u to start with 0x00004550, got 0x%08x).",
                 offset, signature);
        return line;
    }
    uint16_t machine = 0;
    if (!NativeReadAt(f, offset + 4, &machine, 2)) return "Couldn't check the PE signature for the file.";
    // A Windows library never loads here, whatever its machine: one of the
    // game's own type is told for what it is (no mismatch of types).
    if (machine == kOwnPeMachine) {
        snprintf(line, sizeof line,
                 "The file is a Windows DLL (type %u, %s): a library for this system is an ELF shared object of "
                 "type %u (%s).",
                 machine, SysNative_PeMachineName(machine), kOwnElfMachine, SysNative_ElfMachineName(kOwnElfMachine));
        return line;
    }
    const bool known = machine == 332 || machine == 512 || machine == 34404 || machine == 43620;
    snprintf(line, sizeof line, "%s mismatch - DLL is type %u (%s), game is type %u (%s).",
             known ? "Machine type" : "Possible machine type", machine, SysNative_PeMachineName(machine),
             kOwnPeMachine, SysNative_PeMachineName(kOwnPeMachine));
    return line;
}

std::string NativeElfReport(FILE* f)
{
    uint8_t ident[20];
    if (!NativeReadAt(f, 0, ident, sizeof ident)) return "Couldn't check the ELF header for the file.";
    const uint32_t machine = ident[5] == 2 ? (uint32_t{ident[18]} << 8 | ident[19]) : (ident[19] << 8 | uint32_t{ident[18]});
    if (machine == kOwnElfMachine) return "";
    char line[256];
    snprintf(line, sizeof line, "Machine type mismatch - library is type %u (%s), game is type %u (%s).", machine,
             SysNative_ElfMachineName(machine), kOwnElfMachine, SysNative_ElfMachineName(kOwnElfMachine));
    return line;
}

// The names "/proc/self/fd/N" libraries were opened under. The loader knows
// a library by every name it was opened under for as long as it stays
// loaded, so a number is given to another file only once the library its
// name reached is gone; a file opened again while loaded takes its own name
// again, so the names stay as few as the libraries.
struct NativeName {
    dev_t device;
    ino_t inode;
    std::string object;  // the loader's name of the library the name reached
};
std::map<int, NativeName> s_nativeNames;

std::string NativeFdPath(int n) { return "/proc/self/fd/" + std::to_string(n); }

bool NativeObjectLoaded(const std::string& object)
{
    if (object.empty()) return false;
    struct Search {
        const std::string* object;
        bool found;
    } search{&object, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* user) {
            auto* s = static_cast<Search*>(user);
            s->found = info->dlpi_name && *s->object == info->dlpi_name;
            return s->found ? 1 : 0;
        },
        &search);
    return search.found;
}

bool NativeNameTaken(int n)
{
    const auto it = s_nativeNames.find(n);
    // A name whose library is not known (no object name) is never given again.
    return it != s_nativeNames.end() && (it->second.object.empty() || NativeObjectLoaded(it->second.object));
}

// The name the file's library is loaded under, when it is loaded under a
// name of ours.
const std::string* NativeLoadedNameOf(const struct stat& st)
{
    for (const auto& [n, name] : s_nativeNames)
        if (name.device == st.st_dev && name.inode == st.st_ino && name.object == NativeFdPath(n) &&
            NativeObjectLoaded(name.object))
            return &name.object;
    return nullptr;
}

// Argument i of a mixed call: the double or the text in its position.
template <typename R, int N, typename... Done>
R NativeMixed(void* entry, uint32_t mask, const double* d, const char* const* t, Done... done)
{
    constexpr int i = sizeof...(Done);
    if constexpr (i == N) {
        return reinterpret_cast<R (*)(Done...)>(entry)(done...);
    } else {
        if (mask & (1u << i)) return NativeMixed<R, N>(entry, mask, d, t, done..., t[i]);
        return NativeMixed<R, N>(entry, mask, d, t, done..., d[i]);
    }
}

template <typename R, size_t... I>
R NativeNumbers(void* entry, const double* d, std::index_sequence<I...>)
{
    return reinterpret_cast<R (*)(decltype(I, 0.0)...)>(entry)(d[I]...);
}

template <typename R, size_t... N>
R NativeNumbersOf(void* entry, int32_t count, const double* d, std::index_sequence<N...>)
{
    R result{};
    ((count == static_cast<int32_t>(N) ? (result = NativeNumbers<R>(entry, d, std::make_index_sequence<N>{}), 0) : 0),
     ...);
    return result;
}

template <typename R>
R NativeCallAs(void* entry, int32_t count, uint32_t mask, const double* d, const char* const* t)
{
    switch (count) {
    case 0: return NativeMixed<R, 0>(entry, mask, d, t);
    case 1: return NativeMixed<R, 1>(entry, mask, d, t);
    case 2: return NativeMixed<R, 2>(entry, mask, d, t);
    case 3: return NativeMixed<R, 3>(entry, mask, d, t);
    case 4: return NativeMixed<R, 4>(entry, mask, d, t);
    default: return NativeNumbersOf<R>(entry, count, d, std::make_index_sequence<17>{});
    }
}

// ---- Libraries a library needs from beside it ----
//
// A library is loaded through its checked descriptor, so the loader knows it
// as "/proc/self/fd/N" and its run path's "$ORIGIN" names that folder, where
// no file lies. The libraries it needs that its run path finds in its own
// folder (or below) are loaded first, each the same way: the loader then
// takes them by their names (sonames) instead of looking for files.

constexpr int kNativeMostDepth = 8;               // libraries loaded for one another
constexpr size_t kNativeMostDynamic = 4096;       // entries read of a dynamic section
constexpr uint64_t kNativeMostStrings = 1 << 20;  // bytes read of its string table

bool NativePread(int fd, uint64_t size, uint64_t at, void* out, size_t n)
{
    return at <= size && n <= size - at && pread(fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

// The folders of a run path that start at the library's own ("$ORIGIN" or
// "${ORIGIN}", alone or followed by "/...").
std::vector<std::string> NativeOriginFolders(const std::string& runPath, const std::string& folder)
{
    std::vector<std::string> folders;
    for (size_t at = 0; at <= runPath.size();) {
        size_t end = runPath.find(':', at);
        if (end == std::string::npos) end = runPath.size();
        const std::string entry = runPath.substr(at, end - at);
        at = end + 1;
        for (const char* origin : {"$ORIGIN", "${ORIGIN}"}) {
            const size_t n = strlen(origin);
            if (entry.compare(0, n, origin) == 0 && (entry.size() == n || entry[n] == '/')) {
                folders.push_back(folder + entry.substr(n));
                break;
            }
        }
    }
    return folders;
}

// The files of the libraries an ELF shared object of this machine's class
// needs that its run path finds from its own folder, in the order of its
// needs; read from the descriptor. Nothing for a file that is no such object.
std::vector<std::string> NativeOriginDependencies(int fd, uint64_t size, const std::string& folder)
{
    std::vector<std::string> found;
    ElfW(Ehdr) header{};
    if (!NativePread(fd, size, 0, &header, sizeof header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0)
        return found;
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!NativePread(fd, size, header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) return found;
    const ElfW(Phdr)* dynamic = nullptr;
    for (const ElfW(Phdr)& p : segments)
        if (p.p_type == PT_DYNAMIC) dynamic = &p;
    if (!dynamic) return found;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(dynamic->p_filesz / sizeof(ElfW(Dyn)), kNativeMostDynamic));
    std::vector<ElfW(Dyn)> entries(count);
    if (count == 0 || !NativePread(fd, size, dynamic->p_offset, entries.data(), count * sizeof(ElfW(Dyn)))) return found;
    uint64_t table = 0, tableSize = 0;
    int64_t runPath = -1, oldRunPath = -1;
    std::vector<uint64_t> needed;
    for (const ElfW(Dyn)& d : entries) {
        if (d.d_tag == DT_NULL) break;
        if (d.d_tag == DT_STRTAB) table = d.d_un.d_ptr;
        if (d.d_tag == DT_STRSZ) tableSize = d.d_un.d_val;
        if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
        if (d.d_tag == DT_RUNPATH) runPath = static_cast<int64_t>(d.d_un.d_val);
        if (d.d_tag == DT_RPATH) oldRunPath = static_cast<int64_t>(d.d_un.d_val);
    }
    if (runPath < 0) runPath = oldRunPath;  // DT_RPATH counts only without DT_RUNPATH
    if (runPath < 0 || needed.empty() || tableSize == 0 || tableSize > kNativeMostStrings) return found;
    // The string table's bytes in the file: inside a loaded segment's.
    uint64_t tableAt = 0;
    bool placed = false;
    for (const ElfW(Phdr)& p : segments)
        if (p.p_type == PT_LOAD && table >= p.p_vaddr && table - p.p_vaddr < p.p_filesz) {
            tableAt = p.p_offset + (table - p.p_vaddr);
            placed = true;
            break;
        }
    std::vector<char> strings(static_cast<size_t>(tableSize) + 1, 0);
    if (!placed || !NativePread(fd, size, tableAt, strings.data(), static_cast<size_t>(tableSize))) return found;
    auto text = [&](uint64_t at) { return at < tableSize ? std::string(strings.data() + at) : std::string(); };
    const std::vector<std::string> folders = NativeOriginFolders(text(static_cast<uint64_t>(runPath)), folder);
    for (const uint64_t at : needed) {
        const std::string name = text(at);
        if (name.empty() || name.find('/') != std::string::npos) continue;
        for (const std::string& f : folders) {
            const std::string candidate = f + "/" + name;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                found.push_back(candidate);
                break;
            }
        }
    }
    return found;
}

void* NativeOpen(const char* path, const SysNativePlace& place, std::string& why, int depth);

// Loads the libraries the checked file needs from beside it (unless one of
// that name is loaded already); the handles, for closing once the library
// itself holds them.
std::vector<void*> NativeOpenDependencies(int fd, uint64_t size, const std::string& real, const SysNativePlace& place,
                                          int depth)
{
    std::vector<void*> held;
    if (depth >= kNativeMostDepth) return held;
    const std::string folder = real.substr(0, real.rfind('/'));
    for (const std::string& file : NativeOriginDependencies(fd, size, folder)) {
        const std::string name = file.substr(file.rfind('/') + 1);
        if (void* loaded = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(loaded);
            continue;
        }
        std::string ignored;
        if (void* library = NativeOpen(file.c_str(), place, ignored, depth + 1)) held.push_back(library);
    }
    return held;
}

}  // namespace

bool SysNative_IsBelow(const std::string& path, std::string folder)
{
    if (folder.empty()) return false;
    if (folder.back() != '/') folder += '/';
    return path.compare(0, folder.size(), folder) == 0;
}

void* SysNative_Open(const char* path, const SysNativePlace& place, std::string& why)
{
    return NativeOpen(path, place, why, 0);
}

namespace {

void* NativeOpen(const char* path, const SysNativePlace& place, std::string& why, int depth)
{
    why.clear();
    if (!path || path[0] != '/' || NativeHasDotDot(path)) {
        why = "not an absolute path without \"..\"";
        return nullptr;
    }
    char real[PATH_MAX];
    if (!realpath(path, real)) {
        why = strerror(errno);
        return nullptr;
    }
    const std::string resolved = real;
    if (!SysNative_IsBelow(resolved, NativeResolved(place.folder))) {
        why = "outside the game's folder";
        return nullptr;
    }
    for (const std::string& refused : place.refused)
        if (SysNative_IsBelow(resolved, NativeResolved(refused))) {
            why = "in a folder native code is not loaded from";
            return nullptr;
        }
    // Not waiting: opening a named pipe to read waits for a writer, for ever
    // (the checks below refuse anything but a regular file).
    const int fd = open(real, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        why = strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        why = "not a regular file with one link that only its owner can change";
        close(fd);
        return nullptr;
    }
    // The same file still loaded under a name of its own: opened again by
    // that name, which the loader answers from its list without a file.
    if (const std::string* name = NativeLoadedNameOf(st)) {
        close(fd);
        if (void* library = dlopen(name->c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
        const char* error = dlerror();
        why = error ? error : "?";
        return nullptr;
    }
    // A name another loaded library still goes by would give that library
    // back: the descriptor moves to a number no loaded library is known by.
    int named = fd;
    while (NativeNameTaken(named)) {
        const int next = fcntl(fd, F_DUPFD_CLOEXEC, named + 1);
        const int error = errno;
        if (named != fd) close(named);
        if (next < 0) {
            why = strerror(error);
            close(fd);
            return nullptr;
        }
        named = next;
    }
    const std::string fdPath = NativeFdPath(named);
    const std::vector<void*> needed = NativeOpenDependencies(fd, static_cast<uint64_t>(st.st_size), resolved, place, depth);
    void* library = dlopen(fdPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* error = library ? nullptr : dlerror();
    if (!library) why = error ? error : "?";
    // The library holds what it took of them; the others go again.
    for (void* n : needed) dlclose(n);
    if (library) {
        // The loader's own name for what it gave back: this one, or another
        // when the file was already loaded otherwise.
        link_map* map = nullptr;
        const char* object = dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name ? map->l_name : "";
        s_nativeNames[named] = {st.st_dev, st.st_ino, object};
    }
    if (named != fd) close(named);
    close(fd);
    return library;
}

}  // namespace

void* SysNative_Symbol(void* library, const char* name)
{
    if (!library || !name) return nullptr;
    void* symbol = dlsym(library, name);
    if (!symbol) return nullptr;
    // Only what the library itself defines: dlsym also searches the libraries
    // it depends on (libc's "system" would be found through any of them).
    link_map* own = nullptr;
    link_map* home = nullptr;
    Dl_info info{};
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || !own ||
        !dladdr1(symbol, &info, reinterpret_cast<void**>(&home), RTLD_DL_LINKMAP) || home != own)
        return nullptr;
    // A data object is no function: a call would jump into its bytes.
    void* entryWord = nullptr;
    if (dladdr1(symbol, &info, &entryWord, RTLD_DL_SYMENT) && entryWord) {
        // The type is the low four bits of st_info in both ELF classes.
        const unsigned type = ELF64_ST_TYPE(static_cast<const ElfW(Sym)*>(entryWord)->st_info);
        if (type == STT_OBJECT || type == STT_TLS || type == STT_COMMON) return nullptr;
    }
    return symbol;
}

void SysNative_Close(void* library)
{
    if (library) dlclose(library);
}

std::string SysNative_FailureReport(const char* path)
{
    struct stat st {};
    if (!path || stat(path, &st) != 0) return "File doesn't exist.";
    if (S_ISDIR(st.st_mode)) return "Path points to a directory, not a file.";
    // Only a regular file is opened: opening a pipe waits for its writer, for ever.
    if (!S_ISREG(st.st_mode)) return "Couldn't open the file for inspection.";
    FILE* f = fopen(path, "rb");
    if (!f) return "Couldn't open the file for inspection.";
    std::string report;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint16_t head[2] = {};
    if (size == 0) {
        report = "The file is empty.";
    } else if (size <= 64) {
        report = "The file is too small to be a valid DLL.";
    } else if (!NativeReadAt(f, 0, head, 4)) {
        report = "Couldn't check the PE signature for the file.";
    } else if (head[0] == 0x5A4D) {
        report = NativePeReport(f, size);
    } else if (head[0] == 0x457F && head[1] == 0x464C) {
        report = NativeElfReport(f);
    } else {
        char line[160];
        snprintf(line, sizeof line, "The file is not a shared library (expected an ELF signature, got 0x%04x%04x).",
                 head[1], head[0]);
        report = line;
    }
    fclose(f);
    return report;
}

const char* SysNative_ElfMachineName(uint32_t machine)
{
    static const std::pair<uint32_t, const char*> kNames[] = {
        {2, "SPARC"}, {3, "x86/I386"}, {8, "MIPS"},    {20, "PowerPC"},  {21, "PowerPC64"}, {22, "S390"},
        {40, "ARM"},  {43, "SPARCV9"}, {50, "IA64"},   {62, "x86-64"},   {183, "AArch64"},  {243, "RISC-V"},
        {258, "LoongArch"}};
    for (const auto& [value, name] : kNames)
        if (value == machine) return name;
    return "Unknown";
}

const char* SysNative_PeMachineName(uint32_t machine)
{
    static const std::pair<uint32_t, const char*> kNames[] = {
        {0x0001, "TARGET_HOST"}, {0x014C, "x86/I386"},  {0x0162, "R3000"},     {0x0166, "R4000"},
        {0x0168, "R10000"},      {0x0169, "WCEMIPSV2"}, {0x0184, "ALPHA"},     {0x01A2, "SH3"},
        {0x01A3, "SH3DSP"},      {0x01A4, "SH3E"},      {0x01A6, "SH4"},       {0x01A8, "SH5"},
        {0x01C0, "ARM"},         {0x01C2, "THUMB"},     {0x01C4, "ARMNT"},     {0x01D3, "AM33"},
        {0x01F0, "POWERPC"},     {0x01F1, "POWERPCFP"}, {0x0200, "IA64"},      {0x0266, "MIPS16"},
        {0x0284, "ALPHA64"},     {0x0366, "MIPSFPU"},   {0x0466, "MIPSFPU16"}, {0x0520, "TRICORE"},
        {0x0CEF, "CEF"},         {0x0EBC, "EBC"},       {0x8664, "x64/AMD64"}, {0x9041, "M32R"},
        {0xAA64, "ARM64"},       {0xC0EE, "CEE"}};
    for (const auto& [value, name] : kNames)
        if (value == machine) return name;
    return "Unknown";
}

double SysNative_Call(void* entry, int32_t count, uint32_t stringMask, const double* numbers,
                      const char* const* texts, bool textResult, const char** text)
{
    if (!entry || count < 0 || count > 16) return 0.0;
    if (count > 4) stringMask = 0;
    if (textResult) {
        const char* result = NativeCallAs<const char*>(entry, count, stringMask, numbers, texts);
        if (text) *text = result;
        return 0.0;
    }
    return NativeCallAs<double>(entry, count, stringMask, numbers, texts);
}
