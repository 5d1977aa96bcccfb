// An https request to a server that would take HTTP/2: the request is made
// in HTTP/1.1, as the desktop system's are, so the answer arrives with its
// header names as the server wrote them. The server is the openssl program's
// test server, offering HTTP/2 first, with a certificate the test makes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "sys/http/SysHttp.h"

// Runs the openssl program as a child process and makes one https request to it through the
// built-ins. The server object makes a key and a self-signed certificate in a temporary directory,
// starts the child and waits until its port takes connections. The test then names that
// certificate as an extra CA, which has to happen before the request, and pumps responses until
// the handler has kept an answer. Destroying the object stops the child and removes the directory.
extern char** environ;

using namespace services_test;

namespace {

struct Ck33HttpTlsAnswer {
    double id = -1, status = 1, httpStatus = 0;
    std::string contentType;  // the response header "Content-type"
};
std::vector<Ck33HttpTlsAnswer> g_ck33HttpTlsAnswers;

// Gives a pointer to the value inside the map, not a copy, and null for a key that is not there.
const RValue* Ck33HttpTlsField(CDS_Map* m, const char* name)
{
    V key(name);
    DsMapEntry* e = m->Find(&key.v);
    return e ? &e->value : nullptr;
}

void Ck33HttpTlsKeep(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    const RValue* status = Ck33HttpTlsField(m, "status");
    // Progress events are dropped, so the wait in the test ends only on a final answer.
    if (status == nullptr || status->val == 1) return;
    Ck33HttpTlsAnswer a;
    a.id = Ck33HttpTlsField(m, "id")->val;
    a.status = status->val;
    a.httpStatus = Ck33HttpTlsField(m, "http_status")->val;
    // The field holds the number of a second map, in which the headers are looked up. HTTP/2
    // carries header names in lower case, so there the key would be "content-type"; the spelling
    // asked for here is that of an HTTP/1.1 answer.
    if (CDS_Map* h = DsMap_Get(static_cast<int32_t>(Ck33HttpTlsField(m, "response_headers")->val)))
        if (const RValue* type = Ck33HttpTlsField(h, "Content-type"))
            a.contentType = RValue_GetText(type) ? RValue_GetText(type) : "";
    g_ck33HttpTlsAnswers.push_back(a);
}

// "openssl s_server -www" on a free loopback port, offering h2 before http/1.1.
struct Ck33HttpTlsServer {
    std::string dir, cert;
    pid_t pid = -1;
    int port = 0;
    bool ok = false;
    // Each early return leaves ok false, on which the test is skipped.
    Ck33HttpTlsServer()
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/ostrel-tls2-XXXXXX";
        dir = mkdtemp(pattern);
        cert = dir + "/cert.pem";
        const std::string key = dir + "/key.pem";
        // The URL names the host by address, so the certificate carries it as an IP entry. With
        // -nodes the key has no passphrase, and the server can start without asking for one.
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (system(make.c_str()) != 0) return;
        close(Loopback_Listen(1, &port));  // a free port, let go for the server
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> args = {"openssl", "s_server", "-quiet", "-www", "-accept", accept,
                                         "-cert",   cert,       "-key",   key,    "-alpn",   "h2,http/1.1"};
        // These pointers lead into the strings of args, which must stay unchanged until the spawn;
        // the list ends with a null.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // A successful spawn doesn't mean the child is listening yet. Up to 200 tries, 20 ms
        // apart, give it about four seconds, each with a new socket.
        for (int i = 0; i < 200 && !ok; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM, 0);
            ok = connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(c);
            if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Ck33HttpTlsServer()
    {
        // When no child was started pid is still -1, and kill would take that as every process it
        // may signal. Waiting for the child also makes sure it has ended before its files go.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        const std::string rm = "rm -rf '" + dir + "'";
        if (system(rm.c_str()) != 0) ADD_FAILURE() << rm;
    }
};

struct Ck33HttpTls : HttpEventsTest<Ck33HttpTlsKeep> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_ck33HttpTlsAnswers.clear();
    }
    // Runs after a skip or a failed ASSERT too. The server was local to the test body, so its
    // certificate file is already removed by now.
    void TearDown() override
    {
        SysHttp_SetExtraCAFile("");
        HttpEventsTest::TearDown();
    }
};

}  // namespace

TEST_F(Ck33HttpTls, AServerOfferingHttp2IsAskedInHttp11)
{
    Ck33HttpTlsServer server;
    if (!server.ok) GTEST_SKIP() << "the openssl program is not available";
    SysHttp_SetExtraCAFile(server.cert.c_str());
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port) + "/";
    const double id = Call("http_get", {V(url.c_str())}).Num();
    ASSERT_GE(id, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_ck33HttpTlsAnswers.empty() && std::chrono::steady_clock::now() < deadline) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Also catches the deadline passing with nothing kept, before the first element is read.
    ASSERT_EQ(g_ck33HttpTlsAnswers.size(), 1u);
    EXPECT_EQ(g_ck33HttpTlsAnswers[0].id, id);
    EXPECT_EQ(g_ck33HttpTlsAnswers[0].status, 0);
    EXPECT_EQ(g_ck33HttpTlsAnswers[0].httpStatus, 200);
    EXPECT_EQ(g_ck33HttpTlsAnswers[0].contentType, "text/html");
}
