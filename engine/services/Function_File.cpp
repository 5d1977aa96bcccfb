#include "services/Function_File.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "library/DsGrid.h"
#include "library/Ds_Kinds.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/LoadSaveFile.h"
#include "platform/MemoryManager.h"
#include "services/Function_Ini.h"
#include "sys/os/OsFiles.h"
#include "sys/os/OsServices.h"

const std::vector<std::string>* g_pFileProgramArguments = nullptr;

namespace {

constexpr int32_t kFileSlots = 32;  // handles 1 to 31; 0 is never handed out

enum TextState : int32_t { TEXT_FREE = 0, TEXT_READ = 1, TEXT_WRITE = 2 };

// File attribute bits as scripts know them.
enum : int32_t { FA_READONLY = 1, FA_HIDDEN = 2, FA_SYSFILE = 4, FA_DIRECTORY = 16, FA_ARCHIVE = 32 };

struct BinarySlot {
    bool inUse = false;
    std::string name;
    int32_t mode = 0;
    LoadSaveFile* file = nullptr;
};

struct TextSlot {
    std::string name;
    LoadSaveFile* file = nullptr;
    int32_t state = TEXT_FREE;
};

struct FileTables {
    BinarySlot binary[kFileSlots];
    TextSlot text[kFileSlots];
    bool findActive = false;
    size_t findCursor = 0;
    std::vector<std::string> found;
    // The names in found, looked up as each entry comes: a search of a
    // folder of many thousand files must not compare every pair.
    std::unordered_set<std::string> foundNames;
};
FileTables g_files;

// ---- Paths -------------------------------------------------------------------

std::string SavePathOf(const char* name)
{
    char path[LOADSAVE_PATH_MAX];
    LoadSave_SavePath(path, sizeof path, name);
    return path;
}

// An empty name is no file: the sandbox maps it to the game's folder itself,
// which the folder and attribute built-ins would then report.
std::string BundlePathOf(const char* name)
{
    if (!name || !*name) return std::string();
    char path[LOADSAVE_PATH_MAX];
    LoadSave_BundlePath(path, sizeof path, name);
    return path;
}

// The save path when the file is in the save area, else the bundle path when
// it is in the game's folder, else the save path (or "" without fallback).
std::string ResolveExisting(const char* name, bool fallback)
{
    if (LoadSave_SaveFileExists(name)) return SavePathOf(name);
    if (LoadSave_BundleFileExists(name)) return BundlePathOf(name);
    return fallback ? SavePathOf(name) : std::string();
}

// The cause of the last failed system call, for a console line.
const char* LastCause() { return errno ? strerror(errno) : "unknown cause"; }

// A folder where a file to write is named: the record would open empty and
// its bytes be lost at close, when the folder cannot be written over.
bool IsFolder(const std::string& path) { return !path.empty() && LoadSave_DirectoryExists(path.c_str()); }

// A name longer than the file system takes for one of its parts: no file
// of that name can be made.
bool NameTooLong(const std::string& path)
{
    const int fd = LoadSave_OpenContained(path.c_str(), O_PATH);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno == ENAMETOOLONG;
}

// A file to write that cannot be made once its folder has been asked for: a
// folder is there in its place, its folder is not (a file of that name is
// in the way, or the folder could not be made), or its name is too long. The
// open fails at once, not the write-back at close with every byte written in
// between.
bool CannotMakeFile(const std::string& path)
{
    if (path.empty() || IsFolder(path) || NameTooLong(path)) return true;
    const size_t cut = path.rfind('/');
    return cut != std::string::npos && cut > 0 && !LoadSave_DirectoryExists(path.substr(0, cut).c_str());
}

// ---- Binary files ------------------------------------------------------------

int32_t FreeBinarySlot()
{
    for (int32_t i = 1; i < kFileSlots; ++i)
        if (!g_files.binary[i].inUse) return i;
    return -1;
}

// A handle past the int range is no handle (2^32 + 1 is not handle 1).
int32_t HandleOf(RValue* args) { return ZBGetInt32Held(args, 0); }

// The slot of an open handle; otherwise the error and null.
BinarySlot* OpenBinary(RValue* args, const char* error)
{
    const int32_t handle = HandleOf(args);
    if (handle >= 1 && handle < kFileSlots && g_files.binary[handle].inUse) return &g_files.binary[handle];
    Error_Report("%s", error);
    return nullptr;
}

void CloseBinary(BinarySlot& slot)
{
    LoadSave_FClose(slot.file);
    slot.file = nullptr;
    slot.name.clear();
    slot.inUse = false;
}

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    // The name first: a struct's toString, run to make it, may open a file
    // and take the slot this open would have taken.
    const char* name = ZBGetString(args, 0);
    // Held, not wrapped: 2^32 + 1 is no mode 1, which would empty the file.
    const int32_t mode = ZBGetInt32Held(args, 1);
    const int32_t handle = FreeBinarySlot();
    if (handle < 0) {
        Error_Report("Cannot open another file (maximum exceeded).");
        return;
    }
    BinarySlot& slot = g_files.binary[handle];
    slot.name = ResolveExisting(name, true);
    // Written back at close under its save path: a file with none (one the
    // player chose to read, outside both areas) would take every write and
    // lose it there.
    const bool writes = mode != 0;
    const bool refused = slot.name.empty() || (writes && SavePathOf(slot.name.c_str()).empty());
    if (writes && !refused) LoadSave_CreateDirectoryForFile(slot.name.c_str());
    slot.file = refused || (writes && CannotMakeFile(slot.name))
                    ? nullptr
                    : LoadSave_FOpen(slot.name.c_str(), mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    if (!slot.file) {
        ErrorConsole_Output("Error opening binary file %s\n", name);
        slot.name.clear();
        return;
    }
    slot.mode = mode;
    slot.inUse = true;
    RValue_SetReal(&result, handle);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinarySlot* slot = OpenBinary(args, "Trying to rewrite unopened file.");
    if (!slot) return;
    // Emptied, the file is written back at close under its save path: one
    // with none (a file the player chose only to read) stays as it is.
    if (SavePathOf(slot->name.c_str()).empty()) {
        ErrorConsole_Output("Error rewriting binary file %s: it may not be written\n", slot->name.c_str());
        return;
    }
    LoadSave_FClose(slot->file);
    slot->file = LoadSave_FOpen(slot->name.c_str(), "wb+");
    LoadSave_FSeek(slot->file, 0, 0);
    slot->mode = 1;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (BinarySlot* slot = OpenBinary(args, "Trying to close unopened file.")) CloseBinary(*slot);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (BinarySlot* slot = OpenBinary(args, "File is not opened."))
        RValue_SetReal(&result, static_cast<double>(LoadSave_FTell(slot->file)));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot) return;
    const int64_t position = LoadSave_FTell(slot->file);
    const int64_t size = LoadSave_FSeek(slot->file, 0, 2);
    LoadSave_FSeek(slot->file, position, 0);
    RValue_SetReal(&result, static_cast<double>(size));
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The position first: a struct's valueOf, run to make it, may close the file.
    const int64_t position = ZBGetInt64(args, 1);
    if (BinarySlot* slot = OpenBinary(args, "File is not opened.")) LoadSave_FSeek(slot->file, position, 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot) return;
    uint8_t byte = 0;
    if (slot->file && (slot->mode == 0 || slot->mode == 2) && LoadSave_FRead(&byte, 1, 1, slot->file) == 1) {
        RValue_SetReal(&result, byte);
        return;
    }
    Error_Report("Error reading byte.");
    RValue_SetReal(&result, 0);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The value first: a struct's valueOf, run to make it, may close the
    // file or open another one in its slot.
    const uint8_t byte = static_cast<uint8_t>(ZBGetInt32(args, 1));
    BinarySlot* slot = OpenBinary(args, "File is not opened.");
    if (!slot || (slot->mode != 1 && slot->mode != 2)) return;
    LoadSave_FWrite(&byte, 1, 1, slot->file);
}

// ---- Text files --------------------------------------------------------------

// The lowest free text slot, its old name freed; -1 after the error. Taken
// after the name is a text: a struct's toString, run to make it, may open
// a file and take the same slot.
int32_t TakeTextSlot()
{
    for (int32_t i = 1; i < kFileSlots; ++i) {
        if (g_files.text[i].state != TEXT_FREE) continue;
        g_files.text[i].name.clear();
        return i;
    }
    Error_Report("Cannot open another file (maximum exceeded).");
    return -1;
}

// Opens the slot's file and hands out the handle, or logs and gives -1.
void OpenTextSlot(RValue& result, int32_t handle, const std::string& path, const char* mode, int32_t state)
{
    TextSlot& slot = g_files.text[handle];
    slot.name = path;
    const bool refused = path.empty() || (state == TEXT_WRITE && CannotMakeFile(path));
    slot.file = refused ? nullptr : LoadSave_FOpen(path.c_str(), mode);
    if (!slot.file) {
        ErrorConsole_Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    slot.state = state;
    RValue_SetReal(&result, handle);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    const char* name = ZBGetString(args, 0);
    const int32_t handle = TakeTextSlot();
    if (handle < 0) return;
    const std::string path = ResolveExisting(name, false);
    if (path.empty()) {
        ErrorConsole_Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    OpenTextSlot(result, handle, path, "rt", TEXT_READ);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    const char* name = ZBGetString(args, 0);
    const int32_t handle = TakeTextSlot();
    if (handle < 0) return;
    const std::string path = SavePathOf(name);
    LoadSave_CreateDirectoryForFile(path.c_str());
    OpenTextSlot(result, handle, path, "w", TEXT_WRITE);
}

// Copies a file shipped with the game into the save area, whole or not at
// all; false (with the line) when the copy is not there afterwards.
bool CopyBundleToSave(const char* name, const std::string& savePath)
{
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) {
        // The shipped file is the one that failed, not the copy.
        ErrorConsole_Output("Unable to open source file %s\n", name);
        return false;
    }
    const bool copied = LoadSave_WriteFileAtomic(savePath.c_str(), bytes, size);
    if (!copied) ErrorConsole_Output("Unable to open destination file %s\n", savePath.c_str());
    MEM_FREE(bytes);
    return copied;
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    const char* name = ZBGetString(args, 0);
    const int32_t handle = TakeTextSlot();
    if (handle < 0) return;
    const std::string path = SavePathOf(name);
    // Without its copy the appended text alone would land in the save area
    // and hide the shipped file's content from every later read.
    if (!path.empty() && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name) &&
        !CopyBundleToSave(name, path)) {
        ErrorConsole_Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    LoadSave_CreateDirectoryForFile(path.c_str());
    OpenTextSlot(result, handle, path, "a+", TEXT_WRITE);
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) {
        ErrorConsole_Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int32_t handle = TakeTextSlot();
    if (handle < 0) return;
    const char* text = RValue_GetText(&args[0]);
    TextSlot& slot = g_files.text[handle];
    slot.file = LoadSave_FOpenBytes(text, text ? static_cast<int64_t>(strlen(text)) : 0);
    if (!slot.file) return;
    slot.name = "FileFromString";
    slot.state = TEXT_READ;
    RValue_SetReal(&result, handle);
}

void CloseText(TextSlot& slot)
{
    if (slot.state != TEXT_FREE) LoadSave_FClose(slot.file);
    slot.file = nullptr;
    slot.name.clear();
    slot.state = TEXT_FREE;
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t handle = HandleOf(args);
    if (handle < 1 || handle >= kFileSlots) {
        Error_Report("Trying to close text file that has not been opened.");
        return;
    }
    CloseText(g_files.text[handle]);
}

// The file of a handle open in the wanted state; otherwise the error and null.
LoadSaveFile* TextFile(RValue* args, int32_t state)
{
    const int32_t handle = HandleOf(args);
    if (handle >= 1 && handle < kFileSlots && g_files.text[handle].state == state) return g_files.text[handle].file;
    Error_Report(state == TEXT_READ ? "File is not opened for reading." : "File not opened for writing.");
    return nullptr;
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = TextFile(args, TEXT_READ);
    if (!file) return;
    std::string line;
    for (;;) {
        const int c = LoadSave_FGetChar(file);
        if (c == '\r' || c == '\n') {
            LoadSave_FSeek(file, -1, 1);  // the line end stays unread
            break;
        }
        if (c != 0xFF) line += static_cast<char>(c);
        if (LoadSave_FIsEof(file)) break;
    }
    RValue_SetString(&result, line.c_str());
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = TextFile(args, TEXT_READ);
    if (!file) return;
    std::string line;
    for (;;) {
        const int c = LoadSave_FGetChar(file);
        line += static_cast<char>(c);
        if (c == '\n' || LoadSave_FIsEof(file)) break;
    }
    RValue_SetString(&result, line.c_str());
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    LoadSaveFile* file = TextFile(args, TEXT_READ);
    if (!file) return;
    double value = 0;
    LoadSave_FReadReal(file, &value);
    RValue_SetReal(&result, value);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (LoadSaveFile* file = TextFile(args, TEXT_READ)) RValue_SetBool(&result, LoadSave_FIsEof(file));
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (LoadSaveFile* file = TextFile(args, TEXT_READ)) RValue_SetBool(&result, LoadSave_FIsEoln(file));
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The text first: a struct's toString, run to make it, may close the file.
    const char* text = ZBGetString(args, 1);
    if (LoadSaveFile* file = TextFile(args, TEXT_WRITE)) LoadSave_FWriteText(file, text);
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The number first: a struct's valueOf, run to make it, may close the file.
    char text[1024];
    snprintf(text, sizeof text, "%g ", ZBGetReal(args, 1));
    if (LoadSaveFile* file = TextFile(args, TEXT_WRITE)) LoadSave_FWriteText(file, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (LoadSaveFile* file = TextFile(args, TEXT_WRITE)) LoadSave_FWriteText(file, "\n");
}

// ---- Files and folders -------------------------------------------------------

void F_FileExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    RValue_SetBool(&result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name));
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    if (!LoadSave_SaveFileExists(name)) {
        RValue_SetBool(&result, false);
        return;
    }
    const bool deleted = Support_DeleteSaveFile(name);
    if (!deleted) ErrorConsole_Output("Unable to delete file %s: %s\n", name, LastCause());
    RValue_SetBool(&result, deleted);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* from = ZBGetString(args, 0);
    if (!LoadSave_SaveFileExists(from)) return;
    const std::string oldPath = SavePathOf(from);
    // Made once: a struct's toString, run to make it, is game code.
    const char* to = ZBGetString(args, 1);
    const std::string newPath = SavePathOf(to);
    // A file already at the new name is kept: the rename fails.
    const bool renamed = !newPath.empty() && LoadSave_RenameContained(oldPath.c_str(), newPath.c_str(), false);
    if (!renamed) ErrorConsole_Output("Unable to rename file %s to %s\n", from, to);
    RValue_SetBool(&result, renamed);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    const char* source = ZBGetString(args, 0);
    const char* destination = ZBGetString(args, 1);
    const std::string from = ResolveExisting(source, false);
    LoadSaveFile* in = from.empty() ? nullptr : LoadSave_FOpen(from.c_str(), "rb");
    if (!in) {
        int32_t size = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(source, &size);
        if (bytes) {
            in = LoadSave_FOpenBytes(bytes, size);
            MEM_FREE(bytes);
        }
    }
    if (!in) {
        ErrorConsole_Output("Unable to open source file %s\n", source);
        return;
    }
    const std::string to = SavePathOf(destination);
    LoadSave_CreateDirectoryForFile(to.c_str());
    LoadSaveFile* out = to.empty() ? nullptr : LoadSave_FOpen(to.c_str(), "wb");
    if (!out) {
        LoadSave_FClose(in);
        ErrorConsole_Output("Unable to open destination file %s\n", destination);
        return;
    }
    LoadSave_FWrite(in->data, 1, in->size, out);
    LoadSave_FClose(in);
    // A copy that did not reach the disk is a failure, not a success.
    if (LoadSave_FClose(out)) RValue_SetReal(&result, 0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    const std::string save = SavePathOf(name);
    if (!save.empty() && LoadSave_DirectoryExists(save.c_str())) {
        RValue_SetBool(&result, true);
        return;
    }
    const std::string bundle = BundlePathOf(name);
    RValue_SetBool(&result, !bundle.empty() && LoadSave_DirectoryExists(bundle.c_str()));
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    const std::string path = SavePathOf(name);
    const bool made = !path.empty() && LoadSave_MakeFolderContained(path.c_str());
    if (!made && !path.empty()) ErrorConsole_Output("Unable to create directory %s: %s\n", name, LastCause());
    RValue_SetBool(&result, made);
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    const std::string path = SavePathOf(name);
    // A folder that is there and stays (a part of it could not be removed)
    // is said; a missing one is nothing to do.
    if (!path.empty() && LoadSave_DirectoryExists(path.c_str()) && !LoadSave_DestroyFolderContained(path.c_str()))
        ErrorConsole_Output("Unable to remove directory %s: %s\n", name, LastCause());
}

// The script attribute bits of a stat record and the entry's name. A
// regular file carries the archive bit, which file systems that keep one set
// on every file created or written: a search or test for fa_archive finds
// the game's files.
int32_t AttributesOf(const struct stat& st, const char* name)
{
    int32_t bits = 0;
    if (!(st.st_mode & S_IWUSR)) bits |= FA_READONLY;
    if (name[0] == '.') bits |= FA_HIDDEN;
    if (S_ISDIR(st.st_mode)) bits |= FA_DIRECTORY;
    else if (S_ISREG(st.st_mode)) bits |= FA_ARCHIVE;
    else bits |= FA_SYSFILE;
    return bits;
}

// Attributes of a mapped path (-1 when there is nothing there).
int32_t PathAttributes(const std::string& path)
{
    if (path.empty()) return -1;
    const int fd = LoadSave_OpenContained(path.c_str(), O_PATH);
    if (fd < 0) return -1;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0;
    close(fd);
    const size_t cut = path.rfind('/');
    return ok ? AttributesOf(st, path.c_str() + (cut == std::string::npos ? 0 : cut + 1)) : -1;
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = ZBGetString(args, 0);
    int32_t bits = PathAttributes(SavePathOf(name));
    if (bits < 0) bits = PathAttributes(BundlePathOf(name));
    RValue_SetReal(&result, bits < 0 ? 0 : (ZBGetInt32(args, 1) & bits));
}

// ---- File search -------------------------------------------------------------

void EndSearch()
{
    g_files.found.clear();
    g_files.foundNames.clear();
    g_files.findCursor = 0;
    g_files.findActive = false;
}

// The order a folder's names are listed in: by their letters with case
// ignored, then by their bytes. The system's own order is whatever its
// folder index keeps (hash order on many file systems), which would change
// from one machine to the next; listed in name order, "slot1", "slot2" ...
// come as a game's author saw them.
bool FoundNameBefore(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = toupper(static_cast<unsigned char>(a[i]));
        const int cb = toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The fnmatch pattern of a search mask, whose only wildcards are '*' and
// '?': a '[' is a letter of the name ("save[1].dat"), not the start of a
// set, and a backslash is no escape (matched with FNM_NOESCAPE).
std::string SearchMaskOf(const std::string& mask)
{
    if (mask == "*.*") return "*";  // every name, with or without a dot
    std::string pattern;
    for (const char c : mask) {
        if (c == '[') pattern += "[[]";
        else pattern += c;
    }
    return pattern;
}

// Adds the entries of the mapped pattern's folder that match its last part,
// in name order after those already found. The folder is read with opendir
// and the names matched with fnmatch: the pattern never reaches a shell.
void FindIn(const std::string& pattern, int32_t wanted)
{
    const size_t cut = pattern.rfind('/');
    if (pattern.empty() || cut == std::string::npos) return;
    const std::string folder = cut == 0 ? "/" : pattern.substr(0, cut);
    std::string mask = SearchMaskOf(pattern.substr(cut + 1));
    const size_t first = g_files.found.size();
    const int fd = LoadSave_OpenContained(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || fnmatch(mask.c_str(), name, FNM_NOESCAPE) != 0)
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const int32_t bits = AttributesOf(st, name);
        bool take;
        if (bits & FA_DIRECTORY) take = (wanted & FA_DIRECTORY) != 0;
        else take = (wanted & ~FA_DIRECTORY) == 0 || (bits & wanted) != 0;
        if (!take) continue;
        if (g_files.foundNames.insert(name).second) g_files.found.emplace_back(name);
    }
    closedir(dir);
    std::sort(g_files.found.begin() + static_cast<std::ptrdiff_t>(first), g_files.found.end(), FoundNameBefore);
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetString(&result, "");
    // The arguments first: a struct's toString or valueOf, run to make them,
    // may start a search of its own, whose names must not join this one.
    const char* mask = ZBGetString(args, 0);
    const int32_t wanted = ZBGetInt32(args, 1);
    EndSearch();
    FindIn(SavePathOf(mask), wanted);
    FindIn(BundlePathOf(mask), wanted);
    if (g_files.found.empty()) return;
    g_files.findActive = true;
    RValue_SetString(&result, g_files.found[0].c_str());
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetString(&result, "");
    if (!g_files.findActive) return;
    if (++g_files.findCursor < g_files.found.size()) RValue_SetString(&result, g_files.found[g_files.findCursor].c_str());
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_files.findActive) EndSearch();
}

// ---- File names --------------------------------------------------------------

// A result text made by the OS layer (a new block), handed to the script.
void SetOwnedText(RValue& result, char* text)
{
    RValue_SetString(&result, text ? text : "");
    if (text) MEM_FREE(text);
}

bool HasSeparator(const char* name) { return strpbrk(name, "\\/") != nullptr; }

// Where the file name of a path starts (after its last '\' or '/'): a dot in
// a folder's name ("saves.d/slot", "~/.config/game/slot") is no extension.
size_t FileNameStart(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

// The folder part with its separator, of the name or, for a bare name, of
// the path the existing-file rule finds.
char* FolderPart(const char* name)
{
    if (HasSeparator(name)) return Support_ExtractPath(name, true);
    const std::string found = ResolveExisting(name, false);
    return Support_ExtractPath(found.empty() ? name : found.c_str(), true);
}

void F_FilenameName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetOwnedText(result, Support_FileName(ZBGetString(args, 0)));
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const std::string name = ZBGetString(args, 0);
    SetOwnedText(result, Support_ExtractExt(name.c_str() + FileNameStart(name)));
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetOwnedText(result, Support_FileDrive(ZBGetString(args, 0)));
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || (args[0].kind & KIND_MASK) == VALUE_UNDEFINED) {
        Error_Report("null string passed to filename_dir");
        return;
    }
    char* folder = FolderPart(ZBGetString(args, 0));
    std::string text = folder ? folder : "";
    if (folder) MEM_FREE(folder);
    if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    RValue_SetString(&result, text.c_str());
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || (args[0].kind & KIND_MASK) == VALUE_UNDEFINED) {
        Error_Report("null string passed to filename_path");
        return;
    }
    const char* name = ZBGetString(args, 0);
    char* folder = *name ? FolderPart(name) : nullptr;
    std::string text = folder ? folder : "";
    if (folder) MEM_FREE(folder);
    if (!text.empty() && text.back() != '/' && text.back() != '\\') text += '\\';
    RValue_SetString(&result, text.c_str());
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string name = ZBGetString(args, 0);
    const std::string extension = ZBGetString(args, 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= FileNameStart(name)) {
        name.resize(dot);
    } else if (!extension.empty() && extension[0] != '.') {
        name += '.';
    }
    name += extension;
    RValue_SetString(&result, name.c_str());
}

// ---- Process -----------------------------------------------------------------

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, g_pFileProgramArguments ? static_cast<double>(g_pFileProgramArguments->size()) : 0);
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t n = ZBGetInt32Held(args, 0);
    const bool inRange = g_pFileProgramArguments && n >= 0 && static_cast<size_t>(n) < g_pFileProgramArguments->size();
    RValue_SetString(&result, inRange ? (*g_pFileProgramArguments)[static_cast<size_t>(n)].c_str() : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetOwnedText(result, OS_GetEnvironmentVariable(ZBGetString(args, 0)));
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) {
        Error_Report("load_csv - parameter should be a filename");
        RValue_SetReal(&result, -1);
        return;
    }
    const int32_t grid = Support_LoadCSV(RValue_GetText(&args[0]));
    if (grid < 0) {
        RValue_SetReal(&result, -1);
        return;
    }
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_DS_GRID, grid);
}

const BuiltinFunctionRow kFileRows[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    // A missing name is refused by the body, as a null string.
    {"filename_path", F_FilenamePath, 1, true},
    {"filename_dir", F_FilenameDir, 1, true},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
    {"load_csv", F_LoadCsv, 1},
};

}  // namespace

void File_CloseAll()
{
    for (BinarySlot& slot : g_files.binary)
        if (slot.inUse) CloseBinary(slot);
    // Text written by the game is kept: a file still open for writing is
    // written back like a closed one.
    for (TextSlot& slot : g_files.text) CloseText(slot);
    EndSearch();
    Ini_CloseCurrent();
}

void File_RegisterBuiltins()
{
    File_CloseAll();
    Function_Attach(kFileRows);
    Ini_RegisterBuiltins();
}
