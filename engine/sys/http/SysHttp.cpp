// The HTTP worker: one thread, one curl multi handle, every transfer the
// owners submitted. Only this thread touches curl handles, so the shared
// cookie jar needs no lock of its own. libcurl (and the thirty-odd libraries
// it brings) is opened with the first transfer, not at start.
#include "sys/http/SysHttp.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sys/SysHost_Names.h"
#include "sys/os/SysLibrary.h"

namespace {

#define SYS_CURL_FUNCTIONS(X)                                                                              \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_setopt) X(curl_easy_getinfo) X(curl_easy_cleanup)   \
    X(curl_easy_strerror) X(curl_free) X(curl_multi_init) X(curl_multi_add_handle) X(curl_multi_perform)   \
    X(curl_multi_info_read) X(curl_multi_poll) X(curl_multi_wakeup) X(curl_multi_remove_handle)            \
    X(curl_multi_cleanup) X(curl_share_init) X(curl_share_setopt) X(curl_slist_append)                     \
    X(curl_slist_free_all) X(curl_url) X(curl_url_set) X(curl_url_get) X(curl_url_cleanup)

// The libcurl functions this layer calls, looked up when the library opens.
struct SysCurl {
#define SYS_CURL_SLOT(name) decltype(&::name) name = nullptr;
    SYS_CURL_FUNCTIONS(SYS_CURL_SLOT)
#undef SYS_CURL_SLOT
};

constexpr const char* kSysCurlName = "libcurl.so.4";
SysCurl s_curl;
SysLibrary s_curlLibrary{kSysCurlName, "HTTP requests are unavailable"};

bool SysHttp_OpenCurl()
{
    static const char* const names[] = {
#define SYS_CURL_NAME(name) #name,
        SYS_CURL_FUNCTIONS(SYS_CURL_NAME)
#undef SYS_CURL_NAME
    };
    constexpr size_t count = sizeof names / sizeof names[0];
    if (s_curl.curl_global_init) return true;
    void* found[count] = {};
    if (!SysLibrary_Load(s_curlLibrary, names, found, count)) return false;
    size_t at = 0;
#define SYS_CURL_TAKE(name) s_curl.name = reinterpret_cast<decltype(&::name)>(found[at++]);
    SYS_CURL_FUNCTIONS(SYS_CURL_TAKE)
#undef SYS_CURL_TAKE
    return true;
}

// The most redirects a transfer follows, as libcurl's own following does.
constexpr int32_t kSysHttpMaxRedirects = 20;
// The largest request head libcurl builds (request line and header lines);
// past it the transfer fails as if memory had run out.
constexpr size_t kSysHttpMaxRequestHead = 1024 * 1024;

struct SysHttpRunning {
    std::shared_ptr<SysHttpTransfer> transfer;
    CURL* easy = nullptr;
    bool finalHead = false;  // the headers in are the final response's (no redirect or 1xx follows)
    // A request with a body is followed here, not by libcurl, which sends
    // a method text of the owner's again on every redirect without the
    // body, and the owner's Content-Length with a GET that has none.
    bool ownRedirects = false;
    int32_t redirects = 0;
    int64_t startMs = 0;
    std::string firstHost;  // scheme, host and port of the first url
    bool withoutBody = false;  // a redirect made it a GET
    curl_slist* headers = nullptr;
    std::string headerText;  // the response being received, reset at every status line
    bool tooLarge = false;
    bool noMemory = false;
    bool staleConnection = false;  // the idle connection offered to it held bytes nobody asked for
    char errorText[CURL_ERROR_SIZE] = {};  // curl's own account of a failure
};

std::mutex s_httpLock;
std::deque<std::shared_ptr<SysHttpTransfer>> s_httpQueue;
std::thread s_httpWorker;
bool s_httpStop = false;
bool s_httpStarted = false;
CURLM* s_httpMulti = nullptr;
std::string s_httpExtraCA;
SysHttpLimits s_httpLimits;

// The sockets of libcurl's connections, open or idle in its cache (the
// worker's, and the shut-down's once the worker has ended).
std::unordered_set<curl_socket_t> s_httpSockets;

// Steady-clock milliseconds (the time a transfer has left across its redirects).
int64_t SysHttp_NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A "Location" line with an address among a response's header lines (case
// ignored). An empty one leads nowhere: nothing follows it, so the answer
// carrying it is the final one and keeps its body.
bool SysHttp_HeadHasLocation(const std::string& head)
{
    for (size_t at = 0; at < head.size();) {
        size_t end = head.find('\n', at);
        if (end == std::string::npos) end = head.size();
        if (end - at > 9 && strncasecmp(head.c_str() + at, "Location:", 9) == 0) {
            const size_t value = head.find_first_not_of(" \t\r", at + 9);
            if (value != std::string::npos && value < end) return true;
        }
        at = end + 1;
    }
    return false;
}

void SysHttp_ReadHead(CURL* easy, SysHttpRunning* run);

size_t SysHttp_OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* run = static_cast<SysHttpRunning*>(user);
    const size_t n = size * count;
    if (n >= 5 && strncmp(data, "HTTP/", 5) == 0) {
        // A new response (redirect, 100): what the last one announced is not its length.
        run->headerText.clear();
        run->transfer->contentLength = -1;
        run->finalHead = false;
    }
    run->headerText.append(data, n);
    if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n')) {
        // The end of a response's headers: an informational answer, or a
        // redirect that is followed, is not the one whose body is kept.
        long status = 0;
        s_curl.curl_easy_getinfo(run->easy, CURLINFO_RESPONSE_CODE, &status);
        const bool followed = status / 100 == 3 && status != 304 && SysHttp_HeadHasLocation(run->headerText);
        run->finalHead = status >= 200 && !followed;
        // The final response's status and headers are in: its body is being
        // received from now on, before its first byte arrives (progress shows
        // the announced length at once). The length is stored first.
        if (run->finalHead) {
            SysHttp_ReadHead(run->easy, run);
            run->transfer->phase = SYS_HTTP_RECEIVING;
        }
    }
    return n;
}

size_t SysHttp_OnData(char* data, size_t size, size_t count, void* user)
{
    auto* run = static_cast<SysHttpRunning*>(user);
    SysHttpTransfer& t = *run->transfer;
    const size_t n = size * count;
    if (t.cancelled) return 0;
    // The body of a redirect followed here is nobody's (libcurl skips it
    // when it follows itself).
    if (run->ownRedirects && !run->finalHead) return n;
    if (run->tooLarge) return 0;  // announced past the cap: nothing of it is kept
    t.phase = SYS_HTTP_RECEIVING;  // the final response's status and headers are in
    if (static_cast<int64_t>(t.data.Size() + n) > t.limits.maxBody) {
        run->tooLarge = true;
        return 0;
    }
    // An announced length is room taken at once (address space only: pages
    // are only used once written).
    const int64_t announced = t.contentLength;
    if (t.data.Mapped() == 0 && announced > 0 && announced <= t.limits.maxBody)
        t.data.Reserve(static_cast<size_t>(announced));
    if (!t.data.Append(data, n, static_cast<size_t>(t.limits.maxBody))) {
        run->noMemory = true;
        return 0;
    }
    t.received = static_cast<int64_t>(t.data.Size());
    return n;
}

int SysHttp_OnSocket(void*, curl_socket_t socket, curlsocktype)
{
    s_httpSockets.insert(socket);
    return CURL_SOCKOPT_OK;
}

int SysHttp_OnCloseSocket(void*, curl_socket_t socket)
{
    s_httpSockets.erase(socket);
    return close(socket);
}

// The address and port of one end of a socket as text and number.
bool SysHttp_End(curl_socket_t socket, bool peer, std::string* ip, int* port)
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if ((peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&a), &n)
              : getsockname(socket, reinterpret_cast<sockaddr*>(&a), &n)) != 0)
        return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        *port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        *port = ntohs(v6->sin6_port);
    } else {
        return false;
    }
    *ip = text;
    return true;
}

// Before a request goes out: an idle connection that libcurl reuses must
// have nothing to read. Bytes there are left from an earlier answer that
// said a shorter length than it sent (or a server's stray output), and
// would be read as this request's answer: the transfer stops, the stale
// connection is closed with it, and it is made again on a new one.
int SysHttp_OnPrereq(void* user, char* peerIp, char* localIp, int peerPort, int localPort)
{
    auto* run = static_cast<SysHttpRunning*>(user);
    long made = 0;  // connections made for this transfer: none when an idle one is reused
    if (s_curl.curl_easy_getinfo(run->easy, CURLINFO_NUM_CONNECTS, &made) != CURLE_OK || made != 0)
        return CURL_PREREQFUNC_OK;
    for (const curl_socket_t socket : s_httpSockets) {
        std::string ip;
        int port = 0;
        if (!SysHttp_End(socket, false, &ip, &port) || port != localPort || ip != localIp) continue;
        if (!SysHttp_End(socket, true, &ip, &port) || port != peerPort || ip != peerIp) continue;
        pollfd p{socket, POLLIN, 0};
        if (poll(&p, 1, 0) == 0) return CURL_PREREQFUNC_OK;
        run->staleConnection = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// Status and announced length, once the final response's headers are in.
int SysHttp_OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* run = static_cast<SysHttpRunning*>(user);
    return run->transfer->cancelled ? 1 : 0;
}

void SysHttp_Fail(SysHttpTransfer& t, const char* operation, const char* message)
{
    if (t.error.empty()) t.error = std::string(operation) + ": " + message + "\n";
}

// The url in its canonical form: blanks ending one without a query dropped,
// and each space written as %20 (libcurl refuses the whole url for one, so a
// player's name with a space in a query failed the request). Control bytes
// still fail it.
std::string SysHttp_CanonicalUrl(const std::string& url)
{
    std::string text = url;
    if (text.find('?') == std::string::npos)
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
    std::string out;
    for (const char c : text) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

// A url of scheme http on port 443 is asked for with TLS.
std::string SysHttp_EffectiveUrl(const std::string& given)
{
    CURLU* u = s_curl.curl_url();
    const std::string url = SysHttp_CanonicalUrl(given);
    std::string out = url;
    if (u && s_curl.curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* port = nullptr;
        if (s_curl.curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            s_curl.curl_url_get(u, CURLUPART_PORT, &port, 0) == CURLUE_OK && strcasecmp(scheme, "http") == 0 &&
            strcmp(port, "443") == 0) {
            char* rewritten = nullptr;
            s_curl.curl_url_set(u, CURLUPART_SCHEME, "https", 0);
            if (s_curl.curl_url_get(u, CURLUPART_URL, &rewritten, 0) == CURLUE_OK) out = rewritten;
            s_curl.curl_free(rewritten);
        }
        s_curl.curl_free(scheme);
        s_curl.curl_free(port);
    }
    s_curl.curl_url_cleanup(u);
    return out;
}

CURLSH* SysHttp_CookieShare()
{
    static CURLSH* share = [] {
        CURLSH* s = s_curl.curl_share_init();
        if (s) s_curl.curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return s;
    }();
    return share;
}

// The line names the header (case ignored).
bool SysHttp_IsHeader(const std::string& line, const char* name)
{
    const size_t n = strlen(name);
    return line.size() > n && strncasecmp(line.c_str(), name, n) == 0 && (line[n] == ':' || line[n] == ';');
}

// One of the lines names the header (case ignored).
bool SysHttp_HasHeader(const std::vector<std::string>& lines, const char* name)
{
    for (const std::string& line : lines)
        if (SysHttp_IsHeader(line, name)) return true;
    return false;
}

// The header lines a request goes out with: always from the server, never
// kept, and a body with the owner's headers only (libcurl would add a form
// content type and, for a large body, a wait for "100 Continue"; an empty
// "Name:" line keeps its own header out). A request without the body drops
// the owner's Content-Length; one to another host than the first drops the
// owner's credentials, cookies and Host, as libcurl does when it follows.
curl_slist* SysHttp_HeaderList(const SysHttpTransfer& t, bool withoutBody, bool otherHost)
{
    curl_slist* list = nullptr;
    list = s_curl.curl_slist_append(list, "Cache-Control: no-cache");
    list = s_curl.curl_slist_append(list, "Pragma: no-cache");
    for (const std::string& h : t.headers) {
        if (withoutBody && SysHttp_IsHeader(h, "Content-Length")) continue;
        if (otherHost && (SysHttp_IsHeader(h, "Authorization") || SysHttp_IsHeader(h, "Cookie") ||
                          SysHttp_IsHeader(h, "Host")))
            continue;
        // libcurl takes "Name:" with nothing after it as "send no such
        // header" (its own one included): an empty value goes as "Name;",
        // its way of sending the header empty.
        const size_t colon = h.find(':');
        if (colon != std::string::npos && colon > 0 && h.find_first_not_of(" \t", colon + 1) == std::string::npos) {
            list = s_curl.curl_slist_append(list, (h.substr(0, colon) + ";").c_str());
            continue;
        }
        list = s_curl.curl_slist_append(list, h.c_str());
    }
    if (!SysHttp_HasHeader(t.headers, "Content-Type")) list = s_curl.curl_slist_append(list, "Content-Type:");
    if (!SysHttp_HasHeader(t.headers, "Expect")) list = s_curl.curl_slist_append(list, "Expect:");
    return list;
}

// "scheme://host:port" of a url (the scheme's port when none is given);
// empty when it does not parse.
std::string SysHttp_Origin(const char* url)
{
    std::string out;
    CURLU* u = s_curl.curl_url();
    if (u && s_curl.curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (s_curl.curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            s_curl.curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            s_curl.curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            out = std::string(scheme) + "://" + host + ":" + port;
        s_curl.curl_free(scheme);
        s_curl.curl_free(host);
        s_curl.curl_free(port);
    }
    s_curl.curl_url_cleanup(u);
    return out;
}

bool SysHttp_Begin(const std::shared_ptr<SysHttpTransfer>& transfer,
                   std::unordered_map<CURL*, SysHttpRunning*>& running)
{
    SysHttpTransfer& t = *transfer;
    CURL* easy = s_curl.curl_easy_init();
    if (easy == nullptr) {
        SysHttp_Fail(t, "InternetConnect", "cannot create a transfer");
        return false;
    }
    auto* run = new SysHttpRunning();
    run->transfer = transfer;
    run->easy = easy;
    auto refuse = [&](const char* why) {
        SysHttp_Fail(t, "HttpSendRequest", why);
        delete run;
        s_curl.curl_easy_cleanup(easy);
        return false;
    };
    // Refused here, not by libcurl, which fails a request head past its limit
    // as out of memory and an address past 8 MB as no address given at all.
    size_t head = t.url.size();
    for (const std::string& h : t.headers) head += h.size() + 2;
    if (t.url.size() > kSysHttpMaxRequestHead) return refuse("the URL is too long (more than 1 MB)");
    if (head > kSysHttpMaxRequestHead) return refuse("the header lines are too large (more than 1 MB with the URL)");
    const std::string url = SysHttp_EffectiveUrl(t.url);
    if (const CURLcode taken = s_curl.curl_easy_setopt(easy, CURLOPT_URL, url.c_str()); taken != CURLE_OK)
        return refuse(s_curl.curl_easy_strerror(taken));
    s_curl.curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    s_curl.curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    s_curl.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    s_curl.curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    s_curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    s_curl.curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.caFile.empty()) s_curl.curl_easy_setopt(easy, CURLOPT_CAINFO, t.caFile.c_str());
    s_curl.curl_easy_setopt(easy, CURLOPT_USERAGENT, "Tessel HTTP");
    // HTTP/1.1, as the desktop system's requests are made: libcurl would
    // otherwise take HTTP/2 where a TLS server offers it, whose header names
    // come in lower case ("content-type"), and a game's look-up of
    // "Content-Type" in the response headers would find nothing.
    s_curl.curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    s_curl.curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A transfer ended while its host name is still being looked up (cancelled,
    // timed out, or the worker stopping at shut-down) leaves the lookup to end
    // on its own: otherwise the worker, and the game's exit with it, waits for
    // a resolver that may take minutes to answer.
    s_curl.curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    s_curl.curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    s_curl.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t.limits.totalMs));
    s_curl.curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(t.limits.lowSpeedBytes));
    s_curl.curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.limits.lowSpeedSeconds));
    s_curl.curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, run->errorText);
    if (!t.noCookies) {
        s_curl.curl_easy_setopt(easy, CURLOPT_SHARE, SysHttp_CookieShare());
        s_curl.curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    s_curl.curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, SysHttp_OnHeader);
    s_curl.curl_easy_setopt(easy, CURLOPT_HEADERDATA, run);
    s_curl.curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, SysHttp_OnData);
    s_curl.curl_easy_setopt(easy, CURLOPT_WRITEDATA, run);
    s_curl.curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, SysHttp_OnProgress);
    s_curl.curl_easy_setopt(easy, CURLOPT_XFERINFODATA, run);
    s_curl.curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    s_curl.curl_easy_setopt(easy, CURLOPT_PRIVATE, run);
    s_curl.curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, SysHttp_OnSocket);
    s_curl.curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, SysHttp_OnCloseSocket);
    s_curl.curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, SysHttp_OnPrereq);
    s_curl.curl_easy_setopt(easy, CURLOPT_PREREQDATA, run);

    // A HEAD goes without its body (libcurl's own HEAD sends none): a length
    // the owner announces for it would have the server wait for bytes that
    // never come.
    run->headers = SysHttp_HeaderList(t, t.method == "HEAD", false);
    s_curl.curl_easy_setopt(easy, CURLOPT_HTTPHEADER, run->headers);
    run->startMs = SysHttp_NowMs();
    run->firstHost = SysHttp_Origin(url.c_str());

    if (t.method == "GET" && !t.hasBody) {
        s_curl.curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        t.phase = SYS_HTTP_SENDING;
    } else if (t.method == "HEAD") {
        s_curl.curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // A POST is libcurl's own, not a method text; redirects are followed
        // by SysHttp_FollowOwn.
        if (t.method == "POST") s_curl.curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else s_curl.curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t.method.c_str());
        s_curl.curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        run->ownRedirects = true;
        s_curl.curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
        s_curl.curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.empty() ? "" : reinterpret_cast<const char*>(t.body.data()));
        if (t.method == "GET") t.phase = SYS_HTTP_SENDING;
        else if (t.method == "POST") t.phase = SYS_HTTP_SENDING_POST;
    }
    if (s_curl.curl_multi_add_handle(s_httpMulti, easy) != CURLM_OK) {
        SysHttp_Fail(t, "HttpSendRequest", "cannot start the transfer");
        s_curl.curl_slist_free_all(run->headers);
        delete run;
        s_curl.curl_easy_cleanup(easy);
        return false;
    }
    running[easy] = run;
    return true;
}

void SysHttp_Finish(CURL* easy, CURLcode code, std::unordered_map<CURL*, SysHttpRunning*>& running)
{
    auto found = running.find(easy);
    if (found == running.end()) return;
    SysHttpRunning* run = found->second;
    running.erase(found);
    SysHttpTransfer& t = *run->transfer;
    long status = 0;
    s_curl.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    t.httpStatus = static_cast<int32_t>(status);
    if (run->tooLarge) {
        SysHttp_Fail(t, "InternetReadFile", "the response is larger than allowed");
    } else if (run->noMemory) {
        SysHttp_Fail(t, "InternetReadFile", "out of memory for the response");
    } else if (code != CURLE_OK) {
        // Failures once the body flows are read failures; the rest (time
        // limits while waiting for the answer included) are send failures.
        const bool reading = code == CURLE_WRITE_ERROR || t.phase == SYS_HTTP_RECEIVING;
        SysHttp_Fail(t, reading ? "InternetReadFile" : "HttpSendRequest",
                     run->errorText[0] ? run->errorText : s_curl.curl_easy_strerror(code));
    }
    // A failed transfer's body is of no use to anyone: its memory goes now.
    if (!t.error.empty()) t.data.Release();
    t.rawHeaders = std::move(run->headerText);
    s_curl.curl_multi_remove_handle(s_httpMulti, easy);
    s_curl.curl_slist_free_all(run->headers);
    s_curl.curl_easy_cleanup(easy);
    run->transfer->done = true;
    delete run;
}

// The announced length and status, as soon as the headers are complete. The
// length is the final response's only: a redirect's body is never kept.
void SysHttp_ReadHead(CURL* easy, SysHttpRunning* run)
{
    SysHttpTransfer& t = *run->transfer;
    long status = 0;
    if (s_curl.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status) t.httpStatus = static_cast<int32_t>(status);
    curl_off_t length = -1;
    if (run->finalHead &&
        s_curl.curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        t.contentLength = static_cast<int64_t>(length);
        // The answer to a HEAD, a 204 or a 304 has no body: what it
        // announces is the size of one never sent.
        const bool bodiless = t.method == "HEAD" || status == 204 || status == 304;
        if (length > t.limits.maxBody && !bodiless) run->tooLarge = true;
    }
}

// Why a redirect may not go to that address (one that does not parse, or of
// a scheme other than http and https); empty when it may.
std::string SysHttp_RedirectRefusal(const char* url)
{
    std::string why;
    CURLU* u = s_curl.curl_url();
    char* scheme = nullptr;
    if (u == nullptr || s_curl.curl_url_set(u, CURLUPART_URL, url, 0) != CURLUE_OK ||
        s_curl.curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        why = "The redirect target URL could not be parsed";
    else if (strcasecmp(scheme, "http") != 0 && strcasecmp(scheme, "https") != 0)
        why = std::string("Protocol \"") + scheme + "\" not supported or disabled in libcurl";
    s_curl.curl_free(scheme);
    s_curl.curl_url_cleanup(u);
    return why;
}

// A transfer that follows its own redirects, done with a redirect: asked
// again at the new place (true), as the answer says: a 303 asks for its
// answer elsewhere, a GET without the body, and so do a 301 and a 302
// answering a POST; every other redirect asks for the same request there,
// method and body included. False when it is done for good (no redirect,
// or one too many, said as its error).
bool SysHttp_FollowOwn(CURL* easy, CURLcode code, std::unordered_map<CURL*, SysHttpRunning*>& running)
{
    auto found = running.find(easy);
    if (found == running.end() || code != CURLE_OK) return false;
    SysHttpRunning* run = found->second;
    SysHttpTransfer& t = *run->transfer;
    if (!run->ownRedirects || run->tooLarge || run->noMemory || t.cancelled) return false;
    long status = 0;
    char* next = nullptr;
    s_curl.curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 != 3 || status == 304 || s_curl.curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &next) != CURLE_OK ||
        next == nullptr || next[0] == '\0')
        return false;
    if (++run->redirects > kSysHttpMaxRedirects) {
        SysHttp_Fail(t, "HttpSendRequest", "Maximum (20) redirects followed");
        return false;
    }
    // Refused here, as libcurl refuses the targets it follows itself: asked
    // for, the transfer would fail with no answer, and the redirect's status
    // and headers would be lost.
    const std::string refusal = SysHttp_RedirectRefusal(next);
    if (!refusal.empty()) {
        SysHttp_Fail(t, "HttpSendRequest", refusal.c_str());
        return false;
    }
    const std::string url = next;  // the handle's own text, gone with the next transfer
    const int64_t left = t.limits.totalMs - (SysHttp_NowMs() - run->startMs);
    s_curl.curl_multi_remove_handle(s_httpMulti, easy);
    s_curl.curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    s_curl.curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left > 1 ? left : 1));
    const bool toGet = status == 303 || (t.method == "POST" && (status == 301 || status == 302));
    if (toGet && !run->withoutBody) {
        s_curl.curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
        s_curl.curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        run->withoutBody = true;
    }
    curl_slist* headers = SysHttp_HeaderList(t, run->withoutBody, SysHttp_Origin(url.c_str()) != run->firstHost);
    s_curl.curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    s_curl.curl_slist_free_all(run->headers);
    run->headers = headers;
    run->headerText.clear();
    run->finalHead = false;
    t.contentLength = -1;
    if (s_curl.curl_multi_add_handle(s_httpMulti, easy) == CURLM_OK) return true;
    SysHttp_Fail(t, "HttpSendRequest", "cannot start the transfer");
    return false;
}

// A transfer stopped before its request went out on a stale connection:
// asked again on a connection of its own (true).
bool SysHttp_RetryFresh(CURL* easy, std::unordered_map<CURL*, SysHttpRunning*>& running)
{
    auto found = running.find(easy);
    if (found == running.end() || !found->second->staleConnection) return false;
    SysHttpRunning* run = found->second;
    run->staleConnection = false;
    if (run->transfer->cancelled) return false;
    s_curl.curl_multi_remove_handle(s_httpMulti, easy);
    s_curl.curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    run->headerText.clear();
    run->finalHead = false;
    run->errorText[0] = '\0';
    if (s_curl.curl_multi_add_handle(s_httpMulti, easy) == CURLM_OK) return true;
    SysHttp_Fail(*run->transfer, "HttpSendRequest", "cannot start the transfer");
    return false;
}

void SysHttp_WorkerLoop()
{
    std::unordered_map<CURL*, SysHttpRunning*> running;
    for (;;) {
        std::deque<std::shared_ptr<SysHttpTransfer>> fresh;
        {
            std::lock_guard<std::mutex> lock(s_httpLock);
            if (s_httpStop) break;
            fresh.swap(s_httpQueue);
        }
        for (auto& t : fresh)
            if (!SysHttp_Begin(t, running)) t->done = true;
        int active = 0;
        s_curl.curl_multi_perform(s_httpMulti, &active);
        for (auto& [easy, run] : running) {
            if (run->transfer->cancelled) continue;
            SysHttp_ReadHead(easy, run);
        }
        // Oversize bodies announced by the server fail before any is kept.
        std::vector<CURL*> aborted;
        for (auto& [easy, run] : running)
            if (run->tooLarge || run->transfer->cancelled) aborted.push_back(easy);
        for (CURL* easy : aborted) SysHttp_Finish(easy, CURLE_ABORTED_BY_CALLBACK, running);
        int left = 0;
        while (CURLMsg* msg = s_curl.curl_multi_info_read(s_httpMulti, &left))
            if (msg->msg == CURLMSG_DONE && !SysHttp_RetryFresh(msg->easy_handle, running) &&
                !SysHttp_FollowOwn(msg->easy_handle, msg->data.result, running))
                SysHttp_Finish(msg->easy_handle, msg->data.result, running);
        s_curl.curl_multi_poll(s_httpMulti, nullptr, 0, 50, nullptr);
    }
    std::vector<CURL*> all;
    for (auto& entry : running) all.push_back(entry.first);
    for (CURL* easy : all) SysHttp_Finish(easy, CURLE_ABORTED_BY_CALLBACK, running);
}

}  // namespace

bool SysHttp_Submit(const std::shared_ptr<SysHttpTransfer>& transfer)
{
    std::lock_guard<std::mutex> lock(s_httpLock);
    if (transfer->caFile.empty()) transfer->caFile = s_httpExtraCA;
    transfer->limits = s_httpLimits;
    if (!s_httpStarted) {
        if (!SysHttp_OpenCurl()) {
            SysHttp_Fail(*transfer, "InternetOpen", (std::string(s_curlLibrary.name) + " not found").c_str());
            transfer->done = true;
            return false;
        }
        s_curl.curl_global_init(CURL_GLOBAL_DEFAULT);
        s_httpMulti = s_curl.curl_multi_init();
        if (s_httpMulti == nullptr) {
            SysHttp_Fail(*transfer, "InternetOpen", "cannot start the HTTP worker");
            transfer->done = true;
            return false;
        }
        s_httpStop = false;
        try {
            s_httpWorker = std::thread(SysHttp_WorkerLoop);
        } catch (...) {
            SysHttp_Fail(*transfer, "Create Http Thread", "cannot start the HTTP worker");
            transfer->done = true;
            return false;
        }
        s_httpStarted = true;
        static bool s_atExit = (std::atexit(SysHttp_Shutdown), true);
        (void)s_atExit;
    }
    s_httpQueue.push_back(transfer);
    s_curl.curl_multi_wakeup(s_httpMulti);
    return true;
}

void SysHttp_Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(s_httpLock);
        if (!s_httpStarted) return;
        s_httpStop = true;
        s_curl.curl_multi_wakeup(s_httpMulti);
    }
    s_httpWorker.join();
    std::lock_guard<std::mutex> lock(s_httpLock);
    for (auto& t : s_httpQueue) t->done = true;
    s_httpQueue.clear();
    s_curl.curl_multi_cleanup(s_httpMulti);
    s_httpMulti = nullptr;
    s_httpStarted = false;
}

void SysHttp_SetLibraryName(const char* name)
{
    std::lock_guard<std::mutex> lock(s_httpLock);
    if (s_httpStarted) return;
    // The open library (if any) stays mapped: nothing it handed out is freed.
    s_curl = SysCurl();
    s_curlLibrary = SysLibrary{name && *name ? name : kSysCurlName, s_curlLibrary.unavailable};
}

void SysHttp_SetExtraCAFile(const char* path)
{
    std::lock_guard<std::mutex> lock(s_httpLock);
    s_httpExtraCA = path ? path : "";
}

void SysHttp_SetLimits(const SysHttpLimits& limits)
{
    std::lock_guard<std::mutex> lock(s_httpLock);
    auto clamp = [](int64_t v, int64_t low, int64_t high) { return v < low ? low : (v > high ? high : v); };
    s_httpLimits.maxBody = clamp(limits.maxBody, 1, int64_t{1} << 30);
    s_httpLimits.totalMs = clamp(limits.totalMs, 1, LONG_MAX);
    s_httpLimits.lowSpeedBytes = static_cast<int32_t>(clamp(limits.lowSpeedBytes, 1, INT32_MAX));
    s_httpLimits.lowSpeedSeconds = static_cast<int32_t>(clamp(limits.lowSpeedSeconds, 1, INT32_MAX));
}

SysHttpLimits SysHttp_GetLimits()
{
    std::lock_guard<std::mutex> lock(s_httpLock);
    return s_httpLimits;
}

// ---- response bodies ----

namespace {

size_t SysHttp_PageRound(size_t count)
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (count + page - 1) / page * page;
}

}  // namespace

SysHttpBody::SysHttpBody(SysHttpBody&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), size(std::exchange(other.size, 0)),
      mapped(std::exchange(other.mapped, 0))
{
}

SysHttpBody& SysHttpBody::operator=(SysHttpBody&& other) noexcept
{
    if (this != &other) {
        Release();
        bytes = std::exchange(other.bytes, nullptr);
        size = std::exchange(other.size, 0);
        mapped = std::exchange(other.mapped, 0);
    }
    return *this;
}

bool SysHttpBody::Reserve(size_t count)
{
    if (count >= SIZE_MAX / 2) return false;
    if (count < mapped) return true;  // the closing 0 needs one byte past count
    const size_t want = SysHttp_PageRound(count + 1);
    // Fresh pages read as 0, which keeps the byte after the body 0.
    void* p = bytes == nullptr ? mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                               : mremap(bytes, mapped, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    bytes = static_cast<uint8_t*>(p);
    mapped = want;
    return true;
}

bool SysHttpBody::Append(const void* from, size_t count, size_t most)
{
    if (count == 0) return true;
    const size_t need = size + count;
    if (need >= mapped) {
        // Doubling keeps the number of moves small (a move copies nothing).
        size_t grown = mapped < 65536 ? 65536 : mapped * 2;
        if (grown > most) grown = most;
        if (!Reserve(need > grown ? need : grown) && !Reserve(need)) return false;
    }
    memcpy(bytes + size, from, count);
    size += count;
    return true;
}

void SysHttpBody::Release()
{
    if (bytes) munmap(bytes, mapped);
    bytes = nullptr;
    size = 0;
    mapped = 0;
}
