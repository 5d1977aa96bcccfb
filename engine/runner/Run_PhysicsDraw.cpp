/*
 * Gives the physics code its drawing through g_PhysicsDrawHooks, which the install function at the
 * end fills with the functions here. For particle quads, one hook resolves a sprite frame to a
 * texture, source rectangle and offsets, and another returns batch vertices. The debug shapes go
 * through the ordinary draw calls, each under a temporary draw colour.
 */
#include "runner/Run_PhysicsDraw.h"

#include "physics/Physics_Draw.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

// Batch memory is handed out under the other type by a cast, so unequal sizes would misplace each
// vertex after the first. Only size is compared: keep the member order equal by hand.
static_assert(sizeof(PhysicsDrawVertex) == sizeof(GR_TexturedVertex), "particle quads are the batch's textured vertices");

namespace {

// The frame from its page entry, or for a sprite made at run time from its
// whole texture. A crop of 0 is stored back as 1, as every textured draw does.
bool PhysicsDraw_SpriteFrame(int32_t sprite, int32_t subimage, PhysicsSpriteFrame* out)
{
    CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) return false;
    const SpriteFrameTexture frame = s->GetTPE(subimage);
    TPageEntry whole{};
    TPageEntry* e = frame.entry;
    int32_t textureId = e ? e->texturePage : frame.textureId;
    // Each failure returns before out is written, so on false the caller's record is unchanged.
    if (textureId < 0) return false;
    CTexture* t = GR_Texture_Get(textureId, false, false, false, true);
    if (t == nullptr || t->texture == nullptr) return false;
    if (e == nullptr) {
        // The offsets stay 0 from the initialiser: a 64 by 32 texture gives source 0, 0, 64, 32
        // and crop 64, 32.
        whole.sourceWidth = whole.targetWidth = static_cast<int16_t>(t->width);
        whole.sourceHeight = whole.targetHeight = static_cast<int16_t>(t->height);
        e = &whole;
    }
    if (e->targetWidth == 0) e->targetWidth = 1;
    if (e->targetHeight == 0) e->targetHeight = 1;
    *out = PhysicsSpriteFrame{};
    out->texture = t->texture;
    out->x = e->sourceX, out->y = e->sourceY, out->width = e->sourceWidth, out->height = e->sourceHeight;
    out->texelWidth = t->texelWidth, out->texelHeight = t->texelHeight;
    out->xOffset = e->targetX, out->yOffset = e->targetY;
    out->cropWidth = e->targetWidth, out->cropHeight = e->targetHeight;
    out->xOrigin = static_cast<float>(s->m_xOrigin), out->yOrigin = static_cast<float>(s->m_yOrigin);
    return true;
}

PhysicsDrawVertex* PhysicsDraw_Alloc(void* texture, int32_t n)
{
    // A triangle list shares no corners, so a quad takes six vertices.
    return reinterpret_cast<PhysicsDrawVertex*>(
        GR_Batch_AllocTextured(PR_TRIANGLELIST, static_cast<GRTexture*>(texture), n));
}

// The debug picture's colour becomes the draw colour for one shape (the draw
// alpha kept), and the previous draw colour comes back afterwards.
struct PhysicsDrawColour {
    uint32_t saved;
    explicit PhysicsDrawColour(int32_t colour) : saved(Draw_GetColour())
    {
        if (colour != PHYSICS_DRAW_CURRENT) Draw_SetColour(static_cast<uint32_t>(colour));
    }
    ~PhysicsDrawColour() { Draw_SetColour(saved); }
};

void PhysicsDraw_Line(float x1, float y1, float x2, float y2, int32_t colour)
{
    // The guard needs a name: an unnamed temporary would restore the colour before the line is
    // drawn.
    PhysicsDrawColour c(colour);
    Draw_Line(x1, y1, x2, y2);
}

void PhysicsDraw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, int32_t colour)
{
    PhysicsDrawColour c(colour);
    Draw_Triangle(x1, y1, x2, y2, x3, y3, false);
}

void PhysicsDraw_Ellipse(float x1, float y1, float x2, float y2, bool outline, int32_t colour)
{
    PhysicsDrawColour c(colour);
    Draw_Ellipse(x1, y1, x2, y2, outline);
}

}  // namespace

void Run_InstallPhysicsDrawHooks()
{
    g_PhysicsDrawHooks.spriteFrame = PhysicsDraw_SpriteFrame;
    g_PhysicsDrawHooks.allocVertices = PhysicsDraw_Alloc;
    // Read at each call, so it follows the view's current depth.
    g_PhysicsDrawHooks.depth = [] { return g_Render.view.depth; };
    g_PhysicsDrawHooks.line = PhysicsDraw_Line;
    g_PhysicsDrawHooks.triangle = PhysicsDraw_Triangle;
    g_PhysicsDrawHooks.ellipse = PhysicsDraw_Ellipse;
}
