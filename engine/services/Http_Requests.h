// HTTP requests as asynchronous records: at most 8 transfers run at once, the
// rest wait (states 8, 9, 10) and start oldest first. The HTTP built-ins that
// start them are in services/Function_Http.h.
#pragma once

#include <cstdint>

#include "library/Async_Queue.h"

constexpr int32_t HTTP_MAX_RUNNING = 8;

// The starters: each makes a record (front of the asynchronous list) and
// starts it or lets it wait; false when the request was refused.
bool HTTP_Get(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* user);
bool HTTP_PostString(const char* url, const char* body, AsyncCompletion completion, AsyncCleanup cleanup,
                     void* user);
bool HTTP_Request(const char* url, const char* method, const char* headers, const uint8_t* body, int64_t bodySize,
                  AsyncCompletion completion, AsyncCleanup cleanup, void* user, bool noCookies);
// Once per frame, from the asynchronous step: finished transfers become ready
// records and waiting ones start.
void HTTP_PollThreads();
int32_t HTTP_RunningCount();
// The id of the request the last starter made: the record's own id, which a
// record posted from another thread meanwhile cannot take.
int32_t HTTP_LastStartedId();
// The state of the request with that id while it runs or waits, else -1.
int32_t HTTP_StateOf(int32_t id);
// The record is a request of these starters whose answer arrived whole (an
// empty body included); false for a failed transfer or another record.
bool HTTP_AnswerComplete(const HTTP_REQ_CONTEXT* record);

// The record's response-header map: a fresh, empty one when game code has
// destroyed it through an index it kept from an earlier answer (the slot may
// hold a map of the game's by then, which is neither filled nor handed out).
int32_t HTTP_OwnHeaderMap(HTTP_REQ_CONTEXT* record);

// The header lines of a ds_map (see Http_Requests.cpp); false when a name or
// value holds CR, LF or NUL. contentLength (in/out) is clamped to bodySize
// when bodySize is not negative.
bool Http_BuildHeaders(int32_t map, int64_t* contentLength, int64_t bodySize, bool* noCookies, char** text);

// Set by every HTTP built-in; while set, failed requests are logged.
extern bool g_HttpErrorLog;
