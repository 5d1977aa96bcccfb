// The HTTP built-ins and the results they deliver as asynchronous HTTP
// events: text, a file in the save area, or a buffer.
#include "services/Function_Http.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/Code_Function.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "services/Http_Requests.h"
#include "sprites/Sprite_Files.h"

namespace {

const char* const kHttpNoText = nullptr;  // a number pair of DsMap_CreateWithPairs
// The 2xx answers.
constexpr int32_t kHttpFirstSuccess = 200;
constexpr int32_t kHttpLastSuccess = 299;

bool Http_IsWebUrl(const char* url) { return strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0; }

// ---- completions ----

int32_t Http_TextResult(HTTP_REQ_CONTEXT* r, void* user, int32_t* asyncLoad)
{
    std::string text(reinterpret_cast<const char*>(r->m_data ? r->m_data : reinterpret_cast<const uint8_t*>("")),
                     static_cast<size_t>(r->m_data ? r->m_received : 0));
    *asyncLoad = DsMap_CreateWithPairs(6, "id", double(r->m_id), kHttpNoText, "url", 0.0, r->m_url ? r->m_url : "",
                                       "result", 0.0, text.c_str(), "http_status", double(r->m_httpStatus), kHttpNoText,
                                       "response_headers", double(HTTP_OwnHeaderMap(r)), kHttpNoText, "status",
                                       r->m_received > 0 ? 0.0 : -1.0, kHttpNoText);
    if (user) MemoryManager::Free(user);
    return ASYNC_HTTP;
}

// The body is written beside the file and moved over it: a write that fails
// (a full disk) leaves the file that was there as it was. A failed transfer
// writes nothing; a successful answer with an empty body is an empty file
// (an empty answer of an error is nothing to keep).
int32_t Http_FileResult(HTTP_REQ_CONTEXT* r, void* user, int32_t* asyncLoad)
{
    const char* path = static_cast<const char*>(user);
    const bool emptySuccess = r->m_received == 0 && r->m_httpStatus >= kHttpFirstSuccess &&
                              r->m_httpStatus <= kHttpLastSuccess && HTTP_AnswerComplete(r);
    const bool written =
        path && (r->m_received > 0 || emptySuccess) && LoadSave_WriteFileAtomic(path, r->m_data, r->m_received);
    *asyncLoad = DsMap_CreateWithPairs(6, "id", double(r->m_id), kHttpNoText, "url", 0.0, r->m_url ? r->m_url : "",
                                       "result", 0.0, path ? path : "", "http_status", double(r->m_httpStatus), kHttpNoText,
                                       "response_headers", double(HTTP_OwnHeaderMap(r)), kHttpNoText, "status",
                                       written ? 0.0 : -1.0, kHttpNoText);
    if (user) MemoryManager::Free(user);
    r->m_userData = nullptr;
    return ASYNC_HTTP;
}

// A request dropped undelivered (the game ends with it in flight) still frees
// the text its completion would have freed.
void Http_FreeUserText(HTTP_REQ_CONTEXT* r)
{
    if (r->m_userData) MemoryManager::Free(r->m_userData);
    r->m_userData = nullptr;
}

struct HttpBufferTarget {
    int32_t index;
    IBuffer* buffer;
};

// The request no longer holds the target buffer: its claim ends, and the
// pending count goes down while the index still names that buffer.
void Http_ReleaseTarget(HttpBufferTarget* target)
{
    if (target->buffer != nullptr) Buffer_ReleaseCopyClaim(target->index, target->buffer);
}

int32_t Http_BufferResult(HTTP_REQ_CONTEXT* r, void* user, int32_t* asyncLoad)
{
    auto* target = static_cast<HttpBufferTarget*>(user);
    double position = 0;
    IBuffer* buffer = Buffer_Get(target->index);
    if (buffer == target->buffer && buffer != nullptr) {
        if (r->m_received > 0) {
            // Growing would free the block under a holder that reads it in
            // place (a sound made from it): only what fits is copied then.
            const int32_t holders = Buffer_HoldersInPlace(buffer);
            const bool refused = buffer->m_type == buffer_grow && holders > 0 &&
                                 static_cast<int64_t>(buffer->Position()) + r->m_received > buffer->Size();
            if (refused)
                ErrorConsole_Output("http_request: Cannot grow buffer %d, it's in use by %d others\n", target->index,
                                    holders);
            const int32_t end = Buffer_CopyMemoryToBuffer(buffer, r->m_data, r->m_received, 0, r->m_received,
                                                          buffer->Position(), !refused, false, false);
            if (end >= 0) buffer->m_position = end;
        }
        position = buffer->Position();
    }
    Http_ReleaseTarget(target);
    *asyncLoad = DsMap_CreateWithPairs(8, "id", double(r->m_id), kHttpNoText, "url", 0.0, r->m_url ? r->m_url : "",
                                       "result", position, kHttpNoText, "http_status", double(r->m_httpStatus), kHttpNoText,
                                       "response_headers", double(HTTP_OwnHeaderMap(r)), kHttpNoText, "contentLength",
                                       double(r->m_received), kHttpNoText, "sizeDownloaded", double(r->m_received),
                                       kHttpNoText, "status", r->m_received > 0 ? 0.0 : -1.0, kHttpNoText);
    delete target;
    r->m_userData = nullptr;
    return ASYNC_HTTP;
}

// A buffer request dropped undelivered: the buffer is no longer in use by it.
void Http_BufferCleanup(HTTP_REQ_CONTEXT* r)
{
    auto* target = static_cast<HttpBufferTarget*>(r->m_userData);
    if (target == nullptr) return;
    Http_ReleaseTarget(target);
    delete target;
    r->m_userData = nullptr;
}

// ---- built-ins ----

void F_HttpGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const char* url = ZBGetString(args, 0);
    if (!Http_IsWebUrl(url)) return;
    if (HTTP_Get(url, Http_TextResult, nullptr, nullptr)) RValue_SetReal(&result, HTTP_LastStartedId());
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const std::string url = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    if (!Http_IsWebUrl(url.c_str())) return;
    char path[4096];
    // The mapping refuses a name without a word: the refusal is said here, once.
    const int mapped = LoadSave_SavePath(path, sizeof path, name);
    if (mapped != 0) ErrorConsole_Output("Error! not allowing file operation with filename '%s'.\n", name);
    if (mapped != 0 || path[0] == '\0') return;
    LoadSave_CreateDirectoryForFile(path);
    char* copy = static_cast<char*>(MemoryManager::Alloc(strlen(path) + 1, __FILE__, __LINE__, false));
    memcpy(copy, path, strlen(path) + 1);
    if (HTTP_Get(url.c_str(), Http_FileResult, Http_FreeUserText, copy)) RValue_SetReal(&result, HTTP_LastStartedId());
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const std::string url = ZBGetString(args, 0);
    const std::string body = ZBGetString(args, 1);
    if (!Http_IsWebUrl(url.c_str())) return;
    if (HTTP_PostString(url.c_str(), body.c_str(), Http_TextResult, nullptr, nullptr))
        RValue_SetReal(&result, HTTP_LastStartedId());
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const std::string url = ZBGetString(args, 0);
    const std::string method = ZBGetString(args, 1);
    // A number past the int range names no map (nor, below, a buffer): wrapped,
    // it would send another map's pairs or buffer's bytes to the server.
    const int32_t map = ZBGetIdHeld(args, 2, -1);

    std::string textBody;
    const uint8_t* body = nullptr;
    int64_t bodySize = 0;
    // Held here until the request takes it: the headers' texts may raise an
    // error (a struct's toString) that unwinds through this call.
    std::unique_ptr<HttpBufferTarget> target;
    if (KindOf(&args[3]) == VALUE_STRING && RValue_GetText(&args[3]) && RValue_GetText(&args[3])[0]) {
        textBody = RValue_GetText(&args[3]);
        body = reinterpret_cast<const uint8_t*>(textBody.data());
        bodySize = static_cast<int64_t>(textBody.size());
    } else if (KindOf(&args[3]) != VALUE_STRING) {
        const int32_t index = ZBGetIdHeld(args, 3, -1);
        if (IBuffer* buffer = Buffer_Get(index)) {
            if (buffer->UsedSize() != 0) {
                // Copied: the headers' texts may run script code (a struct's
                // toString) that frees the buffer.
                textBody.assign(reinterpret_cast<const char*>(buffer->Data()), size_t(buffer->UsedSize()));
                body = reinterpret_cast<const uint8_t*>(textBody.data());
                bodySize = static_cast<int64_t>(textBody.size());
            } else {
                target = std::make_unique<HttpBufferTarget>(HttpBufferTarget{index, buffer});
            }
        }
    }
    int64_t contentLength = body ? bodySize : -1;
    bool noCookies = false;
    char* headers = nullptr;
    if (!Http_BuildHeaders(map, &contentLength, body ? bodySize : 0, &noCookies, &headers)) {
        ErrorConsole_Output("http_request :: a header name or value holds a line break or a zero byte\n");
        return;
    }
    if (!Http_IsWebUrl(url.c_str())) {
        MemoryManager::Free(headers);
        return;
    }
    if (body && contentLength >= 0 && contentLength < bodySize) bodySize = contentLength;
    // The answer's buffer is held only while it is still there: the headers'
    // texts may have freed it (it is then found missing at the answer too).
    if (target && Buffer_Get(target->index) != target->buffer) *target = HttpBufferTarget{-1, nullptr};
    // The answer is copied in on the main thread: the buffer may still grow meanwhile.
    if (target && target->buffer) Buffer_ClaimForCopy(target->buffer, target->index);
    const bool started = HTTP_Request(url.c_str(), method.c_str(), headers, body, body ? bodySize : 0,
                                      target ? Http_BufferResult : Http_TextResult, target ? Http_BufferCleanup : nullptr,
                                      target.get(), noCookies);
    MemoryManager::Free(headers);
    if (started) {
        target.release();  // the request's now: its completion or clean-up frees it
        RValue_SetReal(&result, HTTP_LastStartedId());
    } else if (target) {
        // Nothing will answer into the buffer: it is free again.
        Http_ReleaseTarget(target.get());
    }
}

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitString(&result, "");
}
void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

const BuiltinFunctionRow kHttpRows[] = {
    {"http_get", F_HttpGet, 1},
    {"http_get_file", F_HttpGetFile, 2},
    {"http_post_string", F_HttpPostString, 2},
    {"http_request", F_HttpRequest, 4},
    {"http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0},
    {"http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1},
};

}  // namespace

void Http_RegisterBuiltins()
{
    Function_Attach(kHttpRows);
    g_pSpriteHttpGet = [](const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* user) {
        g_HttpErrorLog = true;
        return HTTP_Get(url, completion, cleanup, user);
    };
    g_pHttpPollThreads = HTTP_PollThreads;
}
