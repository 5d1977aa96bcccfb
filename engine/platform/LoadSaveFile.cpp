#include "platform/LoadSaveFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

// The most bytes a record may hold: the whole-file read refuses files of
// 2 GiB and more, so a larger file could not be read back, and a seek far
// past the end followed by one write must not ask for that much memory.
constexpr int64_t kMaxFileBytes = INT32_MAX - 1;

// Room for at least `needed` bytes plus the zero after them.
bool Reserve(LoadSaveFile* file, int64_t needed)
{
    if (needed <= file->capacity) return true;
    if (needed > kMaxFileBytes) return false;
    int64_t capacity = file->capacity > 0 ? file->capacity : 64;
    while (capacity < needed) capacity = capacity + capacity / 2 + 1;
    if (capacity > kMaxFileBytes) capacity = kMaxFileBytes;
    uint8_t* data = static_cast<uint8_t*>(MEM_REALLOC(file->data, static_cast<uint64_t>(capacity) + 1));
    if (!data) return false;
    memset(data + file->capacity, 0, static_cast<size_t>(capacity - file->capacity) + 1);
    file->data = data;
    file->capacity = capacity;
    return true;
}

LoadSaveFile* NewRecord(const uint8_t* bytes, int64_t count)
{
    LoadSaveFile* file = new LoadSaveFile();
    if (!Reserve(file, count > 0 ? count : 1)) {
        delete file;
        return nullptr;
    }
    if (count > 0) memcpy(file->data, bytes, static_cast<size_t>(count));
    file->size = count;
    return file;
}

}  // namespace

LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode)
{
    if (!name || !mode) return nullptr;
    const bool text = strchr(mode, 't') != nullptr;
    const bool reads = strchr(mode, 'r') || strchr(mode, 'a');
    const bool writes = strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+');
    const bool append = strchr(mode, 'a') != nullptr;

    LoadSaveFile* file = nullptr;
    if (reads) {
        int32_t size = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &size);
        if (!bytes) bytes = LoadSave_ReadSaveFile(name, &size);
        if (bytes) {
            file = NewRecord(bytes, size);
            MEM_FREE(bytes);
            if (!file) return nullptr;
            if (text && size >= 3 && file->data[0] == 0xEF && file->data[1] == 0xBB && file->data[2] == 0xBF)
                file->position = 3;
        } else if (writes && (LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name))) {
            // The file is there but cannot be read (2 GiB or larger, or not
            // a regular file): written back at close, the record would put
            // only the bytes written since in place of its whole content.
            ErrorConsole_Output("Error! could not read file '%s'; it is not opened for writing\n", name);
            return nullptr;
        }
    }
    if (writes) {
        if (file) {
            if (append) file->position = file->size;
            // Whatever was read is written back whole, not only the part up
            // to the highest byte written ("r+" and "rw" would lose the rest).
            file->used = file->size;
        } else {
            file = NewRecord(nullptr, 0);
            if (!file) return nullptr;
        }
        file->writeBackName = MemoryManager_Strdup(name);
        file->writeBack = true;
    }
    if (file) file->textMode = text;
    return file;
}

LoadSaveFile* LoadSave_FOpenBytes(const void* bytes, int64_t count)
{
    return NewRecord(static_cast<const uint8_t*>(bytes), count > 0 && bytes ? count : 0);
}

bool LoadSave_FClose(LoadSaveFile* file)
{
    if (!file) return false;
    bool ok = true;
    if (file->writeBack && file->writeBackName) {
        // All or nothing: a write that fails part-way (a full disk) leaves
        // the file that was there, not one cut short.
        ok = LoadSave_WriteFileAtomic(file->writeBackName, file->data, file->used);
        if (!ok) ErrorConsole_Output("Error! could not write file '%s'\n", file->writeBackName);
    }
    if (file->writeBackName) MEM_FREE(file->writeBackName);
    if (file->data) MEM_FREE(file->data);
    delete file;
    return ok;
}

void LoadSave_FRewrite(LoadSaveFile* file)
{
    if (!file) return;
    memset(file->data, 0, static_cast<size_t>(file->capacity) + 1);
    file->size = file->used = file->position = 0;
    file->writeBack = file->writeBackName != nullptr;
}

int64_t LoadSave_FRead(void* destination, int64_t elementSize, int64_t count, LoadSaveFile* file)
{
    if (!file || !destination || elementSize <= 0 || count <= 0 || file->position >= file->size) return 0;
    int64_t bytes;
    if (__builtin_mul_overflow(elementSize, count, &bytes) || bytes > file->size - file->position)
        bytes = file->size - file->position;
    memcpy(destination, file->data + file->position, static_cast<size_t>(bytes));
    file->position += bytes;
    return bytes;
}

int64_t LoadSave_FWrite(const void* source, int64_t elementSize, int64_t count, LoadSaveFile* file)
{
    if (!file || !source || elementSize <= 0 || count <= 0) return 0;
    // A write that would end past the largest position (after a seek there) writes nothing.
    int64_t bytes, end;
    if (__builtin_mul_overflow(elementSize, count, &bytes) || __builtin_add_overflow(file->position, bytes, &end))
        end = INT64_MAX;
    if (end > kMaxFileBytes) {
        ErrorConsole_Output("Error! writing %lld bytes at %lld would make file '%s' larger than %lld bytes; nothing "
                            "written\n",
                            static_cast<long long>(bytes), static_cast<long long>(file->position),
                            file->writeBackName ? file->writeBackName : "", static_cast<long long>(kMaxFileBytes));
        return 0;
    }
    if (!Reserve(file, end)) return 0;
    memcpy(file->data + file->position, source, static_cast<size_t>(bytes));
    file->position = end;
    if (end > file->size) file->size = end;
    if (end > file->used) file->used = end;
    return bytes;
}

int64_t LoadSave_FSeek(LoadSaveFile* file, int64_t offset, int whence)
{
    if (!file) return 0;
    int64_t position = file->position;
    if (whence == 0) position = offset;
    else if (whence == 1 && __builtin_add_overflow(position, offset, &position)) position = offset < 0 ? 0 : INT64_MAX;
    else if (whence == 2) position = file->size - (offset < 0 ? 0 : offset > file->size ? file->size : offset);
    file->position = position < 0 ? 0 : position;
    return file->position;
}

int64_t LoadSave_FTell(const LoadSaveFile* file) { return file ? file->position : 0; }

bool LoadSave_FIsEof(const LoadSaveFile* file) { return !file || file->position >= file->size; }

int LoadSave_FGetChar(LoadSaveFile* file)
{
    if (!file) return 0xFF;
    const int c = file->position < file->size ? file->data[file->position] : 0xFF;
    if (file->position < INT64_MAX) ++file->position;
    return c;
}

bool LoadSave_FIsEoln(const LoadSaveFile* file)
{
    if (!file || file->position >= file->size) return true;
    const uint8_t c = file->data[file->position];
    return c == '\r' || c == '\n';
}

int64_t LoadSave_FReadReal(LoadSaveFile* file, double* out)
{
    *out = 0;
    if (!file) return 0;
    while (file->position < file->size && isspace(file->data[file->position])) ++file->position;
    if (file->position >= file->size) return 0;
    // The zero after the last byte ends the conversion.
    const char* start = reinterpret_cast<const char*>(file->data + file->position);
    char* end = nullptr;
    const double value = strtod(start, &end);
    const int64_t taken = end - start;
    if (taken > 0) *out = value;
    file->position += taken;
    return taken;
}

int64_t LoadSave_FWriteText(LoadSaveFile* file, const char* text)
{
    if (!file || !text || !*text) return 0;
    int64_t written = 0;
    const char* run = text;
    // A CR written by the call before counts too: "\r" then "\n" is one line end.
    const bool afterCr = file->position > 0 && file->position <= file->size && file->data[file->position - 1] == '\r';
    for (const char* p = text; *p; ++p) {
        if (*p != '\n' || (p > text ? p[-1] == '\r' : afterCr)) continue;
        written += LoadSave_FWrite(run, 1, p - run, file);
        written += LoadSave_FWrite("\r\n", 1, 2, file);
        run = p + 1;
    }
    written += LoadSave_FWrite(run, 1, static_cast<int64_t>(strlen(run)), file);
    return written;
}
