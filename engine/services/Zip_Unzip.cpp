#include "services/Zip_Unzip.h"

#include <sys/stat.h>
#include <zip.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Error.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

constexpr int64_t kDefaultLimit = int64_t{1} << 30;
// An entry inflating past this many times its compressed size is a bomb.
// Above the 1032 to 1 that deflate itself can reach (a 258-byte match coded
// in two bits): a deflated entry of zeros or of one repeated pattern, as
// zip_save writes them, must read back; the caps bound those.
constexpr int64_t kMaxRatio = 1100;

struct UnzipLimits {
    int64_t perEntry = kDefaultLimit;
    int64_t perArchive = kDefaultLimit;
} s_limits;

// An entry name that stays inside the destination: relative, no ".." part
// and no drive ("." parts, as in "./a.txt", stay where they are). A
// backslash is a letter of the name here, as the file names of the game's
// own files take it ("saves\\slot1.sav" added to a zip comes back as that
// file), but the parts are also split at backslashes, so that a name that
// climbs or starts at a root where they separate folders is refused. A
// colon past a drive's place is a letter of the name, as in a file the game
// saved as "run 12:30.txt". A name of nothing but "." parts names the
// destination itself, whose place a file would take from every other entry.
bool SafeEntryName(const char* name)
{
    if (name == nullptr || *name == '\0' || *name == '/' || *name == '\\') return false;
    if (isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;  // "C:..."
    bool namesBelow = false;
    for (const char* p = name; *p;) {
        const char* end = strpbrk(p, "/\\");
        const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return false;
        if (n > 0 && !(n == 1 && p[0] == '.')) namesBelow = true;
        if (!end) break;
        p = end + 1;
    }
    return namesBelow;
}

bool IsLinkEntry(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

enum class EntryRead { Ok, Failed, Stopped };

// Inflates one entry, counting the bytes as they come against the caps.
EntryRead ReadEntry(zip_t* za, zip_uint64_t index, const char* name, const char* archive, int64_t* archiveTotal,
                    std::vector<uint8_t>* bytes)
{
    zip_stat_t st;
    zip_stat_init(&st);
    const int64_t compressed =
        zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<int64_t>(st.comp_size)
                                                                                  : 0;
    zip_file_t* file = zip_fopen_index(za, index, 0);
    if (file == nullptr) {
        ErrorConsole_Output("UNZIP: Unable to open entry %s of %s\n", name, archive);
        return EntryRead::Failed;
    }
    bytes->clear();
    uint8_t chunk[65536];
    EntryRead outcome = EntryRead::Ok;
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
        if (got < 0) {
            ErrorConsole_Output("UNZIP: Unable to read entry %s of %s\n", name, archive);
            outcome = EntryRead::Failed;
            break;
        }
        if (got == 0) break;
        const int64_t size = static_cast<int64_t>(bytes->size()) + got;
        if (size > s_limits.perEntry || *archiveTotal + got > s_limits.perArchive) {
            ErrorConsole_Output("UNZIP: %s in %s inflates past the limit of %lld bytes per entry and %lld per "
                                "archive; extraction stopped\n",
                                name, archive, static_cast<long long>(s_limits.perEntry),
                                static_cast<long long>(s_limits.perArchive));
            outcome = EntryRead::Stopped;
            break;
        }
        if (size > kMaxRatio * (compressed > 0 ? compressed : 1) && size > 4096) {
            ErrorConsole_Output("UNZIP: %s in %s inflates more than %lld times its compressed size; extraction "
                                "stopped\n",
                                name, archive, static_cast<long long>(kMaxRatio));
            outcome = EntryRead::Stopped;
            break;
        }
        *archiveTotal += got;
        bytes->insert(bytes->end(), chunk, chunk + got);
    }
    zip_fclose(file);
    return outcome;
}

// Walks the archive in memory: each entry that may be written, with its
// bytes, goes to put(name, bytes). The entry count (or -1 when it does not
// open); *clean is false when an entry was refused, failed or stopped.
template <typename Put>
int32_t WalkArchive(const uint8_t* data, size_t size, const char* archive, bool* clean, Put put)
{
    *clean = true;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    // libzip takes a source of no bytes for an empty archive (so that new
    // ones can be made); a file of no bytes is no archive (the smallest holds
    // the 22-byte end of its directory), as a failed download leaves it.
    zip_t* za = source && size > 0 ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (za == nullptr) {
        if (source) zip_source_free(source);
        ErrorConsole_Output("Unable to open %s for decompression\n", archive);
        *clean = false;
        return -1;
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    int64_t total = 0;
    int32_t walked = 0;
    std::vector<uint8_t> bytes;
    for (zip_int64_t i = 0; i < count; ++i, ++walked) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // Folder entries are not written (their files make them); an empty
        // file is, like any other.
        const size_t length = name ? strlen(name) : 0;
        if (length > 0 && name[length - 1] == '/' && !IsLinkEntry(za, static_cast<zip_uint64_t>(i))) continue;
        if (!SafeEntryName(name) || IsLinkEntry(za, static_cast<zip_uint64_t>(i))) {
            ErrorConsole_Output("UNZIP: refusing entry \"%s\" of %s: it would be written outside the destination\n",
                                name ? name : "", archive);
            *clean = false;
            continue;
        }
        const EntryRead read = ReadEntry(za, static_cast<zip_uint64_t>(i), name, archive, &total, &bytes);
        if (read == EntryRead::Stopped) {
            *clean = false;
            break;
        }
        if (read == EntryRead::Failed) {
            *clean = false;
            continue;
        }
        if (!put(name, bytes)) *clean = false;
    }
    zip_discard(za);  // also frees the source
    return walked == count ? static_cast<int32_t>(count) : walked;
}

// "%s/%s" of the destination and the entry's name, cut at 1023 characters.
// An empty destination is the save area itself: the name alone ("/" + name
// would be the file system's root, outside the area). Empty when the cut
// leaves no name that stays inside the destination: it fell inside the
// folder's text, or made a ".." (or nothing but "." parts) of the name's end.
std::string OutputPath(const char* folder, const char* name)
{
    std::string path = folder && *folder ? std::string(folder) + "/" + name : std::string(name);
    if (path.size() <= 1023) return path;
    const size_t nameStart = path.size() - strlen(name);
    path.resize(1023);
    return nameStart < path.size() && SafeEntryName(path.c_str() + nameStart) ? path : std::string();
}

// The line of a name whose cut output path would leave the destination.
void ReportCutName(const char* name, const char* archive)
{
    ErrorConsole_Output("UNZIP: refusing entry \"%s\" of %s: cut to the longest path, it would be written outside "
                        "the destination\n",
                        name, archive);
}

// ---- the asynchronous pipeline ----

struct UnzipItem {
    std::string path;  // mapped into the save area
    std::vector<uint8_t> bytes;
    int32_t buffer = -1;
};

struct UnzipRequest {
    int32_t asyncId = -1;
    std::string archive, folder;
    int32_t archiveBuffer = -1;
    const uint8_t* archiveBytes = nullptr;  // the archive buffer's block, kept by its pending count
    size_t archiveSize = 0;
    std::atomic<int32_t> pendingWrites{0};
    std::atomic<bool> extracted{false};  // set last by the extraction job
    int32_t status = 0;
    std::vector<UnzipItem> items;
};

void LowerPending(int32_t index)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return;
    if (--b->m_pendingOperations < 0) {
        ErrorConsole_Output("Decrementing buffer ref count to less than zero\n");
        b->m_pendingOperations = 0;
    }
}

void PostOutcome(int32_t id, int32_t status)
{
    Async_PostEvent(DsMap_CreateWithPairs(2, "id", static_cast<double>(id), static_cast<const char*>(nullptr),
                                          "status", static_cast<double>(status), static_cast<const char*>(nullptr)),
                    ASYNC_SAVE_LOAD);
}

// Frees the request's buffers and the request itself (main thread).
void FreeRequest(UnzipRequest* r)
{
    if (r->archiveBuffer >= 0 && Buffer_Get(r->archiveBuffer)) Buffer_Free(r->archiveBuffer);
    for (UnzipItem& item : r->items)
        if (item.buffer >= 0 && Buffer_Get(item.buffer)) {
            LowerPending(item.buffer);
            Buffer_Free(item.buffer);
        }
    delete r;
}

// Ends the request (main thread): its event, then its buffers and itself.
void FinishRequest(UnzipRequest* r, int32_t status)
{
    PostOutcome(r->asyncId, status);
    FreeRequest(r);
}

// A record of the request dropped before its completion ran (the queue
// cleared at game end): the request goes without an event once no other
// record or job holds it. A completion clears the record's user, having
// taken the request over.
void Unzip_ArchiveDropped(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<UnzipRequest*>(record->m_userData);
    record->m_userData = nullptr;
    if (r) FreeRequest(r);
}
void Unzip_WriteDropped(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<UnzipRequest*>(record->m_userData);
    record->m_userData = nullptr;
    if (r && r->pendingWrites.fetch_sub(1) == 1) FreeRequest(r);
}

// Writes the extracted entries at once (main thread); false when one fails.
bool WriteItemsNow(UnzipRequest* r)
{
    bool ok = true;
    for (UnzipItem& item : r->items)
        if (!LoadSave_WriteFileAtomic(item.path.c_str(), item.bytes.data(),
                                      static_cast<int64_t>(item.bytes.size()))) {
            ErrorConsole_Output("Couldn't write file: %s\n", item.path.c_str());
            ok = false;
        }
    return ok;
}

// The output path of the item written from that buffer.
const char* ItemPathOf(const UnzipRequest* r, int32_t buffer)
{
    for (const UnzipItem& item : r->items)
        if (buffer >= 0 && item.buffer == buffer) return item.path.c_str();
    return "<unknown>";
}

int32_t Unzip_OnFileWritten(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    auto* r = static_cast<UnzipRequest*>(user);
    if (r == nullptr) return -1;
    record->m_userData = nullptr;
    std::vector<int32_t> buffers;
    bool ok = Buffer_AsyncRequestResult(record, &buffers);
    if (!ok) ErrorConsole_Output("Couldn't write file: %s\n", ItemPathOf(r, buffers.empty() ? -1 : buffers[0]));
    for (int32_t index : buffers)
        if (Buffer_Get(index) == nullptr) {
            ErrorConsole_Output("File %s written, but buffer %d no longer exists\n", ItemPathOf(r, index), index);
            ok = false;
        }
    if (!ok) r->status = -1;
    if (r->pendingWrites.fetch_sub(1) == 1) FinishRequest(r, r->status);
    return -1;
}

// Main thread: one asynchronous write per extracted entry.
void Unzip_QueueWrites(void* data)
{
    auto* r = static_cast<UnzipRequest*>(data);
    LowerPending(r->archiveBuffer);
    Buffer_Free(r->archiveBuffer);
    r->archiveBuffer = -1;
    r->archiveBytes = nullptr;
    // A buffer group the game has open meanwhile would take the writes in
    // (they would wait for its end, or, beside its loads, be refused with a
    // script error raised inside the asynchronous step): they are made here.
    if (Buffer_InAsyncGroup()) {
        if (!WriteItemsNow(r)) r->status = -1;
        FinishRequest(r, r->status);
        return;
    }
    int32_t queued = 0;
    for (UnzipItem& item : r->items) {
        item.buffer = Buffer_Create(0, buffer_grow, 1);
        // A buffer that cannot take the bytes (no memory to grow it, or past
        // the 2 GiB a buffer holds) would write an empty file over the one
        // the save area holds: the entry is not written.
        if (item.buffer >= 0 && !item.bytes.empty() &&
            (item.bytes.size() > static_cast<size_t>(INT32_MAX) ||
             Buffer_WriteBytesByIndex(item.buffer, item.bytes.data(), static_cast<int32_t>(item.bytes.size())) != 0)) {
            Buffer_Free(item.buffer);
            item.buffer = -1;
        }
        std::vector<uint8_t>().swap(item.bytes);
        if (item.buffer < 0) {
            ErrorConsole_Output("Couldn't allocate buffer for file %s in zip %s\n", item.path.c_str(),
                                r->archive.c_str());
            r->status = -1;
            continue;
        }
        ++Buffer_Get(item.buffer)->m_pendingOperations;
        ++queued;
    }
    r->pendingWrites.store(queued);
    if (queued == 0) {  // nothing to write (no entries, or none made it): the request still ends with its event
        FinishRequest(r, r->status);
        return;
    }
    for (UnzipItem& item : r->items) {
        if (item.buffer < 0) continue;
        if (Buffer_SaveAsyncWithCallback(item.buffer, item.path.c_str(), 0, -1, Unzip_OnFileWritten, r, nullptr,
                                         false, nullptr, Unzip_WriteDropped) < 0) {
            r->status = -1;
            if (r->pendingWrites.fetch_sub(1) == 1) {
                FinishRequest(r, r->status);
                return;
            }
        }
    }
}

// Worker: inflates every entry into memory of its own.
void Unzip_ExtractJob(void* data)
{
    auto* r = static_cast<UnzipRequest*>(data);
    bool clean = true;
    // Two entries of one name make one file, the later one's bytes, as the
    // synchronous unzip leaves it: two writes of one path at once would race.
    std::unordered_map<std::string, size_t> itemOfPath;
    const int32_t count = WalkArchive(r->archiveBytes, r->archiveSize, r->archive.c_str(), &clean,
                                      [&](const char* name, const std::vector<uint8_t>& bytes) {
                                          char mapped[LOADSAVE_PATH_MAX];
                                          const std::string path = OutputPath(r->folder.c_str(), name);
                                          if (path.empty()) {
                                              ReportCutName(name, r->archive.c_str());
                                              return false;
                                          }
                                          if (LoadSave_SavePath(mapped, sizeof mapped, path.c_str()) != 0 ||
                                              mapped[0] == '\0')
                                              return false;
                                          const auto [at, fresh] = itemOfPath.emplace(mapped, r->items.size());
                                          if (fresh) r->items.push_back({mapped, bytes, -1});
                                          else r->items[at->second].bytes = bytes;
                                          return true;
                                      });
    if (count < 0 || !clean) r->status = -1;
    r->extracted.store(true);  // the record's step takes the request from here
}

// The extraction is held by a record of the request list: its step sees the
// job's end, its completion queues the writes. Dropped at game end (no step
// follows), the record waits for the job and writes the entries at once,
// without an event, as a dropped buffer save is written.
void Unzip_ExtractStep(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<UnzipRequest*>(record->m_userData);
    if (r == nullptr || r->extracted.load()) record->m_state.store(ASYNC_STATE_READY);
}
int32_t Unzip_OnExtracted(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    auto* r = static_cast<UnzipRequest*>(user);
    record->m_userData = nullptr;
    if (r) Unzip_QueueWrites(r);
    return -1;
}
void Unzip_ExtractDropped(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<UnzipRequest*>(record->m_userData);
    record->m_userData = nullptr;
    if (r == nullptr) return;
    JobManager_WaitOnMainThread([r] { return r->extracted.load(); }, "unzip");
    LowerPending(r->archiveBuffer);
    WriteItemsNow(r);
    FreeRequest(r);
}

int32_t Unzip_OnArchiveLoaded(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    auto* r = static_cast<UnzipRequest*>(user);
    if (r == nullptr) return -1;
    record->m_userData = nullptr;
    r->asyncId = record->m_id;
    const bool ok = Buffer_AsyncRequestResult(record, nullptr);
    IBuffer* b = Buffer_Get(r->archiveBuffer);
    if (ok && b) {
        ++b->m_pendingOperations;
        r->archiveBytes = b->Data();
        r->archiveSize = static_cast<size_t>(b->UsedSize());
        auto* hold = new HTTP_REQ_CONTEXT();
        hold->Construct(nullptr, 0, Unzip_OnExtracted, Unzip_ExtractDropped, r, false);
        hold->m_step = Unzip_ExtractStep;
        Zip_RunJob(Unzip_ExtractJob, r, false);
        return -1;
    }
    if (!ok) ErrorConsole_Output("Couldn't load zip file: %s\n", r->archive.c_str());
    if (b == nullptr)
        ErrorConsole_Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", r->archive.c_str(),
                            r->archiveBuffer);
    FinishRequest(r, -1);
    return -1;
}

}  // namespace

void Unzip_SetLimits(int64_t perEntry, int64_t perArchive)
{
    s_limits.perEntry = perEntry;
    s_limits.perArchive = perArchive;
}

void Unzip_ResetLimits() { s_limits = UnzipLimits(); }

void Zip_RunJob(void (*entry)(void*), void* data, bool mainThread)
{
    if (g_pJobManager && (mainThread || g_pJobManager->WorkerCount() > 0) &&
        g_pJobManager->AddJob(entry, data, -1, nullptr, 0, mainThread) >= 0)
        return;
    entry(data);
}

int32_t Command_Unzip(const char* archive, const char* folder)
{
    if (archive == nullptr) archive = "";
    int32_t size = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(archive)) bytes = LoadSave_ReadSaveFile(archive, &size);
    else if (LoadSave_BundleFileExists(archive)) bytes = LoadSave_ReadBundleFile(archive, &size);
    if (bytes == nullptr) {
        ErrorConsole_Output("Unable to open %s for decompression\n", archive);
        return 0;
    }
    bool clean = true;
    const int32_t count = WalkArchive(bytes, static_cast<size_t>(size), archive, &clean,
                                      [&](const char* name, const std::vector<uint8_t>& data) {
                                          const std::string path = OutputPath(folder, name);
                                          if (path.empty()) {
                                              ReportCutName(name, archive);
                                              return false;
                                          }
                                          // All or nothing, as the asynchronous form writes: a
                                          // write that fails part-way keeps the file there.
                                          if (LoadSave_WriteFileAtomic(path.c_str(), data.data(),
                                                                       static_cast<int64_t>(data.size())))
                                              return true;
                                          // Ended: the line of one entry must not run into the
                                          // next console line.
                                          ErrorConsole_Output("UNZIP: Failed to write compressed file entry :o\n");
                                          return false;
                                      });
    MemoryManager::Free(bytes);
    return count < 0 ? 0 : count;
}

int32_t Command_UnzipAsync(const char* archive, const char* folder)
{
    if (Buffer_InAsyncGroup()) {
        Error_Report("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() "
                     "block");
        return -1;
    }
    auto* r = new UnzipRequest();
    r->archive = archive ? archive : "";
    r->folder = folder ? folder : "";
    r->archiveBuffer = Buffer_Create(0, buffer_grow, 1);
    // The archive the synchronous form reads: the name as it is, the save
    // area's file when it has one, else the game's own. Below the buffer
    // loads' "default" folder (where buffer_save_async puts a bare name) lies
    // another archive of that name, which must not be unpacked in its place.
    const int32_t id = r->archiveBuffer < 0 ? -1
                                            : Buffer_LoadAsyncWithCallback(r->archiveBuffer, r->archive.c_str(), 0, -1,
                                                                           Unzip_OnArchiveLoaded, r, nullptr, false, "",
                                                                           Unzip_ArchiveDropped);
    if (id < 0) {
        if (r->archiveBuffer >= 0) Buffer_Free(r->archiveBuffer);
        delete r;
    }
    return id;
}
