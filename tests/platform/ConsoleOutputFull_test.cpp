// A console's "-output" or "-debugoutput" file that opens but takes no bytes
// (a full disk): the lost lines are told once on standard error.
#include <gtest/gtest.h>

#include <string>

#include "platform/Console.h"

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Audit20Startup_ConsoleFile, AFullOutputFileIsToldOnce)
{
    struct Case {
        const char* name;
        std::string ConsoleSettings::*file;
        tagIConsole* console;
    };
    const Case cases[] = {{"release", &ConsoleSettings::outputFile, g_pReleaseConsole},
                          {"error", &ConsoleSettings::debugOutputFile, g_pErrorConsole}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ConsoleSettings = ConsoleSettings();
        // /dev/full opens for writing and fails every write with ENOSPC.
        g_ConsoleSettings.*c.file = "/dev/full";
        testing::internal::CaptureStderr();
        c.console->Output("line %d\n", 1);
        c.console->Output("line %d\n", 2);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(told, "Unable to write to the output file \"/dev/full\" (No space left on device); its lines "
                              "are lost\n"),
                  1u)
            << told;
    }
    g_ConsoleSettings = ConsoleSettings();
}
