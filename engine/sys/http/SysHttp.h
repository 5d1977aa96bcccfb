// HTTP transfers on libcurl, in place of the desktop system's internet API
// (open, connect, open request, send, read the response and its headers).
// libcurl is opened on the first transfer: one worker thread drives a multi handle; the
// owner hands it a transfer and reads the progress fields (atomic) while it
// runs and the rest once done is set. Agent "Tessel HTTP", HTTP/1.1, no
// cache, TLS for https or port 443, redirects only to http/https with verification on (a
// request with a body is asked again with its method and body, or as a GET
// without them after a 303, or a 301 or 302 answering a POST), one
// cookie jar shared by every transfer that allows cookies, the proxy from the
// environment, idle connections reused only when nothing is left to read on
// them, and time limits so that a stalled server cannot hold a transfer for
// ever.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest response body a transfer keeps by default: a larger one
// (announced or received) fails the transfer.
constexpr int64_t SYS_HTTP_MAX_BODY = 256 * 1024 * 1024;

// What a transfer may cost. It fails once it has run for totalMs, or once
// fewer than lowSpeedBytes a second have passed for lowSpeedSeconds in a row
// (waiting for an answer passes none).
struct SysHttpLimits {
    int64_t maxBody = SYS_HTTP_MAX_BODY;  // 1 .. 1 GiB
    int64_t totalMs = 10 * 60 * 1000;
    int32_t lowSpeedBytes = 64;
    int32_t lowSpeedSeconds = 60;
};

// A response body in pages of its own: growing it moves the pages instead of
// copying them, so a body near the cap never exists twice. The byte after the
// last one is always 0. Movable, not copyable; the pages go with it.
struct SysHttpBody {
    SysHttpBody() = default;
    SysHttpBody(SysHttpBody&& other) noexcept;
    SysHttpBody& operator=(SysHttpBody&& other) noexcept;
    SysHttpBody(const SysHttpBody&) = delete;
    SysHttpBody& operator=(const SysHttpBody&) = delete;
    ~SysHttpBody() { Release(); }

    // Room for at least count bytes (and the closing 0) without moving again.
    bool Reserve(size_t count);
    // Grows (to at most `most` bytes unless more are needed); false, with
    // nothing appended, when the memory is not there.
    bool Append(const void* bytes, size_t count, size_t most);
    void Release();
    uint8_t* Data() const { return bytes; }
    size_t Size() const { return size; }
    size_t Mapped() const { return mapped; }

private:
    uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t mapped = 0;
};

enum SysHttpPhase : int32_t {
    SYS_HTTP_QUEUED = 1,
    SYS_HTTP_SENDING = 5,
    SYS_HTTP_SENDING_POST = 6,
    SYS_HTTP_RECEIVING = 3,
};

struct SysHttpTransfer {
    // Set before submission, not changed afterwards.
    std::string url;
    std::string method = "GET";
    std::vector<std::string> headers;  // "Name: value" lines
    std::vector<uint8_t> body;
    bool hasBody = false;
    bool noCookies = false;
    std::string caFile;  // extra trusted certificates (PEM); empty: the system's
    SysHttpLimits limits;  // taken from SysHttp_SetLimits at submission

    // Progress, written by the worker.
    std::atomic<int32_t> phase{SYS_HTTP_QUEUED};
    std::atomic<int32_t> httpStatus{0};
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> contentLength{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};  // the owner no longer wants the result

    // Valid once done is set; a failed transfer keeps no body.
    SysHttpBody data;
    std::string rawHeaders;  // the final response's header lines, CR LF separated
    std::string error;       // "operation: message", empty on success
};

// Hands the transfer to the worker (started on first use). False, with the
// error text set and done raised, when it cannot be started (libcurl missing
// included: that is also said once on the error console).
bool SysHttp_Submit(const std::shared_ptr<SysHttpTransfer>& transfer);
// Stops the worker after aborting its transfers (shut-down).
void SysHttp_Shutdown();
// The shared object the worker opens on its first start (tests: a name that
// does not exist; null or empty: libcurl's). Ignored while the worker runs.
void SysHttp_SetLibraryName(const char* name);
// Extra trusted certificates for every later transfer (tests; empty: none).
void SysHttp_SetExtraCAFile(const char* path);
// The limits of every later transfer (values out of range are clamped).
void SysHttp_SetLimits(const SysHttpLimits& limits);
SysHttpLimits SysHttp_GetLimits();
