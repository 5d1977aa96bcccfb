// The generators' text sources: every *.txt file of a folder read into lines
// that keep their file and line for the messages, and the small parsers the
// art and sound sources share (key=value words, colours, numbers).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GenLine {
    std::string file;                // path as opened
    int32_t line = 0;                // 1-based
    std::string text;                // the line without its end and trailing blanks
    std::vector<std::string> words;  // split at blanks; empty for a blank or comment line
};

// Reads every *.txt file of dir, in name order. False (with the message in
// error) when the folder cannot be listed or a file cannot be read.
bool GenText_ReadFolder(const std::string& dir, std::vector<GenLine>& lines, std::string& error);

// "file:line: " for messages.
std::string GenText_Where(const GenLine& line);

// key=value words from words[first..]; false with the message when a word has no '='
// or a key comes twice.
bool GenText_Options(const GenLine& line, size_t first, std::map<std::string, std::string>& out, std::string& error);

// Locale-independent number text. False on anything but a whole number.
bool GenText_Number(const std::string& text, double& out);

// "#RRGGBB" or "#RRGGBBAA" to 0xAABBGGRR.
bool GenText_Colour(const std::string& text, uint32_t& out);

// A stable 32-bit hash of a name (the default seed of its drawing).
uint32_t GenText_Hash(const std::string& text);

// Small deterministic generator (xorshift32) for the drawings and the noise.
struct GenRandom {
    uint32_t state;
    explicit GenRandom(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double Unit() { return static_cast<double>(Next() >> 8) / 16777216.0; }  // [0, 1)
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int32_t Int(int32_t n) { return n <= 0 ? 0 : static_cast<int32_t>(Next() % static_cast<uint32_t>(n)); }
};
