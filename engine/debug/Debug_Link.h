// The runner's end of the remote debugger: a debug server (a networking
// server whose clients are debugger clients), the link state it drives
// (connected, paused, step mode), and what the status poll sends: queued event
// messages, console text and frame-rate samples. The server exists only when
// the command line asks for it; until then every entry point returns at once
// except the message queue and the console buffer, which keep collecting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/Debug_LinkTypes.h"

class CRoom;
class zbSocket;

// What the link needs of the layers above it (the runner fills these; each
// may stay null).
struct DebugLinkHooks {
    void (*setGamePaused)(bool paused) = nullptr;  // the frame loop's pause flag
    float (*realFps)() = nullptr;                  // this frame's real frame rate
    int32_t (*fps)() = nullptr;                    // frames counted in the last second
    void (*setFramePacing)(bool on) = nullptr;     // the wait for the room speed
    void (*restartGame)() = nullptr;
    void (*pumpMessages)() = nullptr;  // window messages while waiting paused
    bool (*quitPending)() = nullptr;
    void (*raiseWindow)() = nullptr;  // a resumed game's window to the front (when windowed)
    // The room asset table, for the game description's room code.
    int32_t (*roomCount)() = nullptr;
    CRoom* (*room)(int32_t index) = nullptr;  // null for an empty slot
    const char* (*roomName)(int32_t index) = nullptr;
};
// Filled by runner/Run_Startup.cpp (StartDebugLink).
extern DebugLinkHooks g_DebugLinkHooks;

// ---- the server ----
// Starts the debug server on port (0: any free port). With a null or empty
// address it listens on loopback only; another address is bound as named,
// and unless it is a loopback address peers from anywhere are then accepted
// (by every listener of the run) and a warning is printed. With
// pingPort > 0, "TXE:Ping" goes to that port of the listening address every
// 0.5 s while no debugger is connected. False when the port cannot be bound.
bool Debug_LinkStart(int32_t port, const char* address, int32_t pingPort);
void Debug_LinkStop();
bool Debug_LinkActive();
int32_t Debug_LinkPort();  // the bound port, 0 without a server
uint32_t Debug_LinkDrops(int32_t reason);

// ---- the link state ----
bool Debug_IsConnected();
void Debug_SetConnected(bool on);
bool Debug_IsPaused();
void Debug_SetPaused(bool on);
int32_t Debug_StepMode();
void Debug_ResetBreakpoints();
void DebuggerDestroyIPSocket();
// At a room switch: a restart's hold on the breakpoints ends and they are
// armed again.
void Debug_RearmAfterRestart();

// The per-frame pump: breakpoints disarmed around the server pass, the ping,
// the frame-rate sample, and the quit request.
void Debug_NetworkTick();
// While paused: a new press of the left mouse button selects the first
// active instance under the pointer (command 15), or none.
void Debug_PickInstanceAtMouse();
// Holds the caller while paused, pumping the server; true when the wait
// ended because a step was asked for.
bool Debug_WaitWhilePaused();
// Around a modal dialog while a debugger is connected: the "Debugger
// Thread" pumps the server until the dialog has closed (the profiler is
// suspended meanwhile). The dialog built-ins reach these through the core's
// modal hook.
void Debug_BeginModal();
void Debug_EndModal();
// True on the keep-alive thread (debugger code is not run there).
bool Debug_OnModalThread();
// The core error dialog with a debugger connected: the text becomes the
// pending error, any step is cancelled and the game waits paused. True when
// the debugger took the error (the dialog then answers false). Reached
// while debugger code runs, it throws the script exception that ends that
// evaluation as failed.
bool Debug_TakeErrorDialog(const char* text);
const char* Debug_PendingError();  // null when none

// ---- collected material ----
void Debug_QueueMessage(int32_t type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Debug_ConsoleOutput(const char* text);
const std::vector<DebugQueuedMessage>& Debug_QueuedMessages();
int32_t Debug_ConsoleLength();
// Console forwarding copies console lines into the buffer; on while a server
// exists.
void Debug_SetConsoleForwarding(bool on);

// Wires the echo, console, networking and breakpoint hooks (module start-up).
void Debug_LinkWireHooks();
// Forgets everything collected, closes any server and empties the hooks
// (tests, shut-down).
void Debug_LinkReset();

// ---- packets (Debug_LinkPackets.cpp) ----
// One debugger request of size bytes (the framing layer cut it out by its
// length word): checked, carried out, answered. A bad request closes the
// connection and is counted.
void Debug_ProcessPacket(zbSocket* client, const uint8_t* data, int32_t size);
// Queues reply bytes for the client without waiting on it.
void Debug_SendBytes(zbSocket* client, const uint8_t* data, size_t size);
