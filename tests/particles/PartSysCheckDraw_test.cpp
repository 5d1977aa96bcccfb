// Particles drawn under the offscreen driver and read back where the sprite
// frame comes from a first frame at the end of the integers.
#include "../graphics/GraphicsTestEnv.h"
#include "ParticleDrawTest.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Main.h"
#include "platform/Random.h"
#include "render/Graphics_RenderState.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

#include <climits>

namespace partsyscheckdraw {

using particletest::kBlack;

class PartSysCheckDraw : public particletest::DrawTest {
protected:
    PartSysCheckDraw() : DrawTest(11) {}
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
    // A sprite of three 4 x 4 frames: red, green, blue.
    static int32_t ThreeFrames()
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(4, 4, RGBA(255, 0, 0));
        frames.emplace_back(4, 4, RGBA(0, 255, 0));
        frames.emplace_back(4, 4, RGBA(0, 0, 255));
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 2, 2);
        return Sprite_Add(sprite);
    }
};

// A first frame near the end of the integers, stepped on by the particle's
// age: the frame the sprite drawing wraps into range, not an overflow.
TEST_F(PartSysCheckDraw, SpriteFramesFarAlongTheIntegersWrapIntoTheSprite)
{
    const int32_t sprite = ThreeFrames();
    const struct {
        bool stretch;
        int32_t first;
    } cases[] = {{false, INT32_MAX}, {true, INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Particle_ResetAll();
        const int32_t t = ParticleType_Create();
        ParticleType_SetSprite(t, sprite, true, c.stretch, false);
        ParticleType_SetSubimage(t, c.first);
        ParticleType_SetLife(t, 3, 3);
        const int32_t ps = ParticleSystem_NewInstance(false);
        ParticleSystem_CreateParticles(ps, 8, 8, t, 1);
        ParticleSystem_Update(ps, 16666);  // age 1
        GR_Clear(kBlack, 1.0f, 3);
        ParticleSystem_Draw(ps, 0xFFFFFF, 1);
        // Frame first + 1 (animated) or first + 3 * 1 / 3 (stretched over the life).
        const int64_t frame = (static_cast<int64_t>(c.first) + 1) % 3;
        const uint32_t expected[3] = {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255)};
        EXPECT_EQ(At(Frame("far_frame"), 8, 8), expected[frame]);
    }
}

}  // namespace partsyscheckdraw
