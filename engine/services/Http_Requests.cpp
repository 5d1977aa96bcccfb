// HTTP requests: records of the asynchronous list backed by transfers of the
// libcurl worker (sys/http), the waiting line, and the header lines of a map.
#include "services/Http_Requests.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "sys/http/SysHttp.h"

bool g_HttpErrorLog = false;

namespace {

// The block a record starts with: the answer arrives in pages of the
// transfer's own (SysHttpBody) and replaces it, so it only holds the closing
// 0 of an empty answer. A block of the answer's size per record would hold
// 128 KB for every request that waits, hundreds of MB for a game that asks
// for thousands of files at once.
constexpr int32_t kHttpInitialBuffer = 1;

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
int32_t s_httpLastId = -1;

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
    // The phase first: the worker stores the announced length before it
    // says that the body is being received.
    const int32_t phase = t.phase.load();
    const int64_t length = t.contentLength;
    r->m_contentLength = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    r->m_received = static_cast<int32_t>(std::min<int64_t>(t.received, INT32_MAX));
    r->m_state.store(phase);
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
    s_httpLastId = r->m_id;
    s_httpRecords.push_back(r);
    if (s_httpRunning < HTTP_MAX_RUNNING) Http_Launch(r);
    else r->m_state.store(Http_WaitState(kind));
    return true;
}

// Splits raw header lines into the record's header map; the first of two
// headers with one name is kept.
void Http_ParseResponseHeaders(HttpRecord* r, const std::string& raw)
{
    const int32_t map = HTTP_OwnHeaderMap(r);
    size_t pos = 0;
    while (pos < raw.size()) {
        size_t end = raw.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = raw.size();
        const std::string line = raw.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(": ");
        if (line.empty() || colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        DsMap_AddStringLocked(map, name.c_str(), value.c_str());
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

// An HTTP method is a token: letters, digits and "!#$%&'*+-.^_`|~", nothing
// else (a space or a line break would let the text write a request of its own).
bool Http_IsToken(const char* text)
{
    if (text == nullptr || *text == '\0') return false;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!isalnum(c) && strchr("!#$%&'*+-.^_`|~", c) == nullptr) return false;
    }
    return true;
}

bool Http_HasLineBreakOrZero(const RValue* v, const std::string& text)
{
    if (KindOf(v) == VALUE_STRING) {
        const char* raw = RValue_GetText(v);
        if (raw && strlen(raw) != text.size()) return true;
    }
    return text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos;
}

// A value's text as every text argument has it (a number as "%lld" when it
// is a 64-bit integer, else with two decimals, whatever its size; "NaN").
std::string Http_ValueText(const RValue* v)
{
    if (KindOf(v) == VALUE_STRING) return RValue_GetText(v) ? RValue_GetText(v) : "";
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
    if (method && method[0] && !Http_IsToken(method)) {
        ErrorConsole_Output("http_request :: the method \"%s\" is not a valid HTTP method\n", method);
        return false;
    }
    auto t = std::make_shared<SysHttpTransfer>();
    t->method = method && method[0] ? method : "GET";
    // Every CR or LF ends a line: none reaches the transfer inside a header.
    for (const char* p = headers ? headers : ""; *p;) {
        const size_t n = strcspn(p, "\r\n");
        if (n > 0) t->headers.emplace_back(p, n);
        p += n;
        if (*p) ++p;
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

int32_t HTTP_OwnHeaderMap(HTTP_REQ_CONTEXT* record)
{
    DsLock lock;
    const int32_t map = record->m_headerMap;
    if (DsMap_Get(map) != nullptr && DsMap_SlotSerial(map) == record->m_headerMapSerial) return map;
    record->m_headerMap = DsMap_CreateWithPairs(0);
    record->m_headerMapSerial = DsMap_SlotSerial(record->m_headerMap);
    return record->m_headerMap;
}

bool HTTP_AnswerComplete(const HTTP_REQ_CONTEXT* record)
{
    const auto* r = dynamic_cast<const HttpRecord*>(record);
    return r && r->transfer && !r->running && r->transfer->done && r->transfer->error.empty();
}

int32_t HTTP_RunningCount() { return s_httpRunning; }

int32_t HTTP_LastStartedId() { return s_httpLastId; }

int32_t HTTP_StateOf(int32_t id)
{
    for (HttpRecord* r : s_httpRecords)
        if (r->m_id == id) return r->m_state.load();
    return -1;
}

bool Http_BuildHeaders(int32_t map, int64_t* contentLength, int64_t bodySize, bool* noCookies, char** text)
{
    std::string out;
    bool clean = true;
    // The pairs are held first, and their texts made once the lock is let
    // go: the text of a key or value that is not a string or a number (a
    // struct's toString) is game code, which may change or destroy the map,
    // or post an event or start a request (taking "HttpMutex", which every
    // other thread takes before "DsMutex").
    HeldValues held;
    std::vector<RValue>& pairs = held.values;
    bool found = false;
    {
        DsLock lock;
        if (CDS_Map* m = DsMap_Get(map)) {
            found = true;
            pairs.reserve(static_cast<size_t>(m->Size()) * 2);
            m->ForEach([&](DsMapEntry* e) {
                held.Add(&e->key);
                held.Add(&e->value);
            });
        }
    }
    if (found) {
        int64_t length = contentLength ? *contentLength : -1;
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (KindOf(&pairs[i]) != VALUE_STRING) continue;
            const char* key = RValue_GetText(&pairs[i]);
            if (key == nullptr) continue;
            if (strcasecmp(key, "Content-Length") == 0) {
                const int64_t asked = atoll(Http_ValueText(&pairs[i + 1]).c_str());
                if (length < 0 || asked < length) length = asked;
            }
            if (strcasecmp(key, "Cookie") == 0 && noCookies) *noCookies = true;
        }
        // A script's Content-Length never claims more than the body holds,
        // nor a count the body is not sent with: -1 sends the whole body and
        // says its size, a count below that sends none.
        if (length > bodySize) length = bodySize;
        if (length == -1 && bodySize >= 0) length = bodySize;
        if (length < -1) length = 0;
        for (size_t i = 0; i + 1 < pairs.size() && clean; i += 2) {
            const RValue* k = &pairs[i];
            const RValue* v = &pairs[i + 1];
            const std::string key = Http_ValueText(k);
            const std::string value = Http_ValueText(v);
            if (Http_HasLineBreakOrZero(k, key) || Http_HasLineBreakOrZero(v, value)) {
                clean = false;
                break;
            }
            if (KindOf(k) == VALUE_STRING && strcasecmp(key.c_str(), "Content-Length") == 0 && length >= 0)
                out += key + ": " + std::to_string(length) + "\r\n";
            else
                out += key + ": " + value + "\r\n";
        }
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
