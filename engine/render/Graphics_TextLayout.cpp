#include "render/Graphics_TextLayout.h"

#include <cstring>

#include "library/Utf8.h"
#include "platform/Console.h"

namespace {

constexpr uint32_t TEXTLAYOUT_CR = 13, TEXTLAYOUT_LF = 10, TEXTLAYOUT_SPACE = 0x20;

bool TextLayout_IsLineEnd(uint32_t c) { return c == TEXTLAYOUT_CR || c == TEXTLAYOUT_LF; }

}  // namespace

bool Text_IsBreakSpace(uint32_t cp)
{
    if (cp == 0 || (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0x1680 || cp == 0x180E) return true;
    if ((cp >= 0x2000 && cp <= 0x2006) || (cp >= 0x2008 && cp <= 0x200D)) return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x205F || cp == 0x3000;
}

int32_t Text_DecodeCodePoints(const char* text, std::vector<uint32_t>* out)
{
    out->clear();
    if (text == nullptr) {
        out->push_back(0);
        return 0;
    }
    // Every character takes a byte at least: the text's length bounds the count.
    out->reserve(strlen(text) + 1);
    for (const char* cursor = text; *cursor != 0;) out->push_back(UTF8_DecodeChar(&cursor));
    const auto n = static_cast<int32_t>(out->size());
    out->push_back(0);
    return n;
}

int32_t String32_Length(const uint32_t* codePoints)
{
    int32_t n = 0;
    if (codePoints != nullptr)
        while (codePoints[n] != 0) ++n;
    return n;
}

void Text_Layout(const char* text, int32_t width, TStringList* list, TextShiftFn shift, const void* font)
{
    if (text == nullptr || list == nullptr) return;
    list->Clear();
    std::vector<uint32_t>& t = list->buffer;
    const int32_t n = Text_DecodeCodePoints(text, &t);
    if (n < 1) return;

    const int32_t limit = width < 0 ? TEXT_NO_WRAP_WIDTH : width;
    const bool wrap = limit != TEXT_NO_WRAP_WIDTH;
    int32_t s = 0, p = 0;
    uint32_t r = t[0];
    while (s < n) {
        int64_t sum = 0;
        if (!wrap) {
            while (p < n && !TextLayout_IsLineEnd(t[p])) r = t[++p];
        } else {
            // Leading spaces stay part of the line; r follows the scan here
            // too, or the pair rule below would take the break before them.
            while (p < n && sum < limit && t[p] == TEXTLAYOUT_SPACE) {
                sum += shift(font, TEXTLAYOUT_SPACE);
                r = t[++p];
            }
            while (p < n && sum < limit && !TextLayout_IsLineEnd(t[p])) {
                sum += shift(font, t[p]);
                r = t[++p];
            }
        }
        // CR LF and LF CR make one break.
        if ((r == TEXTLAYOUT_LF && t[p] == TEXTLAYOUT_CR) || (r == TEXTLAYOUT_CR && t[p] == TEXTLAYOUT_LF)) {
            ++s;
            ++p;
            continue;
        }
        if (wrap && sum > limit) --p;
        // r is the character the line ends at, whatever moved p there: an
        // empty line after it must see the break that ended this one.
        if (!wrap || TextLayout_IsLineEnd(t[p])) {
            r = t[p];
            t[p] = 0;
            list->lineStarts.push_back(static_cast<uint32_t>(s));
        } else {
            if (p == s) {
                ReleaseConsole_Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, limit, "");
                return;
            }
            if (p != n && !Text_IsBreakSpace(t[p])) {
                int32_t q = p - 1;
                while (q > s && t[q] != TEXTLAYOUT_SPACE) --q;
                if (q > s) {
                    p = q;
                } else {
                    // No space to break at: the word stays whole and overflows.
                    while (!Text_IsBreakSpace(t[p])) ++p;
                }
            }
            r = t[p];
            if (p > s) {
                int32_t e = p;
                while (e > s && Text_IsBreakSpace(t[e - 1])) --e;
                t[e] = 0;
            }
            t[p] = 0;
            list->lineStarts.push_back(static_cast<uint32_t>(s));
        }
        s = p + 1;
        p = s;
    }
}
