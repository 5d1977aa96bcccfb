// The debugger link's process-wide state, shared by the Debug_Link*.cpp
// files (the link, its packets and its data writers).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "debug/Debug_LinkTypes.h"

struct DebugWriter;

class CInstance;
class zbServer;
class zbSocket;

// What a handle handed to the debugger stands for.
enum DebugHandleKind : uint8_t { DEBUG_HANDLE_ARRAY = 1, DEBUG_HANDLE_STRUCT = 2, DEBUG_HANDLE_CODE = 3 };

struct DebugHandle {
    uint64_t id;
    DebugHandleKind kind;
    const void* target;
    uint32_t extra;  // a code block's code index
};

// What a handle is found by: its kind and its target (or a code block's code
// index), in one word.
inline uint64_t Debug_HandleKey(DebugHandleKind kind, uint64_t target)
{
    return static_cast<uint64_t>(kind) << 56 ^ target;
}

struct DebugLinkState {
    zbServer* server = nullptr;
    zbServer* server6 = nullptr;  // the ::1 listener beside 127.0.0.1 (loopback only)
    int32_t port = 0;
    bool openedAllInterfaces = false;  // the server's remote address turned the networking layer's switch on
    bool connected = false;
    bool paused = false;
    bool quitRequested = false;
    bool breakpointsReceived = false;
    bool breakpointsHeld = false;  // a restart holds breakpoints disarmed
    bool raiseAfterModal = false;  // a resume during a modal dialog raises the window after it
    // The keep-alive thread did not get the data-structure lock: the dialog's
    // caller holds it until the dialog closes.
    bool modalDsUnavailable = false;
    int32_t selectedInstance = -1;
    uint8_t lastLeftButton = 0;
    int32_t stepMode = -1;
    int32_t stepStartLine = -1;
    const void* stepStartCode = nullptr;
    int32_t stepStartDepth = 0;
    int64_t lastTick = 0;
    bool pingEnabled = false;
    std::string editorAddress;
    int32_t editorPort = 0;
    int32_t pingSocket = -1;
    uint32_t pingTaken = 0;  // its place's taking: the game may destroy it and make its own there
    int64_t lastPing = 0;
    uint32_t pingsSent = 0;
    bool hasPendingError = false;
    std::string pendingError;
    bool consoleForwarding = false;
    bool framePacing = true;
    bool profilerOn = false;

    std::vector<float> samples;
    double sampleTotal = 0;
    int32_t sampleCount = 0;

    std::vector<DebugQueuedMessage> messages;
    bool overflow = false;
    std::vector<char> console;  // kDebugConsoleSize once used
    int32_t consoleLength = 0;

    uint32_t drops[DEBUG_DROP_REASON_COUNT] = {};
    size_t replyMax = kDebugReplyMax;  // a seam for tests/debug
    // The one connection: reply bytes it has not taken, the handles handed
    // out on it, and when it was accepted.
    zbSocket* client = nullptr;
    std::vector<uint8_t> outbox;
    size_t outboxSent = 0;  // bytes at its front already sent
    // The outbox as the replies it holds, in order: each one's bytes left and
    // whether it is larger than the backlog limit by itself (queued whole,
    // up to the reply cap together; those do not count against the limit).
    struct OutboxPart {
        size_t bytes;
        bool oversize;
    };
    std::deque<OutboxPart> outboxParts;
    size_t outboxRegular = 0;   // bytes of the other replies
    size_t outboxOversize = 0;  // bytes of the oversize ones
    // By id, and each id by its key (a reply may hand out hundreds of
    // thousands: an array of structs).
    std::unordered_map<uint64_t, DebugHandle> handles;
    std::unordered_map<uint64_t, uint64_t> handleOf;
    uint64_t nextHandle = 1;  // handles below it were handed out on this connection
    // Variable ids below this travel as numbers (the names went out with the
    // game description on this connection); others by name.
    int32_t descriptionNames = 0;
    int64_t clientSince = 0;
    uint32_t clientGarbageSeen = 0;

    // Debugger code being evaluated (a watch or a breakpoint condition): no
    // second evaluation starts inside it, and it runs on an instruction
    // budget.
    bool evaluating = false;
    int64_t evaluationBudget = 0;
    int64_t evaluationDeadline = 0;  // when the running evaluation is ended
    // What the watches of the request being served may still run: its
    // instructions, and the time by which the last one ends.
    int64_t requestBudget = 0;
    int64_t requestDeadline = 0;
    uint32_t instructions = 0;  // run while connected, for the link's pump in long runs
    // Self and other of debugger code run with no paused frame: made on
    // first use, a root of the collector, and kept (with the variables code
    // gives it) until the link ends; the name table and the collector's root
    // container it was made under.
    CInstance* scratch = nullptr;
    uint32_t scratchTable = 0;
    const void* scratchRoots = nullptr;
};
extern DebugLinkState g_DebugLink;
// True on the thread running debugger code while it runs (the state's
// evaluating flag is read on every thread).
extern thread_local bool t_DebugEvaluating;

// Closes the current connection from outside the server's receive pass.
void Debug_LinkDropClient(int32_t reason);
// Array and struct handles stop standing for anything once the game runs on
// (the collector may free their targets); code-block handles stay.
void Debug_ExpireHandles();
// The heap in use as the memory manager reports it, less the link's own
// buffers, and the bytes its pools hold spare.
void Debug_GetHeapUsage(uint64_t* used, uint64_t* pooled);
// The two heap words of the status poll and the game state: u32 used (held
// to the u32 range), u64 pooled.
void Debug_WriteHeapWords(DebugWriter& out);
// The console text collected for the debugger, which is emptied (any
// thread may be adding a line meanwhile).
std::string Debug_TakeConsoleText();
// Drops the condition bytes kept for the breakpoint table (after the table
// was reset).
void Debug_ForgetBreakConditions();
// Lets the scratch instance of debugger code go (the link ends with its game).
void Debug_DropScratchInstance();
// While a debugger is connected the interpreter dispatches by slot (so armed
// breakpoints take effect) and checks for a step's end before each
// instruction; off again at disconnect.
void Debug_SetInterpreterWatch(bool on);
// Fills the interpreter's break hooks (Debug_LinkCode.cpp).
void Debug_WireBreakHooks();
// A handle for target on this connection (the same target keeps its handle).
uint64_t Debug_HandleFor(DebugHandleKind kind, const void* target, uint32_t extra);
// The handle of a code entry's block, in the high word of a code position
// (0 for a null entry or one without bytecode).
uint64_t Debug_CodeBlockHandle(int32_t codeIndex);
// The entry of a handle handed out on this connection with that kind; null
// otherwise.
const DebugHandle* Debug_HandleLookup(uint64_t handle, DebugHandleKind kind);
