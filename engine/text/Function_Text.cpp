// The text and font built-ins: font and alignment state, measuring and
// drawing text, the font page and glyph queries, SDF and effect settings, and
// the font asset built-ins (queries, fonts added from files and sprites,
// replacing and deleting).
#include "text/Function_Text.h"

#include <algorithm>
#include <cmath>

#include "core/Array.h"
#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "library/Utf8.h"
#include "platform/Console.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

// Exposes text and font operations to scripts: each built-in converts its arguments from RValues,
// calls the text drawing code or the font table, and writes its answer into the result. Reading an
// argument may run script code, so arguments are read in a fixed order, and several functions look
// the font up again before changing it. Many functions that find no font report it and return
// without writing a result, while the simple queries answer with a default. Two tables at the end
// tie script names to functions and argument counts, and Text_RegisterBuiltins attaches both.
constexpr uint32_t REFTYPE_FONT = 0x1000007;

// Gives the built-ins the signature the row tables need. The two instances are left unnamed
// because no function here uses them; a function that returns without touching result leaves it as
// the caller set it.
#define TEXT_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// The font argument read quietly (no report), as its index.
int32_t TextFn_FontQuiet(RValue* args, int32_t i)
{
    // Going through uint32_t keeps the low 32 bits, so an index of -1 comes out as -1 again.
    return static_cast<int32_t>(static_cast<uint32_t>(ZBGetRefTyped(args, i, REFTYPE_FONT, true)));
}

// The font argument's index checked against the table (an index outside it is reported).
int32_t TextFn_FontIndex(RValue* args, int32_t i)
{
    return ZBGetRef(args, i, REFTYPE_FONT, Font_Count(), nullptr, false);
}

// Null when there is no font at the index, which callers must test. The pointer may go stale once
// script code runs, so code that converts further arguments has to take care with it.
CFontTX* TextFn_Font(RValue* args, int32_t i) { return Font_Get(TextFn_FontIndex(args, i)); }

// Also used for failures: an index of -1 from Font_Add or its sprite variants is wrapped as a font
// reference like any other.
void TextFn_SetFontRef(RValue& result, int32_t index) { RValue_InitRef(&result, REFTYPE_FONT, index); }

// A real clamped to the int32 range and rounded half away from zero.
int32_t TextFn_RoundedInt(RValue* args, int32_t i)
{
    // Clamping comes first so that the rounded value fits: 1e12 becomes 2147483647. Then 2.5 gives
    // 3 and -2.5 gives -3.
    const double d = std::clamp(ZBGetReal(args, i), -2147483648.0, 2147483647.0);
    return VM_Trunc32(std::round(d));  // NaN passes the clamp
}

// ---- state and measuring ----

TEXT_BUILTIN(F_DrawSetFont) { Text_SetFont(TextFn_FontQuiet(args, 0)); }
TEXT_BUILTIN(F_DrawGetFont) { TextFn_SetFontRef(result, Text_GetFont()); }
TEXT_BUILTIN(F_DrawSetHAlign) { Text_SetHAlign(ZBGetInt32(args, 0)); }
TEXT_BUILTIN(F_DrawGetHAlign) { RValue_SetReal(&result, Text_GetHAlign()); }
TEXT_BUILTIN(F_DrawSetVAlign) { Text_SetVAlign(ZBGetInt32(args, 0)); }
TEXT_BUILTIN(F_DrawGetVAlign) { RValue_SetReal(&result, Text_GetVAlign()); }
// The -1 stands where the Ext variant takes a width from the script; the height and draw calls
// below pass it for the separation too.
TEXT_BUILTIN(F_StringWidth) { RValue_SetReal(&result, GR_Text_Width(ZBGetString(args, 0), -1)); }
TEXT_BUILTIN(F_StringHeight) { RValue_SetReal(&result, GR_Text_Height(ZBGetString(args, 0), -1, -1)); }
TEXT_BUILTIN(F_StringWidthExt)
{
    const char* text = ZBGetString(args, 0);
    // Still read, which keeps the conversions in argument order: text, separation, width.
    TextFn_RoundedInt(args, 1);  // the separation does not change a width
    RValue_SetReal(&result, GR_Text_Width(text, TextFn_RoundedInt(args, 2)));
}
TEXT_BUILTIN(F_StringHeightExt)
{
    const char* text = ZBGetString(args, 0);
    // Held in a variable because C++ leaves the order in which call arguments are evaluated open;
    // inside the call below, the width could be converted first.
    const int32_t separation = TextFn_RoundedInt(args, 1);
    RValue_SetReal(&result, GR_Text_Height(text, separation, TextFn_RoundedInt(args, 2)));
}

// ---- drawing ----

// The position and the text of a draw (arguments 0-2), read in that order.
struct TextFnPlace {
    float x, y;
    const char* text;
};
TextFnPlace TextFn_Place(RValue* args)
{
    // The coordinates are converted in a statement of their own, so the text is read last and its
    // pointer does not have to outlast their conversions.
    const auto p = ZBGetFloats<2>(args, 0);
    return {p[0], p[1], ZBGetString(args, 2)};
}

TEXT_BUILTIN(F_DrawText)
{
    const TextFnPlace at = TextFn_Place(args);
    GR_Text_Draw(at.x, at.y, at.text, -1, -1);
}
TEXT_BUILTIN(F_DrawTextExt)
{
    const TextFnPlace at = TextFn_Place(args);
    // Arguments 3 and 4. The variants that take these two read whatever follows from index 5
    // instead of 3.
    const auto sw = ZBGetInt32s<2>(args, 3);  // separation, width
    GR_Text_Draw(at.x, at.y, at.text, sw[0], sw[1]);
}
TEXT_BUILTIN(F_DrawTextTransformed)
{
    const TextFnPlace at = TextFn_Place(args);
    const auto t = ZBGetFloats<3>(args, 3);  // x scale, y scale, angle
    GR_Text_DrawTransformed(at.x, at.y, at.text, -1, -1, t[0], t[1], t[2]);
}
TEXT_BUILTIN(F_DrawTextExtTransformed)
{
    const TextFnPlace at = TextFn_Place(args);
    const auto sw = ZBGetInt32s<2>(args, 3);
    // Arguments 5 to 7, after the separation and width.
    const auto t = ZBGetFloats<3>(args, 5);
    GR_Text_DrawTransformed(at.x, at.y, at.text, sw[0], sw[1], t[0], t[1], t[2]);
}

// The four corner colours and the alpha from argument `at` on.
struct TextFnGradient {
    uint32_t c[4];
    float alpha;
};
// Uses five arguments in a row: with at = 3 the colours are 3 to 6 and the alpha is 7, which makes
// the eight arguments of draw_text_colour.
TextFnGradient TextFn_Gradient(RValue* args, int32_t at)
{
    TextFnGradient g{};
    // The cast keeps the bits of a negative number, so a colour with its top bit set survives the
    // trip through int32_t.
    for (int32_t k = 0; k < 4; ++k) g.c[k] = static_cast<uint32_t>(ZBGetInt32(args, at + k));
    g.alpha = ZBGetFloat(args, at + 4);
    return g;
}

TEXT_BUILTIN(F_DrawTextColour)
{
    const TextFnPlace at = TextFn_Place(args);
    const TextFnGradient g = TextFn_Gradient(args, 3);
    GR_Text_DrawColour(at.x, at.y, at.text, -1, -1, g.c[0], g.c[1], g.c[2], g.c[3], g.alpha);
}
TEXT_BUILTIN(F_DrawTextExtColour)
{
    const TextFnPlace at = TextFn_Place(args);
    const auto sw = ZBGetInt32s<2>(args, 3);
    // Colours 5 to 8 and alpha 9, ten arguments in all.
    const TextFnGradient g = TextFn_Gradient(args, 5);
    GR_Text_DrawColour(at.x, at.y, at.text, sw[0], sw[1], g.c[0], g.c[1], g.c[2], g.c[3], g.alpha);
}
TEXT_BUILTIN(F_DrawTextTransformedColour)
{
    const TextFnPlace at = TextFn_Place(args);
    const auto t = ZBGetFloats<3>(args, 3);
    // Colours 6 to 9 and alpha 10, after the three transform values.
    const TextFnGradient g = TextFn_Gradient(args, 6);
    GR_Text_DrawTransformedColour(at.x, at.y, at.text, -1, -1, t[0], t[1], t[2], g.c[0], g.c[1], g.c[2], g.c[3],
                                  g.alpha);
}
TEXT_BUILTIN(F_DrawTextExtTransformedColour)
{
    const TextFnPlace at = TextFn_Place(args);
    const auto sw = ZBGetInt32s<2>(args, 3);
    const auto t = ZBGetFloats<3>(args, 5);
    // Colours 8 to 11 and alpha 12: the longest form, with separation, width and transform before
    // them.
    const TextFnGradient g = TextFn_Gradient(args, 8);
    GR_Text_DrawTransformedColour(at.x, at.y, at.text, sw[0], sw[1], t[0], t[1], t[2], g.c[0], g.c[1], g.c[2], g.c[3],
                                  g.alpha);
}

// ---- font pages, glyphs, SDF and effects ----

constexpr const char* kTextNoFontTexture = "trying to get texture from non-existing font";

TEXT_BUILTIN(F_FontGetUVs)
{
    const CFontTX* font = TextFn_Font(args, 0);
    if (font == nullptr) {
        Error_Report("%s", kTextNoFontTexture);
        return;
    }
    // The whole texture, which is the answer for a font without a page entry or whose page has no
    // usable texture.
    double uv[4] = {0, 0, 1, 1};
    const TPageEntry* e = font->GetPageEntry();
    const CTexture* t = e != nullptr ? GR_Texture_Get(e->texturePage) : nullptr;
    if (t != nullptr && t->width > 0 && t->height > 0) {
        // Held as doubles so that the divisions below are not integer ones. A sheet at 256, 128
        // with a size of 512 by 256 on a 1024 by 1024 page gives 0.25, 0.125, 0.75, 0.375.
        const double w = t->width, h = t->height;
        uv[0] = e->sourceX / w;
        uv[1] = e->sourceY / h;
        // The right and bottom edges by the crop size, as sprite_get_uvs gives them.
        uv[2] = (e->sourceX + e->targetWidth) / w;
        uv[3] = (e->sourceY + e->targetHeight) / h;
    }
    RValue_InitArray(&result);
    for (int32_t k = 0; k < 4; ++k) {
        RValue v;
        RValue_InitReal(&v, uv[k]);
        Array_SetValueDirect(&result, &v, nullptr, k);
    }
}

TEXT_BUILTIN(F_FontGetTexture)
{
    const CFontTX* font = TextFn_Font(args, 0);
    if (font == nullptr) {
        Error_Report("%s", kTextNoFontTexture);
        return;
    }
    TPageEntry* e = font->GetPageEntry();
    // The pointer has two meanings: the page entry's address for a font on a texture page, or else
    // the number of the font's own texture cast to a pointer. Code that takes it must tell the two
    // apart.
    RValue_InitPtr(&result, e != nullptr ? static_cast<void*>(e) : reinterpret_cast<void*>(static_cast<intptr_t>(font->m_ownTexture)));
}

TEXT_BUILTIN(F_FontCacheGlyph)
{
    // The index is kept rather than the font, since the lookup has to be repeated after the
    // character is read.
    const int32_t index = TextFn_FontIndex(args, 0);
    if (Font_Get(index) == nullptr) {
        Error_Report("%s", kTextNoFontTexture);
        return;
    }
    // The font is found again once the character is read: its conversion may
    // run script code (a struct's valueOf) that deletes the font.
    const auto character = static_cast<uint32_t>(ZBGetInt32(args, 1));
    const CFontTX* font = Font_Get(index);
    if (font == nullptr) {
        Error_Report("%s", kTextNoFontTexture);
        return;
    }
    const FontGlyph* g = font->FindGlyph(character);
    // A character the font lacks is not reported; the result is left unwritten.
    if (g == nullptr) return;
    const TPageEntry* e = font->GetPageEntry();
    ZBObjectBase* s = RValue_SetNewStruct(&result);
    // Glyph positions are relative to the font's sheet, so the sheet's place on the page is added:
    // x 10 on a sheet at 256 gives 266. A font with its own texture adds 0.
    s->AddReal("x", g->x + (e != nullptr ? e->sourceX : 0), PROP_DEFAULT);
    s->AddReal("y", g->y + (e != nullptr ? e->sourceY : 0), PROP_DEFAULT);
}

// Builds one struct with the font's settings, an effectParams member and a glyphs struct keyed by
// character. Nested values are built in a local RValue, added to their parent and then released,
// in that order; a new nested member needs the same three steps. A missing font returns without a
// report from this function.
TEXT_BUILTIN(F_FontGetInfo)
{
    const CFontTX* font = TextFn_Font(args, 0);
    if (font == nullptr) return;
    ZBObjectBase* s = RValue_SetNewStruct(&result);
    s->AddInt("ascenderOffset", font->m_ascenderOffset, PROP_DEFAULT);
    s->AddInt("ascender", font->m_ascender, PROP_DEFAULT);
    s->AddReal("size", font->m_size, PROP_DEFAULT);
    s->AddInt("spriteIndex", font->m_spriteIndex, PROP_DEFAULT);
    s->AddInt("texture", font->GetTextureId(), PROP_DEFAULT);
    s->AddString("name", font->m_name != nullptr ? font->m_name : "", PROP_DEFAULT);
    s->AddBool("bold", font->m_bold, PROP_DEFAULT);
    s->AddBool("italic", font->m_italic, PROP_DEFAULT);
    s->AddBool("freetype", font->IsFreeType(), PROP_DEFAULT);
    s->AddInt("sdfSpread", font->m_sdfSpread, PROP_DEFAULT);
    s->AddBool("sdfEnabled", font->m_sdfEnabled, PROP_DEFAULT);
    s->AddBool("effectsEnabled", font->m_effectsEnabled, PROP_DEFAULT);
    RValue effects;
    font->GetEffectsInfo(&effects);
    s->AddRValue("effectParams", &effects, PROP_DEFAULT);
    RValue_Release(&effects);
    const TPageEntry* e = font->GetPageEntry();
    // The sheet's offset on its page, added to each glyph position below; zero for a font without
    // a page entry.
    const int32_t ex = e != nullptr ? e->sourceX : 0, ey = e != nullptr ? e->sourceY : 0;
    RValue glyphs;
    ZBObjectBase* all = RValue_SetNewStruct(&glyphs);
    for (size_t i = 0; i < font->m_glyphs.size(); ++i) {
        const FontGlyph& g = font->m_glyphs[i];
        RValue glyph;
        ZBObjectBase* gs = RValue_SetNewStruct(&glyph);
        // Glyphs of a sprite font carry just their frame number, because their pictures are in the
        // sprite and not on a font sheet.
        if (font->m_spriteIndex >= 0) {
            gs->AddInt("char", g.w, PROP_DEFAULT);  // the glyph's frame
        } else {
            gs->AddInt("char", g.character, PROP_DEFAULT);
            gs->AddReal("x", g.x + ex, PROP_DEFAULT);
            gs->AddReal("y", g.y + ey, PROP_DEFAULT);
            gs->AddInt("w", g.w, PROP_DEFAULT);
            gs->AddInt("h", g.h, PROP_DEFAULT);
            gs->AddInt("shift", g.shift, PROP_DEFAULT);
            gs->AddInt("offset", g.offset, PROP_DEFAULT);
            // m_kerningFirst runs parallel to m_glyphs and gives the start of each glyph's run in
            // m_kerningPairs. A run that does not fit is left out: a start of 10 with a count of 3
            // needs at least 13 pairs.
            if (g.kerningCount > 0 && i < font->m_kerningFirst.size() &&
                font->m_kerningFirst[i] + static_cast<size_t>(g.kerningCount) <= font->m_kerningPairs.size()) {
                RValue kerning;
                RValue_InitArray(&kerning);
                for (int32_t k = 0; k < g.kerningCount; ++k) {
                    const FontKerningPair& pair = font->m_kerningPairs[font->m_kerningFirst[i] + static_cast<size_t>(k)];
                    RValue v;
                    RValue_InitReal(&v, pair.character);
                    // Pairs are flattened into one array, character then amount: pair 0 fills
                    // elements 0 and 1, pair 1 fills 2 and 3.
                    Array_SetValueDirect(&kerning, &v, nullptr, 2 * k);
                    RValue_InitReal(&v, pair.amount);
                    Array_SetValueDirect(&kerning, &v, nullptr, 2 * k + 1);
                }
                gs->AddRValue("kerning", &kerning, PROP_DEFAULT);
                RValue_Release(&kerning);
            }
        }
        // Zero-filled, so the encoded bytes are followed by the terminator that the member name
        // needs.
        char name[8] = {};
        char* w = name;
        UTF8_EncodeChar(&w, g.character);
        all->AddRValue(name, &glyph, PROP_DEFAULT);
        RValue_Release(&glyph);
    }
    s->AddRValue("glyphs", &glyphs, PROP_DEFAULT);
    RValue_Release(&glyphs);
}

TEXT_BUILTIN(F_FontEnableSDF)
{
    CFontTX* font = TextFn_Font(args, 0);
    if (font == nullptr) return Error_Report("font_enable_sdf() - font not found");
    // Glyphs of other fonts are not rendered from a font file at run time, so there is nothing to
    // switch to distance fields.
    if (!font->IsFreeType())
        return Error_Report("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                            "fonts added using font_add()");
    font->EnableSDF(ZBGetBool(args, 1));
}

TEXT_BUILTIN(F_FontGetSDFEnabled)
{
    const CFontTX* font = TextFn_Font(args, 0);
    if (font == nullptr) return Error_Report("font_get_sdf_enabled() - font not found");
    RValue_SetReal(&result, font->m_sdfEnabled ? 1 : 0);
}

// The font of font_sdf_spread, or null after its report.
CFontTX* TextFn_SpreadFont(int32_t index)
{
    // Takes an index and not the argument, so that F_FontSDFSpread can repeat the checks without
    // converting the argument again.
    CFontTX* font = Font_Get(index);
    if (font == nullptr) {
        Error_Report("font_sdf_spread() - font not found");
        return nullptr;
    }
    if (!font->IsFreeType()) {
        Error_Report("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
        return nullptr;
    }
    return font;
}

TEXT_BUILTIN(F_FontSDFSpread)
{
    const int32_t index = TextFn_FontIndex(args, 0);
    if (TextFn_SpreadFont(index) == nullptr) return;
    const int32_t spread = ZBGetInt32(args, 1);
    // Found again: reading the spread may run script code that deletes or replaces the font.
    CFontTX* font = TextFn_SpreadFont(index);
    if (font == nullptr) return;
    // One unsigned comparison covers both ends: 2 gives 0 and 32 gives 30, which pass, while 33
    // gives 31 and 1 wraps to 4294967295, which fail. A refused value goes to the console and the
    // font keeps its spread.
    if (static_cast<uint32_t>(spread) - 2u > 30u) {
        ErrorConsole_Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                            spread, 2, 32);
        return;
    }
    font->SetSDFSpread(spread);
}

// Unlike the setter, it answers for any kind of font, FreeType or not.
TEXT_BUILTIN(F_FontGetSDFSpread)
{
    const CFontTX* font = TextFn_Font(args, 0);
    if (font == nullptr) return Error_Report("font_get_sdf_spread() - font not found");
    RValue_SetReal(&result, font->m_sdfSpread);
}

TEXT_BUILTIN(F_FontEnableEffects)
{
    const int32_t index = ZBGetInt32(args, 0);
    CFontTX* font = Font_Get(index);
    if (font == nullptr) return Error_Report("font_enable_effects() - font not found");
    font->m_effectsEnabled = ZBGetBool(args, 1);
    // With two arguments the call just turns effects on or off and keeps the stored settings. The
    // mask strips extra bits from the kind before it is compared; a third argument that is not a
    // struct is ignored.
    if (argc <= 2 || (args[2].kind & KIND_MASK) != VALUE_STRUCT) return;
    // A member's conversion may run script code that deletes or replaces the font.
    const FontEffects effects = Font_ReadEffects(&args[2], font->m_effects);
    // The settings are stored just when the slot still holds the same font, as the old pointer
    // must not be written through after a deletion.
    if (Font_Get(index) == font) font->m_effects = effects;
}

// ---- font assets ----

TEXT_BUILTIN(F_FontExists) { RValue_SetReal(&result, Font_Exists(TextFn_FontQuiet(args, 0)) ? 1 : 0); }

// Gives the name in the font table, where fonts made at run time are called "__newfont" and their
// slot. The name held by the font itself comes from F_FontGetFontName.
TEXT_BUILTIN(F_FontGetName)
{
    const int32_t index = TextFn_FontQuiet(args, 0);
    RValue_SetString(&result, Font_Exists(index) ? Font_GetName(index) : "<undefined>");
}

TEXT_BUILTIN(F_FontGetFontName)
{
    const CFontTX* font = TextFn_Font(args, 0);
    RValue_SetString(&result, font != nullptr && font->m_name != nullptr ? font->m_name : "");
}

TEXT_BUILTIN(F_FontGetSize)
{
    const CFontTX* font = TextFn_Font(args, 0);
    RValue_SetReal(&result, font != nullptr ? font->m_size : 0);
}

TEXT_BUILTIN(F_FontGetBold)
{
    const CFontTX* font = TextFn_Font(args, 0);
    RValue_SetReal(&result, font != nullptr && font->m_bold ? 1 : 0);
}

TEXT_BUILTIN(F_FontGetItalic)
{
    const CFontTX* font = TextFn_Font(args, 0);
    RValue_SetReal(&result, font != nullptr && font->m_italic ? 1 : 0);
}

// A missing font gives -1 here and in F_FontGetLast, which keeps it apart from a range that begins
// at 0.
TEXT_BUILTIN(F_FontGetFirst)
{
    const CFontTX* font = TextFn_Font(args, 0);
    RValue_SetReal(&result, font != nullptr ? font->m_first : -1);
}

TEXT_BUILTIN(F_FontGetLast)
{
    const CFontTX* font = TextFn_Font(args, 0);
    RValue_SetReal(&result, font != nullptr ? font->m_last : -1);
}

// Sets one global switch, not a property of a font, so it takes no font argument.
TEXT_BUILTIN(F_FontAddEnableAA) { g_FontAddAntialias = ZBGetBool(args, 0); }
TEXT_BUILTIN(F_FontAddGetEnableAA) { RValue_SetReal(&result, g_FontAddAntialias ? 1 : 0); }

TEXT_BUILTIN(F_FontAdd)
{
    const char* file = ZBGetString(args, 0);
    const float size = ZBGetFloat(args, 1);
    const bool bold = ZBGetBool(args, 2);
    const bool italic = ZBGetBool(args, 3);
    // All arguments are converted before Font_Add runs, so script code run by a conversion cannot
    // see a half-made font.
    const auto range = ZBGetInt32s<2>(args, 4);  // first, last
    const int32_t index = Font_Add(file, size, bold, italic, range[0], range[1]);
    TextFn_SetFontRef(result, index);
}

TEXT_BUILTIN(F_FontAddSprite)
{
    const int32_t sprite = ZBGetInt32(args, 0);
    // A missing sprite ends the call before the other arguments are converted and leaves the
    // result unwritten. A sprite that exists but makes no valid font gives a reference to -1
    // instead.
    if (!Sprite_Exists(sprite)) return Error_Report("Trying to create font from non-existing sprite.");
    const int32_t first = ZBGetInt32(args, 1);
    const bool proportional = ZBGetBool(args, 2);
    // The separation is the one conversion left inside the call, so the reading order holds.
    TextFn_SetFontRef(result, Font_AddSprite(sprite, first, proportional, ZBGetInt32(args, 3)));
}

TEXT_BUILTIN(F_FontAddSpriteExt)
{
    const int32_t sprite = ZBGetInt32(args, 0);
    if (!Sprite_Exists(sprite)) return Error_Report("Trying to create font from non-existing sprite.");
    const char* characters = ZBGetString(args, 1);
    const bool proportional = ZBGetBool(args, 2);
    TextFn_SetFontRef(result, Font_AddSpriteExt(sprite, characters, proportional, ZBGetInt32(args, 3)));
}

// The checks of the replacing built-ins: false (result 0) for a missing sprite.
bool TextFn_ReplaceChecks(RValue& result, int32_t font, int32_t sprite)
{
    // Reported, but the call goes on. The table's own range check then decides: an index outside
    // it yields 0, while a slot inside it is filled even if it held no font.
    if (!Font_Exists(font)) Error_Report("Trying to replace non-existing font.");
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to replace font from non-existing sprite.");
        RValue_SetReal(&result, 0);
        return false;
    }
    return true;
}

TEXT_BUILTIN(F_FontReplaceSprite)
{
    const int32_t font = TextFn_FontQuiet(args, 0), sprite = ZBGetInt32(args, 1);
    if (!TextFn_ReplaceChecks(result, font, sprite)) return;
    const int32_t first = ZBGetInt32(args, 2);
    const bool proportional = ZBGetBool(args, 3);
    // The new font is built completely before it takes the slot, so a sprite that makes no valid
    // font leaves the old one in place and the result is 0.
    const bool ok = Font_ReplaceSprite(font, sprite, first, proportional, ZBGetInt32(args, 4));
    RValue_SetReal(&result, ok ? 1 : 0);
}

TEXT_BUILTIN(F_FontReplaceSpriteExt)
{
    const int32_t font = TextFn_FontQuiet(args, 0), sprite = ZBGetInt32(args, 1);
    if (!TextFn_ReplaceChecks(result, font, sprite)) return;
    const char* characters = ZBGetString(args, 2);
    const bool proportional = ZBGetBool(args, 3);
    const bool ok = Font_ReplaceSpriteExt(font, sprite, characters, proportional, ZBGetInt32(args, 4));
    RValue_SetReal(&result, ok ? 1 : 0);
}

TEXT_BUILTIN(F_FontDelete)
{
    const int32_t font = TextFn_FontQuiet(args, 0);
    // A missing font is reported and answered with 0, so scripts can test the result either way.
    if (!Font_Exists(font)) {
        Error_Report("Trying to delete non-existing font.");
        RValue_SetReal(&result, 0);
        return;
    }
    const bool deleted = Font_Delete(font);
    // Its tags go with it: the tag queries would list it still.
    if (deleted) Asset_ForgetTags(font, ASSET_FONT);
    RValue_SetReal(&result, deleted ? 1 : 0);
}

// Each row is the script name, the function and its argument count. The color and colour spellings
// share one function. font_enable_effects is listed with 2, though its function also looks at a
// third argument when argc says there is one.
const BuiltinFunctionRow kTextRows[] = {
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_get_font", F_DrawGetFont, 0},
    {"draw_set_halign", F_DrawSetHAlign, 1},
    {"draw_get_halign", F_DrawGetHAlign, 0},
    {"draw_set_valign", F_DrawSetVAlign, 1},
    {"draw_get_valign", F_DrawGetVAlign, 0},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    {"font_get_uvs", F_FontGetUVs, 2},
    {"font_get_texture", F_FontGetTexture, 1},
    {"font_cache_glyph", F_FontCacheGlyph, 2},
    {"font_get_info", F_FontGetInfo, 1},
    {"font_enable_sdf", F_FontEnableSDF, 2},
    {"font_get_sdf_enabled", F_FontGetSDFEnabled, 1},
    {"font_sdf_spread", F_FontSDFSpread, 2},
    {"font_get_sdf_spread", F_FontGetSDFSpread, 1},
    {"font_enable_effects", F_FontEnableEffects, 2},
};

// The counts must cover the highest index a function reads: font_add reads arguments 0 to 5 and so
// is listed with 6.
const BuiltinFunctionRow kFontAssetRows[] = {
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

#undef TEXT_BUILTIN

}  // namespace

// Gives engine code the same path as draw_set_font, without an RValue to convert.
void Draw_SetFont(int32_t index) { Text_SetFont(index); }

void Draw_SetHAlign(int32_t alignment) { Text_SetHAlign(alignment); }

// A built-in can be reached from scripts once its row is in one of these two tables; a new table
// needs its own attach call here.
void Text_RegisterBuiltins()
{
    Function_Attach(kTextRows);
    Function_Attach(kFontAssetRows);
}
