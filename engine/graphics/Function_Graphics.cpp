/*
 * Gives scripts the drawing colour and alpha, the packing and unpacking of colours, and sprite
 * drawing, and gives the engine matching calls to draw an instance or a sprite. The built-ins turn
 * script values into plain numbers, settle which sprite and frame are meant, and pass them to the
 * sprite's own drawing methods. For a draw with scale, angle and blend, g_DrawCurrentInstance
 * tells the sprite code which instance is showing its own sprite, and is null when the sprite
 * belongs to no instance. Colours are integers with red in the lowest byte, then green, then blue.
 */
#include "graphics/Function_Graphics.h"

#include <cmath>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "graphics/Graphics_TextureDraw.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

// The pointer may really be a struct, so its kind is checked through the base type before an
// instance field is read.
CInstance* GraphicsFn_SelfInstance(CInstance* self)
{
    return ZBObject_IsInstance(reinterpret_cast<ZBObjectBase*>(self)) ? self : nullptr;
}

// The frame of the calling instance (0 for a struct or no self).
float GraphicsFn_SelfFrame(CInstance* self)
{
    CInstance* inst = GraphicsFn_SelfInstance(self);
    return inst ? inst->GetImageIndex() : 0.0f;
}

// A subimage within the math epsilon of -1 stands for the instance's frame.
float GraphicsFn_Subimage(CInstance* self, float subimage)
{
    // Only values next to -1 match: -1 gives a sum of 0, while -2 gives 1 and is passed on as it
    // is. The frame keeps its fraction here.
    if (std::fabs(static_cast<double>(subimage) + 1.0) <= g_CompareEpsilon) return GraphicsFn_SelfFrame(self);
    return subimage;
}

// The sprite of a plain-integer sprite argument, or null after the report.
CSprite* GraphicsFn_Sprite(int32_t index)
{
    // Both a missing index and an index without data end as null, so callers must test the result
    // before drawing.
    if (!Sprite_Exists(index)) {
        Error_Report("Trying to draw non-existing sprite.");
        return nullptr;
    }
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) Error_Report("Unable to render sprite %d\n", index);
    return sprite;
}

void F_DrawSetColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The cast keeps the bit pattern, so -1 arrives as 0xFFFFFFFF.
    Draw_SetColour(static_cast<uint32_t>(ZBGetInt32(args, 0)));
}

void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Draw_SetAlpha(ZBGetFloat(args, 0)); }

void F_DrawGetColour(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, static_cast<double>(Draw_GetColour()));
}

void F_DrawGetAlpha(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_SetReal(&result, static_cast<double>(Draw_GetAlpha()));
}

void F_MakeColourRGB(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, static_cast<double>(
        Colour_MakeRGBDirect(ZBGetInt32(args, 0), ZBGetInt32(args, 1), ZBGetInt32(args, 2))));
}

void F_ColourGetRed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, static_cast<double>(Colour_GetRed(static_cast<uint32_t>(ZBGetInt32(args, 0)))));
}

void F_ColourGetGreen(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, static_cast<double>(Colour_GetGreen(static_cast<uint32_t>(ZBGetInt32(args, 0)))));
}

void F_ColourGetBlue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, static_cast<double>(Colour_GetBlue(static_cast<uint32_t>(ZBGetInt32(args, 0)))));
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    CInstance* inst = GraphicsFn_SelfInstance(self);
    if (!inst) {
        Error_Report("draw_self: self is not an instance");
        return;
    }
    Instance_DrawSelf(inst);
}

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const float subimage = GraphicsFn_Subimage(self, ZBGetFloat(args, 1));
    CSprite* sprite = GraphicsFn_Sprite(ZBGetInt32(args, 0));
    if (sprite) sprite->DrawSimple(subimage, ZBGetFloat(args, 2), ZBGetFloat(args, 3));
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const float subimage = GraphicsFn_Subimage(self, ZBGetFloat(args, 1));
    const int32_t index = ZBGetInt32(args, 0);
    CSprite* sprite = GraphicsFn_Sprite(index);
    if (!sprite) return;
    CInstance* inst = GraphicsFn_SelfInstance(self);
    CInstance* previous = g_DrawCurrentInstance;
    // The instance is named only when the sprite drawn is its own; any other sprite is drawn with
    // null. The earlier value is put back below, so a draw made inside another one does not
    // disturb the outer draw.
    g_DrawCurrentInstance = inst && inst->m_spriteIndex == index ? inst : nullptr;
    sprite->Draw(subimage, ZBGetFloat(args, 2), ZBGetFloat(args, 3), ZBGetFloat(args, 4), ZBGetFloat(args, 5),
                 ZBGetFloat(args, 6), static_cast<uint32_t>(ZBGetInt32(args, 7)), ZBGetFloat(args, 8));
    g_DrawCurrentInstance = previous;
}

// The handlers index args without looking at argc, so each count must cover the highest index
// read: draw_sprite_ext reads arguments 0 to 8 and so needs 9. Both spellings of a name share one
// handler.
const BuiltinFunctionRow kGraphicsRows[] = {
    {"draw_set_color", F_DrawSetColour, 1},   {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},  {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color_rgb", F_MakeColourRGB, 3},   {"make_colour_rgb", F_MakeColourRGB, 3},
    {"color_get_red", F_ColourGetRed, 1},     {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1}, {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},   {"colour_get_blue", F_ColourGetBlue, 1},
    {"draw_self", F_DrawSelf, 0},             {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
};

}  // namespace

void Graphics_RegisterBuiltins() { Function_Attach(kGraphicsRows); }

// Draws the instance with its own position, scale, angle, blend and alpha. After a draw,
// g_DrawCurrentInstance is null.
void Instance_DrawSelf(CInstance* instance)
{
    if (!instance) return;
    CSprite* sprite = Sprite_Exists(instance->m_spriteIndex) ? Sprite_Data(instance->m_spriteIndex) : nullptr;
    if (!sprite) {
        Error_Report("Trying to draw non-existing sprite.");
        return;
    }
    g_DrawCurrentInstance = instance;
    sprite->Draw(instance->GetImageIndex(), instance->m_x, instance->m_y, instance->m_imageXScale,
                 instance->m_imageYScale, instance->m_imageAngle, instance->m_imageBlend, instance->m_imageAlpha);
    g_DrawCurrentInstance = nullptr;
}

void Draw_Sprite(CInstance* instance, int32_t index, float subimage, float x, float y)
{
    // Any negative subimage means the instance's frame here, cut to a whole number: an image index
    // of 2.7 draws frame 2, and no instance gives frame 0.
    if (subimage < 0) subimage = std::trunc(instance ? instance->GetImageIndex() : 0.0f);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) {
        Error_Report("Unable to render sprite %d\n", index);
        return;
    }
    sprite->DrawSimple(subimage, x, y);
}

void Draw_SpriteExt(CInstance* instance, int32_t index, float subimage, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha)
{
    if (subimage < 0) subimage = std::trunc(instance ? instance->GetImageIndex() : 0.0f);
    CSprite* sprite = Sprite_Data(index);
    if (!sprite) {
        Error_Report("Unable to render sprite %d\n", index);
        return;
    }
    CInstance* previous = g_DrawCurrentInstance;
    g_DrawCurrentInstance = instance && instance->m_spriteIndex == index ? instance : nullptr;
    // The top byte is masked off because alpha travels on its own: 0xFF00FF00 is drawn as
    // 0x00FF00.
    sprite->Draw(subimage, x, y, xScale, yScale, angle, colour & 0xFFFFFF, alpha);
    g_DrawCurrentInstance = previous;
}

// Packs (255, 128, 0) as 255 + 128 * 256 = 33023. Components are not limited to a byte, so a red
// of 256 reads back as green 1. The sum is unsigned, so large or negative input wraps instead of
// overflowing a signed integer.
int32_t Colour_MakeRGBDirect(int32_t red, int32_t green, int32_t blue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
                                static_cast<uint32_t>(blue) * 65536u);
}

// The inverse of the packing: 33023 is 0x80FF, which gives red 255, green 128 and blue 0. Bits
// above the third byte are ignored.
int32_t Colour_GetRed(uint32_t colour) { return static_cast<int32_t>(colour & 0xFF); }
int32_t Colour_GetGreen(uint32_t colour) { return static_cast<int32_t>((colour >> 8) & 0xFF); }
int32_t Colour_GetBlue(uint32_t colour) { return static_cast<int32_t>((colour >> 16) & 0xFF); }
