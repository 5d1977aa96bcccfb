// Bodies of many sizes, announced by a length, sent in chunks of odd sizes
// or ended by the server closing, arrive byte for byte as a game reads them:
// in a file of the save area (http_get_file) and in an empty buffer
// (http_request), with progress that only grows and ends at the size.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// The bytes of a body of that size: every value of a byte, zeros included,
// and no run that repeats at a page's distance.
std::string Ck35HttpBodyBytes(size_t size)
{
    std::string out(size, '\0');
    // The odd multiplier gives different sizes different seeds, so a body is not simply the start
    // of a longer one.
    uint32_t x = static_cast<uint32_t>(size) * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low eight bits of such a generator repeat every 256
        // steps.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// "/len/N", "/chunk/N" and "/close/N" answer N bytes with a length, in
// chunks of 1 to 9000 bytes, or up to the server's close.
void Ck35HttpBodyAnswer(int c)
{
    // "GET /chunk/4096 HTTP/1.1" gives the path "/chunk/4096", its second slash at 6, the mode
    // "chunk" and the size 4096. A path without a number at its end would make stoul throw.
    const std::string in = Loopback_ReadRequestHead(c);
    const size_t sp = in.find(' '), sp2 = in.find(' ', sp + 1);
    const std::string path = in.substr(sp + 1, sp2 - sp - 1);
    const size_t slash = path.find('/', 1);
    const std::string mode = path.substr(1, slash - 1);
    const std::string body = Ck35HttpBodyBytes(std::stoul(path.substr(slash + 1)));
    std::string out = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (mode == "len") out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    else if (mode == "close") out += "\r\n" + body;
    else {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        size_t piece = 1;
        // The pieces run 1, 8, 57, 400, 2801, 1606 and so on. The + 1 keeps a piece from being 0,
        // which would stall the loop, and the offset moves on by the old piece before the next is
        // worked out.
        for (size_t at = 0; at < body.size(); at += piece, piece = piece * 7 % 9001 + 1) {
            // The last piece is cut to what is left. It is at least 1 here, which matters because
            // a chunk of size 0 would end the body.
            const size_t n = std::min(piece, body.size() - at);
            char head[32];
            // Chunk sizes are written in hexadecimal: 400 bytes are announced as "190".
            snprintf(head, sizeof head, "%zx\r\n", n);
            out += head + body.substr(at, n) + "\r\n";
        }
        out += "0\r\n\r\n";
    }
    // With MSG_NOSIGNAL a client that has already gone gives an error here, not a SIGPIPE that
    // would end the test program.
    send(c, out.data(), out.size(), MSG_NOSIGNAL);
    // Ends the stream towards the client; for "/close/N" this is the one mark of where the body
    // stops.
    shutdown(c, SHUT_WR);
    close(c);
}

// The numbers of one HTTP event, copied out of the event's map while the handler runs.
struct Ck35HttpBodyEvent {
    double id = -1, status = 0, sizeDownloaded = 0, result = 0;
};
// In order of arrival. AwaitResult hands out pointers into this vector, so they hold only until
// the next event is added or the vector is cleared.
std::vector<Ck35HttpBodyEvent> g_ck35HttpBodyEvents;

// A missing key and a text value both give 0, so a 0 from here does not prove that the event
// carried the number.
double Ck35HttpBodyNumber(CDS_Map* m, const char* name)
{
    V key(name);
    DsMapEntry* e = m->Find(&key.v);
    return e && KindOf(&e->value) != VALUE_STRING ? e->value.val : 0;
}

void Ck35HttpBodyKeep(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    g_ck35HttpBodyEvents.push_back({Ck35HttpBodyNumber(m, "id"), Ck35HttpBodyNumber(m, "status"),
                                    Ck35HttpBodyNumber(m, "sizeDownloaded"), Ck35HttpBodyNumber(m, "result")});
}

struct Ck35HttpBodies : HttpEventsTest<Ck35HttpBodyKeep> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_ck35HttpBodyEvents.clear();
    }
    // Frames until the request's result; its progress events in *progress.
    static const Ck35HttpBodyEvent* AwaitResult(double id, std::vector<Ck35HttpBodyEvent>* progress)
    {
        // The limit turns a request that never finishes into a null result, which the callers
        // assert on, rather than a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const Ck35HttpBodyEvent& e : g_ck35HttpBodyEvents) {
                if (e.id != id) continue;
                // Status 1 marks progress; any other value, 0 or negative, is taken as the final
                // result.
                if (e.status != 1) {
                    // Gathered in a second pass once the result is there. They are appended, so a
                    // caller that reuses its vector has to clear it first.
                    for (const Ck35HttpBodyEvent& p : g_ck35HttpBodyEvents)
                        if (p.id == id && p.status == 1) progress->push_back(p);
                    return &e;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(Ck35HttpBodies, EverySizeArrivesWholeInAFileAndInABuffer)
{
    // One server answers all the requests of the test; the mode and the size travel in the
    // address.
    LoopbackConnections server(16, Ck35HttpBodyAnswer);
    svc_test::TempDir save;
    // The downloads land below this folder, which is removed from the settings again at the end of
    // the test.
    LoadSave_SetSaveFolder(save.path.c_str());
    const int32_t noHeaders = DsMap_CreateWithPairs(0);
    // Around the first block, the page and the doubling steps of the body.
    const size_t sizes[] = {1, 4095, 4096, 65535, 65536, 65537, 131072, 1 << 20, (5 << 20) + 77};
    for (const char* mode : {"len", "chunk", "close"}) {
        for (const size_t size : sizes) {
            const std::string label = std::string(mode) + "/" + std::to_string(size);
            SCOPED_TRACE(label);
            const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + label;
            // Made by the same function as the server's answer, so both sides agree without
            // sharing any data.
            const std::string want = Ck35HttpBodyBytes(size);

            std::vector<Ck35HttpBodyEvent> progress;
            // The same file name serves all the cases, so a download must replace what is there:
            // the 1 byte of "chunk/1" follows the 5242957 bytes of the last "len" case.
            const double fileId = Call("http_get_file", {V(url.c_str()), V("bodies/got.bin")}).Num();
            ASSERT_GE(fileId, 0);
            const Ck35HttpBodyEvent* done = AwaitResult(fileId, &progress);
            ASSERT_NE(done, nullptr);
            EXPECT_EQ(done->status, 0);
            std::ifstream file(save.path + "/bodies/got.bin", std::ios::binary);
            const std::string got((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(got.size(), size);
            // Compared as a bool, since a failing EXPECT_EQ would print megabytes of raw bytes.
            EXPECT_TRUE(got == want);
            // Equal neighbours are allowed, and a small body may bring no progress events at all.
            for (size_t i = 1; i < progress.size(); ++i)
                EXPECT_GE(progress[i].sizeDownloaded, progress[i - 1].sizeDownloaded);
            for (const Ck35HttpBodyEvent& p : progress) EXPECT_LE(p.sizeDownloaded, double(size));

            progress.clear();
            const int32_t buffer = Buffer_Create(1, 1, 1);  // grows
            const double bufferId =
                Call("http_request", {V(url.c_str()), V("GET"), V::Ref(REFTYPE_DS_MAP, noHeaders), V(double(buffer))})
                    .Num();
            ASSERT_GE(bufferId, 0);
            // The events of the file request are still in the vector; the id keeps them apart from
            // this one.
            done = AwaitResult(bufferId, &progress);
            ASSERT_NE(done, nullptr);
            EXPECT_EQ(done->status, 0);
            EXPECT_EQ(done->sizeDownloaded, double(size));
            EXPECT_EQ(done->result, double(size));
            IBuffer* b = Buffer_Get(buffer);
            ASSERT_NE(b, nullptr);
            // An assertion, because the comparison below reads that many bytes from the buffer's
            // data.
            ASSERT_EQ(b->UsedSize(), static_cast<int32_t>(size));
            EXPECT_TRUE(std::string(reinterpret_cast<const char*>(b->Data()), size) == want);
            Buffer_Free(buffer);
            // Clearing leaves "done" pointing at nothing, so this comes after its last use.
            g_ck35HttpBodyEvents.clear();
        }
    }
    DsMap_DestroyIndex(noHeaders);
    LoadSave_SetSaveFolder(nullptr);
}

// A download that succeeded with an empty body is an empty file; one that
// failed, or an empty answer of an error, leaves the file that was there.
TEST_F(Ck35HttpBodies, AnEmptySuccessfulDownloadIsAnEmptyFile)
{
    LoopbackConnections server(16, [](int c) {
        const std::string in = Loopback_ReadRequestHead(c);
        const size_t sp = in.find(' '), sp2 = in.find(' ', sp + 1);
        const std::string path = in.substr(sp + 1, sp2 - sp - 1);
        std::string out;
        // Three forms of an empty success: a length of 0, the closing chunk alone, and a close
        // right after the head. "/cut" announces five bytes and sends two, so its connection ends
        // too early.
        if (path == "/empty") out = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else if (path == "/empty-chunked")
            out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n0\r\n\r\n";
        else if (path == "/empty-closed") out = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        else if (path == "/missing") out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        else if (path == "/cut") out = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nab";
        send(c, out.data(), out.size(), MSG_NOSIGNAL);  // "/dropped": nothing at all
        shutdown(c, SHUT_WR);
        close(c);
    });
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    // "/missing" has an empty body just as "/empty" does; the error status is what keeps the old
    // file.
    const struct {
        const char* path;
        double status;
        const char* file;  // what the file holds afterwards
    } cases[] = {
        {"/empty", 0, ""},       {"/empty-chunked", 0, ""}, {"/empty-closed", 0, ""},
        {"/missing", -1, "old"}, {"/cut", -1, "old"},       {"/dropped", -1, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Written anew for each case, since the successful ones before it leave the file empty.
        std::ofstream(save.path + "/news.txt", std::ios::binary) << "old";
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + c.path;
        const double id = Call("http_get_file", {V(url.c_str()), V("news.txt")}).Num();
        ASSERT_GE(id, 0);
        std::vector<Ck35HttpBodyEvent> progress;
        const Ck35HttpBodyEvent* done = AwaitResult(id, &progress);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->status, c.status);
        std::ifstream file(save.path + "/news.txt", std::ios::binary);
        // Without this a file that had been deleted would read as "" and pass for an empty
        // download.
        ASSERT_TRUE(file.good());
        const std::string got((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, c.file);
    }
    LoadSave_SetSaveFolder(nullptr);
}
