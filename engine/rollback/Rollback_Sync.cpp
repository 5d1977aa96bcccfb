#include "rollback/Rollback_Sync.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Console.h"
#include "platform/Paths.h"
#include "platform/Timing.h"

bool GameInput_Init(GameInput* input, const uint8_t* bits, int32_t size)
{
    if (size <= 0 || size > GAMEINPUT_BYTES) {
        ErrorConsole_Output("Rollback: an input of %d bytes is refused (1 to %d bytes).\n", size, GAMEINPUT_BYTES);
        return false;
    }
    input->frame = -1;
    input->unused = -1;
    input->size = size;
    memset(input->bits, 0, sizeof input->bits);
    if (bits) memcpy(input->bits, bits, static_cast<size_t>(size));
    return true;
}

// ---------------------------------------------------------------------------
// The ring.

namespace {

SavedFrame& SlotOf(Sync* sync, int32_t frame)
{
    const int32_t n = frame % SYNC_RING_SLOTS;
    return sync->ring[n < 0 ? n + SYNC_RING_SLOTS : n];
}

void FreeSlot(Sync* sync, SavedFrame& slot)
{
    if (slot.state) sync->listener->FreeBuffer(slot.state);
    if (slot.list) sync->listener->FreeBuffer(slot.list);
    slot.state = nullptr;
    slot.list = nullptr;
}

}  // namespace

void Sync_Init(Sync* sync, SessionListener* listener, int32_t predictionWindow, int32_t players, int32_t inputSize)
{
    sync->listener = listener;
    sync->predictionWindow = predictionWindow;
    sync->players = players;
    sync->inputSize = inputSize;
    sync->frameCount = 0;
}

void Sync_Free(Sync* sync)
{
    if (sync->listener == nullptr) return;
    for (SavedFrame& slot : sync->ring) FreeSlot(sync, slot);
}

void Sync_IncrementFrame(Sync* sync)
{
    ++sync->frameCount;
    Sync_SaveCurrentFrame(sync);
}

void Sync_SaveCurrentFrame(Sync* sync)
{
    SavedFrame& slot = SlotOf(sync, sync->frameCount);
    FreeSlot(sync, slot);
    slot.frame = sync->frameCount;
    slot.reserved = 0;
    slot.stateSize = 0;
    slot.listSize = 0;
    sync->listener->SaveGameState(&slot.state, &slot.stateSize, &slot.list, &slot.listSize);
    slot.checksum = Rollback_Checksum(slot.state, slot.state ? slot.stateSize : 0);
    Rollback_Log("=== Saved frame info %d (size: %d  checksum: %08x).\n", slot.frame, slot.stateSize, slot.checksum);
    sync->lastSavedFrame = sync->frameCount;
}

bool Sync_LoadFrame(Sync* sync, int32_t frame)
{
    SavedFrame& slot = SlotOf(sync, frame);
    if (slot.frame != frame || slot.state == nullptr || slot.stateSize <= 0) {
        ++sync->refusedLoads;
        ErrorConsole_Output("Rollback: frame %d is not in the saved-state ring; nothing loaded.\n", frame);
        return false;
    }
    Rollback_Log("=== Loading frame info %d (size: %d  checksum: %08x).\n", frame, slot.stateSize, slot.checksum);
    if (Rollback_Checksum(slot.state, slot.stateSize) != slot.checksum) {
        ++sync->refusedLoads;
        ErrorConsole_Output("Rollback: the saved state of frame %d no longer matches its checksum; nothing loaded.\n",
                            frame);
        return false;
    }
    sync->listener->LoadGameState(slot.state, slot.stateSize, slot.list, slot.listSize);
    sync->frameCount = slot.frame;
    sync->lastSavedFrame = slot.frame;
    return true;
}

const SavedFrame& Sync_GetLastSavedFrame(const Sync* sync)
{
    const int32_t n = sync->lastSavedFrame % SYNC_RING_SLOTS;
    return sync->ring[n < 0 ? n + SYNC_RING_SLOTS : n];
}

// ---------------------------------------------------------------------------
// The checksum. The sums are 32-bit and wrap; the shifts are arithmetic.

uint32_t Rollback_Checksum(const uint8_t* bytes, int32_t length)
{
    uint32_t sum1 = 0xFFFF, sum2 = 0xFFFF;
    int32_t words = length > 0 ? length / 2 : 0;
    const uint8_t* p = bytes;
    while (words > 0) {
        const int32_t block = words < 360 ? words : 360;
        words -= block;
        // Word by word the block adds w[i] to sum1 and then sum1 to sum2, all
        // modulo 2^32; in closed form sum2 gains block * sum1 plus each word
        // times the number of additions it takes part in (block - i), which
        // the compiler can vectorise.
        uint32_t words1 = 0, weighted = 0;
        for (int32_t i = 0; i < block; ++i) {
            int16_t w;
            memcpy(&w, p + 2 * i, 2);
            const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(w));
            words1 += v;
            weighted += v * static_cast<uint32_t>(block - i);
        }
        p += 2 * block;
        sum2 += static_cast<uint32_t>(block) * sum1 + weighted;
        sum1 += words1;
        sum1 = (sum1 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16);
        sum2 = (sum2 & 0xFFFF) + static_cast<uint32_t>(static_cast<int32_t>(sum2) >> 16);
    }
    if (length > 0 && (length & 1)) {
        sum1 += *p;
        sum2 += sum1;
    }
    const uint32_t high = (sum2 & 0xFFFF0000u) + (sum2 << 16);
    const uint32_t low = static_cast<uint32_t>(static_cast<int32_t>(sum1) >> 16) + (sum1 & 0xFFFF);
    return high | low;
}

// ---------------------------------------------------------------------------
// The log.

namespace {

struct LogState {
    bool decided = false;
    bool on = false;
    bool fileDecided = false;
    FILE* file = nullptr;
    int64_t base = -1;
};
LogState s_log;

bool SwitchFromEnvironment(const char* name)
{
    const char* value = getenv(name);
    if (value == nullptr) return false;
    char text[1025];
    snprintf(text, sizeof text, "%s", value);
    return Rollback_SwitchOn(text);
}

// "log-<pid>.log" in the save folder, opened without following a link.
FILE* OpenLogFile()
{
    const char* folder = GetSavePrePend();
    if (folder == nullptr || folder[0] == '\0') return nullptr;
    char name[128];
    snprintf(name, sizeof name, "log-%d.log", static_cast<int>(getpid()));
    const std::string path = std::string(folder) + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "w");
    if (f == nullptr) close(fd);
    return f;
}

}  // namespace

bool Rollback_SwitchOn(const char* value)
{
    if (value == nullptr) return false;
    if (strcasecmp(value, "true") == 0) return true;
    return strtol(value, nullptr, 10) != 0;
}

void Rollback_LogReset()
{
    if (s_log.file) fclose(s_log.file);
    s_log = LogState{};
}

void Rollback_Log(const char* format, ...)
{
    if (!s_log.decided) {
        s_log.decided = true;
        s_log.on = SwitchFromEnvironment("rollback_log");
    }
    if (!s_log.on) return;
    if (!s_log.fileDecided) {
        s_log.fileDecided = true;
        if (SwitchFromEnvironment("rollback_log_file")) s_log.file = OpenLogFile();
    }
    const int64_t now = Timing_Time() / 1000;
    if (s_log.base < 0) s_log.base = now;
    const int64_t e = now - s_log.base;
    FILE* out = s_log.file ? s_log.file : stdout;
    fprintf(out, "%d.%03d : ", static_cast<int>(e / 1000), static_cast<int>(e % 1000));
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
    if (s_log.file) fflush(s_log.file);
}

void Rollback_Assert(const char* expression, const char* file, int32_t line)
{
    char text[1024];
    snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", expression, file, line, static_cast<int>(getpid()));
    Rollback_Log("%s\n\n\n\n", text);
    fprintf(stderr, "%s\n", text);
    fflush(stdout);
    exit(1);
}
