// Asynchronous buffer saves and loads. The request's file work runs on a job
// worker (on the main thread when no job manager runs); the loaded bytes are
// copied into their buffers on the main thread by the queue's step, and the
// request is delivered as one Save-Load event.
#include "library/Buffer_Async.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "core/Error.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

struct AsyncItem {
    AsyncItem* next = nullptr;
    int32_t bufferIndex = -1;
    std::string file;
    uint8_t* data = nullptr;  // saves: the copied bytes; loads: the bytes read
    int32_t size = -1;        // bytes to write / to load (-1 whole file)
    int32_t offset = 0;
    int32_t dataLength = 0;  // loads: bytes read
    void* user = nullptr;
    bool skip = false;
    bool ok = false;
    ~AsyncItem()
    {
        if (data) MEM_FREE(data);
    }
};

void FreeItems(AsyncItem* item)
{
    while (item) {
        AsyncItem* next = item->next;
        delete item;
        item = next;
    }
}

// One load's claim on its buffer ends (delivered, refused or dropped).
void ReleasePending(int32_t index)
{
    if (!Buffer_ReleaseCopyClaim(index, nullptr)) {
        int32_t capacity = 0;
        Buffer_CountInUse(nullptr, &capacity);
        if (index < 0 || index >= capacity)
            ErrorConsole_Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
        else ErrorConsole_Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
    }
}

void DoFileWork(void* data);

class ASYNC_SAVE_LOAD_REQ_CONTEXT;
void StartThrough(ASYNC_SAVE_LOAD_REQ_CONTEXT* r, bool here);
void ForgetUnstarted(ASYNC_SAVE_LOAD_REQ_CONTEXT* r);
void ForgetUncopied(ASYNC_SAVE_LOAD_REQ_CONTEXT* r);

class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override
    {
        // A save dropped before its file work started (the queue cleared at
        // game end, which no further step follows) is written now, without
        // its event, after the requests asked before it: dropping it would
        // lose the player's data. A dropped load has nothing left to read into.
        if (!m_started) {
            if (m_isSave) StartThrough(this, true);
            else ForgetUnstarted(this);
        }
        // A request dropped while its job runs waits for the job to let go of it.
        JobManager_WaitOnMainThread([this] { return !m_started || m_workDone.load(); }, "buffer async");
        if (!m_isSave) ForgetUncopied(this);
        ReleaseClaims();
        FreeItems(m_items);
    }
    // Loads hold a claim on every buffer until the request is delivered or dropped.
    void ReleaseClaims()
    {
        if (m_isSave || m_claimsReleased) return;
        m_claimsReleased = true;
        for (AsyncItem* i = m_items; i; i = i->next) ReleasePending(i->bufferIndex);
    }

    AsyncItem* m_items = nullptr;
    std::string m_groupName;
    bool m_isSave = false;
    int32_t m_status = 1;
    int32_t m_error = 0;
    uint8_t m_groupEnd = 0;
    bool m_nameEmpty = false;
    void* m_extra = nullptr;
    bool m_started = false;
    bool m_claimsReleased = false;
    std::atomic<bool> m_workDone{false};
    AsyncCleanup m_callerCleanup = nullptr;
};

// The record's cleanup (it runs before the record goes): a dropped load's
// claims end first, so that a caller's cleanup that deletes the buffer (an
// unzip dropped at game end) finds it no longer claimed, and its index does
// not outlive it in the claims.
void SaveLoadCleanup(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    r->ReleaseClaims();
    if (r->m_callerCleanup) r->m_callerCleanup(record);
}

// Requests made and not yet started, oldest first. The queue steps its
// newest records first; file work starts in the order the requests were
// asked for (of two saves to one file the later one stays; a load asked after
// a save reads what it wrote). Main thread only.
std::deque<ASYNC_SAVE_LOAD_REQ_CONTEXT*> s_unstarted;

// The file work started last on a job worker, as its manager and task token:
// each job waits for the one before it, whichever worker each lands on.
JobManager* s_lastWorkJobs = nullptr;
int32_t s_lastWorkToken = -1;

// Whether the last file work handed to a worker is still queued or running.
bool EarlierWorkPending()
{
    JobManager* jobs = g_pJobManager;
    return jobs != nullptr && jobs == s_lastWorkJobs && s_lastWorkToken >= 0 && jobs->TokenExists(s_lastWorkToken);
}

// Hands the file work to a job worker behind the work handed over before it;
// false when no worker runs or the job could not be added.
bool StartFileWorkJob(ASYNC_SAVE_LOAD_REQ_CONTEXT* r)
{
    JobManager* jobs = g_pJobManager;
    if (jobs == nullptr || jobs->WorkerCount() <= 0) return false;
    const int32_t before = s_lastWorkToken;
    const bool waits = EarlierWorkPending();
    const int32_t token = jobs->CreateTaskToken();
    const bool added = jobs->AddJob(DoFileWork, r, token, waits ? &before : nullptr, waits ? 1 : 0, false) >= 0;
    // The job holds its own reference: the token goes when the work is done.
    jobs->ReleaseTaskToken(token);
    if (!added) return false;
    s_lastWorkJobs = jobs;
    s_lastWorkToken = token;
    return true;
}

// Starts one request's file work: on a job worker, or here (on the main
// thread, once the work handed to workers before it is done).
void StartOne(ASYNC_SAVE_LOAD_REQ_CONTEXT* r, bool here)
{
    r->m_started = true;
    if (!here && StartFileWorkJob(r)) return;
    JobManager_WaitOnMainThread([] { return !EarlierWorkPending(); }, "buffer async");
    DoFileWork(r);
}

// Starts the file work of every unstarted request asked before r, then r's.
void StartThrough(ASYNC_SAVE_LOAD_REQ_CONTEXT* r, bool here)
{
    auto it = std::find(s_unstarted.begin(), s_unstarted.end(), r);
    if (it == s_unstarted.end()) {
        if (!r->m_started) StartOne(r, here);
        return;
    }
    const std::vector<ASYNC_SAVE_LOAD_REQ_CONTEXT*> batch(s_unstarted.begin(), it + 1);
    s_unstarted.erase(s_unstarted.begin(), it + 1);
    for (ASYNC_SAVE_LOAD_REQ_CONTEXT* q : batch) StartOne(q, here);
}

// Does the file work of every unstarted request asked before r here, and
// waits for the work handed to workers before it.
void FinishWorkBefore(ASYNC_SAVE_LOAD_REQ_CONTEXT* r)
{
    if (r->m_started) {  // its job runs after theirs
        JobManager_WaitOnMainThread([r] { return r->m_workDone.load(); }, "buffer async");
        return;
    }
    auto it = std::find(s_unstarted.begin(), s_unstarted.end(), r);
    if (it != s_unstarted.end()) {
        const std::vector<ASYNC_SAVE_LOAD_REQ_CONTEXT*> batch(s_unstarted.begin(), it);
        s_unstarted.erase(s_unstarted.begin(), it);
        for (ASYNC_SAVE_LOAD_REQ_CONTEXT* q : batch) StartOne(q, true);
    }
    JobManager_WaitOnMainThread([] { return !EarlierWorkPending(); }, "buffer async");
}

void ForgetUnstarted(ASYNC_SAVE_LOAD_REQ_CONTEXT* r)
{
    auto it = std::find(s_unstarted.begin(), s_unstarted.end(), r);
    if (it != s_unstarted.end()) s_unstarted.erase(it);
}

// Load requests whose bytes are not yet in their buffers, oldest first: the
// queue steps its newest records first, and the bytes of two loads into one
// place must land in the order they were asked for (the later one stays).
// Main thread only.
std::deque<ASYNC_SAVE_LOAD_REQ_CONTEXT*> s_uncopied;

void ForgetUncopied(ASYNC_SAVE_LOAD_REQ_CONTEXT* r)
{
    auto it = std::find(s_uncopied.begin(), s_uncopied.end(), r);
    if (it != s_uncopied.end()) s_uncopied.erase(it);
}

// Pending items and the open group.
struct AsyncPending {
    AsyncItem* saves = nullptr;
    AsyncItem* loads = nullptr;
    bool groupOpen = false;
    std::string groupName;
} s_pending;

AsyncGroupOptions s_options;

// Absolute: longer than two characters and a drive form, a leading slash or
// backslash (which covers the "\\?\" form).
bool IsAbsoluteName(const std::string& name)
{
    if (name.size() <= 2) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    return name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

std::string TargetIn(const std::string& group, const std::string& file)
{
    if (IsAbsoluteName(file) || group.empty()) return file;
    return group + "/" + file;
}

std::string TargetName(const ASYNC_SAVE_LOAD_REQ_CONTEXT* r, const AsyncItem* item)
{
    return TargetIn(r->m_groupName, item->file);
}

// A load's read: below the group's folder, then the name as it is.
uint8_t* ReadLoadFile(const std::string& group, const std::string& file, int32_t* length)
{
    const std::string target = TargetIn(group, file);
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(target.c_str(), length);
    if (bytes == nullptr && target != file) bytes = LoadSave_ReadSaveOrBundleFile(file.c_str(), length);
    return bytes;
}

// The file work; any thread. Touches only the request's own items.
void DoFileWork(void* data)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(data);
    for (AsyncItem* item = r->m_items; item; item = item->next) {
        if (r->m_isSave) {
            // Beside the old file and renamed over it: a failed write keeps the old one.
            item->ok = LoadSave_WriteFileAtomic(TargetName(r, item).c_str(), item->data, item->size);
            continue;
        }
        if (item->skip) {
            item->ok = true;
            continue;
        }
        int32_t length = 0;
        uint8_t* bytes = ReadLoadFile(r->m_groupName, item->file, &length);
        item->data = bytes;
        item->dataLength = bytes ? length : 0;
        item->ok = bytes != nullptr;
    }
    r->m_workDone.store(true);
}

// Where the copy of a loaded file of length bytes (size bytes of it, -1 all)
// to offset ends in the buffer.
int64_t LoadEnd(int32_t length, int32_t size, int32_t offset)
{
    const int64_t span = size < 0 ? length : std::min(size, length);
    return static_cast<int64_t>(std::max(offset, 0)) + span;
}

// Takes the request's file results: copies the loaded bytes into their
// buffers, ends the loads' claims and marks the request ready (main thread).
void FinishWork(ASYNC_SAVE_LOAD_REQ_CONTEXT* r)
{
    for (AsyncItem* item = r->m_items; item; item = item->next) {
        if (!item->ok) r->m_status = 0;
        if (r->m_isSave || item->skip || item->data == nullptr) continue;
        IBuffer* b = Buffer_Get(item->bufferIndex);
        if (b && item->dataLength > 0) {
            bool grow = b->m_type == buffer_grow;
            const int32_t others = grow ? Buffer_HoldersInPlace(b) : 0;
            if (others > 0 && LoadEnd(item->dataLength, item->size, item->offset) > b->m_size) {
                // Growing would free the block under them: only what fits is
                // copied, and the load has failed.
                ErrorConsole_Output("buffer_load_async: Cannot grow buffer %d, it's in use by %d others\n",
                                    item->bufferIndex, others);
                grow = false;
                r->m_status = 0;
            }
            // A grow buffer that could not grow to hold the bytes (no memory) took none of them.
            if (Buffer_CopyMemoryToBuffer(b, item->data, item->dataLength, 0, item->size, item->offset, grow, false,
                                          false) < 0 &&
                grow && item->size != 0)
                r->m_status = 0;
        }
        MEM_FREE(item->data);
        item->data = nullptr;
    }
    r->ReleaseClaims();
    r->m_state.store(ASYNC_STATE_READY);
}

// The queue's step (main thread): starts the file work once; when it is done,
// copies the loaded bytes into their buffers (those of the loads asked before
// it first: their work, handed over earlier, is done too) and marks the
// request ready.
void SaveLoadStep(HTTP_REQ_CONTEXT* record)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    if (!r->m_started) StartThrough(r, false);
    if (!r->m_workDone.load() || r->m_state.load() == ASYNC_STATE_READY) return;
    if (r->m_isSave) return FinishWork(r);
    auto it = std::find(s_uncopied.begin(), s_uncopied.end(), r);
    if (it == s_uncopied.end()) return FinishWork(r);
    const std::vector<ASYNC_SAVE_LOAD_REQ_CONTEXT*> earlier(s_uncopied.begin(), it + 1);
    for (ASYNC_SAVE_LOAD_REQ_CONTEXT* q : earlier) {
        if (!q->m_workDone.load()) return;  // r waits for the next step
        ForgetUncopied(q);
        FinishWork(q);
    }
}

int32_t SaveLoadCompletion(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    *asyncLoad = DsMap_CreateWithPairs(3, "id", static_cast<double>(r->m_id), static_cast<const char*>(nullptr),
                                       "status", static_cast<double>(r->m_status), static_cast<const char*>(nullptr),
                                       "error", static_cast<double>(r->m_error), static_cast<const char*>(nullptr));
    return ASYNC_SAVE_LOAD;
}

int32_t MakeRequest(AsyncItem* items, const std::string& group, bool isSave, AsyncCompletion completion, void* user,
                    void* extra, bool groupEnd, AsyncCleanup cleanup = nullptr)
{
    // The pending lists grow at their head; the request keeps the order the
    // items were asked in, so that of two saves to one file (or two loads
    // into one place) the later one is written last and stays.
    AsyncItem* ordered = nullptr;
    while (items) {
        AsyncItem* next = items->next;
        items->next = ordered;
        ordered = items;
        items = next;
    }
    auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT();
    r->m_items = ordered;
    r->m_groupName = group;
    r->m_isSave = isSave;
    r->m_groupEnd = groupEnd ? 1 : 0;
    r->m_nameEmpty = group.empty();
    r->m_extra = extra;
    r->m_step = SaveLoadStep;
    r->m_callerCleanup = cleanup;
    r->Construct(nullptr, 0, completion ? completion : SaveLoadCompletion, SaveLoadCleanup, user, false);
    r->m_step = SaveLoadStep;
    s_unstarted.push_back(r);
    if (!isSave) s_uncopied.push_back(r);
    return r->m_id;
}

// A load request for the items, unless they mix bundle files with save data
// (then -1 with *mixed set, and the items are gone).
int32_t MakeLoadRequest(AsyncItem* items, const std::string& group, AsyncCompletion completion, void* user, void* extra,
                        bool groupEnd, bool* mixed, AsyncCleanup cleanup = nullptr)
{
    *mixed = false;
    int32_t count = 0;
    for (AsyncItem* i = items; i; i = i->next) ++count;
    if (count > 1) {
        for (AsyncItem* i = items; i; i = i->next) {
            DebugConsole_Output("LOAD: checking file %s\n", i->file.c_str());
            if (LoadSave_BundleFileExists(i->file.c_str())) {
                DebugConsole_Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 1);
                // Nothing will be delivered into these buffers: drop their claims
                // so that they stay deletable.
                for (AsyncItem* j = items; j; j = j->next) ReleasePending(j->bufferIndex);
                FreeItems(items);
                *mixed = true;
                return -1;
            }
        }
    }
    DebugConsole_Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 0);
    return MakeRequest(items, group, false, completion, user, extra, groupEnd, cleanup);
}

void ReportMixedLoad() { Error_Report("Do not mix buffer loads from bundle and savedata in one group."); }

void ClearPending()
{
    for (AsyncItem* j = s_pending.loads; j; j = j->next) ReleasePending(j->bufferIndex);
    FreeItems(s_pending.loads);
    FreeItems(s_pending.saves);
    s_pending.loads = s_pending.saves = nullptr;
}

// Items wait for buffer_async_group_end while a group is open.
bool InGroup(bool grouped, const char* groupName)
{
    (void)grouped;
    (void)groupName;
    return s_pending.groupOpen;
}

}  // namespace

// The buffer of a new request; null, reported, when requests of the other
// kind are pending in the group (a group is all saves or all loads) or the
// index names no buffer.
static IBuffer* RequestBuffer(int32_t index, bool otherKindPending)
{
    if (otherKindPending) {
        Error_Report("mixing async save and loads in the same group");
        return nullptr;
    }
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) Error_Report("Illegal Buffer Index %d", index);
    return b;
}

bool Buffer_InAsyncGroup() { return s_pending.groupOpen; }

void Buffer_BeginAsyncGroup(const char* name)
{
    if (s_pending.groupOpen) {
        Error_Report("only one buffer group at a time");
        return;
    }
    if (name == nullptr) name = "";
    if (std::strpbrk(name, " \t\r\n\\/") != nullptr) {
        Error_Report("Group name should not contain whitespace or slash characters.");
        return;
    }
    s_pending.groupOpen = true;
    s_pending.groupName = name;
}

int32_t Buffer_EndAsyncGroup()
{
    if (!s_pending.groupOpen) {
        Error_Report("no matching buffer_group_begin");
        return -1;
    }
    int32_t id;
    bool mixed = false;
    if (s_pending.loads) {
        AsyncItem* items = s_pending.loads;
        s_pending.loads = nullptr;
        id = MakeLoadRequest(items, s_pending.groupName, nullptr, nullptr, nullptr, true, &mixed);
    } else if (s_pending.saves) {
        AsyncItem* items = s_pending.saves;
        s_pending.saves = nullptr;
        id = MakeRequest(items, s_pending.groupName, true, nullptr, nullptr, nullptr, true);
    } else {
        Error_Report("no content in group to save");
        return -1;
    }
    ClearPending();
    s_options.accountIndex = -1;
    s_pending.groupOpen = false;
    s_pending.groupName.clear();
    if (mixed) ReportMixedLoad();
    return id;
}

AsyncGroupOptions& Buffer_AsyncGroupOptions() { return s_options; }

int32_t Buffer_SaveAsyncWithCallback(int32_t index, const char* file, int32_t offset, int32_t size,
                                     AsyncCompletion completion, void* user, void* extra, bool grouped,
                                     const char* groupName, AsyncCleanup cleanup)
{
    IBuffer* b = RequestBuffer(index, s_pending.loads != nullptr);
    if (b == nullptr) return -1;
    const int32_t used = b->UsedSize();
    if (offset < 0) offset = 0;
    if (offset > used) offset = used;
    if (size < 0 || static_cast<int64_t>(offset) + size > used) size = used - offset;
    // The bytes are copied now, so that later changes do not reach the file;
    // without memory for the copy no save is queued.
    auto* bytes = static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(size) + 1));
    if (bytes == nullptr) {
        ErrorConsole_Output("buffer_save_async: no memory to copy %d bytes of buffer %d; %s is not saved\n", size,
                            index, file ? file : "");
        return -1;
    }
    if (size > 0) std::memcpy(bytes, b->Data() + offset, static_cast<size_t>(size));
    auto* item = new AsyncItem();
    item->bufferIndex = index;
    item->file = file ? file : "";
    item->size = size;
    item->offset = offset;
    item->user = user;
    item->data = bytes;
    item->next = s_pending.saves;
    s_pending.saves = item;

    if (InGroup(grouped, groupName)) return -1;
    AsyncItem* items = s_pending.saves;
    s_pending.saves = nullptr;
    ClearPending();
    return MakeRequest(items, groupName ? groupName : "default", true, completion, user, extra, false, cleanup);
}

int32_t Buffer_LoadAsyncWithCallback(int32_t index, const char* file, int32_t offset, int32_t size,
                                     AsyncCompletion completion, void* user, void* extra, bool grouped,
                                     const char* groupName, AsyncCleanup cleanup)
{
    IBuffer* b = RequestBuffer(index, s_pending.saves != nullptr);
    if (b == nullptr) return -1;
    Buffer_ClaimForCopy(b, index);
    auto* item = new AsyncItem();
    item->bufferIndex = index;
    item->file = file ? file : "";
    item->size = size;
    item->offset = offset;
    item->user = user;
    item->next = s_pending.loads;
    s_pending.loads = item;

    if (InGroup(grouped, groupName)) return -1;
    AsyncItem* items = s_pending.loads;
    s_pending.loads = nullptr;
    ClearPending();
    bool mixed = false;
    int32_t id =
        MakeLoadRequest(items, groupName ? groupName : "default", completion, user, extra, false, &mixed, cleanup);
    if (mixed) ReportMixedLoad();
    return id;
}

uint8_t* Buffer_ReadLoadFile(const char* file, const char* groupName, int32_t* size)
{
    *size = 0;
    return ReadLoadFile(groupName ? groupName : "default", file ? file : "", size);
}

void Buffer_FinishWorkBefore(HTTP_REQ_CONTEXT* record)
{
    FinishWorkBefore(static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record));
}

bool Buffer_AsyncRequestResult(const HTTP_REQ_CONTEXT* record, std::vector<int32_t>* buffers)
{
    const auto* r = static_cast<const ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    if (buffers) {
        buffers->clear();
        for (const AsyncItem* i = r->m_items; i; i = i->next) buffers->push_back(i->bufferIndex);
    }
    return r->m_status == 1;
}

void Buffer_ResetAsync()
{
    ClearPending();
    s_pending.groupOpen = false;
    s_pending.groupName.clear();
    s_options = AsyncGroupOptions();
}
