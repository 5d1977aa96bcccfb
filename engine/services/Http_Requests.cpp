// HTTP requests: records of the asynchronous list backed by transfers of the
// libcurl worker (sys/http), the waiting line, and the HTTP built-ins.
#include "services/Http_Requests.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "sprites/Sprite_Files.h"
#include "sys/http/SysHttp.h"

bool g_HttpErrorLog = false;

namespace {

constexpr int32_t kHttpInitialBuffer = 0x20000;
const char* const kHttpNoText = nullptr;  // a number pair of DsMap_CreateWithPairs

enum HttpKind { HTTP_KIND_GET, HTTP_KIND_POST_STRING, HTTP_KIND_GENERAL };

class HttpRecord : public HTTP_REQ_CONTEXT {
public:
    ~HttpRecord() override;
    HttpKind kind = HTTP_KIND_GET;
    std::shared_ptr<SysHttpTransfer> transfer;
    SysHttpBody body;  // the response, m_data's bytes once complete
    bool running = false;
};

// Records started or waiting, oldest first (main thread only).
std::vector<HttpRecord*> s_httpRecords;
int32_t s_httpRunning = 0;

HttpRecord::~HttpRecord()
{
    if (m_data == body.Data()) m_data = nullptr;  // not the memory manager's: the body frees it
    if (transfer) transfer->cancelled = true;
    if (running) --s_httpRunning;
    s_httpRecords.erase(std::remove(s_httpRecords.begin(), s_httpRecords.end(), this), s_httpRecords.end());
}

// The per-frame hook: the worker's progress into the record's fields.
void Http_Step(HTTP_REQ_CONTEXT* base)
{
    auto* r = static_cast<HttpRecord*>(base);
    if (!r->running || !r->transfer || r->m_state.load() == ASYNC_STATE_READY) return;
    const SysHttpTransfer& t = *r->transfer;
    const int64_t length = t.contentLength;
    r->m_contentLength = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    r->m_received = static_cast<int32_t>(std::min<int64_t>(t.received, INT32_MAX));
    r->m_state.store(t.phase.load());
}

void Http_Launch(HttpRecord* r)
{
    r->running = true;
    ++s_httpRunning;
    r->m_state.store(ASYNC_STATE_CREATED);
    SysHttp_Submit(r->transfer);  // a refusal marks the transfer done with its error
}

int32_t Http_WaitState(HttpKind kind)
{
    return kind == HTTP_KIND_GET ? ASYNC_STATE_WAIT_GET
                                 : (kind == HTTP_KIND_POST_STRING ? ASYNC_STATE_WAIT_POST : ASYNC_STATE_WAIT_GENERAL);
}

bool Http_Start(const char* url, HttpKind kind, std::shared_ptr<SysHttpTransfer> transfer, AsyncCompletion completion,
                AsyncCleanup cleanup, void* user)
{
    auto* r = new HttpRecord();
    r->kind = kind;
    r->transfer = std::move(transfer);
    r->transfer->url = url;
    r->Construct(url, kHttpInitialBuffer, completion, cleanup, user, false);
    r->m_step = Http_Step;
    s_httpRecords.push_back(r);
    if (s_httpRunning < HTTP_MAX_RUNNING) Http_Launch(r);
    else r->m_state.store(Http_WaitState(kind));
    return true;
}

// Splits raw header lines into the record's header map; the first of two
// headers with one name is kept.
void Http_ParseResponseHeaders(HttpRecord* r, const std::string& raw)
{
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = raw.size();
        const std::string line = raw.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(": ");
        if (line.empty() || colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        DsMap_AddStringLocked(r->m_headerMap, name.c_str(), value.c_str());
    }
}

// A finished transfer: its body becomes the record's buffer as it is (no
// copy; a failed transfer has already let its body go), the record ready.
void Http_Complete(HttpRecord* r)
{
    SysHttpTransfer& t = *r->transfer;
    if (!t.error.empty() && g_HttpErrorLog) ErrorConsole_Output("HttpError:%s\n", t.error.c_str());
    r->m_httpStatus = t.httpStatus;
    r->m_contentLength = t.contentLength > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t.contentLength.load());
    r->m_received = 0;
    if (t.error.empty() && t.data.Size() > 0) {
        r->body = std::move(t.data);
        MemoryManager::Free(r->m_data);
        r->m_data = r->body.Data();  // ends in a 0 byte
        r->m_capacity = static_cast<int32_t>(r->body.Mapped());
        r->m_received = static_cast<int32_t>(r->body.Size());
    } else if (r->m_data) {
        r->m_data[0] = 0;
    }
    t.data.Release();
    Http_ParseResponseHeaders(r, t.rawHeaders);
    r->running = false;
    --s_httpRunning;
    r->m_state.store(ASYNC_STATE_READY);
}

bool Http_IsWebUrl(const char* url) { return strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0; }

// ---- completions ----

int32_t Http_TextResult(HTTP_REQ_CONTEXT* r, void* user, int32_t* asyncLoad)
{
    std::string text(reinterpret_cast<const char*>(r->m_data ? r->m_data : reinterpret_cast<const uint8_t*>("")),
                     static_cast<size_t>(r->m_data ? r->m_received : 0));
    *asyncLoad = DsMap_CreateWithPairs(6, "id", double(r->m_id), kHttpNoText, "url", 0.0, r->m_url ? r->m_url : "",
                                       "result", 0.0, text.c_str(), "http_status", double(r->m_httpStatus), kHttpNoText,
                                       "response_headers", double(r->m_headerMap), kHttpNoText, "status",
                                       r->m_received > 0 ? 0.0 : -1.0, kHttpNoText);
    if (user) MemoryManager::Free(user);
    return ASYNC_HTTP;
}

int32_t Http_FileResult(HTTP_REQ_CONTEXT* r, void* user, int32_t* asyncLoad)
{
    const char* path = static_cast<const char*>(user);
    bool written = false;
    if (path && r->m_received > 0) {
        if (FILE* f = LoadSave_OpenFile(path, "wb")) {
            written = fwrite(r->m_data, 1, static_cast<size_t>(r->m_received), f) == static_cast<size_t>(r->m_received);
            written = fclose(f) == 0 && written;
        }
    }
    *asyncLoad = DsMap_CreateWithPairs(6, "id", double(r->m_id), kHttpNoText, "url", 0.0, r->m_url ? r->m_url : "",
                                       "result", 0.0, path ? path : "", "http_status", double(r->m_httpStatus), kHttpNoText,
                                       "response_headers", double(r->m_headerMap), kHttpNoText, "status",
                                       written ? 0.0 : -1.0, kHttpNoText);
    if (user) MemoryManager::Free(user);
    return ASYNC_HTTP;
}

struct HttpBufferTarget {
    int32_t index;
    IBuffer* buffer;
};

int32_t Http_BufferResult(HTTP_REQ_CONTEXT* r, void* user, int32_t* asyncLoad)
{
    auto* target = static_cast<HttpBufferTarget*>(user);
    double position = 0;
    IBuffer* buffer = Buffer_Get(target->index);
    if (buffer == target->buffer && buffer != nullptr) {
        if (r->m_received > 0) {
            const int32_t end = Buffer_CopyMemoryToBuffer(buffer, r->m_data, r->m_received, 0, r->m_received,
                                                          buffer->Position(), true, false, false);
            if (end >= 0) buffer->m_position = end;
        }
        position = buffer->Position();
        if (--buffer->m_pendingOperations < 0) {
            ErrorConsole_Output("Decrementing buffer ref count to less than zero\n");
            buffer->m_pendingOperations = 0;
        }
    }
    *asyncLoad = DsMap_CreateWithPairs(8, "id", double(r->m_id), kHttpNoText, "url", 0.0, r->m_url ? r->m_url : "",
                                       "result", position, kHttpNoText, "http_status", double(r->m_httpStatus), kHttpNoText,
                                       "response_headers", double(r->m_headerMap), kHttpNoText, "contentLength",
                                       double(r->m_received), kHttpNoText, "sizeDownloaded", double(r->m_received),
                                       kHttpNoText, "status", r->m_received > 0 ? 0.0 : -1.0, kHttpNoText);
    delete target;
    return ASYNC_HTTP;
}

// ---- built-ins ----

void F_HttpGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const char* url = ZBGetString(args, 0);
    if (!Http_IsWebUrl(url)) return;
    const int32_t id = Async_PeekNextId();
    if (HTTP_Get(url, Http_TextResult, nullptr, nullptr)) RValue_SetReal(&result, id);
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const std::string url = ZBGetString(args, 0);
    const char* name = ZBGetString(args, 1);
    if (!Http_IsWebUrl(url.c_str())) return;
    char path[4096];
    if (LoadSave_SavePath(path, sizeof path, name) != 0 || path[0] == '\0') {
        ErrorConsole_Output("Error! not allowing file operation with filename '%s'.\n", name);
        return;
    }
    LoadSave_CreateDirectoryForFile(path);
    char* copy = static_cast<char*>(MemoryManager::Alloc(strlen(path) + 1, __FILE__, __LINE__, false));
    memcpy(copy, path, strlen(path) + 1);
    const int32_t id = Async_PeekNextId();
    if (HTTP_Get(url.c_str(), Http_FileResult, nullptr, copy)) RValue_SetReal(&result, id);
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const std::string url = ZBGetString(args, 0);
    const std::string body = ZBGetString(args, 1);
    if (!Http_IsWebUrl(url.c_str())) return;
    const int32_t id = Async_PeekNextId();
    if (HTTP_PostString(url.c_str(), body.c_str(), Http_TextResult, nullptr, nullptr)) RValue_SetReal(&result, id);
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_HttpErrorLog = true;
    RValue_InitReal(&result, -1);
    const std::string url = ZBGetString(args, 0);
    const std::string method = ZBGetString(args, 1);
    const int32_t map = ZBGetInt32(args, 2);

    std::string textBody;
    const uint8_t* body = nullptr;
    int64_t bodySize = 0;
    HttpBufferTarget* target = nullptr;
    if (KindOf(&args[3]) == VALUE_STRING && RValue_GetText(&args[3]) && RValue_GetText(&args[3])[0]) {
        textBody = RValue_GetText(&args[3]);
        body = reinterpret_cast<const uint8_t*>(textBody.data());
        bodySize = static_cast<int64_t>(textBody.size());
    } else if (KindOf(&args[3]) != VALUE_STRING) {
        const int32_t index = ZBGetInt32(args, 3);
        if (IBuffer* buffer = Buffer_Get(index)) {
            if (buffer->UsedSize() != 0) {
                body = buffer->Data();
                bodySize = buffer->UsedSize();
            } else {
                target = new HttpBufferTarget{index, buffer};
            }
        }
    }
    int64_t contentLength = body ? bodySize : -1;
    bool noCookies = false;
    char* headers = nullptr;
    if (!Http_BuildHeaders(map, &contentLength, body ? bodySize : 0, &noCookies, &headers)) {
        ErrorConsole_Output("http_request :: a header name or value holds a line break or a zero byte\n");
        delete target;
        return;
    }
    if (!Http_IsWebUrl(url.c_str())) {
        MemoryManager::Free(headers);
        delete target;
        return;
    }
    if (body && contentLength >= 0 && contentLength < bodySize) bodySize = contentLength;
    const int32_t id = Async_PeekNextId();
    if (target) target->buffer->m_pendingOperations++;
    const bool started = HTTP_Request(url.c_str(), method.c_str(), headers, body, body ? bodySize : 0,
                                      target ? Http_BufferResult : Http_TextResult, nullptr, target, noCookies);
    MemoryManager::Free(headers);
    if (started) RValue_SetReal(&result, id);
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

bool Http_HasLineBreakOrZero(const RValue* v, const std::string& text)
{
    if (KindOf(v) == VALUE_STRING) {
        const char* raw = RValue_GetText(v);
        if (raw && strlen(raw) != text.size()) return true;
    }
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

std::string Http_ValueText(const RValue* v)
{
    if (KindOf(v) == VALUE_STRING) return RValue_GetText(v) ? RValue_GetText(v) : "";
    if (KindOf(v) == VALUE_NUMBER) {
        char buf[64];
        if (v->val == static_cast<double>(static_cast<int64_t>(v->val))) snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v->val));
        else snprintf(buf, sizeof buf, "%.2f", v->val);
        return buf;
    }
    return ZBGetString(const_cast<RValue*>(v), 0);
}

}  // namespace

bool HTTP_Get(const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* user)
{
    auto t = std::make_shared<SysHttpTransfer>();
    t->method = "GET";
    return Http_Start(url, HTTP_KIND_GET, t, completion, cleanup, user);
}

bool HTTP_PostString(const char* url, const char* body, AsyncCompletion completion, AsyncCleanup cleanup, void* user)
{
    auto t = std::make_shared<SysHttpTransfer>();
    t->method = "POST";
    t->headers.push_back("Content-Type: application/x-www-form-urlencoded");
    t->body.assign(body, body + strlen(body));
    t->hasBody = true;
    return Http_Start(url, HTTP_KIND_POST_STRING, t, completion, cleanup, user);
}

bool HTTP_Request(const char* url, const char* method, const char* headers, const uint8_t* body, int64_t bodySize,
                  AsyncCompletion completion, AsyncCleanup cleanup, void* user, bool noCookies)
{
    auto t = std::make_shared<SysHttpTransfer>();
    t->method = method && method[0] ? method : "GET";
    for (const char* p = headers ? headers : ""; *p;) {
        const char* end = strstr(p, "\r\n");
        const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
        if (n > 0) t->headers.emplace_back(p, n);
        p += n + (end ? 2 : 0);
    }
    if (body) {
        if (bodySize < 0) bodySize = static_cast<int64_t>(strlen(reinterpret_cast<const char*>(body)));
        t->body.assign(body, body + bodySize);
        t->hasBody = true;
    }
    t->noCookies = noCookies;
    return Http_Start(url, HTTP_KIND_GENERAL, t, completion, cleanup, user);
}

void HTTP_PollThreads()
{
    // Snapshot: completing a record does not change the list, launching does not either.
    for (HttpRecord* r : std::vector<HttpRecord*>(s_httpRecords)) {
        if (!r->running || !r->transfer->done) continue;
        Http_Complete(r);
    }
    s_httpRecords.erase(std::remove_if(s_httpRecords.begin(), s_httpRecords.end(),
                                       [](HttpRecord* r) { return r->m_state.load() == ASYNC_STATE_READY; }),
                        s_httpRecords.end());
    // The requests that waited longest start first.
    for (HttpRecord* r : s_httpRecords) {
        if (s_httpRunning >= HTTP_MAX_RUNNING) break;
        const int32_t state = r->m_state.load();
        if (!r->running && r->m_active &&
            (state == ASYNC_STATE_WAIT_GET || state == ASYNC_STATE_WAIT_POST || state == ASYNC_STATE_WAIT_GENERAL))
            Http_Launch(r);
    }
}

int32_t HTTP_RunningCount() { return s_httpRunning; }

int32_t HTTP_StateOf(int32_t id)
{
    for (HttpRecord* r : s_httpRecords)
        if (r->m_id == id) return r->m_state.load();
    return -1;
}

bool Http_BuildHeaders(int32_t map, int64_t* contentLength, int64_t bodySize, bool* noCookies, char** text)
{
    std::string out;
    DsLock lock;
    CDS_Map* m = DsMap_Get(map);
    bool clean = true;
    if (m) {
        int64_t length = contentLength ? *contentLength : -1;
        m->ForEach([&](DsMapEntry* e) {
            if (KindOf(&e->key) != VALUE_STRING) return;
            const char* key = RValue_GetText(&e->key);
            if (key == nullptr) return;
            if (strcasecmp(key, "Content-Length") == 0) {
                const int64_t asked = atoll(Http_ValueText(&e->value).c_str());
                if (length < 0 || asked < length) length = asked;
            }
            if (strcasecmp(key, "Cookie") == 0 && noCookies) *noCookies = true;
        });
        // A script's Content-Length never claims more than the body holds.
        if (length > bodySize) length = bodySize;
        if (length < -1) length = 0;
        m->ForEach([&](DsMapEntry* e) {
            const std::string key = Http_ValueText(&e->key);
            const std::string value = Http_ValueText(&e->value);
            if (Http_HasLineBreakOrZero(&e->key, key) || Http_HasLineBreakOrZero(&e->value, value)) {
                clean = false;
                return;
            }
            if (KindOf(&e->key) == VALUE_STRING && strcasecmp(key.c_str(), "Content-Length") == 0 && length >= 0)
                out += key + ": " + std::to_string(length) + "\r\n";
            else
                out += key + ": " + value + "\r\n";
        });
        if (contentLength) *contentLength = length;
    }
    if (!clean) {
        *text = nullptr;
        return false;
    }
    *text = static_cast<char*>(MemoryManager::Alloc(out.size() + 1, __FILE__, __LINE__, false));
    memcpy(*text, out.c_str(), out.size() + 1);
    return true;
}

void Http_RegisterBuiltins()
{
    Function_Attach(kHttpRows);
    g_pSpriteHttpGet = [](const char* url, AsyncCompletion completion, AsyncCleanup cleanup, void* user) {
        g_HttpErrorLog = true;
        return HTTP_Get(url, completion, cleanup, user);
    };
    g_pHttpPollThreads = HTTP_PollThreads;
}
