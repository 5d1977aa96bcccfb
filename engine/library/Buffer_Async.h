// Asynchronous buffer saves and loads, one file per item, optionally collected
// into a named group; each request ends in one "Save-Load" event (sub-kind 72).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/Async_Queue.h"

// True while buffer_async_group_begin has a group open.
bool Buffer_InAsyncGroup();
// Opens a group of that name (null as empty); refused, reported, while a
// group is open or when the name holds whitespace or a slash.
void Buffer_BeginAsyncGroup(const char* name);
// Closes the open group into one request: its id; -1, reported, when no
// group is open, when it holds nothing (it then stays open) or when its
// loads mix bundle files with save data.
int32_t Buffer_EndAsyncGroup();

// Options of other platforms' save dialogs (buffer_async_group_option): kept,
// not used here. Closing a group resets accountIndex.
struct AsyncGroupOptions {
    std::string subtitle, slottitle, ps4TitleId, ps4Fingerprint, ps5TitleId, ps5Fingerprint;
    bool showDialog = false;
    int32_t savePadIndex = 0, saveSlotSize = 0, vitaOutOfSpaceMsg = 0, accountIndex = -1, psCreateBackup = 0;
    bool ps5NoSpaceDialog = false, ps5RetryWhenNoSpace = false;
};
AsyncGroupOptions& Buffer_AsyncGroupOptions();

// The asynchronous save / load with a caller's completion (null: the default
// Save-Load event). Outside a group the request id; inside one, or on
// refusal, -1. cleanup (may be null) runs when the request's record goes,
// whether it completed or was dropped unrun (the queue cleared at game end):
// a completion that takes user over clears the record's m_userData, so that
// cleanup frees only what no completion took. Outside a group a relative
// file name lies below the folder groupName names ("default" when null; ""
// for the name as it is, found in the save area, else the game's folder).
int32_t Buffer_SaveAsyncWithCallback(int32_t index, const char* file, int32_t offset, int32_t size,
                                     AsyncCompletion completion, void* user, void* extra, bool grouped,
                                     const char* groupName, AsyncCleanup cleanup = nullptr);
int32_t Buffer_LoadAsyncWithCallback(int32_t index, const char* file, int32_t offset, int32_t size,
                                     AsyncCompletion completion, void* user, void* extra, bool grouped,
                                     const char* groupName, AsyncCleanup cleanup = nullptr);

// The bytes a load of file under groupName (as the calls above take it) reads
// at once, from the same place: below the group's folder, then the name as
// it is (memory manager block, *size its bytes); null when neither reads.
uint8_t* Buffer_ReadLoadFile(const char* file, const char* groupName, int32_t* size);

// For a request of the calls above dropped unrun (from its cleanup): the
// file work of the requests asked before it is done when this returns, so
// that what the request would have read is there (saves asked before it
// written) before the caller reads it itself.
void Buffer_FinishWorkBefore(HTTP_REQ_CONTEXT* record);

// Inside a completion given to the calls above: whether every file of the
// request was read or written, and the buffer index of each item in order.
bool Buffer_AsyncRequestResult(const HTTP_REQ_CONTEXT* record, std::vector<int32_t>* buffers);

// Drops pending items and closes an open group (game end, tests).
void Buffer_ResetAsync();
