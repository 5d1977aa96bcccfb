// Element layout of text in a box (the text tracks of sequences): word wrap
// with collapsed spaces, justification that leaves the last line of a
// paragraph alone, vertical alignment only with wrap, and lines aligned
// against the widest line without wrap. The font advances 8 per glyph.
#include <gtest/gtest.h>

#include <string>

#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

class TextElement : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite_Init();
        Font_FreeAll();
        // Eight frames of 8 x 8 on page entries of their own; no texture is needed to lay out.
        auto* s = new CSprite();
        s->m_frameCount = 8;
        s->m_width = s->m_height = 8;
        s->m_ownsPageEntries = true;
        s->m_ownedEntries.assign(8, TPageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
        for (TPageEntry& e : s->m_ownedEntries) s->m_pageEntries.push_back(&e);
        Text_SetFont(Font_AddSpriteExt(Sprite_Add(s), "ABCDEFGH", false, 0));
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_FreeAll();
    }
    static std::string Text(const TextElementList& list, size_t i)
    {
        std::string s;
        for (const uint32_t* p = list.buffer.data() + list.lines[i].start; *p != 0; ++p) s += char(*p);
        return s;
    }
};

TEST_F(TextElement, WrapJustifyAndVerticalAlignment)
{
    TextElementList list;
    float widest = 0, height = 0;
    Text_LayoutElement("AB   CD EF", &list, 50, 40, 3 | (1 << 8), true, 0, 0, 0, &widest, &height);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(Text(list, 0), "AB CD");  // the run of spaces became one
    EXPECT_EQ(Text(list, 1), "EF");
    EXPECT_EQ(list.lines[0].width, 40);
    EXPECT_EQ(list.lines[0].wordCount, 2);
    EXPECT_EQ(list.lines[0].justifyGap, 10);  // (50 - 40) / (2 - 1)
    EXPECT_TRUE(list.lines[1].lastOfParagraph);
    EXPECT_EQ(list.lines[1].justifyGap, 0);  // the last line is not stretched
    EXPECT_EQ(height, 16);
    EXPECT_EQ(widest, 40);
    EXPECT_EQ(list.lines[0].yOffset, 12);  // middle of 40: (40 - 16) / 2
    EXPECT_EQ(list.lines[1].yOffset, 20);
}

TEST_F(TextElement, WithoutWrapLinesAlignAgainstTheWidest)
{
    TextElementList list;
    float widest = 0, height = 0;
    Text_LayoutElement("A\r\nABCD\n", &list, 10, 100, 1 | (2 << 8), false, 0, 2, 5, &widest, &height);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(widest, 32);
    EXPECT_EQ(list.lines[0].xOffset, 12);  // (32 - 8) / 2
    EXPECT_EQ(list.lines[1].xOffset, 0);
    EXPECT_EQ(list.lines[0].yOffset, 0);  // no vertical alignment without wrap
    EXPECT_EQ(list.lines[1].yOffset, 10);
    EXPECT_FALSE(list.lines[0].lastOfParagraph);
    EXPECT_TRUE(list.lines[1].lastOfParagraph);
    EXPECT_EQ(height, 18);  // two steps of 10 and the paragraph spacing 5, less the trailing 2 and 5
    // A word wider than the box stands on a line of its own.
    Text_LayoutElement("ABCDEFGH AB", &list, 40, 0, 0, true, 0, 0, 0, &widest, &height);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(Text(list, 0), "ABCDEFGH");
    EXPECT_EQ(list.lines[0].width, 64);
    EXPECT_EQ(Text(list, 1), "AB");
}

}  // namespace
