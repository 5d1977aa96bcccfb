// HTTP transfers on libcurl: one worker thread drives a multi handle; the
// owner hands it a transfer and reads the progress fields (atomic) while it
// runs and the rest once done is set. Agent "Tessel HTTP", no cache, TLS for
// https or port 443, redirects only to http/https with verification on, one
// cookie jar shared by every transfer that allows cookies, the proxy from the
// environment.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The largest response body a transfer keeps: a larger one (announced or
// received) fails the transfer.
constexpr int64_t SYS_HTTP_MAX_BODY = 256 * 1024 * 1024;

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

    // Progress, written by the worker.
    std::atomic<int32_t> phase{SYS_HTTP_QUEUED};
    std::atomic<int32_t> httpStatus{0};
    std::atomic<int64_t> received{0};
    std::atomic<int64_t> contentLength{-1};
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};  // the owner no longer wants the result

    // Valid once done is set.
    std::vector<uint8_t> data;
    std::string rawHeaders;  // the final response's header lines, CR LF separated
    std::string error;       // "operation: message", empty on success
};

// Hands the transfer to the worker (started on first use). False, with the
// error text set and done raised, when it cannot be started.
bool SysHttp_Submit(const std::shared_ptr<SysHttpTransfer>& transfer);
// Stops the worker after aborting its transfers (shut-down).
void SysHttp_Shutdown();
// Extra trusted certificates for every later transfer (tests; empty: none).
void SysHttp_SetExtraCAFile(const char* path);
