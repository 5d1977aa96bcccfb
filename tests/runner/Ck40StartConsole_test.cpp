// A console line longer than the formatting buffer, as the "-output" and
// "-debugoutput" files receive it: cut between two characters, never inside
// one, and still ending its line, so the next line starts on its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ConsoleFilesTest.h"
#include "platform/Console.h"

namespace Ck40Start {

namespace {

std::string ReadAll(const std::string& path) { return ConsoleFiles_Read(path); }

// Whether text is whole UTF-8: every lead byte followed by its continuation bytes.
bool IsWholeUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

struct Ck40StartConsoleFiles : ConsoleFilesTest {};

}  // namespace

TEST_F(Ck40StartConsoleFiles, ALongLineIsCutBetweenCharactersAndKeepsItsLineEnd)
{
    // Characters of 2, 3 and 4 bytes after a lead of every length that puts
    // the buffer's end at each byte of one of them.
    const std::string characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const std::string& character : characters) {
        for (size_t lead = 0; lead < 4; ++lead) {
            std::string text(lead, 'a');
            while (text.size() < 6000) text += character;
            SCOPED_TRACE(testing::Message() << character.size() << "-byte characters after " << lead << " bytes");
            for (bool error : {false, true}) {
                const std::string& path = error ? dbg : out;
                std::ofstream(path, std::ios::trunc).close();
                testing::internal::CaptureStdout();
                if (error) {
                    ErrorConsole_Output("%s\n", text.c_str());
                    ErrorConsole_Output("next\n");
                } else {
                    ReleaseConsole_Output("%s\n", text.c_str());
                    ReleaseConsole_Output("next\n");
                }
                // Standard output takes the whole line.
                EXPECT_EQ(testing::internal::GetCapturedStdout(), text + "\nnext\n");
                const std::string file = ReadAll(path);
                const size_t end = file.find('\n');
                ASSERT_NE(end, std::string::npos);
                const std::string line = file.substr(0, end);
                EXPECT_TRUE(IsWholeUtf8(line)) << "the line is cut inside a character at byte " << line.size();
                EXPECT_LE(line.size() + 1, 4095u);         // the buffer's text, its line end included
                EXPECT_GT(line.size() + 1 + 4, 4095u);     // no more cut off than one character
                EXPECT_EQ(text.compare(0, line.size(), line), 0);
                EXPECT_EQ(file.substr(end), "\nnext\n");  // the next line starts on its own
            }
        }
    }
}

// A line without a line end of its own gets none added when it is cut.
TEST_F(Ck40StartConsoleFiles, ALongTextWithoutALineEndGetsNone)
{
    std::string text = "a";
    while (text.size() < 5000) text += "\xE2\x82\xAC";
    testing::internal::CaptureStdout();
    ReleaseConsole_Output("%s", text.c_str());
    testing::internal::GetCapturedStdout();
    const std::string file = ReadAll(out);
    EXPECT_EQ(file.find('\n'), std::string::npos);
    EXPECT_TRUE(IsWholeUtf8(file));
    EXPECT_EQ(file.size(), 4093u);  // "a" and 1,364 whole characters of 3 bytes
}

// Bytes that are no UTF-8 (a run of continuation bytes) are cut where the
// buffer ends: the line is not emptied looking for a character's start.
TEST_F(Ck40StartConsoleFiles, BytesThatAreNoUtf8AreCutWhereTheBufferEnds)
{
    const std::string text(5000, '\x80');
    testing::internal::CaptureStdout();
    ReleaseConsole_Output("%s\n", text.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadAll(out), std::string(4094, '\x80') + "\n");
}

}  // namespace Ck40Start
