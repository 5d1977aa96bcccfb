/*
 * Gives scripts their colour, alpha and sprite drawing built-ins, and gives compiled code direct
 * entry points to the same drawing. A sprite built-in reads the sprite index and subimage, checks
 * the sprite, converts its other arguments, finds the sprite a second time by index and then hands
 * everything to a CSprite draw method. The colour and alpha built-ins work on draw state that is
 * shared: the draws without an alpha argument of their own pass on the current draw alpha.
 * g_DrawCurrentInstance names the instance being drawn for the length of some draws. The table
 * near the end ties script names to functions and takes effect through Graphics_RegisterBuiltins.
 */
#include "sprites/Function_Graphics.h"

#include <array>
#include <cmath>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Function_Draw.h"
#include "render/Function_GPU.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureDraw.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

// Self can be a struct as well as an instance, so the kind is tested through the base type before
// any instance field is read. A struct and a missing self both come out as null.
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
    // With the instance at frame 3.5, -1 gives 3.5, fraction included. Other negative values such
    // as -2 go to the sprite unchanged, unlike in Draw_Sprite, where any negative value picks the
    // instance's frame.
    if (std::fabs(static_cast<double>(subimage) + 1.0) <= g_CompareEpsilon) return GraphicsFn_SelfFrame(self);
    return subimage;
}

// The sprite of a plain-integer sprite argument, or null after the report.
// The draws find it again once their other arguments are read: a struct
// argument converts through its valueOf, script code that may delete a
// sprite made at run time.
CSprite* GraphicsFn_Sprite(int32_t index)
{
    // Two reports for two cases: an index that names no sprite, and one that exists but has no
    // data to draw.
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
    // The cast keeps the bits of a negative number, so -1 sets 0xFFFFFFFF.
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
    const int32_t red = ZBGetInt32(args, 0), green = ZBGetInt32(args, 1), blue = ZBGetInt32(args, 2);
    RValue_SetReal(&result, static_cast<double>(Colour_MakeRGBDirect(red, green, blue)));
}

void F_ColourGetRed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The unsigned cast matters for negative input: -1 becomes 0xFFFFFFFF, and all three part
    // getters then return 255.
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
    // Only the instance check happens here; a missing sprite is reported by Instance_DrawSelf,
    // which also names the draw instance.
    CInstance* inst = GraphicsFn_SelfInstance(self);
    if (!inst) {
        Error_Report("draw_self: self is not an instance");
        return;
    }
    Instance_DrawSelf(inst);
}

// The plain-integer sprite index of draw_sprite and draw_sprite_ext: a number
// that no int32 holds (NaN, an infinity, 2^32 + n) names no sprite, as for the
// sprite-reference draws, instead of the sprite of its low word.
int32_t GraphicsFn_Index(RValue* args) { return ZBGetIdHeld(args, 0, -1); }

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = GraphicsFn_Index(args);
    const float subimage = GraphicsFn_Subimage(self, ZBGetFloat(args, 1));
    // The first check comes before the position is converted, so a missing sprite ends the call
    // without running the valueOf of a later argument.
    CSprite* sprite = GraphicsFn_Sprite(index);
    if (!sprite) return;
    const auto p = ZBGetFloats<2>(args, 2);
    if ((sprite = GraphicsFn_Sprite(index)) == nullptr) return;  // found again: see GraphicsFn_Sprite
    sprite->DrawSimple(subimage, p[0], p[1]);
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = GraphicsFn_Index(args);
    const float subimage = GraphicsFn_Subimage(self, ZBGetFloat(args, 1));
    CSprite* sprite = GraphicsFn_Sprite(index);
    if (!sprite) return;
    const auto p = ZBGetFloats<5>(args, 2);
    const auto colour = static_cast<uint32_t>(ZBGetInt32(args, 7));
    const float alpha = ZBGetFloat(args, 8);
    if ((sprite = GraphicsFn_Sprite(index)) == nullptr) return;
    CInstance* inst = GraphicsFn_SelfInstance(self);
    CInstance* previous = g_DrawCurrentInstance;
    // Self counts as the draw instance only while it draws its own sprite: an instance showing
    // sprite 5 is named for sprite 5, while drawing sprite 7 sets null. Its sprite index is read
    // after the arguments are converted, so a change made by their script code is seen.
    g_DrawCurrentInstance = inst && inst->m_spriteIndex == index ? inst : nullptr;
    sprite->Draw(subimage, p[0], p[1], p[2], p[3], p[4], colour, alpha);
    // The value found before is put back, not null, so a draw made inside another draw leaves the
    // outer one's instance in place.
    g_DrawCurrentInstance = previous;
}

// The subimage of the sprite-reference draws: -1 stands for the floor of
// self's frame. One past the 32-bit range is held at its end, a frame past
// every frame, not the one of its low word (2^32 - 1 is not -1).
int32_t GraphicsFn_IntSubimage(CInstance* self, RValue* args, int32_t i)
{
    const int32_t subimage = ZBGetInt32Held(args, i);
    // A frame of 3.7 becomes 3, where draw_sprite would keep the fraction. Only -1 is replaced; -2
    // goes on to the sprite as it is.
    return subimage == -1 ? VM_Trunc32(std::floor(GraphicsFn_SelfFrame(self))) : subimage;
}

// Bits to be combined in the rules argument of GraphicsFn_RefSprite. The first two turn a kind of
// sprite away; the third only decides whether missing data is reported, since such a sprite is not
// drawn in either case.
enum : uint32_t { GRAPHICSFN_REFUSE_VECTOR = 1, GRAPHICSFN_REFUSE_SKELETON = 2, GRAPHICSFN_NEED_DATA = 4 };

// The sprite index of a sprite-reference argument (argument 0).
int32_t GraphicsFn_RefIndex(RValue* args)
{
    return static_cast<int32_t>(ZBGetRefChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false));
}

// The sprite of that index that the built-in may draw; null after the report.
// Found again once the other arguments are read, as GraphicsFn_Sprite.
CSprite* GraphicsFn_RefSprite(int32_t index, const char* name, uint32_t rules)
{
    if (!Sprite_Exists(index)) {
        Error_Report("Trying to draw non-existing sprite.");
        return nullptr;
    }
    CSprite* sprite = Sprite_Data(index);
    // Null data ends the draw under all rules, but silently unless GRAPHICSFN_NEED_DATA is set.
    if (!sprite) {
        if (rules & GRAPHICSFN_NEED_DATA) Error_Report("Unable to render sprite %d\n", index);
        return nullptr;
    }
    if ((rules & GRAPHICSFN_REFUSE_VECTOR) && sprite->m_kind == SPRITE_KIND_VECTOR) {
        Error_Report("%s: not supported for vector sprites", name);
        return nullptr;
    }
    if ((rules & GRAPHICSFN_REFUSE_SKELETON) && sprite->m_kind == SPRITE_KIND_SKELETON) {
        Error_Report("%s: not supported for skeleton based sprites", name);
        return nullptr;
    }
    return sprite;
}

// For the general, part and pos draws. The stretched and tiled draws refuse skeletons alone, so
// vector sprites still pass there.
constexpr uint32_t kGraphicsFnBitmapOnly = GRAPHICSFN_REFUSE_VECTOR | GRAPHICSFN_REFUSE_SKELETON;

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = GraphicsFn_RefIndex(args);
    const int32_t subimage = GraphicsFn_IntSubimage(self, args, 1);
    CSprite* sprite = GraphicsFn_RefSprite(index, "draw_sprite_general", kGraphicsFnBitmapOnly);
    if (!sprite) return;
    // Arguments 2 to 10 fill p, 11 to 14 the four colours and 15 the alpha, which with the sprite
    // and subimage makes the 16 of the table row.
    const auto p = ZBGetFloats<9>(args, 2);
    uint32_t c[4];
    for (int32_t i = 0; i < 4; ++i) c[i] = static_cast<uint32_t>(ZBGetInt32(args, 11 + i));
    const float alpha = ZBGetFloat(args, 15);
    if ((sprite = GraphicsFn_RefSprite(index, "draw_sprite_general", kGraphicsFnBitmapOnly)) == nullptr) return;
    sprite->DrawGeneral(subimage, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], c[0], c[1], c[2], c[3], alpha);
}

void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = GraphicsFn_RefIndex(args);
    const int32_t subimage = GraphicsFn_IntSubimage(self, args, 1);
    CSprite* sprite = GraphicsFn_RefSprite(index, "draw_sprite_part", kGraphicsFnBitmapOnly);
    if (!sprite) return;
    const auto p = ZBGetFloats<6>(args, 2);
    if ((sprite = GraphicsFn_RefSprite(index, "draw_sprite_part", kGraphicsFnBitmapOnly)) == nullptr) return;
    // The short form stands for scale 1, white and the current draw alpha. That alpha is read
    // after the arguments are converted, so a draw_set_alpha run by one of them already counts.
    sprite->DrawPart(subimage, p[0], p[1], p[2], p[3], p[4], p[5], 1.0f, 1.0f, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t index = GraphicsFn_RefIndex(args);
    const int32_t subimage = GraphicsFn_IntSubimage(self, args, 1);
    CSprite* sprite = GraphicsFn_RefSprite(index, "draw_sprite_part_ext", kGraphicsFnBitmapOnly);
    if (!sprite) return;
    // Arguments 2 to 9: the six values of the short form, then the two scales that it fixes at 1.
    const auto p = ZBGetFloats<8>(args, 2);
    const auto colour = static_cast<uint32_t>(ZBGetInt32(args, 10));
    const float alpha = ZBGetFloat(args, 11);
    if ((sprite = GraphicsFn_RefSprite(index, "draw_sprite_part_ext", kGraphicsFnBitmapOnly)) == nullptr) return;
    sprite->DrawPart(subimage, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], colour, alpha);
}

void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = GraphicsFn_RefIndex(args);
    // The subimage goes to the sprite as it is (no -1 rule), held as above.
    const int32_t subimage = ZBGetInt32Held(args, 1);
    CSprite* sprite = GraphicsFn_RefSprite(index, "draw_sprite_pos", kGraphicsFnBitmapOnly);
    if (!sprite) return;
    const auto p = ZBGetFloats<9>(args, 2);
    if ((sprite = GraphicsFn_RefSprite(index, "draw_sprite_pos", kGraphicsFnBitmapOnly)) == nullptr) return;
    // The first eight floats are the x and y of the four corners; the ninth is the alpha and goes
    // behind the fixed white.
    sprite->DrawPos(subimage, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0xFFFFFFFFu, p[8]);
}

// Shared body of the two stretched built-ins. The ext flag chooses the name used in reports and
// whether colour and alpha come from arguments.
void GraphicsFn_DrawStretched(CInstance* self, RValue* args, bool ext)
{
    const int32_t index = GraphicsFn_RefIndex(args);
    const int32_t subimage = GraphicsFn_IntSubimage(self, args, 1);
    CSprite* sprite = GraphicsFn_RefSprite(index, ext ? "draw_sprite_stretched_ext" : "draw_sprite_stretched",
                                           GRAPHICSFN_REFUSE_SKELETON | GRAPHICSFN_NEED_DATA);
    if (!sprite) return;
    const auto p = ZBGetFloats<4>(args, 2);
    // Arguments 6 and 7 may be read only in the ext form: the short one is registered with six
    // arguments, 0 to 5.
    const uint32_t colour = ext ? static_cast<uint32_t>(ZBGetInt32(args, 6)) : 0xFFFFFFu;
    const float alpha = ext ? ZBGetFloat(args, 7) : Draw_GetAlpha();
    if ((sprite = GraphicsFn_RefSprite(index, ext ? "draw_sprite_stretched_ext" : "draw_sprite_stretched",
                                       GRAPHICSFN_REFUSE_SKELETON | GRAPHICSFN_NEED_DATA)) == nullptr)
        return;
    sprite->DrawStretched(subimage, p[0], p[1], p[2], p[3], colour, alpha);
}

void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    GraphicsFn_DrawStretched(self, args, false);
}

void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    GraphicsFn_DrawStretched(self, args, true);
}

// Tiled over the running room; nothing at all while no room runs.
void GraphicsFn_DrawTiled(CInstance* self, RValue* args, bool ext)
{
    if (!g_RunRoom) return;
    const int32_t index = GraphicsFn_RefIndex(args);
    const int32_t subimage = GraphicsFn_IntSubimage(self, args, 1);
    CSprite* sprite = GraphicsFn_RefSprite(index, ext ? "draw_sprite_tiled_ext" : "draw_sprite_tiled",
                                           GRAPHICSFN_REFUSE_SKELETON | GRAPHICSFN_NEED_DATA);
    if (!sprite) return;
    const auto p = ZBGetFloats<2>(args, 2);
    // The short form has four arguments, so scales, colour and alpha get fixed or current values
    // there and arguments 4 to 7 stay unread.
    const float xScale = ext ? ZBGetFloat(args, 4) : 1.0f, yScale = ext ? ZBGetFloat(args, 5) : 1.0f;
    const uint32_t colour = ext ? static_cast<uint32_t>(ZBGetInt32(args, 6)) : 0xFFFFFFu;
    const float alpha = ext ? ZBGetFloat(args, 7) : Draw_GetAlpha();
    // The room is tested a second time because script code run by an argument's conversion may
    // have ended it, and its width and height are read right below.
    if ((sprite = GraphicsFn_RefSprite(index, ext ? "draw_sprite_tiled_ext" : "draw_sprite_tiled",
                                       GRAPHICSFN_REFUSE_SKELETON | GRAPHICSFN_NEED_DATA)) == nullptr ||
        !g_RunRoom)
        return;
    sprite->DrawTiled(subimage, p[0], p[1], xScale, yScale, true, true, 0.0f, 0.0f,
                      static_cast<float>(g_RunRoom->m_width), static_cast<float>(g_RunRoom->m_height), colour, alpha);
}

void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    GraphicsFn_DrawTiled(self, args, false);
}

void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    GraphicsFn_DrawTiled(self, args, true);
}

// Each row holds a name, its function and the argument count. The functions here index args
// without looking at argc, so a count has to cover the highest index its function reads: alpha at
// index 8 makes 9 for draw_sprite_ext. Both spellings of colour share one function.
const BuiltinFunctionRow kGraphicsRows[] = {
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color_rgb", F_MakeColourRGB, 3},
    {"make_colour_rgb", F_MakeColourRGB, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
};

}  // namespace

// Attaches the table above together with the shape, shader and GPU built-ins. The table is private
// to this source, so this call is what makes its names known.
void Graphics_RegisterBuiltins()
{
    Function_Attach(kGraphicsRows);
    Draw_RegisterShapeBuiltins();
    Shader_RegisterBuiltins();
    GPU_RegisterBuiltins();
}

void Instance_DrawSelf(CInstance* instance)
{
    if (!instance) return;
    // Sprite_Data is asked only for an index that exists; a missing sprite and one without data
    // end in the same report.
    CSprite* sprite = Sprite_Exists(instance->m_spriteIndex) ? Sprite_Data(instance->m_spriteIndex) : nullptr;
    if (!sprite) {
        Error_Report("Trying to draw non-existing sprite.");
        return;
    }
    g_DrawCurrentInstance = instance;
    sprite->Draw(instance->GetImageIndex(), instance->m_x, instance->m_y, instance->m_imageXScale,
                 instance->m_imageYScale, instance->m_imageAngle, instance->m_imageBlend, instance->m_imageAlpha);
    // Cleared to null, where the ext draws put back the value they found: code that needs an outer
    // draw instance afterwards has to keep it itself.
    g_DrawCurrentInstance = nullptr;
}

void Draw_Sprite(CInstance* instance, int32_t index, float subimage, float x, float y)
{
    // Applies to any negative value, -0.5 included. With the instance at frame 2.9 the sprite gets
    // 2; without an instance it gets 0.
    if (subimage < 0) subimage = std::trunc(instance ? instance->GetImageIndex() : 0.0f);
    // One lookup is enough here: the arguments are plain numbers already, so no script code runs
    // between finding the sprite and drawing it.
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
    // The same rule as in draw_sprite_ext: the instance is named only if the sprite drawn is its
    // own.
    g_DrawCurrentInstance = instance && instance->m_spriteIndex == index ? instance : nullptr;
    // The top byte of the colour is dropped, so 0xFF0000FF draws as 0x0000FF. The script built-in
    // passes its colour on whole.
    sprite->Draw(subimage, x, y, xScale, yScale, angle, colour & 0xFFFFFF, alpha);
    g_DrawCurrentInstance = previous;
}

int32_t Colour_MakeRGBDirect(int32_t red, int32_t green, int32_t blue)
{
    // Unsigned arithmetic makes negative or oversized parts wrap instead of overflowing a signed
    // integer. 255, 128, 0 gives 255 + 32768 = 33023. A part above 255 carries into the next: red
    // 300 alone reads back as red 44 and green 1.
    return static_cast<int32_t>(static_cast<uint32_t>(red) + static_cast<uint32_t>(green) * 256u +
                                static_cast<uint32_t>(blue) * 65536u);
}

// Red is the lowest byte, then green, then blue: 33023 splits into 255, 128 and 0. Bits above the
// 24th are ignored.
int32_t Colour_GetRed(uint32_t colour) { return static_cast<int32_t>(colour & 0xFF); }
int32_t Colour_GetGreen(uint32_t colour) { return static_cast<int32_t>((colour >> 8) & 0xFF); }
int32_t Colour_GetBlue(uint32_t colour) { return static_cast<int32_t>((colour >> 16) & 0xFF); }
