// The walking string built-ins against a plain model of the character rule on
// random broken UTF-8 (stray continuation bytes, leads the end cuts short,
// 0xF8 leads): a character's length comes from its first byte alone, clipped
// at the end; positions count from 1; a match begins only where a character
// begins.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"

namespace {

// The 0xF0..0xF7 test must come before the 0x20 test, since those bytes carry that bit too. Stray
// bytes get a length as well: 0x80 takes 2, while 0xA9, 0xBF and 0xF8 have bit 0x20 set and take
// 3.
int Ck36StrLeadBytes(unsigned char c) { return c < 0x80 ? 1 : (c >= 0xF0 && c <= 0xF7) ? 4 : (c & 0x20) ? 3 : 2; }

// Byte offsets of the character starts, then the end.
std::vector<size_t> Ck36StrStarts(const std::string& s)
{
    // The list is one longer than the number of characters, so character k spans [v[k], v[k + 1]).
    // The bytes 61 C3 give 0, 1, 2, the cut-off C3 being clipped to one byte; an empty text gives
    // just 0.
    std::vector<size_t> v;
    for (size_t i = 0; i < s.size(); i = std::min(s.size(), i + (size_t)Ck36StrLeadBytes((unsigned char)s[i])))
        v.push_back(i);
    v.push_back(s.size());
    return v;
}

// The code point of the character [from, to) by the decoding rule (missing
// bytes count as 0).
unsigned Ck36StrDecode(const std::string& s, size_t from, size_t to)
{
    // Requires from to be inside the text. A lone E2 at the end decodes as 0x2000, and 80 61 as
    // 0x21, because the bytes after the first are masked without checking that they are
    // continuation bytes.
    const unsigned char lead = (unsigned char)s[from];
    unsigned b[3] = {0, 0, 0};
    for (size_t k = 1; k < (size_t)Ck36StrLeadBytes(lead) && from + k < to; ++k) b[k - 1] = (unsigned char)s[from + k];
    switch (Ck36StrLeadBytes(lead)) {
    case 1: return lead;
    case 2: return (lead & 0x1Fu) << 6 | (b[0] & 0x3F);
    case 3: return (lead & 0x0Fu) << 12 | (b[0] & 0x3F) << 6 | (b[1] & 0x3F);
    default: return (lead & 7u) << 18 | (b[0] & 0x3F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    }
}

std::string Ck36StrHex(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        char b[4];
        snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

// The form Show is expected to give an array of strings. Nothing is escaped, and no segments at
// all give two spaces between the brackets.
std::string Ck36StrArray(const std::vector<std::string>& v)
{
    std::string out = "[ ";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ",\"" : "\"") + v[i] + "\"";
    return out + " ]";
}

struct Ck36StrModel : LibraryTest {
    // A fixed seed in a fixture that is built anew for each test, so one test's draws do not shift
    // the other's.
    std::mt19937 rng{36};
    // Both loops stop once this reaches 20, so one broken rule does not flood the log.
    int faults = 0;

    // Draws 0 to most bytes. The alphabet must not hold a zero byte, because the texts are handed
    // on through c_str().
    std::string Random(const std::vector<unsigned char>& alphabet, int most)
    {
        std::string s;
        for (int i = 0, n = (int)(rng() % (unsigned)(most + 1)); i < n; ++i)
            s += (char)alphabet[rng() % alphabet.size()];
        return s;
    }
    // Results are compared in their shown form, which is why numbers are expected as
    // std::to_string text.
    std::string Text(const char* name, std::initializer_list<RValue*> args) { return Show(Call(name, args)); }
    void Check(const char* what, const std::string& got, const std::string& want, const std::string& where)
    {
        if (got == want) return;
        ++faults;
        ADD_FAILURE() << what << " " << where << ": got " << Ck36StrHex(got) << ", want " << Ck36StrHex(want);
    }
};

TEST_F(Ck36StrModel, PositionsAndSearchesOnBrokenText)
{
    const std::vector<unsigned char> alphabet = {'a', 'b', 0x80, 0xC3, 0xA9, 0xE2, 0xF0, 0xF8, ',', 0xBF};
    for (int iter = 0; iter < 3000 && faults < 20; ++iter) {
        const std::string s = Random(alphabet, 8), sub = Random(alphabet, 2);
        const std::vector<size_t> st = Ck36StrStarts(s);
        const int chars = (int)st.size() - 1;
        // p runs from -3 to 10 and c from -2 to 5; with at most 8 characters this covers positions
        // before the start and past the end, and counts below 0.
        const int p = (int)(rng() % 14) - 3, c = (int)(rng() % 8) - 2;
        const std::string where =
            "text " + Ck36StrHex(s) + " sub " + Ck36StrHex(sub) + " p " + std::to_string(p) + " n " + std::to_string(c);
        // The position as an index into st, everything below 1 folding to the first character. It
        // can exceed chars, so each use below checks or clamps it first.
        const int w = std::max(p - 1, 0);

        Check("string_char_at", Text("string_char_at", {S(s.c_str()), N(p)}),
              w >= chars ? "" : s.substr(st[w], st[w + 1] - st[w]), where);
        // The place just after the last character reads as 0, anything further as -1: for "ab",
        // position 3 gives 0 and position 4 gives -1.
        Check("string_ord_at", Text("string_ord_at", {S(s.c_str()), N(p)}),
              w > chars    ? "-1"
              : w == chars ? "0"
                           : std::to_string(Ck36StrDecode(s, st[w], st[w + 1])),
              where);
        std::string copy;
        // With 3 characters, p 2 and c 5 the end is min(3, 1 + 5) = 3, so characters 2 and 3 are
        // copied. A count below 0 copies nothing.
        if (w <= chars) copy = s.substr(st[w], st[std::min(chars, w + std::max(c, 0))] - st[w]);
        Check("string_copy", Text("string_copy", {S(s.c_str()), N(p), N(c)}), copy, where);
        std::string deleted = s;
        // Unlike string_copy, a position below 1 is not folded to the first character: the text
        // stays whole.
        if (p >= 1 && c > 0 && p - 1 <= chars)
            deleted = s.substr(0, st[p - 1]) + s.substr(st[std::min(chars, p - 1 + c)]);
        Check("string_delete", Text("string_delete", {S(s.c_str()), N(p), N(c)}), deleted, where);
        const size_t at = st[std::min(w, chars)];
        Check("string_insert", Text("string_insert", {S(sub.c_str()), S(s.c_str()), N(p)}),
              s.substr(0, at) + sub + s.substr(at), where);

        // A match must begin at a character but may end inside one: in C3 A9 the sub C3 is found
        // at position 1, while A9 is not found at all.
        auto matchAt = [&](int k) { return s.size() - st[k] >= sub.size() && s.compare(st[k], sub.size(), sub) == 0; };
        int first = 0, count = 0, last = 0, fromStart = 0, backFromStart = 0;
        // The end counts as a place here, so an empty sub is found at 1 even in an empty text.
        for (int k = 0; k <= chars && first == 0; ++k)
            if (matchAt(k)) first = k + 1;
        // Overlapping matches all count ("aa" in "aaa" is 2), and an empty sub counts once per
        // character, the end left out.
        for (int k = 0; k < chars; ++k) count += matchAt(k) ? 1 : 0;
        if (sub.size() <= s.size() && !s.empty()) {
            // An empty sub is last found at the last character, not at the end; in an empty text
            // the answer stays 0.
            if (sub.empty()) last = chars;
            for (int k = chars - 1; k >= 0 && last == 0; --k)
                if (matchAt(k)) last = k + 1;
        }
        // Position 0 searches like 1 and a negative one finds nothing. A start past the end is
        // clamped to the end, where only an empty sub matches, giving chars + 1.
        if (p >= 0 && sub.size() <= s.size())
            for (int k = std::min(w, chars); k <= chars && fromStart == 0; ++k)
                if (matchAt(k)) fromStart = k + 1;
        // Here position 0 finds nothing either, unlike the forward search.
        if (p > 0 && sub.size() <= s.size())
            for (int k = std::min(w, chars); k >= 0 && backFromStart == 0; --k)
                if (matchAt(k)) backFromStart = k + 1;
        Check("string_pos", Text("string_pos", {S(sub.c_str()), S(s.c_str())}), std::to_string(first), where);
        Check("string_count", Text("string_count", {S(sub.c_str()), S(s.c_str())}), std::to_string(count), where);
        Check("string_last_pos", Text("string_last_pos", {S(sub.c_str()), S(s.c_str())}), std::to_string(last), where);
        Check("string_pos_ext", Text("string_pos_ext", {S(sub.c_str()), S(s.c_str()), N(p)}), std::to_string(fromStart),
              where);
        Check("string_last_pos_ext", Text("string_last_pos_ext", {S(sub.c_str()), S(s.c_str()), N(p)}),
              std::to_string(backFromStart), where);

        std::string replaced;
        // This walks bytes instead of using st, because a replacement can end inside a character
        // and shift the later starts. With C3 A9 61 and sub C3, the walk goes on at A9, which then
        // takes 61 with it as one character.
        for (size_t i = 0; i < s.size();) {
            if (!sub.empty() && s.size() - i >= sub.size() && s.compare(i, sub.size(), sub) == 0) {
                replaced += "X";
                i += sub.size();
                continue;
            }
            const size_t next = std::min(s.size(), i + (size_t)Ck36StrLeadBytes((unsigned char)s[i]));
            replaced += s.substr(i, next - i);
            i = next;
        }
        Check("string_replace_all", Text("string_replace_all", {S(s.c_str()), S(sub.c_str()), S("X")}), replaced,
              where);
    }
}

TEST_F(Ck36StrModel, SplitsAndListTrimsOnBrokenText)
{
    const std::vector<unsigned char> alphabet = {'a', 0x80, 0xC3, 0xA9, 0xE2, 0xF0, ',', ' ', 0xBF, 0xC2, 0x85};
    for (int iter = 0; iter < 3000 && faults < 20; ++iter) {
        const std::string s = Random(alphabet, 8), d2 = Random(alphabet, 2);
        // One or two bytes, never empty.
        const std::string delimiter = Random(alphabet, 1) + (char)alphabet[rng() % alphabet.size()];
        const bool removeEmpty = rng() & 1;
        const int maxSplits = (int)(rng() % 4);
        const std::vector<std::string> list = {d2, delimiter};
        const std::string where = "text " + Ck36StrHex(s) + " delimiters " + Ck36StrHex(d2) + "/" +
                                  Ck36StrHex(delimiter) + " remove " + std::to_string(removeEmpty) + " max " +
                                  std::to_string(maxSplits);

        // One delimiter (string_split) or the first of the list that fits and
        // matches (string_split_ext), stepping one character otherwise.
        auto split = [&](const std::vector<std::string>& delimiters) {
            // With no splits allowed the text comes back as one segment, even when it is empty and
            // empty segments are to be removed.
            if (maxSplits <= 0) return "[ \"" + s + "\" ]";
            std::vector<std::string> segments;
            size_t segment = 0, i = 0;
            for (int splits = 0; i < s.size();) {
                bool fits = false;
                size_t matched = 0;
                for (const std::string& x : delimiters) {
                    // An empty delimiter never matches and does not count as fitting; d2 can be
                    // empty.
                    if (x.empty() || s.size() - i < x.size()) continue;
                    fits = true;
                    if (s.compare(i, x.size(), x) == 0) {
                        matched = x.size();
                        // The first match in list order wins, not the longest.
                        break;
                    }
                }
                // Once no delimiter fits in the remaining bytes none can match later, so the rest
                // becomes the last segment.
                if (!fits) break;
                if (matched == 0) {
                    i = std::min(s.size(), i + (size_t)Ck36StrLeadBytes((unsigned char)s[i]));
                    continue;
                }
                if (!(i == segment && removeEmpty)) segments.push_back(s.substr(segment, i - segment));
                i += matched;
                segment = i;
                // A removed empty segment still uses up a split: ",,a" with "," and a maximum of 1
                // leaves the single segment ",a".
                if (++splits >= maxSplits) break;
            }
            if (!(segment == s.size() && removeEmpty)) segments.push_back(s.substr(segment));
            return Ck36StrArray(segments);
        };
        Check("string_split",
              Show(Call("string_split", {S(s.c_str()), S(delimiter.c_str()), B(removeEmpty), N(maxSplits)})),
              split({delimiter}), where);
        Check("string_split_ext",
              Show(Call("string_split_ext",
                        {S(s.c_str()), A({S(d2.c_str()), S(delimiter.c_str())}), B(removeEmpty), N(maxSplits)})),
              split(list), where);

        size_t from = 0, to = s.size();
        // After every cut the list is tried again from its first entry. The cuts go by bytes, not
        // by character starts.
        for (bool again = true; again;) {
            again = false;
            for (const std::string& x : list)
                if (!x.empty() && to - from >= x.size() && s.compare(from, x.size(), x) == 0) {
                    from += x.size();
                    again = true;
                    break;
                }
        }
        // The right end is trimmed within what the left pass kept; measuring to - from stops a
        // delimiter from being matched on bytes already cut.
        for (bool again = true; again;) {
            again = false;
            for (const std::string& x : list)
                if (!x.empty() && to - from >= x.size() && s.compare(to - x.size(), x.size(), x) == 0) {
                    to -= x.size();
                    again = true;
                    break;
                }
        }
        Check("string_trim", Show(CallRow("string_trim", {S(s.c_str()), A({S(d2.c_str()), S(delimiter.c_str())})})),
              s.substr(from, to - from), where);
    }
}

}  // namespace
