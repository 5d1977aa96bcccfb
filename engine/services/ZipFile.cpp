#include "services/ZipFile.h"

#include <zip.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/GC.h"
#include "core/RValue.h"
#include "core/ZBObjectBase.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "services/Zip_Unzip.h"

class ZBZipFile : public ZBObjectBase {
public:
    struct Input {
        const char* name;
        const uint8_t* bytes;
        zip_uint64_t size;
    };
    struct Entry {
        std::string name;    // inside the archive
        std::string source;  // the file it is read from
        int32_t extra = 0;   // the optional fourth argument, kept
        int32_t buffer = -1;
        uint32_t serial = 0;  // of the buffer's slot when it was made
        int32_t loadId = -1;  // the request loading the source
        bool dropped = false;  // its load went at game end: read at once
        std::vector<uint8_t> bytes;  // what that read gave
    };

    explicit ZBZipFile(int32_t level) : ZBObjectBase(0, VALUE_UNSET), level(level)
    {
        Register(OBJECT_KIND_ZIP_FILE);
        m_className = "ZipFile";
    }
    // The buffers live in the main thread's table: they go before the object.
    void PreFree() override
    {
        for (Entry& e : entries) FreeBuffer(&e.buffer, e.serial);
        FreeBuffer(&outputBuffer, outputSerial);
        ZBObjectBase::PreFree();
    }
    // The buffers are known by index and by the serial of their slot: the
    // game may delete one by its index (a stale id of its own) and make
    // another in the same slot, which is not the zip's to free.
    static void FreeBuffer(int32_t* index, uint32_t serial)
    {
        if (*index >= 0) Buffer_FreeIfSerial(*index, serial);
        *index = -1;
    }
    static IBuffer* Held(int32_t index, uint32_t serial)
    {
        IBuffer* b = index >= 0 ? Buffer_Get(index) : nullptr;
        return b && Buffer_SlotSerial(index) == serial ? b : nullptr;
    }

    int32_t saveId = -1;
    int32_t level;
    std::atomic<int32_t> pendingLoads{0};
    std::atomic<bool> saving{false};
    std::atomic<bool> built{false};  // set last by the building job
    std::string outputPath;  // mapped into the save area
    int32_t outputBuffer = -1;
    uint32_t outputSerial = 0;
    int32_t status = 0;
    std::vector<Entry> entries;
    // The building job's input and output.
    std::vector<Input> inputs;
    std::vector<uint8_t> archive;
};

namespace {

void AdjustPending(int32_t index, uint32_t serial, int32_t delta)
{
    if (IBuffer* b = ZBZipFile::Held(index, serial)) {
        b->m_pendingOperations += delta;
        if (b->m_pendingOperations < 0) {
            ErrorConsole_Output("Decrementing buffer ref count to less than zero\n");
            b->m_pendingOperations = 0;
        }
    }
}

// The save's end; at game end (the request list cleared) without its event.
void EndSaveQuietly(ZBZipFile* zip)
{
    AdjustPending(zip->outputBuffer, zip->outputSerial, -1);
    zip->saving.store(false);
    GC_RemoveRoot(zip);
}

// The one event of a save, then the save's end.
void EndSave(ZBZipFile* zip, int32_t status)
{
    Async_PostEvent(DsMap_CreateWithPairs(2, "id", static_cast<double>(zip->saveId), static_cast<const char*>(nullptr),
                                          "status", static_cast<double>(status), static_cast<const char*>(nullptr)),
                    ASYNC_SAVE_LOAD);
    EndSaveQuietly(zip);
}

// The archive's save request dropped at game end: the request writes the
// bytes it took as it goes; the save ends without its event.
void ZipFile_SaveDropped(HTTP_REQ_CONTEXT* record)
{
    auto* zip = static_cast<ZBZipFile*>(record->m_userData);
    record->m_userData = nullptr;
    if (zip) EndSaveQuietly(zip);
}

int32_t ZipFile_SaveComplete(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    auto* zip = static_cast<ZBZipFile*>(user);
    record->m_userData = nullptr;
    std::vector<int32_t> buffers;
    bool ok = Buffer_AsyncRequestResult(record, &buffers);
    if (!ok) ErrorConsole_Output("Couldn't write file: %s\n", zip->outputPath.c_str());
    for (int32_t index : buffers)
        if (Buffer_Get(index) == nullptr) {
            ErrorConsole_Output("File %s written, but buffer %d no longer exists\n", zip->outputPath.c_str(), index);
            ok = false;
        }
    EndSave(zip, ok ? 0 : -1);
    return -1;
}

// Main thread: the built archive goes into the output buffer and is saved.
void ZipFile_WriteArchive(void* data)
{
    auto* zip = static_cast<ZBZipFile*>(data);
    for (ZBZipFile::Entry& e : zip->entries) AdjustPending(e.buffer, e.serial, -1);
    if (zip->status != 0 || ZBZipFile::Held(zip->outputBuffer, zip->outputSerial) == nullptr) {
        if (zip->status == 0) ErrorConsole_Output("Couldn't save buffers for zip: %s\n", zip->outputPath.c_str());
        std::vector<uint8_t>().swap(zip->archive);
        EndSave(zip, -1);
        return;
    }
    // An archive the buffer cannot take (no memory to grow it, or past the
    // 2 GiB a buffer holds) fails the save: what the buffer held would be
    // written over the file as if it were the archive.
    const bool taken = zip->archive.size() <= static_cast<size_t>(INT32_MAX) &&
                       Buffer_WriteBytesByIndex(zip->outputBuffer, zip->archive.data(),
                                                static_cast<int32_t>(zip->archive.size())) == 0;
    std::vector<uint8_t>().swap(zip->archive);
    if (!taken) {
        ErrorConsole_Output("Couldn't finish creation of zip: %s\n", zip->outputPath.c_str());
        EndSave(zip, -1);
        return;
    }
    // A buffer group the game has open meanwhile would take the archive's
    // save in: it would wait there for the group's end after this save had
    // failed, or, beside the group's loads, be refused with a script error
    // raised inside the asynchronous step. The archive is written here then.
    if (Buffer_InAsyncGroup()) {
        const IBuffer* b = ZBZipFile::Held(zip->outputBuffer, zip->outputSerial);
        const bool written = LoadSave_WriteFileAtomic(zip->outputPath.c_str(), b->Data(), b->UsedSize());
        if (!written) ErrorConsole_Output("Couldn't write file: %s\n", zip->outputPath.c_str());
        EndSave(zip, written ? 0 : -1);
        return;
    }
    if (Buffer_SaveAsyncWithCallback(zip->outputBuffer, zip->outputPath.c_str(), 0, -1, ZipFile_SaveComplete, zip,
                                     nullptr, false, nullptr, ZipFile_SaveDropped) < 0) {
        ErrorConsole_Output("Unable to start job to write zip file %s\n", zip->outputPath.c_str());
        EndSave(zip, -1);
    }
}

// The archive in memory from the inputs (any thread), or status -1.
void BuildArchive(ZBZipFile* zip)
{
    const char* path = zip->outputPath.c_str();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (za == nullptr) {
        if (target) zip_source_free(target);
        ErrorConsole_Output("Couldn't start creation of zip: %s\n", path);
        zip->status = -1;
        zip->inputs.clear();
        return;
    }
    zip_source_keep(target);  // read back after the close
    for (const ZBZipFile::Input& in : zip->inputs) {
        zip_source_t* s = zip_source_buffer(za, in.bytes, in.size, 0);
        if (s == nullptr || zip_file_add(za, in.name, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (s) zip_source_free(s);
            ErrorConsole_Output("Couldn't add %s to zip: %s\n", in.name, path);
            zip->status = -1;
        }
    }
    if (zip->status != 0) {
        zip_discard(za);
    } else if (zip_close(za) != 0) {
        ErrorConsole_Output("Couldn't finish creation of zip: %s\n", path);
        zip_discard(za);
        zip->status = -1;
    } else if (zip_source_open(target) == 0) {
        uint8_t chunk[65536];
        zip_int64_t got;
        while ((got = zip_source_read(target, chunk, sizeof chunk)) > 0) zip->archive.insert(zip->archive.end(), chunk, chunk + got);
        if (got < 0) zip->status = -1;
        zip_source_close(target);
    } else {
        zip->status = -1;
    }
    zip_source_free(target);
    zip->inputs.clear();
}

// Job: the archive from the entries' loaded bytes (their buffers cannot move
// or go while their pending counts are raised).
void ZipFile_BuildArchive(void* data)
{
    auto* zip = static_cast<ZBZipFile*>(data);
    BuildArchive(zip);
    zip->built.store(true);  // the record's step takes the save from here
}

// The build is held by a record of the request list: its step sees the job's
// end, its completion writes the archive. Dropped at game end (no step
// follows), the record waits for the job and writes the archive at once.
void WriteArchiveNow(ZBZipFile* zip)
{
    if (zip->status == 0 && !LoadSave_WriteFileAtomic(zip->outputPath.c_str(), zip->archive.data(),
                                                       static_cast<int64_t>(zip->archive.size())))
        ErrorConsole_Output("Couldn't write file: %s\n", zip->outputPath.c_str());
    std::vector<uint8_t>().swap(zip->archive);
}
void ZipFile_BuildStep(HTTP_REQ_CONTEXT* record)
{
    auto* zip = static_cast<ZBZipFile*>(record->m_userData);
    if (zip == nullptr || zip->built.load()) record->m_state.store(ASYNC_STATE_READY);
}
int32_t ZipFile_OnBuilt(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    record->m_userData = nullptr;
    if (user) ZipFile_WriteArchive(user);
    return -1;
}
void ZipFile_BuildDropped(HTTP_REQ_CONTEXT* record)
{
    auto* zip = static_cast<ZBZipFile*>(record->m_userData);
    record->m_userData = nullptr;
    if (zip == nullptr) return;
    JobManager_WaitOnMainThread([zip] { return zip->built.load(); }, "zip save");
    for (ZBZipFile::Entry& e : zip->entries) AdjustPending(e.buffer, e.serial, -1);
    WriteArchiveNow(zip);
    EndSaveQuietly(zip);
}

void StartBuild(ZBZipFile* zip)
{
    zip->built.store(false);
    auto* hold = new HTTP_REQ_CONTEXT();
    hold->Construct(nullptr, 0, ZipFile_OnBuilt, ZipFile_BuildDropped, zip, false);
    hold->m_step = ZipFile_BuildStep;
    Zip_RunJob(ZipFile_BuildArchive, zip, false);
}

int32_t ZipFile_SourceLoaded(HTTP_REQ_CONTEXT* record, void* user, int32_t*)
{
    auto* zip = static_cast<ZBZipFile*>(user);
    record->m_userData = nullptr;
    std::vector<int32_t> buffers;
    bool ok = Buffer_AsyncRequestResult(record, &buffers);
    const char* source = nullptr;
    for (const ZBZipFile::Entry& e : zip->entries)
        if (!buffers.empty() && e.buffer == buffers[0]) source = e.source.c_str();
    if (!ok && source) ErrorConsole_Output("Couldn't load file: %s to add to zip: %s\n", source, zip->outputPath.c_str());
    else if (!ok) ErrorConsole_Output("Couldn't load file <unknown> to add to zip\n");
    for (int32_t index : buffers)
        if (Buffer_Get(index) == nullptr) {
            ErrorConsole_Output("Couldn't load file: %s, as buffer %d no longer exists\n", source ? source : "",
                                index);
            ok = false;
        }
    if (!ok) zip->status = -1;
    if (zip->pendingLoads.fetch_sub(1) != 1) return -1;
    // An entry whose buffer went after its own load completed (the game
    // deleted it by its index) fails the save: the archive would lack it.
    for (const ZBZipFile::Entry& e : zip->entries)
        if (e.buffer >= 0 && ZBZipFile::Held(e.buffer, e.serial) == nullptr) {
            ErrorConsole_Output("Couldn't load file: %s, as buffer %d no longer exists\n", e.source.c_str(), e.buffer);
            zip->status = -1;
        }
    if (zip->status != 0) {
        EndSave(zip, -1);
        return -1;
    }
    zip->inputs.clear();
    for (ZBZipFile::Entry& e : zip->entries) {
        IBuffer* b = ZBZipFile::Held(e.buffer, e.serial);
        if (b == nullptr) continue;
        ++b->m_pendingOperations;
        zip->inputs.push_back({e.name.c_str(), b->Data(), static_cast<zip_uint64_t>(b->UsedSize())});
    }
    StartBuild(zip);
    return -1;
}

// A source load dropped at game end (no step follows): the source is read at
// once, from where the load would have read it and after the saves asked
// before it, and once no load is left the archive is built from what the zip
// holds and written, without an event, as a dropped buffer save is written.
void ZipFile_LoadDropped(HTTP_REQ_CONTEXT* record)
{
    auto* zip = static_cast<ZBZipFile*>(record->m_userData);
    record->m_userData = nullptr;
    if (zip == nullptr) return;
    Buffer_FinishWorkBefore(record);
    for (ZBZipFile::Entry& e : zip->entries) {
        if (e.loadId != record->m_id || e.buffer < 0) continue;
        int32_t size = 0;
        uint8_t* bytes = Buffer_ReadLoadFile(e.source.c_str(), nullptr, &size);
        if (bytes == nullptr) {
            ErrorConsole_Output("Couldn't load file: %s to add to zip: %s\n", e.source.c_str(),
                                zip->outputPath.c_str());
            zip->status = -1;
        } else {
            e.bytes.assign(bytes, bytes + size);
            MemoryManager::Free(bytes);
        }
        e.dropped = true;
    }
    if (zip->pendingLoads.fetch_sub(1) != 1) return;
    zip->inputs.clear();
    for (ZBZipFile::Entry& e : zip->entries) {
        if (e.buffer < 0) continue;
        if (e.dropped) {
            zip->inputs.push_back({e.name.c_str(), e.bytes.data(), static_cast<zip_uint64_t>(e.bytes.size())});
            continue;
        }
        const IBuffer* b = ZBZipFile::Held(e.buffer, e.serial);
        if (b == nullptr) {
            ErrorConsole_Output("Couldn't load file: %s, as buffer %d no longer exists\n", e.source.c_str(), e.buffer);
            zip->status = -1;
            continue;
        }
        zip->inputs.push_back({e.name.c_str(), b->Data(), static_cast<zip_uint64_t>(b->UsedSize())});
    }
    if (zip->status == 0) BuildArchive(zip);
    zip->inputs.clear();
    for (ZBZipFile::Entry& e : zip->entries) std::vector<uint8_t>().swap(e.bytes);
    WriteArchiveNow(zip);
    EndSaveQuietly(zip);
}

}  // namespace

ZBObjectBase* ZipFile_Create(int32_t level) { return new ZBZipFile(level); }

ZBZipFile* ZipFile_Of(RValue* value)
{
    if (KindOf(value) != VALUE_STRUCT || value->pObj == nullptr || value->pObj->m_kind != OBJECT_KIND_ZIP_FILE)
        return nullptr;
    return static_cast<ZBZipFile*>(value->pObj);
}

bool ZipFile_IsSaving(const ZBZipFile* zip) { return zip->saving.load(); }

void ZipFile_AddEntry(ZBZipFile* zip, const char* name, const char* source, int32_t extra)
{
    zip->entries.push_back({name, source, extra, -1, 0, -1, false, {}});
}

int32_t ZipFile_Save(ZBZipFile* zip, const char* path)
{
    GC_AddRoot(zip);
    zip->outputPath = path;
    zip->saving.store(true);
    zip->status = 0;
    ZBZipFile::FreeBuffer(&zip->outputBuffer, zip->outputSerial);
    zip->outputBuffer = Buffer_Create(0, buffer_grow, 1);
    zip->outputSerial = Buffer_SlotSerial(zip->outputBuffer);
    if (zip->outputBuffer < 0) {
        zip->saving.store(false);
        GC_RemoveRoot(zip);
        return ZIP_SAVE_NO_BUFFER;
    }
    for (ZBZipFile::Entry& e : zip->entries) {
        ZBZipFile::FreeBuffer(&e.buffer, e.serial);
        e.loadId = -1;
        e.dropped = false;
    }
    AdjustPending(zip->outputBuffer, zip->outputSerial, 1);
    zip->pendingLoads.store(static_cast<int32_t>(zip->entries.size()));
    // The save is known by the first load actually queued.
    zip->saveId = -1;
    for (ZBZipFile::Entry& e : zip->entries) {
        e.buffer = Buffer_Create(0, buffer_grow, 1);
        e.serial = Buffer_SlotSerial(e.buffer);
        const int32_t id = e.buffer < 0 ? -1
                                        : Buffer_LoadAsyncWithCallback(e.buffer, e.source.c_str(), 0, -1,
                                                                       ZipFile_SourceLoaded, zip, nullptr, false,
                                                                       nullptr, ZipFile_LoadDropped);
        if (id < 0) {
            zip->pendingLoads.fetch_sub(1);
            ZBZipFile::FreeBuffer(&e.buffer, e.serial);
            continue;
        }
        e.loadId = id;
        if (zip->saveId < 0) zip->saveId = id;
    }
    if (zip->saveId < 0) {
        zip->saving.store(false);
        AdjustPending(zip->outputBuffer, zip->outputSerial, -1);
        GC_RemoveRoot(zip);
        return -1;
    }
    return zip->saveId;
}
