// Text layout: a UTF-8 string decoded into 32-bit code points and split into
// zero-terminated lines at CR/LF and, with a width limit, at word breaks.
// Layout only needs each character's advance, asked through a callback so the
// module works over any kind of font.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

// The result of one layout: the decoded text with each line's end overwritten
// by 0, and where every line starts.
struct TStringList {
    std::vector<uint32_t> buffer;
    std::vector<uint32_t> lineStarts;

    int32_t Count() const { return static_cast<int32_t>(lineStarts.size()); }
    const uint32_t* Line(int32_t i) const { return buffer.data() + lineStarts[static_cast<size_t>(i)]; }
    void Clear()
    {
        buffer.clear();
        lineStarts.clear();
    }
};

// Unscaled advance of a character in the font that lays the text out.
using TextShiftFn = int32_t (*)(const void* font, uint32_t ch);

// Width at or above which no wrapping takes place.
constexpr int32_t TEXT_NO_WRAP_WIDTH = 10000000;

bool Text_IsBreakSpace(uint32_t cp);
// Decodes UTF-8 text into out, its code points and a terminating 0, and gives
// their count: one for each character the decoder steps over, so that a
// broken sequence counts as the one character it decodes to and leaves no
// empty code points behind it. A null text gives 0.
int32_t Text_DecodeCodePoints(const char* text, std::vector<uint32_t>* out);
int32_t String32_Length(const uint32_t* codePoints);
// Fills list with the lines of text; width in pixels, negative for no
// wrapping. A null text leaves the list untouched.
void Text_Layout(const char* text, int32_t width, TStringList* list, TextShiftFn shift, const void* font);
