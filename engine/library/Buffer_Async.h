// Asynchronous buffer saves and loads, one file per item, optionally collected
// into a named group; each request ends in one "Save-Load" event (sub-kind 72).
#pragma once

#include <cstdint>
#include <vector>

#include "library/Async_Queue.h"

// True while buffer_async_group_begin has a group open.
bool Buffer_InAsyncGroup();

// The asynchronous save / load with a caller's completion (null: the default
// Save-Load event). Outside a group the request id; inside one, or on
// refusal, -1.
int32_t Buffer_SaveAsyncWithCallback(int32_t index, const char* file, int32_t offset, int32_t size,
                                     AsyncCompletion completion, void* user, void* extra, bool grouped,
                                     const char* groupName);
int32_t Buffer_LoadAsyncWithCallback(int32_t index, const char* file, int32_t offset, int32_t size,
                                     AsyncCompletion completion, void* user, void* extra, bool grouped,
                                     const char* groupName);

// Inside a completion given to the calls above: whether every file of the
// request was read or written, and the buffer index of each item in order.
bool Buffer_AsyncRequestResult(const HTTP_REQ_CONTEXT* record, std::vector<int32_t>* buffers);

// Drops pending items and closes an open group (game end, tests).
void Buffer_ResetAsync();

// Enters buffer_save_async .. buffer_async_group_option.
void Buffer_RegisterAsyncBuiltins();
