// The overlay's log text, the console's words and its history.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "debug/Debug_Log.h"

namespace {

TEST(DebugLog, KeepsTheLast10240CharactersCutAtLineBreaks)
{
    DebugLog_Clear();
    const std::string line(99, 'a');
    for (int i = 0; i < 103; ++i) DebugLog_AppendOutput((line + "\n").c_str());  // 10,300 characters
    std::string text = DebugLog_Text();
    EXPECT_LE(text.size(), 10240u);
    EXPECT_EQ(text.size() % 100, 0u);  // whole lines only
    EXPECT_EQ(text.front(), 'a');

    // One line longer than the limit stays until a later break allows a cut.
    DebugLog_Clear();
    DebugLog_AppendOutput(std::string(10300, 'b').c_str());
    EXPECT_EQ(DebugLog_Text().size(), 10300u);
    DebugLog_AppendOutput("\r\nnext\n");
    EXPECT_EQ(DebugLog_Text(), "next\n");
    DebugLog_Clear();
}

TEST(DebugLog, AppendsFromManyThreads)
{
    DebugLog_Clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 300; ++i) DebugLog_AppendOutput("0123456789\n");
        });
    for (std::thread& t : threads) t.join();
    const std::string text = DebugLog_Text();  // 13,200 characters written
    EXPECT_LE(text.size(), 10240u);
    EXPECT_GE(text.size(), 10240u - 22);
    EXPECT_EQ(text.size() % 11, 0u) << "whole lines only";
    DebugLog_Clear();
}

TEST(DebugConsole, TokenizeSplitsOutsideQuotes)
{
    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"fps_real", {"fps_real"}},
        {"  draw_text  1 2 ", {"draw_text", "1", "2"}},
        {"f \"two words\" x", {"f", "two words", "x"}},
        {"f a\"b c\"d", {"f", "a\"b c\"d"}},
        {"f \"\"", {"f", ""}},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        std::vector<std::string> got;
        for (char* w : DebugConsole_Tokenize(line.data())) got.emplace_back(w);
        EXPECT_EQ(got, c.words) << c.line;
    }
}

TEST(DebugConsole, HistoryBrowsesNewestFirstAndWraps)
{
    TXLogWindow log;
    EXPECT_EQ(log.BrowseHistory(true), nullptr);
    log.AddHistory("one");
    log.AddHistory("two");
    log.AddHistory("three");
    EXPECT_STREQ(log.BrowseHistory(true), "three");
    EXPECT_STREQ(log.BrowseHistory(true), "two");
    EXPECT_STREQ(log.BrowseHistory(false), "three");
    EXPECT_STREQ(log.BrowseHistory(false), "one");
}

}  // namespace
