/*
 * Reads the text sources and parses the values found in them. GenText_ReadFolder turns a folder
 * into a flat list of GenLine records, whose words GenText_Options can split into pairs; the
 * values then go through the number and colour parsers. The parsers report failure by returning
 * false, and those given a whole line also put its file and line in the message.
 */
#include "Gen_Text.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "double-conversion/double-conversion.h"

// Appends to lines without clearing it; if a later file fails, the lines of earlier files stay
// there.
bool GenText_ReadFolder(const std::string& dir, std::vector<GenLine>& lines, std::string& error)
{
    DIR* d = opendir(dir.c_str());
    if (!d) {
        error = dir + ": cannot open the folder (" + std::strerror(errno) + ")";
        return false;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) names.push_back(n);
    }
    closedir(d);
    // readdir promises no order, so sorting makes the result the same on every machine.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = dir + "/" + n;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = path + ": cannot be read";
            return false;
        }
        std::string text;
        int32_t number = 0;
        while (std::getline(in, text)) {
            ++number;
            while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
            GenLine l;
            l.file = path;
            l.line = number;
            l.text = text;
            // Only a # in the first column makes a comment, so a colour such as #FF8000 further
            // along stays a word. Comment and blank lines are still stored, without words.
            if (!text.empty() && text[0] != '#') {
                for (size_t at = 0; at < text.size();) {
                    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
                    size_t end = at;
                    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
                    if (end > at) l.words.emplace_back(text, at, end - at);
                    at = end;
                }
            }
            lines.push_back(std::move(l));
        }
    }
    return true;
}

std::string GenText_Where(const GenLine& line) { return line.file + ":" + std::to_string(line.line) + ": "; }

bool GenText_Options(const GenLine& line, size_t first, std::map<std::string, std::string>& out, std::string& error)
{
    for (size_t i = first; i < line.words.size(); ++i) {
        const std::string& w = line.words[i];
        const size_t eq = w.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = GenText_Where(line) + "expected key=value, found \"" + w + "\"";
            return false;
        }
        // The split is at the first '=', so a=b=c gives key a and value b=c, and the value may be
        // empty. A key already in out when the call begins counts as a repeat too.
        if (!out.emplace(w.substr(0, eq), w.substr(eq + 1)).second) {
            error = GenText_Where(line) + "\"" + w.substr(0, eq) + "\" is given twice";
            return false;
        }
    }
    return true;
}

bool GenText_Number(const std::string& text, double& out)
{
    // Empty text is refused here because the converter would return its empty value, 0.0.
    if (text.empty()) return false;
    using double_conversion::StringToDoubleConverter;
    const StringToDoubleConverter conv(StringToDoubleConverter::NO_FLAGS, 0.0, NAN, nullptr, nullptr);
    int used = 0;
    const double v = conv.StringToDouble(text.c_str(), static_cast<int>(text.size()), &used);
    // The whole text must be used, so 2.5 passes and 2.5x doesn't; 1e999 overflows to infinity and
    // fails. out changes only on success.
    if (used != static_cast<int>(text.size()) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool GenText_Colour(const std::string& text, uint32_t& out)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    uint32_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
        else return false;
        v = v << 4 | digit;
    }
    // Six digits mean opaque: #FF8000 becomes FF8000FF here and 0xFF0080FF once the bytes are
    // reversed.
    if (text.size() == 7) v = v << 8 | 0xFFu;
    // RRGGBBAA -> AABBGGRR
    out = (v >> 24 & 0xFFu) | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | (v << 24 & 0xFF000000u);
    return true;
}

uint32_t GenText_Hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned gives the same hash whether char is signed or not, and the product
    // wraps at 32 bits.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}
