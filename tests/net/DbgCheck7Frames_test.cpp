// Our web-socket client's reader of the server's frames, given frames a
// server should not send: each ends the connection with a line that says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "sys/websocket/SysWebSocket.h"

namespace {

TEST(DbgCheck7Frames, AFrameThatEndsTheConnectionSaysWhy)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"a reserved data opcode", {0x83, 0x01, 'x'}, "unknown opcode 3"},
        {"a reserved control opcode", {0x8B, 0x00}, "unknown opcode 11"},
        {"a masked frame", {0x82, 0x81, 1, 2, 3, 4, 'x'}, "masked frame"},
        {"a 64-bit length past the largest message", {0x82, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 0}, "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture consoles;
        WebSocketFrameReader reader;
        WebSocketFrames_Append(reader, c.bytes.data(), c.bytes.size());
        WebSocketFrame frame;
        EXPECT_EQ(WebSocketFrames_Next(reader, 7, frame), WSFRAME_FAILED);
        const std::string text = consoles.error.Text();
        EXPECT_NE(text.find("Socket(7): "), std::string::npos) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

}  // namespace
