// The text module: the text drawing state (current font and alignment), the
// built-in default font, measuring and drawing of strings (laid out by
// Graphics_TextLayout, glyphs placed by the font's quads), and the element
// layout of text in a box.
#pragma once

#include <cstdint>
#include <vector>

class CFontTX;


// Current font (-1 the built-in font) and alignments: 0 left/top, 1 centre/middle, 2 right/bottom.
int32_t Text_GetFont();
void Text_SetFont(int32_t index);
int32_t Text_GetHAlign();
void Text_SetHAlign(int32_t value);
int32_t Text_GetVAlign();
void Text_SetVAlign(int32_t value);
// Game end: font -1, alignments 0, draw colour and alpha to their defaults.
void Text_ResetState();
// Shut-down: the default font is deleted and the default draw colour becomes
// black, then as Text_ResetState.
void Text_Shutdown();
CFontTX* Text_EnsureDefaultFont();
// The font layout, measuring and drawing use: the current font, else the default font.
CFontTX* Text_SelectFont();

// Measuring with the selected font; width < 0 means no wrapping, separation < 0 the line height.
int32_t GR_Text_Width(const char* text, int32_t width);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);

// Called with the text of every string draw below when set (empty in the
// runner); a test installs it to see which words a frame drew.
extern void (*g_TextDrawnHook)(const char* text);

// Drawing at (x, y) in room or GUI coordinates; colours 0x00BBGGRR, c1..c4
// top-left, top-right, bottom-right, bottom-left; angle in degrees.
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xScale,
                             float yScale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xScale,
                                   float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha);

// One line of an element layout: a zero-terminated run inside the list's buffer.
struct TextElementLine {
    uint32_t start = 0;
    float xOffset = 0, yOffset = 0;
    float justifyGap = 0;
    float width = 0;
    bool lastOfParagraph = false;
    int32_t wordCount = 0;
};
struct TextElementList {
    std::vector<uint32_t> buffer;
    std::vector<TextElementLine> lines;
};
// Lays text out in a box: align bits 0-7 horizontal (0 left, 1 centre, 2
// right, 3 justify), bits 8 and up vertical (0 top, 1 middle, 2 bottom). The
// caller selects the font first.
void Text_LayoutElement(const char* text, TextElementList* list, int32_t boxWidth, int32_t boxHeight, int32_t align,
                        bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* outMaxWidth,
                        float* outHeight);
void GR_Text_DrawElement(float x, float y, const TextElementList* list, float charSpacing);
