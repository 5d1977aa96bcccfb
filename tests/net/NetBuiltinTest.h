// The network tests that call the built-ins through the table as game code
// does: the networking area entered once, numbers and texts as arguments, and
// an error's abort request cleared after each test.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "core/Error.h"
#include "platform/Console.h"

namespace net_test {

struct NetBuiltinTest : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("network_create_socket") < 0) EnterBuiltinArea(BUILTIN_AREA_NETWORKING);
    }
    void TearDown() override
    {
        g_ErrorAbortRequested = false;
        NetTest::TearDown();
    }
    // The built-in's result as a number.
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double out = RValue_AsReal(&r);
        RValue_Release(&r);
        return out;
    }
    static RValue N(double d) { return testval::Num(d); }
    static RValue S(const char* s) { return testval::Str(s); }
};

// A stream server of the test's own on the loopback (listener on port, the
// peer it accepted) and the error console collected, both restored after.
struct NetServerTest : NetBuiltinTest {
    int listener = -1;
    int32_t port = 0;
    int peer = -1;
    TErrStreamConsole console;
    tagIConsole* saved = nullptr;

    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        listener = LoopbackSocket(SOCK_STREAM, &port);
        saved = g_pErrorConsole;
        g_pErrorConsole = &console;
    }
    void TearDown() override
    {
        g_pErrorConsole = saved;
        NetBuiltinTest::TearDown();
        if (peer >= 0) close(peer);
        close(listener);
    }
    std::string Text() const { return console.Text(); }
};

}  // namespace net_test
