// The debugger link's constants, drop reasons and queued-message record,
// shared by the link's interface and its internal state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t kDebugMagic = 0xBE11C0DEu;
constexpr uint32_t kDebugRequestHeader = 44;  // the word at offset 4 of a request
constexpr int32_t kDebugRequestMin = 16;      // magic, 44, length, command
constexpr int32_t kDebugRequestMax = 1 << 20;  // longer requests close the connection
constexpr int32_t kDebugQueueMax = 4096;
constexpr int32_t kDebugMessageMax = 511;
constexpr int32_t kDebugConsoleSize = 32768;
constexpr int32_t kDebugConsoleLimit = 32766;
constexpr int32_t kDebugSampleMax = 128;
constexpr int64_t kDebugPingIntervalUs = 500000;
// Reply bytes the client has not taken yet; a reply that finds more than
// this waiting closes the connection rather than the game waiting on it.
constexpr size_t kDebugOutboxMax = 8u << 20;
// One reply may grow past this only by the first item it holds (one whole
// texture, one array); a request asking for more closes the connection
// rather than the game running out of memory building it.
constexpr size_t kDebugReplyMax = 256u << 20;
// A client that has not logged in after this long is closed, so that a silent
// connection cannot hold the one debugger slot.
constexpr int64_t kDebugLoginTimeoutUs = 10000000;

// Why a debugger connection was closed by the link (counted per reason).
enum DebugDropReason : int32_t {
    DEBUG_DROP_SHORT,          // total length below 16
    DEBUG_DROP_LENGTH,         // length word differs from the bytes framed
    DEBUG_DROP_OVERSIZE,       // over kDebugRequestMax
    DEBUG_DROP_TRUNCATED,      // a field or string runs past the packet's end
    DEBUG_DROP_BAD_HANDLE,     // a handle not handed out on this connection
    DEBUG_DROP_GARBAGE,        // bytes that are not a debugger packet
    DEBUG_DROP_BACKLOG,        // the client stopped reading its replies
    DEBUG_DROP_LOGIN_TIMEOUT,  // connected but never logged in
    DEBUG_DROP_REPLY_SIZE,     // the reply would pass kDebugReplyMax
    DEBUG_DROP_REASON_COUNT
};
const char* Debug_DropName(int32_t reason);

struct DebugQueuedMessage {
    uint16_t type;
    std::string text;
};
