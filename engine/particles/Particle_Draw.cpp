/*
 * Draws the particles of a system, each as a sprite, as a page entry from the game data or as a
 * built-in shape texture, in that order of preference. ParticleSystem_DrawElement sets a world
 * matrix for the element and calls ParticleSystem_Draw, which goes through the emitters in slot
 * order and draws each one's particles. The shape textures and page entries are shared by all
 * systems and must be loaded beforehand, or shape particles are skipped. The world matrix and
 * blend states changed on the way are put back afterwards.
 */
#include "particles/Particle_Draw.h"

#include <cmath>
#include <optional>

#include "data/TexturePages.h"
#include "particles/Particle_Main.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// The position is the shape number, and Particle_Init loads embedded image s + 1 for shape s, so
// this order has to match that of the embedded images.
const char* const kPartShapeNames[PART_SHAPE_COUNT] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

GRTexture* s_partShapeTextures[PART_SHAPE_COUNT] = {};
// Copies of the game data's page entries for the shapes it replaces.
std::optional<TPageEntry> s_partShapeImages[PART_SHAPE_COUNT];

// The render states of the blend (those GR_SetBlendMode sets): source,
// destination, and their alpha pair.
constexpr int32_t kPartBlendStates[4] = {RS_SRC_BLEND, RS_DEST_BLEND, RS_SRC_BLEND_ALPHA, RS_DEST_BLEND_ALPHA};

// A triangle wave from -1 to 1 over 16 steps.
float PartWave(int32_t phase)
{
    // Adding 16 after the first remainder keeps negative phases in 0 to 15: -3 becomes 13. Phase 0
    // gives -1, 4 gives 0, 8 gives 1 and 12 gives 0 again.
    float r = static_cast<float>(((phase % 16) + 16) % 16) * 0.25f;
    if (r > 2) r = 4 - r;
    return r - 1;
}

// Remembers the blend states on entry and touches them only when the additive flag changes, so a
// run of like particles costs one switch. The destructor restores them, which covers the early
// exits from the drawing loop.
struct PartBlend {
    uint32_t saved[4];
    bool additive = false;
    PartBlend()
    {
        for (int32_t k = 0; k < 4; ++k) saved[k] = g_RenderStateManager.GetRenderState(kPartBlendStates[k]);
    }
    void Set(bool on)
    {
        if (on == additive) return;
        if (on) GR_SetBlendMode(1);
        else Restore();
        additive = on;
    }
    void Restore()
    {
        for (int32_t k = 0; k < 4; ++k) g_RenderStateManager.SetRenderState(kPartBlendStates[k], saved[k]);
    }
    ~PartBlend()
    {
        if (additive) Restore();
    }
};

void PartDrawShapeQuad(GRTexture* texture, float x, float y, float xf, float yf, float angle, uint32_t colour,
                       float alpha)
{
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 6);
    if (v == nullptr) return;
    const float cx = std::trunc(x), cy = std::trunc(y);
    // The quad is 64 units wide and high at scale 1, centred on the truncated position, so the
    // half size is 32.
    const float hx = 32 * xf, hy = 32 * yf;
    const float corners[6][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {hx, hy}, {-hx, hy}, {-hx, -hy}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
    // Top-left, top-right, bottom-right, bottom-left (with their ids when the
    // corner-id switch is on), in the triangles' vertex order.
    uint32_t cornerColours[4];
    GR_PackCornerColours(colour, alpha, cornerColours);
    const int32_t corner[6] = {0, 1, 2, 2, 3, 0};
    const bool turn = std::fabs(angle) >= 0.0001f;
    const float a = angle * 0.017453292f;
    const float ca = turn ? std::cos(a) : 1, sa = turn ? std::sin(a) : 0;
    for (int32_t k = 0; k < 6; ++k) {
        const float lx = corners[k][0], ly = corners[k][1];
        // The angle turns anticlockwise on a screen whose y grows downwards: at 90 degrees the
        // local point (32, 0) lands 32 above the centre.
        v[k] = {uv[k][0], uv[k][1], cornerColours[corner[k]], cx + lx * ca + ly * sa, cy - lx * sa + ly * ca,
                g_Render.view.depth};
    }
}

}  // namespace

bool Particle_Init()
{
    bool ok = true;
    for (int32_t s = 0; s < PART_SHAPE_COUNT; ++s) {
        // Textures already loaded are kept, so a repeated call only fills the gaps. One failed
        // load does not stop the others, but makes the result false.
        if (s_partShapeTextures[s] == nullptr) s_partShapeTextures[s] = GR_EmbeddedImage_Load(s + 1);
        ok = ok && s_partShapeTextures[s] != nullptr;
    }
    return ok;
}

void Particle_FreeShapeTextures()
{
    for (GRTexture*& t : s_partShapeTextures) {
        if (t) GR_Texture_FreeNative(t);
        t = nullptr;
    }
    for (std::optional<TPageEntry>& e : s_partShapeImages) e.reset();
}

void Particle_LoadShapeTextures()
{
    for (int32_t s = 0; s < PART_SHAPE_COUNT; ++s) {
        const EmbeddedImage* image = EmbeddedImage_Find(kPartShapeNames[s], true);
        // A shape with no entry is reset, so one copied from earlier game data cannot linger and
        // hide the embedded texture.
        if (image && image->entry) s_partShapeImages[s] = *image->entry;
        else s_partShapeImages[s].reset();
    }
}

const char* Particle_ShapeName(int32_t shape)
{
    return shape >= 0 && shape < PART_SHAPE_COUNT ? kPartShapeNames[shape] : nullptr;
}

const TPageEntry* Particle_ShapeImage(int32_t shape)
{
    return shape >= 0 && shape < PART_SHAPE_COUNT && s_partShapeImages[shape] ? &*s_partShapeImages[shape] : nullptr;
}

bool Particle_ShapeDrawable(int32_t shape)
{
    return shape >= 0 && shape < PART_SHAPE_COUNT && (s_partShapeImages[shape] || s_partShapeTextures[shape]);
}

bool ParticleSystem_IsAutoDraw(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    return s && s->autoDraw;
}

void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr) return;
    // Particles of a global-space system are stored in room coordinates.
    float world[16];
    if (s->globalSpace) {
        GR_Matrix_Get(MATRIX_WORLD, world);
        float identity[16];
        Matrix_Identity(identity);
        GR_Matrix_Set(MATRIX_WORLD, identity);
    }
    for (int32_t index = 0; index < static_cast<int32_t>(s->emitters.size()); ++index) {
        const CParticleEmitter* e = s->emitters[index];
        if (!e->enabled) continue;
        // The end is exclusive. With 3 particles the forward pass draws 0, 1, 2 and the backward
        // one 2, 1, 0; with none, first equals end both ways and nothing is drawn.
        if (s->oldToNew) ParticleSystem_DrawEmitterParticles(id, index, 0, e->count, 1, colour, alpha);
        else ParticleSystem_DrawEmitterParticles(id, index, e->count - 1, -1, -1, colour, alpha);
    }
    if (s->globalSpace) GR_Matrix_Set(MATRIX_WORLD, world);
}

void ParticleSystem_DrawEmitterParticles(int32_t id, int32_t emitter, int32_t first, int32_t end, int32_t step,
                                         uint32_t colour, float alpha)
{
    const CParticleSystem* s = ParticleSystem_Get(id);
    const CParticleEmitter* e = ParticleEmitter_Get(id, emitter);
    if (s == nullptr || e == nullptr || step == 0) return;
    const float ox = s->globalSpace ? 0 : s->x, oy = s->globalSpace ? 0 : s->y;
    PartBlend blend;
    for (int32_t i = first; i != end; i += step) {
        // A step other than 1 or -1 can jump over end without meeting it, so the index is checked
        // as well.
        if (i < 0 || i >= e->count) break;
        const CParticle* p = e->particles[i];
        // Ends the whole range, not just this particle, and keeps the division by life below from
        // meeting zero.
        if (p->life <= 0) break;
        const CParticleType* t = Particle_TypeOf(p);
        if (t == nullptr) continue;
        CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
        if (sprite == nullptr && (t->shape < 0 || t->shape >= PART_SHAPE_COUNT)) break;
        // Wide: a first frame from script may sit at the end of the integers,
        // and the sprite drawing wraps whatever it is given into range.
        int64_t frame = p->subimage;
        if (sprite) {
            if (sprite->m_frameCount <= 0) break;
            // Stretching spreads the sprite's frames over the lifetime: 8 frames at age 15 of 60
            // add 8 * 15 / 60 = 2. Without it the frame advances by one per unit of age.
            if (t->animate && t->stretch) frame += static_cast<int64_t>(sprite->m_frameCount) * p->age / p->life;
            else if (t->animate) frame += p->age;
        } else if (!s_partShapeImages[t->shape] && s_partShapeTextures[t->shape] == nullptr) {
            continue;  // a shape with nothing to draw it with
        }
        // The seed counts twice here and once for the size, so the two wobbles differ between
        // particles and from each other: age 1 with seed 3 gives phase 7 (0.75) for the angle and
        // phase 4 (0) for the size.
        float angle = p->angle + PartWave(p->age + 2 * p->seed) * t->angWiggle;
        if (t->angRelative) angle += p->direction;
        const float ws = PartWave(p->age + p->seed);
        const float xf = (p->xsize + ws * t->sizeXWiggle) * t->xscale;
        const float yf = (p->ysize + ws * t->sizeYWiggle) * t->yscale;
        blend.Set(t->additive);
        const uint32_t c = Colour_Multiply(s->colour, Colour_Multiply(p->colour, colour));
        const float a = s->alpha * p->alpha * alpha;
        const float x = ox + p->x, y = oy + p->y;
        if (sprite) {
            sprite->Draw(static_cast<float>(frame), x, y, xf, yf, angle, c, a);
        } else if (s_partShapeImages[t->shape]) {
            TPageEntry entry = *s_partShapeImages[t->shape];
            // The origin 32, 32 matches the half size in PartDrawShapeQuad. This call takes
            // radians, while the sprite and quad calls are given degrees.
            GR_Texture_Draw(&entry, 32, 32, x, y, xf, yf, angle * 0.017453292f, c, a);
        } else {
            PartDrawShapeQuad(s_partShapeTextures[t->shape], x, y, xf, yf, angle, c, a);
        }
    }
}

void ParticleSystem_DrawElement(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                                float alpha)
{
    // x and y hold the layer's offset too: the element's own placement, which
    // a game load puts back, is the one kept when it was linked.
    const CParticleSystem* s = ParticleSystem_Get(id);
    if (s == nullptr || !s->autoDraw) return;
    float saved[16], r[16], scale[16], m1[16], t[16], m[16];
    GR_Matrix_Get(MATRIX_WORLD, saved);
    Matrix_BuildRotationZ(r, s->angle + angle);
    Matrix_Identity(scale);
    scale[0] = xScale;
    scale[5] = yScale;
    Matrix_Multiply(m1, scale, r);
    Matrix_Identity(t);
    // Moves the system's position to the origin so that scaling and rotation pivot on it, then
    // moves it back with the element's offset added. With s->x 100, xScale 2, no rotation and x
    // 10, a particle at 105 is drawn at 5 * 2 + 110 = 120.
    t[12] = -s->x;
    t[13] = -s->y;
    Matrix_Multiply(m, t, m1);
    m[12] += x + s->x;
    m[13] += y + s->y;
    GR_Matrix_Set(MATRIX_WORLD, m);
    ParticleSystem_SetMatrix(id, m);
    // For a global-space system ParticleSystem_Draw swaps this matrix for the identity, so the
    // element's placement does not move its particles.
    ParticleSystem_Draw(id, colour, alpha);
    GR_Matrix_Set(MATRIX_WORLD, saved);
}
